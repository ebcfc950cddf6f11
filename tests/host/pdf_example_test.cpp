// The PDF example of examples/ runs through velmora-host: qpdf accepts the two-page document,
// pdfimages lists a JPEG and a Group 4 image, the image the script read back is the one pdfimages
// extracts, and what the script says of the document is what pdfinfo finds in it.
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
  // A collected document is written without document information, so a text the example set
  // would be missing from the file: it sets none, and pdfinfo finds none.
  const std::string script = vltest::ExampleScript("12-pdf-pages.js");
  for (const std::string field : {"Title", "Author", "Subject", "Keywords"}) {
    for (size_t at = 0; (at = script.find(".PDF" + field, at)) != std::string::npos; ++at) {
      const size_t next = script.find_first_not_of(' ', at + 4 + field.size());
      EXPECT_FALSE(next != std::string::npos && script[next] == '=' && script.compare(next, 2, "==") != 0)
          << "the example sets PDF" << field << " on a collected document";
    }
    EXPECT_EQ(("\n" + info.output).find("\n" + field + ":"), std::string::npos) << info.output;
  }
  ASSERT_EQ(vltest::Run("pdfimages -png -f 1 " + vltest::Quote(pdf) + " " + vltest::Quote(fx.dir().file("x"))).status, 0);
  const auto diff = vltest::Run("compare -metric AE " + vltest::Quote(fx.dir().file("image2.png")) + " " +
                                vltest::Quote(fx.dir().file("x-001.png")) + " null: 2>&1");
  EXPECT_EQ(diff.output, "0");
}

}  // namespace
