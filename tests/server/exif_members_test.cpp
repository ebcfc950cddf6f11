// The EXIF members: setting tags with their values checked against the tag table, the lines by
// position and name, the table's types and counts, the conversions, the user comment and the
// Windows XP texts, and the two switches.
#include <gtest/gtest.h>

#include <cmath>

#include "metadata/exif_messages.h"
#include "tests/server/metadata_members_fixture.h"

namespace vl::server {
namespace {

using com::Variant;
using ExifMembers = metatest::MetadataMembers;

// Each case starts from a cleared record, so a refused value must leave the record fully empty,
// the automatic version tag included.
TEST_F(ExifMembers, SetAttributeChecksTheValueAgainstTheTable) {
  struct Case {
    const char16_t* name;
    const char16_t* value;
    // The expected text shows how the value is normalised: 30.5 becomes 61/2 and 0.004 becomes
    // 1/250, while a fraction given as n/d, such as 3050/100, is kept unreduced.
    const char16_t* stored;  // the tag's value afterwards; nullptr: refused, the record unchanged
    const char16_t* tag = nullptr;  // where it is stored, when not under the name given
  };
  const Case cases[] = {
      // SHORT: any number of items; names in any case.
      {u"Orientation", u"6", u"6"},
      {u"orientation", u"6", u"6", u"Orientation"},
      {u"Orientation", u"six", nullptr},
      // GPS: the count is checked; any GPS tag sets the GPS version when the record has none.
      {u"GPSLatitude", u"59,54", nullptr},
      {u"GPSLatitude", u"59, 54, 30.5", u"59/1,54/1,61/2"},
      {u"GPSLatitude", u"59/1 54/1 3050/100", u"59/1,54/1,3050/100"},
      {u"GPSVersionID", u"2 2", nullptr},
      {u"GPSVersionID", u"2,3,0,0", u"2,3,0,0"},
      // RATIONAL: a decimal number that is not negative, or n/d with d at least 1.
      {u"ExposureTime", u"0.004", u"1/250"},
      {u"ExposureTime", u"-1", nullptr},
      {u"ExposureTime", u"1/0", nullptr},
      {u"ExposureTime", u"1/2/3", nullptr},
      // SRATIONAL: negative values, d not 0.
      {u"ExposureBiasValue", u"-1/3", u"-1/3"},
      {u"ExposureBiasValue", u"-0.25", u"-1/4"},
      {u"ExposureBiasValue", u"1/0", nullptr},
      // ASCII: the whole text; a fixed count leaves room for the terminating zero.
      {u"Make", u"Acme, Inc. Ltd", u"Acme, Inc. Ltd"},
      {u"Make", u", , ,", nullptr},
      {u"Make", u"", nullptr},
      {u"GPSLatitudeRef", u"North", u"N"},
      {u"DateTime", u"2024:01:02", u"2024:01:02         "},
      {u"DateTime", u"2024:01:02 10:20:30 and more", u"2024:01:02 10:20:30"},
      // Names outside the table, the empty one included.
      {u"NoSuchTag", u"1", nullptr},
      {u"", u"1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.name) + " = " + U8(c.value));
    // Clearing first keeps tags from one case out of the next; the count check after a refusal
    // depends on it.
    ASSERT_EQ(call(u"ExifClear").hr, com::S_OK);
    const vltest::CallResult r = call(u"ExifSetAttribute", {Variant::String(c.name), Variant::String(c.value)});
    // The result is a COM boolean: -1 for stored and 0 for refused.
    EXPECT_EQ(Bool(r), c.stored ? -1 : 0);
    if (!c.stored) {
      EXPECT_EQ(Text(u"ExifCount"), u"0");
      continue;
    }
    // Lookup by name ignores case, so "orientation" is read back under the table's own spelling.
    EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(c.tag ? c.tag : c.name)}), c.stored);
    // Every accepted tag also leaves ExifVersion in the record with this value.
    EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(u"exifversion")}), u"30,32,32,30");
  }
}

TEST_F(ExifMembers, ATagSetAgainMovesToTheEnd) {
  // Make is set twice, yet the count below is 3 and not 4: ExifVersion, Model, then Make. Setting
  // a tag again replaces its line and moves it after the others.
  for (const auto& [name, value] : {std::pair{u"Make", u"A"}, std::pair{u"Model", u"B"}, std::pair{u"Make", u"C"}})
    ASSERT_EQ(Bool(call(u"ExifSetAttribute", {Variant::String(name), Variant::String(value)})), -1);
  EXPECT_EQ(Text(u"ExifCount"), u"3");
  const char16_t* names[] = {u"ExifVersion", u"Model", u"Make"};
  const char16_t* values[] = {u"30,32,32,30", u"B", u"C"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Text(u"ExifName", {Variant::Int32(i)}), names[i]);
    EXPECT_EQ(Text(u"ExifValueByIndex", {Variant::Int32(i)}), values[i]);
  }
  // Index 3 equals the count, so it is out of range and fails. A name with no line, or the empty
  // name, gives empty text without an error.
  EXPECT_EQ(Error(get(u"ExifValueByIndex", {Variant::Int32(3)})), vl::msg::kExifIndexOutOfRange);
  EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(u"Artist")}), u"");
  EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(u"")}), u"");
}

TEST_F(ExifMembers, DeleteRemovesATagThatHasAValue) {
  ASSERT_EQ(Bool(call(u"ExifSetAttribute", {Variant::String(u"Artist"), Variant::String(u"Ann")})), -1);
  // The line is added straight to the record, bypassing the table check, so Model holds an empty
  // value.
  m().FExif->ExifData().Add(u"Model=");
  // Deleting ignores the case of the name. The second delete gives 0 because Artist is already
  // gone.
  EXPECT_EQ(Bool(call(u"ExifDelete", {Variant::String(u"ARTIST")})), -1);
  EXPECT_EQ(Bool(call(u"ExifDelete", {Variant::String(u"Artist")})), 0);
  EXPECT_EQ(Bool(call(u"ExifDelete", {Variant::String(u"Model")})), 0);  // an empty value stays
  EXPECT_EQ(Bool(call(u"ExifDelete", {Variant::String(u"")})), 0);
  // ExifVersion and the empty Model remain.
  EXPECT_EQ(Text(u"ExifCount"), u"2");
}

TEST_F(ExifMembers, TheTagTable) {
  // The type numbers follow the EXIF type codes used in the cases above: ASCII 2, SHORT 3,
  // RATIONAL 5, SRATIONAL 10. A name outside the table gives 0.
  const std::pair<const char16_t*, const char16_t*> types[] = {
      {u"TimeZoneOffset", u"8"}, {u"XPTitle", u"1"},   {u"UserComment", u"7"},  {u"make", u"2"},
      {u"ShutterSpeedValue", u"10"}, {u"ExposureTime", u"5"}, {u"Orientation", u"3"},
      {u"JpegInterchangeFormat", u"4"}, {u"NoSuchTag", u"0"}, {u"", u"0"}};
  for (const auto& [name, type] : types) EXPECT_EQ(Text(u"ExifDataType", {Variant::String(name)}), type) << U8(name);
  // A count of 0 means any length, as for Make. DateTime's 20 is 19 characters plus the
  // terminating zero, which is why shorter dates are padded with spaces and longer ones cut.
  const std::pair<const char16_t*, const char16_t*> counts[] = {
      {u"XPTitle", u"1"}, {u"Make", u"0"},  {u"DateTime", u"20"},
      {u"gpslatitude", u"3"}, {u"", u"0"}, {u"NoSuchTag", u"0"}};
  for (const auto& [name, count] : counts)
    EXPECT_EQ(Text(u"ExifDataCount", {Variant::String(name)}), count) << U8(name);
  // The codes behave like their low 16 bits: 0x10112 gives the same name as 0x112 (274), and -1
  // gives what 65535 gives.
  const std::pair<int32_t, const char16_t*> names[] = {
      {274, u"Orientation"}, {0x10112, u"Orientation"}, {0, u"GPSVersionID"}, {0x9C9B, u"XPTitle"},
      {65535, u""}, {-1, u""}, {34665, u""}};
  for (const auto& [code, name] : names) EXPECT_EQ(Text(u"ExifAttributeName", {Variant::Int32(code)}), name) << code;
}

TEST_F(ExifMembers, Conversions) {
  // Zero is written as 0/1, so the denominator stays at least 1.
  const std::pair<double, const char16_t*> toRational[] = {
      {0.5, u"1/2"}, {-0.25, u"-1/4"}, {0, u"0/1"}, {1.0 / 3, u"1/3"}, {0.004, u"1/250"}, {300, u"300/1"}};
  for (const auto& [value, text] : toRational)
    EXPECT_EQ(vltest::Text(call(u"RealToRational", {Variant::Double(value)}).value), text) << value;

  const std::pair<const char16_t*, double> toReal[] = {
      {u"1/3", 1.0 / 3}, {u"-1/4", -0.25}, {u"0.5", 0.5}, {u"1/2/3", 0}, {u"3000000000/1", 3e9}};
  // Each result must be a double (VT_R8) and match exactly. A malformed fraction such as 1/2/3
  // gives 0 rather than an error.
  for (const auto& [text, value] : toReal) {
    const vltest::CallResult r = call(u"RationalToReal", {Variant::String(text)});
    ASSERT_EQ(r.value.get().vt, com::VT_R8) << U8(text);
    EXPECT_EQ(r.value.get().r8, value) << U8(text);
  }
  const std::pair<const char16_t*, const char16_t*> failures[] = {
      {u"1/0", u"Conversion error - division by zero."},
      {u"abc", u"Conversion error - value is not a number."},
      {u"4294967296/1", u"Conversion error - value out of range."},  // not its low half, 0
      {u"1/x", u"'x' is not a valid integer value"}};
  for (const auto& [text, error] : failures)
    EXPECT_EQ(Error(call(u"RationalToReal", {Variant::String(text)})), error) << U8(text);

  // 2024-02-29 is day 45351 after 1899-12-30; 13:45:10 is 49510 seconds into it.
  const double moment = 45351 + 49510.0 / 86400;
  const vltest::CallResult date = call(u"ExifStringToDate", {Variant::String(u"2024:02:29 13:45:10")});
  ASSERT_EQ(date.value.get().vt, com::VT_DATE);
  EXPECT_NEAR(date.value.get().date, moment, 1e-9);
  // Text without the time part gives date 0, as does a non-numeric field. A well-formed but
  // impossible day, like 29 February 2023, makes the call itself fail.
  EXPECT_EQ(call(u"ExifStringToDate", {Variant::String(u"2024:02:29")}).value.get().date, 0);
  EXPECT_EQ(call(u"ExifStringToDate", {Variant::String(u"2024:xx:29 13:45:10")}).value.get().date, 0);
  EXPECT_NE(call(u"ExifStringToDate", {Variant::String(u"2023:02:29 13:45:10")}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(call(u"ExifDateToString", {Variant::Date(moment)}).value), u"2024:02:29 13:45:10");
  // A moment of 1e9 days lies beyond what the text form can hold, so it gives empty text.
  EXPECT_EQ(vltest::Text(call(u"ExifDateToString", {Variant::Date(1e9)}).value), u"");
}

TEST_F(ExifMembers, UserCommentAndXpTextsKeepEveryCharacter) {
  const WideString plain = u"caf\u00e9 at noon";
  const WideString wide = u"\u65e5\u672c, \u0141\u00f3d\u017a";
  for (const WideString& text : {plain, wide}) {
    put(u"ExifUserComment", Variant::String(text));
    EXPECT_EQ(Text(u"ExifUserComment"), text);
  }
  // The coding: ASCII or UNICODE (low byte first), each byte in hexadecimal.
  put(u"ExifUserComment", Variant::String(u"Hi"));
  // Eight header bytes come first. Text that fits in ASCII then takes one byte per character, so
  // "Hi" gives 48,69.
  EXPECT_EQ(m().FExif->ValueOf(u"UserComment"), u"41,53,43,49,49,00,00,00,48,69");
  put(u"ExifUserComment", Variant::String(u"\u0141"));
  // Once a character needs more than ASCII, the header changes and each character takes two bytes,
  // low first: U+0141 gives 41,01.
  EXPECT_EQ(m().FExif->ValueOf(u"UserComment"), u"55,4e,49,43,4f,44,45,00,41,01");

  const char16_t* xp[][2] = {{u"XP_Title", u"XPTitle"},       {u"XP_Comments", u"XPComments"},
                             {u"XP_Author", u"XPAuthor"},     {u"XP_Keywords", u"XPKeywords"},
                             {u"XP_Subject", u"XPSubject"}};
  for (const auto& [member, tag] : xp) {
    SCOPED_TRACE(U8(member));
    put(member, Variant::String(wide));
    EXPECT_EQ(Text(member), wide);
    // An empty text is refused for every XP member, unlike a delete.
    put(member, Variant::String(u""));  // refused: the old text stays
    EXPECT_EQ(Text(member), wide);
  }
  put(u"XP_Title", Variant::String(u"A\u0141"));
  // XP texts are stored as UTF-16 bytes, low byte first and in decimal rather than hexadecimal.
  // 'A' gives 65,0 and U+0141 gives 65,1.
  EXPECT_EQ(m().FExif->ValueOf(u"XPTitle"), u"65,0,65,1");
  ASSERT_EQ(Bool(call(u"ExifDelete", {Variant::String(u"XPTitle")})), -1);
  // Once the tag is removed, the member reads as empty text.
  EXPECT_EQ(Text(u"XP_Title"), u"");
}

TEST_F(ExifMembers, SwitchesAndClear) {
  // By default UTF-8 conversion is on and the thumbnail is not kept.
  EXPECT_EQ(Bool(u"ExifConvertUTF8"), -1);
  EXPECT_EQ(Bool(u"KeepExifThumbnail"), 0);
  put(u"ExifConvertUTF8", Variant::Bool(false));
  EXPECT_EQ(Bool(u"ExifConvertUTF8"), 0);
  EXPECT_FALSE(m().FExif->ConvertUTF8);
  // ExifClear hands the object's switch to the record again.
  m().FExif->ConvertUTF8 = true;
  ASSERT_EQ(Bool(call(u"ExifSetAttribute", {Variant::String(u"Make"), Variant::String(u"M")})), -1);
  ASSERT_EQ(call(u"ExifClear").hr, com::S_OK);
  EXPECT_EQ(Text(u"ExifCount"), u"0");
  EXPECT_FALSE(m().FExif->ConvertUTF8);
  put(u"KeepExifThumbnail", Variant::Bool(true));
  EXPECT_EQ(Bool(u"KeepExifThumbnail"), -1);
}

}  // namespace
}  // namespace vl::server
