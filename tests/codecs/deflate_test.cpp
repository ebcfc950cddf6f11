// Inflation stops at the size the caller needs, whatever the data holds.
#include <gtest/gtest.h>

#include "codecs/deflate.h"
#include "tests/codecs/png/png_testing.h"

namespace vl {
namespace {

TEST(Deflate, InflationStopsAtTheLimitAndKeepsWhatAShortStreamGives) {
  std::vector<uint8_t> raw(100000);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 7 + i / 251);
  const std::vector<uint8_t> z = vltest::Zlib(raw);
  EXPECT_EQ(InflateZlib(z, raw.size()), raw);
  EXPECT_EQ(InflateZlib(z, raw.size(), false), raw);
  // More data than needed: the first bytes only.
  EXPECT_EQ(InflateZlib(z, 1000), std::vector<uint8_t>(raw.begin(), raw.begin() + 1000));
  EXPECT_EQ(InflateZlib(z, 1000, false), std::vector<uint8_t>(raw.begin(), raw.begin() + 1000));
  // A stream cut short gives what it holds, without an error.
  const std::vector<uint8_t> cut(z.begin(), z.begin() + z.size() / 2);
  const std::vector<uint8_t> part = InflateZlib(cut, raw.size());
  ASSERT_GT(part.size(), 0u);
  ASSERT_LT(part.size(), raw.size());
  EXPECT_TRUE(std::equal(part.begin(), part.end(), raw.begin()));
}

TEST(Deflate, ABombCostsOnlyTheLimit) {
  // 16 MiB of zeros in about 70 KiB; asked for 1000 bytes, 1000 bytes come out.
  const std::vector<uint8_t> bomb = vltest::Zlib(std::vector<uint8_t>(16 << 20, 0), 1);
  ASSERT_LT(bomb.size(), 100000u);
  EXPECT_EQ(InflateZlib(bomb, 1000).size(), 1000u);
  EXPECT_EQ(InflateZlib(bomb, 1000, false).size(), 1000u);
}

TEST(Deflate, DamagedDataRaisesZlibsMessage) {
  const struct {
    std::vector<uint8_t> data;
    const char* message;
  } cases[] = {
      {{0x78, 0x9C, 0xFF, 0xFF}, "invalid block type"},
      {{0x12, 0x34, 0, 0}, "incorrect header check"},
  };
  for (const auto& c : cases) {
    try {
      InflateZlib(c.data, 100);
      ADD_FAILURE() << c.message;
    } catch (const EZDecompressionError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Deflate, CompressedDataInflatesWithZlib) {
  std::vector<uint8_t> raw(5000);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i % 13);
  const std::vector<uint8_t> z = DeflateZlib(raw);
  std::vector<uint8_t> back(raw.size());
  uLongf size = uLongf(back.size());
  ASSERT_EQ(uncompress(back.data(), &size, z.data(), uLong(z.size())), Z_OK);
  EXPECT_EQ(back, raw);
  EXPECT_LT(z.size(), raw.size() / 10);
}

}  // namespace
}  // namespace vl
