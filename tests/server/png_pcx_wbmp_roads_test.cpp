// PNG, PCX and WBMP on the object's roads: what the reader copies into the object (transparency,
// background, resolution, records, text), what the encoders take from it, the data members,
// the loader for merging, the size probe, and hostile files that leave the object usable.
#include <gtest/gtest.h>

#include "codecs/messages.h"
#include "codecs/png/png_image.h"
#include "imageprocs/palettes.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "server/image_loader.h"
#include "server/messages.h"
#include "tests/codecs/png/png_testing.h"
#include "tests/server/manage_fixture.h"

namespace vl::server {
namespace {

using com::Variant;
using vltest::PngHeader;
using vltest::SimplePng;
using Roads = vltest::ManageFixture;

// Wraps a byte vector as a byte-array Variant, the form the data-reading members take as their
// argument.
Variant RoadBytes(const std::vector<uint8_t>& bytes) { return Variant::Bytes(bytes); }

// If the result is not a byte array, the EXPECT fails and the span stays empty, so the caller gets
// an empty vector rather than a crash.
std::vector<uint8_t> RoadBytesOf(const vltest::CallResult& r) {
  std::span<const uint8_t> bytes;
  EXPECT_TRUE(com::VariantBytes(r.value.get(), bytes));
  return {bytes.begin(), bytes.end()};
}

// 3 x 1 RGB: red, green, blue.
const std::vector<uint8_t> kRoadRgbRow = {0, 255, 0, 0, 0, 255, 0, 0, 0, 255};

// Colour type 2 is 8-bit RGB. The row starts with filter byte 0, then the red, green and blue
// pixels.
TEST_F(Roads, APngWithATransparentColourSetsTransparentAndItsColour) {
  // The palette flag starts off, so any palette transparency seen later can only come from a read.
  ASSERT_FALSE(m().bmpMemory.PaletteTransparent());
  // For colour type 2, tRNS holds R, G and B as 16-bit big-endian samples. {0,0, 0,255, 0,0} is
  // (0, 255, 0), green, hence 00FF00.
  ASSERT_EQ(call(u"ReadData", {Variant::String(u"png"), RoadBytes(SimplePng(3, 1, 8, 2, kRoadRgbRow, {{"tRNS", {0, 0, 0, 255, 0, 0}}}))}).hr,
            com::S_OK);
  EXPECT_TRUE(m().bmpMemory.Transparent());
  EXPECT_EQ(vltest::Text(get(u"TransparentColor").value), u"00FF00");
  // A single transparent colour sets Transparent but adds no alpha channel, so the depth stays 24.
  EXPECT_EQ(vltest::Text(get(u"HasAlpha").value), u"False");
  EXPECT_EQ(m().FOriginalImageType, gfPNG);
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"24");
  // Written back, the colour is the tRNS colour again.
  const std::vector<uint8_t> again = RoadBytesOf(get(u"PNGData"));
  EXPECT_EQ(vltest::ChunksOfType(vltest::PngChunks(again), "tRNS")[0].data, (std::vector<uint8_t>{0, 0, 0, 255, 0, 0}));
  // The type check compares exactly.
  put(u"IgnoreInputFileType", Variant::Bool(false));
  EXPECT_EQ(call(u"ReadData", {Variant::String(u"PNG"), RoadBytes(again)}).description, msg::kInvalidFileType);
  // With a leading dot the same lowercase name passes.
  EXPECT_EQ(call(u"ReadData", {Variant::String(u".png"), RoadBytes(again)}).hr, com::S_OK);
}

TEST_F(Roads, PaletteTransparencyFillsTheTransparentArrayAndComesBack) {
  // Every entry is filled with 77 first, so the entries the file's two-byte tRNS does not cover
  // are seen to keep their earlier value.
  for (int i = 0; i < 256; ++i) m().bmpMemory.SetPaletteArrayEntry(i, 77);
  const std::vector<uint8_t> plte = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  // Colour type 3 is palette. The row is filter byte 0 and then indices 0, 1 and 2, and tRNS
  // covers indices 0 and 1.
  ASSERT_EQ(call(u"ReadVariant", {RoadBytes(SimplePng(3, 1, 8, 3, {0, 0, 1, 2}, {{"PLTE", plte}, {"tRNS", {10, 200}}}))}).hr,
            com::S_OK);
  EXPECT_TRUE(m().bmpMemory.PaletteTransparent());
  EXPECT_EQ(vltest::Text(get(u"HasAlpha").value), u"True");
  EXPECT_EQ(vltest::Text(get(u"TransparentArray", {Variant::Int32(0)}).value), u"10");
  EXPECT_EQ(vltest::Text(get(u"TransparentArray", {Variant::Int32(1)}).value), u"200");
  EXPECT_EQ(vltest::Text(get(u"TransparentArray", {Variant::Int32(2)}).value), u"77");  // past the file's entries
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"8");
  // PNGData keeps the palette transparency: the array's entries up to the last below 255.
  for (int i = 0; i < 256; ++i) m().bmpMemory.SetPaletteArrayEntry(i, 255);
  m().bmpMemory.SetPaletteArrayEntry(0, 10);
  m().bmpMemory.SetPaletteArrayEntry(1, 200);
  const auto trns = vltest::ChunksOfType(vltest::PngChunks(RoadBytesOf(get(u"PNGData"))), "tRNS");
  ASSERT_EQ(trns.size(), 1u);
  EXPECT_EQ(trns[0].data, (std::vector<uint8_t>{10, 200}));
}

// The source PNG is built with the codec directly. It has one pixel of alpha 40, unequal DPIs, a
// background, a title that needs Unicode, a creation time, an EXIF artist and an XMP headline.
// KeepXMP makes it save the packet.
TEST_F(Roads, AlphaBackgroundResolutionRecordsAndTextTravelBothWays) {
  TvlPNGImage source;
  TBitmap b(4, 3, pf24bit);
  b.SetPixelColor(1, 1, RGBColor(10, 20, 30));
  source.Assign(b);
  source.Alpha().AlphaChannel() = GreyChannel(4, 3, 255);
  source.Alpha().AlphaChannel().ScanLine(1)[1] = 40;
  source.Alpha().SetTransparencyType(ttAlpha);
  source.SetXDPI(150);
  source.SetYDPI(200);
  source.HasBackground = true;
  source.BackgroundColour = RGBColor(1, 2, 3);
  source.TextTitle = u"Title \u20ac";
  source.TextCreationTime = 44000.5;
  source.Exif.SetValue(u"Artist", u"Someone");
  source.XMP.IPTCHeadline = u"Headline";
  source.KeepXMP = true;
  TMemoryStream file;
  source.SaveToStream(file);

  ASSERT_EQ(call(u"ReadVariant", {RoadBytes(file.Bytes())}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"HasAlpha").value), u"True");
  EXPECT_EQ(m().bmpMemory.Alpha().AlphaChannel().ScanLine(1)[1], 40);
  EXPECT_EQ(m().FDPI, 150);
  EXPECT_EQ(m().FYDPI, 200);
  EXPECT_TRUE(m().FHasBackground);
  EXPECT_EQ(vltest::Text(get(u"BackgroundColor").value), u"010203");
  EXPECT_EQ(vltest::Text(get(u"PNGTitle").value), u"Title \u20ac");
  EXPECT_EQ(m().FPNGCreationTime, 44000.5);
  EXPECT_EQ(m().FExif->ValueOf(u"Artist"), u"Someone");
  EXPECT_EQ(m().FXMP->IPTCHeadline, u"Headline");

  // Back out: alpha, resolution (the object's one DPI for both axes), records and text.
  m().FDPI = 300;
  m().FKeepXMP = true;
  TvlPNGImage back;
  TMemoryStream in(RoadBytesOf(get(u"PNGData")));
  back.LoadFromStream(in);
  // Colour type 6 is RGBA, chosen because the alpha channel holds a value below 255.
  EXPECT_EQ(back.ColourType(), 6);
  EXPECT_EQ(back.Alpha().AlphaChannel().ScanLine(1)[1], 40);
  EXPECT_EQ(back.Bitmap().PixelColor(1, 1), RGBColor(10, 20, 30));
  EXPECT_EQ(back.XDPI(), 300);
  EXPECT_EQ(back.YDPI(), 300);
  EXPECT_EQ(back.TextTitle, u"Title \u20ac");
  EXPECT_EQ(back.TextCreationTime, 44000.5);
  EXPECT_EQ(back.Exif.ValueOf(u"Artist"), u"Someone");
  EXPECT_EQ(back.XMP.IPTCHeadline, u"Headline");
  // The background colour serves flattening; the encoder does not write it.
  EXPECT_FALSE(back.HasBackground);
  // Without KeepXMP no packet; NewFileSize is the size of the same encoding.
  m().FKeepXMP = false;
  const std::vector<uint8_t> noXmp = RoadBytesOf(get(u"PNGData"));
  EXPECT_EQ(vltest::Text(get(u"NewFileSize", {Variant::String(u".PNG")}).value), IntToStr(int64_t(noXmp.size())));
  // Every iTXt chunk left must be the title. XMP travels in an iTXt chunk with its own keyword, so
  // none may appear here.
  for (const auto& c : vltest::PngChunks(noXmp))
    if (c.type == "iTXt") {
      EXPECT_EQ(std::string(c.data.begin(), c.data.begin() + 5), "Title");
    }
  // Reading a PNG replaces the object's text fields, empty ones included.
  m().FPNGAuthor = u"earlier";
  ASSERT_EQ(call(u"ReadVariant", {RoadBytes(SimplePng(3, 1, 8, 2, kRoadRgbRow))}).hr, com::S_OK);
  EXPECT_EQ(m().FPNGAuthor, u"");
  EXPECT_EQ(m().FPNGTitle, u"");
}

TEST_F(Roads, PcxAndWbmpDataWithTheirResolution) {
  // 7x5 at 8 bits, so the PCX is a 128-byte header, RLE rows and a 769-byte palette tail.
  ASSERT_EQ(call(u"ReadVariant", {RoadBytes(vltest::SampleBmp(7, 5, pf8bit))}).hr, com::S_OK);
  m().FDPI = 150;
  const std::vector<uint8_t> pcx = RoadBytesOf(get(u"PCXData"));
  ASSERT_GT(pcx.size(), 128u + 769);
  EXPECT_EQ(pcx[0], 10);
  // Bytes 12 and 13 hold the horizontal DPI, little-endian.
  EXPECT_EQ(pcx[12] | (pcx[13] << 8), 150);
  EXPECT_EQ(vltest::Text(get(u"NewFileSize", {Variant::String(u"pcx")}).value), IntToStr(int64_t(pcx.size())));
  // FDPI is zeroed so that 150 after the read can only come from the PCX header.
  m().FDPI = 0;
  put(u"IgnoreInputFileType", Variant::Bool(false));
  ASSERT_EQ(call(u"ReadStream", {Variant::String(u"PCX"), RoadBytes(pcx)}).hr, com::S_OK);
  EXPECT_EQ(m().FDPI, 150);
  EXPECT_EQ(m().FYDPI, 150);
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"8");
  EXPECT_EQ(m().FOriginalImageType, gfPCX);

  const std::vector<uint8_t> wbmp = RoadBytesOf(get(u"WbmpData"));
  // WBMP type 0 and fixed header 0, then width 7 and height 5 as one-byte multibyte integers. Each
  // 7-pixel row packs into one byte, so 5 rows add 5 bytes.
  EXPECT_EQ(std::vector<uint8_t>(wbmp.begin(), wbmp.begin() + 4), (std::vector<uint8_t>{0, 0, 7, 5}));
  EXPECT_EQ(wbmp.size(), 4u + 5);
  ASSERT_EQ(call(u"ReadStream", {Variant::String(u"wbm"), RoadBytes(wbmp)}).hr, com::S_OK);
  // WBMP carries no resolution, so the read leaves DPI at 0.
  EXPECT_EQ(m().FDPI, 0);
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"1");
  EXPECT_EQ(m().FOriginalImageType, gfWBMP);
}

TEST_F(Roads, HostileFilesFailCleanlyAndTheObjectStaysUsable) {
  const struct {
    const char* name;
    std::vector<uint8_t> data;
    const char16_t* error;
  } cases[] = {
      {"huge IHDR", vltest::PngFile({{"IHDR", PngHeader(65535, 65535, 8, 6)}, {"IDAT", vltest::Zlib({0})}, {"IEND", {}}}),
       vl::msg::kImageTooLarge},
      {"PNG without IHDR", vltest::PngFile({{"IDAT", vltest::Zlib({0, 1})}, {"IEND", {}}}), vl::msg::kPngInvalid},
      {"PNG signature", {0x89, 'P', 'N', 'G'}, vl::msg::kPngSignature},
      {"PCX short BytesPerLine",
       [] { std::vector<uint8_t> h(1200, 0); h[0] = 10; h[1] = 5; h[2] = 1; h[3] = 8; h[8] = 99; h[65] = 3; h[66] = 20; return h; }(),
       vl::msg::kPcxInvalid},
      {"WBMP of 2^35", {0, 0, 255, 255, 255, 255, 127, 1}, vl::msg::kWbmpReadError},
  };
  // Cases: 65535x65535 RGBA is over the limit. The WBMP width has four continuation bytes and then
  // 127, which gives 35 one-bits. The PCX has Xmax 99 (width 100) and 3 planes of 8 bits, so it
  // needs 100 bytes a line but declares 20.
  for (const auto& c : cases) {
    // A good image is loaded first, so a failed read is seen to empty the bitmap and not keep the
    // earlier picture.
    ASSERT_EQ(call(u"ReadVariant", {RoadBytes(vltest::SampleBmp())}).hr, com::S_OK);
    const vltest::CallResult r = call(u"ReadVariant", {RoadBytes(c.data)});
    EXPECT_EQ(r.description, c.error) << c.name;
    EXPECT_EQ(m().bmpMemory->Width(), 0) << c.name;
    ASSERT_EQ(call(u"ReadVariant", {RoadBytes(SimplePng(3, 1, 8, 2, kRoadRgbRow))}).hr, com::S_OK) << c.name;
    // Pixel (2,0) is blue, the third in kRoadRgbRow, which proves the object decodes normally
    // again.
    EXPECT_EQ(m().bmpMemory->PixelColor(2, 0), RGBColor(0, 0, 255));
  }
}

TEST(RoadsLoader, MergeSourcesAndSizeProbes) {
  TBitmap bitmap;
  TAlpha alpha;
  // tRNS here gives (255, 0, 0), red. The pHYs 0x0B13 is 2835 pixels a metre with unit 1, and 2835
  // / 39.37 rounds to 72 DPI.
  TMemoryStream png(SimplePng(3, 1, 8, 2, kRoadRgbRow, {{"tRNS", {0, 255, 0, 0, 0, 0}}, {"pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}}}));
  const TLoadedImage loaded = LoadImageFromStream(png, bitmap, u"PNG", false, 1, alpha);
  EXPECT_TRUE(loaded.Transparent);
  EXPECT_EQ(loaded.TransColour, RGBColor(255, 0, 0));
  EXPECT_EQ(loaded.BackgroundColour, clWhite);
  // One transparent colour gives ttSingleRGB, and no per-pixel alpha.
  EXPECT_EQ(alpha.TransparencyType(), ttSingleRGB);
  EXPECT_EQ(bitmap.Width(), 3);
  TImageDimensions dims;
  ASSERT_TRUE(GetImageDimensions(png, 1, dims));
  EXPECT_EQ(dims.Width, 3);
  EXPECT_EQ(dims.XDPI, 72);
  // Multibyte width 0x81 0x48 is (1 << 7) | 72 = 200, and the height is 3.
  TMemoryStream wbmp(std::vector<uint8_t>{0, 0, 129, 72, 3});
  ASSERT_TRUE(GetImageDimensions(wbmp, 1, dims));
  EXPECT_EQ(dims.Width, 200);
  EXPECT_EQ(dims.Height, 3);
  EXPECT_EQ(dims.XDPI, 0);
  // Xmin 10 and Xmax 109 give width 100. Ymin 0 and Ymax 4 give height 5. Bytes 12 and 13 give 44
  // + 256 = 300 DPI.
  std::vector<uint8_t> header(130, 0);
  header[0] = 10;
  header[4] = 10;
  header[8] = 109;
  header[10] = 4;
  header[12] = 44;
  header[13] = 1;  // 300
  TMemoryStream pcx(header);
  ASSERT_TRUE(GetImageDimensions(pcx, 1, dims));
  EXPECT_EQ(dims.Width, 100);
  EXPECT_EQ(dims.Height, 5);
  EXPECT_EQ(dims.XDPI, 300);
}

}  // namespace
}  // namespace vl::server
