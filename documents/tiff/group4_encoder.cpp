#include "documents/tiff/group4_encoder.h"

#include <bit>

#include "documents/tiff/ccitt_codes.h"

namespace vl {
namespace {

// Code words most significant bit first into whole bytes.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(uint32_t code, int length) {
    acc_ = (acc_ << length) | (code & ((1u << length) - 1));
    bits_ += length;
    while (bits_ >= 8) {
      bits_ -= 8;
      out_.push_back(uint8_t(acc_ >> bits_));
    }
  }
  void Flush() {
    if (bits_ > 0) out_.push_back(uint8_t(acc_ << (8 - bits_)));
    bits_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int bits_ = 0;
};

void PutRun(BitWriter& w, bool white, uint32_t run) {
  while (run >= 64) {
    const uint32_t m = std::min<uint32_t>(run, ccitt::kMaxMakeUpRun) / 64 * 64;
    const ccitt::RunCode& c = ccitt::MakeUpCode(white, int(m));
    w.Put(c.code, c.length);
    run -= m;
  }
  const ccitt::RunCode& c = ccitt::TerminatingCode(white, int(run));
  w.Put(c.code, c.length);
}

// The changing elements of a packed row (bit 1 white): positions whose colour differs from the
// one before them, the element before the first counting as white. Whole bytes of the current
// colour are passed at once.
void Changes(const uint8_t* row, uint32_t width, std::vector<uint32_t>& out) {
  out.clear();
  bool white = true;
  uint32_t x = 0;
  while (x < width) {
    const uint8_t b = row[x >> 3];
    const uint8_t same = white ? 0xFF : 0x00;
    if ((x & 7) == 0 && b == same) {
      x += 8;
      continue;
    }
    // The next bit of the other colour within this byte, from bit x.
    const uint8_t other = uint8_t((white ? ~b : b) << (x & 7));
    if (other == 0) {
      x = (x | 7) + 1;
      continue;
    }
    x += uint32_t(std::countl_zero(other));
    if (x >= width) break;
    out.push_back(x);
    white = !white;
  }
}

}  // namespace

void EncodeGroup4Rows(const uint8_t* rows, size_t stride, uint32_t width, uint32_t height, std::vector<uint8_t>& out) {
  BitWriter w(out);
  std::vector<uint32_t> ref, cur;
  ref.reserve(width + 1);
  cur.reserve(width + 1);
  const int64_t W = width;
  for (uint32_t y = 0; y < height; ++y) {
    Changes(rows + size_t(y) * stride, width, cur);
    // The reference line ends in black when it has an odd number of changes.
    const bool refEndsWhite = ref.size() % 2 == 0;
    int64_t a0 = -1;
    bool white = true;
    size_t i = 0;  // first coding-line change right of a0
    size_t j = 0;  // first reference change right of a0
    while (a0 < W) {
      while (i < cur.size() && int64_t(cur[i]) <= a0) ++i;
      const int64_t a1 = i < cur.size() ? cur[i] : W;
      while (j < ref.size() && int64_t(ref[j]) <= a0) ++j;
      // b1: a change to the colour opposite a0's: even entries turn black, odd ones white.
      size_t k = j;
      if (k < ref.size() && ((k & 1) == 0) != white) ++k;
      bool haveB1 = true;
      int64_t b1, b2;
      if (k < ref.size()) {
        b1 = ref[k];
        b2 = k + 1 < ref.size() ? int64_t(ref[k + 1]) : W + 1;
      } else {
        // No such change: past the end when the line ends in a0's colour, else none at all.
        haveB1 = refEndsWhite == white;
        b1 = W;
        b2 = W + 1;
      }
      if (haveB1 && b2 < a1) {
        w.Put(0b0001, 4);  // pass
        a0 = b2;
        continue;
      }
      if (haveB1 && a1 - b1 <= 3 && b1 - a1 <= 3) {
        switch (a1 - b1) {
          case 0: w.Put(0b1, 1); break;
          case 1: w.Put(0b011, 3); break;
          case 2: w.Put(0b000011, 6); break;
          case 3: w.Put(0b0000011, 7); break;
          case -1: w.Put(0b010, 3); break;
          case -2: w.Put(0b000010, 6); break;
          default: w.Put(0b0000010, 7); break;
        }
        a0 = a1;
        white = !white;
        continue;
      }
      const int64_t a2 = i + 1 < cur.size() ? int64_t(cur[i + 1]) : W;
      w.Put(0b001, 3);  // horizontal
      PutRun(w, white, uint32_t(a0 < 0 ? a1 : a1 - a0));
      PutRun(w, !white, uint32_t(a2 - a1));
      a0 = a2;
    }
    std::swap(ref, cur);
  }
  w.Put(0x001, 12);  // end of facsimile block: two end-of-line codes
  w.Put(0x001, 12);
  w.Flush();
}

void EncodeGroup4(const TBitmap& bitmap, TMemoryStream& stream) {
  std::vector<uint8_t> code;
  code.reserve(size_t(bitmap.Width()) * size_t(bitmap.Height()) / 64 + 16);
  EncodeGroup4Rows(bitmap.Bits(), bitmap.Stride(), uint32_t(bitmap.Width()), uint32_t(bitmap.Height()), code);
  stream.WriteBuffer(code.data(), int64_t(code.size()));
}

bool IsBlackAndWhiteBitmap(const TBitmap& bitmap) {
  if (bitmap.PixelFormat() != pf1bit || bitmap.PaletteSize() < 2) return false;
  const TRGBQuad& a = bitmap.Palette()[0];
  const TRGBQuad& b = bitmap.Palette()[1];
  auto is = [](const TRGBQuad& q, uint8_t v) { return q.Red == v && q.Green == v && q.Blue == v; };
  return (is(a, 0) && is(b, 255)) || (is(a, 255) && is(b, 0));
}

bool IsGrayPaletteBitmap(const TBitmap& bitmap) {
  if (bitmap.PixelFormat() != pf4bit && bitmap.PixelFormat() != pf8bit) return false;
  for (const TRGBQuad& q : bitmap.Palette())
    if (q.Red != q.Green || q.Green != q.Blue) return false;
  return true;
}

}  // namespace vl
