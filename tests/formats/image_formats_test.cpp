// The registry of formats: detection by the first byte and the names of each type.
#include "formats/image_formats.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl {
namespace {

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
  for (const uint8_t other : {0x41, 0x01, 0x50, 0xFE}) EXPECT_EQ(DetectImageType(other), nullptr) << int(other);
}

// Every row can say what its reader says of data it cannot read; a code of no row is refused
// rather than read before the table.
TEST(ImageFormats, EveryRowRefusesUnreadableDataAndNoRowIsOutsideTheTable) {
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
  for (const TGraphicsFormat code : {gfNone, TGraphicsFormat(9), TGraphicsFormat(-2)}) {
    try {
      FormatOf(code);
      FAIL() << code;
    } catch (const EInvalidFormat& e) {
      EXPECT_EQ(e.Message(), u"Image type specified is not a supported format.");
    }
  }
}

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
  EXPECT_TRUE(FormatOf(gfJPG).Accepts(u"jpeg", false));
  EXPECT_FALSE(FormatOf(gfJPG).Accepts(u"JPEG", false));
}

// The extensions a file may carry, lower case with their dot (callers lower-case them first).
TEST(ImageFormats, ExtensionsOfEachType) {
  const struct {
    const char16_t* extension;
    TGraphicsFormat code;  // gfNone: no type
  } cases[] = {
      {u".bmp", gfBMP},  {u".gif", gfGIF},   {u".pcx", gfPCX},  {u".png", gfPNG},  {u".jpg", gfJPG},
      {u".jpeg", gfJPG}, {u".jpe", gfJPG},   {u".wbmp", gfWBMP}, {u".wbm", gfWBMP}, {u".psd", gfPSD},
      {u".tif", gfTIF},  {u".tiff", gfTIF},  {u".pdf", gfPDF},  {u".JPG", gfNone}, {u"jpg", gfNone},
      {u".jfif", gfNone}, {u".txt", gfNone}, {u".", gfNone},    {u"", gfNone},
  };
  for (const auto& c : cases) {
    const ImageFormat* f = FormatOfExtension(c.extension);
    EXPECT_EQ(f ? f->Code : gfNone, c.code) << U8(c.extension);
  }
}

// 2835 pixels per metre is the 72 dots per inch of a typical BMP; 3780 the 96 of a screen.
TEST(ImageFormats, PixelsPerMetreInDotsPerInch) {
  const std::pair<uint32_t, int32_t> cases[] = {{0, 0}, {2835, 72}, {3780, 96}, {11811, 300}};
  for (const auto& [ppm, dpi] : cases) EXPECT_EQ(PelsPerMetreToDpi(ppm), dpi) << ppm;
}

}  // namespace
}  // namespace vl
