// EXIF we write checked by exiftool, and EXIF exiftool writes read by us.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "metadata/exif.h"
#include "platform/core/strings.h"
#include "tests/platform/graphics/jpeg_testing.h"
#include "tests/support/testing.h"

using namespace vl;
using Bytes = std::vector<uint8_t>;

namespace {

// A small grey JPEG made with libjpeg (SOI, the JFIF APP0, then the image).
Bytes MakeJpeg(int width, int height) { return vltest::LibjpegFlat(width, height, JCS_GRAYSCALE, {128}, false); }

// The JPEG with an APP1 segment holding the payload, placed after the JFIF APP0.
Bytes WithApp1(const Bytes& jpeg, const Bytes& payload) {
  // The APP0 length at bytes 4 and 5 counts itself but not its marker, so the insertion point is 2
  // for SOI plus 2 for the marker plus that length; a JFIF APP0 of length 16 gives 20. The JPEG
  // must start with SOI and then APP0.
  const size_t at = 4 + ((jpeg[4] << 8) | jpeg[5]);  // after SOI and APP0
  Bytes out(jpeg.begin(), jpeg.begin() + ptrdiff_t(at));
  // The segment length counts its own two bytes and must fit in the two bytes written, so the
  // payload can be at most 65533 bytes, the bound the first test asserts.
  const size_t len = payload.size() + 2;
  out.insert(out.end(), {0xFF, 0xE1, uint8_t(len >> 8), uint8_t(len)});
  out.insert(out.end(), payload.begin(), payload.end());
  out.insert(out.end(), jpeg.begin() + ptrdiff_t(at), jpeg.end());
  return out;
}

// The payload of the first APP1 EXIF segment of a JPEG.
Bytes ExifPayload(const Bytes& jpeg) {
  // Start after SOI and walk the marker segments by their lengths, stopping at SOS (0xDA), after
  // which image data with no length fields follows, or at a byte that is not 0xFF.
  size_t p = 2;
  while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF && jpeg[p + 1] != 0xDA) {
    const size_t len = size_t((jpeg[p + 2] << 8) | jpeg[p + 3]);
    // Only the first four payload bytes are compared with "Exif". The segment returned runs from
    // the "Exif" head to the segment's end, so the reader is fed the head too.
    if (jpeg[p + 1] == 0xE1 && len > 8 && std::equal(jpeg.begin() + ptrdiff_t(p + 4), jpeg.begin() + ptrdiff_t(p + 8), "Exif"))
      return Bytes(jpeg.begin() + ptrdiff_t(p + 4), jpeg.begin() + ptrdiff_t(p + 2 + len));
    p += 2 + len;
  }
  // Empty when no EXIF APP1 comes before SOS; the caller asserts non-empty.
  return {};
}

// exiftool's reading of a file: "Group:Tag" -> numeric or raw value.
std::map<std::string, std::string> Exiftool(const std::string& path) {
  // -n prints numeric values, -a keeps duplicate tags, -G1 gives the "IFD0"-style group names, and
  // -args prints lines of the form "-Group:Tag=value".
  const auto r = vltest::Run("exiftool -n -a -G1 -args -charset UTF8 " + vltest::Quote(path), false);
  EXPECT_EQ(r.status, 0) << r.output;
  std::map<std::string, std::string> values;
  std::istringstream in(r.output);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    // The split is at the first '=', so "-IFD0:Make=Velmora Cam" gives key "IFD0:Make" and value
    // "Velmora Cam", and an '=' inside a value stays. A tag repeated under the same key keeps its
    // last line.
    if (line.size() > 1 && line[0] == '-' && eq != std::string::npos) values[line.substr(1, eq - 1)] = line.substr(eq + 1);
  }
  return values;
}

// exiftool's validation warnings about the structure of the EXIF block. Minor ones (tags outside
// the standard) and the tags a camera file should carry are left out, since they follow from the
// record's content; a value at an odd offset is kept, since TIFF asks for word boundaries.
std::string StructureWarnings(const std::string& path) {
  const auto r = vltest::Run("exiftool -validate -warning -a -s " + vltest::Quote(path), false);
  std::istringstream in(r.output);
  std::string line, kept;
  while (std::getline(in, line))
    if (line.rfind("Warning", 0) == 0 &&
        (line.find("[minor]") == std::string::npos || line.find("Odd offset") != std::string::npos) &&
        line.find("Missing required") == std::string::npos)
      kept += line + "\n";
  return kept;
}

// strtod yields 0 for an empty string, so a key missing from the map is compared as 0.
double Number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Items are "n/d" strings separated by commas, each divided by 1, 60, then 3600. For example,
// "48/1,51/1,2376/100" gives 48 + 0.85 + 0.0066 = 48.8566.
double RationalListValue(const WideString& value, int items) {
  // Degrees, minutes and seconds as one number.
  double total = 0, scale = 1;
  size_t start = 0;
  for (int i = 0; i < items; ++i) {
    // For the last item find returns npos, so substr takes the rest of the string.
    const size_t comma = value.find(u',', start);
    const WideString item = value.substr(start, comma - start);
    const size_t slash = item.find(u'/');
    total += StrToFloat(item.substr(0, slash)) / StrToFloat(item.substr(slash + 1)) / scale;
    scale *= 60;
    start = comma + 1;
  }
  return total;
}

void FillThumbnail(TEXIFThumbnail& t, const Bytes& jpeg) {
  t.Clear();
  // The tag lines below are "Name=value" text entries for IFD1, and the length line states the
  // JPEG's byte count.
  t.ThumbnailImage().WriteBytes(jpeg);
  for (const WideString& l : {WideString(u"Compression=6"), WideString(u"Orientation=1"), WideString(u"XResolution=72/1"),
                              WideString(u"YResolution=72/1"), WideString(u"ResolutionUnit=2"),
                              WideString(u"JpegInterchangeFormat=0"),
                              u"JpegInterchangeFormatLength=" + IntToStr(int64_t(jpeg.size()))})
    t.TagData().Add(l);
  // Seven matches the number of tag lines added above.
  t.SetIFDCount(7);
}

}  // namespace

TEST(InteropExif, ExiftoolReadsWhatWeWrite) {
  REQUIRE_TOOL("exiftool");
  TExif e;
  struct Set { const char16_t* name; const char16_t* value; };
  for (const Set& s : {Set{u"Make", u"Velmora Cam"}, Set{u"Model", u"V, 1"}, Set{u"Orientation", u"6"},
                       Set{u"XResolution", u"300"}, Set{u"YResolution", u"72.5"}, Set{u"ResolutionUnit", u"2"},
                       Set{u"Artist", u"J\u00fcrgen \u65e5\u672c"}, Set{u"DateTime", u"2024:02:29 13:45:10"},
                       Set{u"ExposureTime", u"0.004"}, Set{u"FNumber", u"2.8"}, Set{u"ISOSpeedRatings", u"400"},
                       Set{u"ExposureBiasValue", u"-1/3"}, Set{u"DateTimeOriginal", u"2024:02:28 01:02:03"},
                       Set{u"ComponentsConfiguration", u"01 02 03 00"}, Set{u"TimeZoneOffset", u"-2"},
                       Set{u"GPSLatitudeRef", u"N"}, Set{u"GPSLatitude", u"51/1 30/1 0/1"},
                       Set{u"GPSLongitudeRef", u"W"}, Set{u"GPSLongitude", u"0 7 30"}, Set{u"GPSAltitude", u"100.5"}})
    ASSERT_TRUE(e.SetValue(s.name, s.value)) << U8(s.name);
  e.WriteUserComment(u"Hello, world");
  e.WriteXPInfo(u"XPTitle", u"Titel \u00fc \u4e2d");
  e.VerifyExifData();
  // Twenty values, the comment and the title make 22 entries. The other two are expected to come
  // from VerifyExifData, as the ExifVersion and GPSVersionID checks below show.
  ASSERT_EQ(e.Count(), 24);

  const Bytes thumb = MakeJpeg(16, 12);
  TEXIFThumbnail t;
  FillThumbnail(t, thumb);
  e.HasThumbnail = true;
  TMemoryStream app1;
  uint8_t n;
  int64_t next;
  // 65533 is the largest payload an APP1 segment can carry, as WithApp1 adds 2 to it for the
  // length field.
  const int64_t size = e.GetOutput(app1, false, 0, n, next, t);
  ASSERT_LE(size, 65533);

  vltest::TempDir dir;
  const std::string path = dir.file("ours.jpg");
  // The main image is 32x24 so that it differs from the 16x12 thumbnail whose bytes are compared
  // below.
  vltest::WriteBytes(path, WithApp1(MakeJpeg(32, 24), app1.Bytes()));
  auto v = Exiftool(path);
  EXPECT_EQ(v["File:ExifByteOrder"], "II");
  EXPECT_EQ(v["IFD0:Make"], "Velmora Cam");
  EXPECT_EQ(v["IFD0:Model"], "V, 1");
  EXPECT_EQ(v["IFD0:Orientation"], "6");
  EXPECT_EQ(v["IFD0:XResolution"], "300");
  EXPECT_EQ(v["IFD0:YResolution"], "72.5");
  EXPECT_EQ(v["IFD0:Artist"], "J\u00fcrgen \u65e5\u672c");
  EXPECT_EQ(v["IFD0:ModifyDate"], "2024:02:29 13:45:10");
  EXPECT_EQ(v["IFD0:XPTitle"], "Titel \u00fc \u4e2d");
  EXPECT_EQ(v["ExifIFD:ExifVersion"], "0220");
  EXPECT_EQ(v["ExifIFD:ExposureTime"], "0.004");
  EXPECT_EQ(v["ExifIFD:FNumber"], "2.8");
  EXPECT_EQ(v["ExifIFD:ISO"], "400");
  // Compared by value, since the decimal digits exiftool prints for -1/3 are not pinned here.
  EXPECT_NEAR(Number(v["ExifIFD:ExposureCompensation"]), -1.0 / 3, 1e-9);
  EXPECT_EQ(v["ExifIFD:DateTimeOriginal"], "2024:02:28 01:02:03");
  // The value was set as hex bytes "01 02 03 00", and with -n exiftool lists the byte values.
  EXPECT_EQ(v["ExifIFD:ComponentsConfiguration"], "1 2 3 0");
  EXPECT_EQ(v["ExifIFD:TimeZoneOffset"], "-2");
  EXPECT_EQ(v["ExifIFD:UserComment"], "Hello, world");
  EXPECT_EQ(v["GPS:GPSVersionID"], "2 2 0 0");
  EXPECT_EQ(v["GPS:GPSLatitudeRef"], "N");
  // The latitude "51/1 30/1 0/1" is 51 + 30/60 = 51.5 degrees.
  EXPECT_NEAR(Number(v["GPS:GPSLatitude"]), 51.5, 1e-9);
  EXPECT_EQ(v["GPS:GPSLongitudeRef"], "W");
  // The longitude "0 7 30" is 0 + 7/60 + 30/3600 = 0.125 degrees.
  EXPECT_NEAR(Number(v["GPS:GPSLongitude"]), 0.125, 1e-9);
  EXPECT_EQ(v["GPS:GPSAltitude"], "100.5");
  EXPECT_EQ(v["IFD1:Compression"], "6");
  EXPECT_EQ(v["IFD1:ThumbnailLength"], std::to_string(thumb.size()));

  // -b writes the thumbnail's raw bytes to the output. A byte-for-byte match needs the IFD1 offset
  // and length we wrote to frame the thumbnail exactly.
  const auto extracted = vltest::Run("exiftool -b -ThumbnailImage " + vltest::Quote(path), false);
  EXPECT_EQ(Bytes(extracted.output.begin(), extracted.output.end()), thumb);
  EXPECT_EQ(StructureWarnings(path), "");
}

TEST(InteropExif, WeReadWhatExiftoolWrites) {
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  const std::string path = dir.file("theirs.jpg"), thumbPath = dir.file("thumb.jpg");
  const Bytes thumb = MakeJpeg(16, 12);
  vltest::WriteBytes(path, MakeJpeg(32, 24));
  vltest::WriteBytes(thumbPath, thumb);
  const auto r = vltest::Run(
      "exiftool -q -overwrite_original -charset UTF8 -Make='ExifTool Cam' -Orientation#=8 -XResolution=96 "
      "-ExposureTime=1/125 -FNumber=4 -ISO=200 -ExposureCompensation=-0.5 -GainControl#=2 -UserComment=Hello "
      "-XPTitle='Gr\u00fc\u00dfe' -GPSLatitude=48.8566 -GPSLatitudeRef=N -GPSAltitude=35 "
      "'-DateTimeOriginal=2020:01:02 03:04:05' -Artist='J\u00fcrgen' -ExifVersion=0231 "
      "'-ThumbnailImage<=" + thumbPath + "' " + vltest::Quote(path));
  ASSERT_EQ(r.status, 0) << r.output;
  const Bytes payload = ExifPayload(vltest::ReadBytes(path));
  ASSERT_FALSE(payload.empty());

  TExif e;
  // The stream starts at the "Exif" head, and isExif reports whether the reader accepted it.
  TBEMemoryStream s(payload);
  bool isExif = false;
  e.ReadFromStream(s, isExif, false);
  ASSERT_TRUE(isExif);
  EXPECT_TRUE(s.IsBigEndian);  // exiftool writes new EXIF big-endian
  EXPECT_EQ(e.ValueOf(u"Make"), u"ExifTool Cam");
  EXPECT_EQ(e.ValueOf(u"Orientation"), u"8");
  // Rationals are read back as "n/d" text, so 96 becomes "96/1" and -0.5 becomes "-1/2".
  EXPECT_EQ(e.ValueOf(u"XResolution"), u"96/1");
  EXPECT_EQ(e.ValueOf(u"ExposureTime"), u"1/125");
  EXPECT_EQ(e.ValueOf(u"FNumber"), u"4/1");
  EXPECT_EQ(e.ValueOf(u"ISOSpeedRatings"), u"200");
  EXPECT_EQ(e.ValueOf(u"ExposureBiasValue"), u"-1/2");
  EXPECT_EQ(e.ValueOf(u"GainControl"), u"2");
  // The UNDEFINED ExifVersion bytes are listed in hex, one per character of "0231".
  EXPECT_EQ(e.ValueOf(u"ExifVersion"), u"30,32,33,31");
  EXPECT_EQ(e.ValueOf(u"DateTimeOriginal"), u"2020:01:02 03:04:05");
  EXPECT_EQ(e.ValueOf(u"Artist"), u"J\u00fcrgen");
  EXPECT_EQ(e.ValueOf(u"GPSLatitudeRef"), u"N");
  // exiftool stores 48.8566 as three rationals whose split into minutes and seconds is not pinned,
  // so the sum is compared by value.
  EXPECT_NEAR(RationalListValue(e.ValueOf(u"GPSLatitude"), 3), 48.8566, 1e-6);
  EXPECT_EQ(e.ValueOf(u"GPSAltitude"), u"35/1");
  EXPECT_EQ(e.ReadUserComment(), u"Hello");
  WideString title = e.ReadXPInfo(u"XPTitle");
  if (!title.empty() && title.back() == u'\0') title.pop_back();  // the file's terminating zero
  EXPECT_EQ(title, u"Gr\u00fc\u00dfe");

  TExif thumbOnly;
  // A separate reader with a fresh stream from the head, set to collect the thumbnail into t.
  thumbOnly.ReadingThumbnail = true;
  TEXIFThumbnail t;
  TBEMemoryStream s2(payload);
  thumbOnly.ReadFromStream(s2, isExif, false, t);
  EXPECT_TRUE(thumbOnly.HasThumbnail);
  EXPECT_EQ(t.ThumbnailImage().Bytes(), thumb);
  // The offset line reads back as 0, the same form FillThumbnail builds, so t can be passed
  // straight to GetOutput below.
  EXPECT_EQ(t.TagData().GetValues(u"JpegInterchangeFormat"), u"0");
  EXPECT_EQ(t.TagData().GetValues(u"JpegInterchangeFormatLength"), IntToStr(int64_t(thumb.size())));

  // Written back by us (after the pre-write check), exiftool finds the same values, GainControl
  // still a SHORT.
  auto before = Exiftool(path);
  e.VerifyExifData();
  e.HasThumbnail = true;
  TMemoryStream app1;
  uint8_t n;
  int64_t next;
  e.GetOutput(app1, false, 0, n, next, t);
  const std::string again = dir.file("again.jpg");
  vltest::WriteBytes(again, WithApp1(MakeJpeg(32, 24), app1.Bytes()));
  auto after = Exiftool(again);
  for (const char* key : {"IFD0:Make", "IFD0:Orientation", "IFD0:XResolution", "IFD0:Artist", "IFD0:XPTitle",
                          "ExifIFD:ExposureTime", "ExifIFD:FNumber", "ExifIFD:ISO", "ExifIFD:ExposureCompensation",
                          "ExifIFD:GainControl", "ExifIFD:UserComment", "ExifIFD:DateTimeOriginal",
                          "ExifIFD:ExifVersion", "GPS:GPSLatitude", "GPS:GPSLatitudeRef", "GPS:GPSAltitude",
                          "IFD1:ThumbnailLength"}) {
    // Without this check, a key missing from both maps would compare "" with "" and pass.
    EXPECT_FALSE(before[key].empty()) << key;
    EXPECT_EQ(after[key], before[key]) << key;
  }
  EXPECT_EQ(StructureWarnings(again), "");
}

TEST(InteropExif, TiffPageFormReadsInExiftool) {
  REQUIRE_TOOL("exiftool");
  // A 1x1 grey TIFF: header, the pixel at 8, the page directory at 10 with eight tags, then our
  // pointer entries, next-directory field and sub-directories.
  TMemoryStream f;
  // The header points at directory offset 10. The grey pixel 0x80 is at 8 with a pad byte at 9,
  // and bytes 10 and 11 begin the directory with a count of 8, patched below.
  f.WriteBytes(Bytes{'I', 'I', 42, 0, 10, 0, 0, 0, 0x80, 0, 8, 0});
  // ImageWidth, ImageLength, BitsPerSample, Compression, PhotometricInterpretation, StripOffsets
  // (8, the pixel), RowsPerStrip and StripByteCounts, each a SHORT with a count of 1.
  const uint16_t tags[8][2] = {{256, 1}, {257, 1}, {258, 8}, {259, 1}, {262, 1}, {273, 8}, {278, 1}, {279, 1}};
  for (const auto& t : tags) {
    f.WriteU16LE(t[0]);
    f.WriteU16LE(3);
    f.WriteU32LE(1);
    f.WriteU32LE(t[1]);
  }
  TExif e;
  ASSERT_TRUE(e.SetValue(u"ExposureTime", u"1/60"));
  ASSERT_TRUE(e.SetValue(u"GPSAltitude", u"12"));
  ASSERT_TRUE(e.SetValue(u"Make", u"not written here"));
  uint8_t n = 0;
  int64_t next = 0;
  // In the page form the writer appends its pointer entries at 12 + 8 * 12 = 108 and reports in n
  // how many it wrote.
  ASSERT_GT(e.GetOutput(f, true, f.Position(), n, next), 0);
  ASSERT_EQ(n, 2);
  // Only the low byte of the count is patched, giving 8 + 2 = 10 entries.
  f.Memory()[10] = uint8_t(8 + n);
  // The next-directory field follows the 10 entries: 12 + 120 = 132.
  EXPECT_EQ(next, 12 + 12 * 10);

  vltest::TempDir dir;
  const std::string path = dir.file("page.tif");
  vltest::WriteBytes(path, f.Bytes());
  auto v = Exiftool(path);
  EXPECT_EQ(v["IFD0:ImageWidth"], "1");
  EXPECT_NEAR(Number(v["ExifIFD:ExposureTime"]), 1.0 / 60, 1e-9);
  EXPECT_EQ(v["ExifIFD:ExifVersion"], "0220");
  EXPECT_EQ(v["GPS:GPSAltitude"], "12");
  EXPECT_EQ(v["GPS:GPSVersionID"], "2 2 0 0");
  // The page form leaves IFD0 tags such as Make unwritten; count is used so that no empty key is
  // inserted.
  EXPECT_EQ(v.count("IFD0:Make"), 0u);
}
