// What other GIF readers make of the files we write: ImageMagick decodes thousands of random
// frames to exactly their colours, gifsicle and giflib read our blocks, and ImageMagick reports our
// delays and disposal methods.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "codecs/gif/gif_image.h"
#include "tests/codecs/gif/gif_testing.h"
#include "tests/support/testing.h"

namespace vl {
namespace {

// The colours of bitmaps as the RGB bytes ImageMagick writes, one after the other.
std::string RgbOf(const std::vector<const TBitmap*>& bitmaps) {
  std::string rgb;
  for (const TBitmap* b : bitmaps)
    for (TColor c : vltest::Colours(*b)) {
      rgb.push_back(char(GetRValue(c)));
      rgb.push_back(char(GetGValue(c)));
      rgb.push_back(char(GetBValue(c)));
    }
  return rgb;
}

// The frames' colours, frame after frame.
std::string ExpectedRgb(const TvlGIFImage& gif) {
  std::vector<const TBitmap*> frames;
  for (int i = 0; i < gif.Count(); ++i) frames.push_back(&gif.GIFImageList().GetImage(i).Bitmap());
  return RgbOf(frames);
}

TEST(InteropGifLzw, ImageMagickDecodesRandomFramesExactly) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  std::mt19937 rng(2024);
  // Each file holds frames of one size and depth; every frame's codes end at another place.
  int frames = 0;
  const int files = VELMORA_BITS == 32 ? 9 : 30;
  for (int file = 0; file < files; ++file) {
    const TPixelFormat pf = file % 3 == 0 ? pf1bit : file % 3 == 1 ? pf4bit : pf8bit;
    const int width = 1 + int(rng() % 60);
    const int height = 1 + int(rng() % 40);
    TvlGIFImage gif;
    gif.UseLZW = file % 10 != 9;
    for (int i = 0; i < 100; ++i, ++frames) {
      const TBitmap b = vltest::RandomFrame(rng, pf, width, height);
      gif.AddFrame(&b);
    }
    const std::string path = dir.file("r" + std::to_string(file) + ".gif");
    vltest::WriteBytes(path, vltest::SaveGif(gif));
    const auto r = vltest::Run("convert " + vltest::Quote(path) + " -depth 8 rgb:-", false);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string expected = ExpectedRgb(gif);
    ASSERT_EQ(r.output.size(), expected.size()) << "file " << file;
    for (size_t p = 0; p < expected.size(); p += 3)
      ASSERT_EQ(r.output.compare(p, 3, expected, p, 3), 0)
          << "file " << file << ", frame " << p / 3 / size_t(width * height) << ", pixel " << p / 3 % size_t(width * height);
  }
  EXPECT_GE(frames, 900);
}

TEST(InteropGifLzw, InterlacedAndOddWidthFramesDecodeAsImageMagickDecodesThem) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  // Frames cut by ImageMagick from one plasma of 2, 16 or 200 colours, interlaced or not: widths
  // whose rows of 1, 4 or 8 bits fill their last byte and their 4-byte row or not, and heights of
  // 1, 2, 5 and 11 rows (every interlace pass, and passes left empty). The file's colour
  // resolution is set to 0, so that the frames' depth follows their tables.
  const struct {
    int width, height, left, top;
  } cuts[] = {{29, 11, 0, 0}, {1, 11, 0, 0}, {5, 11, 3, 0}, {6, 11, 2, 0}, {7, 11, 9, 0},
              {13, 11, 5, 0}, {7, 1, 1, 4}, {7, 2, 1, 3}, {7, 5, 20, 6}};
  const struct {
    int colours;
    TPixelFormat pf;
  } depths[] = {{2, pf1bit}, {16, pf4bit}, {200, pf8bit}};
  for (const auto& depth : depths)
    for (const bool interlaced : {false, true}) {
      SCOPED_TRACE(std::to_string(depth.colours) + (interlaced ? " colours, interlaced" : " colours"));
      std::string command = "convert -size 29x11 -seed 5 plasma:fractal -colors " + std::to_string(depth.colours) +
                            " +dither -write mpr:p +delete";
      for (const auto& c : cuts)
        command += " \\( mpr:p -crop " + std::to_string(c.width) + "x" + std::to_string(c.height) + "+" +
                   std::to_string(c.left) + "+" + std::to_string(c.top) + " +repage \\)";
      const std::string file = dir.file("cuts.gif");
      ASSERT_EQ(vltest::Run(command + (interlaced ? " -interlace GIF " : " ") + vltest::Quote(file)).status, 0);
      std::vector<uint8_t> bytes = vltest::ReadBytes(file);
      bytes[10] &= 0x8F;
      vltest::WriteBytes(file, bytes);
      const auto decoded = vltest::Run("convert " + vltest::Quote(file) + " -depth 8 rgb:-", false);
      ASSERT_EQ(decoded.status, 0);

      TvlGIFImage gif;
      vltest::LoadGif(gif, bytes);
      ASSERT_EQ(gif.Count(), int(std::size(cuts)));
      std::vector<const TBitmap*> frames;
      for (int i = 0; i < gif.Count(); ++i) {
        TGIFFrame& f = gif.GIFImageList().GetImage(i);
        EXPECT_EQ(f.Interlaced, interlaced);
        EXPECT_EQ(f.Bitmap().PixelFormat(), depth.pf) << i;
        EXPECT_EQ(f.Bitmap().Width(), cuts[i].width);
        frames.push_back(&f.Bitmap());
      }
      EXPECT_TRUE(RgbOf(frames) == decoded.output);
    }
}

// A three-frame animation with every setting the writer carries, written.
std::vector<uint8_t> ThreeFrames() {
  TvlGIFImage gif;
  std::mt19937 rng(9);
  for (int i = 0; i < 3; ++i) {
    const TBitmap b = vltest::RandomFrame(rng, i == 1 ? pf4bit : pf8bit, 20, 10);
    gif.AddFrame(&b);
  }
  TGIFFrame& a = gif.GIFImageList().GetImage(0);
  a.Delay = 25;
  TGIFFrame& b = gif.GIFImageList().GetImage(1);
  b.Delay = 100;
  b.DisposeMethod = dmRestoreBackground;
  b.IsTransparent = true;
  b.TransColour = 2;
  b.ImageLeft = 5;
  b.ImageTop = 2;
  TGIFFrame& c = gif.GIFImageList().GetImage(2);
  c.Delay = 7;
  c.DisposeMethod = dmRestorePrevious;
  gif.LoopCount = 4;
  return vltest::SaveGif(gif);
}

TEST(InteropGifTools, GifsicleReadsOurBlocks) {
  REQUIRE_TOOL("gifsicle");
  vltest::TempDir dir;
  const std::string path = dir.file("three.gif");
  vltest::WriteBytes(path, ThreeFrames());
  const auto r = vltest::Run("gifsicle --info " + vltest::Quote(path));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string& info = r.output;
  EXPECT_NE(info.find("3 images"), std::string::npos) << info;
  EXPECT_NE(info.find("logical screen 25x12"), std::string::npos) << info;
  EXPECT_NE(info.find("loop count 4"), std::string::npos) << info;
  EXPECT_NE(info.find("+ image #1 20x10 at 5,2 transparent 2"), std::string::npos) << info;
  EXPECT_NE(info.find("disposal background delay 1.00s"), std::string::npos) << info;
  EXPECT_NE(info.find("disposal previous delay 0.07s"), std::string::npos) << info;
  EXPECT_NE(info.find("disposal asis delay 0.25s"), std::string::npos) << info;
  // Every frame carries its own table of the image's depth (the 4-bit one too).
  size_t tables = 0;
  for (size_t p = info.find("local color table [256]"); p != std::string::npos; p = info.find("local color table [256]", p + 1)) ++tables;
  EXPECT_EQ(tables, 3u) << info;
  // gifsicle's own check of the image data: it reports nothing for a sound file.
  const auto check = vltest::Run("gifsicle -o /dev/null " + vltest::Quote(path));
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.output, "");
}

TEST(InteropGifTools, GiflibReadsOurBlocks) {
  REQUIRE_TOOL("giftext");
  vltest::TempDir dir;
  const std::string path = dir.file("three.gif");
  vltest::WriteBytes(path, ThreeFrames());
  const auto r = vltest::Run("giftext " + vltest::Quote(path));
  ASSERT_EQ(r.status, 0) << r.output;
  std::istringstream lines(r.output);
  std::string line;
  int images = 0;
  while (std::getline(lines, line))
    if (line.find("Image #") != std::string::npos) ++images;
  EXPECT_EQ(images, 3) << r.output;
  EXPECT_NE(r.output.find("Image Size - Left = 5, Top = 2, Width = 20, Height = 10"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
}

TEST(InteropGifTools, ImageMagickReadsDelaysAndDisposal) {
  REQUIRE_TOOL("identify");
  vltest::TempDir dir;
  const std::string path = dir.file("three.gif");
  vltest::WriteBytes(path, ThreeFrames());
  const auto r = vltest::Run("identify -format '%T %D|' " + vltest::Quote(path), false);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "25 None|100 Background|7 Previous|");
}

// Frames i of two animations as ImageMagick shows them (each flattened on magenta): a.gif
// coalesced, b.gif as it stands. Counts the frames that differ by `compare -metric AE`.
int DifferingFrames(const vltest::TempDir& dir, const std::string& a, const std::string& b, int frames) {
  const auto ra = vltest::Run("convert " + vltest::Quote(dir.file(a)) + " -coalesce -background '#FF00FF' -alpha remove " +
                              vltest::Quote(dir.file("a-%d.png")));
  const auto rb = vltest::Run("convert " + vltest::Quote(dir.file(b)) + " -background '#FF00FF' -alpha remove " +
                              vltest::Quote(dir.file("b-%d.png")));
  EXPECT_EQ(ra.status, 0) << ra.output;
  EXPECT_EQ(rb.status, 0) << rb.output;
  int differing = 0;
  for (int i = 0; i < frames; ++i) {
    const std::string n = std::to_string(i);
    const auto r = vltest::Run("compare -metric AE " + vltest::Quote(dir.file("a-" + n + ".png")) + " " +
                               vltest::Quote(dir.file("b-" + n + ".png")) + " null:");
    if (r.output != "0") {
      ++differing;
      ADD_FAILURE() << "frame " << i << ": " << r.output;
    }
  }
  return differing;
}

// A frame of its own table, size and place.
TGIFFrame& AddPatch(TvlGIFImage& gif, int width, int height, int left, int top, const std::vector<uint32_t>& colours,
                    std::mt19937& rng) {
  std::vector<uint8_t> indices;
  for (int p = 0; p < width * height; ++p) indices.push_back(uint8_t(rng() % colours.size()));
  const TBitmap b = vltest::IndexedBitmap(width, height, pf8bit, indices, colours);
  TGIFFrame& f = gif.GIFImageList().GetImage(gif.AddFrame(&b));
  f.ImageLeft = uint16_t(left);
  f.ImageTop = uint16_t(top);
  return f;
}

TEST(InteropGifFrames, FullPicturesOfAMultiTableAnimationMatchImageMagick) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("compare");
  vltest::TempDir dir;
  // Frames with tables of their own, transparent at different places in a colour no frame draws,
  // with every disposal method.
  std::mt19937 rng(4);
  const uint32_t clear = 0x123456;
  TvlGIFImage gif;
  const struct {
    int w, h, left, top;
    TDisposeMethod disposal;
    std::vector<uint32_t> colours;
  } frames[] = {
      {30, 20, 0, 0, dmNoDispose, {0xFF0000, 0x00FF00, clear}},
      {10, 8, 4, 3, dmRestoreBackground, {clear, 0x0000FF, 0xFFFF00, 0x808080}},
      {12, 12, 15, 5, dmRestorePrevious, {0xFFFFFF, clear, 0x00FFFF}},
      {8, 6, 2, 10, dmUnspecified, {0x400000, 0x004000, 0x000040, 0x404040, clear}},
      {20, 4, 6, 14, dmNoDispose, {clear, 0xC0C0C0}},
  };
  for (const auto& f : frames) {
    TGIFFrame& frame = AddPatch(gif, f.w, f.h, f.left, f.top, f.colours, rng);
    frame.DisposeMethod = f.disposal;
    frame.IsTransparent = true;
    for (size_t i = 0; i < f.colours.size(); ++i)
      if (f.colours[i] == clear) frame.TransColour = uint8_t(i);
  }
  vltest::WriteBytes(dir.file("source.gif"), vltest::SaveGif(gif));

  TvlGIFImage full;
  vltest::LoadGif(full, vltest::ReadBytes(dir.file("source.gif")));
  full.UnOptimise();
  vltest::WriteBytes(dir.file("full.gif"), vltest::SaveGif(full));
  EXPECT_EQ(DifferingFrames(dir, "source.gif", "full.gif", 5), 0);
}

TEST(InteropGifFrames, AnOptimisedAnimationShowsItsPictures) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("compare");
  vltest::TempDir dir;
  // Six pictures of a moving square over stripes; two of them are restored to the background.
  TvlGIFImage gif;
  for (int i = 0; i < 6; ++i) {
    TBitmap picture(40, 30, pf24bit);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool square = x >= 5 + 4 * i && x < 15 + 4 * i && y >= 8 && y < 18;
        picture.SetPixelColor(x, y, square ? RGBColor(220, 40, 30) : (y / 3) % 2 ? RGBColor(20, 90, 160) : RGBColor(240, 240, 200));
      }
    if (i == 5) picture.SetPixelColor(39, 29, RGBColor(0, 0, 0));
    TGIFFrame& f = gif.GIFImageList().GetImage(gif.AddFrame(&picture));
    f.Delay = uint16_t(10 + i);
    if (i == 1 || i == 3) f.DisposeMethod = dmRestoreBackground;
  }
  vltest::WriteBytes(dir.file("full.gif"), vltest::SaveGif(gif));
  gif.OptimiseFrames();
  vltest::WriteBytes(dir.file("optimised.gif"), vltest::SaveGif(gif));
  EXPECT_LT(vltest::ReadBytes(dir.file("optimised.gif")).size(), vltest::ReadBytes(dir.file("full.gif")).size());
  EXPECT_LT(gif.GIFImageList().GetImage(2).Bitmap().Width(), 40);
  // ImageMagick plays the optimised file into the same pictures.
  EXPECT_EQ(DifferingFrames(dir, "optimised.gif", "full.gif", 6), 0);
}

TEST(InteropGifFrames, PicturesOfAnInterlacedAnimationInAnyOrderMatchImageMagick) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  // By ImageMagick: interlaced frames of odd widths with tables of 16, 2 and 64 colours, two of
  // them restoring the previous picture. The pictures, taken in any order from frames still held
  // as the file's data, are ImageMagick's coalesced frames.
  const std::string anim = dir.file("anim.gif");
  ASSERT_EQ(vltest::Run("convert -dispose none -size 41x29 xc:navy -set page 41x29+0+0"
                        " -dispose previous \\( -size 13x7 -seed 1 plasma:fractal -colors 16 -set page +3+5 \\)"
                        " -dispose none \\( -size 9x15 -seed 2 plasma:fractal -colors 2 -set page +20+11 \\)"
                        " -dispose previous \\( -size 11x11 -seed 3 plasma:fractal -colors 60 -set page +27+2 \\)"
                        " -dispose none \\( -size 5x3 xc:yellow -set page +1+1 \\) -interlace GIF " +
                        vltest::Quote(anim))
                .status,
            0);
  const auto coalesced = vltest::Run("convert " + vltest::Quote(anim) + " -coalesce -depth 8 rgb:-", false);
  ASSERT_EQ(coalesced.status, 0);
  const size_t pictureBytes = 41 * 29 * 3;
  ASSERT_EQ(coalesced.output.size(), 5 * pictureBytes);
  TvlGIFImage gif;
  vltest::LoadGif(gif, vltest::ReadBytes(anim));
  ASSERT_TRUE(gif.GIFImageList().GetImage(1).Interlaced);
  TGIFPictureReader reader(gif);
  for (const int i : {1, 2, 3, 4, 0, 2, 1, 4, 3}) {
    const std::unique_ptr<TGIFFrame> picture = reader.Picture(i);
    EXPECT_FALSE(picture->IsTransparent) << i;
    EXPECT_TRUE(RgbOf({&picture->Bitmap()}) == coalesced.output.substr(size_t(i) * pictureBytes, pictureBytes)) << i;
  }
}

TEST(InteropGifFrames, APictureOfAll256ColoursAfterATransparentFrameKeepsEachColour) {
  REQUIRE_TOOL("gifsicle");
  REQUIRE_TOOL("/usr/bin/python3");
  vltest::TempDir dir;
  // Pillow writes two 16 x 16 pictures of 256 colours each, the second with its first two pixels
  // swapped; gifsicle -O2 makes the second a 2 x 1 frame in the global table with a transparent
  // index. The second picture still shows all 256 colours, as gifsicle -U and Pillow read it.
  const std::string full = dir.file("full.gif");
  const std::string optimised = dir.file("optimised.gif");
  const std::string make =
      "/usr/bin/python3 -c \"import sys; from PIL import Image\n"
      "c = [(i, i * 7 % 256, 255 - i) for i in range(256)]\n"
      "a = Image.new('RGB', (16, 16)); a.putdata(c)\n"
      "b = Image.new('RGB', (16, 16)); b.putdata([c[1], c[0]] + c[2:])\n"
      "a.save(sys.argv[1], save_all=True, append_images=[b])\" " + vltest::Quote(full);
  ASSERT_EQ(vltest::Run(make).status, 0);
  ASSERT_EQ(vltest::Run("gifsicle -O2 " + vltest::Quote(full) + " -o " + vltest::Quote(optimised)).status, 0);
  const auto info = vltest::Run("gifsicle --info " + vltest::Quote(optimised));
  ASSERT_NE(info.output.find("transparent"), std::string::npos) << info.output;
  const auto shown = vltest::Run("gifsicle -U " + vltest::Quote(optimised) + " | /usr/bin/python3 -c \"import sys; "
                                 "from PIL import Image; im = Image.open(sys.stdin.buffer); im.seek(1); "
                                 "sys.stdout.buffer.write(im.convert('RGB').tobytes())\"",
                                 false);
  ASSERT_EQ(shown.status, 0);
  // By hand: pixel i of the second picture is colour i, but for the first two, swapped.
  std::string expected;
  for (int i = 0; i < 256; ++i) {
    const int k = i == 0 ? 1 : i == 1 ? 0 : i;
    expected += {char(k), char(k * 7 % 256), char(255 - k)};
  }
  ASSERT_TRUE(shown.output == expected);
  TvlGIFImage gif;
  vltest::LoadGif(gif, vltest::ReadBytes(optimised));
  ASSERT_TRUE(gif.GIFImageList().GetImage(1).IsTransparent);
  TGIFPictureReader reader(gif);
  EXPECT_TRUE(RgbOf({&reader.Picture(1)->Bitmap()}) == expected);
  gif.UnOptimise();
  EXPECT_TRUE(RgbOf({&gif.GIFImageList().GetImage(1).Bitmap()}) == expected);
}

}  // namespace
}  // namespace vl
