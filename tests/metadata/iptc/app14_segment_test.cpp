#include "metadata/iptc/app14_segment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vl;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One resource block: signature, id, name with its pad, size and data with its pad.
Bytes Block(uint8_t b1, uint8_t b2, const std::string& name, const Bytes& data) {
  Bytes out = B("8BIM") + Bytes{b1, b2, uint8_t(name.size())} + B(name);
  if (name.size() % 2 == 0) out.push_back(0);
  const uint32_t n = uint32_t(data.size());
  out = out + Bytes{uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)} + data;
  if (n % 2) out.push_back(0);
  return out;
}

Bytes Dataset(uint8_t record, uint8_t number, const std::string& text) {
  return Bytes{0x1C, record, number, uint8_t(text.size() >> 8), uint8_t(text.size())} + B(text);
}

const Bytes kHeader = B(std::string("Photoshop 3.0") + '\0');

// A caption (2:120) holding the text: a new dataset is 2:0, the record version, which is read back
// as the binary number it is.
void AddCaption(TBIMSegment& r, const WideString& text) {
  TSegmentData& d = r.AddSegment();
  d.DataSetNumber = 120;
  d.Text = text;
}

}  // namespace

TEST(App14Segment, CaptionResourceReadsAndWritesBackTheSameBytes) {
  const Bytes payload =
      kHeader + Block(4, 4, "Caption", Dataset(2, 0, std::string("\x00\x02", 2)) + Dataset(2, 120, "A caption"));
  TApp14Segment s;
  s.ReadSegment(payload);
  EXPECT_EQ(s.IDString, u"Photoshop 3.0");
  ASSERT_EQ(s.BIMCount(), 1);
  const TBIMSegment& r = s.GetBIMSegment(0);
  EXPECT_EQ(r.IDString, u"Caption");
  ASSERT_EQ(r.SegmentCount(), 2);
  EXPECT_EQ(r.GetItem(1).DataSetNumber, 120);
  EXPECT_EQ(r.GetItem(1).Text, u"A caption");

  TMemoryStream out;
  s.GetOutput(out);
  EXPECT_EQ(out.Position(), 0);
  const uint16_t length = uint16_t(payload.size() + 2);
  EXPECT_EQ(out.Bytes(), Bytes({0xFF, 0xED, uint8_t(length >> 8), uint8_t(length)}) + payload);

  TMemoryStream psd;
  s.GetOutputPSD(psd);
  EXPECT_EQ(psd.Position(), psd.Size());
  EXPECT_EQ(psd.Bytes(), Bytes(payload.begin() + 14, payload.end()));
  TApp14Segment again;
  again.ReadSegmentPSD(psd);
  EXPECT_EQ(again.IDString, u"");
  EXPECT_EQ(again.GetBIMSegment(0), s.GetBIMSegment(0));
}

TEST(App14Segment, PayloadTable) {
  struct Case {
    const char* name;
    Bytes payload;
    std::function<void(const TApp14Segment&)> check;
  };
  const Case cases[] = {
      {"a thumbnail between IPTC resources is kept as its bytes, never searched for signatures",
       kHeader + Block(4, 11, "A", B("url")) + Block(4, 12, "", B("8BIM\x04\x04 inside the thumbnail")) +
           Block(4, 10, "", Bytes{1}),
       [](const TApp14Segment& s) {
         ASSERT_EQ(s.BIMCount(), 3);
         EXPECT_EQ(s.GetBIMSegment(0).SegmentText, u"url");
         EXPECT_EQ(s.GetBIMSegment(0).IDString, u"A");
         EXPECT_EQ(s.GetBIMSegment(1).Id(), 0x040C);
         EXPECT_EQ(s.GetBIMSegment(1).Data, B("8BIM\x04\x04 inside the thumbnail"));
         EXPECT_EQ(s.GetBIMSegment(1).SegmentCount(), 0);
         EXPECT_EQ(s.GetBIMSegment(2).SegmentText, WideString(u"\x01\x00", 2));
       }},
      {"URL of odd size drops zero bytes", kHeader + Block(4, 11, "", Bytes{'a', 0, 'b'}),
       [](const TApp14Segment& s) { EXPECT_EQ(s.GetBIMSegment(0).SegmentText, u"ab"); }},
      {"record 2 after an odd record-1 dataset",
       kHeader + Block(4, 4, "", Dataset(1, 90, "abc") + Dataset(2, 5, "Title")),
       [](const TApp14Segment& s) {
         ASSERT_EQ(s.GetBIMSegment(0).SegmentCount(), 1);
         EXPECT_EQ(s.GetBIMSegment(0).GetItem(0).Text, u"Title");
       }},
      {"a signature right after a stray 8", kHeader + B("8") + Block(4, 11, "", B("x")),
       [](const TApp14Segment& s) { EXPECT_EQ(s.BIMCount(), 1); }},
      {"identification without its zero byte", B("Photoshop 3.0") + B("8BIM"),
       [](const TApp14Segment& s) {
         EXPECT_EQ(s.IDString, u"Photoshop 3.08BIM");
         EXPECT_EQ(s.BIMCount(), 0);
       }},
      {"bytes above 127 are characters of the same code", kHeader + Block(4, 4, "", Dataset(2, 120, "\xE9\xAC")),
       [](const TApp14Segment& s) { EXPECT_EQ(s.GetBIMSegment(0).GetItem(0).Text, u"\u00e9\u00ac"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TApp14Segment s;
    s.ReadSegment(c.payload);
    c.check(s);
  }
}

TEST(App14Segment, TruncatedDataRaisesAndKeepsWhatWasRead) {
  Bytes payload = kHeader + Block(4, 4, "", Dataset(2, 5, "Title") + Dataset(2, 120, "Caption"));
  payload.resize(payload.size() - 4);  // the caption's text runs past the end
  TApp14Segment s;
  try {
    s.ReadSegment(payload);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Stream read error");
  }
  ASSERT_EQ(s.BIMCount(), 1);
  EXPECT_EQ(s.GetBIMSegment(0).SegmentCount(), 1);
  EXPECT_EQ(s.GetBIMSegment(0).GetItem(0).Text, u"Title");
}

TEST(App14Segment, WritingNeverLetsALengthWrap) {
  TApp14Segment s;
  s.IDString = u"Photoshop 3.0";
  TBIMSegment& r = s.AddBIMSegment();
  r.SegmentType = {4, 4};
  r.AddSegment().Text = u"\u20ac\u0141";
  TMemoryStream small;
  s.GetOutput(small);
  // One byte a character: U+20AC as the code page's 0x80; U+0141, which it lacks, its low byte;
  // then the pad byte of the odd size.
  EXPECT_EQ(Bytes(small.Bytes().end() - 3, small.Bytes().end()), (Bytes{0x80, 0x41, 0}));

  r.GetItem(0).Text = WideString(70000, u'x');
  EXPECT_EQ(r.DataSize(), 5u + 32767u);
  TMemoryStream psd;
  s.GetOutputPSD(psd);
  TApp14Segment back;
  back.ReadSegmentPSD(psd);
  EXPECT_EQ(back.GetBIMSegment(0).GetItem(0).Text.size(), 32767u);

  r.AddSegment().Text = WideString(40000, u'y');
  EXPECT_THROW(s.GetBIMSegment(1), EListError);
}

// The bytes of consecutive APP13 segments: each one's length field, and their payloads.
struct App13Run {
  std::vector<size_t> lengths;
  std::vector<Bytes> payloads;
};
App13Run SplitSegments(const Bytes& bytes) {
  App13Run run;
  for (size_t p = 0; p + 4 <= bytes.size();) {
    EXPECT_EQ(bytes[p], 0xFF);
    EXPECT_EQ(bytes[p + 1], 0xED);
    const size_t length = size_t(bytes[p + 2]) << 8 | bytes[p + 3];
    run.lengths.push_back(length);
    run.payloads.emplace_back(bytes.begin() + std::ptrdiff_t(p + 4), bytes.begin() + std::ptrdiff_t(p + 2 + length));
    p += 2 + length;
  }
  return run;
}

TEST(App14Segment, ResourcesTooLongForOneSegmentAreSplitAcrossSegments) {
  TApp14Segment s;
  s.IDString = u"Photoshop 3.0";
  TBIMSegment& r = s.AddBIMSegment();
  r.SegmentType = {4, 4};
  r.IDString = u"Caption";
  AddCaption(r, WideString(32767, u'x'));
  AddCaption(r, WideString(32767, u'y'));
  AddCaption(r, WideString(100, u'z'));
  TMemoryStream blocks;
  s.GetOutputPSD(blocks);
  // 8BIM, id, name 8, size 4: 18 bytes of block head, then three datasets and the pad byte of
  // their odd size.
  ASSERT_EQ(blocks.Size(), 18 + 3 * 5 + 32767 * 2 + 100 + 1);

  TMemoryStream out;
  s.GetOutput(out);
  EXPECT_EQ(out.Position(), 0);
  const App13Run run = SplitSegments(out.Bytes());
  // Each segment: length field 2, "Photoshop 3.0" and its zero 14, then at most 65,519 bytes.
  ASSERT_EQ(run.lengths, (std::vector<size_t>{65535, 2 + 14 + (65668 - 65519)}));
  Bytes joined;
  for (const Bytes& p : run.payloads) {
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 14), kHeader);
    joined.insert(joined.end(), p.begin() + 14, p.end());
  }
  EXPECT_EQ(joined, blocks.Bytes());
  TApp14Segment back;
  back.ReadSegment(kHeader + joined);
  EXPECT_TRUE(back == s);
}

TEST(App14Segment, CodedCharacterSetUtf8) {
  const std::string zurich = "Z\xC3\xBCrich";  // "Zürich" in UTF-8
  struct Case {
    const char* name;
    Bytes data;
    std::u16string city;
    std::u16string charset;
  };
  const Case cases[] = {
      {"1:90 ESC % G before the texts", Dataset(1, 90, "\x1B%G") + Dataset(2, 90, zurich), u"Z\u00fcrich", u"\x1B%G"},
      {"1:90 after the texts still applies", Dataset(2, 90, zurich) + Dataset(1, 90, "\x1B%G"), u"Z\u00fcrich",
       u"\x1B%G"},
      {"no 1:90: one character per byte", Dataset(2, 90, zurich), u"Z\u00c3\u00bcrich", u""},
      {"another character set: one character per byte", Dataset(1, 90, "\x1B-A") + Dataset(2, 90, "Z\xFCrich"),
       u"Z\u00fcrich", u"\x1B-A"},
      {"no 1:90: 0x80-0x9F are the code page's characters, its five gaps themselves",
       Dataset(2, 90, "5\x80, it\x92s \x96 \x81\x8D\x8F\x90\x9D"),
       u"5\u20ac, it\u2019s \u2013 \u0081\u008d\u008f\u0090\u009d", u""},
      {"bytes that are no UTF-8 fall back to one per byte", Dataset(1, 90, "\x1B%G") + Dataset(2, 90, "Z\xFCrich"),
       u"Z\u00fcrich", u"\x1B%G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TApp14Segment s;
    s.ReadSegment(kHeader + Block(4, 4, "Caption", c.data));
    ASSERT_EQ(s.BIMCount(), 1);
    const TBIMSegment& r = s.GetBIMSegment(0);
    ASSERT_EQ(r.SegmentCount(), 1);  // 1:90 is no record-2 dataset
    EXPECT_EQ(r.GetItem(0).Text, c.city);
    EXPECT_EQ(r.CodedCharacterSet, c.charset);
  }

  // Written back: 1:90 first, then the texts in UTF-8.
  TApp14Segment s;
  s.ReadSegment(kHeader + Block(4, 4, "Caption", Dataset(2, 90, zurich) + Dataset(1, 90, "\x1B%G")));
  TMemoryStream psd;
  s.GetOutputPSD(psd);
  EXPECT_EQ(psd.Bytes(), Block(4, 4, "Caption", Dataset(1, 90, "\x1B%G") + Dataset(2, 90, zurich)));
}

// A resource without UTF-8 reads every byte through the ANSI code page, Windows-1252 (0x80-0x9F
// as its table gives them; the five bytes it leaves undefined as U+0081 and so on, as other
// readers take them), and writes each character back as the byte it was read from.
TEST(App14Segment, OneByteTextsKeepTheirBytes) {
  constexpr char16_t kWindows1252[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string every;
  for (int b = 0; b < 256; ++b) every += char(b);
  const Bytes data = Dataset(2, 0, std::string("\x00\x04", 2)) + Dataset(2, 120, every) + Dataset(2, 25, "\x80uro");
  TBIMSegment r;
  r.SetId(0x0404);
  r.ReadIPTCData(data);
  ASSERT_EQ(r.SegmentCount(), 3);
  const WideString& text = r.GetItem(1).Text;
  ASSERT_EQ(text.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    const char16_t expected = b >= 0x80 && b < 0xA0 ? kWindows1252[b - 0x80] : char16_t(b);
    EXPECT_EQ(text[size_t(b)], expected) << b;
  }
  EXPECT_EQ(r.GetItem(2).Text, u"\u20acuro");
  EXPECT_EQ(r.DataBytes(), data);
}

TEST(App14Segment, Utf8TextIsCutAtACharacter) {
  TBIMSegment r;
  r.SegmentType = {4, 4};
  r.CodedCharacterSet = kUTF8CharacterSet;
  AddCaption(r, WideString(20000, u'\u20ac'));  // three bytes each
  // 1:90 takes 5 + 3 bytes; the text 10,922 whole characters (32,766 bytes) of the 32,767 allowed.
  EXPECT_EQ(r.DataSize(), 8u + 5u + 32766u);
  TMemoryStream data;
  r.WriteData(data);
  TBIMSegment back;
  back.SegmentType = {4, 4};
  back.ReadIPTCData(data.Span().subspan(4));
  ASSERT_EQ(back.SegmentCount(), 1);
  EXPECT_EQ(back.GetItem(0).Text, WideString(10922, u'\u20ac'));
}

// Resources of any id, and datasets of any record, are read and written back byte for byte; the
// data of other resources is never searched for signatures.
TEST(App14Segment, ResourceWalkKeepsUnknownIdsAndWritesTheSameBytes) {
  const Bytes resolution = {0x00, 0x48, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x48, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01};
  const Bytes datasets = Dataset(1, 0, std::string("\x00\x04", 2)) + Dataset(2, 0, std::string("\x00\x04", 2)) +
                         Dataset(2, 5, "Title") + Dataset(2, 62, "20200102") + Dataset(2, 221, "0:0:0:-00001") +
                         Dataset(3, 10, "\x01\xFF");
  const Bytes payload = kHeader + Block(0x03, 0xED, "Resolution", resolution) + Block(4, 4, "Caption", datasets) +
                        Block(0x0F, 0xA0, "", B("8BIM\x04\x0B plug-in data")) + Block(0x04, 0x1A, "Sli", B("slice")) +
                        Block(0x04, 0x25, "", Bytes(16, 0xAB));
  TApp14Segment s;
  s.ReadSegment(payload);
  ASSERT_EQ(s.BIMCount(), 5);
  std::vector<int> ids;
  for (int i = 0; i < s.BIMCount(); ++i) ids.push_back(s.GetBIMSegment(i).Id());
  EXPECT_EQ(ids, (std::vector<int>{0x03ED, 0x0404, 0x0FA0, 0x041A, 0x0425}));
  EXPECT_EQ(s.GetBIMSegment(0).IDString, u"Resolution");
  EXPECT_EQ(s.GetBIMSegment(0).Data, resolution);
  EXPECT_EQ(s.GetBIMSegment(2).Data, B("8BIM\x04\x0B plug-in data"));
  EXPECT_EQ(s.GetBIMSegment(3).IDString, u"Sli");
  EXPECT_TRUE(s.HasFileInfoResources());

  const TBIMSegment& iptc = s.GetBIMSegment(1);
  struct Item {
    int record, number;
    std::u16string text;
    bool bytewise;
  };
  // The record versions are binary numbers, held bytewise, as are the datasets of other records;
  // 2:62 (the digital creation date) and 2:221 (Prefs, which other software writes as text) are
  // texts, although the IPTC record has no field for them.
  const Item expected[] = {{1, 0, WideString(u"\x00\x04", 2), true}, {2, 0, WideString(u"\x00\x04", 2), true},
                           {2, 5, u"Title", false},                   {2, 62, u"20200102", false},
                           {2, 221, u"0:0:0:-00001", false},          {3, 10, u"\x01\u00ff", true}};
  ASSERT_EQ(iptc.SegmentCount(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(iptc.GetItem(i).Record, expected[i].record);
    EXPECT_EQ(iptc.GetItem(i).DataSetNumber, expected[i].number);
    EXPECT_EQ(iptc.GetItem(i).Text, expected[i].text);
    EXPECT_EQ(iptc.GetItem(i).Bytewise, expected[i].bytewise);
  }

  TMemoryStream out;
  s.GetOutput(out);
  const uint16_t length = uint16_t(payload.size() + 2);
  EXPECT_EQ(out.Bytes(), Bytes({0xFF, 0xED, uint8_t(length >> 8), uint8_t(length)}) + payload);

  // A list of other resources alone holds nothing the IPTC record reads.
  TApp14Segment others;
  others.ReadSegmentPSD(Block(0x03, 0xED, "", resolution));
  EXPECT_EQ(others.BIMCount(), 1);
  EXPECT_FALSE(others.HasFileInfoResources());
}

TEST(App14Segment, AnOtherResourceThatRunsPastTheEndIsPassedOver) {
  // Its size claims 1,000 bytes; the search goes on after its id and finds the URL inside.
  const Bytes payload = kHeader + B("8BIM") + Bytes{0x0F, 0xA0, 0, 0, 0, 0, 0x03, 0xE8} + Block(4, 11, "", B("url"));
  TApp14Segment s;
  s.ReadSegment(payload);
  ASSERT_EQ(s.BIMCount(), 1);
  EXPECT_EQ(s.GetBIMSegment(0).SegmentText, u"url");
}

TEST(App14Segment, BytewiseDatasetsGoBackAsTheyWere) {
  // Bytes that are no UTF-8 in a resource that says its texts are UTF-8.
  const Bytes utf8 = Dataset(1, 90, "\x1B%G") + Dataset(2, 221, "\xFF\xFE") + Dataset(2, 90, "Z\xC3\xBCrich");
  TBIMSegment r;
  r.SetId(0x0404);
  r.ReadIPTCData(utf8);
  ASSERT_EQ(r.SegmentCount(), 2);
  EXPECT_TRUE(r.GetItem(0).Bytewise);
  EXPECT_FALSE(r.GetItem(1).Bytewise);
  EXPECT_EQ(r.DataBytes(), utf8);

  // Object data longer than a 16-bit length: an extended dataset, its length in four bytes.
  TBIMSegment big;
  big.SetId(0x0404);
  TSegmentData& d = big.AddSegment();
  d.Record = 7;
  d.DataSetNumber = 10;
  d.Text = WideString(40000, u'z');
  d.Bytewise = true;
  EXPECT_EQ(big.DataSize(), 9u + 40000u);
  const Bytes data = big.DataBytes();
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 9), (Bytes{0x1C, 7, 10, 0x80, 0x04, 0x00, 0x00, 0x9C, 0x40}));
  TBIMSegment back;
  back.SetId(0x0404);
  back.ReadIPTCData(data);
  ASSERT_EQ(back.SegmentCount(), 1);
  EXPECT_EQ(back.GetItem(0).Record, 7);
  EXPECT_EQ(back.GetItem(0).Text.size(), 40000u);
}

TEST(App14Segment, MatchResolutionSaysTheDensityWritten) {
  // 72.0000152587891 (ImageMagick's 72) in both: whole dots 72, so kept byte for byte.
  const Bytes imageMagick72 = {0x00, 0x48, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x48, 0x00, 0x01, 0x00, 0x02, 0x00, 0x02};
  struct Case {
    const char* name;
    uint32_t xdpi, ydpi;
    Bytes expected;
  };
  const Case cases[] = {
      {"the same whole dots keep their bytes", 72, 72, imageMagick72},
      {"no density written leaves it", 0, 0, imageMagick72},
      {"another density replaces the values, not the units", 300, 150,
       {0x01, 0x2C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x96, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TApp14Segment s;
    s.ReadSegmentPSD(Block(0x03, 0xED, "", imageMagick72) + Block(0x04, 0x0C, "", imageMagick72));
    s.MatchResolution(c.xdpi, c.ydpi);
    EXPECT_EQ(s.GetBIMSegment(0).Data, c.expected);
    EXPECT_EQ(s.GetBIMSegment(1).Data, imageMagick72);  // other resources are never touched
  }
}
