#include <gtest/gtest.h>

#include <algorithm>

#include "metadata/exif.h"
#include "metadata/exif_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "tests/metadata/exif_fixture.h"

using namespace vl;
using Bytes = std::vector<uint8_t>;

namespace {

uint16_t U16(const Bytes& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t U32(const Bytes& b, size_t at) { return uint32_t(U16(b, at)) | (uint32_t(U16(b, at + 2)) << 16); }

TExif ExifRecordOf(std::initializer_list<const char16_t*> lines) {
  TExif e;
  for (const char16_t* l : lines) e.ExifData().Add(l);
  return e;
}

Bytes WriteJpeg(TExif& e, TEXIFThumbnail* thumb = nullptr) {
  TMemoryStream out;
  uint8_t n = 99;
  int64_t next = -5;
  TEXIFThumbnail none;
  const int64_t size = e.GetOutput(out, false, 0, n, next, thumb ? *thumb : none);
  EXPECT_EQ(size, out.Size());
  EXPECT_EQ(n, 99);  // the TIFF out-values are not touched for JPEG
  EXPECT_EQ(next, -5);
  return out.Bytes();
}

// The entries of the directory at `at` (offsets count from the TIFF header at `base`).
struct Entry {
  uint16_t tag, type;
  uint32_t count, value;
};
std::vector<Entry> Entries(const Bytes& b, size_t base, size_t at) {
  std::vector<Entry> v;
  const uint16_t n = U16(b, base + at);
  for (size_t i = 0; i < n; ++i) {
    const size_t p = base + at + 2 + 12 * i;
    v.push_back(Entry{U16(b, p), U16(b, p + 2), U32(b, p + 4), U32(b, p + 8)});
  }
  return v;
}
uint32_t NextField(const Bytes& b, size_t base, size_t at) { return U32(b, base + at + 2 + 12 * U16(b, base + at)); }

std::vector<uint16_t> Tags(const std::vector<Entry>& es) {
  std::vector<uint16_t> t;
  for (const Entry& e : es) t.push_back(e.tag);
  return t;
}

}  // namespace

TEST(ExifWriter, OnlyMake) {
  TExif e = ExifRecordOf({u"Make=X"});
  const Bytes b = WriteJpeg(e);
  EXPECT_EQ(b, (Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,  // header
                      1, 0,                                                  // one entry
                      0x0F, 0x01, 2, 0, 2, 0, 0, 0, 'X', 0, 0, 0,            // Make, ASCII, 2, "X"
                      0, 0, 0, 0}));                                         // no next directory
}

TEST(ExifWriter, ExifPointerAndDirectories) {
  TExif only = ExifRecordOf({u"ExifVersion=30,32,32,30"});
  Bytes b = WriteJpeg(only);
  auto ifd0 = Entries(b, 6, 8);
  ASSERT_EQ(ifd0.size(), 1u);
  EXPECT_EQ(ifd0[0].tag, kExifIFDPointer);
  EXPECT_EQ(ifd0[0].value, 26u);
  auto exifDir = Entries(b, 6, 26);
  ASSERT_EQ(exifDir.size(), 1u);
  EXPECT_EQ(exifDir[0].tag, 36864);
  EXPECT_EQ(exifDir[0].value, 0x30323230u);  // "0220" in the entry

  TExif all = ExifRecordOf({u"GPSLatitudeRef=N", u"XPTitle=65,0,66,0,0,0", u"ExposureTime=1/250", u"Orientation=6",
                      u"XResolution=300/1", u"Make=Camera", u"GPSAltitude=10/1", u"ISOSpeedRatings=100"});
  b = WriteJpeg(all);
  ifd0 = Entries(b, 6, 8);
  EXPECT_EQ(Tags(ifd0), (std::vector<uint16_t>{271, 274, 282, kExifIFDPointer, kGPSIFDPointer, 40091}));
  // SHORT 6 in the entry followed by a zero value.
  EXPECT_EQ(ifd0[1].type, 3);
  EXPECT_EQ(ifd0[1].count, 1u);
  EXPECT_EQ(ifd0[1].value, 6u);
  // The IFD0 values start at 12 N + 14: first Make (7 bytes and a pad byte: every value starts
  // on a word boundary), then 300/1, then the XP bytes; the pointers stand in code order, before
  // the XP tag.
  EXPECT_EQ(ifd0[0].value, 12u * 6 + 14);
  EXPECT_EQ(ifd0[2].type, 5);
  EXPECT_EQ(ifd0[2].count, 1u);
  EXPECT_EQ(ifd0[2].value, 12u * 6 + 14 + 8);
  EXPECT_EQ(U32(b, 6 + ifd0[2].value), 300u);
  EXPECT_EQ(U32(b, 6 + ifd0[2].value + 4), 1u);
  EXPECT_EQ(ifd0[5].value, 12u * 6 + 14 + 8 + 8);  // XPTitle's bytes after 300/1
  const uint32_t exifAt = ifd0[3].value, gpsAt = ifd0[4].value;
  EXPECT_EQ(exifAt, 12u * 6 + 14 + 8 + 8 + 6);
  EXPECT_EQ(gpsAt, exifAt + 12 * 2 + 6);
  EXPECT_EQ(Tags(Entries(b, 6, exifAt)), (std::vector<uint16_t>{33434, 34855}));
  const auto gps = Entries(b, 6, gpsAt);
  EXPECT_EQ(Tags(gps), (std::vector<uint16_t>{1, 6}));
  // The values of both sub-directories follow the GPS directory: ExposureTime, then GPSAltitude.
  const uint32_t dataAt = gpsAt + 12 * 2 + 6;
  EXPECT_EQ(Entries(b, 6, exifAt)[0].value, dataAt);
  EXPECT_EQ(gps[1].value, dataAt + 8);
  EXPECT_EQ(b.size(), 6 + dataAt + 16u);
  EXPECT_EQ(NextField(b, 6, 8), 0u);
}

TEST(ExifWriter, GpsWithoutExif) {
  TExif e = ExifRecordOf({u"GPSVersionID=2,2,0,0", u"GPSLatitude=51/1,30/1,0/1"});
  TMemoryStream out;
  ASSERT_GT(e.GetOutput(out, true), 0);  // the PNG form: no identifier, no IFD1
  const Bytes b = out.Bytes();
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{'I', 'I', 42, 0}));
  const auto ifd0 = Entries(b, 0, 8);
  ASSERT_EQ(ifd0.size(), 1u);
  EXPECT_EQ(ifd0[0].tag, kGPSIFDPointer);
  EXPECT_EQ(ifd0[0].value, 26u);
  const auto gps = Entries(b, 0, 26);
  EXPECT_EQ(gps[1].value, 26u + 2 * 12 + 6);  // right after the GPS directory
}

// The image sizes are SHORT rows, but TIFF and EXIF let them be LONG: a size that needs more than
// 16 bits keeps 32 (a SHORT would hold its low 16 bits, 70000 reading 4464); one that fits stays
// SHORT, as does any other SHORT tag.
TEST(ExifWriter, ImageSizesTooLargeForAShortAreWrittenLong) {
  struct Case {
    const char16_t* line;
    const char* dir;
    uint16_t tag, type;
    uint32_t value;  // the entry's last four bytes, the value itself (a SHORT in the low half)
  };
  const Case cases[] = {
      {u"PixelXDimension=70000", "Exif", 0xA002, 4, 70000},
      {u"PixelYDimension=4294967295", "Exif", 0xA003, 4, 0xFFFFFFFF},
      {u"ImageWidth=65536", "IFD0", 256, 4, 65536},
      {u"ImageLength=65535", "IFD0", 257, 3, 65535},
      {u"Orientation=70000", "IFD0", 274, 3, 70000 & 0xFFFF},
  };
  for (const Case& c : cases) {
    TExif e = ExifRecordOf({c.line});
    const Bytes b = WriteJpeg(e);
    const std::vector<Entry> ifd0 = Entries(b, 6, 8);
    const std::vector<Entry> dir = std::string(c.dir) == "IFD0" ? ifd0 : Entries(b, 6, ifd0.back().value);
    ASSERT_EQ(dir.size(), 1u) << U8(c.line);
    EXPECT_EQ(dir[0].tag, c.tag) << U8(c.line);
    EXPECT_EQ(dir[0].type, c.type) << U8(c.line);
    EXPECT_EQ(dir[0].count, 1u) << U8(c.line);
    EXPECT_EQ(dir[0].value, c.value) << U8(c.line);
  }
}

// An ASCII tag of fixed count keeps the count when its text is shorter, an empty one included
// (readers flag a GPS reference of count 1); a tag of any count takes its text and the zero.
TEST(ExifWriter, AsciiTagsOfFixedCountKeepIt) {
  struct Case {
    const char16_t* line;
    Bytes value;
  };
  const Case cases[] = {
      {u"GPSLatitudeRef=", {0, 0}},
      {u"GPSLatitudeRef=N", {'N', 0}},
      {u"GPSDateStamp=2024", {'2', '0', '2', '4', 0, 0, 0, 0, 0, 0, 0}},
      {u"DateTime=", Bytes(20, 0)},
      {u"Make=", {0}},
      {u"Make=Cam", {'C', 'a', 'm', 0}},
  };
  for (const Case& c : cases) {
    TExif e = ExifRecordOf({c.line});
    TMemoryStream out;
    ASSERT_GT(e.GetOutput(out, false), 0) << U8(c.line);
    const exiftest::Parsed p = exiftest::Parse(Bytes(out.Bytes().begin() + 6, out.Bytes().end()));
    // The one ASCII entry, in IFD0 or the GPS directory.
    const exiftest::Parsed::Entry* entry = nullptr;
    for (const auto& [name, entries] : p.dirs)
      for (const auto& en : entries)
        if (en.type == 2) entry = &en;
    ASSERT_NE(entry, nullptr) << U8(c.line);
    EXPECT_EQ(entry->type, 2) << U8(c.line);
    EXPECT_EQ(entry->count, c.value.size()) << U8(c.line);
    EXPECT_EQ(entry->value, c.value) << U8(c.line);
  }
}

TEST(ExifWriter, BadLinesAreLeftOutWhole) {
  TExif e = ExifRecordOf({u"Orientation=1/2", u"XResolution=72", u"Make=M", u"YResolution=x/1", u"SubjectArea=1,a",
                    u"Unknown=1", u"=5", u"JpegInterchangeFormat=5", u"ResolutionUnit=2", u"ResolutionUnit=3"});
  const Bytes b = WriteJpeg(e);
  const auto ifd0 = Entries(b, 6, 8);
  EXPECT_EQ(Tags(ifd0), (std::vector<uint16_t>{271, 296}));
  EXPECT_EQ(ifd0[1].value, 2u);  // the first line of a tag wins
  EXPECT_EQ(b.size(), 6 + 8 + 2 + 24 + 4u);  // nothing else: "M" fits its entry

  TExif bad = ExifRecordOf({u"Orientation=x", u"FNumber=28"});
  TMemoryStream out;
  out.WriteBytes(Bytes{1, 2, 3});
  EXPECT_EQ(bad.GetOutput(out, false), 0);
  EXPECT_EQ(out.Bytes(), (Bytes{1, 2, 3}));  // nothing to write: the stream is untouched
}

TEST(ExifWriter, TiffForm) {
  TMemoryStream file;
  file.WriteBytes(Bytes(30, 0xEE));
  uint8_t n = 7;
  int64_t next = -1;
  TExif ifd0Only = ExifRecordOf({u"Make=X", u"Orientation=1"});
  EXPECT_EQ(ifd0Only.GetOutput(file, true, 30, n, next), 0);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(next, -1);
  EXPECT_EQ(file.Size(), 30);

  TExif e = ExifRecordOf({u"Make=X", u"ExposureTime=1/60", u"GPSAltitudeRef=0"});
  const int64_t size = e.GetOutput(file, true, 30, n, next);
  EXPECT_EQ(size, file.Size() - 30);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(next, 30 + 24);
  const Bytes b = file.Bytes();
  EXPECT_EQ(U16(b, 30), kExifIFDPointer);
  EXPECT_EQ(U32(b, 38), 30u + 24 + 4);  // file offsets
  EXPECT_EQ(U16(b, 42), kGPSIFDPointer);
  EXPECT_EQ(U32(b, 50), 58u + 18);
  EXPECT_EQ(U32(b, 54), 0u);
  EXPECT_EQ(Tags(Entries(b, 0, 58)), (std::vector<uint16_t>{33434}));
  EXPECT_EQ(Entries(b, 0, 58)[0].value, 76u + 18);
  EXPECT_EQ(U32(b, 94), 1u);
  EXPECT_EQ(U32(b, 98), 60u);

  TExif far = ExifRecordOf({u"ExposureTime=1/60"});
  EXPECT_THROW(far.GetOutput(file, true, 0xFFFFFFF0, n, next), EExifError);
}

TEST(ExifWriter, ThumbnailDirectory) {
  const Bytes jpeg{0xFF, 0xD8, 9, 9, 9, 9, 0xFF, 0xD9};
  TEXIFThumbnail t;
  for (const char16_t* l : {u"Compression=6", u"XResolution=72/1", u"JpegInterchangeFormat=0",
                            u"JpegInterchangeFormatLength=999", u"Orientation=1"})
    t.TagData().Add(l);
  t.SetIFDCount(4);  // the last line is not written
  t.ThumbnailImage().WriteBytes(jpeg);
  TExif e = ExifRecordOf({u"Make=X"});
  e.HasThumbnail = true;
  const Bytes b = WriteJpeg(e, &t);
  const uint32_t ifd1At = NextField(b, 6, 8);
  EXPECT_EQ(ifd1At, 8u + 18);
  const auto ifd1 = Entries(b, 6, ifd1At);
  EXPECT_EQ(Tags(ifd1), (std::vector<uint16_t>{259, 282, 513, 514}));
  EXPECT_EQ(ifd1[1].value, ifd1At + 2 + 4 * 12 + 4);  // its values after its next field
  EXPECT_EQ(ifd1[3].value, jpeg.size());              // the real size
  EXPECT_EQ(Bytes(b.begin() + 6 + ifd1[2].value, b.end()), jpeg);
  EXPECT_EQ(NextField(b, 6, ifd1At), 0u);

  // The PNG form never carries IFD1; a record whose thumbnail lines are fewer than its count
  // writes those it has.
  TMemoryStream png;
  e.GetOutput(png, true);
  EXPECT_EQ(NextField(png.Bytes(), 0, 8), 0u);
  t.SetIFDCount(60);
  EXPECT_EQ(Entries(WriteJpeg(e, &t), 6, ifd1At).size(), 5u);
  t.Clear();
  const Bytes empty = WriteJpeg(e, &t);
  EXPECT_EQ(Entries(empty, 6, NextField(empty, 6, 8)).size(), 0u);
}

// read(write(record)) gives the record back, in each container.
TEST(ExifWriter, RoundTrips) {
  const std::vector<std::vector<WideString>> records = {
      {u"Make=Canon", u"Model=EOS 5D", u"Orientation=6", u"XResolution=72/1", u"YResolution=300/7",
       u"ResolutionUnit=2", u"Software=Velmora", u"DateTime=2024:02:29 13:45:10", u"YCbCrSubSampling=2,1",
       u"ReferenceBlackWhite=0/1,255/1,128/1,255/1,128/1,255/1", u"ExposureTime=1/250", u"FNumber=28/10",
       u"ISOSpeedRatings=100,200,400", u"ExifVersion=30,32,32,30", u"ShutterSpeedValue=-5/2",
       u"ComponentsConfiguration=01,02,03,00", u"UserComment=41,53,43,49,49,00,00,00,48,69",
       u"SubjectArea=1,2,3,4", u"GainControl=1", u"TimeZoneOffset=-60", u"GPSVersionID=2,2,0,0",
       u"GPSLatitudeRef=N", u"GPSLatitude=51/1,30/1,1234/100", u"GPSAltitude=4294967295/1",
       u"GPSProcessingMethod=41,53,43,49,49,00,00,00,47,50,53"},
      {u"GPSDateStamp=2024:01:02", u"GPSDifferential=1"},
      {u"Artist=J\u00fcrgen \u65e5\u672c, \"quoted\"", u"ImageDescription=", u"Copyright=(c) 2024",
       u"XPTitle=65,0,66,0,0,0", u"XPComments=233,0"},
      {u"ExifVersion=30,32,32,30", u"OECF=00,01,02,03,04,05,06,07,08,FF"},
  };
  for (const auto& lines : records) {
    TExif src;
    for (const auto& l : lines) src.ExifData().Add(l);
    std::vector<WideString> want = lines;
    std::sort(want.begin(), want.end());

    for (int kind = 0; kind < 3; ++kind) {
      TBEMemoryStream s;
      uint8_t n = 0;
      int64_t next = 0;
      if (kind == 2) {  // a TIFF file: header, a page directory with one tag, then our entries
        s.WriteBytes(Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0, 1, 3, 0, 1, 0, 0, 0, 9, 0, 0, 0});
        src.GetOutput(s, true, s.Position(), n, next);
        s.Memory()[8] = uint8_t(1 + n);
        s.SetPosition(8);
      } else {
        src.GetOutput(s, kind == 1);
      }
      TExif back;
      bool isExif = false;
      back.ReadFromStream(s, isExif, kind == 2, kind == 1);
      EXPECT_TRUE(isExif);
      std::vector<WideString> got;
      for (int i = 0; i < back.Count(); ++i)
        if (kind != 2 || i > 0) got.push_back(back.ExifData().GetItem(i));
      std::vector<WideString> expected = want;
      if (kind == 2)  // IFD0 tags are the page writer's business in a TIFF file
        std::erase_if(expected, [](const WideString& l) {
          const auto* row = TExif::FindLookup(l.substr(0, l.find(u'=')));
          return row && row->TagType == ttTIFF;
        });
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected) << "container " << kind << ", first line " << U8(lines[0]);
    }
  }
}

TEST(ExifWriter, ThumbnailRoundTrip) {
  TExif src;
  src.ExifData().Add(u"Make=X");
  src.HasThumbnail = true;
  TEXIFThumbnail t;
  const Bytes jpeg{0xFF, 0xD8, 1, 2, 3, 4, 5, 0xFF, 0xD9};
  for (const char16_t* l : {u"Compression=6", u"Orientation=1", u"XResolution=72/1", u"YResolution=72/1",
                            u"ResolutionUnit=2", u"JpegInterchangeFormat=0", u"JpegInterchangeFormatLength=9"})
    t.TagData().Add(l);
  t.SetIFDCount(7);
  t.ThumbnailImage().WriteBytes(jpeg);
  TBEMemoryStream s;
  uint8_t n;
  int64_t next;
  src.GetOutput(s, false, 0, n, next, t);

  TExif back;
  back.ReadingThumbnail = true;
  TEXIFThumbnail got;
  bool isExif = false;
  back.ReadFromStream(s, isExif, false, got);
  EXPECT_TRUE(back.HasThumbnail);
  EXPECT_EQ(got.IFDCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(got.TagData().GetItem(i), t.TagData().GetItem(i));
  EXPECT_EQ(got.ThumbnailImage().Bytes(), jpeg);
}
