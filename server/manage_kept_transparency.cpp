// Which pixels are transparent where the file's index decides it: colour edits and changes of
// depth change colours and indexes, not that; drawing paints colours, the transparent one among
// them.
#include <optional>
#include <utility>

#include "imageprocs/alpha.h"
#include "imageprocs/transparent_keys.h"
#include "server/manage.h"

namespace vl::server {

int TManage::DecidingIndex() const {
  const TAlpha& alpha = *FAlpha;
  if (!FTransparent || alpha.TransparencyType() != ttGIF || !alpha.IndexDecides() ||
      HoldsIndexChannel(alpha, *bmpMemory))
    return -1;
  const int index = TransparentIndexOf(alpha, *bmpMemory, FTransparentColour);
  return index == alpha.TransparentIndex() ? index : -1;
}

void TManage::KeepingTransparentPixels(const std::function<void()>& edit) {
  const bool held = HoldsIndexChannel(*FAlpha, *bmpMemory);
  const int index = DecidingIndex();
  if (!held && index < 0) return edit();
  std::optional<TBitmap> pixels;
  if (!held) pixels = IndexChannel(*bmpMemory, uint8_t(index));
  edit();
  if (!pixels) {
    // The channel beside the pixels goes on marking them while the image has no palette.
    if (!IsIndexed(bmpMemory->PixelFormat())) return;
    pixels = std::move(FAlpha->AlphaChannel());
  }
  TakeTransparentPixels(std::move(*pixels));
}

void TManage::TakeTransparentPixels(TBitmap channel) {
  TAlpha& alpha = *FAlpha;
  const int index = PlaceMarkedOnOwnIndex(*bmpMemory, channel);
  if (index < 0) {
    // No index to spare (two colours of a black-and-white image, say), or no palette: the
    // channel marks them.
    alpha.AlphaChannel() = std::move(channel);
    alpha.SetKeyChannel(true);
    return;
  }
  // The index decides again.
  alpha.AlphaChannel() = GreyChannel(0, 0, 255);
  alpha.SetKeyChannel(false);
  NameTransparentIndex(index);
}

void TManage::NameTransparentIndex(int index) {
  // The transparent colour is the one the entry holds now (an edit of the palette may have
  // changed it), so that the colour and the index name the same entry.
  const TColor colour = QuadToColor(bmpMemory->Palette()[size_t(index)]);
  FAlpha->SetTransparentIndex(uint8_t(index));
  FAlpha->SetSingleTransColour(colour);
  FAlpha->SetPaletteEntry(uint8_t(index), colour);
  FTransparentColour = colour;
}

TManage::PaintScope::PaintScope(TManage& m) : canvas_(m.bmpMemory->Canvas()) {
  // A channel that marks the pixels of one transparent colour or index, one by one, marks what
  // the drawing paints as shown. An alpha channel (kept by KeepAlpha) lies over the colour pixels
  // the drawing works on and stays as it is; on an indexed image the transparent index is a
  // colour like the others, so painting with it makes a hole and painting over it fills one.
  if (!KeyChannelOf(*m.FAlpha, *m.bmpMemory)) return;
  record_.Channel = &m.FAlpha->AlphaChannel();
  canvas_.SetPaintRecord(&record_);
}

TManage::PaintScope::~PaintScope() { canvas_.SetPaintRecord(nullptr); }

}  // namespace vl::server
