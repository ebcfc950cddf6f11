// Hostile PNG files: each gives its exact error (or reads with bounded cost) in every
// configuration.
#include <gtest/gtest.h>

#include "codecs/messages.h"
#include "codecs/png/png_image.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "tests/codecs/codec_testing.h"
#include "tests/codecs/png/png_testing.h"

namespace vl {
namespace {

using vltest::PngChunk;
using vltest::PngFile;
using vltest::PngHeader;
using vltest::Zlib;

TEST(PngHostile, ClaimsPastTheCapsOrPastTheDataAreRefusedBeforeAllocation) {
  const std::vector<uint8_t> tiny = Zlib({0, 0, 0, 0});
  const struct {
    const char* name;
    std::vector<uint8_t> header;
    const char16_t* error;
  } cases[] = {
      {"zero width", PngHeader(0, 10, 8, 0), msg::kPngInvalid},
      {"zero height", PngHeader(10, 0, 8, 0), msg::kPngInvalid},
      {"side past 65535", PngHeader(65536, 1, 8, 0), msg::kImageTooLarge},
      {"width of 2^31 and more", PngHeader(0x80000000u, 1, 8, 0), msg::kPngInvalid},  // no PNG
      {"4 G pixels", PngHeader(65535, 65535, 8, 6), msg::kImageTooLarge},
      // Within the caps, but 4 bytes of image data cannot hold 60000 x 4000 RGB pixels.
      {"claim past the data", PngHeader(60000, 4000, 8, 2), msg::kPngInvalid},
  };
  for (const auto& c : cases) {
    TvlPNGImage png;
    EXPECT_EQ(vltest::LoadMessage(png, PngFile({{"IHDR", c.header}, {"IDAT", tiny}, {"IEND", {}}})), c.error)
        << c.name;
    EXPECT_EQ(png.Bitmap().Width(), 0) << c.name;
  }
}

TEST(PngHostile, AnInflateBombReadsOnlyWhatTheImageNeeds) {
  // 8 x 8 grey needs 72 bytes; the data inflates to 16 MiB.
  const std::vector<uint8_t> bomb = Zlib(std::vector<uint8_t>(16 << 20, 0), 1);
  TvlPNGImage png;
  ASSERT_EQ(vltest::LoadMessage(png, PngFile({{"IHDR", PngHeader(8, 8, 8, 0)}, {"IDAT", bomb}, {"IEND", {}}})), u"");
  EXPECT_EQ(png.Bitmap().Width(), 8);
  EXPECT_EQ(png.Bitmap().PixelColor(7, 7), clBlack);
}

TEST(PngHostile, ALongTransparencyTableIsClampedToThePalette) {
  TvlPNGImage png;
  const std::vector<uint8_t> plte(256 * 3, 50);
  ASSERT_EQ(vltest::LoadMessage(png, PngFile({{"IHDR", PngHeader(2, 1, 8, 3)},
                                              {"PLTE", plte},
                                              {"tRNS", std::vector<uint8_t>(300, 128)},
                                              {"IDAT", Zlib({0, 1, 2})},
                                              {"IEND", {}}})),
            u"");
  EXPECT_EQ(png.Alpha().ArraySize(), 256);
  EXPECT_EQ(png.Alpha().TransparencyType(), ttPalette);
}

TEST(PngHostile, DamagedImageDataRaisesTheInflatersError) {
  TvlPNGImage png;
  EXPECT_EQ(vltest::LoadMessage(png, PngFile({{"IHDR", PngHeader(2, 1, 8, 0)}, {"IDAT", {0x78, 0x9C, 0xFF, 0xFF}}, {"IEND", {}}})),
            u"invalid block type");
}

TEST(PngHostile, ManyTinyChunksAreReadOnceEach) {
  // 200,000 empty ancillary chunks and image data in 1-byte IDAT chunks: linear work.
  std::vector<PngChunk> chunks = {{"IHDR", PngHeader(64, 64, 8, 0)}};
  for (int i = 0; i < 200000; ++i) chunks.push_back({"abCd", {}});
  std::vector<uint8_t> raw;
  for (int y = 0; y < 64; ++y) {
    raw.push_back(0);
    for (int x = 0; x < 64; ++x) raw.push_back(uint8_t(x * 4));
  }
  for (uint8_t b : Zlib(raw)) chunks.push_back({"IDAT", {b}});
  chunks.push_back({"IEND", {}});
  TvlPNGImage png;
  ASSERT_EQ(vltest::LoadMessage(png, PngFile(chunks)), u"");
  EXPECT_EQ(png.Bitmap().ScanLine(63)[63], 252);
}

// A compressed iTXt chunk: keyword, 0, compression flag 1, method 0, empty language tag and
// translated keyword, then the deflated text.
std::vector<uint8_t> CompressedText(const std::string& keyword, const std::vector<uint8_t>& deflated) {
  std::vector<uint8_t> d(keyword.begin(), keyword.end());
  d.insert(d.end(), {0, 1, 0, 0, 0});
  d.insert(d.end(), deflated.begin(), deflated.end());
  return d;
}

std::vector<uint8_t> PlainText(const std::string& keyword, const std::string& text) {
  std::vector<uint8_t> d(keyword.begin(), keyword.end());
  d.insert(d.end(), {0, 0, 0, 0, 0});
  d.insert(d.end(), text.begin(), text.end());
  return d;
}

const std::vector<uint8_t> kGrey8x8Rows(9 * 8, 0);

TEST(PngHostile, CompressedTextChunksShareOneInflationBudget) {
  // About 1 MB of 62 chunks that each inflate to 16 MiB: the image loads, and the text past
  // the file's budget of 4 MiB is skipped. Each chunk inflating in full cost seconds.
  const std::vector<uint8_t> bomb = Zlib(std::vector<uint8_t>(16 << 20, ' '), 9);
  std::vector<PngChunk> bombs;
  for (int i = 0; i < 62; ++i) bombs.push_back({"iTXt", CompressedText("Comment", bomb)});
  TvlPNGImage png;
  ASSERT_EQ(vltest::LoadMessage(png, vltest::SimplePng(8, 8, 8, 0, kGrey8x8Rows, bombs)), u"");
  EXPECT_EQ(png.Bitmap().Width(), 8);
  EXPECT_EQ(png.TextComment, u"");

  // Within the budget a text is read whole; the chunk that passes what is left is skipped and
  // spends the rest, so later compressed chunks are skipped too; plain text still reads.
  const size_t threeMiB = 3 << 20;
  const std::vector<uint8_t> title = Zlib(std::vector<uint8_t>(threeMiB, 't'), 9);
  const std::vector<uint8_t> author = Zlib(std::vector<uint8_t>((1 << 20) + 1, 'a'), 9);
  TvlPNGImage parts;
  ASSERT_EQ(vltest::LoadMessage(parts, vltest::SimplePng(8, 8, 8, 0, kGrey8x8Rows,
                                                         {{"iTXt", CompressedText("Title", title)},
                                                          {"iTXt", CompressedText("Author", author)},
                                                          {"iTXt", CompressedText("Comment", Zlib({'c'}))},
                                                          {"iTXt", PlainText("Source", "plain")}})),
            u"");
  EXPECT_EQ(parts.TextTitle, std::u16string(threeMiB, u't'));
  EXPECT_EQ(parts.TextAuthor, u"");
  EXPECT_EQ(parts.TextComment, u"");
  EXPECT_EQ(parts.TextSource, u"plain");
}

TEST(PngHostile, DamagedCompressedTextIsSkippedAndSpendsOnlyWhatItCouldHold) {
  // A chunk that does not inflate is skipped without failing the image; its few bytes could
  // give at most a few kilobytes, so the next chunk still reads.
  std::vector<uint8_t> damaged = Zlib(std::vector<uint8_t>(100, 'd'));
  damaged[2] = 0xFF;  // block type 3, which deflate does not define
  TvlPNGImage png;
  ASSERT_EQ(vltest::LoadMessage(png, vltest::SimplePng(8, 8, 8, 0, kGrey8x8Rows,
                                                       {{"iTXt", CompressedText("Title", damaged)},
                                                        {"iTXt", CompressedText("Comment", Zlib({'o', 'k'}))}})),
            u"");
  EXPECT_EQ(png.TextTitle, u"");
  EXPECT_EQ(png.TextComment, u"ok");
}

TEST(PngHostile, TruncatedFilesAndBrokenChunks) {
  const std::vector<uint8_t> good = vltest::SimplePng(4, 1, 8, 0, {0, 1, 2, 3, 4});
  const struct {
    size_t keep;
    const char16_t* error;
  } cuts[] = {
      {8, msg::kPngInvalid},                      // no chunk at all
      {20, msg::kPngInvalid},                     // inside IHDR
      {33, msg::kPngInvalid},                     // after IHDR, before IDAT
      {good.size() - 12, msg::kPngInvalid},       // no IEND
      {good.size() - 13, msg::kPngCrc},           // the IDAT's CRC cut short
  };
  for (const auto& c : cuts) {
    TvlPNGImage png;
    EXPECT_EQ(vltest::LoadMessage(png, std::vector<uint8_t>(good.begin(), good.begin() + c.keep)), c.error) << c.keep;
  }
  // A length field that claims more than the file holds.
  std::vector<uint8_t> huge = good;
  huge[8] = 0x7F;
  TvlPNGImage png;
  EXPECT_EQ(vltest::LoadMessage(png, huge), msg::kPngInvalid);
  // A short IHDR.
  EXPECT_EQ(vltest::LoadMessage(png, PngFile({{"IHDR", {0, 0, 0, 1}}, {"IDAT", Zlib({0, 1})}, {"IEND", {}}})), msg::kPngInvalid);
}

}  // namespace
}  // namespace vl
