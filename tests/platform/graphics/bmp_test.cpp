/*
 * Exercises the BMP codec from both sides. On the writing side, EncodeBMP and TBitmap::SaveToFile
 * produce files whose header fields, bottom-up row order and zeroed padding are checked byte by
 * byte. On the reading side, DecodeBMP and the LoadFrom* methods read layouts built by BuildBmp
 * and malformed files from the test data folder. Every rejected input must raise EInvalidGraphic
 * with a specific message and leave the target bitmap, and a stream's position, as they were. The
 * RLE tests cover the guard against data too short to paint a large image, and the clipping of
 * runs that leave the image.
 */
#include "platform/graphics/bmp/bmp.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_messages.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/support/round_trip_testing.h"
#include "tests/support/testing.h"

using namespace vl;
using vltest::BmpLayout;
using vltest::BuildBmp;

namespace {

// Reads a little-endian 32-bit field, the byte order of every BMP header field; bytes 36 00 00 00
// give 54. The caller keeps at + 3 inside the vector.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

TColor Grey(int v) { return RGBColor(uint8_t(v), uint8_t(v), uint8_t(v)); }

// Entry i is (i, i, i), so a decoded 8-bit index shows as Grey(index), and the RLE cases can give
// expected colours straight from their index bytes.
std::vector<TRGBQuad> Greys() {
  std::vector<TRGBQuad> t;
  for (int i = 0; i < 256; ++i) t.push_back(RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i)));
  return t;
}

}  // namespace

// The 0x0 and 0x3 cases check that an empty image still gets a full header, and the 33-pixel 1-bit
// rows need a fifth byte plus padding.
TEST(Bmp, EveryDepthRoundTrips) {
  struct Case {
    TPixelFormat pf;
    int width, height;
  } cases[] = {{pf1bit, 1, 1}, {pf1bit, 33, 5}, {pf4bit, 7, 3}, {pf8bit, 5, 4},
               {pf24bit, 1, 3}, {pf24bit, 6, 2}, {pf32bit, 3, 3}, {pf8bit, 0, 0}, {pf24bit, 0, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.pf) << " " << c.width << "x" << c.height);
    TBitmap b = vltest::PatternBitmap(c.width, c.height, c.pf);
    // Changing entry 3 checks that the 8-bit colour table itself is written and read back, not
    // replaced by the format's default.
    if (c.pf == pf8bit) {
      auto table = b.Palette();
      table[3] = RGBQuad(1, 2, 3);
      b.SetColorTable(table);
    }
    TBitmap back;
    const auto bytes = vltest::RoundTrip(b, back, b, vltest::Exactly().ReadingToTheEnd());
    const uint32_t entries = uint32_t(PaletteSizeOf(c.pf));
    // Pixel data follows the 14-byte file header and the 40-byte info header, then four bytes per
    // palette entry; a 16-entry table would put it at 54 + 64 = 118.
    const uint32_t offset = 54 + 4 * entries;
    // No trailing bytes are allowed: for pf24bit 6x2 each 18-byte row is padded to 20, so the file
    // is 54 + 40 = 94 bytes.
    ASSERT_EQ(bytes.size(), offset + RowStride(c.width, c.pf) * c.height);
    // The standard header fields: total size at 2, pixel offset at 10, info header size 40 at 14,
    // bit count at 28, compression 0 (uncompressed) at 30, and the number of colours used at 46.
    EXPECT_EQ(U32At(bytes, 2), bytes.size());
    EXPECT_EQ(U32At(bytes, 10), offset);
    EXPECT_EQ(U32At(bytes, 14), 40u);
    EXPECT_EQ(bytes[28], BitsPerPixel(c.pf));
    EXPECT_EQ(U32At(bytes, 30), 0u);
    EXPECT_EQ(U32At(bytes, 46), entries);
  }
}

TEST(Bmp, RowsAreWrittenBottomUpWithCleanPadding) {
  TBitmap b(3, 2, pf1bit);
  b.Canvas().FillRect(Rect(0, 0, 3, 1), clBlack);  // top row black: bits 0
  b.ScanLine(1)[0] = 0xFF;                           // spare bits of the bottom row set in memory
  b.ScanLine(1)[3] = 0xAB;
  const auto bytes = EncodeBMP(b);
  // The two 4-byte entries of the 1-bit palette sit between the 54 header bytes and the pixels.
  const size_t data = 54 + 8;
  // The bottom row comes first: its three white pixels give 0xE0, with the spare bits and the 0xAB
  // padding cleared to 0; then the black top row gives 0x00, each row 4 bytes.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + data, bytes.end()),
            (std::vector<uint8_t>{0xE0, 0, 0, 0, 0x00, 0, 0, 0}));
}

TEST(Bmp, ReadsEveryHeaderKindDepthAndCompression) {
  const TColor red = RGBColor(255, 0, 0), green = RGBColor(0, 255, 0), blue = RGBColor(0, 0, 255);
  std::vector<TRGBQuad> bw = {RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)};
  struct Case {
    const char* name;
    BmpLayout layout;
    TPixelFormat pf;
    std::vector<TColor> top;  // the pixels of the top row, then the rows below
  } cases[] = {
      {"24-bit top-down", {2, -2, 24, 0, 40, 0, {}, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}},
       pf24bit, {red, green, blue, clBlack}},
      {"1-bit core header", {9, 1, 1, 0, 12, 0, {}, bw, {0xAA, 0x80, 0, 0}}, pf1bit,
       {clWhite, clBlack, clWhite, clBlack, clWhite, clBlack, clWhite, clBlack, clWhite}},
      {"8-bit short table", {3, 1, 8, 0, 40, 2, {}, {RGBQuad(9, 9, 9), RGBQuad(7, 7, 7)}, {1, 0, 5, 0}}, pf8bit,
       {Grey(7), Grey(9), clBlack}},
      {"8-bit OS/2 2.x", {2, 1, 8, 0, 64, 0, {}, Greys(), {200, 100, 0, 0}}, pf8bit, {Grey(200), Grey(100)}},
      {"8-bit short OS/2 2.x", {2, 1, 8, 0, 16, 0, {}, Greys(), {200, 100, 0, 0}}, pf8bit, {Grey(200), Grey(100)}},
      {"16-bit 5-5-5", {2, 1, 16, 0, 40, 0, {}, {}, {0x00, 0x7C, 0x1F, 0x00}}, pf24bit, {red, blue}},
      {"16-bit 5-6-5 fields", {2, 1, 16, 3, 40, 0, {0xF800, 0x07E0, 0x001F}, {}, {0xE0, 0x07, 0x10, 0x84}},
       pf24bit, {green, RGBColor(132, 130, 132)}},
      {"32-bit V5 fields with alpha", {1, 1, 32, 3, 124, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, {1, 2, 3, 0x80}},
       pf32bit, {RGBColor(3, 2, 1)}},
      {"32-bit red in the low byte", {1, 1, 32, 3, 56, 0, {0xFF, 0xFF00, 0xFF0000, 0}, {}, {1, 2, 3, 0x80}}, pf32bit,
       {RGBColor(1, 2, 3)}},
      {"RLE8", {6, 3, 8, 1, 40, 0, {}, Greys(), {3, 0x10, 0, 3, 0x20, 0x21, 0x22, 0, 0, 0, 0, 2, 1, 1, 2, 0x30, 0, 1}},
       pf8bit,
       {0, Grey(0x30), Grey(0x30), 0, 0, 0, 0, 0, 0, 0, 0, 0, Grey(0x10), Grey(0x10), Grey(0x10), Grey(0x20),
        Grey(0x21), Grey(0x22)}},
      {"RLE8 without its end mark", {2, 1, 8, 1, 40, 0, {}, Greys(), {2, 9}}, pf8bit, {Grey(9), Grey(9)}},
      {"RLE4", {5, 2, 4, 2, 40, 0, {}, Greys(), {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}}, pf4bit,
       {Grey(3), Grey(4), Grey(5), 0, 0, Grey(1), Grey(2), Grey(1), Grey(2), Grey(1)}},
  };
  // In the 1-bit case, bits 0xAA 0x80 alternate 1 and 0, which the bw table shows as white and
  // black. In the short table, index 1 is Grey(7), index 0 is Grey(9) and index 5, past both
  // entries, reads as black. In the 5-6-5 case, 0x8410 splits into 16, 32 and 16; the top bits
  // repeat into the low ones, giving 132, 130 and 132.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A 4-bit image can hold at most 16 entries, so the shared 256-grey table is cut for the RLE4
    // case.
    if (c.layout.bitCount == 4 && c.layout.table.size() > 16) c.layout.table.resize(16);
    TBitmap b;
    DecodeBMP(BuildBmp(c.layout), b);
    EXPECT_EQ(b.PixelFormat(), c.pf);
    // RLE8 trace: 3 x 0x10 and the absolute run 20 21 22 fill the bottom row. An end-of-line moves
    // to the middle row, and the delta (1, 1) lands at x = 1 of the top row. There 2 x 0x30
    // paints, and every pixel not painted reads as 0.
    EXPECT_EQ(vltest::Colours(b), c.top);
    if (c.pf == pf32bit) {
      // The fourth byte keeps the alpha only where an alpha mask is given: 0x80 in the V5 case, 0
      // where the mask is 0.
      EXPECT_EQ(b.ScanLine(0)[3], c.layout.masks.size() == 4 && c.layout.masks[3] ? 0x80 : 0);
    }
  }
}

TEST(Bmp, HostileFilesFailWithTheirErrorAndChangeNothing) {
  struct Case {
    const char* file;
    const char16_t* message;
  } cases[] = {
      {"not-bmp.bmp", msg::kInvalidBitmap},
      {"truncated-header.bmp", msg::kBitmapTruncated},
      {"header-size-99.bmp", msg::kInvalidBitmap},
      {"negative-width.bmp", msg::kInvalidBitmap},
      {"huge-width.bmp", msg::kBitmapTooLarge},
      {"huge-area.bmp", msg::kBitmapTooLarge},
      {"bit-count-2.bmp", msg::kUnsupportedBitmap},
      {"jpeg-compression.bmp", msg::kUnsupportedBitmap},
      {"rle8-with-24-bits.bmp", msg::kInvalidBitmap},
      {"rle8-top-down.bmp", msg::kInvalidBitmap},
      {"palette-300-entries.bmp", msg::kInvalidColourTable},
      {"offset-inside-header.bmp", msg::kInvalidBitmap},
      {"truncated-pixels.bmp", msg::kBitmapTruncated},
      {"rle8-truncated.bmp", msg::kBitmapTruncated},
      {"rle8-claims-16384-square.bmp", msg::kBitmapTruncated},
      {"rle4-claims-16384-square.bmp", msg::kBitmapTruncated},
  };
  const TBitmap before = vltest::PatternBitmap(4, 3, pf8bit);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A fresh copy for each file, so a failed load can be compared with the original.
    TBitmap b(before);
    try {
      b.LoadFromFile(W(vltest::DataPath(std::string("bmp/malformed/") + c.file)));
      // Reached only when the load returns; any exception other than EInvalidGraphic escapes and
      // fails the test.
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_TRUE(vltest::SameBitmap(before, b));
  }
}

// RLE data paints at most 255 pixels for two bytes. An image of up to 2^20 pixels is decoded
// whatever its data; a larger one needs data that could paint half of it. For 1025 x 1024
// pixels that is 524,800 pixels: 2,059 runs, 4,118 bytes.
TEST(Bmp, RleDataMustBeAbleToPaintHalfOfALargeImage) {
  struct Case {
    int width, height;
    size_t bytes;
    bool decoded;
  } cases[] = {
      {1024, 1024, 2, true}, {1025, 1024, 2, false}, {1025, 1024, 4116, false}, {1025, 1024, 4118, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.bytes << " bytes");
    vltest::BmpLayout layout;
    layout.width = c.width;
    layout.height = c.height;
    layout.bitCount = 8;
    layout.compression = 1;
    layout.table.assign(256, TRGBQuad{9, 9, 9, 0});
    layout.pixels.assign(c.bytes, 0);  // line ends, then the end of the image
    // The byte count is even, so the zeros pair up into end-of-line marks, and this 1 turns the
    // final pair into 0 1.
    layout.pixels[c.bytes - 1] = 1;
    TBitmap b;
    try {
      DecodeBMP(vltest::BuildBmp(layout), b);
      EXPECT_TRUE(c.decoded);
      EXPECT_EQ(b.Width(), c.width);
      // Every table entry is (9, 9, 9), so even the unpainted top-right pixel shows it, proving
      // the full width was allocated.
      EXPECT_EQ(b.PixelColor(c.width - 1, 0), RGBColor(9, 9, 9));
    } catch (const EInvalidGraphic& e) {
      EXPECT_FALSE(c.decoded);
      EXPECT_EQ(e.Message(), msg::kBitmapTruncated);
    }
  }
}

TEST(Bmp, RleDataThatLeavesTheImageIsCutAtItsEdges) {
  struct Case {
    const char* file;
    std::vector<TColor> pixels;  // top row first
  } cases[] = {
      {"rle8-overrun.bmp", {0, 0, 0, 0, 0, 0, 0, 0, Grey(7), Grey(7), Grey(7), Grey(7), Grey(7), Grey(7), Grey(7), Grey(7)}},
      {"rle8-absolute-overrun.bmp", {Grey(1), Grey(2), Grey(3), Grey(4)}},
      {"rle8-jump-outside.bmp", std::vector<TColor>(16, 0)},
      {"rle8-past-last-row.bmp", {Grey(5), Grey(5)}},
      {"rle4-overrun.bmp", {RGBColor(16, 239, 40), RGBColor(32, 223, 80), RGBColor(16, 239, 40)}},
  };
  // Runs, absolute runs and deltas that go past a row's end or the last row are dropped at the
  // image edge; the load still succeeds.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TBitmap b;
    b.LoadFromFile(W(vltest::DataPath(std::string("bmp/malformed/") + c.file)));
    EXPECT_EQ(vltest::Colours(b), c.pixels);
  }
}

TEST(Bmp, ReadingStartsAtTheStreamPositionAndStopsAfterThePixels) {
  const TBitmap b = vltest::PatternBitmap(5, 2, pf24bit);
  const auto file = EncodeBMP(b);
  TMemoryStream s;
  s.WriteBytes(std::vector<uint8_t>{1, 2, 3});
  // Three leading and two trailing bytes check that reading starts at the current position and
  // consumes exactly the file's bytes.
  s.WriteBytes(file);
  s.WriteBytes(std::vector<uint8_t>{9, 9});
  s.SetPosition(3);
  TBitmap back;
  back.LoadFromStream(s);
  EXPECT_TRUE(vltest::SameBitmap(b, back));
  EXPECT_EQ(s.Position(), int64_t(3 + file.size()));

  // A failed read leaves the stream where it was.
  s.SetSize(3 + 60);
  s.SetPosition(3);
  EXPECT_THROW(back.LoadFromStream(s), EInvalidGraphic);
  EXPECT_EQ(s.Position(), 3);
  EXPECT_TRUE(vltest::SameBitmap(b, back));

  vltest::TempDir dir;
  vltest::WriteBytes(dir.file("a.bmp"), file);
  TBitmap fromFile;
  fromFile.LoadFromFile(W(dir.file("a.bmp")));
  EXPECT_TRUE(vltest::SameBitmap(b, fromFile));
  // A missing file throws EFOpenError before anything is read, so the previous 5-pixel-wide image
  // stays.
  EXPECT_THROW(fromFile.LoadFromFile(W(dir.file("missing.bmp"))), EFOpenError);
  EXPECT_EQ(fromFile.Width(), 5);
}

TEST(Bmp, AFileIsWrittenRowByRowWithTheEncodedBytes) {
  struct Case {
    TPixelFormat pf;
    int width, height;
  } cases[] = {{pf1bit, 33, 5}, {pf4bit, 7, 3}, {pf8bit, 5, 4}, {pf24bit, 6, 2}, {pf32bit, 3, 3},
               {pf24bit, 0, 3}, {pf24bit, 301, 250}};  // the last spans several write buffers
  vltest::TempDir dir;
  const WideString path = W(dir.file("a.bmp"));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.pf) << " " << c.width << "x" << c.height);
    TBitmap b = vltest::PatternBitmap(c.width, c.height, c.pf);
    // A nonzero padding byte is planted wherever rows carry padding; the file must still write
    // zeros there.
    if (!b.Empty() && RowPixelBytes(c.width, c.pf) < b.Stride()) {
      b.ScanLine(0)[b.Stride() - 1] = 0xAB;  // padding that must go out as 0
    }
    // 33 pixels put pixel 32 in the top bit of byte 4, so the low seven bits set here are spare.
    if (c.pf == pf1bit) b.ScanLine(1)[4] |= 0x7F;  // spare bits likewise
    b.SaveToFile(path);
    const auto file = vltest::ReadBytes(dir.file("a.bmp"));
    // SaveToFile must write exactly what EncodeBMP returns, even when its buffered writes split
    // the rows.
    EXPECT_EQ(file, EncodeBMP(b));
    // The horizontal resolution field at offset 38 is 0 unless a BmpResolution is passed.
    EXPECT_EQ(U32At(file, 38), 0u);
    TBitmap back;
    back.LoadFromFile(path);
    EXPECT_TRUE(vltest::SameBitmap(b, back));
  }
  const BmpResolution resolution{2835, 3780};
  const auto withResolution = EncodeBMP(TBitmap(2, 2, pf8bit), resolution);
  // Offsets 38 and 42 hold the horizontal and vertical pixels-per-metre fields.
  EXPECT_EQ(U32At(withResolution, 38), 2835u);
  EXPECT_EQ(U32At(withResolution, 42), 3780u);
}

TEST(Bmp, AFailedFileWriteLeavesTheOldFileWhole) {
  vltest::TempDir dir;
  const WideString path = W(dir.file("a.bmp"));
  const TBitmap small = vltest::PatternBitmap(4, 4, pf24bit);
  small.SaveToFile(path);
  {
    // 32 << 10 is 32768 bytes, far below the 54 + 300 x 900 = 270054 bytes the 300x300 image
    // needs, so the write fails.
    const vltest::FileSizeLimit full(32 << 10);
    EXPECT_THROW(vltest::PatternBitmap(300, 300, pf24bit).SaveToFile(path), EWriteError);
  }
  EXPECT_EQ(vltest::ReadBytes(dir.file("a.bmp")), EncodeBMP(small));
  // Only one entry remains in the folder, so the failed write left no partial or temporary file
  // beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  EXPECT_THROW(small.SaveToFile(W(dir.file("missing/a.bmp"))), EFCreateError);
}
