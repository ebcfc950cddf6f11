// The WBMP codec: multi-byte integers, the header rules, black-and-white conversion, short data
// and hostile sizes.
#include <gtest/gtest.h>

#include <utility>

#include "codecs/messages.h"
#include "codecs/wbmp/wbmp_image.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "tests/codecs/codec_testing.h"
#include "tests/support/round_trip_testing.h"

namespace vl {
namespace {

TEST(Wbmp, MultiByteIntegers) {
  const struct {
    uint32_t value;
    std::vector<uint8_t> bytes;
  } cases[] = {{0, {0}}, {127, {127}}, {200, {129, 72}}, {16384, {129, 128, 0}}, {0xFFFFFFFF, {143, 255, 255, 255, 127}}};
  for (const auto& c : cases) {
    EXPECT_EQ(TWBMPImage::WriteWBMPInteger(c.value), c.bytes) << c.value;
    size_t n = 0;
    EXPECT_EQ(TWBMPImage::ReadWBMPInteger(c.bytes, 0, n), c.value);
    EXPECT_EQ(n, c.bytes.size());
  }
  size_t n = 0;
  // Six bytes, and five whose groups pass 32 bits (2^35 - 1), read as 0.
  EXPECT_EQ(TWBMPImage::ReadWBMPInteger(std::vector<uint8_t>{129, 128, 128, 128, 128, 0}, 0, n), 0u);
  EXPECT_EQ(TWBMPImage::ReadWBMPInteger(std::vector<uint8_t>{255, 255, 255, 255, 127}, 0, n), 0u);
}

TEST(Wbmp, WritesTypeSizesAndRowsAndRewinds) {
  TBitmap b(10, 2, pf24bit);  // white
  b.SetPixelColor(0, 0, clBlack);
  b.SetPixelColor(9, 1, RGBColor(127, 200, 200));  // each component above 126: white
  b.SetPixelColor(8, 1, RGBColor(126, 255, 255));  // one not: black
  TWBMPImage wbmp;
  wbmp.Assign(b);
  TMemoryStream out;
  wbmp.SaveToStream(out);
  EXPECT_EQ(out.Position(), 0);
  // Assign makes 127+200+200 >= 384 white and 126+255+255 white as well.
  EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{0, 0, 10, 2, 0x7F, 0xC0, 0xFF, 0xC0}));
}

TEST(Wbmp, AssignSplitsAt384) {
  TBitmap b(2, 1, pf24bit);
  b.SetPixelColor(0, 0, RGBColor(128, 128, 128));  // 384
  b.SetPixelColor(1, 0, RGBColor(127, 128, 128));  // 383
  TWBMPImage wbmp;
  wbmp.Assign(b);
  EXPECT_EQ(wbmp.Bitmap().PixelFormat(), pf1bit);
  EXPECT_EQ(wbmp.Bitmap().PixelColor(0, 0), clWhite);
  EXPECT_EQ(wbmp.Bitmap().PixelColor(1, 0), clBlack);
}

TEST(Wbmp, RoundTripKeepsSizeAndPixels) {
  // Rows that end inside a byte, on its edge and after one pixel; widths past 127 take two bytes.
  const struct {
    int width, height;
    size_t header;
  } sizes[] = {{13, 5, 4}, {16, 2, 4}, {1, 1, 4}, {130, 3, 5}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    TBitmap picture(c.width, c.height, pf1bit);
    picture.SetColorTable(std::vector<TRGBQuad>{RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)});
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) SetPixelIndex(picture.ScanLine(y), x, pf1bit, (x * 3 + y) % 5 < 2);
    TWBMPImage wbmp, back;
    wbmp.Assign(picture);
    const std::vector<uint8_t> file = vltest::RoundTrip(wbmp, back, picture, vltest::Exactly());
    EXPECT_EQ(file.size(), c.header + size_t((c.width + 7) / 8 * c.height));
  }
  // Colours come back as the black or white they were written as: white from a sum of 384.
  TBitmap colours(3, 1, pf24bit);
  colours.SetPixelColor(0, 0, RGBColor(128, 128, 128));
  colours.SetPixelColor(1, 0, RGBColor(127, 128, 128));
  colours.SetPixelColor(2, 0, RGBColor(0, 0, 255));
  TBitmap meant(3, 1, pf1bit);
  meant.SetColorTable(std::vector<TRGBQuad>{RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)});
  meant.ScanLine(0)[0] = 0x80;  // white, black, black
  TWBMPImage wbmp, back;
  wbmp.Assign(colours);
  vltest::RoundTrip(wbmp, back, meant);
}

TEST(Wbmp, HeaderRulesShortDataAndHostileSizes) {
  TWBMPImage wbmp;
  // A missing last row reads black, without an error (half of the rows are there). The bits
  // past the width are padding and stay clear.
  ASSERT_EQ(vltest::LoadMessage(wbmp, {0, 0, 10, 2, 0xFF, 0xFF}), u"");
  EXPECT_EQ(wbmp.Bitmap().ScanLine(0)[1], 0xC0);
  EXPECT_EQ(wbmp.Bitmap().PixelColor(9, 0), clWhite);
  EXPECT_EQ(wbmp.Bitmap().PixelColor(0, 1), clBlack);
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    const char16_t* error = msg::kWbmpReadError;
  } cases[] = {
      {"type 1", {1, 0, 1, 1, 0}},
      {"extension headers", {0, 128, 1, 1, 0}},
      {"width of six bytes", {0, 0, 129, 128, 128, 128, 128, 1, 1, 0}},
      {"width of 2^35 - 1", {0, 0, 255, 255, 255, 255, 127, 1, 0}},
      {"zero height", {0, 0, 1, 0}},
      {"past the caps", {0, 0, 132, 128, 0, 132, 128, 0}, msg::kImageTooLarge},  // 65536 x 65536
      {"cut inside the width", {0, 0, 129}},
      {"fewer than half of the rows", {0, 0, 10, 4, 0xFF, 0xC0, 0xFF}},
      {"a large claim in a small file", {0, 0, 129, 128, 0, 129, 128, 0, 0xFF}},  // 16384 x 16384, within the caps
      {"one byte", {0}},
  };
  for (const auto& c : cases) {
    TWBMPImage bad;
    EXPECT_EQ(vltest::LoadMessage(bad, c.file), c.error) << c.name;
  }
  // The object still reads afterwards.
  ASSERT_EQ(vltest::LoadMessage(wbmp, {0, 0, 1, 1, 0x80}), u"");
  EXPECT_EQ(wbmp.Bitmap().PixelColor(0, 0), clWhite);
}

TEST(Wbmp, AFailedReadLeavesTheImageAsItWas) {
  TWBMPImage wbmp;
  ASSERT_EQ(vltest::LoadMessage(wbmp, {0, 0, 10, 1, 0x7F, 0xC0}), u"");
  // A header, then fewer than half of the rows, then a size past the caps.
  const std::pair<std::vector<uint8_t>, const char16_t*> bad[] = {{{0, 0, 2, 4, 0x40}, msg::kWbmpReadError},
                                                                    {{0, 0, 132, 128, 0, 1, 0}, msg::kImageTooLarge}};
  for (const auto& [file, error] : bad) {
    EXPECT_EQ(vltest::LoadMessage(wbmp, file), error);
    EXPECT_EQ(wbmp.Bitmap().Width(), 10);
    EXPECT_EQ(wbmp.Bitmap().Height(), 1);
    EXPECT_EQ(wbmp.Bitmap().PixelColor(0, 0), clBlack);
    EXPECT_EQ(wbmp.Bitmap().PixelColor(9, 0), clWhite);
  }
}

TEST(Wbmp, TheProbeAndTheUnsupportedSlots) {
  TWBMPImage wbmp;
  TMemoryStream in(std::vector<uint8_t>{0, 0, 129, 72, 3});
  int32_t w = 0, h = 0;
  wbmp.GetDimensionsFromStream(in, w, h);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 3);
  TBitmap target;
  try {
    wbmp.PaintOnCanvas(target.Canvas(), TRect{});
    ADD_FAILURE();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), u"Function not supported.");
  }
  try {
    uint16_t f = 0;
    intptr_t d = 0, p = 0;
    wbmp.SaveToClipboardFormat(f, d, p);
    ADD_FAILURE();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), u"Clipboard functions not supported.");
  }
}

TEST(Wbmp, MergeCombinesWhiteness) {
  const auto image = [](std::vector<uint8_t> row) {
    TWBMPImage w;
    TMemoryStream in(std::vector<uint8_t>{0, 0, 4, 1, row[0]});
    w.LoadFromStream(in);
    return w;
  };
  const struct {
    TMergeType type;
    uint8_t result;
  } cases[] = {{mtDefault, 0xA0}, {mtXOR, 0xE0}, {mtAND, 0x80}, {mtOR, 0xE0}};
  for (const auto& c : cases) {
    TWBMPImage dest = image({0xC0});  // 1100
    const TWBMPImage source = image({0x50});  // 0101, placed at column 1: 010 over columns 1..3
    dest.Merge(1, 0, source, c.type);
    // Column 0 stays white; columns 1..3 combine the image's 1,0,0 with the source's 0,1,0.
    EXPECT_EQ(dest.Bitmap().ScanLine(0)[0] & 0xF0, c.result) << int(c.type);
  }
}

}  // namespace
}  // namespace vl
