// The copy of XMP values over the IPTC fields they mirror (XMPPriority): IIM limits the length of
// each dataset, XMP does not, so the IPTC copies keep to the limits and the XMP record keeps the
// whole values.
#include "metadata/iptc/xmp_mirror.h"

#include <gtest/gtest.h>

#include "platform/core/strings.h"

using namespace vl;

TEST(XmpMirror, CopiesKeepToTheDatasetLimits) {
  TXMP xmp;
  xmp.IPTCJobID = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";  // 33 characters; 2:103 holds 32 bytes
  xmp.IPTCCity = WideString(40, u'c');
  xmp.IPTCCategory = u"ABCD";
  xmp.IPTCKeywords = {WideString(70, u'k'), u"short"};
  xmp.IPTCUrgency = 12;
  TFileInfo iptc;
  iptc.City = WideString(40, u'c');  // as the file's IPTC block held it: no copy, nothing cut
  iptc.Urgency = 3;
  const TXMP whole = xmp;
  CopyXMPValuesToFileInfo(xmp, iptc);
  EXPECT_EQ(iptc.OTR, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  EXPECT_EQ(iptc.City, WideString(40, u'c'));
  EXPECT_EQ(iptc.Category, u"ABC");
  EXPECT_EQ(iptc.Keywords, (TStringList{WideString(64, u'k'), u"short"}));
  EXPECT_EQ(iptc.Urgency, 3);  // 12 is no IIM urgency: the file's stays
  EXPECT_TRUE(xmp == whole);

  xmp.IPTCUrgency = 5;
  CopyXMPValuesToFileInfo(xmp, iptc);
  EXPECT_EQ(iptc.Urgency, 5);
}

TEST(XmpMirror, CopiesCountTheBytesAsTheRecordWritesThem) {
  // "xxŁódź Łódź Łódź Łódź": beyond Latin-1, so the record is written in UTF-8, 33 bytes of which
  // the last ź takes the 32nd and 33rd. In Latin-1 the byline keeps 32 characters of its 33.
  TXMP xmp;
  xmp.IPTCProvinceState = u"xx\u0141\u00f3d\u017a \u0141\u00f3d\u017a \u0141\u00f3d\u017a \u0141\u00f3d\u017a";
  TFileInfo iptc;
  CopyXMPValuesToFileInfo(xmp, iptc);
  EXPECT_EQ(iptc.ProvinceState, u"xx\u0141\u00f3d\u017a \u0141\u00f3d\u017a \u0141\u00f3d\u017a \u0141\u00f3d");

  TXMP latin;
  latin.IPTCCreator = WideString(32, u'\u00e9') + u"!";
  TFileInfo f;
  CopyXMPValuesToFileInfo(latin, f);
  EXPECT_FALSE(f.WritesUTF8());
  EXPECT_EQ(f.Byline, WideString(32, u'\u00e9'));
}
