// The copy of XMP values over the IPTC fields they mirror (XMPPriority): IIM limits the length of
// each dataset, XMP does not, so the fields keep the whole values (what scripts read) and only
// the datasets written from them keep to the limits.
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

}  // namespace

TEST(XmpMirror, FieldsTakeTheWholeValuesAndTheirDatasetsKeepToTheLimits) {
  TXMP xmp;
  xmp.IPTCJobID = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";  // 33 characters; 2:103 holds 32 bytes
  xmp.IPTCCity = WideString(40, u'c');
  xmp.IPTCCategory = u"ABCD";
  xmp.IPTCKeywords = {WideString(70, u'k'), u"short"};
  xmp.IPTCSupplementalCategories = {WideString(40, u's')};
  xmp.IPTCUrgency = 12;
  TFileInfo iptc;
  iptc.City = WideString(40, u'c');  // as the file's IPTC block held it: written as it was
  iptc.Urgency = 3;
  const TXMP whole = xmp;
  CopyXMPValuesToFileInfo(xmp, iptc);
  EXPECT_EQ(iptc.OTR, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456");
  EXPECT_EQ(iptc.City, WideString(40, u'c'));
  EXPECT_EQ(iptc.Category, u"ABCD");
  EXPECT_EQ(iptc.Keywords, (TStringList{WideString(70, u'k'), u"short"}));
  EXPECT_EQ(iptc.SupplementalCategories, (TStringList{WideString(40, u's')}));
  EXPECT_EQ(iptc.Urgency, 3);  // 12 is no IIM urgency: the file's stays
  EXPECT_TRUE(xmp == whole);

  // IIM 4.2: 2:103 and 2:20 hold 32 bytes, 2:15 three, 2:25 sixty-four.
  EXPECT_EQ(MirrorDatasets(iptc, 103), (std::vector<WideString>{u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"}));
  EXPECT_EQ(MirrorDatasets(iptc, 90), (std::vector<WideString>{WideString(40, u'c')}));
  EXPECT_EQ(MirrorDatasets(iptc, 15), (std::vector<WideString>{u"ABC"}));
  EXPECT_EQ(MirrorDatasets(iptc, 25), (std::vector<WideString>{WideString(64, u'k'), u"short"}));
  EXPECT_EQ(MirrorDatasets(iptc, 20), (std::vector<WideString>{WideString(32, u's')}));
  // Writing leaves the fields whole.
  EXPECT_EQ(iptc.OTR.size(), 33u);

  xmp.IPTCUrgency = 5;
  CopyXMPValuesToFileInfo(xmp, iptc);
  EXPECT_EQ(iptc.Urgency, 5);
}

TEST(XmpMirror, WrittenDatasetsCountTheBytesAsWritten) {
  // "xxŁódź Łódź Łódź Łódź": beyond Latin-1, so the record is written in UTF-8, 33 bytes of which
  // the last ź takes the 32nd and 33rd. In Latin-1 the byline keeps 32 characters of its 33.
  const WideString state = u"xx\u0141\u00f3d\u017a \u0141\u00f3d\u017a \u0141\u00f3d\u017a \u0141\u00f3d\u017a";
  TXMP xmp;
  xmp.IPTCProvinceState = state;
  TFileInfo iptc;
  CopyXMPValuesToFileInfo(xmp, iptc);
  EXPECT_EQ(iptc.ProvinceState, state);
  EXPECT_TRUE(iptc.WritesUTF8());
  EXPECT_EQ(MirrorDatasets(iptc, 95),
            (std::vector<WideString>{u"xx\u0141\u00f3d\u017a \u0141\u00f3d\u017a \u0141\u00f3d\u017a \u0141\u00f3d"}));

  TXMP latin;
  latin.IPTCCreator = WideString(32, u'\u00e9') + u"!";
  TFileInfo f;
  CopyXMPValuesToFileInfo(latin, f);
  EXPECT_FALSE(f.WritesUTF8());
  EXPECT_EQ(f.Byline, WideString(32, u'\u00e9') + u"!");
  EXPECT_EQ(MirrorDatasets(f, 80), (std::vector<WideString>{WideString(32, u'\u00e9')}));
}

// The cut belongs to the value the XMP record gave: a value set afterwards is the caller's and is
// written as it stands, a copy of the record cuts as the record does, and a cleared record has
// nothing left to cut.
TEST(XmpMirror, OnlyTheValueTheXmpGaveIsCut) {
  TXMP xmp;
  xmp.IPTCCreator = WideString(40, u'a');
  xmp.IPTCHeadline = WideString(300, u'h');
  xmp.IPTCKeywords = {WideString(70, u'k')};
  TFileInfo iptc;
  CopyXMPValuesToFileInfo(xmp, iptc);

  TFileInfo copy;
  copy.Assign(iptc);
  EXPECT_EQ(MirrorDatasets(copy, 80), (std::vector<WideString>{WideString(32, u'a')}));
  EXPECT_EQ(MirrorDatasets(copy, 105), (std::vector<WideString>{WideString(256, u'h')}));

  iptc.Byline = WideString(50, u'b');
  iptc.Keywords.Add(u"more");
  EXPECT_EQ(MirrorDatasets(iptc, 80), (std::vector<WideString>{WideString(50, u'b')}));
  EXPECT_EQ(MirrorDatasets(iptc, 25), (std::vector<WideString>{WideString(70, u'k'), u"more"}));
  EXPECT_EQ(MirrorDatasets(iptc, 105), (std::vector<WideString>{WideString(256, u'h')}));

  copy.Clear();
  copy.Headline = WideString(300, u'h');
  EXPECT_EQ(MirrorDatasets(copy, 105), (std::vector<WideString>{WideString(300, u'h')}));
}

// A script's put (StoreIPTCText) is written whole, as the field and its XMP twin hold it: IIM's
// lengths cut no value a script sets, not even one equal to a value the XMP record gave (which
// alone is cut), and a first character longer in UTF-8 than the length leaves no empty dataset.
TEST(XmpMirror, AScriptsValueIsWrittenWhole) {
  const WideString byline = WideString(31, u'a') + u"\u03A9bcd";
  TFileInfo iptc;
  TXMP xmp;
  StoreIPTCText(iptc, xmp, &TFileInfo::Byline, byline);
  StoreIPTCText(iptc, xmp, &TFileInfo::Category, u"\u03A9\u03A9");  // 4 bytes in UTF-8; 2:15 holds 3
  StoreIPTCText(iptc, xmp, &TFileInfo::Caption, WideString(2100, u'c'));
  EXPECT_EQ(iptc.Byline, byline);
  EXPECT_EQ(xmp.IPTCCreator, byline);
  EXPECT_TRUE(iptc.WritesUTF8());
  EXPECT_EQ(MirrorDatasets(iptc, 80), (std::vector<WideString>{byline}));
  EXPECT_EQ(MirrorDatasets(iptc, 15), (std::vector<WideString>{u"\u03A9\u03A9"}));
  EXPECT_EQ(MirrorDatasets(iptc, 120), (std::vector<WideString>{WideString(2100, u'c')}));

  // The XMP record's value is cut; the same value put by a script is not.
  TXMP fromFile;
  fromFile.IPTCCreator = WideString(40, u'x');
  TFileInfo copy;
  CopyXMPValuesToFileInfo(fromFile, copy);
  EXPECT_EQ(MirrorDatasets(copy, 80), (std::vector<WideString>{WideString(32, u'x')}));
  StoreIPTCText(copy, xmp, &TFileInfo::Byline, WideString(40, u'x'));
  EXPECT_EQ(MirrorDatasets(copy, 80), (std::vector<WideString>{WideString(40, u'x')}));
}
