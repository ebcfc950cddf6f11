// Reading GIF files: blocks, tables, depth, graphic control scoping, the probes, and hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "codecs/gif/gif_image.h"
#include "codecs/gif/gif_lzw.h"
#include "codecs/messages.h"
#include "platform/core/limits.h"
#include "tests/codecs/gif/gif_testing.h"
#include "tests/support/testing.h"

namespace vl {
namespace {

using vltest::CodePacker;
using vltest::ErrorOf;
using vltest::GifBytes;
using vltest::LiteralData;

const std::vector<uint32_t> kFour = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// One 2 x 2 image of indices 0 1 2 3 with minimum code size 2.
GifBytes& TwoByTwo(GifBytes& g, uint16_t left = 0, uint16_t top = 0, std::vector<uint32_t> local = {}, int size = 0) {
  return g.Image(left, top, 2, 2, 2, LiteralData({0, 1, 2, 3}, 2), std::move(local), size);
}

TEST(GifReader, ShortOrForeignStreamsAreInvalid) {
  const std::vector<uint8_t> full = GifBytes().Screen(2, 2, 1, kFour, 1).Trailer().bytes();
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"13 bytes", std::vector<uint8_t>(full.begin(), full.begin() + 13)},
      {"version 88a", GifBytes("GIF88a").Screen(2, 2, 1).Trailer().Byte(0).bytes()},
      {"lower case", GifBytes("gif89a").Screen(2, 2, 1).Trailer().Byte(0).bytes()},
      {"global table past the end", std::vector<uint8_t>(full.begin(), full.end() - 2)},
  };
  for (const auto& c : cases) {
    TvlGIFImage gif;
    EXPECT_EQ(ErrorOf([&] { vltest::LoadGif(gif, c.bytes); }), msg::kGifInvalidFile) << c.name;
  }
}

TEST(GifReader, FramePositionAndScreenFromTheFrames) {
  // Screen 500 x 400 in the file; the one image is 100 x 50 at (10, 20).
  GifBytes g;
  g.Screen(500, 400, 0, {0, 0xFFFFFF}, 0).Image(10, 20, 100, 50, 2, LiteralData({1}, 2)).Trailer();
  TvlGIFImage gif;
  vltest::LoadGif(gif, g.bytes());
  ASSERT_EQ(gif.Count(), 1);
  TGIFFrame& f = gif.GIFImageList().GetImage(0);
  EXPECT_EQ(f.Bitmap().Width(), 100);
  EXPECT_EQ(f.Bitmap().Height(), 50);
  EXPECT_EQ(f.ImageLeft, 10);
  EXPECT_EQ(f.ImageTop, 20);
  EXPECT_EQ(gif.ScreenWidth(), 110);
  EXPECT_EQ(gif.ScreenHeight(), 70);
  // The data covers one pixel; the rest reads as index 0.
  EXPECT_EQ(f.Bitmap().PixelColor(0, 0), clWhite);
  EXPECT_EQ(f.Bitmap().PixelColor(1, 0), clBlack);
}

TEST(GifReader, DepthFollowsColourResolutionAndTables) {
  const struct {
    const char* name;
    int resolution;
    int globalSize;
    TPixelFormat pf;
    TGIFColourDepth depth;
  } cases[] = {
      {"resolution 7, four entries", 7, 1, pf8bit, gcd8bit},
      {"resolution 0, two entries", 0, 0, pf1bit, gcd1bit},
      {"resolution 0, sixteen entries", 0, 3, pf4bit, gcd4bit},
      {"resolution 2, four entries", 2, 1, pf4bit, gcd4bit},
  };
  for (const auto& c : cases) {
    GifBytes g;
    g.Screen(2, 2, c.resolution, kFour, c.globalSize).Image(0, 0, 2, 2, 2, LiteralData({0, 1, 1, 0}, 2)).Trailer();
    TvlGIFImage gif;
    vltest::LoadGif(gif, g.bytes());
    EXPECT_EQ(gif.GIFImageList().GetImage(0).Bitmap().PixelFormat(), c.pf) << c.name;
    EXPECT_EQ(gif.GIFColourDepth(), c.depth) << c.name;
    EXPECT_EQ(gif.GIFImageList().GetImage(0).Bitmap().PixelColor(1, 0), RGBColor(255, 0, 0)) << c.name;
  }
}

TEST(GifReader, ALargeLocalTableDeepensThatFrameAndTheLaterOnes) {
  std::vector<uint32_t> big(256);
  for (uint32_t i = 0; i < 256; ++i) big[i] = i * 0x010101;
  GifBytes g;
  g.Screen(2, 2, 0);
  TwoByTwo(g, 0, 0, kFour, 3);
  TwoByTwo(g, 0, 0, big, 7);
  TwoByTwo(g, 0, 0, kFour, 3);
  g.Trailer();
  TvlGIFImage gif;
  vltest::LoadGif(gif, g.bytes());
  ASSERT_EQ(gif.Count(), 3);
  EXPECT_EQ(gif.GIFImageList().GetImage(0).Bitmap().PixelFormat(), pf4bit);
  EXPECT_EQ(gif.GIFImageList().GetImage(1).Bitmap().PixelFormat(), pf8bit);
  EXPECT_EQ(gif.GIFImageList().GetImage(2).Bitmap().PixelFormat(), pf8bit);
  EXPECT_EQ(gif.GIFColourDepth(), gcd8bit);
  EXPECT_EQ(gif.GIFImageList().GetImage(1).Bitmap().PixelColor(1, 1), RGBColor(3, 3, 3));
  EXPECT_EQ(gif.GIFImageList().GetImage(2).Bitmap().PixelColor(1, 1), RGBColor(0, 0, 255));
}

TEST(GifReader, AGraphicControlExtensionAppliesToTheNextImageOnly) {
  GifBytes g;
  g.Screen(2, 2, 1, kFour, 1).Control(2, true, 3, 50, true);
  TwoByTwo(g);
  TwoByTwo(g).Control(5, false, 0, 7);
  TwoByTwo(g).Trailer();
  TvlGIFImage gif;
  vltest::LoadGif(gif, g.bytes());
  ASSERT_EQ(gif.Count(), 3);
  const TGIFFrame& first = gif.GIFImageList().GetImage(0);
  EXPECT_TRUE(first.IsTransparent);
  EXPECT_EQ(first.TransColour, 3);
  EXPECT_EQ(first.Delay, 50);
  EXPECT_TRUE(first.UserInput);
  EXPECT_EQ(first.DisposeMethod, dmRestoreBackground);
  const TGIFFrame& second = gif.GIFImageList().GetImage(1);
  EXPECT_FALSE(second.IsTransparent);
  EXPECT_EQ(second.Delay, 0);
  EXPECT_FALSE(second.UserInput);
  EXPECT_EQ(second.DisposeMethod, dmUnspecified);
  // Disposal code 5 is no method.
  const TGIFFrame& third = gif.GIFImageList().GetImage(2);
  EXPECT_EQ(third.DisposeMethod, dmUnspecified);
  EXPECT_EQ(third.Delay, 7);
}

TEST(GifReader, ExtensionsAreSkippedWhole) {
  GifBytes g;
  g.Screen(2, 2, 1, kFour, 1)
      .Extension(0xFF, {vltest::BytesOf("XMP DataXMP"), vltest::BytesOf("<x>"), {1, 2}})
      .Loop(3)
      .Extension(0xFE, {vltest::BytesOf("a, b;"), vltest::BytesOf(",;,"), vltest::BytesOf("!")})
      .Extension(0x01, {std::vector<uint8_t>(12, ','), vltest::BytesOf("text")});
  TwoByTwo(g).Trailer();
  TvlGIFImage gif;
  vltest::LoadGif(gif, g.bytes());
  EXPECT_EQ(gif.Count(), 1);
  EXPECT_EQ(gif.LoopCount, 3);
  EXPECT_EQ(vltest::Indices(gif.GIFImageList().GetImage(0).Bitmap()), (std::vector<uint8_t>{0, 1, 2, 3}));
}

TEST(GifReader, AnApplicationBlockOfTenBytesIsRefusedAfterTheFramesBefore) {
  GifBytes g;
  g.Screen(2, 2, 1, kFour, 1);
  TwoByTwo(g).Extension(0xFF, {std::vector<uint8_t>(10, 'A')});
  TwoByTwo(g).Trailer();
  TvlGIFImage gif;
  EXPECT_EQ(ErrorOf([&] { vltest::LoadGif(gif, g.bytes()); }), msg::kGifUndefinedAppExtension);
  EXPECT_EQ(gif.Count(), 1);
}

TEST(GifReader, InterlacedRowsComeInDisplayOrder) {
  std::vector<uint8_t> stored;
  for (int s = 0; s < 10; ++s) stored.push_back(uint8_t(s % 4));
  GifBytes g;
  g.Screen(1, 10, 1, kFour, 1).Image(0, 0, 1, 10, 2, LiteralData(stored, 2), {}, 0, true).Trailer();
  TvlGIFImage gif;
  vltest::LoadGif(gif, g.bytes());
  TGIFFrame& f = gif.GIFImageList().GetImage(0);
  EXPECT_TRUE(f.Interlaced);
  // Stored rows 0..9 land in display rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  const int display[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  for (int s = 0; s < 10; ++s) EXPECT_EQ(GetPixelIndex(f.Bitmap().ScanLine(display[s]), 0, pf4bit), s % 4) << s;
}

TEST(GifReader, FramesWithoutAnyTableUseTwoBlackEntries) {
  GifBytes g;
  g.Screen(2, 2, 0);
  TwoByTwo(g).Trailer();
  TvlGIFImage gif;
  vltest::LoadGif(gif, g.bytes());
  EXPECT_FALSE(gif.HasGCT());
  const TBitmap& b = gif.GIFImageList().GetImage(0).Bitmap();
  EXPECT_EQ(b.PixelFormat(), pf1bit);
  EXPECT_EQ(vltest::Colours(b), std::vector<TColor>(4, clBlack));
}

TEST(GifReader, TruncatedStreamsEndQuietly) {
  GifBytes g;
  g.Screen(2, 2, 1, kFour, 1);
  TwoByTwo(g);
  TwoByTwo(g);
  const size_t twoImages = g.bytes().size();
  TwoByTwo(g).Trailer();
  const std::vector<uint8_t> whole = g.bytes();
  const struct {
    size_t cut;
    int frames;
  } cases[] = {
      {twoImages + 5, 2},   // third descriptor cut: fewer than 9 bytes after the introducer
      {twoImages + 12, 3},  // third image's data cut: decoded as far as it goes
      {twoImages - 1, 2},   // terminator missing
  };
  for (const auto& c : cases) {
    TvlGIFImage gif;
    vltest::LoadGif(gif, std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(c.cut)));
    EXPECT_EQ(gif.Count(), c.frames) << c.cut;
    for (int i = 0; i < gif.Count(); ++i) EXPECT_EQ(gif.GIFImageList().GetImage(i).Bitmap().Width(), 2);
  }
}

TEST(GifReader, NoImagesGivesNoFrames) {
  TvlGIFImage gif;
  vltest::LoadGif(gif, GifBytes().Screen(2, 2, 1, kFour, 1).Loop(0).Trailer().bytes());
  EXPECT_EQ(gif.Count(), 0);
  EXPECT_TRUE(gif.HasGCT());
  EXPECT_EQ(gif.GetGCTEntry(1), RGBColor(255, 0, 0));
}

TEST(GifReader, AFileWithoutALoopExtensionPlaysOnceWrittenBack) {
  // Written back, an animation keeps what its file said: no loop extension (it plays once), or
  // its count; an application extension of another kind, or a NETSCAPE block without the loop
  // sub-block, is no loop extension.
  const struct {
    const char* name;
    std::vector<uint8_t> extension;
    bool hidden;
    uint16_t count;
  } cases[] = {
      {"none", {}, true, 0},
      {"loop for ever", GifBytes("").Loop(0).bytes(), false, 0},
      {"loop 4 times", GifBytes("").Loop(4).bytes(), false, 4},
      {"another application",
       GifBytes("").Byte(0x21).Byte(0xFF).Byte(11).Raw(vltest::BytesOf("ANIMEXTS1.1")).Byte(0).bytes(), true, 0},
      {"a NETSCAPE block of another kind",
       GifBytes("").Byte(0x21).Byte(0xFF).Byte(11).Raw(vltest::BytesOf("NETSCAPE2.0")).Byte(5).Byte(2).U16(9).U16(0).Byte(0).bytes(),
       true, 0},
  };
  for (const auto& c : cases) {
    GifBytes g;
    g.Screen(2, 2, 1, kFour, 1).Raw(c.extension);
    TwoByTwo(g);
    TwoByTwo(g).Trailer();
    TvlGIFImage gif;
    gif.HideLoopCount = !c.hidden;  // the file decides, not what the image held
    vltest::LoadGif(gif, g.bytes());
    EXPECT_EQ(gif.HideLoopCount, c.hidden) << c.name;
    EXPECT_EQ(gif.LoopCount, c.count) << c.name;
    TvlGIFImage again;
    vltest::RoundTrip(gif, again, vltest::PicturesOf(gif));
    EXPECT_EQ(again.HideLoopCount, c.hidden) << c.name;
    EXPECT_EQ(again.LoopCount, c.count) << c.name;
  }
}

TEST(GifReader, ImageCountAndDimensionsWithoutDecoding) {
  GifBytes g;
  g.Screen(300, 300, 1, kFour, 1).Loop(4);
  g.Image(0, 0, 7, 5, 2, LiteralData({1}, 2), kFour, 1);
  TwoByTwo(g);
  const size_t twoImages = g.bytes().size();
  TwoByTwo(g).Trailer();
  TvlGIFImage gif;
  TMemoryStream all(g.bytes());
  EXPECT_EQ(gif.ImageCountFromStream(all), 3);
  EXPECT_EQ(gif.LoopCount, 4);
  TMemoryStream cut(std::vector<uint8_t>(g.bytes().begin(), g.bytes().begin() + ptrdiff_t(twoImages + 5)));
  EXPECT_EQ(gif.ImageCountFromStream(cut), 2);
  TvlGIFImage probe;
  TMemoryStream again(g.bytes());
  uint16_t w = 1, h = 1;
  probe.GetDimensionsFromStream(again, w, h);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 5);
  EXPECT_EQ(probe.LoopCount, 4);
  TMemoryStream none(GifBytes().Screen(9, 9, 1).Trailer().bytes());
  probe.GetDimensionsFromStream(none, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  TMemoryStream tiny(std::vector<uint8_t>(13, 'G'));
  EXPECT_EQ(ErrorOf([&] { gif.ImageCountFromStream(tiny); }), msg::kGifInvalidFile);
}

TEST(GifReader, LoadFrameReadsTheFirstImageIntoAFrame) {
  GifBytes g;
  g.Screen(4, 4, 1, kFour, 1).Control(1, true, 2, 30);
  g.Image(1, 2, 2, 2, 2, LiteralData({3, 2, 1, 0}, 2));
  TwoByTwo(g).Trailer();
  TvlGIFImage gif;
  gif.SetGIFColourDepth(gcd4bit);
  gif.AddFrame(nullptr);
  TMemoryStream s(g.bytes());
  gif.LoadFrameFromStream(s, 0);
  TGIFFrame& f = gif.GIFImageList().GetImage(0);
  EXPECT_EQ(f.Bitmap().PixelFormat(), pf4bit);
  EXPECT_EQ(vltest::Colours(f.Bitmap()), (std::vector<TColor>{RGBColor(0, 0, 255), RGBColor(0, 255, 0), RGBColor(255, 0, 0), clBlack}));
  EXPECT_TRUE(f.HasLCT);
  EXPECT_EQ(f.LCTSize, 3);
  EXPECT_EQ(f.ImageLeft, 1);
  EXPECT_EQ(f.ImageTop, 2);
  EXPECT_TRUE(f.IsTransparent);
  EXPECT_EQ(f.Delay, 30);
  TMemoryStream s2(g.bytes());
  EXPECT_EQ(ErrorOf([&] { gif.LoadFrameFromStream(s2, 1); }), msg::kGifFrameIndexOutOfRange);
}

TEST(GifReader, EachReadTakesOddBlocksItsOwnWay) {
  // The whole read, the count, the size probe and the frame read on one file each. The size
  // probe needs only the 8 bytes of position and size; the count passes over code size and data
  // unchecked; the frame read skips every application extension and reads no image whose data
  // ends before its minimum code size.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char16_t* loadError;
    int frames;
    const char16_t* probeError;  // of the count and the size probe alike
    int count;
    uint16_t width, height;
    const char16_t* frameError;
    int frameWidth;  // of the frame read into, 0 when it stays empty
  } cases[] = {
      {"application block of 10 bytes first",
       [] {
         GifBytes g;
         g.Screen(2, 2, 1, kFour, 1).Extension(0xFF, {std::vector<uint8_t>(10, 'A')});
         return TwoByTwo(g).Trailer().bytes();
       }(),
       msg::kGifUndefinedAppExtension, 0, msg::kGifUndefinedAppExtension, 0, 0, 0, u"", 2},
      {"8 bytes after the introducer", GifBytes().Screen(2, 2, 1, kFour, 1).Byte(0x2C).U16(0).U16(0).U16(7).U16(5).bytes(),
       u"", 0, u"", 0, 7, 5, u"", 0},
      {"data ends before the code size",
       GifBytes().Screen(2, 2, 1, kFour, 1).Byte(0x2C).U16(0).U16(0).U16(3).U16(2).Byte(0).bytes(), u"", 1, u"", 1, 3, 2, u"", 0},
      {"code size 12", GifBytes().Screen(2, 2, 1, kFour, 1).Image(0, 0, 2, 2, 12, {0, 0, 0}).Trailer().bytes(),
       msg::kGifInvalidFile, 1, u"", 1, 2, 2, msg::kGifInvalidFile, 0},
      {"bytes between blocks",
       [] {
         GifBytes g;
         g.Screen(2, 2, 1, kFour, 1).Byte(0).Byte(0x99);
         return TwoByTwo(g).Byte(0x2D).Trailer().bytes();
       }(),
       u"", 1, u"", 1, 2, 2, u"", 2},
  };
  for (const auto& c : cases) {
    TvlGIFImage gif;
    EXPECT_EQ(ErrorOf([&] { vltest::LoadGif(gif, c.bytes); }), c.loadError) << c.name;
    EXPECT_EQ(gif.Count(), c.frames) << c.name;
    TvlGIFImage probe;
    int count = -1;
    EXPECT_EQ(ErrorOf([&] {
                TMemoryStream s(c.bytes);
                count = probe.ImageCountFromStream(s);
              }),
              c.probeError)
        << c.name;
    if (c.probeError[0] == 0) {
      EXPECT_EQ(count, c.count) << c.name;
    }
    uint16_t w = 1, h = 1;
    EXPECT_EQ(ErrorOf([&] {
                TMemoryStream s(c.bytes);
                probe.GetDimensionsFromStream(s, w, h);
              }),
              c.probeError)
        << c.name;
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
    TvlGIFImage target;
    target.AddFrame(nullptr);
    EXPECT_EQ(ErrorOf([&] {
                TMemoryStream s(c.bytes);
                target.LoadFrameFromStream(s, 0);
              }),
              c.frameError)
        << c.name;
    EXPECT_EQ(target.GIFImageList().GetImage(0).FrameWidth(), c.frameWidth) << c.name;
  }
}

// Hostile files: each fails with its exact error or loads within bounds, and fast.
TEST(GifReaderHostile, ClaimsBeyondTheCapsOrTheData) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char16_t* error;
    int frames;
  } cases[] = {
      {"code size 12", GifBytes().Screen(2, 2, 1, kFour, 1).Image(0, 0, 2, 2, 12, {0, 0, 0}).Trailer().bytes(),
       msg::kGifInvalidFile, 1},
      {"code size 1", GifBytes().Screen(2, 2, 1, kFour, 1).Image(0, 0, 2, 2, 1, {0, 0, 0}).Trailer().bytes(),
       msg::kGifInvalidFile, 1},
      {"first code 300",
       GifBytes().Screen(2, 2, 7).Image(0, 0, 2, 2, 8, CodePacker().Codes({256, 300, 1, 257}, 9).Bytes()).Trailer().bytes(),
       u"", 1},
      {"1 x 65535 with one byte of data", GifBytes().Screen(1, 1, 1, kFour, 1).Image(0, 0, 1, 65535, 2, {0x0C}).Trailer().bytes(),
       u"", 1},
      {"65535 x 65535 without data", GifBytes().Screen(1, 1, 1).Image(0, 0, 65535, 65535, 2, {}).Trailer().bytes(),
       msg::kImageTooLarge, 1},
      {"4096 x 4096 with ten bytes", GifBytes().Screen(1, 1, 1).Image(0, 0, 4096, 4096, 8, std::vector<uint8_t>(10, 0)).Trailer().bytes(),
       msg::kGifInvalidFile, 1},
      {"local table past the end", GifBytes().Screen(2, 2, 1).Byte(0x2C).U16(0).U16(0).U16(2).U16(2).Byte(0x87).Byte(0).Byte(0).Byte(0).Byte(0).bytes(),
       msg::kGifInvalidFile, 1},
  };
  for (const auto& c : cases) {
    TvlGIFImage gif;
    EXPECT_EQ(ErrorOf([&] { vltest::LoadGif(gif, c.bytes); }), c.error) << c.name;
    EXPECT_EQ(gif.Count(), c.frames) << c.name;
    if (c.error[0] == 0) (void)gif.GIFImageList().GetImage(0).Bitmap();  // decodes within its bounds
  }
}

TEST(GifReaderHostile, OneByteOfDataForATallFrame) {
  // 0x0C = codes 4 (clear) and 1 at 3 bits: one pixel of index 1; the other 65534 are index 0.
  TvlGIFImage gif;
  vltest::LoadGif(gif, GifBytes().Screen(1, 1, 1, kFour, 1).Image(0, 0, 1, 65535, 2, {0x0C}).Trailer().bytes());
  const TBitmap& b = gif.GIFImageList().GetImage(0).Bitmap();
  ASSERT_EQ(b.Height(), 65535);
  EXPECT_EQ(GetPixelIndex(b.ScanLine(0), 0, b.PixelFormat()), 1);
  for (int y = 1; y < 65535; y += 4093) EXPECT_EQ(GetPixelIndex(b.ScanLine(y), 0, b.PixelFormat()), 0);
}

TEST(GifReaderHostile, ManyTinyBlocksReadInLinearTime) {
  // 200,000 comment extensions and graphic control extensions around a few images: each block
  // is read once.
  GifBytes g;
  g.Screen(2, 2, 1, kFour, 1);
  for (int i = 0; i < 100000; ++i) {
    g.Extension(0xFE, {{uint8_t('a')}});
    g.Control(1, false);
    if (i % 20000 == 0) TwoByTwo(g);
  }
  g.Trailer();
  TvlGIFImage gif;
  vltest::LoadGif(gif, g.bytes());
  TMemoryStream again(g.bytes());
  EXPECT_EQ(gif.ImageCountFromStream(again), 5);
  EXPECT_EQ(gif.Count(), 5);
}

TEST(GifReaderHostile, ManyFramesCannotExceedTheDecodedBytesCap) {
  // Frames of 1024 x 1024 whose data backs them (a run of one index): as many as the decoded
  // bytes cap holds (1024 for a gigabyte) are read; the next one fails and stays undecoded.
  TBitmap one(1024, 1024, pf8bit);
  std::memset(one.Bits(), 0, one.Stride() * 1024);
  TGIFOutput output;
  std::vector<uint8_t> frame;
  output.GetLZWStream(frame, one);
  GifBytes g;
  g.Screen(1, 1, 7);
  const int fit = int(MaxDecodedBytes() / (1024 * 1024));
  for (int i = 0; i < fit + 3; ++i) {
    g.Byte(0x2C).U16(0).U16(0).U16(1024).U16(1024).Byte(0);
    g.Raw(frame);
  }
  g.Trailer();
  TvlGIFImage gif;
  EXPECT_EQ(ErrorOf([&] { vltest::LoadGif(gif, g.bytes()); }), msg::kImageTooLarge);
  EXPECT_EQ(gif.Count(), fit + 1);
}

}  // namespace
}  // namespace vl

namespace vl {
namespace {

// 20,000 frames of 1 x 1 that each restore the picture before them, walking over a 4000 x 4000
// screen, then a last one at its far corner that stays; with a first frame of the whole screen
// (white, index 0) or of 1 x 1.
std::vector<uint8_t> RestoringFrames(bool fullFirstFrame) {
  GifBytes g;
  g.Screen(1, 1, 7, {0xFFFFFF, 0xFF0000, 0x0000FF}, 7);
  if (fullFirstFrame) {
    TBitmap white(4000, 4000, pf8bit);
    std::memset(white.Bits(), 0, white.Stride() * 4000);
    std::vector<uint8_t> data;
    TGIFOutput().GetLZWStream(data, white);
    g.Byte(0x2C).U16(0).U16(0).U16(4000).U16(4000).Byte(0).Raw(data);
  } else {
    g.Image(0, 0, 1, 1, 8, LiteralData({0}, 8));
  }
  for (int i = 1; i <= 20000; ++i) g.Control(3, false).Image(uint16_t(i % 4000), uint16_t(i * 7 % 4000), 1, 1, 8, LiteralData({1}, 8));
  g.Control(1, false).Image(3999, 3999, 1, 1, 8, LiteralData({2}, 8));
  return g.Trailer().bytes();
}

// Composing a frame costs the screen once and then each frame's own area, and the screen (the box
// around the frames) is held to what the frames hold: before, the first file cost 1.19 GB and the
// second 208 s to compose their last frames.
TEST(GifReaderHostile, ComposingCostsWhatTheFramesHold) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char16_t* error;
  } cases[] = {
      {"two 1 x 1 frames 11,499 pixels apart (833 bytes)", vltest::ReadBytes(vltest::DataPath("gif/malformed/frames-far-apart.gif")),
       msg::kGifInvalidFile},
      {"20,002 frames of 1 x 1 on a 4000 x 4000 screen", RestoringFrames(false), msg::kGifInvalidFile},
      {"the same after a first frame of the whole screen", RestoringFrames(true), u""},
  };
  for (const auto& c : cases) {
    TvlGIFImage gif;
    vltest::LoadGif(gif, c.bytes);
    TGIFPictureReader pictures(gif);
    std::unique_ptr<TGIFFrame> last;
    EXPECT_EQ(ErrorOf([&] { last = pictures.Picture(gif.Count() - 1); }), c.error) << c.name;
    if (c.error[0] != 0) continue;
    // White with the last frame's blue pixel: every frame before it put back what it covered.
    const TBitmap& b = last->Bitmap();
    ASSERT_EQ(b.Width(), 4000);
    ASSERT_EQ(b.PixelFormat(), pf8bit);
    size_t drawn = 0;
    for (int y = 0; y < b.Height(); ++y) drawn += size_t(4000 - std::count(b.ScanLine(y), b.ScanLine(y) + 4000, 0));
    EXPECT_EQ(drawn, 1u);
    EXPECT_EQ(b.PixelColor(3999, 3999), RGBColor(0, 0, 255));
  }
}

}  // namespace
}  // namespace vl
