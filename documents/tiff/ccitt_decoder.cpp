#include "documents/tiff/ccitt_decoder.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "documents/tiff/ccitt_codes.h"

namespace vl::ccitt {
namespace {

constexpr std::array<uint8_t, 256> MakeReverseTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint8_t r = 0;
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) r = uint8_t(r | (0x80 >> b));
    t[size_t(i)] = r;
  }
  return t;
}
constexpr std::array<uint8_t, 256> kReverse = MakeReverseTable();

// Bits of the strip, most significant first (or least significant first with reverseBits),
// through a 64-bit window. Past the end the window holds zeros; Overrun() tells when a code has
// used bits that the data does not have.
class BitReader {
 public:
  BitReader(std::span<const uint8_t> data, bool reverse)
      : p_(data.data()), end_(data.data() + data.size()), reverse_(reverse), total_(uint64_t(data.size()) * 8) {
    Refill();
  }

  // The next n bits (n <= 32), right-aligned.
  uint32_t Peek(int n) const { return uint32_t(window_ >> (64 - n)); }
  void Consume(int n) {
    window_ <<= n;
    bits_ -= n;
    used_ += uint64_t(n);
    if (bits_ < 32) Refill();
  }
  bool Overrun() const { return used_ > total_; }
  uint64_t Left() const { return used_ >= total_ ? 0 : total_ - used_; }
  // Drops the rest of the current byte.
  void AlignToByte() {
    const int extra = int(used_ % 8);
    if (extra) Consume(8 - extra);
  }

 private:
  void Refill() {
    while (bits_ <= 56) {
      uint64_t b = 0;
      if (p_ < end_) b = reverse_ ? kReverse[*p_++] : *p_++;
      window_ |= b << (56 - bits_);
      bits_ += 8;
    }
  }

  const uint8_t* p_;
  const uint8_t* end_;
  bool reverse_;
  uint64_t window_ = 0;
  int bits_ = 0;
  uint64_t used_ = 0;
  uint64_t total_;
};

constexpr int kCorrupt = -1;
constexpr int kOutOfData = -2;

// One run of a colour: make-up codes followed by a terminating code. The run's length, or
// kCorrupt (no code within 12 or 13 bits, or a run past `limit`), or kOutOfData.
int ReadRun(BitReader& in, bool white, uint32_t limit) {
  const RunLookup* table = white ? WhiteLookup() : BlackLookup();
  uint32_t run = 0;
  for (;;) {
    const RunLookup& c = table[in.Peek(13)];
    if (c.length == 0) return in.Left() == 0 ? kOutOfData : kCorrupt;
    in.Consume(c.length);
    if (in.Overrun()) return kOutOfData;
    run += c.run;
    if (run > limit) return kCorrupt;
    if (c.run < 64) return int(run);
  }
}

uint8_t* Row(const BitRows& out, uint32_t y) { return out.data + size_t(y) * out.stride; }

void StartRow(const BitRows& out, uint32_t y) {
  std::memset(Row(out, y), out.whiteBit ? 0xFF : 0x00, (size_t(out.width) + 7) / 8);
}

// One-dimensional rows, shared by modified Huffman and Group 3.
DecodeResult DecodeRuns(std::span<const uint8_t> data, bool reverseBits, const BitRows& out, bool group3) {
  BitReader in(data, reverseBits);
  for (uint32_t y = 0; y < out.rows; ++y) {
    StartRow(out, y);
    if (group3) {
      // An end-of-line code: eleven or more zeros (fill included) and a one. Fewer zeros begin
      // the row's first code and stay.
      uint64_t zeros = 0;
      while (in.Left() > 0) {
        const uint32_t w = in.Peek(32);
        if (w == 0) {
          if (in.Left() <= 32) break;
          in.Consume(32);
          zeros += 32;
          continue;
        }
        const int lead = std::countl_zero(w);
        if (zeros + uint64_t(lead) >= 11) in.Consume(lead + 1);
        break;
      }
    } else {
      in.AlignToByte();
    }
    uint8_t* row = Row(out, y);
    uint32_t x = 0;
    bool white = true;
    while (x < out.width) {
      const int run = ReadRun(in, white, out.width - x);
      if (run < 0) return DecodeResult{y, Outcome::Corrupted};
      if (!white) FillBits(row, x, x + uint32_t(run), !out.whiteBit);
      x += uint32_t(run);
      white = !white;
    }
  }
  return DecodeResult{out.rows, Outcome::Done};
}

}  // namespace

uint8_t ReverseByte(uint8_t b) { return kReverse[b]; }

void FillBits(uint8_t* row, uint32_t x0, uint32_t x1, bool value) {
  if (x0 >= x1) return;
  uint32_t first = x0 >> 3, last = (x1 - 1) >> 3;
  const uint8_t headMask = uint8_t(0xFF >> (x0 & 7));
  const uint8_t tailMask = uint8_t(0xFF << (7 - ((x1 - 1) & 7)));
  if (first == last) {
    const uint8_t m = headMask & tailMask;
    row[first] = value ? uint8_t(row[first] | m) : uint8_t(row[first] & ~m);
    return;
  }
  row[first] = value ? uint8_t(row[first] | headMask) : uint8_t(row[first] & ~headMask);
  if (last > first + 1) std::memset(row + first + 1, value ? 0xFF : 0x00, last - first - 1);
  row[last] = value ? uint8_t(row[last] | tailMask) : uint8_t(row[last] & ~tailMask);
}

DecodeResult DecodeModifiedHuffman(std::span<const uint8_t> data, bool reverseBits, const BitRows& out) {
  return DecodeRuns(data, reverseBits, out, false);
}

DecodeResult DecodeGroup3(std::span<const uint8_t> data, bool reverseBits, const BitRows& out) {
  return DecodeRuns(data, reverseBits, out, true);
}

DecodeResult DecodeGroup4(std::span<const uint8_t> data, bool reverseBits, const BitRows& out) {
  BitReader in(data, reverseBits);
  const int64_t width = out.width;
  // Changing elements of the reference and the coding line: even entries start black runs, odd
  // entries white ones; three entries of the width close each line, so b1 and b2 always exist.
  std::vector<int64_t> ref, cur;
  ref.reserve(size_t(out.width) + 4);
  cur.reserve(size_t(out.width) + 4);
  ref.assign(3, width);

  for (uint32_t y = 0; y < out.rows; ++y) {
    StartRow(out, y);
    uint8_t* row = Row(out, y);
    const bool blackBit = !out.whiteBit;
    cur.clear();
    int64_t a0 = -1;
    bool white = true;
    size_t j = 0;  // first reference entry right of a0
    while (a0 < width) {
      if (in.Left() == 0) return DecodeResult{y, Outcome::Done};
      const int64_t start = a0 < 0 ? 0 : a0;
      while (ref[j] <= a0) ++j;
      const size_t k = ((j & 1) == (white ? 0u : 1u)) ? j : j + 1;
      const int64_t b1 = ref[k], b2 = ref[k + 1];

      const uint32_t v = in.Peek(7);
      int length, delta = 0;
      enum { Pass, Horizontal, Vertical } mode;
      if (v >= 64) { mode = Vertical; length = 1; }
      else if (v >= 48) { mode = Vertical; length = 3; delta = 1; }
      else if (v >= 32) { mode = Vertical; length = 3; delta = -1; }
      else if (v >= 16) { mode = Horizontal; length = 3; }
      else if (v >= 8) { mode = Pass; length = 4; }
      else if (v >= 6) { mode = Vertical; length = 6; delta = 2; }
      else if (v >= 4) { mode = Vertical; length = 6; delta = -2; }
      else if (v == 3) { mode = Vertical; length = 7; delta = 3; }
      else if (v == 2) { mode = Vertical; length = 7; delta = -3; }
      else {
        // End of facsimile block, or no mode code at all.
        if (in.Peek(24) == 0x001001 || in.Left() < 25) return DecodeResult{y, Outcome::Done};
        return DecodeResult{y, Outcome::Corrupted};
      }
      in.Consume(length);
      if (in.Overrun()) return DecodeResult{y, Outcome::Done};

      switch (mode) {
        case Pass:
          if (b2 > width) return DecodeResult{y, Outcome::Corrupted};
          if (!white) FillBits(row, uint32_t(start), uint32_t(b2), blackBit);
          a0 = b2;
          break;
        case Horizontal: {
          const int r1 = ReadRun(in, white, uint32_t(width - start));
          if (r1 == kOutOfData) return DecodeResult{y, Outcome::Overrun};
          if (r1 == kCorrupt) return DecodeResult{y, Outcome::Corrupted};
          const int64_t a1 = start + r1;
          const int r2 = ReadRun(in, !white, uint32_t(width - a1));
          if (r2 == kOutOfData) return DecodeResult{y, Outcome::Overrun};
          if (r2 == kCorrupt) return DecodeResult{y, Outcome::Corrupted};
          const int64_t a2 = a1 + r2;
          if (white)
            FillBits(row, uint32_t(a1), uint32_t(a2), blackBit);
          else
            FillBits(row, uint32_t(start), uint32_t(a1), blackBit);
          cur.push_back(a1);
          cur.push_back(a2);
          a0 = a2;
          break;
        }
        case Vertical: {
          const int64_t a1 = b1 + delta;
          if (a1 < start || a1 > width) return DecodeResult{y, Outcome::Corrupted};
          if (!white) FillBits(row, uint32_t(start), uint32_t(a1), blackBit);
          if (a1 < width) {
            cur.push_back(a1);
            white = !white;
          }
          a0 = a1 < width ? a1 : width;
          break;
        }
      }
    }
    cur.push_back(width);
    cur.push_back(width);
    cur.push_back(width);
    std::swap(ref, cur);
  }
  return DecodeResult{out.rows, Outcome::Done};
}

}  // namespace vl::ccitt
