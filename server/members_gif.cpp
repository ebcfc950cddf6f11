// The GIF data member and the animation members (the animation settings GIFDelay,
// GIFDisposeMethod, GIFLoopCount and GIFHideLoopCount are stored fields, with the settings).
#include "server/dispids.h"
#include "server/manage.h"

namespace vl::server {

void RegisterGifMembers(ManageTable& t) {
  t.Get(u"GifData", dispid::GifData, [](TManage& m) { return m.FormatData(gfGIF); });
  t.Method(u"GIFOptimize", 0x15B, &TManage::GIFOptimize);
  t.Method(u"AddToGIF", 0x160, &TManage::AddToGIF, {u"Frame"});
  t.Method(u"ClearGIF", 0x161, &TManage::ClearGIF);
}

}  // namespace vl::server
