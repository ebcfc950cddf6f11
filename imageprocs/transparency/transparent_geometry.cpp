// The transparency of an image through changes of its geometry: the pixels and the channel
// beside them move together, and the area a change adds is transparent as the background.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "imageprocs/transparency/kept_transparency.h"
#include "imageprocs/nv_bitmap.h"
#include "imageprocs/rotate.h"
#include "imageprocs/transparency/transparent_keys.h"

namespace vl {

namespace {

// Copies the pixels of source's rectangle (left, top, width, height) to (x, y) of dest, both of
// one pixel format, index for index.
void CopyPixels(TBitmap& dest, int x, int y, const TBitmap& source, int left, int top, int width, int height) {
  const TPixelFormat pf = source.PixelFormat();
  for (int r = 0; r < height; ++r) {
    const uint8_t* from = source.ScanLine(top + r);
    uint8_t* to = dest.ScanLine(y + r);
    if (IsIndexed(pf)) {
      for (int c = 0; c < width; ++c) SetPixelIndex(to, x + c, pf, GetPixelIndex(from, left + c, pf));
    } else {
      const size_t bytes = size_t(BitsPerPixel(pf) / 8);
      std::memcpy(to + size_t(x) * bytes, from + size_t(left) * bytes, size_t(width) * bytes);
    }
  }
}

}  // namespace

TMovingChannel MovingChannel(const TAlpha& alpha, const TBitmap& image) {
  if (alpha.TransparencyType() == ttAlpha) return TMovingChannel::Alpha;
  return HoldsMarksChannel(alpha, image) ? TMovingChannel::Key : TMovingChannel::None;
}

void TImageTransparency::ResizeChannel(TMovingChannel moving, int width, int height, bool resample, uint8_t kernel) {
  if (moving == TMovingChannel::Alpha)
    alpha.Resize(width, height, resample, kernel);
  else if (moving == TMovingChannel::Key)
    alpha.Resize(width, height);  // each pixel is transparent or not: dropped or repeated, never blended
}

void TImageTransparency::Crop(int x1, int y1, int x2, int y2, uint8_t extraAlpha) {
  const int64_t left = std::min(x1, x2);
  const int64_t right = std::max(x1, x2);
  const int64_t top = std::min(y1, y2);
  const int64_t bottom = std::max(y1, y2);
  const TPixelFormat pf = image.PixelFormat();
  const TMovingChannel moving = Moving();
  // The marked index of an indexed image, while its marks apply (BGColor is one field with
  // TransparentColor): the area added is transparent as the rest of the background, not the
  // pixels of another entry of that colour.
  const int backIndex = MarksApply(alpha, transparent) ? MarkedIndex(alpha, image) : -1;
  const int width = int(right - left), height = int(bottom - top);
  const bool inside = left >= 0 && top >= 0 && right <= image.Width() && bottom <= image.Height();
  if (inside && width > 0 && height > 0 && BitsPerPixel(pf) >= 8) {
    // The usual crop, within the image: its rows move within the pixel block the image has.
    image.KeepRect(int(left), int(top), width, height);
  } else {
    TBitmapBuilder work(width, height, pf);
    work.Palette() = image.Palette();
    work.Bitmap().Canvas().FillRect(Rect(0, 0, width, height), colour);
    if (backIndex >= 0)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixelIndex(work.Bitmap().ScanLine(y), x, pf, uint8_t(backIndex));
    // The part of the rectangle that the image covers; the rest keeps the background.
    const int64_t fromX = std::max<int64_t>(left, 0);
    const int64_t fromY = std::max<int64_t>(top, 0);
    const int64_t toX = std::min<int64_t>(right, image.Width());
    const int64_t toY = std::min<int64_t>(bottom, image.Height());
    if (toX > fromX && toY > fromY)
      CopyPixels(work.Bitmap(), int(fromX - left), int(fromY - top), image, int(fromX), int(fromY), int(toX - fromX),
                 int(toY - fromY));
    image = work.Take();
  }
  if (moving == TMovingChannel::Alpha)
    alpha.Crop(x1, y1, x2, y2, extraAlpha);
  else if (moving == TMovingChannel::Key)
    alpha.Crop(x1, y1, x2, y2, MarksApply(alpha, transparent) ? 0 : 255);  // the background added is transparent
}

void TImageTransparency::Rotate(double turn, bool resample, uint8_t extraAlpha) {
  const TMovingChannel moving = Moving();
  // The corners take the marked index: given a colour of its own for the turn, it is the one
  // entry of the background colour; afterwards it shows its colour again.
  const int backIndex = MarksApply(alpha, transparent) ? MarkedIndex(alpha, image) : -1;
  std::optional<TBitmap> source;
  TColor background = colour;
  TColor entry = colour;
  if (backIndex >= 0) {
    entry = QuadToColor(image.Palette()[size_t(backIndex)]);
    source.emplace(image);
    if (const auto own = MakeEntryUnique(*source, backIndex)) background = *own;
  }
  TnvBitmap copy;
  copy.Assign(source ? *source : image);
  copy.Rotate(turn, resample, background);
  image = std::move(copy);
  if (backIndex >= 0) {
    // The general bitmap may have put two colours in order (black first), which moves the pixels
    // to the other index: the marked entry is the one that holds its colour of its own.
    int turnedIndex = backIndex;
    const std::vector<TRGBQuad>& palette = image.Palette();
    for (size_t i = 0; i < palette.size(); ++i)
      if (QuadToColor(palette[i]) == background) {
        turnedIndex = int(i);
        break;
      }
    std::vector<TRGBQuad> shown = palette;
    shown[size_t(turnedIndex)] = ColorToQuad(entry);
    image.SetColorTable(shown);
    if (turnedIndex != backIndex) MarkIndex(alpha, uint8_t(turnedIndex), alpha.SingleTransColour(), alpha.MarksOwn());
  }
  if (turn == 0 || turn == 360) return;
  if (moving == TMovingChannel::Alpha)
    alpha.Rotate(float(turn), extraAlpha);
  else if (moving == TMovingChannel::Key)
    alpha.Rotate(float(turn), MarksApply(alpha, transparent) ? 0 : 255);  // the corners are transparent
}

void TImageTransparency::FlipX() {
  const TMovingChannel moving = Moving();
  FlipBitmapX(image);
  if (moving != TMovingChannel::None) alpha.FlipX();
}

void TImageTransparency::FlipY() {
  const TMovingChannel moving = Moving();
  FlipBitmapY(image);
  if (moving != TMovingChannel::None) alpha.FlipY();
}

}  // namespace vl
