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
