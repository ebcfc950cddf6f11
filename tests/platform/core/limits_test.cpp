/*
 * Checks how resource caps come from environment variables through a lookup function, and how
 * ImageSizeAllowed judges an image's width and height. With fills the shared gVariables map before
 * each call, and LookUp reads it back, so each case sees exactly the variables it names.
 */
#include "platform/core/limits.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vl {
namespace {

// The variables a case sets; every other is unset.
std::map<std::string, std::string> gVariables;
// Unset names give null, which the function under test takes as an absent variable.
const char* LookUp(const char* name) {
  auto it = gVariables.find(name);
  return it == gVariables.end() ? nullptr : it->second.c_str();
}

// Replacing the map whole keeps variables from an earlier case out of this one.
ResourceLimits With(std::map<std::string, std::string> variables) {
  gVariables = std::move(variables);
  return LimitsFromEnvironment(LookUp);
}

TEST(ResourceLimits, DefaultsWithoutVariables) {
  const ResourceLimits l = With({});
  EXPECT_EQ(l.maxPixels, 268435456u);
  EXPECT_EQ(l.maxSide, 65535u);
  EXPECT_EQ(l.maxDecodedBytes, 1073741824u);
  EXPECT_EQ(l.operatorSide, 0u);
}

TEST(ResourceLimits, VariablesLowerTheCaps) {
  const ResourceLimits l =
      With({{"VELMORA_MAX_PIXELS", "1000000"}, {"VELMORA_MAX_SIDE", "4000"}, {"VELMORA_MAX_DECODED_BYTES", "50000000"}});
  EXPECT_EQ(l.maxPixels, 1000000u);
  EXPECT_EQ(l.maxSide, 4000u);
  EXPECT_EQ(l.maxDecodedBytes, 50000000u);
  // operatorSide records the side the operator gave, and stays 0 when none was set.
  EXPECT_EQ(l.operatorSide, 4000u);
}

TEST(ResourceLimits, ValuesAboveTheDefaultsKeepThem) {
  const ResourceLimits l = With({{"VELMORA_MAX_PIXELS", "300000000"},
                                 {"VELMORA_MAX_SIDE", "100000"},
                                 {"VELMORA_MAX_DECODED_BYTES", "99999999999999999999999"}});
  // A value above the default leaves the default in place. The 23-digit byte count is past 2^64,
  // so it too yields the default.
  EXPECT_EQ(l.maxPixels, 268435456u);
  EXPECT_EQ(l.maxSide, 65535u);
  EXPECT_EQ(l.maxDecodedBytes, 1073741824u);
  // A format that allows sides past 65535 is still held to the side the operator gave.
  EXPECT_EQ(l.operatorSide, 100000u);
}

TEST(ResourceLimits, TextsThatAreNoPositiveNumberAreIgnored) {
  // Each text fails as a plain positive decimal: empty, zero, a sign, a suffix, a leading space,
  // an exponent and hex.
  for (const char* text : {"", "0", "-5", "12k", " 100", "1e6", "0x100"}) {
    const ResourceLimits l = With({{"VELMORA_MAX_PIXELS", text}, {"VELMORA_MAX_SIDE", text}});
    EXPECT_EQ(l.maxPixels, 268435456u) << text;
    EXPECT_EQ(l.maxSide, 65535u) << text;
    EXPECT_EQ(l.operatorSide, 0u) << text;
  }
}

// The test programs run without the variables, so the caps in force are the defaults.
TEST(ResourceLimits, ImageSizeAllowedAtTheDefaultCaps) {
  struct Case {
    int64_t width, height;
    uint32_t maxSide;
    bool allowed;
  };
  // 16384 x 16384 is 2^28 = 268435456 pixels, exactly the default pixel cap, so it passes. 100000
  // x 2 passes only when the maxSide argument is 300000.
  const Case cases[] = {
      {0, 0, 65535, true},          {65535, 4096, 65535, true},  {65536, 1, 65535, false},
      {-1, 10, 65535, false},       {10, -1, 65535, false},      {16384, 16384, 65535, true},
      {16384, 16385, 65535, false},  // 2^28 + 16384 pixels
      {100000, 2, 300000, true},    {100000, 2, 65535, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImageSizeAllowed(c.width, c.height, c.maxSide), c.allowed) << c.width << " x " << c.height;
  EXPECT_EQ(MaxPixels(), kDefaultMaxPixels);
  EXPECT_EQ(MaxSide(), kDefaultMaxSide);
  EXPECT_EQ(MaxDecodedBytes(), kDefaultMaxDecodedBytes);
}

}  // namespace
}  // namespace vl
