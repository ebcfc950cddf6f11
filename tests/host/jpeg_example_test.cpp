// The JPEG thumbnail example of examples/ runs through velmora-host, and exiftool reads the same
// EXIF, IPTC and XMP values from the thumbnail as from the picture it was made from.
#include <gtest/gtest.h>

#include "tests/host/host_fixture.h"

namespace {

TEST(InteropHostExamples, JpegThumbnailKeepsExifIptcAndXmp) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("identify");
  const vltest::ExampleRun fx("04-jpeg-thumbnail.js", {"sample-photo.jpg"}, "thumb.jpg");
  ASSERT_TRUE(fx.Printed({"read sample-photo.jpg: 640 x 480, about quality 85, 240 dpi",
                          "wrote thumb.jpg: 160 x 120", "read back: 160 x 120, about quality 85"}));

  const std::string photo = fx.dir().file("sample-photo.jpg"), thumb = fx.dir().file("thumb.jpg");
  EXPECT_EQ(vltest::Run("identify -format '%w %h %Q' " + vltest::Quote(thumb)).output, "160 120 85");
  const std::string tags =
      "exiftool -s3 -f -EXIF:Artist -EXIF:Copyright -EXIF:DateTimeOriginal -EXIF:Make -EXIF:Model -IPTC:Headline "
      "-IPTC:City -IPTC:By-line -IPTC:Keywords -XMP-dc:Title -XMP-dc:Description -XMP-dc:Creator -XMP-dc:Subject "
      "-XMP-photoshop:Headline -XMP-photoshop:City -JFIF:XResolution ";
  const std::string before = vltest::Run(tags + vltest::Quote(photo), false).output;
  EXPECT_EQ(before,
            "Ann Example\n(c) 2024 Ann Example\n2024:05:17 09:30:00\nVelmora\nSample\nColours of a plasma field\n"
            "Bergen\nAnn Example\nplasma, sample\nPlasma\nA fractal plasma, for the thumbnail example\nAnn Example\n"
            "plasma, sample\nColours of a plasma field\nBergen\n240\n");
  EXPECT_EQ(vltest::Run(tags + vltest::Quote(thumb), false).output, before);
}

}  // namespace
