/*
 * Checks text on streams. WriteTextToStream writes UTF-8 with no mark at the current position.
 * ReadTextFromStream picks the decoding from a leading mark. The counted readers consume exactly
 * the given number of bytes, as UTF-8 else Windows-1252, or as raw bytes.
 */
#include "platform/core/text_streams.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "tests/support/testing.h"

using namespace vl;
using Bytes = std::vector<uint8_t>;

TEST(TextStreams, WriteAndReadText) {
  TMemoryStream m;
  m.WriteByte('x');
  WriteTextToStream(m, u"h\u00e9llo \u20ac");
  // "héllo €" is 1+2+3+1+3 = 10 UTF-8 bytes, after the 'x' already written.
  EXPECT_EQ(m.Size(), 1 + 10);  // no byte-order mark
  m.SetPosition(1);
  EXPECT_EQ(ReadTextFromStream(m), u"h\u00e9llo \u20ac");

  struct Case { const char* what; Bytes in; WideString want; };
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

TEST(TextStreams, ReadUTF8OrAnsiText) {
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
    // The stream always moves exactly count bytes, even when a mark is skipped or the count stops
    // short of the data.
    EXPECT_EQ(s.Position(), c.count) << c.what;
  }
  TMemoryStream s(Bytes{'a', 'b'});
  s.SetPosition(1);
  // Asking for more than remains throws and leaves the position unchanged.
  EXPECT_THROW(ReadUTF8OrAnsiText(s, 2), EReadError);
  EXPECT_EQ(s.Position(), 1);
}

TEST(TextStreams, ReadAnsiTextAKeepsEveryByte) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
  TMemoryStream s(all);
  // All 256 byte values come back unchanged, with no decoding.
  const std::string text = ReadAnsiTextA(s, 256);
  EXPECT_EQ(Bytes(text.begin(), text.end()), all);
  TMemoryStream shortStream(Bytes{1});
  EXPECT_THROW(ReadAnsiTextA(shortStream, 2), EReadError);
}
