// The hostile files of tests/data/jpeg/malformed/ (made by make_malformed.py): progressive scans
// that pass over far more blocks than their data could code, arithmetic-coded scans that decide
// every coefficient of a band in every block from a few bytes, data that is no scan data, and
// more scans than a decode takes. Each gives its exact error, in every configuration; its header
// still reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/graphics/jpeg/jpeg_codec.h"
#include "platform/graphics/jpeg/jpeg_image.h"
#include "tests/platform/graphics/jpeg_testing.h"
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
    std::string file;
    int width, height;
    const char16_t* message;  // "" when the file decodes
  };
  std::vector<Case> cases = {
      // 498 AC scans of end-of-band runs over 65,536 blocks, and the same as refinements of the
      // band: 32.7 million passes over a block for 97,408 bits of data (before, 0.3 and 1.3 s).
      {"eob-runs-in-498-scans.jpg", 2048, 2048, msg::kJpegDataTooShort},
      {"eob-refinements-in-498-scans.jpg", 2048, 2048, msg::kJpegDataTooShort},
      // 4:2:0 colour: an interleaved DC scan, then the three components in turn.
      {"eob-runs-in-colour-scans.jpg", 1024, 1024, msg::kJpegDataTooShort},
      // Codes for 8,192 of 65,536 blocks, with 8 KB after the end of the image or in comments
      // between the scans, which are no scan data: an eighth of the bit a block the image needs.
      {"padding-after-eoi.jpg", 2048, 2048, msg::kJpegDataTooShort},
      {"comments-between-scans.jpg", 2048, 2048, msg::kJpegDataTooShort},
      {"501-scans.jpg", 16, 16, msg::kJpegTooManyScans},
      // A DC scan of one-bit codes, the least a Huffman code takes: for all 32,768 blocks of 2048
      // x 1024 pixels (4,096 bytes) the image reads; for 16 blocks fewer it is not whole.
      {"dc-codes-for-every-block.jpg", 2048, 1024, u""},
      {"dc-codes-for-16-blocks-fewer.jpg", 2048, 1024, msg::kJpegDataTooShort},
      // 1296 x 1296 pixels with data for a bit a block and 38 arithmetic-coded first passes over
      // the band 1-63, which a count of one pass a block a scan let through (0.3 s): refused in
      // the first.
      {"arithmetic-first-passes-again.jpg", 1296, 1296, msg::kJpegDataTooShort},
  };
  for (const vltest::BoundPair& pair : vltest::kBoundPairs) {
    cases.push_back({std::string(pair.name) + "-at-the-bound.jpg", pair.width, pair.height, u""});
    cases.push_back({std::string(pair.name) + "-past-the-bound.jpg", pair.width, pair.height, msg::kJpegDataTooShort});
  }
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
