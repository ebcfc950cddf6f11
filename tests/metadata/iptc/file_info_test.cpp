#include "metadata/iptc/file_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "platform/core/datetime.h"
#include "platform/core/strings.h"
#include "tests/metadata/iptc/record_two_kinds_testing.h"

using namespace vl;

namespace {

TApp14Segment Resources(std::initializer_list<std::pair<uint8_t, WideString>> datasets) {
  TApp14Segment s;
  TBIMSegment& r = s.AddBIMSegment();
  r.SegmentType = {4, 4};
  for (const auto& [number, text] : datasets) {
    TSegmentData& d = r.AddSegment();
    d.DataSetNumber = number;
    d.Text = text;
  }
  return s;
}

TFileInfo FromDatasets(std::initializer_list<std::pair<uint8_t, WideString>> datasets) {
  TFileInfo f;
  f.ReadFromAPP14(Resources(datasets));
  return f;
}

std::vector<uint8_t> Saved(const TFileInfo& f) {
  TMemoryStream s;
  f.SaveToStream(s);
  return s.Bytes();
}

TFileInfo Loaded(const std::vector<uint8_t>& bytes) {
  TFileInfo f;
  TMemoryStream s(bytes);
  f.LoadFromStream(s);
  return f;
}

}  // namespace

TEST(FileInfo, DatasetsFillFields) {
  struct Case {
    const char* name;
    TFileInfo info;
    std::function<void(const TFileInfo&)> check;
  };
  const Case cases[] = {
      {"first caption, last edit status",
       FromDatasets({{120, u"one"}, {120, u"two"}, {7, u"a"}, {7, u"b"}}),
       [](const TFileInfo& f) {
         EXPECT_EQ(f.Caption, u"one");
         EXPECT_EQ(f.EditStatus, u"b");
       }},
      {"dates", FromDatasets({{55, u"20230315"}, {30, u"20230230"}, {47, u"2023ab01"}}),
       [](const TFileInfo& f) {
         EXPECT_EQ(f.DateCreated, EncodeDate(2023, 3, 15));
         EXPECT_EQ(f.DateReleased, 0);
         EXPECT_EQ(f.ReferenceDate, 0);
       }},
      {"times, urgency, lists, custom fields and E7",
       FromDatasets({{60, u"143000+0100"}, {10, u"261"}, {25, u"k1"}, {25, u"k2"}, {20, u"s"}, {219, u"c20"},
                     {231, u"e7"}, {0, u"\x00\x02"}}),
       [](const TFileInfo& f) {
         EXPECT_EQ(f.TimeCreated, EncodeTime(14, 30, 0, 0));
         EXPECT_EQ(f.TimeCreatedZone, 60);
         EXPECT_EQ(f.Urgency, 5);
         EXPECT_EQ(f.Keywords, (TStringList{u"k1", u"k2"}));
         EXPECT_EQ(f.SupplementalCategories, (TStringList{u"s"}));
         EXPECT_EQ(f.CustomField(20), u"c20");
         EXPECT_EQ(f.E7, u"e7");
       }},
      {"urgency that is no number", FromDatasets({{10, u"x"}}), [](const TFileInfo& f) { EXPECT_EQ(f.Urgency, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(c.info);
  }
}

TEST(FileInfo, EmptyFirstIptcResourceEndsTheRead) {
  TApp14Segment s;
  s.AddBIMSegment().SegmentType = {4, 4};
  TBIMSegment& url = s.AddBIMSegment();
  url.SegmentType = {4, 11};
  url.SegmentText = u"http://x";
  TBIMSegment& flag = s.AddBIMSegment();
  flag.SegmentType = {4, 10};
  flag.SegmentText = u"\x01";
  TFileInfo f;
  f.ReadFromAPP14(s);
  EXPECT_EQ(f.ImageURL, u"");
  EXPECT_FALSE(f.CopyrightFlag);
  s.GetBIMSegment(0).AddSegment().DataSetNumber = 0;
  f.ReadFromAPP14(s);
  EXPECT_EQ(f.ImageURL, u"http://x");
  EXPECT_TRUE(f.CopyrightFlag);
}

TEST(FileInfo, WriteOrderAndRoundTrip) {
  TFileInfo f;
  f.Caption = u"cap";
  f.ObjectName = u"title";
  f.EditStatus = u"es";
  f.CustomField(1) = u"c1";
  f.ImageNotes = u"notes";
  f.E8 = u"never written";
  f.DateCreated = EncodeDate(987, 6, 5);
  f.TimeCreated = 0;  // midnight without a date: no dataset 60
  f.TimeReleased = EncodeTime(9, 8, 7, 0);
  f.Keywords = {u"a", u"b"};
  f.Urgency = 5;
  f.ImageURL = u"http://u";
  f.CopyrightFlag = true;
  const TApp14Segment s = f.WriteToApp14();
  EXPECT_EQ(s.IDString, u"Photoshop 3.0");
  ASSERT_EQ(s.BIMCount(), 3);
  EXPECT_EQ(s.GetBIMSegment(1).IDString, u"Image URL");
  EXPECT_EQ(s.GetBIMSegment(2).IDString, u"Copyright Flag");
  std::vector<int> numbers;
  for (const TSegmentData& d : s.GetBIMSegment(0).Items()) numbers.push_back(d.DataSetNumber);
  EXPECT_EQ(numbers, (std::vector<int>{0, 120, 5, 7, 200, 230, 55, 35, 25, 25, 10}));
  EXPECT_EQ(s.GetBIMSegment(0).GetItem(6).Text, u"09870605");
  EXPECT_EQ(s.GetBIMSegment(0).GetItem(7).Text, u"090807+0000");  // IIM: HHMMSS and the zone
  EXPECT_EQ(s.GetBIMSegment(0).GetItem(10).Text, u"5");

  // Through the bytes of an APP13 segment and back.
  TMemoryStream out;
  s.GetOutput(out);
  TApp14Segment parsed;
  parsed.ReadSegment(std::span<const uint8_t>(out.Bytes()).subspan(4));
  TFileInfo back;
  back.ReadFromAPP14(parsed);
  TFileInfo expected = f;
  expected.E8.clear();
  EXPECT_TRUE(back == expected);
}

TEST(FileInfo, TimeZones) {
  // Read with the time: minutes east of UTC.
  const std::pair<const char16_t*, int> zones[] = {
      {u"143000+0100", 60},   {u"14:30:00-05:30", -330}, {u"143000", 0},        {u"143000+2400", 0},
      {u"143000+01", 0},      {u"143000+01000", 0},      {u"143000+0a00", 0},   {u"235959-1200", -720},
      {u"14.30.00+0545", 345}};
  for (const auto& [text, minutes] : zones) EXPECT_EQ(IPTCTimeZone(text), minutes) << U8(text);

  // Written as IIM asks: HHMMSS, then the sign and HHMM of the zone, 11 bytes.
  TFileInfo f;
  f.TimeCreated = EncodeTime(14, 30, 5, 0);
  f.TimeCreatedZone = -330;
  f.TimeReleased = EncodeTime(9, 0, 0, 0);
  const TApp14Segment s = f.WriteToApp14();
  const TSegmentList& d = s.GetBIMSegment(0).Items();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1].DataSetNumber, 60);
  EXPECT_EQ(d[1].Text, u"143005-0530");
  EXPECT_EQ(d[2].DataSetNumber, 35);
  EXPECT_EQ(d[2].Text, u"090000+0000");
  TFileInfo back;
  back.ReadFromAPP14(s);
  EXPECT_EQ(back.TimeCreated, f.TimeCreated);
  EXPECT_EQ(back.TimeCreatedZone, -330);
}

TEST(FileInfo, TextsAreLatin1WhenTheyFitAndUtf8Otherwise) {
  TFileInfo latin;
  latin.City = u"Z\u00fcrich";
  latin.Keywords = {u"caf\u00e9"};
  const TApp14Segment a = latin.WriteToApp14();
  EXPECT_EQ(a.GetBIMSegment(0).CodedCharacterSet, u"");
  TMemoryStream bytesA;
  a.GetBIMSegment(0).WriteData(bytesA);
  // No 1:90; "Zürich" with the single byte FC.
  const std::vector<uint8_t> zurich = {0x1C, 2, 90, 0, 6, 'Z', 0xFC, 'r', 'i', 'c', 'h'};
  EXPECT_NE(std::search(bytesA.Bytes().begin(), bytesA.Bytes().end(), zurich.begin(), zurich.end()),
            bytesA.Bytes().end());
  const std::vector<uint8_t> charset = {0x1C, 1, 90};
  EXPECT_EQ(std::search(bytesA.Bytes().begin(), bytesA.Bytes().end(), charset.begin(), charset.end()),
            bytesA.Bytes().end());

  TFileInfo wide = latin;
  wide.Keywords.Add(u"\u0141\u00f3d\u017a");  // "Łódź": beyond Latin-1
  const TApp14Segment b = wide.WriteToApp14();
  EXPECT_EQ(b.GetBIMSegment(0).CodedCharacterSet, u"\x1B%G");
  TMemoryStream bytesB;
  b.GetBIMSegment(0).WriteData(bytesB);
  // 1:90 "ESC % G" first, then every text in UTF-8.
  const std::vector<uint8_t> head = {0x1C, 1, 90, 0, 3, 0x1B, '%', 'G', 0x1C, 2, 0, 0, 2, 0, 2};
  EXPECT_EQ(std::vector<uint8_t>(bytesB.Bytes().begin() + 4, bytesB.Bytes().begin() + 4 + std::ptrdiff_t(head.size())),
            head);
  const std::vector<uint8_t> zurichUtf8 = {0x1C, 2, 90, 0, 7, 'Z', 0xC3, 0xBC, 'r', 'i', 'c', 'h'};
  const std::vector<uint8_t> lodz = {0x1C, 2, 25, 0, 7, 0xC5, 0x81, 0xC3, 0xB3, 'd', 0xC5, 0xBA};
  for (const auto* part : {&zurichUtf8, &lodz})
    EXPECT_NE(std::search(bytesB.Bytes().begin(), bytesB.Bytes().end(), part->begin(), part->end()),
              bytesB.Bytes().end());

  // And read back whole, through an APP13 segment and through the FFO stream.
  TMemoryStream segment;
  b.GetOutput(segment);
  TApp14Segment parsed;
  parsed.ReadSegment(segment.Span().subspan(4));
  TFileInfo back;
  back.ReadFromAPP14(parsed);
  EXPECT_EQ(back.Keywords, wide.Keywords);
  EXPECT_EQ(back.City, wide.City);
  TFileInfo ffo = Loaded(Saved(wide));
  EXPECT_EQ(ffo.Keywords, wide.Keywords);
}

TEST(FileInfo, MarkedStates) {
  TFileInfo f;
  f.SetMarkedDefined(true);
  EXPECT_EQ(f.MarkedString, u"False");
  f.SetMarked(true);
  EXPECT_TRUE(f.MarkedDefined());
  f.SetMarkedDefined(false);
  EXPECT_EQ(f.MarkedString, u"");
}

TEST(FfoStream, HeaderUrlAndDatasets) {
  TFileInfo f;
  f.ImageURL = u"abc";
  f.CopyrightFlag = true;
  f.Caption = u"Caption";
  const std::vector<uint8_t> bytes = Saved(f);
  const std::vector<uint8_t> head = {0xAA, 1, 1, 0, 0, 0, 4, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0x1C, 2, 0, 0, 2, 0, 2};
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(head.size())), head);
  TFileInfo back = Loaded(bytes);
  f.HasFileInfo = true;
  EXPECT_TRUE(back == f);
}

TEST(FfoStream, ShortStreamsAndFailures) {
  const TFileInfo nine = Loaded({0xAA, 1, 1, 0, 0, 0, 1, 0, 0});
  EXPECT_TRUE(nine.CopyrightFlag);
  EXPECT_FALSE(nine.HasFileInfo);

  TFileInfo f;
  f.Caption = u"kept";
  for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{0xAA, 1, 1, 0, 0, 0, 1, 0},
                                          std::vector<uint8_t>{0xAA, 1, 0, 0, 0, 0, 5, 0, 'a', 0},
                                          std::vector<uint8_t>{0xAA, 1, 0, 0, 0, 0, 1, 0, 0, 0x1C, 2, 120, 0, 9}}) {
    TMemoryStream s(bad);
    try {
      f.LoadFromStream(s);
      FAIL();
    } catch (const EvlJPEGError& e) {
      EXPECT_EQ(e.Message(), u"Invalid File Info.");
    }
    EXPECT_EQ(f.Caption, u"kept");
  }
}

TEST(FfoStream, LongUrlIsCutSoTheCountNeverWraps) {
  TFileInfo f;
  f.ImageURL = WideString(300, u'u');
  const std::vector<uint8_t> bytes = Saved(f);
  EXPECT_EQ(bytes[6], 255);
  EXPECT_EQ(Loaded(bytes).ImageURL, WideString(254, u'u'));
}

namespace {

TSegmentData CarriedItem(uint8_t record, uint8_t number, const WideString& text, bool bytewise = false) {
  TSegmentData d;
  d.Record = record;
  d.DataSetNumber = number;
  d.Text = text;
  d.Bytewise = bytewise;
  return d;
}

TBIMSegment OtherResource(uint16_t id, std::vector<uint8_t> data) {
  TBIMSegment r;
  r.SetId(id);
  r.Data = std::move(data);
  return r;
}

std::vector<int> ResourceIds(const TApp14Segment& s) {
  std::vector<int> ids;
  for (int i = 0; i < s.BIMCount(); ++i) ids.push_back(s.GetBIMSegment(i).Id());
  return ids;
}

}  // namespace

// Datasets without a field (of any record, the record version other than 2, E7 and E8) go back
// in their order around the fields, which are written from the record as always.
TEST(FileInfo, DatasetsItDoesNotHoldAreCarriedInTheirOrder) {
  TApp14Segment s;
  TBIMSegment& r = s.AddBIMSegment();
  r.SetId(0x0404);
  for (const TSegmentData& d :
       {CarriedItem(1, 0, WideString(u"\x00\x04", 2), true), CarriedItem(2, 0, WideString(u"\x00\x04", 2)),
        CarriedItem(2, 5, u"Title"), CarriedItem(2, 62, u"20200102"), CarriedItem(2, 63, u"143000+0100"),
        CarriedItem(2, 120, u"Old"), CarriedItem(2, 120, u"A second caption"), CarriedItem(2, 221, u"0:0:0:-00001"),
        CarriedItem(2, 231, u"e7"), CarriedItem(3, 10, u"\x01", true)})
    r.AddSegment() = d;
  TFileInfo f;
  f.ReadFromAPP14(s);
  EXPECT_EQ(f.ObjectName, u"Title");
  EXPECT_EQ(f.Caption, u"Old");
  EXPECT_EQ(f.E7, u"e7");
  f.Caption = u"Hello";

  const TBIMSegment written = f.IPTCResource();
  struct Item {
    int record, number;
    std::u16string text;
  };
  // The envelope first, the record version as read, the fields in their fixed order, then the
  // rest as it stood; the caption was given another value, so it is written alone.
  const Item expected[] = {{1, 0, WideString(u"\x00\x04", 2)},
                           {2, 0, WideString(u"\x00\x04", 2)},
                           {2, 120, u"Hello"},
                           {2, 5, u"Title"},
                           {2, 62, u"20200102"},
                           {2, 63, u"143000+0100"},
                           {2, 221, u"0:0:0:-00001"},
                           {2, 231, u"e7"},
                           {3, 10, u"\x01"}};
  ASSERT_EQ(written.SegmentCount(), int(std::size(expected)));
  for (int i = 0; i < written.SegmentCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(written.GetItem(i).Record, expected[i].record);
    EXPECT_EQ(written.GetItem(i).DataSetNumber, expected[i].number);
    EXPECT_EQ(written.GetItem(i).Text, expected[i].text);
  }

  // Through an FFO stream and back, the carried datasets stay.
  TMemoryStream ffo;
  f.SaveToStream(ffo);
  TFileInfo loaded;
  loaded.LoadFromStream(ffo);
  EXPECT_EQ(loaded.IPTCResource().DataBytes(), written.DataBytes());
}

TEST(FileInfo, CarriedTextsAreRecodedWhenTheWriteTurnsToUtf8) {
  TApp14Segment s;
  TBIMSegment& r = s.AddBIMSegment();
  r.SetId(0x0404);
  r.AddSegment() = CarriedItem(2, 221, u"\u00e9");  // read from the byte E9, no character set named
  r.AddSegment() = CarriedItem(3, 10, u"\u00e9", true);  // binary: never recoded
  TFileInfo f;
  f.ReadFromAPP14(s);
  f.Caption = u"5\u20ac";
  const std::vector<uint8_t> data = f.IPTCResource().DataBytes();
  // 2:00, 1:90 ESC % G before the first record-2 dataset, the caption "5€" and é in UTF-8, and the
  // record-3 byte as it was.
  const std::vector<uint8_t> expected = {0x1C, 1,    90,   0, 3, 0x1B, '%', 'G',  0x1C, 2, 0, 0, 2, 0, 2,
                                         0x1C, 2,    120,  0, 4, '5',  0xE2, 0x82, 0xAC, 0x1C, 2, 221, 0, 2,
                                         0xC3, 0xA9, 0x1C, 3, 10, 0, 1, 0xE9};
  EXPECT_EQ(data, expected);
}

// Other resources stand before or after the record's as they stood; the XMP packet belongs to the
// XMP record; a digest is made for the IPTC data written, and goes when no IPTC is written.
TEST(FileInfo, OtherResourcesAndTheDigest) {
  TApp14Segment s;
  s.AddBIMSegment() = OtherResource(0x03ED, std::vector<uint8_t>(16, 1));
  s.AddBIMSegment().SetId(0x0404);
  s.GetBIMSegment(1).AddSegment() = CarriedItem(2, 120, u"Old");
  s.AddBIMSegment() = OtherResource(0x0424, {'<', 'x', '/', '>'});
  s.AddBIMSegment() = OtherResource(0x0425, std::vector<uint8_t>(16, 0));
  s.AddBIMSegment() = OtherResource(0x040C, {1, 2, 3});
  TFileInfo f;
  f.ReadFromAPP14(s);
  EXPECT_TRUE(s.HasFileInfoResources());
  f.HasFileInfo = true;
  f.Caption = u"Hello";

  const TApp14Segment written = f.PhotoshopResources();
  EXPECT_EQ(ResourceIds(written), (std::vector<int>{0x03ED, 0x0404, 0x0425, 0x040C}));
  // MD5 of 1C 02 00 00 02 00 02 1C 02 78 00 05 "Hello", from Python's hashlib.
  const std::vector<uint8_t> digest = {0x7d, 0x4e, 0x9b, 0xa6, 0x7f, 0xa0, 0x64, 0xc6,
                                       0x53, 0x77, 0x7f, 0x26, 0x2d, 0xec, 0x85, 0xae};
  EXPECT_EQ(written.GetBIMSegment(2).Data, digest);
  EXPECT_EQ(written.GetBIMSegment(3).Data, (std::vector<uint8_t>{1, 2, 3}));

  // Padded to whole LONGs (17 bytes to 20), as TIFF keeps it: the digest covers the padding.
  const TApp14Segment tiff = f.PhotoshopResources({}, 4);
  EXPECT_EQ(tiff.GetBIMSegment(1).DataSize(), 20u);
  const std::vector<uint8_t> paddedDigest = {0x57, 0x46, 0x7d, 0x94, 0x43, 0x1f, 0xcc, 0x64,
                                             0x1c, 0xb8, 0x61, 0x04, 0x0f, 0x51, 0xe2, 0x36};
  EXPECT_EQ(tiff.GetBIMSegment(2).Data, paddedDigest);

  // A container that writes the resolution itself leaves the carried one out.
  const uint16_t apart[] = {0x03ED};
  EXPECT_EQ(ResourceIds(f.PhotoshopResources(apart)), (std::vector<int>{0x0404, 0x0425, 0x040C}));

  // Without the IPTC record: the other resources alone, and no digest.
  f.HasFileInfo = false;
  EXPECT_EQ(ResourceIds(f.PhotoshopResources()), (std::vector<int>{0x03ED, 0x040C}));
  f.Clear();
  EXPECT_EQ(f.PhotoshopResources().BIMCount(), 0);
}

// The EXIF block (0x0422) and the ICC profile (0x040F) belong to their records, which a reader
// fills from them: the IPTC record carries neither, so it never writes a second copy beside the
// one each writer makes of the record. Thumbnails and everything else are carried.
TEST(FileInfo, TheExifBlockAndTheProfileAreNotCarried) {
  struct Case {
    uint16_t id;
    bool carried;
  };
  const Case cases[] = {{0x0422, false}, {0x040F, false}, {0x0424, false}, {0x040C, true},
                        {0x0409, true},  {0x03ED, true},  {0x0421, true},  {0x0423, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TApp14Segment s;
    s.AddBIMSegment() = OtherResource(c.id, {1, 2, 3, 4});
    s.AddBIMSegment().SetId(0x0404);
    s.GetBIMSegment(1).AddSegment() = CarriedItem(2, 120, u"Caption");
    s.AddBIMSegment() = OtherResource(c.id, {5, 6});
    TFileInfo f;
    f.ReadFromAPP14(s);
    f.HasFileInfo = true;
    const std::vector<int> expected = c.carried ? std::vector<int>{c.id, 0x0404, c.id} : std::vector<int>{0x0404};
    EXPECT_EQ(ResourceIds(f.PhotoshopResources()), expected);
  }
}

// The thumbnails are told apart from the other carried resources, and dropped alone.
TEST(FileInfo, ThumbnailsAreDroppedAlone) {
  TApp14Segment s;
  s.AddBIMSegment() = OtherResource(0x0409, {1});
  s.AddBIMSegment() = OtherResource(0x03ED, std::vector<uint8_t>(16, 1));
  s.AddBIMSegment().SetId(0x0404);
  s.GetBIMSegment(2).AddSegment() = CarriedItem(2, 120, u"Caption");
  s.AddBIMSegment() = OtherResource(0x040C, {2});
  s.AddBIMSegment() = OtherResource(0x0421, {3});
  TFileInfo f;
  f.ReadFromAPP14(s);
  EXPECT_TRUE(f.HasPreviews());
  f.DropPreviews();
  EXPECT_FALSE(f.HasPreviews());
  f.HasFileInfo = true;
  EXPECT_EQ(ResourceIds(f.PhotoshopResources()), (std::vector<int>{0x03ED, 0x0404, 0x0421}));
  EXPECT_FALSE(FromDatasets({{120, u"x"}}).HasPreviews());
}

// Emptying the IPTC record leaves the resources that are no part of it; its digest goes with the
// IPTC data.
TEST(FileInfo, ClearRecordKeepsTheOtherResources) {
  TApp14Segment s;
  s.AddBIMSegment() = OtherResource(0x03ED, std::vector<uint8_t>(16, 1));
  s.AddBIMSegment().SetId(0x0404);
  s.GetBIMSegment(1).AddSegment() = CarriedItem(2, 120, u"Caption");
  s.GetBIMSegment(1).AddSegment() = CarriedItem(2, 221, u"Prefs");
  s.AddBIMSegment() = OtherResource(0x0425, std::vector<uint8_t>(16, 0));
  s.AddBIMSegment() = OtherResource(0x040C, {2});
  TFileInfo f;
  f.ReadFromAPP14(s);
  f.HasFileInfo = true;
  f.ClearRecord();
  EXPECT_FALSE(f.HasFileInfo);
  EXPECT_EQ(f.Caption, u"");
  EXPECT_TRUE(f.OtherDatasets.empty());
  EXPECT_EQ(ResourceIds(f.PhotoshopResources()), (std::vector<int>{0x03ED, 0x040C}));
  f.HasFileInfo = true;
  EXPECT_EQ(ResourceIds(f.PhotoshopResources()), (std::vector<int>{0x03ED, 0x0404, 0x0425, 0x040C}));
  EXPECT_EQ(f.IPTCResource().SegmentCount(), 1);  // the record version alone
}

namespace {

// The datasets of record 2 a record writes, as number and text, in order, from the record version
// on.
std::vector<std::pair<int, std::u16string>> WrittenFields(const TFileInfo& f) {
  std::vector<std::pair<int, std::u16string>> out;
  const TBIMSegment written = f.IPTCResource();
  for (const TSegmentData& d : written.Items())
    if (d.Record == 2 && d.DataSetNumber != 0) out.emplace_back(d.DataSetNumber, d.Text);
  return out;
}

}  // namespace

// IIM repeats By-line, By-lineTitle, Writer-Editor and the reference triplets (and keywords and
// categories, which the record holds as lists). A field holds the occurrence the table names;
// written back while it still holds that, every occurrence comes back in its order; given another
// value, the field is written alone.
TEST(FileInfo, RepeatedDatasetsComeBackWhileTheFieldHoldsWhatWasRead) {
  const TFileInfo read = FromDatasets({{80, u"Alice"},
                                       {85, u"Editor"},
                                       {80, u"Bob"},
                                       {85, u"Photographer"},
                                       {122, u"Wa"},
                                       {122, u"Wb"},
                                       {45, u"SvcA"},
                                       {47, u"20200102"},
                                       {50, u"00000001"},
                                       {45, u"SvcB"},
                                       {47, u"20210304"},
                                       {50, u"00000002"},
                                       {120, u"Caption"}});
  // What the members give: the first By-line, By-lineTitle and Writer-Editor, the last reference.
  EXPECT_EQ(read.Byline, u"Alice");
  EXPECT_EQ(read.BylineTitle, u"Editor");
  EXPECT_EQ(read.CaptionWriter, u"Wa");
  EXPECT_EQ(read.ReferenceService, u"SvcB");
  EXPECT_EQ(read.ReferenceDate, EncodeDate(2021, 3, 4));
  EXPECT_EQ(read.ReferenceNumber, u"00000002");

  using Fields = std::vector<std::pair<int, std::u16string>>;
  // The fields in the writer's fixed order, each with all its occurrences.
  const Fields all = {{120, u"Caption"}, {122, u"Wa"},        {122, u"Wb"},       {80, u"Alice"},
                      {80, u"Bob"},      {85, u"Editor"},     {85, u"Photographer"}, {45, u"SvcA"},
                      {45, u"SvcB"},     {50, u"00000001"},   {50, u"00000002"},  {47, u"20200102"},
                      {47, u"20210304"}};
  EXPECT_EQ(WrittenFields(read), all);

  struct Case {
    const char* name;
    std::function<void(TFileInfo&)> change;
    Fields expected;
  };
  const auto without = [&](int number, Fields replacement) {
    Fields out;
    bool placed = false;
    for (const auto& f : all) {
      if (f.first != number) {
        out.push_back(f);
      } else if (!placed) {
        out.insert(out.end(), replacement.begin(), replacement.end());
        placed = true;
      }
    }
    return out;
  };
  const Case cases[] = {
      {"another caption: the repeats stay", [](TFileInfo& f) { f.Caption = u"New"; },
       [&] {
         Fields e = all;
         e[0].second = u"New";
         return e;
       }()},
      {"another By-line replaces both", [](TFileInfo& f) { f.Byline = u"Carol"; }, without(80, {{80, u"Carol"}})},
      {"set to the value it holds, nothing changes", [](TFileInfo& f) { f.Byline = u"Alice"; }, all},
      {"emptied, none is written", [](TFileInfo& f) { f.CaptionWriter.clear(); }, without(122, {})},
      {"another reference date replaces both dates alone", [](TFileInfo& f) { f.ReferenceDate = EncodeDate(2022, 5, 6); },
       without(47, {{47, u"20220506"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFileInfo f = read;
    c.change(f);
    EXPECT_EQ(WrittenFields(f), c.expected);
  }

  // Through the bytes of an APP13 segment, an FFO stream and a copy, the repeats stay.
  TMemoryStream out;
  read.WriteToApp14().GetOutput(out);
  TApp14Segment parsed;
  parsed.ReadSegment(out.Span().subspan(4));
  TFileInfo again;
  again.ReadFromAPP14(parsed);
  EXPECT_EQ(WrittenFields(again), all);
  EXPECT_EQ(WrittenFields(Loaded(Saved(read))), all);
  TFileInfo copy;
  copy.Assign(read);
  EXPECT_EQ(WrittenFields(copy), all);
  copy.Clear();
  EXPECT_TRUE(WrittenFields(copy).empty());
}

// A dataset that IIM lets stand once but that a file holds twice is no different: neither is lost
// while the field is unchanged.
TEST(FileInfo, ADatasetHeldTwiceIsNotLost) {
  const TFileInfo f = FromDatasets({{120, u"one"}, {120, u"two"}, {7, u"a"}, {7, u"b"}, {10, u"3"}, {10, u"4"}});
  EXPECT_EQ(f.Urgency, 4);
  EXPECT_EQ(WrittenFields(f), (std::vector<std::pair<int, std::u16string>>{
                                  {120, u"one"}, {120, u"two"}, {7, u"a"}, {7, u"b"}, {10, u"3"}, {10, u"4"}}));
}

namespace {

using IimBytes = std::vector<uint8_t>;

IimBytes IimDataset(uint8_t record, uint8_t number, const std::string& bytes) {
  IimBytes d = {0x1C, record, number, uint8_t(bytes.size() >> 8), uint8_t(bytes.size())};
  d.insert(d.end(), bytes.begin(), bytes.end());
  return d;
}

IimBytes IimJoined(std::initializer_list<IimBytes> datasets) {
  IimBytes all;
  for (const IimBytes& d : datasets) all.insert(all.end(), d.begin(), d.end());
  return all;
}

// The record read from the datasets of one IPTC-NAA resource.
TFileInfo ReadIim(const IimBytes& data) {
  TApp14Segment s;
  TBIMSegment& r = s.AddBIMSegment();
  r.SetId(0x0404);
  r.ReadIPTCData(data);
  TFileInfo f;
  f.ReadFromAPP14(s);
  return f;
}

const std::string kIimVersion2("\x00\x02", 2);

// A change to a record read, and the datasets it then writes.
struct IimRewrite {
  const char* name;
  std::function<void(TFileInfo&)> change;
  IimBytes written;
};
const std::string kIimUtf8 = "\x1B%G";

}  // namespace

// A record without 1:90 reads 0x80-0x9F through the code page (the euro sign, curly quotes and
// dashes desktop tools wrote). Written again one byte a character, as long as every text a script
// or the XMP record gave reads back so, it keeps the bytes it was read from; a new text beyond
// Latin-1 turns the whole record to UTF-8, and the characters of its texts go with it (2:221 too,
// a text other software writes, although the record has no field for it).
TEST(FileInfo, CodePageTextsKeepTheirBytesWhileTheRecordStaysOneByte) {
  const IimBytes read = IimJoined({IimDataset(2, 0, kIimVersion2), IimDataset(2, 120, "Price 5\x80, it\x92s"),
                                   IimDataset(2, 25, "\x80uro"), IimDataset(2, 25, "plain"),
                                   IimDataset(2, 221, "\x93q\x94")});
  const TFileInfo original = ReadIim(read);
  EXPECT_EQ(original.Caption, u"Price 5\u20ac, it\u2019s");
  EXPECT_EQ(original.Keywords, (TStringList{u"\u20acuro", u"plain"}));

  const IimBytes utf8Head = IimJoined({IimDataset(1, 90, kIimUtf8), IimDataset(2, 0, kIimVersion2)});
  const IimBytes utf8Rest = IimJoined({IimDataset(2, 25, "\xE2\x82\xAC" "uro"), IimDataset(2, 25, "plain"),
                                       IimDataset(2, 221, "\xE2\x80\x9Cq\xE2\x80\x9D")});
  const IimRewrite cases[] = {
      {"unchanged", [](TFileInfo&) {}, read},
      {"the caption given the text it holds", [](TFileInfo& f) { f.Caption = u"Price 5\u20ac, it\u2019s"; }, read},
      {"a city that fits one byte", [](TFileInfo& f) { f.City = u"Z\u00fcrich"; },
       IimJoined({IimDataset(2, 0, kIimVersion2), IimDataset(2, 120, "Price 5\x80, it\x92s"),
                  IimDataset(2, 90, "Z\xFCrich"), IimDataset(2, 25, "\x80uro"), IimDataset(2, 25, "plain"),
                  IimDataset(2, 221, "\x93q\x94")})},
      {"a keyword added", [](TFileInfo& f) { f.Keywords.Add(u"new"); },
       IimJoined({IimDataset(2, 0, kIimVersion2), IimDataset(2, 120, "Price 5\x80, it\x92s"),
                  IimDataset(2, 25, "\x80uro"), IimDataset(2, 25, "plain"), IimDataset(2, 25, "new"),
                  IimDataset(2, 221, "\x93q\x94")})},
      {"a city beyond Latin-1", [](TFileInfo& f) { f.City = u"\u0141\u00f3d\u017a"; },
       IimJoined({utf8Head, IimDataset(2, 120, "Price 5\xE2\x82\xAC, it\xE2\x80\x99s"),
                  IimDataset(2, 90, "\xC5\x81\xC3\xB3" "d\xC5\xBA"), utf8Rest})},
      {"a new caption with a euro sign", [](TFileInfo& f) { f.Caption = u"Price 6\u20ac"; },
       IimJoined({utf8Head, IimDataset(2, 120, "Price 6\xE2\x82\xAC"), utf8Rest})},
      {"a C1 control, which one byte would not give back", [](TFileInfo& f) { f.City = u"\u0080"; },
       IimJoined({utf8Head, IimDataset(2, 120, "Price 5\xE2\x82\xAC, it\xE2\x80\x99s"), IimDataset(2, 90, "\xC2\x80"),
                  utf8Rest})},
  };
  for (const IimRewrite& c : cases) {
    SCOPED_TRACE(c.name);
    TFileInfo f = original;
    c.change(f);
    EXPECT_EQ(f.IPTCResource().DataBytes(), c.written);
    // The FFO stream holds the same datasets.
    const std::vector<uint8_t> ffo = Saved(f);
    EXPECT_EQ(std::vector<uint8_t>(ffo.begin() + 9, ffo.end()), c.written);
  }
}

// Where 1:90 says UTF-8, a dataset whose bytes are no UTF-8 (a text of another coding, binary data
// in a custom field) is written back with the bytes it had, whatever else a script changes.
TEST(FileInfo, BytesThatAreNoUtf8StayAsTheyWere) {
  std::string binary;
  for (int b = 0; b < 256; ++b) binary += char(b);
  const IimBytes read = IimJoined({IimDataset(1, 90, kIimUtf8), IimDataset(2, 0, std::string("\x00\x04", 2)),
                                   IimDataset(2, 120, "Z\xC3\xBCrich"), IimDataset(2, 40, "bad\xE9" "byte"),
                                   IimDataset(2, 202, binary), IimDataset(2, 25, "\xFFkw"), IimDataset(2, 25, "ok")});
  const TFileInfo original = ReadIim(read);
  EXPECT_EQ(original.Caption, u"Z\u00fcrich");
  EXPECT_EQ(original.SpecialInstructions, u"bad\u00e9byte");  // one character a byte
  EXPECT_EQ(original.CustomField(3).size(), 256u);

  const auto with = [&](const std::string& caption, const std::string& instructions) {
    return IimJoined({IimDataset(1, 90, kIimUtf8), IimDataset(2, 0, std::string("\x00\x04", 2)),
                      IimDataset(2, 120, caption), IimDataset(2, 40, instructions), IimDataset(2, 202, binary),
                      IimDataset(2, 25, "\xFFkw"), IimDataset(2, 25, "ok")});
  };
  const IimRewrite cases[] = {
      {"unchanged", [](TFileInfo&) {}, read},
      {"another caption", [](TFileInfo& f) { f.Caption = u"\u0141\u00f3d\u017a"; },
       with("\xC5\x81\xC3\xB3" "d\xC5\xBA", "bad\xE9" "byte")},
      {"other instructions", [](TFileInfo& f) { f.SpecialInstructions = u"caf\u00e9"; },
       with("Z\xC3\xBCrich", "caf\xC3\xA9")},
      {"a keyword added", [](TFileInfo& f) { f.Keywords.Add(u"new"); },
       IimJoined({with("Z\xC3\xBCrich", "bad\xE9" "byte"), IimDataset(2, 25, "new")})},
  };
  for (const IimRewrite& c : cases) {
    SCOPED_TRACE(c.name);
    TFileInfo f = original;
    c.change(f);
    EXPECT_EQ(f.IPTCResource().DataBytes(), c.written);
    // Through the FFO stream and back: the same bytes again.
    EXPECT_EQ(Loaded(Saved(f)).IPTCResource().DataBytes(), c.written);
  }
}

namespace {

// The datasets of IIM data, (record, number) and bytes, in file order.
std::vector<std::pair<std::pair<int, int>, std::string>> IimWalk(const IimBytes& data) {
  std::vector<std::pair<std::pair<int, int>, std::string>> out;
  for (size_t at = 0; at + 5 <= data.size();) {
    EXPECT_EQ(data[at], 0x1C) << at;
    const size_t length = size_t(data[at + 3]) << 8 | data[at + 4];
    if (at + 5 + length > data.size()) break;
    out.push_back({{data[at + 1], data[at + 2]}, std::string(data.begin() + ptrdiff_t(at + 5),
                                                             data.begin() + ptrdiff_t(at + 5 + length))});
    at += 5 + length;
  }
  return out;
}

}  // namespace

// A record without 1:90 that a text beyond Latin-1 turns to UTF-8 recodes its text datasets, and
// no other: the object preview on 2:200-2:202 (binary, whatever custom fields 1 to 3 read it as),
// numbers IIM and other software do not name (2:160, and 2:203 although custom field 4 reads it),
// the record version and the datasets of other records keep every byte; so it does through the
// FFO stream and back.
TEST(FileInfo, BinaryDatasetsKeepTheirBytesWhenTheRecordTurnsUtf8) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += char(b);
  struct Dataset {
    const char* name;
    uint8_t record, number;
    std::string read, written;
  };
  const Dataset table[] = {
      {"envelope file format", 1, 20, std::string("\x00\x8B", 2), std::string("\x00\x8B", 2)},
      {"record version", 2, 0, kIimVersion2, kIimVersion2},
      {"caption", 2, 120, "caf\xE9 5\x80", "caf\xC3\xA9 5\xE2\x82\xAC"},
      {"keyword", 2, 25, "\x93q\x94", "\xE2\x80\x9Cq\xE2\x80\x9D"},
      {"custom field 4, a number no one names", 2, 203, "\xE9t\xE9", "\xE9t\xE9"},
      {"E7, read and carried", 2, 231, "\xFC", "\xC3\xBC"},
      {"preview file format", 2, 200, std::string("\x00\x8B", 2), std::string("\x00\x8B", 2)},
      {"preview format version", 2, 201, std::string("\x00\xFF", 2), std::string("\x00\xFF", 2)},
      {"preview data", 2, 202, every, every},
      {"a number no one names", 2, 160, "\xFF\x80\x01", "\xFF\x80\x01"},
      {"object data record", 8, 10, "\x89PNG\xE9", "\x89PNG\xE9"},
  };
  IimBytes read;
  for (const Dataset& d : table) {
    const IimBytes one = IimDataset(d.record, d.number, d.read);
    read.insert(read.end(), one.begin(), one.end());
  }
  TFileInfo f = ReadIim(read);
  ASSERT_EQ(f.CustomField(3).size(), 256u);
  EXPECT_EQ(f.CustomField(4), u"\u00e9t\u00e9");
  // Unchanged, every dataset goes back as it was read; with a headline beyond Latin-1, as the
  // table says, behind 1:90.
  const TFileInfo unchanged = f;
  f.Headline = u"Hello \U0001F600";
  struct Write {
    const char* name;
    IimBytes data;
    bool utf8;
  };
  const Write writes[] = {{"unchanged", unchanged.IPTCResource().DataBytes(), false},
                          {"unchanged, through the FFO stream", Loaded(Saved(unchanged)).IPTCResource().DataBytes(), false},
                          {"a headline beyond Latin-1", f.IPTCResource().DataBytes(), true},
                          {"a headline beyond Latin-1, through the FFO stream", Loaded(Saved(f)).IPTCResource().DataBytes(),
                           true}};
  for (const Write& w : writes) {
    SCOPED_TRACE(w.name);
    const auto datasets = IimWalk(w.data);
    const auto find = [&](int record, int number) {
      for (const auto& [id, bytes] : datasets)
        if (id == std::pair{record, number}) return bytes;
      return std::string("(none)");
    };
    for (const Dataset& d : table) EXPECT_EQ(find(d.record, d.number), w.utf8 ? d.written : d.read) << d.name;
    if (w.utf8) {
      EXPECT_EQ(find(1, 90), kIimUtf8);
      EXPECT_EQ(find(2, 105), "Hello \xF0\x9F\x98\x80");
    }
    EXPECT_EQ(datasets.size(), std::size(table) + (w.utf8 ? 2 : 0));
  }
}

// One keyword held by datasets of different bytes (valid UTF-8, and a byte read through the code
// page): each dataset is given back once, in file order, however many there are.
TEST(FileInfo, ListEntriesOfOneTextKeepTheBytesOfEachDataset) {
  IimBytes read = IimJoined({IimDataset(1, 90, kIimUtf8), IimDataset(2, 0, std::string("\x00\x04", 2))});
  for (int i = 0; i < 3000; ++i) {
    const IimBytes keyword = IimDataset(2, 25, i % 3 == 0 ? "caf\xC3\xA9" : "caf\xE9");
    read.insert(read.end(), keyword.begin(), keyword.end());
  }
  const TFileInfo original = ReadIim(read);
  ASSERT_EQ(original.Keywords.Count(), 3000);
  EXPECT_EQ(original.Keywords[0], u"caf\u00e9");
  EXPECT_EQ(original.Keywords[1], u"caf\u00e9");
  EXPECT_EQ(original.IPTCResource().DataBytes(), read);
}

namespace {

using iimtest::RecordTwoParsedValue;
using iimtest::RecordTwoText;

// The bytes of each dataset of IIM data by "record:number", the repeats in file order.
std::map<std::pair<int, int>, std::vector<std::string>> IimByNumber(const IimBytes& data) {
  std::map<std::pair<int, int>, std::vector<std::string>> out;
  for (const auto& [id, bytes] : IimWalk(data)) out[id].push_back(bytes);
  return out;
}

}  // namespace

// Every number of record 2, read from a record without 1:90 holding "Zoë Müller €" in Windows-1252
// (as exiftool and many cameras write it), and written after a headline beyond Latin-1 turned the
// record to UTF-8: the texts IIM and other software name come out in UTF-8, whether or not a field
// of the record takes them (2:118 Contact, 2:4, 2:12, 2:27, 2:135, 2:154, 2:184 ...); the binary
// datasets, the numbers no one names and the datasets of other records keep their bytes. So it is
// through the FFO stream and back; unchanged, every byte stays.
TEST(FileInfo, EveryTextDatasetOfRecordTwoIsRecodedWithTheRecord) {
  const std::string latin = "Zo\xEB M\xFCller \x80";                      // Windows-1252
  const std::string utf8 = "Zo\xC3\xAB M\xC3\xBCller \xE2\x82\xAC";         // the same text in UTF-8
  const std::string version("\x00\x04", 2);
  const auto readBytes = [&](int number) {
    return number == 0 ? version : !RecordTwoParsedValue(number).empty() ? RecordTwoParsedValue(number) : latin;
  };
  IimBytes read = IimJoined({IimDataset(1, 20, std::string("\x00\xEB", 2))});
  for (int n = 0; n < 256; ++n) {
    const IimBytes one = IimDataset(2, uint8_t(n), readBytes(n));
    read.insert(read.end(), one.begin(), one.end());
  }
  read = IimJoined({read, IimDataset(3, 10, latin), IimDataset(8, 10, latin)});

  TFileInfo f = ReadIim(read);
  EXPECT_EQ(f.IPTCResource().DataBytes().size(), read.size());
  EXPECT_EQ(IimByNumber(f.IPTCResource().DataBytes()), IimByNumber(read));
  f.Headline = u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1";
  const std::string headline = "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1";
  for (const auto& [road, data] : {std::pair{"written", f.IPTCResource().DataBytes()},
                                   std::pair{"through the FFO stream", Loaded(Saved(f)).IPTCResource().DataBytes()}}) {
    SCOPED_TRACE(road);
    auto written = IimByNumber(data);
    EXPECT_EQ((written[{1, 90}]), std::vector<std::string>{kIimUtf8});
    EXPECT_EQ((written[{1, 20}]), std::vector<std::string>{std::string("\x00\xEB", 2)});
    EXPECT_EQ((written[{3, 10}]), std::vector<std::string>{latin});
    EXPECT_EQ((written[{8, 10}]), std::vector<std::string>{latin});
    for (int n = 0; n < 256; ++n) {
      const bool text = RecordTwoText(n);
      const std::string expected = n == 105 ? headline : text && RecordTwoParsedValue(n).empty() ? utf8 : readBytes(n);
      EXPECT_EQ((written[{2, n}]), std::vector<std::string>{expected}) << "2:" << n << (text ? " text" : " kept");
    }
    EXPECT_EQ(written.size(), 256u + 4u);
  }
}

// Random records as other software writes them, in Windows-1252 without 1:90 or in UTF-8 with it
// (the record version first, the datasets in the order of their numbers, some more than once),
// drawn over record 2's datasets, its binary ones and numbers no one names; a script then puts a
// text with an emoji into one field. Every text dataset comes out in UTF-8 as the characters it
// held, every other one with its bytes, the field's dataset with the new text alone.
TEST(FileInfo, RandomRecordsKeepEveryTextThroughAnEmojiEdit) {
  struct Letter {
    std::string latin, utf8;  // Windows-1252 (empty: none there), UTF-8
  };
  const Letter letters[] = {{"a", "a"},         {"Z", "Z"},           {" ", " "},
                            {"7", "7"},         {"\xE9", "\xC3\xA9"},  {"\xFC", "\xC3\xBC"},
                            {"\xDF", "\xC3\x9F"}, {"\x80", "\xE2\x82\xAC"}, {"\x92", "\xE2\x80\x99"},
                            {"\x96", "\xE2\x80\x93"}, {"\x9C", "\xC5\x93"},     {"\x9F", "\xC5\xB8"},
                            {"", "\xCE\x9A"},     {"", "\xE6\xBC\xA2"},    {"", "\xF0\x9F\x9A\xA2"}};
  struct Edit {
    uint8_t number;
    WideString TFileInfo::*field;
  };
  const Edit edits[] = {{105, &TFileInfo::Headline},
                        {120, &TFileInfo::Caption},
                        {90, &TFileInfo::City},
                        {80, &TFileInfo::Byline},
                        {5, &TFileInfo::ObjectName}};
  std::vector<int> pool(std::begin(iimtest::kRecordTwoUnnamed), std::end(iimtest::kRecordTwoUnnamed));
  for (const iimtest::RecordTwoKind& k : iimtest::kRecordTwoKinds)
    if (k.number != 0) pool.push_back(k.number);
  std::mt19937 random(81);
  const auto below = [&](size_t n) { return size_t(random() % n); };
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE(round);
    const bool utf8 = round % 2 == 1;
    std::vector<int> numbers(1 + below(12));
    for (int& n : numbers) n = pool[below(pool.size())];
    std::sort(numbers.begin(), numbers.end());

    IimBytes read = utf8 ? IimDataset(1, 90, kIimUtf8) : IimBytes();
    read = IimJoined({read, IimDataset(2, 0, std::string("\x00\x04", 2))});
    std::map<std::pair<int, int>, std::vector<std::string>> expected;
    if (utf8) expected[{1, 90}] = {kIimUtf8};
    expected[{2, 0}] = {std::string("\x00\x04", 2)};
    for (int n : numbers) {
      std::string bytes, written;
      if (!RecordTwoParsedValue(n).empty()) {
        bytes = written = RecordTwoParsedValue(n);
      } else if (RecordTwoText(n)) {
        for (size_t k = 1 + below(12); k > 0; --k) {
          const Letter& l = letters[below(utf8 ? std::size(letters) : std::size(letters) - 3)];
          bytes += utf8 ? l.utf8 : l.latin;
          written += l.utf8;
        }
      } else {
        for (size_t k = 1 + below(16); k > 0; --k) bytes += char(below(256));
        written = bytes;
      }
      read = IimJoined({read, IimDataset(2, uint8_t(n), bytes)});
      expected[{2, n}].push_back(written);
    }
    TFileInfo f = ReadIim(read);
    const Edit& edit = edits[below(std::size(edits))];
    f.*(edit.field) = u"Edit \U0001F600 " + IntToStr(round);
    expected[{1, 90}] = {kIimUtf8};
    expected[{2, edit.number}] = {"Edit \xF0\x9F\x98\x80 " + std::to_string(round)};
    const IimBytes data = round % 3 == 0 ? Loaded(Saved(f)).IPTCResource().DataBytes() : f.IPTCResource().DataBytes();
    EXPECT_EQ(IimByNumber(data), expected);
  }
}
