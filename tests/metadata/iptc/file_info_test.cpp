#include "metadata/iptc/file_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/core/datetime.h"
#include "platform/core/strings.h"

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
