// Editing the geometry of frames: resizing, scaling, cropping, rotating and flipping one frame or
// all of them, positions kept in step with the pictures.
#include <algorithm>
#include <cmath>

#include "codecs/gif/gif_image.h"
#include "imageprocs/colour_depth.h"
#include "imageprocs/nv_bitmap.h"
#include "imageprocs/resize.h"
#include "imageprocs/rotate.h"
#include "platform/core/numbers.h"
#include "platform/graphics/stretch.h"

namespace vl {

namespace {

// A position or side within what a frame can hold.
uint16_t Position(double value) { return uint16_t(std::clamp<int64_t>(Round(value), 0, 65535)); }

// Exact multiples of 90 only, including 0 and negative ones; 90.5 is not.
bool QuarterTurnAngle(double angle) { return std::fmod(angle, 90.0) == 0; }

}  // namespace

void TvlGIFImage::ResizeOneFrame(int index, int newWidth, int newHeight, double fx, double fy) {
  TGIFFrame& frame = Frame(index);
  TBitmap& bitmap = frame.Bitmap();
  // Smoothing goes through 24 bits and back to the frame's format, so the table and transparent
  // index are rebuilt. Without smoothing the indexed bitmap is resized directly.
  if (ApplySmoothing) {
    const TPixelFormat pf = bitmap.PixelFormat();
    const TColor trans = GetTransTColour(index);
    TBitmap wide;
    ConvertKeepPalette(bitmap, wide, pf24bit);
    TBitmap scaled;
    // FFilterType 0 resizes without a filter; any other value is passed on as the filter.
    ResizeBitmap(newWidth, newHeight, scaled, wide, FFilterType != 0, uint8_t(FFilterType));
    TBitmap reduced;
    ReduceColours(scaled, reduced, pf);
    TakeReducedBitmap(index, std::move(reduced), trans);
  } else {
    TBitmap scaled;
    ResizeBitmap(newWidth, newHeight, scaled, bitmap, false, 0);
    bitmap = std::move(scaled);
  }
  // The position scales by the same factors as the size and is clamped to 0..65535.
  frame.ImageLeft = Position(frame.ImageLeft * fx);
  frame.ImageTop = Position(frame.ImageTop * fy);
}

void TvlGIFImage::ResizeFrame(int x, int y, int index) {
  CheckFrameIndex(index);
  TGIFFrame& frame = Frame(index);
  // x and y are the new right and bottom extents measured from the screen origin; zero for both,
  // negatives or an empty frame change nothing.
  if ((x == 0 && y == 0) || frame.FrameWidth() == 0 || frame.FrameHeight() == 0 || x < 0 || y < 0) return;
  const double extentW = double(frame.ImageLeft) + frame.FrameWidth();
  const double extentH = double(frame.ImageTop) + frame.FrameHeight();
  // With left 10, width 90 and x 50, fx is 0.5: the width becomes 45 and the left becomes 5.
  double fx = x / extentW;
  double fy = y / extentH;
  // A zero extent keeps the aspect by taking the other side's factor.
  if (x == 0) fx = fy;
  if (y == 0) fy = fx;
  const int64_t w = Round(frame.FrameWidth() * fx);
  const int64_t h = Round(frame.FrameHeight() * fy);
  // Sizes that round below 1 or above 16 bits leave the frame unchanged.
  if (w < 1 || h < 1 || w > 65535 || h > 65535) return;
  ResizeOneFrame(index, int(w), int(h), fx, fy);
}

void TvlGIFImage::ScaleFrame(int factor, int index) {
  CheckFrameIndex(index);
  TGIFFrame& frame = Frame(index);
  if (factor <= 0 || factor == 100 || frame.FrameWidth() == 0 || frame.FrameHeight() == 0) return;
  // The factor is a percentage: 150 gives 1.5.
  const double f = factor / 100.0;
  const int64_t w = Round(frame.FrameWidth() * f);
  const int64_t h = Round(frame.FrameHeight() * f);
  if (w < 1 || h < 1 || w > 65535 || h > 65535) return;
  ResizeOneFrame(index, int(w), int(h), f, f);
}

void TvlGIFImage::ScaleAll(int factor) {
  if (Count() == 0 || factor <= 0 || factor == 100) return;
  for (int i = 0; i < Count(); ++i) ScaleFrame(factor, i);
  const double f = factor / 100.0;
  // The screen scales after the frames, even when ScaleFrame skipped a frame whose new size was
  // out of range.
  FScreenWidth = Position(FScreenWidth * f);
  FScreenHeight = Position(FScreenHeight * f);
}

void TvlGIFImage::CropFrame(int x1, int y1, int x2, int y2, int index) {
  CheckFrameIndex(index);
  EnsureColourInTable(index, ExtraColour);
  // The corners are ordered, so either diagonal works; ExtraColour enters the table before
  // CropBitmap is given it.
  CropBitmap(Frame(index).Bitmap(), std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2),
             ExtraColour);
}

void TvlGIFImage::CropAll(int x1, int y1, int x2, int y2) {
  // The corners are sorted and clamped to 0; the rectangle is inclusive, so (0,0)-(9,9) is 10 by
  // 10.
  const int left = std::max(std::min(x1, x2), 0);
  const int top = std::max(std::min(y1, y2), 0);
  const int right = std::max(std::max(x1, x2), 0);
  const int bottom = std::max(std::max(y1, y2), 0);
  for (int i = 0; i < Count(); ++i) {
    TGIFFrame& frame = Frame(i);
    TBitmap& bitmap = frame.Bitmap();
    // The frame's part inside the inclusive rectangle, in screen coordinates.
    const int64_t fx1 = std::max<int64_t>(frame.ImageLeft, left);
    const int64_t fy1 = std::max<int64_t>(frame.ImageTop, top);
    const int64_t fx2 = std::min<int64_t>(int64_t(frame.ImageLeft) + bitmap.Width() - 1, right);
    const int64_t fy2 = std::min<int64_t>(int64_t(frame.ImageTop) + bitmap.Height() - 1, bottom);
    TBitmap part(0, 0, bitmap.PixelFormat());
    part.SetColorTable(bitmap.Palette());
    // A frame at left 20 and width 30 (columns 20..49) against a rectangle spanning 10..39 keeps
    // columns 20..39. That is 20 pixels copied from source x 0, and the frame's new left is 10.
    if (fx1 <= fx2 && fy1 <= fy2) {
      part.SetSize(int(fx2 - fx1 + 1), int(fy2 - fy1 + 1));
      TRect from{int(fx1 - frame.ImageLeft), int(fy1 - frame.ImageTop), int(fx2 - frame.ImageLeft + 1),
                 int(fy2 - frame.ImageTop + 1)};
      StretchCopy(part, TRect{0, 0, part.Width(), part.Height()}, bitmap, from);
      frame.ImageLeft = uint16_t(fx1 - left);
      frame.ImageTop = uint16_t(fy1 - top);
    } else {
      // A frame wholly outside the rectangle becomes an empty bitmap at the origin.
      frame.ImageLeft = 0;
      frame.ImageTop = 0;
    }
    bitmap = std::move(part);
  }
  // The screen becomes the rectangle's size.
  FScreenWidth = Position(right - left + 1);
  FScreenHeight = Position(bottom - top + 1);
}

void TvlGIFImage::RotateOneFrame(int index, float angle) {
  EnsureColourInTable(index, ExtraColour);
  TBitmap& bitmap = Frame(index).Bitmap();
  const double turn = NormaliseRotationAngle(angle);
  // Only angles off the quarter turns go through 24 bits. A quarter turn rotates the indexed
  // bitmap directly and needs no in-between colours.
  if (ApplySmoothing && !QuarterTurnAngle(turn)) {
    const TPixelFormat pf = bitmap.PixelFormat();
    const TColor trans = GetTransTColour(index);
    TBitmap wide;
    ConvertKeepPalette(bitmap, wide, pf24bit);
    RotateBitmap(wide, angle, true, ExtraColour);
    TBitmap reduced;
    ReduceColours(wide, reduced, pf);
    return TakeReducedBitmap(index, std::move(reduced), trans);
  }
  RotateBitmap(bitmap, angle, false, ExtraColour);
}

void TvlGIFImage::RotateFrame(float angle, int index) {
  CheckFrameIndex(index);
  RotateOneFrame(index, angle);
}

void TvlGIFImage::RotateAll(float angle) {
  const double turn = NormaliseRotationAngle(angle);
  if (!QuarterTurnAngle(turn)) {
    bool placed = false;
    // Any frame placed off the origin makes UnOptimise turn all frames into full-screen pictures
    // at (0, 0), so every frame then rotates within the same screen.
    for (int i = 0; i < Count(); ++i) placed = placed || Frame(i).ImageLeft != 0 || Frame(i).ImageTop != 0;
    if (placed) UnOptimise();
    for (int i = 0; i < Count(); ++i) RotateOneFrame(i, angle);
    return;
  }
  const int screenW = ScreenWidth();
  const int screenH = ScreenHeight();
  // For example, a turn of 270 gives 3.
  const int quarter = int(turn / 90) % 4;
  for (int i = 0; i < Count(); ++i) {
    TGIFFrame& frame = Frame(i);
    const int left = frame.ImageLeft, top = frame.ImageTop;
    const int w = frame.FrameWidth(), h = frame.FrameHeight();
    RotateOneFrame(i, angle);
    // A quarter turn counter-clockwise takes column x to row (screen width - 1 - x) and row y to
    // column y; clockwise the other way round.
    if (quarter == 1) {
      // On a screen 100 wide, a frame with left 10, top 5 and width 20 gets left 5 and top 70.
      frame.ImageLeft = Position(top);
      frame.ImageTop = Position(screenW - left - w);
    } else if (quarter == 2) {
      frame.ImageLeft = Position(screenW - left - w);
      frame.ImageTop = Position(screenH - top - h);
    } else if (quarter == 3) {
      frame.ImageLeft = Position(screenH - top - h);
      frame.ImageTop = Position(left);
    }
  }
  // Odd quarter turns swap the screen's width and height.
  if (quarter % 2 == 1) {
    FScreenWidth = uint16_t(screenH);
    FScreenHeight = uint16_t(screenW);
  }
}

void TvlGIFImage::FlipFrameX(int index) {
  CheckFrameIndex(index);
  FlipBitmapX(Frame(index).Bitmap());
}

void TvlGIFImage::FlipFrameY(int index) {
  CheckFrameIndex(index);
  FlipBitmapY(Frame(index).Bitmap());
}

void TvlGIFImage::FlipAllX() {
  const int screenH = ScreenHeight();
  for (int i = 0; i < Count(); ++i) {
    TGIFFrame& frame = Frame(i);
    FlipBitmapX(frame.Bitmap());
    // The top is mirrored within the screen height: top 10 and height 20 on a screen 100 high give
    // 70.
    frame.ImageTop = Position(screenH - frame.FrameHeight() - frame.ImageTop);
  }
  // The height is read before any frame moves and written back afterwards.
  FScreenHeight = uint16_t(screenH);
}

void TvlGIFImage::FlipAllY() {
  const int screenW = ScreenWidth();
  for (int i = 0; i < Count(); ++i) {
    TGIFFrame& frame = Frame(i);
    FlipBitmapY(frame.Bitmap());
    // The left is mirrored within the screen width, the same way as the top in FlipAllX.
    frame.ImageLeft = Position(screenW - frame.FrameWidth() - frame.ImageLeft);
  }
  FScreenWidth = uint16_t(screenW);
}

}  // namespace vl
