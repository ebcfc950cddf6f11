/*
 * Checks the static tag table and the editing side of TExif, which keeps its data as "Name=value"
 * lines. SetValue parses text by the tag's type, refuses bad input without changing the record,
 * and appends the line followed by a version line for its directory. DeleteValue, VerifyExifData,
 * and the user-comment and XP helpers work on the same lines. Assign and Clear are checked for
 * which switches they carry or keep.
 */
#include <gtest/gtest.h>

#include "metadata/exif.h"
#include "metadata/exif_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

using namespace vl;

// Copies the record's lines in order so that whole records compare as vectors.
static std::vector<WideString> Lines(const TExif& e) {
  std::vector<WideString> v;
  for (int i = 0; i < e.Count(); ++i) v.push_back(e.ExifData().GetItem(i));
  return v;
}

TEST(ExifTable, Lookups) {
  // The table holds 119 rows.
  EXPECT_EQ(ExifLookupTable().size(), 119u);
  // GetDataType gives the named tag's type code, matches the name in any case, and gives 0 for an
  // unknown name. Here 8, 7, 10 and 1 are SSHORT, UNDEFINED, SRATIONAL and BYTE.
  EXPECT_EQ(TExif::GetDataType(u"TimeZoneOffset"), 8);
  EXPECT_EQ(TExif::GetDataType(u"usercomment"), 7);
  EXPECT_EQ(TExif::GetDataType(u"ShutterSpeedValue"), 10);
  EXPECT_EQ(TExif::GetDataType(u"XPTitle"), 1);
  EXPECT_EQ(TExif::GetDataType(u"NoSuchTag"), 0);
  EXPECT_EQ(TExif::GetDataType(u""), 0);  // not the unnamed placeholder row
  // GetDataCount gives a tag's fixed item count, such as 20 for DateTime, or 0 for a tag of any
  // count such as Make.
  EXPECT_EQ(TExif::GetDataCount(u"DateTime"), 20);
  EXPECT_EQ(TExif::GetDataCount(u"XPTitle"), 1);
  EXPECT_EQ(TExif::GetDataCount(u"Make"), 0);
  EXPECT_EQ(TExif::GetTagName(274), u"Orientation");
  // Code 0 names GPSVersionID. The Exif pointer 34665 and an unused code give an empty name.
  EXPECT_EQ(TExif::GetTagName(0), u"GPSVersionID");
  EXPECT_EQ(TExif::GetTagName(34665), u"");
  EXPECT_EQ(TExif::GetTagName(65535), u"");
  // Unlike GetDataType, FindLookup matches the name's case exactly, so the lower-case name finds
  // no row.
  ASSERT_NE(TExif::FindLookup(u"GPSLatitude"), nullptr);
  EXPECT_EQ(TExif::FindLookup(u"GPSLatitude")->TagType, ttGPS);
  EXPECT_EQ(TExif::FindLookup(u"gpslatitude"), nullptr);
}

// Each case starts from an empty record, sets one value and compares the stored line (or the
// refusal).
TEST(ExifStore, SetValueByType) {
  struct Case { const char16_t* name; const char16_t* value; const char16_t* stored; };  // stored nullptr: refused
  // Decimals become fractions, so 72.5 gives 145/2 and 0.004 gives 1/250. Integer types keep the
  // low bits: 70000 in a SHORT gives 4464 (70000 - 65536), 300 in a BYTE gives 44, 4294967296 in a
  // LONG gives 0, and 65535 in an SSHORT gives -1. "$10" is read as hex 16. UNDEFINED needs two
  // hex digits per byte and is stored in lower case. Fixed-count ASCII is cut or padded with
  // spaces, so DateTime's 16 characters gain three spaces.
  const Case cases[] = {
      {u"orientation", u"6", u"Orientation=6"},
      {u"XResolution", u"300", u"XResolution=300/1"},
      {u"XResolution", u"72.5", u"XResolution=145/2"},
      {u"XResolution", u" 72/1 ", u"XResolution=72/1"},
      {u"XResolution", u"-1", nullptr},
      {u"XResolution", u"1/0", nullptr},
      {u"XResolution", u"1/2/3", nullptr},
      {u"XResolution", u"12345678901/1", nullptr},
      {u"XResolution", u"3000000000/1", nullptr},  // negative as a signed 32-bit number
      {u"XResolution", u"1e300", nullptr},         // no rational holds it
      {u"XResolution", u"abc", nullptr},
      {u"ExposureTime", u"0.004", u"ExposureTime=1/250"},
      {u"ExposureBiasValue", u"-1/3", u"ExposureBiasValue=-1/3"},
      {u"ExposureBiasValue", u"-0.5", u"ExposureBiasValue=-1/2"},
      {u"ExposureBiasValue", u"1/0", nullptr},
      {u"PixelXDimension", u"70000", u"PixelXDimension=4464"},
      {u"Orientation", u"-1", u"Orientation=65535"},
      {u"Orientation", u"1,2", u"Orientation=1,2"},  // SHORT takes any number of items
      {u"TimeZoneOffset", u"65535", u"TimeZoneOffset=-1"},
      {u"GPSAltitudeRef", u"300", u"GPSAltitudeRef=44"},
      {u"GPSAltitudeRef", u"$10", u"GPSAltitudeRef=16"},
      {u"JpegInterchangeFormat", u"4294967296", u"JpegInterchangeFormat=0"},
      {u"ISOSpeedRatings", u"100 200", u"ISOSpeedRatings=100,200"},
      {u"FileSource", u"3", nullptr},
      {u"FileSource", u"03", u"FileSource=03"},
      {u"SceneType", u"0A", u"SceneType=0a"},
      {u"SceneType", u"zz", nullptr},
      {u"DateTime", u"2024:01:02 03:04", u"DateTime=2024:01:02 03:04   "},
      {u"DateTime", u"2024:01:02 03:04:05 and more", u"DateTime=2024:01:02 03:04:05"},
      {u"GPSLatitudeRef", u"North", u"GPSLatitudeRef=N"},
      {u"GPSLatitudeRef", u"\u00e9", u"GPSLatitudeRef= "},  // two UTF-8 bytes do not fit one
      {u"RelatedSoundFile", u"ab\u00e9\u00e9\u00e9\u00e9\u00e9x", u"RelatedSoundFile=ab\u00e9\u00e9\u00e9\u00e9\u00e9"},
      {u"Make", u"Canon, Inc. 'a b'", u"Make=Canon, Inc. 'a b'"},
      {u"Make", u" , ,\r\n", nullptr},
      {u"GPSVersionID", u"2,2", nullptr},
      {u"NoSuchTag", u"1", nullptr},
      {u"", u"1", nullptr},
  };
  // Every case starts from a new TExif.
  for (const Case& c : cases) {
    TExif e;
    const bool ok = e.SetValue(c.name, c.value);
    EXPECT_EQ(ok, c.stored != nullptr) << U8(c.name) << " = " << U8(c.value);
    if (!ok) {
      EXPECT_EQ(e.Count(), 0) << U8(c.name) << ": a refusal changes nothing";
      continue;
    }
    // A stored value is followed by at least one more line, the version line SetValue adds.
    ASSERT_GE(e.Count(), 2);
    EXPECT_EQ(e.ExifData().GetItem(0), c.stored) << U8(c.name) << " = " << U8(c.value);
  }
}

TEST(ExifStore, SetValueKeepsVersionsAndOrder) {
  TExif e;
  // Setting a tag adds the Exif version line after it, and ValueOf matches names in any case.
  ASSERT_TRUE(e.SetValue(u"Orientation", u"6"));
  EXPECT_EQ(Lines(e), (std::vector<WideString>{u"Orientation=6", u"ExifVersion=30,32,32,30"}));
  EXPECT_EQ(e.ValueOf(u"exifversion"), u"30,32,32,30");

  // A version the record holds stays: a block of a later version keeps it when a tag is set.
  ASSERT_TRUE(e.SetValue(u"ExifVersion", u"30,32,33,30"));
  EXPECT_EQ(e.ValueOf(u"ExifVersion"), u"30,32,33,30");
  ASSERT_TRUE(e.SetValue(u"Make", u"Cam"));
  EXPECT_EQ(e.ValueOf(u"ExifVersion"), u"30,32,33,30");

  // A GPS tag adds the GPS version 2,2,0,0 in the same way, and a version set by hand is kept on
  // later sets.
  ASSERT_TRUE(e.SetValue(u"GPSLatitudeRef", u"N"));
  EXPECT_EQ(e.ValueOf(u"GPSVersionID"), u"2,2,0,0");
  ASSERT_TRUE(e.SetValue(u"GPSVersionID", u"2,3,0,0"));
  ASSERT_TRUE(e.SetValue(u"GPSLongitudeRef", u"E"));
  EXPECT_EQ(e.ValueOf(u"GPSVersionID"), u"2,3,0,0");
  ASSERT_TRUE(e.SetValue(u"Orientation", u"3"));  // a second set moves the line to the end
  EXPECT_EQ(e.NameAt(e.Count() - 1), u"Orientation");
  EXPECT_EQ(e.ValueAt(e.Count() - 1), u"3");
  // GPSLatitude needs its three rationals: two are refused, and three separated by spaces are
  // accepted.
  EXPECT_FALSE(e.SetValue(u"GPSLatitude", u"1/1,2/1"));
  EXPECT_TRUE(e.SetValue(u"GPSLatitude", u"1/1 2/1 3/1"));

  // NameAt and ValueAt accept only 0 to Count() - 1; outside that range they throw EIndexError
  // with the fixed message.
  try {
    e.NameAt(e.Count());
    FAIL();
  } catch (const EIndexError& err) {
    EXPECT_EQ(err.Message(), msg::kExifIndexOutOfRange);
  }
  EXPECT_THROW(e.ValueAt(-1), EIndexError);
}

TEST(ExifStore, SetAndDeleteActOnEveryLineOfTheName) {
  TExif e;
  e.ExifData().Add(u"Make=A");
  e.ExifData().Add(u"Model=M");
  e.ExifData().Add(u"Make=B");
  // SetValue removes every line of the name, in any case, then appends one new line after the
  // remaining lines, followed by the version line.
  ASSERT_TRUE(e.SetValue(u"make", u"C"));
  EXPECT_EQ(Lines(e), (std::vector<WideString>{u"Model=M", u"Make=C", u"ExifVersion=30,32,32,30"}));

  e.ExifData().Add(u"Make=D");
  // DeleteValue removes every Make line, C and D alike, and returns true. Once none are left it
  // returns false, as it does for an empty name.
  EXPECT_TRUE(e.DeleteValue(u"MAKE"));
  EXPECT_EQ(e.ValueOf(u"Make"), u"");
  EXPECT_FALSE(e.DeleteValue(u"Make"));
  EXPECT_FALSE(e.DeleteValue(u""));
  e.ExifData().Add(u"Software=");
  EXPECT_FALSE(e.DeleteValue(u"Software"));  // an empty value stays
  // Model, ExifVersion and the empty Software line remain.
  EXPECT_EQ(e.Count(), 3);
}

TEST(ExifStore, VerifyDropsEveryBadLineAndKeepsTheRest) {
  TExif e;
  for (const char16_t* line :
       {u"XResolution=72", u"Make=X", u"XPTitle=65,0,66,0", u"YResolution=abc/1", u"ISOSpeedRatings=100,200",
        u"Orientation=1/2", u"SubjectArea=1,2", u"ExifVersion=zz", u"GainControl=1", u"Contrast=x",
        u"Unknown=whatever", u"GPSLatitude=1/1,2/1,3/1"})
    e.ExifData().Add(line);
  // XResolution=72 and YResolution=abc/1 are dropped as bad rationals, and Orientation=1/2 and
  // Contrast=x as bad integers. Names missing from the table stay, and all kept lines keep their
  // order.
  e.VerifyExifData();
  EXPECT_EQ(Lines(e), (std::vector<WideString>{u"Make=X", u"XPTitle=65,0,66,0", u"ISOSpeedRatings=100,200",
                                               u"SubjectArea=1,2", u"ExifVersion=zz", u"GainControl=1",
                                               u"Unknown=whatever", u"GPSLatitude=1/1,2/1,3/1"}));
}

TEST(ExifStore, UserComment) {
  TExif e;
  // "Hi" is stored as an eight-byte prefix followed by the text's bytes, all as two-digit hex.
  e.WriteUserComment(u"Hi");
  EXPECT_EQ(e.ValueOf(u"UserComment"), u"41,53,43,49,49,00,00,00,48,69");
  EXPECT_EQ(e.ReadUserComment(), u"Hi");

  // Text beyond ASCII takes a different eight-byte prefix, written in lower-case hex, followed by
  // two-byte units.
  e.WriteUserComment(u"\u65e5\u672c \u00e9");
  EXPECT_EQ(e.ValueOf(u"UserComment").substr(0, 24), u"55,4e,49,43,4f,44,45,00,");
  EXPECT_EQ(e.ReadUserComment(), u"\u65e5\u672c \u00e9");  // the lower-case prefix is recognised

  e.ExifData().Clear();
  // After the prefix the bytes pair into two-byte units; the eleventh byte has no partner, leaving
  // only "A".
  e.ExifData().Add(u"UserComment=55,4E,49,43,4F,44,45,00,41,00,42");  // odd last byte ignored
  EXPECT_EQ(e.ReadUserComment(), u"A");
  e.ExifData().Clear();
  e.ExifData().Add(u"UserComment=4A,49,53,00,00,00,00,00,41,42");  // JIS: not decoded
  EXPECT_EQ(e.ReadUserComment(), u"");
  e.ExifData().Clear();
  // A prefix with nothing after it reads as empty.
  e.ExifData().Add(u"UserComment=41,53,43,49,49,00,00,00,");
  EXPECT_EQ(e.ReadUserComment(), u"");
}

TEST(ExifStore, XPInfo) {
  TExif e;
  // XP text is stored as the decimal bytes of its two-byte units, low byte first, so "A" is
  // "65,0". ReadXPInfo matches the name in any case.
  e.WriteXPInfo(u"XPTitle", u"A");
  EXPECT_EQ(e.ValueOf(u"XPTitle"), u"65,0");
  EXPECT_EQ(e.ReadXPInfo(u"xptitle"), u"A");
  // Empty text leaves the earlier value in place.
  e.WriteXPInfo(u"XPTitle", u"");
  EXPECT_EQ(e.ReadXPInfo(u"XPTitle"), u"A");
  // A character above the 16-bit range survives the round trip as a surrogate pair.
  e.WriteXPInfo(u"XPAuthor", u"\u00e9\u4e2d\U0001F600");
  EXPECT_EQ(e.ReadXPInfo(u"XPAuthor"), u"\u00e9\u4e2d\U0001F600");
  // A name outside the XP tags is neither written nor read.
  e.WriteXPInfo(u"Make", u"no");
  EXPECT_EQ(e.ValueOf(u"Make"), u"");
  EXPECT_EQ(e.ReadXPInfo(u"Make"), u"");

  e.ExifData().Clear();
  e.ExifData().Add(u"XPSubject=72,0,105,0,0,0,7");  // a terminating zero pair, an odd last byte
  EXPECT_EQ(e.ReadXPInfo(u"XPSubject"), WideString(u"Hi\0", 3));
}

TEST(ExifStore, AssignCopiesLinesAndSwitch) {
  TExif a, b;
  a.SetValue(u"Make", u"X");
  a.ConvertUTF8 = false;
  a.HasThumbnail = true;
  b.SetValue(u"Model", u"Y");
  // Assign copies the lines and ConvertUTF8, but b's HasThumbnail stays false.
  b.Assign(a);
  EXPECT_EQ(Lines(b), Lines(a));
  EXPECT_FALSE(b.ConvertUTF8);
  EXPECT_FALSE(b.HasThumbnail);
  // Clear empties the lines but keeps ConvertUTF8.
  b.Clear();
  EXPECT_EQ(b.Count(), 0);
  EXPECT_FALSE(b.ConvertUTF8);
}
