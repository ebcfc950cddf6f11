// The PDF example of examples/ runs through velmora-host: qpdf accepts the two-page document,
// pdfimages lists a JPEG and a Group 4 image, and the image the script read back is the one
// pdfimages extracts.
#include <gtest/gtest.h>

#include "tests/host/host_fixture.h"

namespace {

TEST(InteropHostExamples, PdfOfTwoPagesAndItsSecondImage) {
  REQUIRE_TOOL("qpdf");
  REQUIRE_TOOL("pdfimages");
  REQUIRE_TOOL("compare");
  const vltest::ExampleRun fx("12-pdf-pages.js", {"sample-photo.jpg"}, "doc.pdf image2.png");
  ASSERT_TRUE(fx.Printed({"wrote doc.pdf: 2 images\nimage 2: 640 x 480, 1 bits"}));
  const std::string pdf = fx.dir().file("doc.pdf");
  const auto check = vltest::Run("qpdf --check " + vltest::Quote(pdf));
  EXPECT_EQ(check.status, 0) << check.output;
  const auto list = vltest::Run("pdfimages -list " + vltest::Quote(pdf) + " | awk 'NR > 2 { print $4, $5, $9 }'", false);
  EXPECT_EQ(list.output, "640 480 jpeg\n640 480 ccitt\n");
  const auto info = vltest::Run("pdfinfo " + vltest::Quote(pdf), false);
  EXPECT_NE(info.output.find("Page size:       307 x 230 pts"), std::string::npos) << info.output;  // 640 x 480 at 150 dpi
  ASSERT_EQ(vltest::Run("pdfimages -png -f 1 " + vltest::Quote(pdf) + " " + vltest::Quote(fx.dir().file("x"))).status, 0);
  const auto diff = vltest::Run("compare -metric AE " + vltest::Quote(fx.dir().file("image2.png")) + " " +
                                vltest::Quote(fx.dir().file("x-001.png")) + " null: 2>&1");
  EXPECT_EQ(diff.output, "0");
}

}  // namespace
