/*
 * Checks that ParseGuid accepts hex digits in either case, with or without braces, from both
 * narrow and UTF-16 text, and that GuidToString prints with braces in upper case. Malformed text
 * yields no value: empty text, an unclosed brace, a short last group, a wrong separator or
 * bracket, or a non-hex or non-ASCII digit.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

namespace vl::com {
namespace {

TEST(Guid, ParsesBothCasesAndPrintsUpperCase) {
  const auto g = ParseGuid(std::string_view("{9cd3e1ab-4cdc-4BEF-8d9d-e1655628f10b}"));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->data1, 0x9CD3E1ABu);
  EXPECT_EQ(g->data2, 0x4CDC);
  EXPECT_EQ(g->data3, 0x4BEF);
  EXPECT_EQ(g->data4[0], 0x8D);
  EXPECT_EQ(g->data4[7], 0x0B);
  EXPECT_EQ(GuidToString(*g), "{9CD3E1AB-4CDC-4BEF-8D9D-E1655628F10B}");
  EXPECT_EQ(ParseGuid(std::u16string_view(u"9CD3E1AB-4CDC-4BEF-8D9D-E1655628F10B")), g);
}

TEST(Guid, RejectsMalformedText) {
  for (const char* text : {"", "{9CD3E1AB-4CDC-4BEF-8D9D-E1655628F10B", "9CD3E1AB-4CDC-4BEF-8D9D-E1655628F10", "{9CD3E1AB-4CDC-4BEF-8D9DXE1655628F10B}",
                           "{9CD3E1AB-4CDC-4BEF-8D9D-E1655628F10G}", "(9CD3E1AB-4CDC-4BEF-8D9D-E1655628F10B)"}) {
    EXPECT_FALSE(ParseGuid(std::string_view(text))) << text;
  }
  EXPECT_FALSE(ParseGuid(std::u16string_view(u"{9CD3E1AB-4CDC-4BEF-8D9D-E1655628F1\u00C9B}")));
}

}  // namespace
}  // namespace vl::com
