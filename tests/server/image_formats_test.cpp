// The format table: detection by the first byte and the names of each type.
#include "server/image_formats.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "server/format_codecs.h"

namespace vl::server {
namespace {

// Each case is one leading byte: DetectImageType picks a row from it alone, and FormatOf on that
// row's code must return the very same row, so detection and lookup by code share one table. Both
// 0x49 and 0x4D lead to TIFF, the two byte orders 'II' and 'MM'.
TEST(ImageFormats, TheFirstByteDecides) {
  const struct {
    uint8_t first;
    TGraphicsFormat code;
    const char16_t* name;
  } cases[] = {
      {0x42, gfBMP, u"bmp"}, {0x47, gfGIF, u"gif"},   {0xFF, gfJPG, u"jpg"}, {0x0A, gfPCX, u"pcx"},
      {0x89, gfPNG, u"png"}, {0x00, gfWBMP, u"wbmp"}, {0x38, gfPSD, u"psd"}, {0x49, gfTIF, u"tif"},
      {0x4D, gfTIF, u"tif"}, {0x25, gfPDF, u"pdf"},
  };
  for (const auto& c : cases) {
    const ImageFormat* f = DetectImageType(c.first);
    ASSERT_NE(f, nullptr) << int(c.first);
    EXPECT_EQ(f->Code, c.code);
    EXPECT_EQ(std::u16string_view(f->TypeName), c.name);
    EXPECT_EQ(&FormatOf(c.code), f);
  }
  // Bytes that start no listed format get nullptr, not a fallback row.
  for (const uint8_t other : {0x41, 0x01, 0x50, 0xFE}) EXPECT_EQ(DetectImageType(other), nullptr) << int(other);
}

// Every row can say what its reader says of data it cannot read; a code of no row is refused
// rather than read before the table.
TEST(ImageFormats, EveryRowRefusesUnreadableDataAndNoRowIsOutsideTheTable) {
  // Every row carries an Unreadable callback, and each one throws some Exception rather than
  // returning.
  for (const ImageFormat& f : ImageFormats()) {
    ASSERT_NE(f.Unreadable, nullptr) << U8(f.TypeName);
    EXPECT_THROW(f.Unreadable(), Exception) << U8(f.TypeName);
  }
  try {
    FormatOf(gfBMP).Unreadable();
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), u"Invalid bitmap");
  }
  // Codes outside the table, including gfNone and negative values, make FormatOf throw
  // EInvalidFormat instead of indexing the table.
  for (const TGraphicsFormat code : {gfNone, TGraphicsFormat(9), TGraphicsFormat(-2)}) {
    try {
      FormatOf(code);
      FAIL() << code;
    } catch (const EInvalidFormat& e) {
      EXPECT_EQ(e.Message(), u"Image type specified is not a supported format.");
    }
  }
}

// FindFormat matches names and aliases such as JPEG, jpe, wbm and tiff in any case, but trims
// nothing: a leading dot or space, an empty name and jfif find no row.
TEST(ImageFormats, NamesOfEachType) {
  const struct {
    const char16_t* name;
    TGraphicsFormat code;  // gfNone: no type
  } cases[] = {
      {u"jpg", gfJPG},  {u"JPEG", gfJPG}, {u"jpe", gfJPG},  {u"wbm", gfWBMP}, {u"WBMP", gfWBMP}, {u"tiff", gfTIF},
      {u"Tif", gfTIF},  {u"pdf", gfPDF},  {u"psd", gfPSD},  {u"jfif", gfNone}, {u".bmp", gfNone}, {u" png", gfNone},
      {u"", gfNone},
  };
  for (const auto& c : cases) {
    const ImageFormat* f = FindFormat(c.name);
    EXPECT_EQ(f ? f->Code : gfNone, c.code) << U8(c.name);
  }
  // Accepts with false is stricter than FindFormat: it takes the lower-case jpeg but refuses JPEG.
  EXPECT_TRUE(FormatOf(gfJPG).Accepts(u"jpeg", false));
  EXPECT_FALSE(FormatOf(gfJPG).Accepts(u"JPEG", false));
}

// Writing maps the compression setting to a TIFF code: Group3 and Group4 both give 4, LZW gives
// 32773 like PackBits, and unknown settings such as 5 and -1 fall back to 1.
TEST(TiffCompression, BothWays) {
  const std::pair<TOleEnum, uint16_t> written[] = {{ctNone, 1},     {ctPackbits, 32773}, {ctGroup4, 4}, {ctGroup3, 4},
                                                   {ctLZW, 32773}, {5, 1},              {-1, 1}};
  for (const auto& [type, code] : written) EXPECT_EQ(TiffCompressionFor(type), code) << type;
  // Reading maps 3, 4, 5 and 32773 back to Group3, Group4, LZW and PackBits; every other code
  // listed here reads as ctNone.
  const std::pair<uint16_t, TOleEnum> read[] = {{1, ctNone},     {2, ctNone},         {3, ctGroup3}, {4, ctGroup4},
                                                {5, ctLZW},      {32773, ctPackbits}, {8, ctNone},   {32946, ctNone}};
  for (const auto& [code, type] : read) EXPECT_EQ(CompressionTypeOfTiff(code), type) << code;
}

}  // namespace
}  // namespace vl::server
