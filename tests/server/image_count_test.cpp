// ImageCount, ImageCountBinary, GetDimensions and GetDimensionsBin: counts of frames, pages and
// embedded images, and sizes and resolutions read from headers, of files, byte arrays and
// addresses, none of which touches the object's image.
#include <gtest/gtest.h>

#include "documents/pdf/pdf_writer.h"
#include "documents/tiff/tiff_messages.h"
#include "server/messages.h"
#include "tests/documents/pdf/pdf_testing.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"
#include "tests/support/web_server_fixture.h"

namespace vl::server {
namespace {

using com::Variant;
using InteropImageCount = vltest::ManageFixture;
using InteropImageCountAddresses = vltest::WebServerSuite<vltest::ManageFixture>;

// A PDF of two JPEG images and a drawing that is no image.
std::vector<uint8_t> TwoImagesAndAVectorPage() {
  TnvPDF pdf;
  pdf.AddJPEG(vltest::PdfColour(30, 20), 0, 90);
  pdf.AddJPEG(vltest::PdfColour(10, 10), 0, 90);
  TMemoryStream out;
  pdf.SaveToStream(out);
  std::string text = vltest::TextOf(out.Bytes());
  // The drawing: a content stream that draws a line, added in an incremental update.
  const std::string prev = text.substr(text.rfind("startxref\r") + 10, text.rfind("\r%%EOF") - text.rfind("startxref\r") - 10);
  const size_t drawing = text.size();
  text += "12 0 obj\r<< /Length 10 >>\rstream\n0 0 m 9 9 l\rendstream\rendobj\r";
  const size_t xref = text.size();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \r", drawing);
  text += "xref\r0 1\r0000000000 65535 f \r12 1\r" + std::string(entry) + "trailer\r<< /Size 13 /Root 1 0 R /Prev " + prev +
          " >>\rstartxref\r" + std::to_string(xref) + "\r%%EOF\r";
  return {text.begin(), text.end()};
}

// A TIFF of three pages, a JPEG of 640 x 480 at 72 dpi, a PNG at 300 dpi, a GIF of three frames
// and one whose 5 x 4 image lies on a logical screen of 20 x 10, made by ImageMagick; and the PDF
// above.
struct Samples {
  vltest::TempDir dir;
  std::string tiff = dir.file("three.tif"), jpeg = dir.file("photo.jpg"), png = dir.file("one.png"), pdf = dir.file("two.pdf"),
              gif = dir.file("three.gif"), placed = dir.file("placed.gif");
  Samples() {
    EXPECT_EQ(vltest::Run("convert -size 8x8 xc:red xc:green xc:blue " + vltest::Quote(gif)).status, 0);
    EXPECT_EQ(vltest::Run("convert -size 5x4 xc:blue -repage 20x10+3+2 " + vltest::Quote(placed)).status, 0);
    EXPECT_EQ(vltest::Run("convert -size 8x8 xc:red xc:green xc:blue -density 72 -units PixelsPerInch " + vltest::Quote(tiff)).status, 0);
    EXPECT_EQ(vltest::Run("convert -size 640x480 gradient: -density 72 -units PixelsPerInch " + vltest::Quote(jpeg)).status, 0);
    EXPECT_EQ(vltest::Run("convert -size 3x2 xc:red -density 118.11 -units PixelsPerCentimeter " + vltest::Quote(png)).status, 0);
    vltest::WriteBytes(pdf, TwoImagesAndAVectorPage());
  }
};

}  // namespace

TEST_F(InteropImageCount, CountsByTypeAndFailures) {
  REQUIRE_TOOL("convert");
  Samples s;
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(5, 3))}).hr, com::S_OK);
  const struct {
    std::string file;
    int32_t count;
  } cases[] = {{s.tiff, 3}, {s.jpeg, 1}, {s.png, 1}, {s.pdf, 2}, {s.gif, 3}, {s.placed, 1}};
  for (const auto& c : cases) {
    const auto r = call(u"ImageCount", {Variant::String(W(c.file))});
    ASSERT_EQ(r.hr, com::S_OK) << c.file << U8(r.description);
    EXPECT_EQ(vltest::Text(r.value), IntToStr(c.count)) << c.file;
    EXPECT_EQ(vltest::Text(call(u"ImageCountBinary", {Variant::Bytes(vltest::ReadBytes(c.file))}).value), IntToStr(c.count));
  }
  EXPECT_EQ(call(u"ImageCount", {Variant::String(W(s.dir.file("gone.tif")))}).description,
            u"File not found: " + W(s.dir.file("gone.tif")));
  EXPECT_EQ(call(u"ImageCount", {Variant::String(W(s.dir.path().string()))}).description,
            u"File not found: " + W(s.dir.path().string()));
  EXPECT_EQ(call(u"ImageCountBinary", {Variant::Bytes(std::vector<uint8_t>{'A', 'B'})}).description, msg::kInvalidImageType);
  EXPECT_EQ(call(u"ImageCountBinary", {Variant::Bytes(std::vector<uint8_t>{'I', 'I', 0, 0})}).description, u"Data is not in TIFF format");
  EXPECT_EQ(call(u"ImageCountBinary", {Variant::Bytes(std::vector<uint8_t>{'G', 'I', 'F'})}).description, u"Invalid file.");
  EXPECT_EQ(vltest::Text(call(u"ImageCountBinary", {Variant::Bytes(std::vector<uint8_t>{'%', 'P', 'S'})}).value), u"0");
  // None of it touched the image.
  EXPECT_EQ(m().bmpMemory->Width(), 5);
}

TEST_F(InteropImageCount, DimensionsFromHeaders) {
  REQUIRE_TOOL("convert");
  Samples s;
  const struct {
    std::string file;
    int32_t page;
    int32_t width, height, x, y;
  } cases[] = {
      {s.jpeg, 1, 640, 480, 72, 72},
      {s.png, 1, 3, 2, 300, 300},
      {s.tiff, 2, 8, 8, 72, 72},
      {s.pdf, 1, 0, 0, 0, 0},
      {s.placed, 1, 5, 4, 0, 0},  // the first image, not the logical screen
  };
  for (const auto& c : cases) {
    put(u"ReadImageNumber", Variant::Int32(c.page));
    for (const bool bytes : {false, true}) {
      m().FReadWidth = m().FReadHeight = m().FReadXDPI = m().FReadYDPI = 7;
      const auto r = bytes ? call(u"GetDimensionsBin", {Variant::Bytes(vltest::ReadBytes(c.file))})
                           : call(u"GetDimensions", {Variant::String(W(c.file))});
      ASSERT_EQ(r.hr, com::S_OK) << c.file;
      EXPECT_EQ(vltest::Text(get(u"ReadWidth").value), IntToStr(c.width)) << c.file;
      EXPECT_EQ(vltest::Text(get(u"ReadHeight").value), IntToStr(c.height)) << c.file;
      EXPECT_EQ(vltest::Text(get(u"ReadXDPI").value), IntToStr(c.x)) << c.file;
      EXPECT_EQ(vltest::Text(get(u"ReadYDPI").value), IntToStr(c.y)) << c.file;
    }
  }
  // Bytes of no type, and a damaged header: success with 0 everywhere.
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{0x41, 1, 2}, std::vector<uint8_t>{0x89, 'P', 'N'}}) {
    m().FReadWidth = 7;
    ASSERT_EQ(call(u"GetDimensionsBin", {Variant::Bytes(bytes)}).hr, com::S_OK);
    EXPECT_EQ(vltest::Text(get(u"ReadWidth").value), u"0");
  }
  // A missing file is the platform's file-open error.
  EXPECT_NE(call(u"GetDimensions", {Variant::String(W(s.dir.file("gone.jpg")))}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"ReadWidth").value), u"0");
}

TEST_F(InteropImageCountAddresses, CountsWhatAnAddressServes) {
  REQUIRE_TOOL("convert");
  Samples s;
  web().Serve("pages.tif", vltest::ReadBytes(s.tiff), "image/tiff");
  web().Serve("doc", vltest::ReadBytes(s.pdf), "application/pdf");
  const struct {
    std::string address;
    int32_t count;
  } cases[] = {
      {web().url("http", "/files/pages.tif"), 3},
      {web().url("https", "/files/doc"), 2},
  };
  for (const auto& c : cases) {
    // The scheme in capitals is an address too.
    std::string shouting = c.address;
    for (size_t i = 0; i < shouting.find(':'); ++i) shouting[i] = char(std::toupper(shouting[i]));
    for (const std::string& address : {c.address, shouting}) {
      const auto r = call(u"ImageCount", {Variant::String(W(address))});
      ASSERT_EQ(r.hr, com::S_OK) << address << U8(r.description);
      EXPECT_EQ(vltest::Text(r.value), IntToStr(c.count)) << address;
    }
  }
  EXPECT_EQ(call(u"ImageCount", {Variant::String(W(web().url("http", "/files/missing.gif")))}).description,
            tiffmsg::kCannotAccessURL);
}

}  // namespace vl::server
