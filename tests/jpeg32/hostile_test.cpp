// The hostile files of tests/data/jpeg/malformed/ (made by make_malformed.py) through the 32-bit
// class, with and without the scan-by-scan display: each gives its exact error in every
// configuration when the pixels are needed, while its size still reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/graphics_messages.h"
#include "tests/jpeg32/jpeg32_testing.h"
#include "tests/support/testing.h"

using namespace vl;
using namespace jpeg32test;

TEST(Jpeg32Hostile, EachFileGivesItsOwnError) {
  struct Case {
    std::string file;
    int width, height;
    const char16_t* message;         // "" when the file decodes
    const char16_t* displayMessage;  // the same with ProgressiveDisplay
  };
  std::vector<Case> cases = {
      {"eob-runs-in-498-scans.jpg", 2048, 2048, msg::kJpegDataTooShort, msg::kJpegDataTooShort},
      {"eob-refinements-in-498-scans.jpg", 2048, 2048, msg::kJpegDataTooShort, msg::kJpegDataTooShort},
      {"eob-runs-in-colour-scans.jpg", 1024, 1024, msg::kJpegDataTooShort, msg::kJpegDataTooShort},
      {"padding-after-eoi.jpg", 2048, 2048, msg::kJpegDataTooShort, msg::kJpegDataTooShort},
      {"comments-between-scans.jpg", 2048, 2048, msg::kJpegDataTooShort, msg::kJpegDataTooShort},
      {"501-scans.jpg", 16, 16, msg::kJpegTooManyScans, msg::kJpegTooManyScans},
      {"dc-codes-for-every-block.jpg", 2048, 1024, u"", u""},
      {"dc-codes-for-16-blocks-fewer.jpg", 2048, 1024, msg::kJpegDataTooShort, msg::kJpegDataTooShort},
      {"arithmetic-first-passes-again.jpg", 1296, 1296, msg::kJpegDataTooShort, msg::kJpegDataTooShort},
  };
  // The most scans the work admits read, shown scan by scan or not, and one more is refused
  // either way. Shown scan by scan, an output pass over all 32,768 blocks of scan-work after each
  // of its 48 scans would cost four times what its data carries: the display shows none of them
  // and decodes the last pass alone, to the same pixels. The decisions of arithmetic-coded scans
  // are counted as they decode, the same whether the image is shown or not.
  for (const vltest::BoundPair& pair : vltest::kBoundPairs) {
    cases.push_back({std::string(pair.name) + "-at-the-bound.jpg", pair.width, pair.height, u"", u""});
    cases.push_back({std::string(pair.name) + "-past-the-bound.jpg", pair.width, pair.height, msg::kJpegDataTooShort,
                     msg::kJpegDataTooShort});
  }
  for (const Case& c : cases) {
    TBitmap plain;  // decoded without the display
    for (const bool display : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.file << (display ? ", shown scan by scan" : ""));
      Jpeg32 j;
      j.SetProgressiveDisplay(display);
      Read(j, vltest::ReadBytes(vltest::DataPath("jpeg/malformed/" + c.file)));
      // The size and the scaled size need no pixels.
      EXPECT_EQ(j.Width(), c.width);
      EXPECT_EQ(j.Height(), c.height);
      EXPECT_TRUE(j.ProgressiveEncoding());
      j.SetScale(jsHalf);
      EXPECT_EQ(j.Width(), c.width / 2);
      j.SetScale(jsFullSize);
      std::u16string message;
      try {
        const TBitmap b = Decoded(j);
        EXPECT_EQ(b.Width(), c.width);
        EXPECT_EQ(b.Height(), c.height);
        if (display)
          EXPECT_TRUE(vltest::NearBitmap(b, plain, 0));
        else
          plain = b;
      } catch (const EJPEG& e) {
        message = e.Message();
      }
      EXPECT_EQ(message, display ? c.displayMessage : c.message);
    }
  }
}
