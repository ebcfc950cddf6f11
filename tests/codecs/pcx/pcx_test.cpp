// The PCX codec: the run-length coder, the header rules of reading and writing, hostile headers,
// and round trips at every depth.
#include <gtest/gtest.h>

#include <array>

#include "codecs/messages.h"
#include "codecs/pcx/pcx_image.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "tests/codecs/codec_testing.h"
#include "tests/support/round_trip_testing.h"

namespace vl {
namespace {

// A PCX object holding the bitmap at `dpi` dots per inch.
TPCXImage PcxOf(const TBitmap& bitmap, int dpi = 0) {
  TPCXImage pcx;
  pcx.Assign(bitmap);
  pcx.SetXDPI(dpi);
  pcx.SetYDPI(dpi);
  return pcx;
}

std::vector<uint8_t> WritePcx(const TBitmap& bitmap, int dpi = 0) {
  TMemoryStream out;
  PcxOf(bitmap, dpi).SaveToStream(out);
  return out.Bytes();
}

uint16_t At16(const std::vector<uint8_t>& f, size_t at) { return uint16_t(f[at] | (f[at + 1] << 8)); }

// A 128-byte header; the data follows.
std::vector<uint8_t> PcxHeader(uint8_t version, uint8_t encoding, uint8_t bits, uint16_t xmin, uint16_t xmax,
                               uint16_t ymax, uint8_t planes, uint16_t bytesPerLine, uint16_t dpi = 0) {
  std::vector<uint8_t> h(128, 0);
  h[0] = 10;
  h[1] = version;
  h[2] = encoding;
  h[3] = bits;
  h[4] = uint8_t(xmin);
  h[5] = uint8_t(xmin >> 8);
  h[8] = uint8_t(xmax);
  h[9] = uint8_t(xmax >> 8);
  h[10] = uint8_t(ymax);
  h[11] = uint8_t(ymax >> 8);
  h[12] = h[14] = uint8_t(dpi);
  h[13] = h[15] = uint8_t(dpi >> 8);
  h[65] = planes;
  h[66] = uint8_t(bytesPerLine);
  h[67] = uint8_t(bytesPerLine >> 8);
  return h;
}

TEST(Pcx, RunsOfAtMost63) {
  const struct {
    uint8_t value;
    size_t count;
    std::vector<uint8_t> code;
  } cases[] = {
      {7, 200, {255, 7, 255, 7, 255, 7, 203, 7}},
      {200, 1, {193, 200}},
      {5, 1, {5}},
      {5, 2, {194, 5}},
      {9, 63, {255, 9}},
      {9, 64, {255, 9, 9}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    EncodePCXRun(out, c.value, c.count);
    EXPECT_EQ(out, c.code) << c.count;
  }
}

TEST(Pcx, BytesPerLineIsEvenAndPaddingIsBlack) {
  EXPECT_EQ(At16(WritePcx(TBitmap(17, 1, pf1bit)), 66), 4);
  EXPECT_EQ(At16(WritePcx(TBitmap(10, 1, pf1bit)), 66), 2);
  // 8 bits, 101 wide: 102 bytes a row, the last the halftone palette's black (0); the file ends
  // with 12 and 768 palette bytes.
  TBitmap eight(101, 1, pf8bit);  // white: entry 215
  const std::vector<uint8_t> file = WritePcx(eight);
  EXPECT_EQ(At16(file, 66), 102);
  EXPECT_EQ(file[65], 1);
  EXPECT_EQ(file[3], 8);
  // 101 white bytes: 255,215 63 and 38 more (192+38), then one black 0.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.begin() + 133), (std::vector<uint8_t>{255, 215, 230, 215, 0}));
  ASSERT_EQ(file.size(), 128u + 5 + 769);
  EXPECT_EQ(file[file.size() - 769], 12);
  EXPECT_EQ(std::vector<uint8_t>(file.end() - 3, file.end()), (std::vector<uint8_t>{253, 253, 253}));  // entry 255
}

TEST(Pcx, HeaderRulesOfReading) {
  // 100 x 1 at one 8-bit plane from Xmin 10 to Xmax 109, with a palette tail.
  std::vector<uint8_t> file = PcxHeader(5, 1, 8, 10, 109, 0, 1, 100, 300);
  file.insert(file.end(), {192 + 63, 3, 192 + 37, 4, 12});
  for (int i = 0; i < 256; ++i) file.insert(file.end(), {uint8_t(i), uint8_t(i / 2), 9});
  TPCXImage pcx;
  ASSERT_EQ(vltest::LoadMessage(pcx, file), u"");
  EXPECT_EQ(pcx.Bitmap().Width(), 100);
  EXPECT_EQ(pcx.Bitmap().PixelColor(62, 0), RGBColor(3, 1, 9));
  EXPECT_EQ(pcx.Bitmap().PixelColor(63, 0), RGBColor(4, 2, 9));
  EXPECT_EQ(pcx.XDPI(), 300);

  const auto withData = [](std::vector<uint8_t> h, size_t extra = 1000) {
    h.insert(h.end(), extra, 0);
    return h;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    const char16_t* error;
  } cases[] = {
      {"version 6", withData(PcxHeader(6, 1, 8, 0, 9, 0, 3, 10)), msg::kPcxInvalid},
      {"encoding 0", withData(PcxHeader(5, 0, 8, 0, 9, 0, 3, 10)), msg::kPcxInvalid},
      {"nine bits", withData(PcxHeader(5, 1, 9, 0, 9, 0, 3, 10)), msg::kPcxInvalid},
      {"xmax below xmin", withData(PcxHeader(5, 1, 8, 5, 4, 0, 3, 10)), msg::kPcxInvalid},
      {"header only", PcxHeader(5, 1, 8, 0, 9, 0, 3, 10), msg::kPcxInvalid},
      {"two bits, one plane", withData(PcxHeader(5, 1, 2, 0, 9, 0, 1, 10)), msg::kPcxReadError},
      {"rows shorter than the width", withData(PcxHeader(5, 1, 8, 0, 99, 0, 3, 50)), msg::kPcxInvalid},
      {"bit rows shorter than the width", withData(PcxHeader(5, 1, 1, 0, 99, 0, 1, 12)), msg::kPcxInvalid},
      {"too short for its palette", withData(PcxHeader(5, 1, 8, 0, 9, 0, 1, 10), 600), msg::kPcxInvalid},
      {"past the caps", withData(PcxHeader(5, 1, 8, 0, 65535, 65535, 3, 65535)), msg::kImageTooLarge},
      {"claims more rows than the data holds", withData(PcxHeader(5, 1, 8, 0, 999, 9999, 3, 1000), 100),
       msg::kPcxReadError},
      {"cut in the middle", withData(PcxHeader(5, 1, 8, 0, 9, 9, 3, 10), 150), msg::kPcxReadError},
  };
  for (const auto& c : cases) {
    TPCXImage bad;
    EXPECT_EQ(vltest::LoadMessage(bad, c.file), c.error) << c.name;
  }
}

TEST(Pcx, OneBitColourMaps) {
  // 8 x 1 at one 1-bit plane, bits 1010 0101, under the colour map's first two entries. Each
  // bit takes the nearer of black and white to its entry; a map whose two entries are equal
  // (zeros, as Pillow writes) is no map, and the bits read 0 black and 1 white.
  const TColor k = clBlack, w = clWhite;
  const struct {
    const char* name;
    std::array<uint8_t, 6> map;
    std::array<TColor, 8> pixels;
  } cases[] = {
      {"black, white", {0, 0, 0, 255, 255, 255}, {w, k, w, k, k, w, k, w}},
      {"white, black", {255, 255, 255, 0, 0, 0}, {k, w, k, w, w, k, w, k}},
      {"zeros", {0, 0, 0, 0, 0, 0}, {w, k, w, k, k, w, k, w}},
      {"both white", {255, 255, 255, 255, 255, 255}, {w, k, w, k, k, w, k, w}},
      {"dark grey, light grey", {40, 40, 40, 200, 200, 200}, {w, k, w, k, k, w, k, w}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file = PcxHeader(5, 1, 1, 0, 7, 0, 1, 2);
    std::copy(c.map.begin(), c.map.end(), file.begin() + 16);
    file.insert(file.end(), {0xA5, 0});
    TPCXImage pcx;
    ASSERT_EQ(vltest::LoadMessage(pcx, file), u"") << c.name;
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pcx.Bitmap().PixelColor(x, 0), c.pixels[size_t(x)]) << c.name << " " << x;
  }
}

TEST(Pcx, AFailedReadLeavesTheImageAsItWas) {
  // 2 x 1 at one 8-bit plane, 150 dpi: index 1 then index 2, the palette's entries 1 and 2.
  std::vector<uint8_t> file = PcxHeader(5, 1, 8, 0, 1, 0, 1, 2, 150);
  file.insert(file.end(), {1, 2, 12});
  for (int i = 0; i < 256; ++i) file.insert(file.end(), {uint8_t(i), 0, 0});
  TPCXImage pcx;
  ASSERT_EQ(vltest::LoadMessage(pcx, file), u"");
  // A header of three planes at 72 dpi whose data ends in the second row.
  std::vector<uint8_t> cut = PcxHeader(5, 1, 8, 0, 9, 9, 3, 10, 72);
  cut.insert(cut.end(), 40, 0);
  EXPECT_EQ(vltest::LoadMessage(pcx, cut), msg::kPcxReadError);
  EXPECT_EQ(pcx.Bitmap().Width(), 2);
  EXPECT_EQ(pcx.Bitmap().PixelColor(1, 0), RGBColor(2, 0, 0));
  EXPECT_EQ(pcx.XDPI(), 150);
  EXPECT_EQ(pcx.NPlanes, 1);
  EXPECT_EQ(pcx.Xmax, 1);
  EXPECT_EQ(pcx.Hdpi, 150);
  EXPECT_EQ(pcx.PaletteSize, 256);
  EXPECT_TRUE(pcx.Valid);
}

TEST(Pcx, RoundTripsAtEveryDepthWithResolution) {
  TBitmap colour(11, 4, pf24bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 11; ++x) colour.SetPixelColor(x, y, RGBColor(uint8_t(x * 23), uint8_t(y * 70), uint8_t(x * y)));
  for (const TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit}) {
    SCOPED_TRACE(int(format));
    TBitmap source = colour;
    source.SetPixelFormat(format);
    TPCXImage back;
    const std::vector<uint8_t> file = vltest::RoundTrip(PcxOf(source, 72), back, source);
    EXPECT_EQ(At16(file, 12), 72);
    EXPECT_EQ(back.XDPI(), 72);
  }
  // A resolution past 16 bits is clamped.
  EXPECT_EQ(At16(WritePcx(colour, 70000), 12), 65535);
  // A black-and-white palette in the other order still writes white as 1.
  TBitmap inverted(8, 1, pf1bit);
  inverted.SetColorTable(std::vector<TRGBQuad>{RGBQuad(255, 255, 255), RGBQuad(0, 0, 0)});
  inverted.ScanLine(0)[0] = 0x0F;  // white, white, white, white, black ...
  const std::vector<uint8_t> file = WritePcx(inverted);
  // 0xF0 (a count-sized byte, so written as a run of one), then the black padding byte.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.end()), (std::vector<uint8_t>{193, 0xF0, 0}));
}

TEST(Pcx, TheProbeReadsTheHeaderOnly) {
  std::vector<uint8_t> file = PcxHeader(5, 1, 8, 10, 109, 49, 3, 100, 200);
  file.push_back(0);
  TPCXImage pcx;
  TMemoryStream in(file);
  pcx.GetDimensionsFromStream(in);
  EXPECT_EQ(pcx.ReadWidth(), 100);
  EXPECT_EQ(pcx.ReadHeight(), 50);
  EXPECT_EQ(pcx.ReadXDPI(), 200);
}

TEST(Pcx, AReadKeepsTheProbesResults) {
  // The probe finds 100 x 50 at 200 dpi; the file read afterwards is 2 x 1 at 150 dpi.
  std::vector<uint8_t> probed = PcxHeader(5, 1, 8, 10, 109, 49, 3, 100, 200);
  probed.push_back(0);
  std::vector<uint8_t> file = PcxHeader(5, 1, 8, 0, 1, 0, 1, 2, 150);
  file.insert(file.end(), {1, 2, 12});
  for (int i = 0; i < 256; ++i) file.insert(file.end(), {uint8_t(i), 0, 0});
  TPCXImage pcx;
  TMemoryStream in(probed);
  pcx.GetDimensionsFromStream(in);
  ASSERT_EQ(vltest::LoadMessage(pcx, file), u"");
  EXPECT_EQ(pcx.XDPI(), 150);
  EXPECT_EQ(pcx.ReadWidth(), 100);
  EXPECT_EQ(pcx.ReadHeight(), 50);
  EXPECT_EQ(pcx.ReadXDPI(), 200);
  EXPECT_EQ(pcx.ReadYDPI(), 200);
}

}  // namespace
}  // namespace vl
