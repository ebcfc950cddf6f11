// Decoding pages of each pixel class from crafted files: what each class accepts and refuses,
// fill order, colour maps, predictors, CMYK, and pages made from PDF image streams.
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>

#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "tests/documents/tiff/bit_strings.h"
#include "tests/documents/tiff/tiff_builder.h"

using namespace vl;
using namespace vltest;

namespace {

std::unique_ptr<TTIFImage> Page(const std::vector<TiffField>& fields, const std::vector<TiffBytes>& strips,
                                bool bigEndian = false) {
  auto tif = std::make_unique<TTIFImage>();
  tif->LoadFromBytes(TiffBuilder(bigEndian).Build({{fields, strips}}));
  return tif;
}

std::u16string DecodeError(const TTIFImage& tif) {
  try {
    tif.Decode();
  } catch (const Exception& e) {
    return e.Message();
  }
  return u"";
}

std::vector<uint8_t> Row(const TBitmap& b, int y, size_t n) { return {b.ScanLine(y), b.ScanLine(y) + n}; }

TiffBytes ZlibBytes(const TiffBytes& data) {
  uLongf size = compressBound(uLong(data.size()));
  TiffBytes out(size);
  compress2(out.data(), &size, data.data(), uLong(data.size()), 6);
  out.resize(size);
  return out;
}

}  // namespace

TEST(TiffDecoder, WhatEachClassRefuses) {
  struct Case {
    const char* name;
    std::vector<TiffField> fields;
    TiffBytes strip;
    const char16_t* message;
  };
  auto with = [](std::vector<TiffField> f, TiffField extra) {
    f.push_back(std::move(extra));
    return f;
  };
  const Case cases[] = {
      {"bilevel with two samples", BasicFields(8, 1, {1, 1}, 1, 0), TiffBytes(2), tiffmsg::kBilevel},
      {"grey with three samples", BasicFields(4, 1, {8, 8, 8}, 1, 1), TiffBytes(12), tiffmsg::kGrayscale},
      {"2-bit grey", BasicFields(4, 1, {2}, 1, 1), TiffBytes(1), tiffmsg::kUnknownFormat},
      {"16-bit RGB under LZW", BasicFields(1, 1, {16, 16, 16}, 5, 2), TiffBytes(6), tiffmsg::kRGB},
      {"RGB of two samples", BasicFields(1, 1, {8, 8}, 1, 2), TiffBytes(2), tiffmsg::kRGB},
      {"planar RGB", with(BasicFields(1, 1, {8, 8, 8}, 1, 2), Short(284, {2})), TiffBytes(3), tiffmsg::kRGB},
      {"floating-point grey", with(BasicFields(2, 1, {16}, 1, 1), Short(339, {3})), TiffBytes(4), tiffmsg::kUnknownFormat},
      {"signed blue", with(BasicFields(1, 1, {8, 8, 8}, 1, 2), Short(339, {1, 1, 2})), TiffBytes(3), tiffmsg::kUnknownFormat},
      {"old-style LZW", BasicFields(4, 1, {8}, 5, 1), TiffBytes{0x00, 0x01, 0x02}, tiffmsg::kUnknownCompression},
      {"palette without a map", BasicFields(2, 1, {8}, 1, 3), TiffBytes(2), tiffmsg::kPalette},
      {"CMYK of three inks", BasicFields(1, 1, {8, 8, 8}, 1, 5), TiffBytes(3), tiffmsg::kSeparated},
      {"YCbCr", BasicFields(1, 1, {8, 8, 8}, 1, 6), TiffBytes(3), tiffmsg::kYCbCr},
      {"photometric 4", BasicFields(1, 1, {8}, 1, 4), TiffBytes(1), tiffmsg::kPhotometricValue},
      {"CIE Lab", BasicFields(1, 1, {8, 8, 8}, 1, 8), TiffBytes(3), tiffmsg::kPhotometricValue},
      {"ICC Lab", BasicFields(1, 1, {8, 8, 8}, 1, 9), TiffBytes(3), tiffmsg::kPhotometricValue},
      {"ITU Lab", BasicFields(1, 1, {8, 8, 8}, 1, 10), TiffBytes(3), tiffmsg::kPhotometricValue},
      {"compression 7", BasicFields(4, 1, {8}, 7, 1), TiffBytes(4), tiffmsg::kUnknownCompression},
      {"JPEG", BasicFields(4, 1, {8}, 6, 1), TiffBytes(4), tiffmsg::kJPEG},
      {"Group 4 grey", BasicFields(4, 1, {8}, 4, 1), TiffBytes(4), tiffmsg::kUnknownCompression},
      {"two-dimensional Group 3", with(BasicFields(8, 1, {1}, 3, 0), Long(292, {1})), TiffBytes(4),
       tiffmsg::kUnknownCompression},
      {"damaged Deflate", BasicFields(4, 1, {8}, 8, 1), TiffBytes{0x79, 0x9C, 1, 2}, tiffmsg::kCorrupted},
      {"short PackBits", BasicFields(4, 1, {8}, 32773, 1), TiffBytes{1, 5, 6}, tiffmsg::kCorrupted},
      {"CMYK PackBits of the wrong count", BasicFields(2, 1, {8, 8, 8, 8}, 32773, 5), TiffBytes{0xFC, 0}, tiffmsg::kCorrupted},
      {"CMYK strip a byte short", BasicFields(2, 1, {8, 8, 8, 8}, 1, 5), TiffBytes(7), tiffmsg::kChecksum},
      {"65535 x 65535 Group 4", BasicFields(65535, 65535, {1}, 4, 0), TiffBytes{0, 0}, msg::kImageTooLarge},
      {"width past the side", BasicFields(70000, 1, {1}, 1, 0), TiffBytes(10), msg::kImageTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeError(*Page(c.fields, {c.strip})), c.message);
  }
  TTIFImage empty;
  EXPECT_EQ(DecodeError(empty), tiffmsg::kUnknownFormat);
  auto lzw = Page(BasicFields(4, 1, {8}, 5, 1), {TiffBytes{0x80, 0, 0}});
  lzw->UseLZW = false;
  EXPECT_EQ(DecodeError(*lzw), tiffmsg::kNoLZW);
  // Unsigned samples said so are read.
  auto unsignedRgb = BasicFields(1, 1, {8, 8, 8}, 1, 2);
  unsignedRgb.push_back(Short(339, {1, 1, 1}));
  EXPECT_EQ(DecodeError(*Page(unsignedRgb, {{1, 2, 3}})), u"");
  auto deflate = Page(BasicFields(4, 1, {8}, 8, 1), {ZlibBytes({1, 2, 3, 4})});
  deflate->UseLZW = false;
  EXPECT_EQ(DecodeError(*deflate), u"");
}

TEST(TiffDecoder, BilevelBytesAndFillOrder) {
  // WhiteIsZero 0x00 is white, BlackIsZero 0x00 black; the bitmap's index 1 is white.
  const TBitmap white = Page(BasicFields(8, 1, {1}, 1, 0), {{0x00}})->Decode();
  const TBitmap black = Page(BasicFields(8, 1, {1}, 1, 1), {{0x00}})->Decode();
  EXPECT_EQ(white.PixelFormat(), pf1bit);
  EXPECT_EQ(white.ScanLine(0)[0], 0xFF);
  EXPECT_EQ(black.ScanLine(0)[0], 0x00);
  EXPECT_EQ(white.PixelColor(0, 0), 0xFFFFFFu);
  // FillOrder 2: byte 0x01 sets the leftmost pixel.
  auto fields = BasicFields(8, 1, {1}, 1, 1);
  fields.push_back(Short(266, {2}));
  EXPECT_EQ(Page(fields, {{0x01}})->Decode().ScanLine(0)[0], 0x80);
}

TEST(TiffDecoder, FillOrderTwoReversesEveryStripBeforeItIsDecoded) {
  // The bits of every kept byte are reversed first, whatever the compression and sample width.
  const auto reversed = [](TiffBytes bytes) {
    for (uint8_t& b : bytes) {
      uint8_t r = 0;
      for (int i = 0; i < 8; ++i) r = uint8_t(r | (((b >> i) & 1) << (7 - i)));
      b = r;
    }
    return bytes;
  };
  struct Case {
    const char* name;
    uint32_t width;
    uint16_t bits, compression, photometric;
    TiffBytes coded;  // the strip before its bits are reversed
    std::vector<uint8_t> row;
  } cases[] = {
      {"8-bit grey, none", 2, 8, 1, 1, {10, 200}, {10, 200}},
      {"4-bit grey, none", 4, 4, 1, 1, {0x1E, 0xF0}, {0x1E, 0xF0}},
      {"8-bit grey, PackBits", 3, 8, 32773, 1, {0xFE, 10}, {10, 10, 10}},
      {"8-bit grey, Deflate", 4, 8, 8, 1, ZlibBytes({1, 2, 3, 4}), {1, 2, 3, 4}},
      {"4-bit grey, Deflate", 4, 4, 8, 1, ZlibBytes({0x12, 0x34}), {0x12, 0x34}},
      {"bilevel, PackBits", 16, 1, 32773, 1, {0x01, 0x81, 0x18}, {0x81, 0x18}},
      {"bilevel, Deflate", 16, 1, 8, 1, ZlibBytes({0xC3, 0x0F}), {0xC3, 0x0F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fields = BasicFields(c.width, 1, {c.bits}, c.compression, c.photometric);
    fields.push_back(Short(266, {2}));
    const TBitmap b = Page(fields, {reversed(c.coded)})->Decode();
    EXPECT_EQ(Row(b, 0, c.row.size()), c.row);
  }
}

TEST(TiffDecoder, ShortStripsStartAtTheirOwnOffsets) {
  // Two strips of two rows of 8-bit grey, the first one row short: its missing row is white and
  // the second strip is read from its own bytes.
  auto fields = BasicFields(2, 4, {8}, 1, 1);
  fields.push_back(Long(278, {2}));
  const TBitmap b = Page(fields, {{10, 20}, {30, 40, 50, 60}})->Decode();
  EXPECT_EQ(Row(b, 0, 2), (std::vector<uint8_t>{10, 20}));
  EXPECT_EQ(Row(b, 1, 2), (std::vector<uint8_t>{255, 255}));
  EXPECT_EQ(Row(b, 2, 2), (std::vector<uint8_t>{30, 40}));
  EXPECT_EQ(Row(b, 3, 2), (std::vector<uint8_t>{50, 60}));
  // A Group 4 strip that ends early keeps the rows before it.
  auto g4 = BasicFields(16, 3, {1}, 4, 0);
  const TBitmap early = Page(g4, {Bits("001 0111 11 1")})->Decode();
  EXPECT_EQ(Row(early, 0, 2), (std::vector<uint8_t>{0xCF, 0xFF}));
  EXPECT_EQ(Row(early, 2, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
}

// A large page whose strips cannot reach half of it is refused before its bitmap is allocated,
// counting the most each compression expands to: a byte a byte uncompressed, 128 bytes for two of
// PackBits, 4,096 bytes for a 9-bit LZW code, 258 bytes for two bits of Deflate. Pages of up to
// 2^20 pixels, and larger ones whose data reaches half of them, decode as far as the data goes.
TEST(TiffDecoder, StripsMustBeAbleToReachHalfOfALargePage) {
  const TiffBytes zeros(size_t(2048) * 2048, 0);
  const TiffBytes deflated = ZlibBytes(zeros);
  ASSERT_LT(deflated.size(), 8000u);  // 4 MiB of zeros deflate to about 4 KB
  struct Case {
    const char* name;
    std::vector<TiffField> fields;
    TiffBytes strip;
    const char16_t* message;
  } cases[] = {
      {"16384 x 16384 grey, 100 bytes", BasicFields(16384, 16384, {8}, 1, 1), TiffBytes(100, 0x80), tiffmsg::kCorrupted},
      {"16384 x 16384 RGB, 1000 bytes of PackBits", BasicFields(16384, 16384, {8, 8, 8}, 32773, 2), TiffBytes(1000, 0x81),
       tiffmsg::kCorrupted},
      {"16384 x 16384 grey, 100 bytes of LZW", BasicFields(16384, 16384, {8}, 5, 1), TiffBytes(100, 0x80), tiffmsg::kCorrupted},
      {"2048 x 2048 grey, Deflate cut to 1000 bytes (1,032,258 bytes at most)", BasicFields(2048, 2048, {8}, 8, 1),
       TiffBytes(deflated.begin(), deflated.begin() + 1000), tiffmsg::kCorrupted},
      {"2048 x 2048 grey, Deflate whole", BasicFields(2048, 2048, {8}, 8, 1), deflated, u""},
      // 2048 x 1024 at one bit: 256 bytes a row, half the page is 512 rows of 131,072 bytes.
      {"bilevel, 131,071 bytes", BasicFields(2048, 1024, {1}, 1, 1), TiffBytes(131071, 0xFF), tiffmsg::kCorrupted},
      {"bilevel, 131,072 bytes", BasicFields(2048, 1024, {1}, 1, 1), TiffBytes(131072, 0xFF), u""},
      {"1024 x 1024 grey (2^20 pixels), one row", BasicFields(1024, 1024, {8}, 1, 1), TiffBytes(1024, 7), u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeError(*Page(c.fields, {c.strip})), c.message);
  }
  // What the data holds is kept and the rest is white.
  const TBitmap half = Page(BasicFields(2048, 1024, {1}, 1, 1), {TiffBytes(131072, 0)})->Decode();
  EXPECT_EQ(half.ScanLine(511)[255], 0x00);
  EXPECT_EQ(half.ScanLine(512)[0], 0xFF);
  const TBitmap small = Page(BasicFields(1024, 1024, {8}, 1, 1), {TiffBytes(1024, 7)})->Decode();
  EXPECT_EQ(small.ScanLine(0)[1023], 7);
  EXPECT_EQ(small.ScanLine(1023)[1023], 255);
}

TEST(TiffDecoder, ColourMaps) {
  auto fields = BasicFields(2, 1, {1}, 1, 3);
  // Values of at most 255 are taken as they are.
  fields.push_back(Short(320, {10, 200, 20, 210, 30, 220}));
  const TBitmap small = Page(fields, {{0x40}})->Decode();
  EXPECT_EQ(small.Palette()[0], (TRGBQuad{30, 20, 10, 0}));
  EXPECT_EQ(small.Palette()[1], (TRGBQuad{220, 210, 200, 0}));
  EXPECT_EQ(small.PixelColor(1, 0), 0xDCD2C8u);
  fields.back() = Short(320, {65535, 32896, 0, 257, 128, 65535});
  const TBitmap wide = Page(fields, {{0x40}})->Decode();
  // Wider values: v / 257 + 0.5, cut: 65535 -> 255, 32896 -> 128, 257 -> 1, 128 -> 0.
  EXPECT_EQ(wide.Palette()[0], (TRGBQuad{0, 0, 255, 0}));
  EXPECT_EQ(wide.Palette()[1], (TRGBQuad{255, 1, 128, 0}));
}

TEST(TiffDecoder, SixteenBitsAndPredictors) {
  // 16-bit RGB uncompressed gives the more significant bytes, in either byte order.
  for (bool be : {false, true}) {
    TiffBytes strip = be ? TiffBytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC} : TiffBytes{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A};
    const TBitmap b = Page(BasicFields(1, 1, {16, 16, 16}, 1, 2), {strip}, be)->Decode();
    EXPECT_EQ(b.PixelColor(0, 0), 0x9A5612u) << be;
  }
  // BlackIsZero grey, LZW, Predictor 2: 10, 5, 5 give 10, 15, 20; the next row starts again.
  auto fields = BasicFields(3, 2, {8}, 5, 1);
  fields.push_back(Short(317, {2}));
  const TiffBytes lzw = PackCodes({{256, 9}, {10, 9}, {5, 9}, {5, 9}, {10, 9}, {5, 9}, {5, 9}, {257, 9}});
  const TBitmap g = Page(fields, {lzw})->Decode();
  EXPECT_EQ(Row(g, 0, 3), (std::vector<uint8_t>{10, 15, 20}));
  EXPECT_EQ(Row(g, 1, 3), (std::vector<uint8_t>{10, 15, 20}));
}

TEST(TiffDecoder, ColoursMultipliedByAnAssociatedAlphaAreDividedBack) {
  // Each colour c of alpha a as c x 255 / a, rounded and held to 255; black where a is 0. By
  // hand: 100 x 255 / 128 = 199.2, 50 x 255 / 128 = 99.6, 1 x 255 / 2 = 127.5, 30 x 255 / 100 =
  // 76.5.
  const TiffBytes rgba = {100, 50, 128, 128, /**/ 1, 2, 0, 2, /**/ 9, 9, 9, 0, /**/ 200, 30, 40, 100, /**/ 7, 8, 9, 255};
  const struct {
    const char* name;
    uint64_t extra;  // ExtraSamples; 0: no tag
    std::vector<TColor> colours;
  } cases[] = {
      {"associated", 1, {RGBColor(199, 100, 255), RGBColor(128, 255, 0), RGBColor(0, 0, 0), RGBColor(255, 77, 102),
                         RGBColor(7, 8, 9)}},
      {"unassociated", 2, {RGBColor(100, 50, 128), RGBColor(1, 2, 0), RGBColor(9, 9, 9), RGBColor(200, 30, 40), RGBColor(7, 8, 9)}},
      {"no tag", 0, {RGBColor(100, 50, 128), RGBColor(1, 2, 0), RGBColor(9, 9, 9), RGBColor(200, 30, 40), RGBColor(7, 8, 9)}},
  };
  for (const auto& c : cases) {
    auto fields = BasicFields(5, 1, {8, 8, 8, 8}, 1, 2);
    if (c.extra) fields.push_back(Short(338, {c.extra}));
    const TBitmap b = Page(fields, {rgba})->Decode();
    for (int x = 0; x < 5; ++x) EXPECT_EQ(b.PixelColor(x, 0), c.colours[size_t(x)]) << c.name << " " << x;
  }
  // 16 bits in either byte order: 0x4000 of 0x8000 is 0x7FFF.8, rounded 0x8000, high byte 0x80;
  // 0x1234 of 0x8000 is 0x2467.DC, high byte 0x24.
  for (bool be : {false, true}) {
    TiffBytes strip;
    for (const uint16_t v : {0x4000, 0x8000, 0x1234, 0x8000}) {
      strip.push_back(uint8_t(be ? v >> 8 : v));
      strip.push_back(uint8_t(be ? v : v >> 8));
    }
    auto fields = BasicFields(1, 1, {16, 16, 16, 16}, 1, 2);
    fields.push_back(Short(338, {1}));
    EXPECT_EQ(Page(fields, {strip}, be)->Decode().PixelColor(0, 0), RGBColor(0x80, 0xFF, 0x24)) << be;
  }
  auto grey = BasicFields(3, 1, {8, 8}, 1, 1);
  grey.push_back(Short(338, {1}));
  // Grey and alpha: 60 x 255 / 120 = 127.5, 3 x 255 / 6 = 127.5.
  EXPECT_EQ(Row(Page(grey, {{60, 120, 3, 6, 0, 0}})->Decode(), 0, 3), (std::vector<uint8_t>{128, 128, 0}));
}

TEST(TiffDecoder, CmykInks) {
  const TBitmap b = Page(BasicFields(3, 1, {8, 8, 8, 8}, 1, 5), {{0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255}})->Decode();
  EXPECT_EQ(b.PixelColor(0, 0), 0xFFFFFFu);
  EXPECT_EQ(b.PixelColor(1, 0), 0xFFFF00u);  // red 0, green 255, blue 255
  EXPECT_EQ(b.PixelColor(2, 0), 0x000000u);
  // ink 100 over black 50: 255 - round(100 x 205 / 255 + 50) = 255 - round(130.39) = 125.
  const TBitmap mid = Page(BasicFields(1, 1, {8, 8, 8, 8}, 1, 5), {{100, 0, 0, 50}})->Decode();
  EXPECT_EQ(mid.PixelColor(0, 0) & 0xFF, 125u);
}

TEST(TiffDecoder, PagesFromPdfImageStreams) {
  TMemoryStream pdf;
  const TiffBytes prefix = BytesOf("stream\n");
  const TiffBytes rgb = ZlibBytes({255, 0, 0, 0, 0, 255});
  pdf.WriteBuffer(prefix.data(), int64_t(prefix.size()));
  pdf.WriteBuffer(rgb.data(), int64_t(rgb.size()));
  TTIFImage colour;
  colour.LoadFromPDFStream(pdf, int64_t(prefix.size()), 2, 1, uint32_t(rgb.size()), kPDFStripFlateRGB);
  const TBitmap c = colour.Decode();
  EXPECT_EQ(c.PixelColor(0, 0), 0x0000FFu);
  EXPECT_EQ(c.PixelColor(1, 0), 0xFF0000u);

  // One-bit grey is BlackIsZero; Group 4 is WhiteIsZero.
  TMemoryStream grey;
  const TiffBytes bits = ZlibBytes({0xF0});
  grey.WriteBuffer(bits.data(), int64_t(bits.size()));
  TTIFImage g;
  g.LoadFromPDFStream(grey, 0, 8, 1, uint32_t(bits.size()), kPDFStripFlateGrey1);
  EXPECT_EQ(g.Decode().ScanLine(0)[0], 0xF0);
  TMemoryStream fax;
  const TiffBytes g4 = Bits("001 0111 11 1 000000000001 000000000001");
  fax.WriteBuffer(g4.data(), int64_t(g4.size()));
  TTIFImage f;
  f.LoadFromPDFStream(fax, 0, 16, 1, 100, kPDFStripGroup4);
  EXPECT_EQ(Row(f.Decode(), 0, 2), (std::vector<uint8_t>{0xCF, 0xFF}));
}

TEST(TiffDecoder, AssignsOnlyToBitmaps) {
  auto page = Page(BasicFields(8, 1, {1}, 1, 1), {{0x0F}});
  TTIFImage& tif = *page;
  TBitmap b;
  tif.AssignTo(b);
  EXPECT_EQ(b.ScanLine(0)[0], 0x0F);
  TTIFImage other;
  EXPECT_THROW(tif.AssignTo(other), EConvertError);
  TBitmap untouched(2, 2, pf24bit);
  EXPECT_THROW(TTIFImage().AssignTo(untouched), EInvalidGraphic);
  EXPECT_EQ(untouched.Width(), 2);
  uint16_t format = 0;
  intptr_t data = 0, palette = 0;
  try {
    tif.SaveToClipboardFormat(format, data, palette);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Clipboard functions not supported");
  }
}
