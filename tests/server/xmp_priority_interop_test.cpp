// Files whose IPTC Core values exiftool wrote into XMP alone, each longer than IIM suggests for the
// dataset of its IPTC field. Read with XMPPriority (the default), every FFO_ get returns the XMP
// value whole, lists included, on the roads of JPEG (either library's JPEG class), PSD and TIFF;
// an IPTC block written afterwards holds every value whole too, as exiftool reads it, beside the
// XMP values as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/server/metadata_interop_testing.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;

// A mirrored field: the member that reads it (and the other name of the same field, if any), the
// XMP property exiftool writes, the IPTC dataset exiftool lists, and the length IIM suggests for
// the dataset (exiftool's own limits, `exiftool -listx -IPTC:all`), which the values pass.
struct MirroredField {
  const char16_t* member;
  const char16_t* alias;
  const char* xmp;
  const char* iptc;
  size_t limit;
};
const MirroredField kMirroredFields[] = {
    {u"FFO_ObjectName", u"FFO_Title", "XMP-dc:Title", "ObjectName", 64},
    {u"FFO_Category", nullptr, "XMP-photoshop:Category", "Category", 3},
    {u"FFO_SpecialInstructions", nullptr, "XMP-photoshop:Instructions", "SpecialInstructions", 256},
    {u"FFO_Byline", u"FFO_Author", "XMP-dc:Creator", "By-line", 32},
    {u"FFO_BylineTitle", u"FFO_AuthorsPosition", "XMP-photoshop:AuthorsPosition", "By-lineTitle", 32},
    {u"FFO_City", nullptr, "XMP-photoshop:City", "City", 32},
    {u"FFO_Sublocation", nullptr, "XMP-iptcCore:Location", "Sub-location", 32},
    {u"FFO_ProvinceState", nullptr, "XMP-photoshop:State", "Province-State", 32},
    {u"FFO_CountryCode", nullptr, "XMP-iptcCore:CountryCode", "Country-PrimaryLocationCode", 3},
    {u"FFO_CountryName", nullptr, "XMP-photoshop:Country", "Country-PrimaryLocationName", 64},
    {u"FFO_OTR", nullptr, "XMP-photoshop:TransmissionReference", "OriginalTransmissionReference", 32},
    {u"FFO_Headline", nullptr, "XMP-photoshop:Headline", "Headline", 256},
    {u"FFO_Credit", nullptr, "XMP-photoshop:Credit", "Credit", 32},
    {u"FFO_Source", nullptr, "XMP-photoshop:Source", "Source", 32},
    {u"FFO_CopyrightNotice", nullptr, "XMP-dc:Rights", "CopyrightNotice", 128},
    {u"FFO_Caption", nullptr, "XMP-dc:Description", "Caption-Abstract", 2000},
    {u"FFO_CaptionWriter", nullptr, "XMP-photoshop:CaptionWriter", "Writer-Editor", 32},
};

// A value at least 14 characters longer than the limit, told apart from the others by its start.
std::string TooLong(const std::string& name, size_t limit) {
  std::string value = name + " ";
  while (value.size() < std::max(limit + 14, name.size() + 6)) value += char('a' + value.size() % 26);
  return value;
}

// The lists: a keyword of 78 characters (IIM suggests 64) beside a short one, and a supplemental
// category of 46 (IIM suggests 32).
const std::string kLongKeyword = TooLong("Keyword", 64);
const std::string kLongCategory = TooLong("Category", 32);

std::string ExiftoolArguments() {
  std::string args;
  for (const MirroredField& f : kMirroredFields) args += "-" + std::string(f.xmp) + "=" + TooLong(f.iptc, f.limit) + "\n";
  args += "-XMP-dc:Subject=" + kLongKeyword + "\n-XMP-dc:Subject=short\n";
  args += "-XMP-photoshop:SupplementalCategories=" + kLongCategory + "\n";
  return args;
}

// The XMP properties exiftool lists, "[Group] Tag" to value.
std::map<std::string, std::string> XmpOf(const std::map<std::string, std::string>& tags) {
  std::map<std::string, std::string> xmp;
  for (const auto& [tag, value] : tags)
    if (tag.rfind("[XMP-", 0) == 0 && tag != "[XMP-x] XMPToolkit") xmp[tag] = value;
  return xmp;
}

// A road: the file exiftool tagged, how the object reads it, and how it writes it again.
struct PriorityRoad {
  const char* name;
  const char* file;
  const char* convertArgs;
  bool readMetaDataOnly;  // ReadMetaData, then OverwriteMetaData in place; else ReadFile, WriteFile
};
const PriorityRoad kPriorityRoads[] = {
    {"JPEG, ReadFile and WriteFile", "source.jpg", "-size 24x16 gradient:navy-orange", false},
    {"JPEG, ReadMetaData and OverwriteMetaData", "source.jpg", "-size 24x16 gradient:navy-orange", true},
    {"PSD", "source.psd", "-size 24x16 gradient:navy-orange", false},
    {"TIFF", "source.tif", "-size 24x16 gradient:navy-orange -depth 8", false},
};

class InteropXmpPriority : public vltest::ManageFixture {
 protected:
  std::u16string Text(const std::u16string& member, std::vector<Variant> args = {}) {
    const vltest::CallResult r = get(member, std::move(args));
    EXPECT_EQ(r.hr, com::S_OK) << U8(member) << " " << U8(r.description);
    return vltest::Text(r.value);
  }
  vltest::TempDir dir_;
};

TEST_F(InteropXmpPriority, GettersAndWrittenDatasetsTakeTheWholeXmpValues) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  for (const PriorityRoad& road : kPriorityRoads) {
    SCOPED_TRACE(road.name);
    SetUp();
    const std::string source =
        metatest::ToolMadeFile(dir_, road.file, road.convertArgs, ExiftoolArguments());
    const std::map<std::string, std::string> before = metatest::ExiftoolTags(source);
    ASSERT_EQ(before.count("[IPTC] By-line"), 0u);  // XMP alone
    ASSERT_EQ(before.at("[XMP-dc] Creator"), TooLong("By-line", 32));

    const std::string out = dir_.file(std::string("out") + road.file);
    if (road.readMetaDataOnly) {
      vltest::WriteBytes(out, vltest::ReadBytes(source));
      ASSERT_EQ(call(u"ReadMetaData", {Variant::String(W(out))}).hr, com::S_OK);
    } else {
      ASSERT_EQ(call(u"ReadFile", {Variant::String(W(source))}).hr, com::S_OK);
    }

    // Every get gives the whole value; no IPTC block was read.
    for (const MirroredField& f : kMirroredFields) {
      EXPECT_EQ(Text(f.member), W(TooLong(f.iptc, f.limit))) << U8(f.member);
      if (f.alias) {
        EXPECT_EQ(Text(f.alias), W(TooLong(f.iptc, f.limit))) << U8(f.alias);
      }
    }
    EXPECT_EQ(Text(u"FFO_KeywordsCount"), u"2");
    EXPECT_EQ(Text(u"FFO_Keywords", {Variant::Int32(0)}), W(kLongKeyword));
    EXPECT_EQ(Text(u"FFO_Keywords", {Variant::Int32(1)}), u"short");
    EXPECT_EQ(Text(u"FFO_SuppCatCount"), u"1");
    EXPECT_EQ(Text(u"FFO_SuppCat", {Variant::Int32(0)}), W(kLongCategory));
    EXPECT_EQ(Text(u"HasFileInfo"), u"False");

    // A field of the IPTC record alone has the block written: each dataset holds the whole value.
    put(u"FFO_EditStatus", Variant::String(u"Edited"));
    if (road.readMetaDataOnly)
      ASSERT_EQ(call(u"OverwriteMetaData", {Variant::String(W(out))}).hr, com::S_OK);
    else
      ASSERT_EQ(call(u"WriteFile", {Variant::String(W(out))}).hr, com::S_OK);
    const std::map<std::string, std::string> after = metatest::ExiftoolTags(out);
    for (const MirroredField& f : kMirroredFields) {
      const auto it = after.find("[IPTC] " + std::string(f.iptc));
      ASSERT_NE(it, after.end()) << f.iptc;
      EXPECT_EQ(it->second, TooLong(f.iptc, f.limit)) << f.iptc;
    }
    EXPECT_EQ(after.at("[IPTC] Keywords"), kLongKeyword + ", short");
    EXPECT_EQ(after.at("[IPTC] SupplementalCategories"), kLongCategory);
    EXPECT_EQ(after.at("[IPTC] EditStatus"), "Edited");
    // The packet keeps the whole values.
    EXPECT_EQ(XmpOf(after), XmpOf(before));

    // The record still holds the whole values after the write.
    EXPECT_EQ(Text(u"FFO_Byline"), W(TooLong("By-line", 32)));
  }
}

}  // namespace
}  // namespace vl::server
