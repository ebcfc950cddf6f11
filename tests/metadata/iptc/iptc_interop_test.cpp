// IPTC in JPEG APP13 segments checked against exiftool, in both directions.
#include <gtest/gtest.h>

#include <string>

#include "metadata/iptc/file_info.h"
#include "platform/core/datetime.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

using Bytes = std::vector<uint8_t>;

std::string SmallJpeg(const vltest::TempDir& dir) {
  const std::string path = dir.file("base.jpg");
  const auto r = vltest::Run("convert -size 16x16 xc:gray " + vltest::Quote(path));
  EXPECT_EQ(r.status, 0) << r.output;
  return path;
}

// The payload of the first APP13 segment of a JPEG, found by walking its segments.
Bytes App13Payload(const Bytes& jpeg) {
  for (size_t p = 2; p + 4 <= jpeg.size() && jpeg[p] == 0xFF;) {
    const uint8_t marker = jpeg[p + 1];
    const size_t length = size_t(jpeg[p + 2]) << 8 | jpeg[p + 3];
    if (marker == 0xDA || p + 2 + length > jpeg.size()) break;
    if (marker == 0xED) return Bytes(jpeg.begin() + std::ptrdiff_t(p + 4), jpeg.begin() + std::ptrdiff_t(p + 2 + length));
    p += 2 + length;
  }
  return {};
}

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

}  // namespace

TEST(InteropIptc, ExiftoolReadsTheSegmentWeWrite) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  Bytes jpeg = vltest::ReadBytes(SmallJpeg(dir));
  ASSERT_GT(jpeg.size(), 4u);

  TFileInfo f;
  f.ObjectName = u"Title";
  f.Caption = u"Caf\u00e9 caption";
  f.Keywords = {u"one", u"two"};
  f.DateCreated = EncodeDate(2023, 3, 15);
  f.Urgency = 5;
  f.City = u"Paris";
  f.Byline = u"Ann";
  f.CopyrightNotice = u"(c) Ann";
  f.CustomField(3) = u"custom";
  f.ImageURL = u"http://example.test/a";
  f.CopyrightFlag = true;
  TMemoryStream segment;
  ASSERT_TRUE(f.WriteToApp14().GetOutput(segment));
  jpeg.insert(jpeg.begin() + 2, segment.Bytes().begin(), segment.Bytes().end());
  const std::string path = dir.file("ours.jpg");
  vltest::WriteBytes(path, jpeg);

  const auto r = vltest::Run("exiftool -j -charset iptc=Latin -IPTC:all -Photoshop:all " + vltest::Quote(path), false);
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* expected :
       {"\"ObjectName\": \"Title\"", "\"Caption-Abstract\": \"Caf\xC3\xA9 caption\"", "\"Keywords\": [\"one\",\"two\"]",
        "\"DateCreated\": \"2023:03:15\"", "\"Urgency\": \"5", "\"City\": \"Paris\"", "\"By-line\": \"Ann\"",
        "\"CopyrightNotice\": \"(c) Ann\"", "\"CopyrightFlag\": true", "\"URL\": \"http://example.test/a\""})
    EXPECT_TRUE(Contains(r.output, expected)) << expected << "\n" << r.output;
}

TEST(InteropIptc, WeReadTheSegmentExiftoolWrites) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string base = SmallJpeg(dir);
  const std::string out = dir.file("exiftool.jpg");
  // CodedCharacterSet puts an odd-length record-1 dataset before the record-2 ones.
  const auto r = vltest::Run(
      "exiftool -q -o " + vltest::Quote(out) +
      " -IPTC:CodedCharacterSet=UTF8 -IPTC:ObjectName=Title -IPTC:Caption-Abstract=Caption -IPTC:Keywords=one "
      "-IPTC:Keywords=two -IPTC:DateCreated=2023:03:15 -IPTC:TimeCreated=14:30:00+01:00 -IPTC:Urgency=3 "
      "-IPTC:By-line=Ann -IPTC:Sub-location=Quai -Photoshop:CopyrightFlag=true -Photoshop:URL=http://u/ " +
      vltest::Quote(base));
  ASSERT_EQ(r.status, 0) << r.output;
  const Bytes payload = App13Payload(vltest::ReadBytes(out));
  ASSERT_FALSE(payload.empty());
  TApp14Segment s;
  s.ReadSegment(payload);
  TFileInfo f;
  f.ReadFromAPP14(s);
  EXPECT_EQ(f.ObjectName, u"Title");
  EXPECT_EQ(f.Caption, u"Caption");
  EXPECT_EQ(f.Keywords, (TStringList{u"one", u"two"}));
  EXPECT_EQ(f.DateCreated, EncodeDate(2023, 3, 15));
  EXPECT_EQ(f.TimeCreated, EncodeTime(14, 30, 0, 0));
  EXPECT_EQ(f.Urgency, 3);
  EXPECT_EQ(f.Byline, u"Ann");
  EXPECT_EQ(f.Sublocation, u"Quai");
  EXPECT_TRUE(f.CopyrightFlag);
  EXPECT_EQ(f.ImageURL, u"http://u/");
}
