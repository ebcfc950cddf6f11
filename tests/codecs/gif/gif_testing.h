// Helpers the GIF tests share: GIF files put together byte by byte (with LZW codes packed by hand,
// so a test states its codes instead of trusting our encoder), and the pixels of a frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "codecs/gif/gif_image.h"
#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/support/round_trip_testing.h"

namespace vltest {

// LZW codes packed least significant bit first, each with its own width.
class CodePacker {
 public:
  CodePacker& Put(uint32_t code, int width) {
    acc_ |= uint64_t(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      bytes_.push_back(uint8_t(acc_));
      acc_ >>= 8;
      count_ -= 8;
    }
    return *this;
  }
  // Codes of one width.
  CodePacker& Codes(std::initializer_list<uint32_t> codes, int width) {
    for (uint32_t c : codes) Put(c, width);
    return *this;
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b = bytes_;
    if (count_ > 0) b.push_back(uint8_t(acc_));
    return b;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t acc_ = 0;
  int count_ = 0;
};

// A GIF file, block by block.
class GifBytes {
 public:
  // With an empty signature, a run of blocks to put into files.
  explicit GifBytes(const char* signature = "GIF89a") { bytes_.assign(signature, signature + std::strlen(signature)); }

  // Logical screen descriptor; with a global table of 2^(sizeField + 1) entries when colours are
  // given (padded with black).
  GifBytes& Screen(uint16_t width, uint16_t height, int colourResolution, std::vector<uint32_t> colours = {},
                   int sizeField = 0, uint8_t background = 0) {
    U16(width).U16(height);
    const bool table = !colours.empty();
    Byte(uint8_t((table ? 0x80 | sizeField : 0) | (colourResolution << 4)));
    Byte(background).Byte(0);
    if (table) Table(colours, sizeField);
    return *this;
  }
  // Colours as 0xRRGGBB.
  GifBytes& Table(std::vector<uint32_t> colours, int sizeField) {
    colours.resize(size_t(2) << sizeField, 0);
    for (uint32_t c : colours) Byte(uint8_t(c >> 16)).Byte(uint8_t(c >> 8)).Byte(uint8_t(c));
    return *this;
  }
  GifBytes& Control(int disposal, bool transparent, uint8_t transIndex = 0, uint16_t delay = 0, bool userInput = false) {
    Byte(0x21).Byte(0xF9).Byte(4);
    Byte(uint8_t((disposal << 2) | (userInput ? 2 : 0) | (transparent ? 1 : 0)));
    return U16(delay).Byte(transIndex).Byte(0);
  }
  GifBytes& Loop(uint16_t count) {
    Byte(0x21).Byte(0xFF).Byte(11);
    for (char c : std::string("NETSCAPE2.0")) Byte(uint8_t(c));
    return Byte(3).Byte(1).U16(count).Byte(0);
  }
  // An extension with a label and sub-blocks.
  GifBytes& Extension(uint8_t label, const std::vector<std::vector<uint8_t>>& blocks) {
    Byte(0x21).Byte(label);
    for (const auto& b : blocks) {
      Byte(uint8_t(b.size()));
      Raw(b);
    }
    return Byte(0);
  }
  // An image descriptor, its local table (when colours are given), the minimum code size and
  // the data in sub-blocks of at most 255 bytes, then the terminator.
  GifBytes& Image(uint16_t left, uint16_t top, uint16_t width, uint16_t height, int codeSize,
                  const std::vector<uint8_t>& data, std::vector<uint32_t> colours = {}, int sizeField = 0,
                  bool interlaced = false) {
    Byte(0x2C).U16(left).U16(top).U16(width).U16(height);
    const bool table = !colours.empty();
    Byte(uint8_t((table ? 0x80 | sizeField : 0) | (interlaced ? 0x40 : 0)));
    if (table) Table(colours, sizeField);
    Byte(uint8_t(codeSize));
    for (size_t pos = 0; pos < data.size(); pos += 255) {
      const size_t n = std::min<size_t>(255, data.size() - pos);
      Byte(uint8_t(n));
      bytes_.insert(bytes_.end(), data.begin() + ptrdiff_t(pos), data.begin() + ptrdiff_t(pos + n));
    }
    return Byte(0);
  }
  GifBytes& Trailer() { return Byte(0x3B); }
  GifBytes& Byte(uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  GifBytes& U16(uint16_t v) { return Byte(uint8_t(v)).Byte(uint8_t(v >> 8)); }
  GifBytes& Raw(const std::vector<uint8_t>& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// LZW data that codes each index as a literal after a clear code (min code size k, width k + 1,
// a clear code before the table would widen the codes), then the end code.
inline std::vector<uint8_t> LiteralData(const std::vector<uint8_t>& indices, int codeSize) {
  CodePacker p;
  const uint32_t clear = 1u << codeSize;
  int count = 0;
  p.Put(clear, codeSize + 1);
  for (uint8_t i : indices) {
    p.Put(i, codeSize + 1);
    if (++count == int(clear) - 3) {
      p.Put(clear, codeSize + 1);
      count = 0;
    }
  }
  p.Put(clear + 1, codeSize + 1);
  return p.Bytes();
}

// Black twice in the global table: index 0 for pixels that show it, index 2 the transparent one
// (ImageMagick writes such files). Frame 1 is transparent at (1, 0), (0, 1) and (1, 1); frame 2
// draws blue at (1, 0) and restores the picture before it; frame 3 (no transparency of its own)
// draws black at (3, 1) over frame 1's picture, whose transparent pixels it leaves as they are.
inline std::vector<uint8_t> BlackTwiceGif(bool loop = false) {
  GifBytes g;
  g.Screen(4, 2, 1, {0x000000, 0x0000FF, 0x000000, 0x000000}, 1);
  if (loop) g.Loop(4);
  g.Control(1, true, 2).Image(0, 0, 4, 2, 2, LiteralData({0, 2, 0, 1, 2, 2, 0, 1}, 2));
  g.Control(3, true, 2).Image(1, 0, 2, 1, 2, LiteralData({1, 2}, 2));
  return g.Image(3, 1, 1, 1, 2, LiteralData({0}, 2)).Trailer().bytes();
}

// The transparent pixels of frame N of BlackTwiceGif, row by row, worked out by hand.
inline const std::vector<bool> kBlackTwiceTransparent[] = {
    {0, 1, 0, 0, 1, 1, 0, 0},
    {0, 0, 0, 0, 1, 1, 0, 0},
    {0, 1, 0, 0, 1, 1, 0, 0},
};

inline void LoadGif(vl::TvlGIFImage& gif, const std::vector<uint8_t>& bytes) {
  vl::TMemoryStream stream(bytes);
  gif.LoadFromStream(stream);
}

inline std::vector<uint8_t> SaveGif(vl::TvlGIFImage& gif) {
  vl::TMemoryStream stream;
  gif.SaveToStream(stream);
  return stream.Bytes();
}

// The palette indices of a bitmap, row by row.
inline std::vector<uint8_t> Indices(const vl::TBitmap& b) {
  std::vector<uint8_t> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(uint8_t(vl::GetPixelIndex(b.ScanLine(y), x, b.PixelFormat())));
  return out;
}

// An indexed bitmap with the given indices (row by row) and palette entries (0xRRGGBB).
inline vl::TBitmap IndexedBitmap(int width, int height, vl::TPixelFormat pf, const std::vector<uint8_t>& indices,
                                 const std::vector<uint32_t>& colours) {
  vl::TBitmap b(width, height, pf);
  std::vector<vl::TRGBQuad> palette(size_t(vl::PaletteSizeOf(pf)));
  for (size_t i = 0; i < colours.size() && i < palette.size(); ++i)
    palette[i] = vl::RGBQuad(uint8_t(colours[i] >> 16), uint8_t(colours[i] >> 8), uint8_t(colours[i]));
  b.SetColorTable(palette);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) vl::SetPixelIndex(b.ScanLine(y), x, pf, indices[size_t(y * width + x)]);
  return b;
}

// Random frames that exercise every table size: noise, runs and repeats of short patterns.
// Without a size, a random one up to 70 x 50.
inline vl::TBitmap RandomFrame(std::mt19937& rng, vl::TPixelFormat pf, int width = 0, int height = 0) {
  if (width == 0) width = 1 + int(rng() % 70u);
  if (height == 0) height = 1 + int(rng() % 50u);
  vl::TBitmap b(width, height, pf);
  const int entries = vl::PaletteSizeOf(pf);
  const int kind = int(rng() % 4);
  const int colours = 1 + int(rng() % entries);
  int value = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (kind == 0 || rng() % (kind == 1 ? 2 : 16) == 0) value = int(rng() % unsigned(colours));
      if (kind == 3) value = (x / 3 + y) % colours;
      vl::SetPixelIndex(b.ScanLine(y), x, pf, value);
    }
  return b;
}

// The message of the exception a call raises ("" when it raises none).
template <class F>
std::u16string ErrorOf(F&& f) {
  try {
    f();
  } catch (const vl::Exception& e) {
    return e.Message();
  }
  return u"";
}

}  // namespace vltest
