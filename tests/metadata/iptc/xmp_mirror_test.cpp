// The copy of XMP values over the IPTC fields they mirror (XMPPriority): the fields keep the whole
// values (what scripts read), and the datasets written from them hold them whole too, as those of
// a script's values do.
#include "metadata/iptc/xmp_mirror.h"

#include <gtest/gtest.h>

#include "platform/core/strings.h"

using namespace vl;

namespace {

// The texts of the record-2 datasets of one number, in the order the record writes them.
std::vector<WideString> MirrorDatasets(const TFileInfo& f, uint8_t number) {
  std::vector<WideString> texts;
  const TBIMSegment iptc = f.IPTCResource();
  for (const TSegmentData& d : iptc.Items())
    if (d.Record == kApplicationRecord && d.DataSetNumber == number) texts.push_back(d.Text);
  return texts;
}

// What a container reads back of a record written as a Photoshop resource block.
TFileInfo MirrorWrittenAndReadBack(const TFileInfo& f) {
  TMemoryStream blocks;
  f.WriteToApp14().GetOutputPSD(blocks);
  TApp14Segment read;
  read.ReadSegmentPSD(blocks);
  TFileInfo back;
  back.ReadFromAPP14(read);
  return back;
}

}  // namespace

TEST(XmpMirror, FieldsAndTheirDatasetsTakeTheWholeXmpValues) {
  TXMP xmp;
  xmp.IPTCJobID = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";  // 33 characters; IIM suggests 32 for 2:103
  xmp.IPTCCity = WideString(40, u'c');
  xmp.IPTCCategory = u"Sports";
  xmp.IPTCCountryCode = u"DEUX";
  xmp.IPTCKeywords = {WideString(70, u'k'), u"short"};
  xmp.IPTCSupplementalCategories = {WideString(40, u's')};
  xmp.IPTCUrgency = 12;
  TFileInfo iptc;
  iptc.City = u"Short";  // the file's IPTC block held another city
  iptc.Urgency = 3;
  const TXMP whole = xmp;
  CopyXMPValuesToFileInfo(xmp, iptc);
  EXPECT_EQ(iptc.OTR, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456");
  EXPECT_EQ(iptc.City, WideString(40, u'c'));
  EXPECT_EQ(iptc.Keywords, (TStringList{WideString(70, u'k'), u"short"}));
  EXPECT_EQ(iptc.Urgency, 3);  // 12 is no IIM urgency: the file's stays
  EXPECT_TRUE(xmp == whole);

  // Every dataset holds the whole value, in Latin-1 as every text fits it.
  EXPECT_FALSE(iptc.WritesUTF8());
  EXPECT_EQ(MirrorDatasets(iptc, 103), (std::vector<WideString>{u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456"}));
  EXPECT_EQ(MirrorDatasets(iptc, 90), (std::vector<WideString>{WideString(40, u'c')}));
  EXPECT_EQ(MirrorDatasets(iptc, 15), (std::vector<WideString>{u"Sports"}));
  EXPECT_EQ(MirrorDatasets(iptc, 100), (std::vector<WideString>{u"DEUX"}));
  EXPECT_EQ(MirrorDatasets(iptc, 25), (std::vector<WideString>{WideString(70, u'k'), u"short"}));
  EXPECT_EQ(MirrorDatasets(iptc, 20), (std::vector<WideString>{WideString(40, u's')}));

  xmp.IPTCUrgency = 5;
  CopyXMPValuesToFileInfo(xmp, iptc);
  EXPECT_EQ(iptc.Urgency, 5);
}

// A value beyond Latin-1 has the record written in UTF-8 (dataset 1:90 says so), as a script's
// value has: a category of one emoji is its four bytes, never an empty dataset. Only the 16-bit
// length of a dataset cuts a value, at 32,767 bytes, before the character that would cross it.
TEST(XmpMirror, AnXmpValueIsCutOnlyWhereTheDatasetLengthEnds) {
  TXMP xmp;
  xmp.IPTCCategory = u"\U0001F600";
  // "ab" and 16,383 e-acutes of two bytes each: 32,768 bytes in UTF-8, one too many.
  xmp.IPTCDescription = u"ab" + WideString(16383, u'\u00e9');
  xmp.IPTCHeadline = WideString(32767, u'h');  // exactly what the length field holds
  TFileInfo iptc;
  CopyXMPValuesToFileInfo(xmp, iptc);
  EXPECT_TRUE(iptc.WritesUTF8());
  EXPECT_EQ(MirrorDatasets(iptc, 15), (std::vector<WideString>{u"\U0001F600"}));

  const TFileInfo back = MirrorWrittenAndReadBack(iptc);
  EXPECT_EQ(back.Category, u"\U0001F600");
  EXPECT_EQ(back.Caption, u"ab" + WideString(16382, u'\u00e9'));  // 32,766 bytes
  EXPECT_EQ(back.Headline, WideString(32767, u'h'));
  // The record keeps the whole values for the scripts.
  EXPECT_EQ(iptc.Caption.size(), 16385u);
}

// A script's put (StoreIPTCText) is written whole, as the field and its XMP twin hold it, and a
// first character longer in UTF-8 than IIM's suggested length leaves no empty dataset. The same
// value given by the XMP record is written the same way.
TEST(XmpMirror, AScriptsValueIsWrittenWhole) {
  const WideString byline = WideString(31, u'a') + u"\u03A9bcd";
  TFileInfo iptc;
  TXMP xmp;
  StoreIPTCText(iptc, xmp, &TFileInfo::Byline, byline);
  StoreIPTCText(iptc, xmp, &TFileInfo::Category, u"\u03A9\u03A9");  // 4 bytes in UTF-8; IIM suggests 3
  StoreIPTCText(iptc, xmp, &TFileInfo::Caption, WideString(2100, u'c'));
  EXPECT_EQ(iptc.Byline, byline);
  EXPECT_EQ(xmp.IPTCCreator, byline);
  EXPECT_TRUE(iptc.WritesUTF8());
  EXPECT_EQ(MirrorDatasets(iptc, 80), (std::vector<WideString>{byline}));
  EXPECT_EQ(MirrorDatasets(iptc, 15), (std::vector<WideString>{u"\u03A9\u03A9"}));
  EXPECT_EQ(MirrorDatasets(iptc, 120), (std::vector<WideString>{WideString(2100, u'c')}));

  TFileInfo fromXMP;
  CopyXMPValuesToFileInfo(xmp, fromXMP);
  EXPECT_EQ(MirrorDatasets(fromXMP, 80), MirrorDatasets(iptc, 80));
  EXPECT_EQ(MirrorDatasets(fromXMP, 15), MirrorDatasets(iptc, 15));
  EXPECT_EQ(MirrorDatasets(fromXMP, 120), MirrorDatasets(iptc, 120));
}
