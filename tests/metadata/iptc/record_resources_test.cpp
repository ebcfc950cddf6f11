// The EXIF block and the ICC profile among Photoshop resources, taken into their records after the
// container's own.
#include "metadata/iptc/record_resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/metadata/exif_fixture.h"

using namespace vl;

namespace {

using Bytes = std::vector<uint8_t>;

// Flattens a record into "Name=Value" lines in its own order, so a whole record can be compared
// against one vector.
std::vector<std::u16string> NameValueLines(const TExif& exif) {
  std::vector<std::u16string> lines;
  for (int i = 0; i < exif.Count(); ++i) lines.push_back(exif.NameAt(i) + u"=" + exif.ValueAt(i));
  return lines;
}

// Each line is added as it stands, "Name=Value", to the EXIF data.
TExif RecordOf(std::initializer_list<const char16_t*> lines) {
  TExif exif;
  for (const char16_t* line : lines) exif.ExifData().Add(line);
  return exif;
}

}  // namespace

TEST(RecordResources, ExifBlockFillsWhatTheContainerLeftEmpty) {
  const Bytes block = exiftest::ResourceExifBlock();
  // The three lines the fixture's resource block holds.
  const std::u16string make = u"Make=Cam", ref = u"GPSLatitudeRef=S", lat = u"GPSLatitude=33/1,30/1,0/1";
  struct Case {
    const char* name;
    TExif record;
    Bytes block;
    std::vector<std::u16string> expected;
  };
  // The block's tags fill only what the record lacks. A record with GPS lines takes nothing, one
  // with Exif lines takes only the GPS ones, and a block that does not parse adds nothing.
  const Case cases[] = {
      {"an empty record takes all of it", RecordOf({}), block, {make, ref, lat}},
      {"a page's own tags stay, the rest joins them",
       RecordOf({u"ImageWidth=40", u"Make=Own"}),
       block,
       {u"ImageWidth=40", u"Make=Own", ref, lat}},
      {"a record with GPS lines is the file's own EXIF", RecordOf({u"GPSLatitudeRef=N"}), block, {u"GPSLatitudeRef=N"}},
      {"one with Exif lines takes the GPS directory it does not hold, and no primary line",
       RecordOf({u"ExposureTime=1/250"}),
       block,
       {u"ExposureTime=1/250", ref, lat}},
      {"one with Exif and GPS lines takes nothing",
       RecordOf({u"ExposureTime=1/250", u"GPSAltitude=12/1"}),
       block,
       {u"ExposureTime=1/250", u"GPSAltitude=12/1"}},
      {"a block that is no EXIF adds nothing", RecordOf({}), Bytes(40, 'x'), {}},
      {"nor does a cut one", RecordOf({}), Bytes(block.begin(), block.begin() + 12), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TExif record;
    // The cases are const, so each is copied before TakeExifResource changes it.
    record.Assign(c.record);
    // Cleared before the call and checked after, to show that taking the block leaves this flag as
    // it was.
    record.ConvertUTF8 = false;
    TakeExifResource(record, c.block);
    EXPECT_EQ(NameValueLines(record), c.expected);
    EXPECT_FALSE(record.ConvertUTF8);
  }
}

TEST(RecordResources, ProfileFillsAnEmptyRecordOnly) {
  TICCProfile profile;
  // Empty data gives no profile. After that, only the first non-empty data is taken, and a later
  // one leaves the profile as it is.
  TakeICCResource(profile, Bytes{});
  EXPECT_FALSE(profile.HasICCProfile());
  TakeICCResource(profile, Bytes{1, 2, 3});
  EXPECT_EQ(profile.ICCStream.Bytes(), (Bytes{1, 2, 3}));
  TakeICCResource(profile, Bytes{4, 5});
  EXPECT_EQ(profile.ICCStream.Bytes(), (Bytes{1, 2, 3}));
}

TEST(RecordResources, TheFirstOfEachIsFound) {
  TApp14Segment s;
  const auto add = [&](uint16_t id, Bytes data) {
    TBIMSegment& r = s.AddBIMSegment();
    r.SetId(id);
    r.Data = std::move(data);
  };
  // A segment with no blocks yields no EXIF data.
  EXPECT_FALSE(FindRecordResources(s).exif);
  // Id 0x040C is neither of the two. Of the repeated 0x0422 and 0x040F blocks, only the first of
  // each is found.
  add(0x040C, {9});
  add(0x0422, {1});
  add(0x040F, {2});
  add(0x0422, {3});
  add(0x040F, {4});
  const TRecordResources found = FindRecordResources(s);
  EXPECT_EQ(found.exif, (Bytes{1}));
  EXPECT_EQ(found.icc, (Bytes{2}));
}
