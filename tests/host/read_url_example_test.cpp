// The example that reads an image from a web address runs through velmora-host against a local
// server, and ImageMagick reads the JPEG it writes.
#include <gtest/gtest.h>

#include "tests/host/host_fixture.h"
#include "tests/support/local_web_server.h"

namespace {

TEST(InteropHostExamples, ReadUrlFetchesFromALocalServer) {
  REQUIRE_TOOL("identify");
  const vltest::LocalWebServer web;
  REQUIRE_WEB_SERVER(web);
  const std::string script = vltest::ExampleScript("06-read-url.js");
  web.Serve("sample-photo.jpg", vltest::ExampleBytes("sample-photo.jpg"), "image/jpeg");
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);

  const auto r = fx.Script(script, "", vltest::Quote(web.url("http", "/files/")) + " small.jpg");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("read sample-photo.jpg from the address: 640 x 480, type 2, 38688 bytes\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("ReadURL of a missing picture: The ReadURL method has failed to read an image.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("HTTPReturnCode 404, the image is still 640 x 480\n"), std::string::npos) << r.out;
  EXPECT_EQ(vltest::Run("identify -format '%m %w %h' " + vltest::Quote(fx.dir().file("small.jpg"))).output,
            "JPEG 160 120");
  const std::vector<std::string> seen = web.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "http\tGET\t/files/sample-photo.jpg\t-\tVelmora example");
}

}  // namespace
