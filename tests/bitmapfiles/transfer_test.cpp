// Loading the general-purpose bitmap from an address and uploading it, against the local HTTP and
// HTTPS servers.
#include <gtest/gtest.h>

#include "bitmapfiles/nv_bitmap_file.h"
#include "bitmapfiles/nv_file_messages.h"
#include "formats/format_messages.h"
#include "tests/bitmapfiles/nv_file_testing.h"
#include "tests/support/web_server_fixture.h"

namespace vl {
namespace {

using vltest::RaisedBy;
using NvFileTransfer = vltest::WebServerSuite<>;

// examples/sample-photo.jpg: a 640 x 480 JPEG (identify).
std::vector<uint8_t> Photo() { return vltest::ReadBytes(std::string(VELMORA_SOURCE_DIR) + "/examples/sample-photo.jpg"); }

// Each listener loads the same served photo from the /protected path with a username and password.
// The checks assert the decoded 640 x 480 size and 24-bit format, then the last logged request.
// Its tab-separated fields are listener, method, path, a Basic Authorization value and the user
// agent passed as the fifth argument.
TEST_F(NvFileTransfer, LoadsAnImageOverHttpAndHttpsWithItsCredentials) {
  web().Serve("p.jpg", Photo(), "image/jpeg");
  for (const char* listener : {"http", "https"}) {
    // A fresh bitmap per listener, so a size left from the http pass cannot satisfy the https
    // checks.
    TnvBitmapFile b;
    b.LoadFromURL(W(web().url(listener, "/protected/p.jpg")), u"alice", u"s3cret", 1, u"NvTest/1", false, 10, true);
    EXPECT_EQ(b.Width(), 640) << listener;
    EXPECT_EQ(b.Height(), 480) << listener;
    EXPECT_EQ(b.ColorFormat(), cf24bit) << listener;
    // back() is the newest request, so on the second pass this is the https request, not the
    // earlier http one.
    EXPECT_EQ(web().Requests().back(),
              std::string(listener) + "\tGET\t/protected/p.jpg\tBasic YWxpY2U6czNjcmV0\tNvTest/1");
  }
}

// Each case first gives the bitmap a 3 x 2 picture, then expects LoadFromURL to raise the listed
// message and exception kind. Afterwards the width must still be 3.
TEST_F(NvFileTransfer, FailuresLeaveTheImageAsItWas) {
  web().Serve("page.html", vltest::BytesOf("<html><body>no image</body></html>"), "text/html");
  // A PNG signature followed by two zero bytes: a file that stops right after its signature.
  web().Serve("cut.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}, "image/png");
  web().Serve("p.jpg", Photo(), "image/jpeg");
  const struct {
    std::string url;
    const char16_t* message;
    const char* kind;
  } cases[] = {
      {web().url("http", "/status/404"), msg::kNvLoadFromURLFailed, "EInvalidGraphic"},
      {web().url("http", "/files/page.html"), formatmsg::kUnsupportedImageType, "EInvalidFormat"},
      {web().url("http", "/files/cut.png"), msg::kNvLoadFromURLFailed, "EInvalidGraphic"},
      // A certificate from an unknown authority is never accepted.
      {web().url("unknownca", "/files/p.jpg"), msg::kNvLoadFromURLFailed, "EInvalidGraphic"},
      {web().url("https", "/protected/p.jpg"), msg::kNvLoadFromURLFailed, "EInvalidGraphic"},
  };
  for (const auto& c : cases) {
    TnvBitmapFile b;
    vltest::FillPicture(b, 3, 2);
    std::string kind;
    // RaisedBy returns the raised message and writes the exception kind into `kind`. The last case
    // asks for the protected path with empty credentials and must fail the same way as the 404.
    EXPECT_EQ(RaisedBy([&] { b.LoadFromURL(W(c.url), u"", u"", 1, u"", false, 10, true); }, &kind), c.message)
        << c.url;
    EXPECT_EQ(kind, c.kind) << c.url;
    // A width of 3, rather than 0 or 640, shows that a failed load leaves the earlier picture in
    // place.
    EXPECT_EQ(b.Width(), 3) << c.url;
  }
}

TEST_F(NvFileTransfer, PostsTheEncodedImageWithTheFormFields) {
  TnvBitmapFile b;
  vltest::FillPicture(b, 5, 3);
  // One form field written as name=value; the server receives it as its own part "album" holding
  // "trip".
  const TStringList fields{u"album=trip"};
  uint32_t code = 0;
  WideString text;
  // PostImage returns true and fills code and text with the HTTP status and response body.
  // "pic.png" and "image" become the uploaded part's filename and name.
  ASSERT_TRUE(b.PostImage(W(web().url("https", "/upload")), u"pic.png", u"image", net::ftPNG, &fields, false, 90, code,
                          text, u"", u"", atBasic, u"", u"", u"", u""));
  EXPECT_EQ(code, 200u);
  // Only the prefix of the response body is fixed.
  EXPECT_EQ(text.substr(0, 9), u"received ");
  EXPECT_EQ(vltest::TextOf(web().UploadedPart("image", "filename")), "pic.png");
  EXPECT_EQ(vltest::TextOf(web().UploadedPart("image", "type")), "image/png");
  EXPECT_EQ(vltest::TextOf(web().UploadedPart("album")), "trip");
  TnvBitmapFile back;
  // The uploaded bytes are decoded back as PNG and compared as RGB. This proves the part holds the
  // whole encoded picture.
  back.ReadBinary(gfPNG, web().UploadedPart("image"), 1, false, true);
  EXPECT_EQ(vltest::RGBOf(back), vltest::RGBOf(b));
}

TEST_F(NvFileTransfer, NoImageTypeSendsNoFileAndJpegFlattensTheAlphaFirst) {
  TnvBitmapFile b;
  vltest::FillPicture(b, 2, 1);
  uint32_t code = 0;
  WideString text;
  // With ftOther and a .csv name, PostImage still reports success, but the "file" part arrives
  // empty, so no image is encoded.
  EXPECT_TRUE(b.PostImage(W(web().url("http", "/upload")), u"data.csv", u"file", net::ftOther, nullptr, false, 90, code,
                          text, u"", u"", atBasic, u"", u"", u"", u""));
  EXPECT_TRUE(web().UploadedPart("file").empty());

  // After the right pixel is cleared, a JPEG post must flatten the alpha onto the background
  // colour 0x00FF00.
  vltest::ClearRightPixel(b);
  b.SetBackgroundColor(0x00FF00);
  EXPECT_TRUE(b.PostImage(W(web().url("http", "/upload")), u"a.jpg", u"file", net::ftJPG, nullptr, false, 90, code, text,
                          u"", u"", atBasic, u"", u"", u"", u""));
  // The flattening changes b itself, not only the bytes sent: no transparency is left, and pixel
  // (1, 0) now holds the background colour.
  EXPECT_EQ(b.Alpha().TransparencyType(), ttNone);
  EXPECT_EQ(b.PixelColor(1, 0), TColor(0x00FF00));
  const std::vector<uint8_t> sent = web().UploadedPart("file");
  ASSERT_GE(sent.size(), 2u);
  // 0xFF 0xD8 open every JPEG stream, so the part carries JPEG data.
  EXPECT_EQ(sent[0], 0xFF);
  EXPECT_EQ(sent[1], 0xD8);
}

}  // namespace
}  // namespace vl
