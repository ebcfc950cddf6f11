// Geometry and resolution members of Manage: size, scaling and resizing, crop, rotation, flips
// and the resolution. An alpha channel (ttAlpha) goes through every change with the image; every
// change of size brings the EXIF pixel dimensions up to date and ends the selection.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imageprocs/messages.h"
#include "imageprocs/nv_bitmap.h"
#include "platform/core/exceptions.h"
#include "platform/core/numbers.h"
#include "platform/core/strings.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

// Filter types 0 to 6 name a kernel (0 resamples as 1, "Triangle"); any other value does too.
uint8_t KernelOf(int32_t filterType) { return filterType >= 0 && filterType <= 6 ? uint8_t(filterType) : 1; }

int32_t ToInt32(int64_t value) {
  enforce<EConvertError>(value >= INT32_MIN && value <= INT32_MAX, msg::kIntegerOverflow);
  return int32_t(value);
}

// The resizing road of Scale and Resize; a side of 0 or less leaves the image as it is.
void ResizeImage(TManage& m, int64_t newWidth, int64_t newHeight) {
  if (newWidth <= 0 || newHeight <= 0) return;
  CheckBitmapSize(newWidth, newHeight, m.FResample ? pf24bit : m.bmpMemory->PixelFormat());
  const int w = int(newWidth);
  const int h = int(newHeight);
  m.bmpMemory.Resize(w, h, m.FResample, KernelOf(m.FFilterType));
  // Resampled pixels are 24 bits.
  if (m.FResample) m.UpdateColourDepth();
  m.UpdateExifDimensions();
}

}  // namespace

void TManage::Scale(int32_t factor) {
  if (factor <= 0 || bmpMemory->Width() == 0) return;
  ResizeImage(*this, int64_t(factor) * bmpMemory->Width() / 100, int64_t(factor) * bmpMemory->Height() / 100);
}

void TManage::Resize(int32_t xNew, int32_t yNew) {
  int64_t x = std::max(xNew, 0);
  int64_t y = std::max(yNew, 0);
  const int64_t width = bmpMemory->Width();
  const int64_t height = bmpMemory->Height();
  if ((x == 0 && y == 0) || width == 0 || height == 0) return;
  // The missing side keeps the aspect ratio.
  if (x == 0) x = y * width / height;
  if (y == 0) y = x * height / width;
  ResizeImage(*this, x, y);
}

void TManage::ResizeFit(int32_t maxWidth, int32_t maxHeight) {
  enforce<EInvalidGraphic>(maxWidth != 0 && maxHeight != 0, msg::kMaxSizeZero);
  const int32_t width = bmpMemory->Width();
  const int32_t height = bmpMemory->Height();
  if (width <= maxWidth && height <= maxHeight) return;
  if (double(width) / maxWidth > double(height) / maxHeight)
    Resize(maxWidth, 0);
  else
    Resize(0, maxHeight);
  UpdateExifDimensions();
}

void TManage::Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  CheckBitmapSize(int64_t(std::max(x1, x2)) - std::min(x1, x2), int64_t(std::max(y1, y2)) - std::min(y1, y2),
                  bmpMemory->PixelFormat());
  EnsurePaletteColour(bmpMemory.TransparentColour());
  bmpMemory.Crop(x1, y1, x2, y2, FExtraAlphaValue);
  UpdateExifDimensions();
}

void TManage::Rotate(float angle) {
  // The channel turns by the same normalised angle as the image, so a quarter turn given as
  // -90 is the same exact turn for both. An angle that is no number fails before anything
  // changes.
  const double turn = NormaliseRotationAngle(angle);
  enforce<EInvalidGraphic>(std::isfinite(turn), vl::msg::kInvalidRotationAngle);
  EnsurePaletteColour(bmpMemory.TransparentColour());
  bmpMemory.Rotate(turn, FResample, FExtraAlphaValue);
  UpdateExifDimensions();
}

void TManage::FlipX() { bmpMemory.FlipX(); }

void TManage::FlipY() { bmpMemory.FlipY(); }

void TManage::UpdateExifDimensions() {
  if (FExif->Count() > 0) {
    auto update = [&](const char16_t* name, int32_t value) {
      if (!FExif->ValueOf(name).empty()) FExif->SetValue(name, IntToStr(value));
    };
    update(u"PixelXDimension", bmpMemory->Width());
    update(u"PixelYDimension", bmpMemory->Height());
  }
  HasSelection = false;
}

void TManage::SetDPI(int32_t value) {
  if (value <= 0) return;
  FDPI = value;
  // From now on the script's resolution holds for both axes, even when it is the horizontal one read.
  FXDPIAsRead = 0;
  if (FExif->Count() == 0) return;
  auto update = [&](const char16_t* name, const WideString& text) {
    if (!FExif->ValueOf(name).empty()) FExif->SetValue(name, text);
  };
  update(u"XResolution", IntToStr(value) + u"/1");
  update(u"YResolution", IntToStr(value) + u"/1");
  update(u"ResolutionUnit", u"2");
}

int32_t TManage::DpiToDpm(int32_t dpi) const { return ToInt32(Round(dpi * kInchesPerMetre)); }
int32_t TManage::DpmToDpi(int32_t dpm) const { return ToInt32(Round(dpm / kInchesPerMetre)); }

}  // namespace vl::server
