// The work meter of arithmetic-coded scans hooks the decoder through libjpeg-turbo's private
// interface (jpegint.h: the entropy decoder's start_pass and decode_mcu). Nothing but the meter
// refuses these files: their scans are arithmetic-coded, so no count before the decode bounds
// them, and each past-the-bound file differs from its at-the-bound partner only in work its data
// does not pay for. A library whose decoder no longer calls the hooks reads them all, and this
// test says so by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/graphics/jpeg/jpeg_codec.h"
#include "tests/platform/graphics/jpeg_testing.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

std::u16string DecodeMeterMessage(const std::string& name) {
  try {
    (void)DecodeJPEG(vltest::ReadBytes(vltest::DataPath("jpeg/malformed/" + name)), {});
  } catch (const Exception& e) {
    return e.Message();
  }
  return u"";
}

}  // namespace

TEST(JpegWorkMeter, RefusesTheArithmeticScansOnlyItSees) {
  std::vector<std::string> refused = {"arithmetic-first-passes-again.jpg"};
  for (const vltest::BoundPair& pair : vltest::kBoundPairs) {
    const std::string name = pair.name;
    if (name.rfind("arithmetic-", 0) != 0) continue;
    // Within the work its data pays for, the partner reads.
    EXPECT_EQ(DecodeMeterMessage(name + "-at-the-bound.jpg"), u"") << name;
    refused.push_back(name + "-past-the-bound.jpg");
  }
  ASSERT_GE(refused.size(), 6u);
  for (const std::string& name : refused) {
    const std::u16string message = DecodeMeterMessage(name);
    if (message.empty())
      ADD_FAILURE() << name << ": " << vltest::WorkMeterNotCalled();
    else
      EXPECT_EQ(message, msg::kJpegDataTooShort) << name;
  }
}
