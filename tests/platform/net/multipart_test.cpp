// The body of a multipart upload, its boundary, and content types by extension.
#include <gtest/gtest.h>

#include "platform/core/strings.h"
#include "platform/net/webprocs.h"
#include "tests/support/testing.h"

namespace vl::net {
namespace {

const std::string kFixedBoundary = "---------------------------a27dd43b872682";

// 27 hyphens and 14 lower-case hexadecimal digits.
bool IsBoundary(const std::string& b) {
  return b.size() == 41 && b.find_first_not_of('-') == 27 &&
         b.find_first_not_of("0123456789abcdef", 27) == std::string::npos;
}

struct Built {
  std::string body;
  WideString header;
  int64_t position = -1;
};

Built Build(const TStringList* fields, const std::vector<uint8_t>& file, const WideString& fileName,
            const WideString& fieldName, TFileType type, bool random = false) {
  TMemoryStream body, fileStream(file);
  body.WriteBuffer("old", 3);
  Built b;
  BuildMultipartBody(body, fileStream, b.header, fields, fileName, fieldName, type, random);
  b.body = vltest::TextOf(body.Bytes());
  b.position = body.Position();
  return b;
}

TEST(MultipartBody, OneFieldAndNoFile) {
  const TStringList fields{u"a=1"};
  const Built b = Build(&fields, {}, u"", u"", ftJPG);
  EXPECT_EQ(b.body, "--" + kFixedBoundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--" +
                        kFixedBoundary + "--\r\n");
  EXPECT_EQ(U8(b.header), "Content-type: multipart/form-data; boundary=" + kFixedBoundary);
  EXPECT_EQ(b.position, 0);
}

TEST(MultipartBody, FieldsThenTheFileThenTheEnd) {
  const TStringList fields{u"title=Caf\u00E9 \"x\"", u"empty=", u"bare", u"eq=a=b"};
  const std::vector<uint8_t> file{0xFF, 0xD8, 0x00, '\r', '\n', 0xFF, 0xD9};
  const Built b = Build(&fields, file, u"photo.jpg", u"upload", ftJPG);
  const std::string d = "--" + kFixedBoundary;
  const std::string expected = d + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nCaf\xC3\xA9 \"x\"\r\n" + d +
                               "\r\nContent-Disposition: form-data; name=\"empty\"\r\n\r\n\r\n" + d +
                               "\r\nContent-Disposition: form-data; name=\"bare\"\r\n\r\n\r\n" + d +
                               "\r\nContent-Disposition: form-data; name=\"eq\"\r\n\r\na=b\r\n" + d +
                               "\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"photo.jpg\"\r\n"
                               "Content-Type: image/jpeg\r\n\r\n" +
                               std::string(file.begin(), file.end()) + "\r\n" + d + "--\r\n";
  EXPECT_EQ(b.body, expected);
}

TEST(MultipartBody, AFixedBoundaryGivesEqualBodiesARandomOneDoesNot) {
  const TStringList fields{u"a=1"};
  EXPECT_EQ(Build(&fields, {1, 2, 3}, u"f.bmp", u"f", ftBMP).body, Build(&fields, {1, 2, 3}, u"f.bmp", u"f", ftBMP).body);
  const Built r1 = Build(&fields, {1, 2, 3}, u"f.bmp", u"f", ftBMP, true);
  const Built r2 = Build(&fields, {1, 2, 3}, u"f.bmp", u"f", ftBMP, true);
  EXPECT_NE(r1.body, r2.body);
  const std::string prefix = "Content-type: multipart/form-data; boundary=";
  const std::string h = U8(r1.header);
  ASSERT_EQ(h.rfind(prefix, 0), 0u) << h;
  const std::string boundary = h.substr(prefix.size());
  EXPECT_TRUE(IsBoundary(boundary)) << boundary;
  EXPECT_EQ(r1.body.rfind("--" + boundary + "\r\n", 0), 0u);
  EXPECT_TRUE(r1.body.ends_with("--" + boundary + "--\r\n"));
  EXPECT_TRUE(IsBoundary(U8(NewBoundary())));
}

TEST(MultipartBody, ThePartTypeFollowsTheFileType) {
  struct Case {
    TFileType type;
    const char16_t* fileName;
    const char* contentType;
  } cases[] = {
      {ftBMP, u"a.x", "image/bmp"},
      {ftGIF, u"a.x", "image/gif"},
      {ftJPG, u"a.x", "image/jpeg"},
      {ftTIF, u"a.x", "image/tiff"},
      {ftPNG, u"a.x", "image/png"},
      {ftWBMP, u"a.x", "image/vnd.wap.wbmp"},
      {ftPDF, u"a.x", "application/pdf"},
      {ftCSV, u"a.x", "text/csv"},
      // From the extension, through the system's table.
      {ftPCX, u"scan.PCX", "image/vnd.zbrush.pcx"},
      {ftPSD, u"layers.psd", "image/vnd.adobe.photoshop"},
      {ftOther, u"notes.txt", "text/plain"},
      {ftOther, u"data.zzqx", "application/octet-stream"},
      {ftOther, u"noextension", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    const Built b = Build(nullptr, {7}, c.fileName, u"f", c.type);
    EXPECT_NE(b.body.find(std::string("\r\nContent-Type: ") + c.contentType + "\r\n\r\n\x07\r\n"), std::string::npos)
        << U8(c.fileName) << "\n" << b.body;
  }
}

TEST(MultipartBody, NamesCannotBreakTheHeaders) {
  // A double quote is sent as %22 ...
  const TStringList quoted{u"say \"hi\"=1"};
  const Built b = Build(&quoted, {1}, u"my \"best\".jpg", u"up\"load", ftJPG);
  EXPECT_NE(b.body.find("name=\"say %22hi%22\"\r\n"), std::string::npos) << b.body;
  EXPECT_NE(b.body.find("name=\"up%22load\"; filename=\"my %22best%22.jpg\"\r\n"), std::string::npos) << b.body;
  // ... and a line break (or NUL) is refused before anything is built.
  const TStringList broken{u"a\r\nX-Evil: 1=v"};
  const TStringList fine{u"a=1"};
  struct Case {
    const TStringList* fields;
    WideString fileName, fieldName;
  } cases[] = {{&broken, u"f.jpg", u"f"},
               {&fine, u"f\n.jpg", u"f"},
               {&fine, u"f.jpg", u"f\rg"},
               {&fine, WideString(u"f\0.jpg", 6), u"f"}};
  for (const Case& c : cases) {
    TMemoryStream body, file(std::vector<uint8_t>{1});
    body.WriteBuffer("old", 3);
    WideString header = u"before";
    try {
      BuildMultipartBody(body, file, header, c.fields, c.fileName, c.fieldName, ftJPG, false);
      ADD_FAILURE() << "no error";
    } catch (const ENetError& e) {
      EXPECT_EQ(e.Message(), msg::kLineBreakInName);
    }
    EXPECT_EQ(header, u"before");
  }
  // A line break in a value stays inside its part.
  const TStringList multiline{u"text=one\r\ntwo"};
  EXPECT_NE(Build(&multiline, {}, u"", u"", ftJPG).body.find("\r\n\r\none\r\ntwo\r\n"), std::string::npos);
}

TEST(GetMIMEType, LooksTheExtensionUpInTheSystemTable) {
  EXPECT_EQ(GetMIMEType(u".png"), u"image/png");
  EXPECT_EQ(GetMIMEType(u"png"), u"image/png");
  EXPECT_EQ(GetMIMEType(u".JPG"), u"image/jpeg");
  EXPECT_EQ(GetMIMEType(u".csv"), u"text/csv");
  EXPECT_EQ(GetMIMEType(u".zzqx"), u"application/octet-stream");
  EXPECT_EQ(GetMIMEType(u"."), u"application/octet-stream");
  EXPECT_EQ(GetMIMEType(u""), u"application/octet-stream");
  EXPECT_EQ(GetMIMEType(u"c"), u"application/octet-stream");  // one character: never looked up
}

}  // namespace
}  // namespace vl::net
