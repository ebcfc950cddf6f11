// IPTC in JPEG APP13 segments checked against exiftool, in both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "metadata/iptc/file_info.h"
#include "platform/core/datetime.h"
#include "platform/core/strings.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

using Bytes = std::vector<uint8_t>;

// Makes a 16x16 grey JPEG with ImageMagick's convert and returns its path. A failed run is only
// reported, through EXPECT rather than ASSERT, so the caller's later reads and asserts fail on
// their own.
std::string SmallJpeg(const vltest::TempDir& dir) {
  const std::string path = dir.file("base.jpg");
  const auto r = vltest::Run("convert -size 16x16 xc:gray " + vltest::Quote(path));
  EXPECT_EQ(r.status, 0) << r.output;
  return path;
}

// The payload of the first APP13 segment of a JPEG, found by walking its segments.
Bytes App13Payload(const Bytes& jpeg) {
  // The walk starts past the two SOI bytes. Each segment is 0xFF, a marker byte and a two-byte
  // length. The loop stops when fewer than four bytes remain or no 0xFF stands where a marker
  // should.
  for (size_t p = 2; p + 4 <= jpeg.size() && jpeg[p] == 0xFF;) {
    const uint8_t marker = jpeg[p + 1];
    // The length is big-endian and counts its own two bytes but not the marker. For example, 0x00
    // 0x10 gives 16, so the segment spans p to p+18.
    const size_t length = size_t(jpeg[p + 2]) << 8 | jpeg[p + 3];
    // Entropy-coded data follows SOS (0xDA) and is not laid out as segments, so the walk ends
    // there. It also ends when a length runs past the buffer.
    if (marker == 0xDA || p + 2 + length > jpeg.size()) break;
    // The payload is the length minus its two bytes, starting after the four-byte head. Only the
    // first APP13 is returned, so a record split over several segments comes back cut.
    if (marker == 0xED) return Bytes(jpeg.begin() + std::ptrdiff_t(p + 4), jpeg.begin() + std::ptrdiff_t(p + 2 + length));
    p += 2 + length;
  }
  // Empty when no APP13 comes before the scan; the callers assert that it is non-empty.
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
  f.WriteToApp14().GetOutput(segment);
  // The written segments go right after the two SOI bytes, ahead of the image's own segments.
  jpeg.insert(jpeg.begin() + 2, segment.Bytes().begin(), segment.Bytes().end());
  const std::string path = dir.file("ours.jpg");
  vltest::WriteBytes(path, jpeg);

  // -charset iptc=Latin has exiftool read IPTC text as Latin-1. The é here fits Latin-1, so it
  // must reach the UTF-8 JSON as C3 A9.
  const auto r = vltest::Run("exiftool -j -charset iptc=Latin -IPTC:all -Photoshop:all " + vltest::Quote(path), false);
  ASSERT_EQ(r.status, 0) << r.output;
  // Substring checks stand in for parsing the JSON. "Urgency": "5 has no closing quote, so it
  // matches any value that starts with 5.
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
  // The payload is parsed into its resource blocks first; ReadFromAPP14 then fills the fields from
  // those blocks.
  s.ReadSegment(payload);
  TFileInfo f;
  f.ReadFromAPP14(s);
  EXPECT_EQ(f.ObjectName, u"Title");
  EXPECT_EQ(f.Caption, u"Caption");
  EXPECT_EQ(f.Keywords, (TStringList{u"one", u"two"}));
  EXPECT_EQ(f.DateCreated, EncodeDate(2023, 3, 15));
  // Only the clock time is checked here; the +01:00 zone is checked by the zone tests below.
  EXPECT_EQ(f.TimeCreated, EncodeTime(14, 30, 0, 0));
  EXPECT_EQ(f.Urgency, 3);
  EXPECT_EQ(f.Byline, u"Ann");
  EXPECT_EQ(f.Sublocation, u"Quai");
  EXPECT_TRUE(f.CopyrightFlag);
  EXPECT_EQ(f.ImageURL, u"http://u/");
}

namespace {

// The IPTC segments of a JPEG built from the record, spliced in after SOI.
std::string JpegWithIptc(const vltest::TempDir& dir, const TFileInfo& f, const std::string& name) {
  // The same splice as the first test uses, written under `name` so that several files can share
  // one temporary directory.
  Bytes jpeg = vltest::ReadBytes(SmallJpeg(dir));
  TMemoryStream segments;
  f.WriteToApp14().GetOutput(segments);
  jpeg.insert(jpeg.begin() + 2, segments.Bytes().begin(), segments.Bytes().end());
  const std::string path = dir.file(name);
  vltest::WriteBytes(path, jpeg);
  return path;
}

// The record the APP13 segments of a JPEG hold, read as the JPEG class joins them.
TFileInfo IptcOf(const Bytes& jpeg) {
  Bytes joined;
  // The same segment walk as App13Payload, except that every APP13 before the scan is gathered,
  // not only the first.
  for (size_t p = 2; p + 4 <= jpeg.size() && jpeg[p] == 0xFF;) {
    const uint8_t marker = jpeg[p + 1];
    const size_t length = size_t(jpeg[p + 2]) << 8 | jpeg[p + 3];
    if (marker == 0xDA || p + 2 + length > jpeg.size()) break;
    // The first segment gives its whole payload. Each later one drops its first 14 bytes, the head
    // that every segment repeats, so the joined bytes read as one payload whose blocks carry on
    // across the seam.
    if (marker == 0xED) joined.insert(joined.end(), jpeg.begin() + std::ptrdiff_t(p + 4 + (joined.empty() ? 0 : 14)),
                                      jpeg.begin() + std::ptrdiff_t(p + 2 + length));
    p += 2 + length;
  }
  TApp14Segment s;
  // With no APP13 the joined bytes are empty, and an empty record comes back.
  s.ReadSegment(joined);
  TFileInfo f;
  f.ReadFromAPP14(s);
  return f;
}

}  // namespace

TEST(InteropIptc, TextBeyondLatin1IsWrittenAsUtf8WithItsMarker) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  TFileInfo f;
  f.City = u"\u0141\u00f3d\u017a";          // Łódź
  f.Caption = u"Z\u00fcrich \u2192 Krak\u00f3w";  // Zürich → Kraków
  f.Keywords = {u"\u65e5\u672c", u"caf\u00e9"};
  f.TimeCreated = EncodeTime(14, 30, 0, 0);
  // The zone is in minutes: 60 is written as +01:00, as the expected TimeCreated shows.
  f.TimeCreatedZone = 60;
  const std::string path = JpegWithIptc(dir, f, "utf8.jpg");
  // exiftool takes the character set from 1:90; without it, it would read Latin-1.
  const auto r = vltest::Run("exiftool -j -IPTC:all " + vltest::Quote(path), false);
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* expected :
       {"\"CodedCharacterSet\": \"UTF8\"", "\"City\": \"\xC5\x81\xC3\xB3" "d\xC5\xBA\"",
        "\"Caption-Abstract\": \"Z\xC3\xBCrich \xE2\x86\x92 Krak\xC3\xB3w\"",
        "\"Keywords\": [\"\xE6\x97\xA5\xE6\x9C\xAC\",\"caf\xC3\xA9\"]", "\"TimeCreated\": \"14:30:00+01:00\""})
    EXPECT_TRUE(Contains(r.output, expected)) << expected << "\n" << r.output;

  // Text that fits Latin-1 is written without the marker, and exiftool reads it as Latin-1.
  TFileInfo latin;
  // Every character of Zürich fits Latin-1, so the record is written in Latin-1 without dataset
  // 1:90.
  latin.City = u"Z\u00fcrich";
  const std::string latinPath = JpegWithIptc(dir, latin, "latin.jpg");
  const auto l = vltest::Run("exiftool -j -IPTC:all " + vltest::Quote(latinPath), false);
  EXPECT_FALSE(Contains(l.output, "CodedCharacterSet")) << l.output;
  EXPECT_TRUE(Contains(l.output, "\"City\": \"Z\xC3\xBCrich\"")) << l.output;
}

TEST(InteropIptc, WeReadUtf8AndZonesExiftoolWrites) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string out = dir.file("exiftool.jpg");
  // -charset iptc=UTF8 has exiftool store the UTF-8 bytes of the arguments as they are, beside the
  // 1:90 marker it is told to write.
  const auto r = vltest::Run("exiftool -q -charset iptc=UTF8 -o " + vltest::Quote(out) +
                             " -IPTC:CodedCharacterSet=UTF8 '-IPTC:City=Z\xC3\xBCrich' "
                             "'-IPTC:Keywords=\xC5\x81\xC3\xB3" "d\xC5\xBA' -IPTC:TimeCreated=09:15:00-05:30 " +
                             vltest::Quote(SmallJpeg(dir)));
  ASSERT_EQ(r.status, 0) << r.output;
  const TFileInfo f = IptcOf(vltest::ReadBytes(out));
  EXPECT_EQ(f.City, u"Z\u00fcrich");
  EXPECT_EQ(f.Keywords, (TStringList{u"\u0141\u00f3d\u017a"}));
  EXPECT_EQ(f.TimeCreated, EncodeTime(9, 15, 0, 0));
  // -05:30 becomes -(5 × 60 + 30) = -330 minutes.
  EXPECT_EQ(f.TimeCreatedZone, -330);
}

TEST(InteropIptc, RecordsTooLongForOneSegmentSpanSeveral) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  // 1,500 keywords of 60 characters: about 97,500 bytes of datasets, two segments.
  TFileInfo f;
  // "keyword 1499 " is 13 characters, so resize always pads with 'k' to 60. A dataset head is five
  // bytes, so each keyword takes 65 bytes and 1,500 take 97,500, more than one APP13 segment's
  // 16-bit length allows.
  for (int i = 0; i < 1500; ++i) {
    std::string k = "keyword " + std::to_string(i) + " ";
    k.resize(60, 'k');
    f.Keywords.Add(W(k));
  }
  f.City = u"last";
  const std::string ours = JpegWithIptc(dir, f, "ours.jpg");
  // -s3 prints bare values, and -sep joins list items with '|'. The first line is the keywords and
  // the second is City, which is written after the keywords and so crosses the segment split.
  const auto r = vltest::Run("exiftool -s3 -sep '|' -IPTC:Keywords -IPTC:City " + vltest::Quote(ours), false);
  ASSERT_EQ(r.status, 0) << r.output;
  const size_t bar = r.output.find('\n');
  ASSERT_NE(bar, std::string::npos);
  // Only the first line is counted: 1,500 keywords give 1,499 separators.
  EXPECT_EQ(std::count(r.output.begin(), r.output.begin() + std::ptrdiff_t(bar), '|'), 1499);
  EXPECT_EQ(r.output.substr(bar + 1), "last\n");

  // exiftool splits what it writes the same way; we join it again.
  const std::string args = dir.file("args.txt");
  std::string lines;
  // The 1,500 options go into an argument file read with -@, not onto the command line.
  for (const WideString& k : f.Keywords) lines += "-IPTC:Keywords=" + U8(k) + "\n";
  vltest::WriteBytes(args, Bytes(lines.begin(), lines.end()));
  const std::string theirs = dir.file("theirs.jpg");
  ASSERT_EQ(vltest::Run("exiftool -q -o " + vltest::Quote(theirs) + " -@ " + vltest::Quote(args) +
                        " -IPTC:City=last " + vltest::Quote(SmallJpeg(dir)))
                .status,
            0);
  // exiftool's segments are joined as the JPEG class joins them, so this checks that the 14-byte
  // skip lines up with what exiftool writes.
  const TFileInfo back = IptcOf(vltest::ReadBytes(theirs));
  // Compared with == because the list is not printed on failure; the count shows how many came
  // back.
  EXPECT_TRUE(back.Keywords == f.Keywords) << back.Keywords.Count();
  EXPECT_EQ(back.City, u"last");
}
