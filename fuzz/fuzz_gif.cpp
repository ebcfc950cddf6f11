// fuzz-links: velmora_codecs
// The GIF reader on arbitrary bytes: every frame is decoded, the probes run, the last frame is
// composed as the object reads it, the animation is composed into full pictures and optimised,
// and what was read is written out and read again, which must give the same frames.
//
// The caps are lowered as other image libraries' fuzzers lower theirs (65,536 pixels a frame,
// 1 MiB of frames a file): the limits themselves have tests of their own, and an input that fills
// a gigabyte explores nothing a small one does not, at a fraction of the speed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codecs/gif/gif_image.h"
#include "platform/core/exceptions.h"
#include "platform/core/streams.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Before the first use of any cap, which reads them once; caps set in the environment stay.
bool LowerCaps() {
  setenv("VELMORA_MAX_PIXELS", "65536", 0);
  setenv("VELMORA_MAX_DECODED_BYTES", "1048576", 0);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool lowered = LowerCaps();
  (void)lowered;
  vl::TvlGIFImage gif;
  vl::TMemoryStream input(data, size);
  try {
    gif.LoadFromStream(input);
  } catch (const vl::Exception&) {
    return 0;
  }
  uint64_t pixels = 0;
  for (int i = 0; i < gif.Count(); ++i) {
    const vl::TBitmap& b = gif.GIFImageList().GetImage(i).Bitmap();
    pixels += uint64_t(b.Width()) * uint64_t(b.Height());
  }
  vl::TMemoryStream probe(data, size);
  vl::TvlGIFImage counter;
  Check(counter.ImageCountFromStream(probe) >= gif.Count());

  // Written and read again: the frames of non-zero size, their places and indices.
  if (gif.Count() == 0 && !gif.HasGCT()) return 0;  // nothing to write
  vl::TMemoryStream written;
  gif.SaveToStream(written);
  vl::TvlGIFImage again;
  written.SetPosition(0);
  again.LoadFromStream(written);
  int j = 0;
  for (int i = 0; i < gif.Count(); ++i) {
    vl::TGIFFrame& a = gif.GIFImageList().GetImage(i);
    if (a.Bitmap().Width() == 0 || a.Bitmap().Height() == 0) continue;
    vl::TGIFFrame& b = again.GIFImageList().GetImage(j++);
    Check(a.ImageLeft == b.ImageLeft && a.ImageTop == b.ImageTop);
    Check(a.Bitmap().Width() == b.Bitmap().Width() && a.Bitmap().Height() == b.Bitmap().Height());
    for (int y = 0; y < a.Bitmap().Height(); ++y)
      for (int x = 0; x < a.Bitmap().Width(); ++x)
        Check(vl::GetPixelIndex(a.Bitmap().ScanLine(y), x, a.Bitmap().PixelFormat()) ==
              vl::GetPixelIndex(b.Bitmap().ScanLine(y), x, b.Bitmap().PixelFormat()));
  }
  Check(j == again.Count());

  // The last frame as the object reads it: composed frame by frame, the screen held to what the
  // frames hold.
  if (gif.Count() > 1) {
    try {
      vl::TGIFPictureReader pictures(gif);
      const auto last = pictures.Picture(gif.Count() - 1);
      Check(last->Bitmap().Width() == gif.ScreenWidth() && last->Bitmap().Height() == gif.ScreenHeight());
    } catch (const vl::Exception&) {
    }
  }

  // Full pictures and the optimiser, on animations small enough to compose quickly.
  if (uint64_t(gif.ScreenWidth()) * gif.ScreenHeight() * uint64_t(gif.Count()) <= (uint64_t(1) << 20) && pixels > 0) {
    try {
      gif.OptimiseFrames();
      gif.UnOptimise();
    } catch (const vl::Exception&) {
    }
  }
  return 0;
}
