/*
 * Checks the BMP image class against the bytes it writes and reads: the exact 24-bit layout, row
 * padding and bottom-up row order, and the resolution fields at every depth. It also covers saving
 * into a stream that already holds data, and loads that leave image and resolution as they were
 * when the file is short or fails. A size probe reads width, height and resolution from a stream
 * or file without touching the pixels.
 */
#include "imageprocs/bmpimage.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "platform/graphics/bmp/bmp.h"
#include "platform/graphics/graphics_messages.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/support/round_trip_testing.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

// Reads a little-endian 32-bit header field. Offsets used below: 2 is the file size, 34 the pixel
// data size, and 38 and 42 the resolution.
uint32_t LE32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Encodes the image into a fresh memory stream and returns every byte written. The file and stream
// tests compare against this.
std::vector<uint8_t> Saved(const TBMPImage& image) {
  TMemoryStream s;
  image.SaveToStream(s);
  return s.Bytes();
}

// An 8-bit BMP with the OS/2 1.x header of 12 bytes (16-bit sides, no resolution fields).
std::vector<uint8_t> CoreBmp(int width, int height) {
  vltest::BmpLayout core;
  core.headerSize = 12;
  core.width = width;
  core.height = height;
  core.bitCount = 8;
  core.table.assign(256, RGBQuad(1, 2, 3));
  // Each row holds one byte per pixel padded up to a multiple of 4: width 8 gives 8 bytes, width
  // 300 gives 300.
  core.pixels.assign(size_t((width + 3) / 4 * 4 * height), 7);
  return vltest::BuildBmp(core);
}

// Builds a patterned bitmap of the given depth by assigning to the base part. The default X and Y
// resolutions differ, so a swapped pair would show.
TBMPImage Image(int w, int h, TPixelFormat pf, uint32_t x = 2835, uint32_t y = 3780) {
  TBMPImage image;
  static_cast<TBitmap&>(image) = vltest::PatternBitmap(w, h, pf);
  image.SetXPelsPerMeter(x);
  image.SetYPelsPerMeter(y);
  return image;
}

}  // namespace

TEST(BMPImage, StartsEmptyWithoutResolution) {
  const TBMPImage image;
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.XPelsPerMeter(), 0u);
  EXPECT_EQ(image.YPelsPerMeter(), 0u);
  EXPECT_EQ(image.ReadWidth(), 0u);
  EXPECT_EQ(image.TextJustification(), tjLeft);
  EXPECT_STREQ(image.ClassName(), "TBMPImage");
}

TEST(BMPImage, TwentyFourBitWriterLayout) {
  TBMPImage one(1, 1, pf24bit);
  one.SetPixelColor(0, 0, RGBColor(0x30, 0x20, 0x10));
  one.SetXPelsPerMeter(2835);
  one.SetYPelsPerMeter(2835);
  const auto file = Saved(one);
  // One pixel makes 58 bytes: 14 of file header, 40 of info header, 3 pixel bytes in blue, green,
  // red order, and one padding byte to reach 4. 2835 appears as 0x13, 0x0B in both resolution
  // fields.
  ASSERT_EQ(file.size(), 58u);
  const std::vector<uint8_t> header = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                       1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0,
                                       0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0x10, 0x20, 0x30, 0};
  EXPECT_EQ(file, header);

  // Rows of 16 bytes for 5 pixels, 12 for 4; the last row of the image comes first.
  for (const auto& [width, rowSize] : {std::pair{5, 16u}, std::pair{4, 12u}}) {
    // Width 5 gives 15 pixel bytes, padded to 16, and width 4 gives exactly 12. Three rows make
    // the data size at 34, and that plus 54 gives the file size at 2.
    const TBMPImage image = Image(width, 3, pf24bit);
    const auto bytes = Saved(image);
    EXPECT_EQ(LE32(bytes, 34), 3 * rowSize);
    EXPECT_EQ(LE32(bytes, 2), 54 + 3 * rowSize);
    ASSERT_EQ(bytes.size(), 54 + 3 * rowSize);
    // File row 0 holds image row 2 and file row 2 holds image row 0. Only the pixel bytes are
    // compared, not the padding.
    EXPECT_EQ(std::memcmp(bytes.data() + 54, image.ScanLine(2), width * 3), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 54 + 2 * rowSize, image.ScanLine(0), width * 3), 0);
  }
}

TEST(BMPImage, ResolutionRoundTripsAtEveryDepth) {
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(int(pf));
    const TBMPImage image = Image(7, 5, pf);
    TBMPImage back;
    // Both the written fields and the values read back must keep 2835 and 3780 apart.
    const auto file = vltest::RoundTrip(image, back, image, vltest::Exactly());
    EXPECT_EQ(LE32(file, 38), 2835u);
    EXPECT_EQ(LE32(file, 42), 3780u);
    EXPECT_EQ(back.XPelsPerMeter(), 2835u);
    EXPECT_EQ(back.YPelsPerMeter(), 3780u);
  }
}

TEST(BMPImage, AFileHoldsTheBytesOfTheStream) {
  // Empty images too: only some of those carry the resolution.
  const struct {
    TPixelFormat pf;
    int width, height;
  } cases[] = {{pf1bit, 9, 3}, {pf4bit, 5, 2}, {pf8bit, 7, 5},  {pf24bit, 7, 5},
               {pf32bit, 3, 2}, {pf24bit, 0, 0}, {pf32bit, 0, 4}, {pf8bit, 0, 0}};
  // Saving to a file must give the same bytes as saving to a stream, for each depth and for
  // zero-width images.
  vltest::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.pf) << " " << c.width << "x" << c.height);
    const TBMPImage image = Image(c.width, c.height, c.pf);
    image.SaveToFile(W(dir.file("a.bmp")));
    EXPECT_EQ(vltest::ReadBytes(dir.file("a.bmp")), Saved(image));
  }
}

TEST(BMPImage, WritesAfterDataAlreadyInTheStream) {
  for (TPixelFormat pf : {pf8bit, pf24bit}) {
    SCOPED_TRACE(int(pf));
    const TBMPImage image = Image(3, 2, pf);
    TMemoryStream s;
    // 60 bytes of 0xAB already sit in the stream. Saving must append after them and leave them
    // intact.
    const std::vector<uint8_t> prefix(60, 0xAB);
    s.WriteBytes(prefix);
    image.SaveToStream(s);
    const auto alone = Saved(image);
    ASSERT_EQ(s.Size(), int64_t(60 + alone.size()));
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), s.Bytes().begin()));
    EXPECT_TRUE(std::equal(alone.begin(), alone.end(), s.Bytes().begin() + 60));
    // ... and reads it back from there.
    s.SetPosition(60);
    // Loading starts at the stream's position, byte 60, and must give back the same image and
    // resolution.
    TBMPImage back;
    back.LoadFromStream(s);
    EXPECT_EQ(back.YPelsPerMeter(), 3780u);
    EXPECT_TRUE(vltest::SameBitmap(back, image));
  }
}

TEST(BMPImage, KeepsResolutionWhenTheFileHasNone) {
  // A file of 54 bytes or fewer, and an OS/2 1.x header, whose bytes at 38 and 42 are pixels.
  TBMPImage tiny(1, 1, pf1bit);
  std::vector<uint8_t> small = EncodeBMP(tiny);
  ASSERT_LE(small.size(), 70u);
  // The first file is the encoding cut to 54 bytes. The second has a 12-byte header, so offsets 38
  // and 42 fall in pixel data. A throw from either load is ignored, and the resolution set
  // beforehand must survive.
  for (const auto& file : {std::vector<uint8_t>(small.begin(), small.begin() + 54), CoreBmp(8, 4)}) {
    TBMPImage image;
    image.SetXPelsPerMeter(111);
    image.SetYPelsPerMeter(222);
    TMemoryStream s(file);
    try {
      image.LoadFromStream(s);
    } catch (const Exception&) {
    }
    EXPECT_EQ(image.XPelsPerMeter(), 111u);
    EXPECT_EQ(image.YPelsPerMeter(), 222u);
  }
}

TEST(BMPImage, FailedLoadChangesNothing) {
  TBMPImage image = Image(4, 4, pf24bit, 100, 200);
  const TBitmap before = image;
  auto file = Saved(Image(9, 9, pf24bit, 5000, 6000));
  // 80 bytes keep the 54-byte header but drop most of the 9 x 9 rows, so loading throws. The
  // earlier pixels and the resolutions 100 and 200 must stay.
  file.resize(80);  // pixels cut off
  TMemoryStream s(file);
  EXPECT_THROW(image.LoadFromStream(s), EInvalidGraphic);
  EXPECT_EQ(image.XPelsPerMeter(), 100u);
  EXPECT_EQ(image.YPelsPerMeter(), 200u);
  EXPECT_TRUE(vltest::SameBitmap(image, before));
}

TEST(BMPImage, SizeProbe) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    uint32_t width, height, x, y;
  };
  auto file = Saved(Image(9, 4, pf24bit, 2835, 3780));
  std::vector<uint8_t> topDown = file;
  // Writing -4 into the height field at offset 22 marks the rows as stored top-down; the probe
  // still reports a height of 4.
  const uint32_t minusFour = uint32_t(-4);
  std::memcpy(topDown.data() + 22, &minusFour, 4);
  // 55 zero bytes after the signature pass the probe and report all zeros, while the first 54
  // bytes of a real file fail. A second signature byte other than 'M' fails too.
  std::vector<uint8_t> fiftyFive(55, 0);
  fiftyFive[0] = 'B';
  fiftyFive[1] = 'M';
  std::vector<uint8_t> wrong = file;
  wrong[1] = 0x41;
  const Case cases[] = {
      {"bottom-up", file, true, 9, 4, 2835, 3780},
      {"top-down", topDown, true, 9, 4, 2835, 3780},
      {"55 bytes", fiftyFive, true, 0, 0, 0, 0},
      {"54 bytes", std::vector<uint8_t>(file.begin(), file.begin() + 54), false, 0, 0, 0, 0},
      {"BA", wrong, false, 0, 0, 0, 0},
      {"OS/2 1.x", CoreBmp(300, 2), true, 300, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBMPImage image;
    TMemoryStream seed(file);
    image.GetDimensionsFromStream(seed);  // values that a failed probe must keep
    TMemoryStream s(c.bytes);
    if (!c.ok) {
      try {
        image.GetDimensionsFromStream(s);
        ADD_FAILURE() << "no exception";
      } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), msg::kInvalidBitmap);
      }
      // A failed probe stores nothing, so width 9 and vertical resolution 3780 from the seed
      // remain.
      EXPECT_EQ(image.ReadWidth(), 9u);
      EXPECT_EQ(image.ReadYPelsPerMeter(), 3780u);
      continue;
    }
    image.GetDimensionsFromStream(s);
    // The probe leaves the stream where it started.
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(image.ReadWidth(), c.width);
    EXPECT_EQ(image.ReadHeight(), c.height);
    EXPECT_EQ(image.ReadXPelsPerMeter(), c.x);
    EXPECT_EQ(image.ReadYPelsPerMeter(), c.y);
    EXPECT_EQ(image.Width(), 0);  // the image itself is not touched
  }
}

TEST(BMPImage, SizeProbeOfAFile) {
  vltest::TempDir dir;
  const std::string path = dir.file("probe.bmp");
  Image(6, 3, pf8bit, 1000, 2000).SaveToFile(W(path));
  TBMPImage image;
  image.GetDimensionsFromFile(W(path));
  EXPECT_EQ(image.ReadWidth(), 6u);
  EXPECT_EQ(image.ReadHeight(), 3u);
  EXPECT_EQ(image.ReadXPelsPerMeter(), 1000u);
  // A missing file throws EFOpenError and keeps the values of the previous probe.
  EXPECT_THROW(image.GetDimensionsFromFile(W(dir.file("missing.bmp"))), EFOpenError);
  EXPECT_EQ(image.ReadWidth(), 6u);
}

TEST(BMPImage, IsGrayScale) {
  TBMPImage image(4, 4, pf8bit);
  std::vector<TRGBQuad> greys(256);
  for (int i = 0; i < 256; ++i) greys[i] = RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i));
  // A 256-entry table whose entries each have equal red, green and blue counts as grey. Raising
  // one blue by 1 breaks that.
  image.SetColorTable(greys);
  EXPECT_TRUE(image.IsGrayScale());
  greys[200] = RGBQuad(200, 200, 201);
  image.SetColorTable(greys);
  EXPECT_FALSE(image.IsGrayScale());
  // The default table of a 1-bit image counts as grey and the default 4-bit table does not. A
  // 24-bit image does not count either.
  EXPECT_TRUE(TBMPImage(3, 3, pf1bit).IsGrayScale());
  EXPECT_FALSE(TBMPImage(3, 3, pf4bit).IsGrayScale());
  EXPECT_FALSE(TBMPImage(3, 3, pf24bit).IsGrayScale());
}

TEST(BMPImage, AssignsToAPlatformBitmap) {
  const TBMPImage image = Image(5, 3, pf4bit);
  TBitmap copy;
  // Copying into a plain bitmap must give a bitmap equal to the 4-bit image.
  image.AssignTo(copy);
  EXPECT_TRUE(vltest::SameBitmap(copy, image));
}
