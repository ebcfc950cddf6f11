// The example that tags a photo in place runs through velmora-host: exiftool reads the caption,
// keywords, copyright notice and GPS position it set, and the compressed image is the photo's own.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/host_fixture.h"

namespace {

// Everything from the first SOS marker on: the entropy-coded image.
std::vector<uint8_t> FromFirstScan(const std::vector<uint8_t>& jpeg) {
  size_t p = 2;
  while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF && jpeg[p + 1] != 0xDA) p += 2 + ((jpeg[p + 2] << 8) | jpeg[p + 3]);
  return std::vector<uint8_t>(jpeg.begin() + ptrdiff_t(std::min(p, jpeg.size())), jpeg.end());
}

TEST(InteropHostExamples, MetadataInPlaceTagsAPhotoWithoutReencodingIt) {
  REQUIRE_TOOL("exiftool");
  const vltest::ExampleRun fx("08-metadata-in-place.js", {"sample-photo.jpg"}, "tagged.jpg");
  ASSERT_TRUE(fx.Printed({"latitude 60/1,23/1,51/1 = 60.3975 deg, GPS version 2,2,0,0",
                          "read back: \"Bryggen at dusk\", keywords Bergen, harbour, (c) 2024 Ann Example"}));

  const std::string tagged = fx.dir().file("tagged.jpg");
  EXPECT_EQ(FromFirstScan(vltest::ReadBytes(tagged)), FromFirstScan(vltest::ExampleBytes("sample-photo.jpg")));
  const auto tags = vltest::Run(
      "exiftool -s3 -f -n -IPTC:Caption-Abstract -IPTC:Keywords -IPTC:CopyrightNotice -XMP-dc:Description "
      "-XMP-dc:Subject -XMP-dc:Rights -GPS:GPSLatitudeRef -GPS:GPSLatitude -GPS:GPSLongitudeRef -GPS:GPSLongitude "
      "-GPS:GPSAltitudeRef -GPS:GPSAltitude -EXIF:Artist " +
          vltest::Quote(tagged),
      false);
  EXPECT_EQ(tags.output,
            "Bryggen at dusk\nBergen, harbour\n(c) 2024 Ann Example\nBryggen at dusk\nBergen, harbour\n"
            "(c) 2024 Ann Example\nN\n60.3975\nE\n5.32444444444444\n0\n12\nAnn Example\n");
}

}  // namespace
