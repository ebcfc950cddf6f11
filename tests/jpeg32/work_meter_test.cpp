// The 32-bit class over its own decoder binding: the work meter of arithmetic-coded scans, which
// hooks libjpeg-turbo's private interface, refuses the scans nothing else refuses, shown scan by
// scan or not. A library whose decoder no longer calls the hooks reads them, and this test says
// so by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/graphics_messages.h"
#include "tests/jpeg32/jpeg32_testing.h"
#include "tests/support/testing.h"

using namespace vl;
using namespace jpeg32test;

namespace {

std::u16string Decode32MeterMessage(const std::string& name, bool display) {
  Jpeg32 j;
  j.SetProgressiveDisplay(display);
  Read(j, vltest::ReadBytes(vltest::DataPath("jpeg/malformed/" + name)));
  try {
    (void)Decoded(j);
  } catch (const EJPEG& e) {
    return e.Message();
  }
  return u"";
}

}  // namespace

TEST(Jpeg32WorkMeter, RefusesTheArithmeticScansOnlyItSees) {
  std::vector<std::string> refused = {"arithmetic-first-passes-again.jpg"};
  for (const vltest::BoundPair& pair : vltest::kBoundPairs) {
    const std::string name = pair.name;
    if (name.rfind("arithmetic-", 0) == 0) refused.push_back(name + "-past-the-bound.jpg");
  }
  ASSERT_GE(refused.size(), 6u);
  for (const std::string& name : refused) {
    for (const bool display : {false, true}) {
      SCOPED_TRACE(testing::Message() << name << (display ? ", shown scan by scan" : ""));
      const std::u16string message = Decode32MeterMessage(name, display);
      if (message.empty())
        ADD_FAILURE() << vltest::WorkMeterNotCalled();
      else
        EXPECT_EQ(message, msg::kJpegDataTooShort);
    }
  }
}
