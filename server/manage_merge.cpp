// The merge members: a second image placed onto the current one (the Back members) or the current
// image placed onto a second one, which then becomes the current image (the Front members).
#include <memory>
#include <optional>

#include "imageprocs/kept_transparency.h"
#include "imageprocs/merge.h"
#include "platform/core/strings.h"
#include "platform/graphics/handles.h"
#include "server/image_loader.h"
#include "server/manage.h"

namespace vl::server {

namespace {

// The second image of a merge and the transparency it brings. A bitmap given by handle brings
// none of its own.
struct SecondImage {
  TBitmap bitmap;
  TAlpha alpha;
  TLoadedImage loaded;
};

SecondImage LoadFromFile(const TManage& m, const WideString& path) {
  SecondImage image;
  image.loaded =
      LoadImageFromFile(Trim(path), image.bitmap, m.FIgnoreInputFileType, m.FReadImageNumber, image.alpha);
  return image;
}

SecondImage LoadFromArray(const TManage& m, const Variant& data, const WideString& imgType) {
  SecondImage image;
  image.loaded = LoadImageFromVariant(data, image.bitmap, Trim(imgType), m.FIgnoreInputFileType,
                                      m.FReadImageNumber, image.alpha);
  return image;
}

// Taking the bitmap out of the table makes it ours: it is freed when the member ends, on every
// path. An id that holds no bitmap fails before anything changes.
SecondImage TakeFromHandle(TManage::BitmapHandle handle) {
  SecondImage image;
  image.bitmap = std::move(*TakeBitmap(handle));
  return image;
}

// The foreground onto the current image, which keeps its size and depth. Runs once the
// foreground has loaded, so a foreground that fails leaves the image and its alpha as they were.
void MergeForeground(TManage& m, SecondImage fore, int x, int y) {
  if (!m.FKeepAlpha) m.FlattenAlpha();
  // The foreground's own transparent colour wins over the object's.
  const bool useTransparent = fore.loaded.Transparent || m.FTransparent;
  TColor transparentColour = fore.loaded.Transparent ? fore.loaded.TransColour : m.FTransparentColour;
  if (fore.loaded.Transparent)
    if (const auto own = GiveIndexItsOwnColour(fore.alpha, fore.bitmap)) transparentColour = *own;
  TBitmap& image = *m.bmpMemory;
  const TTransparencyType kind = fore.alpha.TransparencyType();
  if (image.PixelFormat() == pf24bit && kind == ttAlpha) {
    // Blends by the foreground's channel; with KeepAlpha the image's own channel takes part and
    // stays.
    WatermarkAlphaOnAlpha(image, fore.bitmap, useTransparent, transparentColour, m.FTransPercent, m.FTile, x, y,
                          fore.alpha, *m.FAlpha, m.FKeepAlpha);
    return;
  }
  m.FlattenAlpha();
  // The image keeps its transparent colour or index, as it keeps its depth.
  m.Transparency().MergingOnto([&] {
    const bool indexed = image.PixelFormat() != pf24bit;
    if (indexed && (kind == ttAlpha || kind == ttPalette))
      // As at 24 bits, the foreground shows by its alpha: where it is clear the image stays.
      WatermarkAlphaOnPalette(image, fore.bitmap, useTransparent, transparentColour, m.FTransPercent, m.FTile, x, y,
                              fore.alpha);
    else if (indexed)
      WatermarkPalette(image, fore.bitmap, useTransparent, transparentColour, m.FTransPercent, m.FTile, x, y);
    else if (kind == ttPalette)
      WatermarkPaletteAlpha(image, fore.bitmap, useTransparent, transparentColour, m.FTransPercent, m.FTile, x, y,
                            fore.alpha);
    else
      WatermarkBitmap(image, fore.bitmap, useTransparent, transparentColour, m.FTransPercent, m.FTile, x, y);
  });
}

// The current image onto the background, which then becomes the current image with the
// background's transparency (an alpha channel only when both had one and KeepAlpha is set).
void MergeOntoBackground(TManage& m, SecondImage& back, bool fromHandle, int x, int y) {
  TBitmap& target = back.bitmap;
  // A 32-bit background would take no merge and end as 24 bits without the image on it.
  if (target.PixelFormat() == pf32bit) target.SetPixelFormat(pf24bit);
  const bool target24 = target.PixelFormat() == pf24bit;
  const TTransparencyType ownKind = m.FAlpha->TransparencyType();
  const bool backHasChannel = back.alpha.TransparencyType() == ttAlpha;
  const bool keepBoth = m.FKeepAlpha && target24 && ownKind == ttAlpha;
  if (backHasChannel && !keepBoth) CombineAlphaWithBackground(target, back.alpha, back.loaded.BackgroundColour);

  // The image's own transparent pixels, where its file's index or a channel tells them, by a
  // colour of their own in a copy.
  TColor transparentColour;
  const std::optional<TBitmap> copy = m.Transparency().ApartForMerge(transparentColour);
  const TBitmap& image = copy ? *copy : *m.bmpMemory;
  if (ownKind == ttPalette) m.FAlpha->SetTransparentArray(m.FTransparentArray);
  if (!target24 && (ownKind == ttAlpha || ownKind == ttPalette)) {
    // As onto a 24-bit background, the image shows by its alpha: where it is clear the
    // background stays.
    WatermarkAlphaOnPalette(target, image, m.FTransparent, transparentColour, m.FTransPercent, m.FTile, x, y,
                            *m.FAlpha);
  } else if (!target24) {
    WatermarkPalette(target, image, m.FTransparent, transparentColour, m.FTransPercent, m.FTile, x, y);
  } else if (ownKind == ttPalette) {
    WatermarkPaletteAlpha(target, image, m.FTransparent, transparentColour, m.FTransPercent, m.FTile, x, y,
                          *m.FAlpha);
  } else if (ownKind == ttAlpha) {
    // A background without a channel of its own (any bitmap given by handle) makes this the
    // plain alpha merge.
    WatermarkAlphaOnAlpha(target, image, m.FTransparent, transparentColour, m.FTransPercent, m.FTile, x, y,
                          *m.FAlpha, back.alpha, m.FKeepAlpha);
  } else {
    WatermarkBitmap(target, image, m.FTransparent, transparentColour, m.FTransPercent, m.FTile, x, y);
  }

  m.ReplaceImage(std::move(target));
  m.UpdateColourDepth();
  m.FCompressionType = ctNone;
  m.FWasCMYK = false;
  if (fromHandle) m.FProgressiveJpeg = false;
  // A background given by handle brings no transparency, so the image ends without any.
  if (!backHasChannel || keepBoth)
    m.FAlpha->Assign(back.alpha);
  else
    m.FAlpha->Reset();
  // Its transparent colour too is the background's: the image's own no longer names its pixels
  // (a pixel of the image that showed that colour stays shown).
  m.FTransparent = back.loaded.Transparent;
  if (back.loaded.Transparent) m.FTransparentColour = back.loaded.TransColour;
}

}  // namespace

void TManage::MergeBack(const WideString& foreground, int32_t x, int32_t y) {
  MergeForeground(*this, LoadFromFile(*this, foreground), x, y);
}

void TManage::MergeBackBin(const Variant& foreground, const WideString& imgType, int32_t x, int32_t y) {
  MergeForeground(*this, LoadFromArray(*this, foreground, imgType), x, y);
}

void TManage::MergeBackHDC(BitmapHandle handle, int32_t x, int32_t y) {
  const SecondImage fore = TakeFromHandle(handle);
  // The channel is flattened whatever KeepAlpha says, and the object's transparent colour
  // applies.
  FlattenAlpha();
  // As the other Back members, the image keeps its transparent colour or index.
  Transparency().MergingOnto([&] {
    if (bmpMemory->PixelFormat() == pf24bit)
      WatermarkBitmap(*bmpMemory, fore.bitmap, FTransparent, FTransparentColour, FTransPercent, FTile, x, y);
    else
      WatermarkPalette(*bmpMemory, fore.bitmap, FTransparent, FTransparentColour, FTransPercent, FTile, x, y);
  });
}

void TManage::MergeFront(const WideString& background, int32_t x, int32_t y) {
  SecondImage back = LoadFromFile(*this, background);
  MergeOntoBackground(*this, back, false, x, y);
}

void TManage::MergeFrontBin(const Variant& background, const WideString& imgType, int32_t x, int32_t y) {
  SecondImage back = LoadFromArray(*this, background, imgType);
  MergeOntoBackground(*this, back, false, x, y);
}

void TManage::MergeFrontHDC(BitmapHandle handle, int32_t x, int32_t y) {
  SecondImage back = TakeFromHandle(handle);
  MergeOntoBackground(*this, back, true, x, y);
}

}  // namespace vl::server
