#include "server/image_fingerprint.h"

#include <cstring>
#include <span>

namespace vl::server {

namespace {

// A 64-bit mix over 8-byte words: each step is a bijection of the state for a given word, so
// two inputs that differ in one word always differ after it.
class Mix {
 public:
  void Word(uint64_t w) {
    h_ = (h_ ^ w) * 0xFF51AFD7ED558CCDull;
    h_ ^= h_ >> 32;
  }
  void Bytes(std::span<const uint8_t> bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, bytes.data() + i, 8);
      Word(w);
    }
    // The tail with its length, so that a shorter run never equals a longer one.
    uint64_t w = uint64_t(bytes.size() - i) << 56;
    for (size_t k = 0; i + k < bytes.size(); ++k) w |= uint64_t(bytes[i + k]) << (8 * k);
    Word(w);
  }
  uint64_t Value() const { return h_; }

 private:
  uint64_t h_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace

uint64_t ImageFingerprint(const TBitmap& image) {
  Mix mix;
  mix.Word(uint64_t(uint32_t(image.Width())) << 32 | uint32_t(image.Height()));
  mix.Word(uint64_t(image.PixelFormat()));
  for (const TRGBQuad& entry : image.Palette())
    mix.Word(uint64_t(entry.Red) | uint64_t(entry.Green) << 8 | uint64_t(entry.Blue) << 16);
  mix.Word(image.Palette().size());
  if (image.Empty()) return mix.Value();
  const size_t rowBytes = image.RowPixelBytes();
  // The bits of the last byte past the width are no pixels: whatever an edit left there counts
  // for nothing.
  const unsigned usedBits = unsigned(uint64_t(image.Width()) * BitsPerPixel(image.PixelFormat()) % 8);
  const uint8_t lastMask = usedBits == 0 ? 0xFF : uint8_t(0xFF << (8 - usedBits));
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* row = image.ScanLine(y);
    mix.Bytes({row, rowBytes - 1});
    mix.Word(uint64_t(row[rowBytes - 1] & lastMask));
  }
  return mix.Value();
}

}  // namespace vl::server
