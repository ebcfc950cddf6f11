// Reading files and bytes into the general-purpose bitmap: the type by the first byte, GIF only
// with UseLZW, the transparent colour of a GIF file, and what a failed read leaves.
#include <gtest/gtest.h>

#include "bitmapfiles/nv_bitmap_file.h"
#include "bitmapfiles/nv_file_messages.h"
#include "tests/bitmapfiles/nv_file_testing.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"

namespace vl {
namespace {

using vltest::RaisedBy;

// 1 x 1 GIF87a, two-colour table (black, white), the pixel index 0.
const std::vector<uint8_t> kTinyGif = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                       0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

// 2 x 1 GIF89a with a 16-entry table of black only, transparent index 0; the pixels are indices 0
// and 1, so a second index shows the transparent colour. LZW (minimum code size 2): clear, 0, 1,
// end in 3-bit codes, least significant bit first: 0x44 0x0A.
std::vector<uint8_t> AmbiguousTransparentGif() {
  std::vector<uint8_t> g = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x01, 0x00, 0x83, 0x00, 0x00};
  g.insert(g.end(), 48, 0x00);
  const uint8_t tail[] = {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x02,
                          0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x0A, 0x00, 0x3B};
  g.insert(g.end(), std::begin(tail), std::end(tail));
  return g;
}

class NvFileInput : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.file(name);
    vltest::WriteBytes(path, bytes);
    return path;
  }
  vltest::TempDir dir_;
};

TEST_F(NvFileInput, AMissingFileIsNamedWithoutItsFolder) {
  TnvBitmapFile b;
  std::string kind;
  EXPECT_EQ(RaisedBy([&] { b.LoadAnyFile(W(dir_.file("absent.png")), 1, false, true); }, &kind),
            u"File not found: absent.png");
  EXPECT_EQ(kind, "EFOpenError");
}

TEST_F(NvFileInput, APsdFileIsRead) {
  TnvBitmapFile source;
  vltest::FillPicture(source, 4, 3);
  source.SetXDPI(300);
  source.SetYDPI(300);
  source.SetFFO_Caption(u"psd");
  ASSERT_TRUE(source.Exif().SetValue(u"GPSLatitudeRef", u"S"));
  TnvBitmapFile b;
  b.LoadAnyFile(W(Write("a.psd", source.WriteBinary(gfPSD, false, 90))), 1, false, true);
  EXPECT_EQ(vltest::RGBOf(b), vltest::RGBOf(source));
  EXPECT_EQ(b.XDPI(), 300);
  EXPECT_EQ(b.FFO_Caption(), u"psd");
  // The EXIF record goes into the file's EXIF block resource and comes back from it.
  EXPECT_EQ(b.Exif().ValueOf(u"GPSLatitudeRef"), u"S");
}

// A Photoshop or XMP thumbnail shows the file's pixels, which this bitmap's edits change without
// telling: none is kept, by a read or by ReadMetaData; the other resources and properties are.
TEST_F(NvFileInput, ThumbnailsOfTheFileAreNotKept) {
  TnvBitmapFile source;
  vltest::FillPicture(source, 4, 3);
  const std::vector<uint8_t> jpeg = source.WriteBinary(gfJPG, false, 90);
  std::vector<uint8_t> withThumbnail = {0xFF, 0xD8};
  const std::vector<uint8_t> app13 = jpegtest::PhotoshopSegment(
      {vltest::Resource(0x040C, "", {1, 2, 3}), vltest::Resource(0x0421, "", {4, 5})});
  const std::vector<uint8_t> app1 = jpegtest::XmpSegment(
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
      "<xmp:Thumbnails><rdf:Alt><rdf:li>x</rdf:li></rdf:Alt></xmp:Thumbnails>"
      "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Dawn</rdf:li></rdf:Alt></dc:title>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>");
  withThumbnail.insert(withThumbnail.end(), app1.begin(), app1.end());
  withThumbnail.insert(withThumbnail.end(), app13.begin(), app13.end());
  withThumbnail.insert(withThumbnail.end(), jpeg.begin() + 2, jpeg.end());
  const std::string path = Write("thumbnail.jpg", withThumbnail);
  TnvBitmapFile read, metadata;
  read.LoadAnyFile(W(path), 1, false, true);
  metadata.ReadMetaData(W(path), 1, true);
  for (const TnvBitmapFile* b : {&read, &metadata}) {
    EXPECT_FALSE(b->FileInfo().HasPreviews());
    EXPECT_FALSE(b->XMP().HasPreviews());
    EXPECT_EQ(b->XMP().IPTCTitle, u"Dawn");
    ASSERT_EQ(b->FileInfo().ResourcesBefore.size(), 1u);
    EXPECT_EQ(b->FileInfo().ResourcesBefore[0].Id(), 0x0421);
  }
}

TEST_F(NvFileInput, AFirstByteOfNoReadableTypeIsRefusedAndTheImageStays) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"doc.pdf", vltest::BytesOf("%PDF-1.4\n%%EOF\n")},
      {"note.txt", vltest::BytesOf("hello")},
  };
  for (const auto& c : cases) {
    TnvBitmapFile b;
    vltest::FillPicture(b, 3, 2);
    std::string kind;
    EXPECT_EQ(RaisedBy([&] { b.LoadAnyFile(W(Write(c.name, c.bytes)), 1, false, true); }, &kind),
              msg::kNvFileNotSupported)
        << c.name;
    EXPECT_EQ(kind, "EInvalidFormat");
    EXPECT_EQ(RaisedBy([&] { b.ReadBinary(gfBMP, c.bytes, 1, false, true); }, &kind), msg::kNvDataNotSupported)
        << c.name;
    EXPECT_EQ(kind, "EInvalidFormat");
    EXPECT_EQ(b.Width(), 3) << c.name;
    EXPECT_EQ(b.Height(), 2) << c.name;
  }
}

TEST_F(NvFileInput, GifIsReadOnlyWithUseLZW) {
  const std::string path = Write("tiny.gif", kTinyGif);
  TnvBitmapFile b;
  vltest::FillPicture(b, 3, 2);
  // Both roads refuse it and keep the image.
  std::string kind;
  EXPECT_EQ(RaisedBy([&] { b.LoadAnyFile(W(path), 1, false, true); }, &kind), msg::kNvGifNotSupported);
  EXPECT_EQ(kind, "EInvalidGraphic");
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(RaisedBy([&] { b.ReadBinary(gfGIF, kTinyGif, 1, false, true); }, &kind), msg::kNvReadBinaryFailed);
  EXPECT_EQ(kind, "EInvalidGraphic");
  EXPECT_EQ(b.Width(), 3);

  b.SetUseLZW(true);
  b.LoadAnyFile(W(path), 1, false, true);
  ASSERT_EQ(b.Width(), 1);
  EXPECT_EQ(b.PixelColor(0, 0), TColor(0));
  EXPECT_FALSE(b.IsTransparent());
  EXPECT_EQ(b.BGColor(), TColor(0xFFFFFF));
  b.ReadBinary(gfGIF, kTinyGif, 1, false, true);
  EXPECT_EQ(b.Height(), 1);
}

TEST_F(NvFileInput, AGifFilesTransparentColourIsMadeUniqueWhenAnotherIndexShowsIt) {
  const std::vector<uint8_t> gif = AmbiguousTransparentGif();
  TnvBitmapFile b;
  b.SetUseLZW(true);
  b.LoadAnyFile(W(Write("t.gif", gif)), 1, false, true);
  ASSERT_EQ(b.Width(), 2);
  EXPECT_TRUE(b.IsTransparent());
  EXPECT_EQ(b.TransparentIndex(), 0);
  // Black lies below 0x888889: raised by one until no entry holds it.
  EXPECT_EQ(b.BGColor(), TColor(0x000001));
  EXPECT_EQ(b.GetPaletteEntry(0), TColor(0x000001));
  EXPECT_EQ(b.GetPaletteEntry(1), TColor(0));
  EXPECT_EQ(b.PixelColor(0, 0), TColor(0x000001));
  EXPECT_EQ(b.PixelColor(1, 0), TColor(0));

  // The byte road takes the colour as it is.
  TnvBitmapFile r;
  r.SetUseLZW(true);
  r.ReadBinary(gfGIF, gif, 1, false, true);
  EXPECT_TRUE(r.IsTransparent());
  EXPECT_EQ(r.BGColor(), TColor(0));
  EXPECT_EQ(r.GetPaletteEntry(0), TColor(0));
}

TEST_F(NvFileInput, BytesThatBreakOffLeaveTheImageAsItWas) {
  TnvBitmapFile source;
  vltest::FillPicture(source, 4, 3);
  const std::vector<uint8_t> png = source.WriteBinary(gfPNG, false, 90);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"nothing", {}},
      {"a PNG cut short", std::vector<uint8_t>(png.begin(), png.begin() + 40)},
      {"a BMP header alone", vltest::BytesOf("BM")},
  };
  for (const auto& c : cases) {
    TnvBitmapFile b;
    vltest::FillPicture(b, 3, 2);
    b.FileInfo().Caption = u"kept";
    EXPECT_EQ(RaisedBy([&] { b.ReadBinary(gfPNG, c.bytes, 1, false, true); }), msg::kNvReadBinaryFailed) << c.what;
    EXPECT_EQ(b.Width(), 3) << c.what;
    EXPECT_EQ(b.FileInfo().Caption, u"kept") << c.what;
  }
}

TEST_F(NvFileInput, AReadReplacesTheRecordsOfTheEarlierImage) {
  TnvBitmapFile source;
  vltest::FillPicture(source, 2, 2);
  const std::vector<uint8_t> bmp = source.WriteBinary(gfBMP, false, 90);
  TnvBitmapFile b;
  vltest::FillPicture(b, 5, 5);
  b.SetFFO_Caption(u"old");
  b.Exif().SetValue(u"Make", u"Old camera");
  b.ReadBinary(gfBMP, bmp, 1, false, true);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.FFO_Caption(), u"");
  EXPECT_EQ(b.Exif().Count(), 0);
  EXPECT_EQ(vltest::RGBOf(b), vltest::RGBOf(source));
}

}  // namespace
}  // namespace vl
