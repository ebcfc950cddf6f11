#include "platform/core/base64.h"

#include <gtest/gtest.h>

#include "tests/support/testing.h"

#include <string>
#include <vector>

namespace vl {
namespace {

TEST(Base64, EncodesInLinesOf76WithCrLfAfterEachFullLine) {
  const struct {
    std::string plain;
    std::string encoded;
  } cases[] = {
      {"", ""},
      {"A", "QQ=="},
      {"AB", "QUI="},
      {"ABC", "QUJD"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeBase64Lines(vltest::BytesOf(c.plain)), c.encoded) << c.plain;
    EXPECT_EQ(DecodeBase64(c.encoded), vltest::BytesOf(c.plain)) << c.encoded;
  }
  // 57 bytes make exactly one line of 76 characters, which ends with CR LF; 58 start a second.
  const std::string line57 = EncodeBase64Lines(std::vector<uint8_t>(57, 0x41));
  EXPECT_EQ(line57.size(), 78u);
  EXPECT_EQ(line57.substr(76), "\r\n");
  const std::string two = EncodeBase64Lines(std::vector<uint8_t>(58, 0x41));
  EXPECT_EQ(two.substr(76, 2), "\r\n");
  EXPECT_EQ(two.substr(78), "QQ==");
}

TEST(Base64, DecodingSkipsWhatIsNotInTheAlphabet) {
  std::vector<uint8_t> all(300);
  for (size_t i = 0; i < all.size(); ++i) all[i] = uint8_t(i * 7);
  const std::string text = EncodeBase64Lines(all);
  EXPECT_EQ(DecodeBase64(text), all);  // line breaks included
  EXPECT_EQ(DecodeBase64(" Q U\tJ\nD "), vltest::BytesOf("ABC"));
  EXPECT_EQ(DecodeBase64("QUJD!!QQ"), vltest::BytesOf("ABCA"));
  EXPECT_EQ(DecodeBase64("Q"), vltest::BytesOf(""));  // six bits make no byte
  EXPECT_EQ(DecodeBase64("===="), vltest::BytesOf(""));
}

}  // namespace
}  // namespace vl

namespace vl {
namespace {

// The text written into the caller's string: RFC 4648's examples, and a text written a piece of
// whole lines at a time, whose lines and ends are counted by hand (57 bytes a line of 76
// characters and CR LF; 1000 bytes are 17 whole lines and 31 bytes, 44 characters with padding).
TEST(Base64, WritesIntoTheCallersTextPieceByPiece) {
  const struct {
    std::string plain;
    std::u16string encoded;
  } cases[] = {{"", u""}, {"f", u"Zg=="}, {"fo", u"Zm8="}, {"foo", u"Zm9v"}, {"foobar", u"Zm9vYmFy"}};
  for (const auto& c : cases) {
    std::u16string text(Base64LinesLength(c.plain.size()), u'?');
    char16_t* end = EncodeBase64Lines(vltest::BytesOf(c.plain), text.data());
    EXPECT_EQ(end, text.data() + text.size());
    EXPECT_EQ(text, c.encoded);
  }
  const std::vector<uint8_t> bytes(1000, 0xFF);  // every group "////"
  EXPECT_EQ(Base64LinesLength(bytes.size()), 17u * 78 + 44);
  std::u16string text(Base64LinesLength(bytes.size()), u'?');
  char16_t* out = text.data();
  for (size_t at = 0; at < bytes.size(); at += kBase64LineBytes * 5)
    out = EncodeBase64Lines(std::span(bytes).subspan(at, std::min(kBase64LineBytes * 5, bytes.size() - at)), out);
  EXPECT_EQ(out, text.data() + text.size());
  const std::u16string line = std::u16string(76, u'/') + u"\r\n";
  for (size_t i = 0; i < 17; ++i) ASSERT_EQ(text.substr(i * 78, 78), line) << i;
  EXPECT_EQ(text.substr(17 * 78), std::u16string(40, u'/') + u"/w==");
}

}  // namespace
}  // namespace vl
