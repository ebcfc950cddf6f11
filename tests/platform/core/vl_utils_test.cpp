/*
 * Exercises a file existence check, removal of a leading dot, the stream text readers and writer,
 * and RFC 1123 date conversion. Each test feeds literal inputs, or files in a temporary directory,
 * and compares results. It includes edge cases: empty text, short streams and invalid dates.
 */
#include "platform/core/vl_utils.h"

#include <gtest/gtest.h>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "tests/support/testing.h"

using namespace vl;
using Bytes = std::vector<uint8_t>;

TEST(VlUtils, IsExistingFile) {
  vltest::TempDir dir;
  vltest::WriteBytes(dir.file("a.txt"), {1});
  EXPECT_TRUE(IsExistingFile(W(dir.file("a.txt"))));
  EXPECT_FALSE(IsExistingFile(W(dir.file("b.txt"))));
  // A directory and an empty path both count as no file.
  EXPECT_FALSE(IsExistingFile(W(dir.path().string())));
  EXPECT_FALSE(IsExistingFile(u""));
}

TEST(VlUtils, StripLeadingDot) {
  EXPECT_EQ(StripLeadingDot(u".png"), u"png");
  // A lone dot is returned as it is, so a non-empty input never gives empty output.
  EXPECT_EQ(StripLeadingDot(u"."), u".");
  EXPECT_EQ(StripLeadingDot(u"png"), u"png");
  EXPECT_EQ(StripLeadingDot(u""), u"");
}

TEST(VlUtils, WriteAndReadText) {
  TMemoryStream m;
  m.WriteByte('x');
  WriteTextToStream(m, u"h\u00e9llo \u20ac");
  // 10 is the UTF-8 length of "héllo €", where é takes 2 bytes and € takes 3.
  EXPECT_EQ(m.Size(), 1 + 10);  // no byte-order mark
  m.SetPosition(1);
  EXPECT_EQ(ReadTextFromStream(m), u"h\u00e9llo \u20ac");

  struct Case { const char* what; Bytes in; WideString want; };
  // A leading mark chooses the decoding and is itself dropped. With no mark the bytes read as
  // UTF-8, and an invalid byte becomes U+FFFD.
  const Case cases[] = {
      {"utf-8 mark", {0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9}, u"a\u00e9"},
      {"utf-16 le mark", {0xFF, 0xFE, 'a', 0, 0xAC, 0x20}, u"a\u20ac"},
      {"utf-16 be mark", {0xFE, 0xFF, 0, 'a', 0x20, 0xAC}, u"a\u20ac"},
      {"bad utf-8", {'a', 0xE9, 'b'}, u"a\uFFFDb"},
      {"empty", {}, u""},
  };
  for (const Case& c : cases) {
    TMemoryStream s(c.in);
    EXPECT_EQ(ReadTextFromStream(s), c.want) << c.what;
  }
}

TEST(VlUtils, ReadUTF8OrAnsiText) {
  struct Case { const char* what; Bytes in; int64_t count; WideString want; };
  const Case cases[] = {
      {"utf-8", {0xC3, 0xA9}, 2, u"\u00e9"},
      {"not utf-8 reads as ansi", {0xE9}, 1, u"\u00e9"},
      {"ansi high range", {0x80, 'x'}, 2, u"\u20acx"},
      {"mark skipped", {0xEF, 0xBB, 0xBF, 'a'}, 4, u"a"},
      {"only a mark", {0xEF, 0xBB, 0xBF}, 3, u""},
      {"count cuts", {'a', 'b', 'c'}, 2, u"ab"},
      {"zero count reads nothing", {'a', 'b'}, 0, u""},
  };
  for (const Case& c : cases) {
    TMemoryStream s(c.in);
    EXPECT_EQ(ReadUTF8OrAnsiText(s, c.count), c.want) << c.what;
    // The position moves by exactly count, including any mark.
    EXPECT_EQ(s.Position(), c.count) << c.what;
  }
  TMemoryStream s(Bytes{'a', 'b'});
  s.SetPosition(1);
  // With only one byte left, asking for two throws without moving the position.
  EXPECT_THROW(ReadUTF8OrAnsiText(s, 2), EReadError);
  EXPECT_EQ(s.Position(), 1);
}

TEST(VlUtils, ReadAnsiTextAKeepsEveryByte) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
  TMemoryStream s(all);
  const std::string text = ReadAnsiTextA(s, 256);
  EXPECT_EQ(Bytes(text.begin(), text.end()), all);
  TMemoryStream shortStream(Bytes{1});
  EXPECT_THROW(ReadAnsiTextA(shortStream, 2), EReadError);
}

TEST(VlUtils, RFC1123) {
  const TDateTime moment = ComposeDateTime(EncodeDate(1994, 11, 6), EncodeTime(8, 49, 37, 0));
  EXPECT_DOUBLE_EQ(RFC1123ToDateTime(u"Sun, 06 Nov 1994 08:49:37 GMT"), moment);
  EXPECT_EQ(DateTimeToRFC1123(moment), u"Sun, 06 Nov 1994 08:49:37");
  EXPECT_EQ(DateTimeToRFC1123(0), u"Sat, 30 Dec 1899 00:00:00");
  EXPECT_EQ(DateTimeToRFC1123(2), u"Mon, 01 Jan 1900 00:00:00");
  // Negative day counts keep a forward time part: -1.5 is day -1 at noon.
  EXPECT_EQ(DateTimeToRFC1123(-1.5), u"Fri, 29 Dec 1899 12:00:00");
  EXPECT_EQ(DateTimeToRFC1123(1e300), u"");

  // Each case must fail to 0: a lower-case month, 31 Feb, hour 24, a non-numeric day, text cut
  // short, or nothing.
  for (const char16_t* bad : {u"Sun, 06 nov 1994 08:49:37 GMT", u"Sun, 31 Feb 1994 08:49:37",
                              u"Sun, 06 Nov 1994 24:49:37", u"Sun, xx Nov 1994 08:49:37", u"Sun, 06 Nov",
                              u""})
    EXPECT_EQ(RFC1123ToDateTime(bad), 0) << U8(bad);

  // The text holds whole seconds, so each value, such as 45351.573 with its sub-second part, must
  // come back within 1/86400 of a day.
  for (TDateTime v : {moment, 0.0, 45351.573, -1000.25, 2958465.5}) {
    const TDateTime back = RFC1123ToDateTime(DateTimeToRFC1123(v));
    EXPECT_NEAR(back, v, 1.0 / 86400) << v;
  }
}
