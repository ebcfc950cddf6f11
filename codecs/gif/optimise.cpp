// Frame optimisation: an animation of full pictures (UnOptimise makes them) becomes frames that
// each draw the area that changed, unchanged pixels transparent, disposal methods building each
// picture from the one before.
//
// The optimiser compares each picture with what a viewer shows before drawing that frame: the
// previous frame's result after its disposal, as the optimised frames themselves build it. An
// area a frame restores to the background is unknown to the optimiser (viewers clear it to
// their own background), so the next frame always draws it.
#include <algorithm>
#include <vector>

#include "codecs/gif/frame_canvas.h"
#include "codecs/gif/gif_image.h"
#include "imageprocs/colour_depth.h"

namespace vl {

using gif::DrawOnto;
using gif::kUnknown;
using gif::PaletteColours;

namespace {

// A frame cut to the inclusive box (rows top..bottom, columns left..right) and moved with it.
void CutFrame(TGIFFrame& frame, int left, int top, int right, int bottom) {
  const TBitmap& source = frame.Bitmap();
  const TPixelFormat pf = source.PixelFormat();
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  TBitmapBuilder builder(width, height, pf);
  builder.Clear();
  builder.Palette() = source.Palette();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = source.ScanLine(top + y);
    uint8_t* out = builder.Row(y);
    for (int x = 0; x < width; ++x) SetPixelIndex(out, x, pf, GetPixelIndex(in, left + x, pf));
  }
  frame.Bitmap() = builder.Take();
  frame.ImageLeft = uint16_t(frame.ImageLeft + left);
  frame.ImageTop = uint16_t(frame.ImageTop + top);
}

// The changed-area box of a frame; the frame is cut to it only when it leaves out part of the
// frame on some side (an empty box leaves the frame whole).
struct Box {
  int top, left, bottom = -1, right = -1;
  Box(int width, int height) : top(height), left(width) {}
  void Add(int x, int y) {
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    left = std::min(left, x);
    right = std::max(right, x);
  }
  void CutUnderRule(TGIFFrame& frame) const {
    const int width = frame.FrameWidth();
    const int height = frame.FrameHeight();
    const bool cut = (top > 0 && top < height) || (bottom > 0 && bottom < height) || (left > 0 && left < width) ||
                     (right > 0 && right < width && frame.DisposeMethod != dmRestorePrevious);
    if (cut) CutFrame(frame, left, top, right, bottom);
  }
};

// What a viewer shows while it plays the optimised frames: the picture after each frame, the
// picture before it (for a frame that restores the previous picture) and unknown areas.
class ViewerCanvas {
 public:
  ViewerCanvas(int width, int height)
      : width_(width), height_(height), before_(size_t(width) * size_t(height), kUnknown), shown_(before_) {}
  uint32_t at(int x, int y) const { return shown_[size_t(y) * size_t(width_) + size_t(x)]; }

  // Plays a frame in its final form: draws it, then applies its disposal.
  void Play(const TGIFFrame& frame) {
    before_ = shown_;
    TBitmap scratch;
    const auto [w, h] = DrawOnto(shown_, width_, height_, frame, frame.PixelsFor(scratch));
    if (frame.DisposeMethod == dmRestorePrevious) {
      shown_ = before_;
    } else if (frame.DisposeMethod == dmRestoreBackground) {
      for (int y = 0; y < h; ++y)
        std::fill_n(shown_.begin() + ptrdiff_t(size_t(frame.ImageTop + y) * size_t(width_) + frame.ImageLeft), w, kUnknown);
    }
  }

 private:
  int width_;
  int height_;
  std::vector<uint32_t> before_;
  std::vector<uint32_t> shown_;
};

// Cuts frame 0 to its visible pixels when it is transparent, and sets its disposal.
void PrepareFirstFrame(TGIFFrame& frame) {
  if (frame.IsTransparent) {
    const TBitmap& bitmap = frame.Bitmap();
    Box box(bitmap.Width(), bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y) {
      const uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < bitmap.Width(); ++x)
        if (GetPixelIndex(row, x, bitmap.PixelFormat()) != frame.TransColour) box.Add(x, y);
    }
    box.CutUnderRule(frame);
  }
  if (frame.DisposeMethod != dmRestoreBackground) frame.DisposeMethod = dmNoDispose;
}

// Frame a of an opaque animation: where it shows what the viewer shows already, its pixels take
// an index it does not use, made transparent (unless that adds a colour to the frame); it is cut
// to what changed, and its disposal becomes "no dispose" unless it restores the background.
void OptimiseOpaqueFrame(TvlGIFImage& image, int a, const ViewerCanvas& viewer) {
  TGIFFrame& frame = image.GIFImageList().GetImage(a);
  int v = frame.TransColour;
  if (!frame.IsTransparent) {
    v = image.FindUnusedColour(a);
    if (v >= 0) {
      frame.IsTransparent = true;
      frame.TransColour = uint8_t(v);
    }
  }
  TBitmap& bitmap = frame.Bitmap();
  const TBitmap copy(bitmap);
  const TPixelFormat pf = bitmap.PixelFormat();
  const auto colours = PaletteColours(bitmap);
  const bool mark = v >= 0 && pf != pf1bit && frame.DisposeMethod != dmRestoreBackground;
  Box box(bitmap.Width(), bitmap.Height());
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const int index = GetPixelIndex(row, x, pf);
      if (colours[size_t(index)] != viewer.at(x, y)) {
        box.Add(x, y);
      } else if (mark) {
        SetPixelIndex(row, x, pf, v);
      }
    }
  }
  if (CountColours(copy) < CountColours(bitmap)) bitmap = copy;
  box.CutUnderRule(frame);
  if (frame.DisposeMethod != dmRestoreBackground) frame.DisposeMethod = dmNoDispose;
}

// Frame a of an animation with transparency: when it is transparent, it is cut to its visible
// pixels, and those that show what the viewer shows already become transparent when it does not
// dispose of itself. Disposal methods stay.
void OptimiseTransparentFrame(TvlGIFImage& image, int a, const ViewerCanvas& viewer) {
  TGIFFrame& frame = image.GIFImageList().GetImage(a);
  if (!frame.IsTransparent) return;
  const int f = frame.TransColour;
  TBitmap& bitmap = frame.Bitmap();
  const TPixelFormat pf = bitmap.PixelFormat();
  const auto colours = PaletteColours(bitmap);
  const bool mark = frame.DisposeMethod == dmNoDispose;
  Box box(bitmap.Width(), bitmap.Height());
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const int index = GetPixelIndex(row, x, pf);
      if (index == f) continue;
      box.Add(x, y);
      if (mark && colours[size_t(index)] == viewer.at(x, y)) SetPixelIndex(row, x, pf, f);
    }
  }
  box.CutUnderRule(frame);
}

}  // namespace

// Frames are optimised from the first on, each against the picture the optimised frames before it
// leave on the viewer's screen.
void TvlGIFImage::OptimiseFrames() {
  if (Count() < 2) return;
  bool anyTransparent = false;
  for (int i = 0; i < Count(); ++i) anyTransparent |= Frame(i).IsTransparent;
  if (!NoLCTs()) OptimiseColourTables();
  UnOptimise();
  FScreenWidth = ScreenWidth();
  FScreenHeight = ScreenHeight();
  PrepareFirstFrame(Frame(0));
  ViewerCanvas viewer(FScreenWidth, FScreenHeight);
  viewer.Play(Frame(0));
  for (int a = 1; a < Count(); ++a) {
    if (anyTransparent) {
      OptimiseTransparentFrame(*this, a, viewer);
    } else {
      OptimiseOpaqueFrame(*this, a, viewer);
    }
    viewer.Play(Frame(a));
  }
}

}  // namespace vl