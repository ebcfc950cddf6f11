// Images past the caps, through velmora-host with the caps lowered in its environment: every format
// the object reads refuses them with its "too large" text, and the size probe still gives the size
// the file claims.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/limits.h"
#include "platform/core/strings.h"
#include "tests/documents/pdf/pdf_testing.h"
#include "tests/documents/tiff/tiff_builder.h"
#include "tests/host/host_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each file claims 12000 x 9000 pixels (108 million) and holds a few bytes of image data, made by
// hand after each format's header layout.
constexpr uint32_t kClaimedWidth = 12000, kClaimedHeight = 9000;

void PutLE(Bytes& b, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutBE(Bytes& b, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// Bit by bit: the CRC-32 (polynomial 0xEDB88320) that closes every PNG chunk.
uint32_t CapsCrc32(const Bytes& bytes, size_t from) {
  uint32_t c = 0xFFFFFFFF;
  for (size_t i = from; i < bytes.size(); ++i) {
    c ^= bytes[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320 ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFF;
}

// Bytes as a zlib stream of one stored block.
Bytes StoredZlib(const Bytes& data) {
  Bytes z = {0x78, 0x01, 0x01};
  PutLE(z, data.size(), 2);
  PutLE(z, ~data.size() & 0xFFFF, 2);
  z.insert(z.end(), data.begin(), data.end());
  uint32_t a = 1, b = 0;
  for (uint8_t v : data) a = (a + v) % 65521, b = (b + a) % 65521;
  PutBE(z, (uint64_t(b) << 16) | a, 4);
  return z;
}

Bytes ClaimingBmp() {
  Bytes b = {'B', 'M'};
  PutLE(b, 54 + 16, 4);
  PutLE(b, 0, 4);
  PutLE(b, 54, 4);
  PutLE(b, 40, 4);
  PutLE(b, kClaimedWidth, 4);
  PutLE(b, kClaimedHeight, 4);
  PutLE(b, 1, 2);   // planes
  PutLE(b, 24, 2);  // bits a pixel
  for (int i = 0; i < 6; ++i) PutLE(b, i == 2 || i == 3 ? 2835 : 0, 4);
  b.resize(b.size() + 16, 0x80);
  return b;
}

// The 8 x 8 photograph of a Casio camera with its frame header made to claim the size.
Bytes ClaimingJpeg() {
  Bytes j = vltest::ReadBytes(vltest::DataPath("cameras/Casio.jpg"));
  for (size_t at = 2; at + 9 < j.size();) {
    const uint8_t marker = j[at + 1];
    if (marker >= 0xC0 && marker <= 0xC2) {
      const Bytes size = {uint8_t(kClaimedHeight >> 8), uint8_t(kClaimedHeight), uint8_t(kClaimedWidth >> 8),
                          uint8_t(kClaimedWidth)};
      std::copy(size.begin(), size.end(), j.begin() + long(at + 5));
      return j;
    }
    at += 2 + (size_t(j[at + 2]) << 8 | j[at + 3]);
  }
  ADD_FAILURE() << "no frame header";
  return j;
}

// A screen and one image of the size, two colours, and the codes 4 (clear), 0 and 5 (end).
Bytes ClaimingGif() {
  Bytes g = {'G', 'I', 'F', '8', '9', 'a'};
  PutLE(g, kClaimedWidth, 2);
  PutLE(g, kClaimedHeight, 2);
  g.insert(g.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C, 0, 0, 0, 0});
  PutLE(g, kClaimedWidth, 2);
  PutLE(g, kClaimedHeight, 2);
  g.insert(g.end(), {0, 2, 2, 0x44, 0x01, 0, 0x3B});
  return g;
}

Bytes ClaimingPng() {
  Bytes p = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto chunk = [&](const char* type, const Bytes& data) {
    PutBE(p, data.size(), 4);
    const size_t from = p.size();
    p.insert(p.end(), type, type + 4);
    p.insert(p.end(), data.begin(), data.end());
    PutBE(p, CapsCrc32(p, from), 4);
  };
  Bytes header;
  PutBE(header, kClaimedWidth, 4);
  PutBE(header, kClaimedHeight, 4);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  chunk("IHDR", header);
  chunk("IDAT", StoredZlib(Bytes(64, 0)));
  chunk("IEND", {});
  return p;
}

Bytes ClaimingPcx() {
  Bytes p = {0x0A, 5, 1, 8};
  PutLE(p, 0, 4);  // Xmin, Ymin
  PutLE(p, kClaimedWidth - 1, 2);
  PutLE(p, kClaimedHeight - 1, 2);
  PutLE(p, 72, 2);
  PutLE(p, 72, 2);
  p.resize(65, 0);  // the colour map and the reserved byte
  p.push_back(3);   // planes
  PutLE(p, kClaimedWidth, 2);
  PutLE(p, 1, 2);
  p.resize(128, 0);
  p.insert(p.end(), {0xFF, 0x80, 0xFF, 0x80});  // runs of 63
  return p;
}

// Sides as integers of seven bits a byte: 12000 = 93 x 128 + 96, 9000 = 70 x 128 + 40.
Bytes ClaimingWbmp() {
  Bytes w = {0, 0, 0x80 | 93, 96, 0x80 | 70, 40};
  w.resize(w.size() + 64, 0xFF);
  return w;
}

Bytes ClaimingPsd() {
  Bytes p = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  PutBE(p, 3, 2);  // channels
  PutBE(p, kClaimedHeight, 4);
  PutBE(p, kClaimedWidth, 4);
  PutBE(p, 8, 2);
  PutBE(p, 3, 2);   // RGB
  p.insert(p.end(), 12, 0);  // no colour mode data, image resources, layers
  PutBE(p, 0, 2);   // raw data
  p.resize(p.size() + 64, 0x80);
  return p;
}

Bytes ClaimingTiff() {
  using namespace vltest;
  TiffPage page;
  page.fields = {Long(256, {kClaimedWidth}), Long(257, {kClaimedHeight}), Short(258, {8}), Short(259, {1}),
                 Short(262, {1}), Short(277, {1}), Long(278, {kClaimedHeight})};
  page.strips = {Bytes(64, 0x80)};
  return TiffBuilder().Build({page});
}

// A PDF whose one image is a Flate-coded RGB image of the size.
Bytes ClaimingPdf() {
  vltest::PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog >>");
  const Bytes z = StoredZlib(Bytes(64, 0x80));
  pdf.Image(2,
            "/Width " + std::to_string(kClaimedWidth) + " /Height " + std::to_string(kClaimedHeight) +
                " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
            std::string(z.begin(), z.end()));
  pdf.Close();
  return pdf.Bytes();
}

// The same with the claiming JPEG as its image.
Bytes ClaimingJpegPdf() {
  vltest::PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog >>");
  const Bytes j = ClaimingJpeg();
  pdf.Image(2,
            "/Width " + std::to_string(kClaimedWidth) + " /Height " + std::to_string(kClaimedHeight) +
                " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
            std::string(j.begin(), j.end()));
  pdf.Close();
  return pdf.Bytes();
}

class Caps : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(fx.Register().status, 0); }
  vltest::HostFixture fx;
};

// 108 million pixels pass VELMORA_MAX_PIXELS=50000000 (the README's example), sides of 12000 pass
// VELMORA_MAX_SIDE=10000, and the rows of every one of these images (13.5 MB at one bit a pixel,
// 108 MB at eight, 324 MB at 24) pass VELMORA_MAX_DECODED_BYTES=10000000. The JPEG is refused by
// the JPEG class of this build's library (the test runs in both configurations).
TEST_F(Caps, EveryFormatRefusesAnImagePastTheCapsWithItsTooLargeText) {
  const std::string tooLarge = vl::U8(vl::msg::kImageTooLarge);
  const struct {
    const char* file;
    Bytes bytes;
    std::string message;
    bool probed;  // GetDimensions gives the claimed size (a PDF's size is that of no one image)
  } formats[] = {
      {"claim.bmp", ClaimingBmp(), "Bitmap is too large", true},
      {"claim.jpg", ClaimingJpeg(), "JPEG image is too large", true},
      {"claim.gif", ClaimingGif(), tooLarge, true},
      {"claim.png", ClaimingPng(), tooLarge, true},
      {"claim.pcx", ClaimingPcx(), tooLarge, true},
      {"claim.wbmp", ClaimingWbmp(), tooLarge, true},
      {"claim.psd", ClaimingPsd(), tooLarge, true},
      {"claim.tif", ClaimingTiff(), tooLarge, true},
      {"flate.pdf", ClaimingPdf(), tooLarge, false},
      {"dct.pdf", ClaimingJpegPdf(), "JPEG image is too large", false},
  };
  std::string script = "var m = Server.CreateObject('" + vltest::ProgId() + "');\n";
  for (const auto& f : formats) {
    ASSERT_LT(f.bytes.size(), 2000u) << f.file;
    vltest::WriteBytes(fx.dir().file(f.file), f.bytes);
    script += std::string("try { m.ReadFile('") + f.file + "'); WScript.Echo('read', m.Width); }"
              " catch (e) { WScript.Echo(e.message); }\n"
              "m.GetDimensions('" + f.file + "'); WScript.Echo(m.ReadWidth, m.ReadHeight);\n";
  }
  // Reading a JPEG's metadata decodes no pixels either, in both libraries.
  script += "try { m.ReadMetaData('claim.jpg'); WScript.Echo('records of the JPEG'); } catch (e) { WScript.Echo(e.message); }\n";
  for (const char* environment :
       {"VELMORA_MAX_PIXELS=50000000", "VELMORA_MAX_SIDE=10000", "VELMORA_MAX_DECODED_BYTES=10000000"}) {
    std::string expected;
    for (const auto& f : formats)
      expected += f.message + "\n" + (f.probed ? "12000 9000" : "0 0") + "\n";
    expected += "records of the JPEG\n";
    const auto r = fx.Script(script, "", "", environment);
    EXPECT_EQ(r.status, 0) << environment << ": " << r.err;
    EXPECT_EQ(r.out, expected) << environment;
  }
  // Under the built-in caps the same files are refused for what their data cannot fill, which
  // is no refusal for the caps.
  const auto r = fx.Script(script);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("too large"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("read "), std::string::npos) << r.out;
}

}  // namespace
