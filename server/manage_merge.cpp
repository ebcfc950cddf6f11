// The merge members: a second image placed onto the current one (the Back members) or the current
// image placed onto a second one, which then becomes the current image (the Front members).
#include <memory>
#include <optional>

#include "imageprocs/image.h"
#include "platform/core/strings.h"
#include "platform/graphics/handles.h"
#include "server/image_loader.h"
#include "server/manage.h"

namespace vl::server {

namespace {

// The second image of a merge and the transparency it brings. A bitmap given by handle brings
// none of its own.
TMergeImage Taken(TBitmap&& bitmap, TAlpha&& alpha, const TLoadedImage& loaded) {
  TMergeImage image;
  image.bitmap = std::move(bitmap);
  image.alpha = std::move(alpha);
  image.transparent = loaded.Transparent;
  image.transparentColour = loaded.TransColour;
  image.background = loaded.BackgroundColour;
  return image;
}

TMergeImage LoadFromFile(const TManage& m, const WideString& path) {
  TBitmap bitmap;
  TAlpha alpha;
  const TLoadedImage loaded =
      LoadImageFromFile(Trim(path), bitmap, m.FIgnoreInputFileType, m.FReadImageNumber, alpha);
  return Taken(std::move(bitmap), std::move(alpha), loaded);
}

TMergeImage LoadFromArray(const TManage& m, const Variant& data, const WideString& imgType) {
  TBitmap bitmap;
  TAlpha alpha;
  const TLoadedImage loaded =
      LoadImageFromVariant(data, bitmap, Trim(imgType), m.FIgnoreInputFileType, m.FReadImageNumber, alpha);
  return Taken(std::move(bitmap), std::move(alpha), loaded);
}

// Taking the bitmap out of the table makes it ours: it is freed when the member ends, on every
// path. An id that holds no bitmap fails before anything changes.
TMergeImage TakeFromHandle(TManage::BitmapHandle handle) {
  TMergeImage image;
  image.bitmap = std::move(*TakeBitmap(handle));
  return image;
}

TMergePlacing PlacingOf(const TManage& m, int x, int y) {
  return {x, y, m.FTransPercent, m.FTile, m.FKeepAlpha, m.FBackgroundColour};
}

// The foreground onto the current image, which keeps its size and depth. Runs once the
// foreground has loaded, so a foreground that fails leaves the image and its alpha as they were.
void MergeForeground(TManage& m, TMergeImage fore, int x, int y) {
  m.bmpMemory.MergeForeground(std::move(fore), PlacingOf(m, x, y));
}

// The current image onto the background, which then becomes the current image.
void MergeOntoBackground(TManage& m, TMergeImage back, bool fromHandle, int x, int y) {
  m.bmpMemory.MergeOntoBackground(std::move(back), PlacingOf(m, x, y));
  m.UpdateColourDepth();
  m.FCompressionType = ctNone;
  m.FWasCMYK = false;
  if (fromHandle) m.FProgressiveJpeg = false;
}

}  // namespace

void TManage::MergeBack(const WideString& foreground, int32_t x, int32_t y) {
  MergeForeground(*this, LoadFromFile(*this, foreground), x, y);
}

void TManage::MergeBackBin(const Variant& foreground, const WideString& imgType, int32_t x, int32_t y) {
  MergeForeground(*this, LoadFromArray(*this, foreground, imgType), x, y);
}

void TManage::MergeBackHDC(BitmapHandle handle, int32_t x, int32_t y) {
  // The channel is flattened whatever KeepAlpha says, and the object's transparent colour
  // applies; as the other Back members, the image keeps its transparent colour or index.
  TMergePlacing placing = PlacingOf(*this, x, y);
  placing.keepAlpha = false;
  bmpMemory.MergeForeground(TakeFromHandle(handle), placing);
}

void TManage::MergeFront(const WideString& background, int32_t x, int32_t y) {
  MergeOntoBackground(*this, LoadFromFile(*this, background), false, x, y);
}

void TManage::MergeFrontBin(const Variant& background, const WideString& imgType, int32_t x, int32_t y) {
  MergeOntoBackground(*this, LoadFromArray(*this, background, imgType), false, x, y);
}

void TManage::MergeFrontHDC(BitmapHandle handle, int32_t x, int32_t y) {
  MergeOntoBackground(*this, TakeFromHandle(handle), true, x, y);
}

}  // namespace vl::server
