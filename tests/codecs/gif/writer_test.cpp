// Writing GIF files: the blocks written for each kind of image, and round trips through our reader.
#include <gtest/gtest.h>

#include "codecs/gif/gif_image.h"
#include "codecs/messages.h"
#include "tests/codecs/gif/gif_testing.h"
#include "tests/platform/graphics/graphics_testing.h"

namespace vl {
namespace {

using vltest::ErrorOf;

// Offsets of the blocks of a file we wrote: walks it as the format lays it out.
struct Layout {
  std::string signature;
  uint8_t screenPacked = 0;
  uint16_t screenWidth = 0, screenHeight = 0;
  size_t globalEntries = 0;
  std::vector<std::string> blocks;  // "loop", "gce:<packed>", "image:<packed>:<local entries>"
  bool trailer = false;
};

// Reads the width and height as little-endian pairs and starts at offset 13, past the 6-byte
// signature and the 7-byte screen descriptor. It then steps over each extension and image by
// following sub-block length bytes up to the zero terminator; f.at throws if a length runs past
// the end.
Layout Walk(const std::vector<uint8_t>& f) {
  Layout l;
  l.signature.assign(f.begin(), f.begin() + 6);
  l.screenWidth = uint16_t(f[6] | f[7] << 8);
  l.screenHeight = uint16_t(f[8] | f[9] << 8);
  l.screenPacked = f[10];
  size_t p = 13;
  if (l.screenPacked & 0x80) {
    // A table holds 2 << (packed & 7) entries of 3 bytes each; for example, packed 0xF7 gives 2 <<
    // 7 = 256 entries, which is 768 bytes to skip.
    l.globalEntries = size_t(2) << (l.screenPacked & 7);
    p += 3 * l.globalEntries;
  }
  auto skipBlocks = [&] {
    while (f.at(p) != 0) p += f[p] + 1;
    ++p;
  };
  while (p < f.size()) {
    const uint8_t b = f[p++];
    // The trailer only counts as the end when no byte follows it.
    if (b == 0x3B) {
      l.trailer = p == f.size();
      break;
    }
    if (b == 0x21) {
      const uint8_t label = f[p++];
      // After the label comes the block size byte, so f[p + 1] is the control block's packed byte.
      // Any application extension is recorded as "loop" without its identifier being checked.
      if (label == 0xF9) l.blocks.push_back("gce:" + std::to_string(f[p + 1]));
      if (label == 0xFF) l.blocks.push_back("loop");
      skipBlocks();
    } else if (b == 0x2C) {
      // The descriptor holds left, top, width and height as four 16-bit values, then the packed
      // byte, making 9 bytes after the separator.
      const uint8_t packed = f[p + 8];
      p += 9;
      const size_t local = packed & 0x80 ? size_t(2) << (packed & 7) : 0;
      p += 3 * local;
      l.blocks.push_back("image:" + std::to_string(packed) + ":" + std::to_string(local));
      ++p;  // minimum code size
      skipBlocks();
    } else {
      // Any other byte stops the walk, so later blocks go unchecked.
      ADD_FAILURE() << "unexpected byte " << int(b) << " at " << p - 1;
      break;
    }
  }
  return l;
}

// A 24-bit source gets both a global and a local table of 256 entries. 0xF7 is the table flag,
// colour resolution 7 and size 7; the image's 135 (0x87) is the local table flag with size 7. The
// control block's 4 puts 1 in the disposal field and sets no flag.
TEST(GifWriter, AnImageMadeFromATrueColourBitmap) {
  TvlGIFImage gif;
  gif.Assign(vltest::PatternBitmap(7, 5, pf24bit));
  const Layout l = Walk(vltest::SaveGif(gif));
  EXPECT_EQ(l.signature, "GIF89a");
  EXPECT_EQ(l.screenWidth, 7);
  EXPECT_EQ(l.screenHeight, 5);
  EXPECT_EQ(l.screenPacked, 0xF7);
  EXPECT_EQ(l.globalEntries, 256u);
  EXPECT_EQ(l.blocks, (std::vector<std::string>{"gce:4", "image:135:256"}));
  EXPECT_TRUE(l.trailer);
}

TEST(GifWriter, TheLoopExtensionOnlyForAnimations) {
  const TBitmap b = vltest::PatternBitmap(4, 4, pf8bit);
  TvlGIFImage gif;
  gif.AddFrame(&b);
  EXPECT_EQ(Walk(vltest::SaveGif(gif)).blocks, (std::vector<std::string>{"gce:4", "image:135:256"}));
  gif.AddFrame(&b);
  const std::vector<uint8_t> two = vltest::SaveGif(gif);
  // The loop block appears only once the image holds two frames, and it comes before the first
  // control block.
  EXPECT_EQ(Walk(two).blocks, (std::vector<std::string>{"loop", "gce:4", "image:135:256", "gce:4", "image:135:256"}));
  // Every frame has its own table, so the loop extension follows the screen descriptor.
  const size_t afterTable = 13;
  // This is the application block: length 11, the identifier, then a 3-byte sub-block of 1 and a
  // 16-bit loop count, then the terminator.
  const std::vector<uint8_t> loop{0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  EXPECT_TRUE(std::equal(loop.begin(), loop.end(), two.begin() + afterTable));
  gif.LoopCount = 0x0102;
  // Offset 16 of the loop block is the count's low byte, since the count is little-endian; 0x0102
  // puts 0x02 there.
  EXPECT_EQ(vltest::SaveGif(gif)[afterTable + 16], 0x02);
  gif.HideLoopCount = true;
  // HideLoopCount drops the block even with two frames.
  EXPECT_EQ(Walk(vltest::SaveGif(gif)).blocks[0], "gce:4");
}

TEST(GifWriter, GraphicControlValues) {
  const TBitmap b = vltest::PatternBitmap(4, 4, pf8bit);
  TvlGIFImage gif;
  gif.AddFrame(&b);
  TGIFFrame& f = gif.GIFImageList().GetImage(0);
  const struct {
    TDisposeMethod disposal;
    bool userInput, transparent;
    int packed;
  } cases[] = {{dmUnspecified, false, true, 1}, {dmRestoreBackground, true, false, 10}, {dmRestorePrevious, false, true, 13}};
  for (const auto& c : cases) {
    f.DisposeMethod = c.disposal;
    f.UserInput = c.userInput;
    f.IsTransparent = c.transparent;
    f.TransColour = 77;
    f.Delay = 0x1234;
    const std::vector<uint8_t> out = vltest::SaveGif(gif);
    const size_t gce = 13;  // no global table: the frame has its own
    // The expected bytes are the block size 4, the packed byte, the delay 0x1234 as 34 12, the
    // transparent index 77, and the terminator.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + gce, out.begin() + gce + 8),
              (std::vector<uint8_t>{0x21, 0xF9, 4, uint8_t(c.packed), 0x34, 0x12, 77, 0}));
  }
}

TEST(GifWriter, FramesOfZeroSizeAreLeftOut) {
  const TBitmap b = vltest::PatternBitmap(4, 4, pf8bit);
  TvlGIFImage gif;
  gif.AddFrame(&b);
  gif.AddFrame(&b);
  gif.GIFImageList().GetImage(0).Bitmap().SetSize(0, 5);
  // The empty frame writes no blocks, yet the loop block is still written because the image holds
  // two frames.
  EXPECT_EQ(Walk(vltest::SaveGif(gif)).blocks, (std::vector<std::string>{"loop", "gce:4", "image:135:256"}));
}

TEST(GifWriter, GlobalTableOnlyWhenNeeded) {
  const TBitmap b = vltest::PatternBitmap(4, 4, pf4bit);
  TvlGIFImage withLocal;
  withLocal.AddFrame(&b);  // a frame with its local table; the image has no global one
  const Layout l = Walk(vltest::SaveGif(withLocal));
  // A frame that keeps its own table leaves the screen without a global table.
  EXPECT_EQ(l.screenPacked & 0x80, 0);
  EXPECT_EQ(l.globalEntries, 0u);

  TvlGIFImage without;
  without.AddFrame(&b);
  without.GIFImageList().GetImage(0).HasLCT = false;
  const std::vector<uint8_t> out = vltest::SaveGif(without);
  const Layout g = Walk(out);
  // Without a local table, the writer builds a 256-entry global table (0xF7) and the image packed
  // byte becomes 0. The image keeps HasGCT set after the write.
  EXPECT_EQ(g.screenPacked, 0xF7);
  EXPECT_EQ(g.blocks[1], "image:0:0");
  EXPECT_TRUE(without.HasGCT());
  // The frame's palette became the table, so the file shows the frame's colours; a table of 256
  // entries gives a frame of 8 bits.
  TvlGIFImage back;
  vltest::RoundTrip(without, back, b, vltest::AtDepth(pf8bit));
}

TEST(GifWriter, WrittenThroughTheGraphicBaseTheImageKeepsNoTable) {
  const TBitmap b = vltest::PatternBitmap(4, 4, pf4bit);
  TvlGIFImage gif;
  gif.AddFrame(&b);
  gif.GIFImageList().GetImage(0).HasLCT = false;
  TMemoryStream viaBase;
  // The cast calls the base-class write, which leaves HasGCT false on the image afterwards.
  static_cast<const TGraphic&>(gif).SaveToStream(viaBase);
  EXPECT_FALSE(gif.HasGCT());
  // The same file as the image's own write, which keeps the table.
  EXPECT_EQ(viaBase.Bytes(), vltest::SaveGif(gif));
  EXPECT_TRUE(gif.HasGCT());
}

TEST(GifWriter, NothingToWrite) {
  TvlGIFImage gif;
  TMemoryStream s;
  s.WriteByte(0xAA);
  EXPECT_EQ(ErrorOf([&] { gif.SaveToStream(s); }), msg::kGifNoImages);
  // The error leaves the stream's one earlier byte untouched.
  EXPECT_EQ(s.Size(), 1);
  gif.SetHasGCT(true);
  gif.GlobalColourTable()[1] = RGBColor(1, 2, 3);
  gif.SetGIFColourDepth(gcd1bit);
  const std::vector<uint8_t> out = vltest::SaveGif(gif);
  // Global table alone: signature GIF87a, size 0 by 0, packed 0x80 (table flag, size 0, so 2
  // entries), then the entries 0,0,0 and 1,2,3, and the trailer straight after.
  EXPECT_EQ(out, (std::vector<uint8_t>{'G', 'I', 'F', '8', '7', 'a', 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 1, 2, 3, 0x3B}));
}

TEST(GifWriter, AFrameOfMoreThanEightBitsWritesNothing) {
  TvlGIFImage gif;
  gif.Assign(vltest::PatternBitmap(4, 4, pf8bit));
  gif.GIFImageList().GetImage(0).Bitmap().SetPixelFormat(pf24bit);
  TMemoryStream s;
  EXPECT_EQ(ErrorOf([&] { gif.SaveToStream(s); }), msg::kGifFormatNotSupported);
  // The format check fails before any byte is written.
  EXPECT_EQ(s.Size(), 0);
}

TEST(GifWriter, InterlacedFramesAreWrittenInDisplayOrder) {
  std::vector<uint8_t> stored;
  for (int s = 0; s < 10; ++s) stored.push_back(uint8_t(s % 4));
  vltest::GifBytes g;
  // Ten stored rows of codes 0 to 3, with the interlace flag set; the loaded bitmap is the
  // reference for the round trip.
  g.Screen(1, 10, 1, {0, 0xFF0000, 0xFF00, 0xFF}, 1).Image(0, 0, 1, 10, 2, vltest::LiteralData(stored, 2), {}, 0, true).Trailer();
  TvlGIFImage gif;
  vltest::LoadGif(gif, g.bytes());
  TvlGIFImage back;
  const std::vector<uint8_t> out = vltest::RoundTrip(gif, back, gif.GIFImageList().GetImage(0).Bitmap(), vltest::Exactly());
  // The written image has packed 0: no interlace flag and no local table.
  EXPECT_EQ(Walk(out).blocks.back(), "image:0:0");
  EXPECT_FALSE(back.GIFImageList().GetImage(0).Interlaced);
}

TEST(GifWriter, RoundTripKeepsFramesAndSettings) {
  TvlGIFImage gif;
  const TBitmap a = vltest::PatternBitmap(30, 20, pf8bit);
  const TBitmap b = vltest::PatternBitmap(10, 12, pf8bit);
  gif.AddFrame(&a);
  gif.AddFrame(&b);
  TGIFFrame& second = gif.GIFImageList().GetImage(1);
  second.ImageLeft = 7;
  second.ImageTop = 3;
  second.Delay = 25;
  second.DisposeMethod = dmRestoreBackground;
  second.IsTransparent = true;
  second.TransColour = 200;
  gif.LoopCount = 3;
  // The frame settings and the loop count must survive with LZW on and with it off.
  for (bool lzw : {true, false}) {
    SCOPED_TRACE(lzw);
    gif.UseLZW = lzw;
    TvlGIFImage back;
    vltest::RoundTrip(gif, back, {a, b});
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.LoopCount, 3);
    const TGIFFrame& f = back.GIFImageList().GetImage(1);
    EXPECT_EQ(f.ImageLeft, 7);
    EXPECT_EQ(f.ImageTop, 3);
    EXPECT_EQ(f.Delay, 25);
    EXPECT_EQ(f.DisposeMethod, dmRestoreBackground);
    EXPECT_TRUE(f.IsTransparent);
    EXPECT_EQ(f.TransColour, 200);
  }
}

TEST(GifWriter, OneFrameAsAFileOfItsOwn) {
  TvlGIFImage gif;
  const TBitmap a = vltest::PatternBitmap(6, 9, pf4bit);
  gif.AddFrame(&a);
  gif.GIFImageList().GetImage(0).Interlaced = true;
  TMemoryStream s;
  gif.SaveFrameToStream(s, 0);
  const Layout l = Walk(s.Bytes());
  // The single frame's 16-entry table becomes the global one: 0xB3 is the flag, resolution 3 and
  // size 3. The image keeps only the interlace flag, 0x40 = 64.
  EXPECT_EQ(l.screenPacked, 0xB3);
  EXPECT_EQ(l.blocks, (std::vector<std::string>{"gce:4", "image:64:0"}));
  TvlGIFImage back;
  vltest::LoadGif(back, s.Bytes());
  EXPECT_EQ(vltest::Colours(back.GIFImageList().GetImage(0).Bitmap()), vltest::Colours(a));
  // With one frame, index 1 is out of range; once a null frame is added, index 1 exists but is
  // empty, so it gives a different error.
  EXPECT_EQ(ErrorOf([&] { gif.SaveFrameToStream(s, 1); }), msg::kGifFrameIndexOutOfRange);
  gif.AddFrame(nullptr);
  EXPECT_EQ(ErrorOf([&] { gif.SaveFrameToStream(s, 1); }), msg::kGifFrameEmpty);
}

}  // namespace
}  // namespace vl
