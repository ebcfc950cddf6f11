// The hostile files of tests/data/jpeg/malformed/ (made by make_malformed.py): progressive scans
// that pass over far more blocks than their data could code, data that is no scan data, and more
// scans than a decode takes. Each gives its exact error, in every configuration, before anything
// is allocated for the image; its header still reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/graphics/jpeg/jpeg_codec.h"
#include "platform/graphics/jpeg/jpeg_image.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

std::vector<uint8_t> HostileJpeg(const std::string& name) {
  return vltest::ReadBytes(vltest::DataPath("jpeg/malformed/" + name));
}

// The message of decoding the file, "" when it decodes.
std::u16string DecodeMessage(const std::vector<uint8_t>& file, TBitmap* decoded = nullptr) {
  try {
    TBitmap b = DecodeJPEG(file, {});
    if (decoded) *decoded = std::move(b);
  } catch (const Exception& e) {
    return e.Message();
  }
  return u"";
}

}  // namespace

TEST(JpegHostile, EachFileGivesItsOwnError) {
  struct Case {
    const char* file;
    int width, height;
    const char16_t* message;  // "" when the file decodes
  } cases[] = {
      // 498 AC scans of end-of-band runs over 65,536 blocks, and the same as refinements of the
      // band: 32.7 million passes over a block for 97,408 bits of data (before, 0.3 and 1.3 s).
      {"eob-runs-in-498-scans.jpg", 2048, 2048, msg::kJpegDataTooShort},
      {"eob-refinements-in-498-scans.jpg", 2048, 2048, msg::kJpegDataTooShort},
      // 4:2:0 colour: an interleaved DC scan, then the three components in turn.
      {"eob-runs-in-colour-scans.jpg", 1024, 1024, msg::kJpegDataTooShort},
      // Codes for 8,192 of 65,536 blocks, with 8 KB after the end of the image or in comments
      // between the scans, which are no scan data: a quarter of the half the image needs.
      {"padding-after-eoi.jpg", 2048, 2048, msg::kJpegDataTooShort},
      {"comments-between-scans.jpg", 2048, 2048, msg::kJpegDataTooShort},
      {"501-scans.jpg", 16, 16, msg::kJpegTooManyScans},
      // 2048 x 1024 grey pixels (32,768 blocks) with a 3-bit DC code (98,304 bits) and AC scans of
      // end-of-band runs (3 or 4 bytes each): 48 scans are 1,572,864 passes over a block, within 16
      // for each of their 99,808 bits; 49 scans are 1,605,632, past 16 for each of their 99,840.
      // A DC scan of 3-bit codes for half of the 32,768 blocks of 2048 x 1024 pixels is data
      // for half the image at three bits a block, and reads; for 16 blocks fewer it is not.
      {"dc-data-for-half-the-image.jpg", 2048, 1024, u""},
      {"dc-data-for-less-than-half.jpg", 2048, 1024, msg::kJpegDataTooShort},
      {"scan-work-at-the-bound.jpg", 2048, 1024, u""},
      {"scan-work-past-the-bound.jpg", 2048, 1024, msg::kJpegDataTooShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> file = HostileJpeg(c.file);
    // The header reads as ever: sizes and counts need no pixels.
    const TJPEGHeader header = ReadJPEGHeader(file);
    EXPECT_EQ(header.Width, c.width);
    EXPECT_EQ(header.Height, c.height);
    EXPECT_TRUE(header.Progressive);
    TBitmap decoded;
    EXPECT_EQ(DecodeMessage(file, &decoded), c.message);
    if (*c.message == 0) {
      EXPECT_EQ(decoded.Width(), c.width);
      EXPECT_EQ(decoded.Height(), c.height);
    }
  }
}

// Through the image class the refusal comes when the pixels are first needed; the object keeps
// its data and its size, and reads the next file.
TEST(JpegHostile, TheImageKeepsItsSizeAndReadsTheNextFile) {
  TJPEGImage j;
  TMemoryStream hostile(HostileJpeg("eob-refinements-in-498-scans.jpg"));
  j.LoadFromStream(hostile);
  EXPECT_EQ(j.Width(), 2048);
  EXPECT_TRUE(j.ProgressiveEncoding());
  try {
    j.Bitmap();
    FAIL() << "no error";
  } catch (const EJPEG& e) {
    EXPECT_EQ(e.Message(), msg::kJpegDataTooShort);
  }
  EXPECT_EQ(j.Width(), 2048);
  TMemoryStream fine(HostileJpeg("scan-work-at-the-bound.jpg"));
  j.LoadFromStream(fine);
  EXPECT_EQ(j.Bitmap().Height(), 1024);
}
