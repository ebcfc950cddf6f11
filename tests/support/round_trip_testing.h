// One round trip for every writer and reader pair: an object holding a picture is written to
// memory, the bytes are read into another object, and the pictures read are compared with those
// meant: their number, then each one's size, depth (pixel format) and pixels. What a format keeps
// beside the pixels (resolution, records, settings) the test checks on the object read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"

namespace vltest {

// How the pictures read must match those meant: by default the same depth and the same colour in
// every pixel.
struct PictureMatch {
  // The depth read back where the format changes it (a wider pixel format, a grey decode);
  // otherwise the picture's own.
  std::optional<vl::TPixelFormat> depth;
  // Lossy formats: the mean difference of a channel allowed, in levels of 255. 0 asks for the
  // same colour in every pixel.
  double mean = 0;
  // The same bitmap, not only the same colours: the palette and every index of an indexed
  // picture, and the fourth byte of every 32-bit pixel.
  bool sameBitmap = false;
  // The reader leaves the stream at the end of what was written.
  bool readsToTheEnd = false;

  PictureMatch ReadingToTheEnd() const {
    PictureMatch m = *this;
    m.readsToTheEnd = true;
    return m;
  }
};

// The same bitmap: depth, palette, indices and pixels.
inline PictureMatch Exactly() {
  PictureMatch m;
  m.sameBitmap = true;
  return m;
}
// The same colours at another depth.
inline PictureMatch AtDepth(vl::TPixelFormat depth) {
  PictureMatch m;
  m.depth = depth;
  return m;
}
// Colours within a mean difference, at the depth given.
inline PictureMatch Within(double mean, vl::TPixelFormat depth) {
  PictureMatch m = AtDepth(depth);
  m.mean = mean;
  return m;
}

// The pictures an object holds: a multi-frame image's frames, else the one picture it gives a
// bitmap assigned from it.
template <class Codec>
std::vector<vl::TBitmap> PicturesOf(const Codec& codec) {
  std::vector<vl::TBitmap> pictures;
  if constexpr (requires { codec.GIFImageList().GetImage(0).Bitmap(); }) {
    for (int i = 0; i < codec.GIFImageList().Count(); ++i) pictures.push_back(codec.GIFImageList().GetImage(i).Bitmap());
  } else {
    vl::TBitmap b;
    codec.AssignTo(b);
    pictures.push_back(std::move(b));
  }
  return pictures;
}

// The mean difference of a channel between two pictures of the same size, colours through the
// palette for indexed ones.
inline double MeanChannelDifference(const vl::TBitmap& a, const vl::TBitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const vl::TColor p = a.PixelColor(x, y), q = b.PixelColor(x, y);
      for (int shift = 0; shift < 24; shift += 8) sum += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
    }
  return a.Empty() ? 0 : sum / (3.0 * a.Width() * a.Height());
}

// One picture read against the one meant.
inline ::testing::AssertionResult SamePicture(const vl::TBitmap& read, const vl::TBitmap& meant,
                                              const PictureMatch& match = {}) {
  if (read.Width() != meant.Width() || read.Height() != meant.Height())
    return ::testing::AssertionFailure() << "size " << read.Width() << "x" << read.Height() << ", meant "
                                         << meant.Width() << "x" << meant.Height();
  const vl::TPixelFormat depth = match.depth.value_or(meant.PixelFormat());
  if (read.PixelFormat() != depth)
    return ::testing::AssertionFailure() << "depth " << int(read.PixelFormat()) << ", meant " << int(depth);
  if (match.mean > 0) {
    const double mean = MeanChannelDifference(read, meant);
    if (mean >= match.mean) return ::testing::AssertionFailure() << "mean difference " << mean << ", allowed " << match.mean;
    return ::testing::AssertionSuccess();
  }
  if (match.sameBitmap && read.Palette() != meant.Palette()) return ::testing::AssertionFailure() << "palettes differ";
  for (int y = 0; y < read.Height(); ++y)
    for (int x = 0; x < read.Width(); ++x) {
      if (read.PixelColor(x, y) != meant.PixelColor(x, y))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                             << read.PixelColor(x, y) << ", meant " << meant.PixelColor(x, y);
      if (match.sameBitmap && vl::IsIndexed(depth) &&
          vl::GetPixelIndex(read.ScanLine(y), x, depth) != vl::GetPixelIndex(meant.ScanLine(y), x, meant.PixelFormat()))
        return ::testing::AssertionFailure() << "index of pixel (" << x << ", " << y << ") differs";
      if (match.sameBitmap && depth == vl::pf32bit && meant.PixelFormat() == vl::pf32bit &&
          read.ScanLine(y)[x * 4 + 3] != meant.ScanLine(y)[x * 4 + 3])
        return ::testing::AssertionFailure() << "fourth byte of (" << x << ", " << y << ") differs";
    }
  return ::testing::AssertionSuccess();
}

// Every picture read against those meant, in order.
inline ::testing::AssertionResult SamePictures(const std::vector<vl::TBitmap>& read,
                                               const std::vector<vl::TBitmap>& meant, const PictureMatch& match = {}) {
  if (read.size() != meant.size())
    return ::testing::AssertionFailure() << read.size() << " pictures read, " << meant.size() << " meant";
  for (size_t i = 0; i < read.size(); ++i) {
    ::testing::AssertionResult same = SamePicture(read[i], meant[i], match);
    if (!same) return ::testing::AssertionFailure() << "picture " << i << ": " << same.message();
  }
  return ::testing::AssertionSuccess();
}

// Writes `written` to memory and reads the bytes into `back` (set up beforehand with whatever
// its reader must know), then compares the pictures read with `meant`. A failure to write or to
// read fails the test with its message. Returns the bytes written, for the format's own checks.
template <class Writer, class Reader>
std::vector<uint8_t> RoundTrip(const Writer& written, Reader& back, const std::vector<vl::TBitmap>& meant,
                               const PictureMatch& match = {}) {
  vl::TMemoryStream out;
  try {
    written.SaveToStream(out);
  } catch (const vl::Exception& e) {
    ADD_FAILURE() << "writing failed: " << vl::U8(e.Message());
    return {};
  }
  vl::TMemoryStream in(out.Bytes());
  try {
    back.LoadFromStream(in);
  } catch (const vl::Exception& e) {
    ADD_FAILURE() << "reading failed: " << vl::U8(e.Message());
    return out.Bytes();
  }
  if (match.readsToTheEnd) {
    EXPECT_EQ(in.Position(), in.Size()) << "the reader stopped short of the end";
  }
  EXPECT_TRUE(SamePictures(PicturesOf(back), meant, match));
  return out.Bytes();
}

template <class Writer, class Reader>
std::vector<uint8_t> RoundTrip(const Writer& written, Reader& back, const vl::TBitmap& meant,
                               const PictureMatch& match = {}) {
  return RoundTrip(written, back, std::vector<vl::TBitmap>{meant}, match);
}

}  // namespace vltest
