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
  web.Serve("sample-photo.jpg", vltest::ExampleBytes("sample-photo.jpg"), "image/jpeg");
  const vltest::ExampleRun fx("13-read-url.js", {}, vltest::Quote(web.url("http", "/files/")) + " small.jpg");
  ASSERT_TRUE(fx.Printed({"read sample-photo.jpg from the address: 640 x 480, type 2, 38688 bytes\n",
                          "ReadURL of a missing picture: The ReadURL method has failed to read an image.\n",
                          "HTTPReturnCode 404, the image is still 640 x 480\n"}));
  EXPECT_EQ(vltest::Run("identify -format '%m %w %h' " + vltest::Quote(fx.dir().file("small.jpg"))).output,
            "JPEG 160 120");
  const std::vector<std::string> seen = web.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "http\tGET\t/files/sample-photo.jpg\t-\tVelmora example");
}

}  // namespace
