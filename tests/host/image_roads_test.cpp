// One image through every road in and out, from JavaScript: files, byte arrays, Base64, data
// URIs and the ASP response (under a real web server: cgi_test.cpp).
#include <gtest/gtest.h>

#include "tests/host/host_fixture.h"
#include "tests/server/manage_fixture.h"

namespace {

using vltest::HostFixture;

// Returns the line that makes `m` from the ProgId; every script here starts with it.
std::string Create() { return "var m = Server.CreateObject('" + vltest::ProgId() + "');\n"; }

TEST(ImageRoads, EveryRoadGivesTheSameBytes) {
  HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::vector<uint8_t> bmp = vltest::SampleBmp(7, 5);
  // Written into the fixture directory, where the script's relative names such as 'in.bmp' and
  // 'out.bmp' are found.
  vltest::WriteBytes(fx.dir().file("in.bmp"), bmp);
  // The two-byte array makes ReadVariant fail, and Width prints 0 after that failure; the Base64,
  // data URI and ReadData reads that follow must each restore the image.
  const auto ok = fx.Script(Create() + R"(
function same(a, b) {
  if (a.length != b.length) return false;
  for (var i = 0; i < a.length; i++) if (a[i] != b[i]) return false;
  return true;
}
m.IgnoreInputFileType = false;
m.ReadFile('in.bmp');
var data = m.BMPData;
m.WriteFile('out.bmp');
var text = m.Base64Out('bmp');
try { m.ReadVariant(new Uint8Array([0x42, 0x41])); } catch (e) { WScript.Echo(e.message, m.Width); }
m.Base64In(text);
var fromBase64 = m.BMPData;
m.Base64In('data:image/bmp;base64,' + text);
var fromUri = m.BMPData;
m.ReadData('.bmp', data);
var fromArray = m.BMPData;
WScript.Echo(data.length, m.NewFileSize('bmp'), m.Width, m.Height, m.FileName,
             same(data, fromBase64), same(data, fromUri), same(data, fromArray));
m.StreamToBrowser('bmp');
)",
                            "--out body.bin");
  ASSERT_EQ(ok.status, 0) << ok.err << ok.out;
  // FileName reads out.bmp, the last file written rather than the one read, and NewFileSize('bmp')
  // equals the sample's size.
  EXPECT_EQ(ok.out, "Invalid bitmap 0\n" + std::to_string(bmp.size()) + " " + std::to_string(bmp.size()) +
                        " 7 5 out.bmp true true true\n");
  EXPECT_EQ(vltest::ReadBytes(fx.dir().file("out.bmp")), bmp);
  // The "--out body.bin" option sends the StreamToBrowser body into this file.
  EXPECT_EQ(vltest::ReadBytes(fx.dir().file("body.bin")), bmp);
}

}  // namespace
