// The object's image and its transparency setting, handed to the rules that keep which pixels
// are transparent through edits and drawing.
#include "imageprocs/kept_transparency.h"
#include "server/manage.h"

namespace vl::server {

TImageTransparency TManage::Transparency() { return {*bmpMemory, *FAlpha, FTransparent, FTransparentColour}; }

int TManage::DecidingIndex() const { return vl::DecidingIndex(*FAlpha, *bmpMemory, FTransparent, FTransparentColour); }

void TManage::KeepingTransparentPixels(const std::function<void()>& edit) { Transparency().KeepingTransparentPixels(edit); }

void TManage::NameTransparentIndex(int index) { Transparency().NameTransparentIndex(index); }

}  // namespace vl::server
