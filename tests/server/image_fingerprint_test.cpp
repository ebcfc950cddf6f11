// The fingerprint that tells whether an image is still the one a file gave.
#include "server/image_fingerprint.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/graphics/bitmap.h"

using namespace vl;

namespace {

TBitmap Sample(TPixelFormat format, int width = 13, int height = 5) {
  TBitmap b(width, height, format);
  for (int y = 0; y < height; ++y)
    for (size_t i = 0; i < b.RowPixelBytes(); ++i) b.ScanLine(y)[i] = uint8_t(37 * y + 11 * int(i) + 1);
  return b;
}

}  // namespace

TEST(ImageFingerprint, EqualImagesAgreeAndEveryChangeTells) {
  struct Case {
    const char* name;
    TPixelFormat format;
    std::function<void(TBitmap&)> change;
    bool same;
  };
  const Case cases[] = {
      {"a copy", pf24bit, [](TBitmap&) {}, true},
      {"one bit of one pixel", pf24bit, [](TBitmap& b) { b.ScanLine(4)[38] ^= 1; }, false},
      {"the first pixel", pf8bit, [](TBitmap& b) { b.ScanLine(0)[0] ^= 0x80; }, false},
      {"a palette entry", pf8bit, [](TBitmap& b) {
         std::vector<TRGBQuad> p = b.Palette();
         p[200].Green ^= 1;
         b.SetColorTable(p);
       }, false},
      {"the size", pf24bit, [](TBitmap& b) { b.KeepRect(0, 0, b.Width(), b.Height() - 1); }, false},
      {"the depth", pf8bit, [](TBitmap& b) { b.SetPixelFormat(pf24bit); }, false},
      {"row padding", pf24bit, [](TBitmap& b) { b.ScanLine(2)[b.RowPixelBytes()] ^= 0xFF; }, true},
      // 13 pixels of 1 bit: the last 3 bits of each row's second byte are no pixels.
      {"bits past the width", pf1bit, [](TBitmap& b) { b.ScanLine(1)[1] ^= 0x07; }, true},
      {"the last pixel of a 1-bit row", pf1bit, [](TBitmap& b) { b.ScanLine(1)[1] ^= 0x08; }, false},
      // 13 pixels of 4 bits: the low nibble of the seventh byte is no pixel.
      {"the nibble past the width", pf4bit, [](TBitmap& b) { b.ScanLine(3)[6] ^= 0x0F; }, true},
      {"the last pixel of a 4-bit row", pf4bit, [](TBitmap& b) { b.ScanLine(3)[6] ^= 0xF0; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TBitmap before = Sample(c.format);
    TBitmap after = before;
    c.change(after);
    EXPECT_EQ(server::ImageFingerprint(after) == server::ImageFingerprint(before), c.same);
  }
  // The same bytes in rows of another width are another image; so is an empty one.
  TBitmap wide(16, 4, pf8bit), tall(4, 16, pf8bit);
  for (int k = 0; k < 64; ++k) {
    wide.ScanLine(k / 16)[k % 16] = uint8_t(k);
    tall.ScanLine(k / 4)[k % 4] = uint8_t(k);
  }
  EXPECT_NE(server::ImageFingerprint(wide), server::ImageFingerprint(tall));
  EXPECT_NE(server::ImageFingerprint(TBitmap()), server::ImageFingerprint(Sample(pf24bit)));
  EXPECT_EQ(server::ImageFingerprint(TBitmap()), server::ImageFingerprint(TBitmap()));
}
