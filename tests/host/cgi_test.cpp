// velmora-host as a CGI program under a real web server (lighttpd on 127.0.0.1), fetched with
// curl.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/host/cgi_server.h"

namespace {

// The site is the folder www of the fixture's folder; the deliverable is registered.
class InteropCgi : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TOOL("curl");
    const std::string lighttpd = vltest::FindLighttpd();
    REQUIRE_PROGRAM(lighttpd, "lighttpd");
    ASSERT_EQ(fx.Register().status, 0);
    std::filesystem::create_directories(www);
    server = std::make_unique<vltest::CgiServer>(fx, lighttpd, www);
    ASSERT_TRUE(server->listening());
  }
  vltest::HostFixture fx;
  const std::string www = fx.dir().file("www");
  std::unique_ptr<vltest::CgiServer> server;
};

TEST_F(InteropCgi, ScriptAnswersThroughAWebServer) {
  std::filesystem::create_directories(www + "/sub");
  const vltest::CgiServer& web = *server;
  const std::string page = "Response.ContentType = 'text/plain';\n"
                           "Response.AddHeader('X-Velmora', 'yes');\n"
                           "var m = Server.CreateObject('" + vltest::ProgId() + "');\n"
                           "Response.Write('quality=' + m.JpegQuality + '\\n');\n"
                           "Response.Write('path=' + Server.MapPath('img/a.jpg') + '\\n');\n"
                           "Response.BinaryWrite(new Uint8Array([0x41, 0x42]));\n";
  vltest::WriteBytes(www + "/sub/page.js", std::vector<uint8_t>(page.begin(), page.end()));
  const std::string failing = "var m = Server.CreateObject('" + vltest::ProgId() + "');\nm.TransparentArray(999);\n";
  vltest::WriteBytes(www + "/fail.js", std::vector<uint8_t>(failing.begin(), failing.end()));

  const auto ok = vltest::Run("curl -s -i " + vltest::Quote(web.url("/sub/page.js")), false);
  ASSERT_EQ(ok.status, 0);
  EXPECT_EQ(ok.output.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << ok.output;
  EXPECT_NE(ok.output.find("\r\nContent-Type: text/plain\r\n"), std::string::npos) << ok.output;
  EXPECT_NE(ok.output.find("\r\nX-Velmora: yes\r\n"), std::string::npos) << ok.output;
  const std::string body = "quality=90\npath=" + www + "/sub/img/a.jpg\nAB";
  EXPECT_EQ(ok.output.substr(ok.output.find("\r\n\r\n") + 4), body);

  // An image streamed into the response by the object itself.
  REQUIRE_TOOL("identify");
  const std::vector<uint8_t> bmp = vltest::WriteSampleBmp(www + "/in.bmp");
  const std::string image = "var m = Server.CreateObject('" + vltest::ProgId() + "');\n"
                            "m.ReadFile(Server.MapPath('in.bmp'));\n"
                            "Response.ContentType = 'image/bmp';\n"
                            "m.StreamToBrowser('bmp');\n";
  vltest::WriteBytes(www + "/image.js", std::vector<uint8_t>(image.begin(), image.end()));
  const std::string fetched = fx.dir().file("fetched.bmp");
  const auto got = vltest::Run("curl -s -D " + vltest::Quote(fx.dir().file("headers.txt")) + " -o " +
                                   vltest::Quote(fetched) + " " + vltest::Quote(web.url("/image.js")),
                               false);
  ASSERT_EQ(got.status, 0);
  const auto headers = vltest::ReadBytes(fx.dir().file("headers.txt"));
  const std::string headerText(headers.begin(), headers.end());
  EXPECT_EQ(headerText.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << headerText;
  EXPECT_NE(headerText.find("Content-Length: " + std::to_string(bmp.size()) + "\r\n"), std::string::npos) << headerText;
  EXPECT_NE(headerText.find("Content-Type: image/bmp\r\n"), std::string::npos) << headerText;
  // The bytes BMPData gives for the image, which are those of the file it was read from.
  EXPECT_EQ(vltest::ReadBytes(fetched), bmp);
  const auto identified = vltest::Run("identify " + vltest::Quote(fetched));
  EXPECT_NE(identified.output.find(" BMP3 3x2 "), std::string::npos) << identified.output;

  // A failure answers 500 without showing the error text to the client; the text goes to the
  // server's error log.
  const auto bad = vltest::Run("curl -s -i " + vltest::Quote(web.url("/fail.js")), false);
  EXPECT_EQ(bad.output.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u) << bad.output;
  EXPECT_EQ(bad.output.find("Index out of range"), std::string::npos);
}

// The common page: buffering off, the type and a header set, the image streamed. And a page that
// fails before its body starts: "500 Internal Server Error" for the visitor, and for the server's
// log one line that says where.
TEST_F(InteropCgi, AnUnbufferedPageSendsItsHeadersWithTheBody) {
  REQUIRE_TOOL("compare");
  vltest::WriteSampleBmp(www + "/in.bmp");
  const std::string create = "var m = Server.CreateObject('" + vltest::ProgId() + "');\n";
  vltest::WriteBytes(www + "/stream.js", vltest::BytesOf(create +
                                                         "m.ReadFile(Server.MapPath('in.bmp'));\n"
                                                         "Response.Buffer = false;\n"
                                                         "Response.ContentType = 'image/png';\n"
                                                         "Response.AddHeader('Cache-Control', 'no-store');\n"
                                                         "m.StreamToBrowser('png');\n"));
  vltest::WriteBytes(www + "/broken.js", vltest::BytesOf(create +
                                                         "Response.Buffer = false;\n"
                                                         "Response.ContentType = 'image/png';\n"
                                                         "m.ReadFile(Server.MapPath('missing.png'));\n"));
  const vltest::CgiServer& web = *server;

  const std::string fetched = fx.dir().file("fetched.png"), headers = fx.dir().file("headers.txt");
  const auto got = vltest::Run("curl -s -D " + vltest::Quote(headers) + " -o " + vltest::Quote(fetched) + " " +
                                   vltest::Quote(web.url("/stream.js")),
                               false);
  ASSERT_EQ(got.status, 0);
  const std::string head = vltest::TextOf(vltest::ReadBytes(headers));
  EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("\r\nContent-Type: image/png\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nCache-Control: no-store\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(vltest::ReadBytes(fetched).size()) + "\r\n"),
            std::string::npos)
      << head;
  // ImageMagick reads the body as a PNG of the page's picture.
  const auto identified = vltest::Run("identify " + vltest::Quote(fetched));
  EXPECT_NE(identified.output.find(" PNG 3x2 "), std::string::npos) << identified.output;
  EXPECT_EQ(vltest::PeakChannelDifference(fetched, www + "/in.bmp"), 0.0);

  const auto bad = vltest::Run("curl -s -i " + vltest::Quote(web.url("/broken.js")), false);
  EXPECT_EQ(bad.output.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u) << bad.output;
  EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(fx.dir().file("breakage.log"))),
            www + "/broken.js:4: " + vltest::ProgId() + ".ReadFile: File not found: missing.png\n");
}

// Headers a web server would refuse, or read otherwise than the page meant, never reach it: a name
// that is no token, a value with a NUL. The page is told, goes on, and its answer is whole.
TEST_F(InteropCgi, HeadersTheServerWouldRefuseNeverReachIt) {
  vltest::WriteBytes(www + "/headers.js",
                     vltest::BytesOf("Response.ContentType = 'text/plain';\n"
                                     "var tries = [['Bad Name', '1'], ['Colon:', '1'], ['X-Nul', 'a\\u0000b']];\n"
                                     "for (var i = 0; i < tries.length; ++i) {\n"
                                     "  try { Response.AddHeader(tries[i][0], tries[i][1]); Response.Write('taken\\n'); }\n"
                                     "  catch (e) { Response.Write('refused\\n'); }\n"
                                     "}\n"
                                     "Response.AddHeader('X-Velmora', 'yes');\n"
                                     "Response.Write('done');\n"));
  const auto got = vltest::Run("curl -s -i " + vltest::Quote(server->url("/headers.js")), false);
  ASSERT_EQ(got.status, 0);
  EXPECT_EQ(got.output.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << got.output;
  EXPECT_NE(got.output.find("\r\nX-Velmora: yes\r\n"), std::string::npos) << got.output;
  EXPECT_EQ(got.output.find("Bad Name"), std::string::npos) << got.output;
  EXPECT_EQ(got.output.find("X-Nul"), std::string::npos) << got.output;
  EXPECT_EQ(got.output.substr(got.output.find("\r\n\r\n") + 4), "refused\nrefused\nrefused\ndone");
}

// An error whose text holds a line break stays one line of the server's log, so that no page can
// write a line of its own making there.
TEST_F(InteropCgi, AnErrorWithALineBreakIsOneLineOfTheLog) {
  vltest::WriteBytes(www + "/forged.js", vltest::BytesOf("throw new Error('own\\n[error] FAKE: injected');\n"));
  const auto got = vltest::Run("curl -s -i " + vltest::Quote(server->url("/forged.js")), false);
  EXPECT_EQ(got.output.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u) << got.output;
  EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(fx.dir().file("breakage.log"))),
            www + "/forged.js:1: Error: own\\u000a[error] FAKE: injected\n");
}

}  // namespace
