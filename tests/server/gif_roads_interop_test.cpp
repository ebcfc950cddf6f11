// What ImageMagick, Pillow, pngcheck, giflib and gifsicle read from the GIF and PNG files the object writes
// of GIFs: the transparent pixels of every frame (also of files whose table holds the transparent
// colour twice, as ImageMagick writes them), a transparent colour kept exact through a reduction,
// a first frame that restores the empty screen, the loop setting of a file written back, the
// loop of an animation made after a GIF was read, and the loop settings a script puts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/core/strings.h"
#include "tests/codecs/gif/gif_testing.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using InteropGifRoads = vltest::ManageFixture;

// The alpha of each pixel as ImageMagick reads it, one byte a pixel.
std::string AlphaBytes(const std::string& image) {
  const auto r = vltest::Run("convert " + vltest::Quote(image) + " -alpha extract -depth 8 gray:-", false);
  EXPECT_EQ(r.status, 0) << image;
  return r.output;
}

// The colours as ImageMagick reads them, with transparent pixels as zeros (their colour is
// nobody's business).
std::string ShownRgb(const std::string& image) {
  const auto r = vltest::Run("convert " + vltest::Quote(image) + " -background black -alpha remove -depth 8 rgb:-", false);
  EXPECT_EQ(r.status, 0) << image;
  return r.output;
}

// Reads frame n of a GIF file into the object and writes it as PNG and as GIF next to it.
void WriteFrameAsPngAndGif(vltest::ManageFixture& t, const std::string& gif, int n, const std::string& out) {
  t.put(u"ReadImageNumber", Variant::Int32(n));
  ASSERT_EQ(t.call(u"ReadFile", {Variant::String(W(gif))}).hr, com::S_OK) << n;
  ASSERT_EQ(t.call(u"WriteFile", {Variant::String(W(out + ".png"))}).hr, com::S_OK) << n;
  ASSERT_EQ(t.call(u"WriteFile", {Variant::String(W(out + ".gif"))}).hr, com::S_OK) << n;
}

TEST_F(InteropGifRoads, EveryFrameKeepsExactlyItsTransparentPixels) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("pngcheck");
  vltest::TempDir dir;
  // Frames of black and blue with transparent pixels, animated and optimised by ImageMagick, which
  // gives the transparent index the colour black that visible pixels have too. What ImageMagick
  // itself composes (-coalesce) is what every frame we write must show.
  const char* frames[] = {"(i==1||j==2)?0:1", "(i==1||j==2)&&!(i==4&&j==3)?0:1", "i==2?0:1"};
  std::string list;
  for (int k = 0; k < 3; ++k) {
    const std::string png = dir.file("f" + std::to_string(k) + ".png");
    const std::string make = "convert -size 6x4 xc:black -fill blue -draw 'point " + std::to_string(3 + k) +
                             ",0' -alpha set -channel A -fx '" + frames[k] + "' +channel " + vltest::Quote(png);
    ASSERT_EQ(vltest::Run(make).status, 0);
    list += " " + vltest::Quote(png);
  }
  const std::string anim = dir.file("anim.gif");
  ASSERT_EQ(vltest::Run("convert -dispose none -delay 10" + list + " -layers optimize " + vltest::Quote(anim)).status, 0);
  ASSERT_EQ(vltest::Run("convert " + vltest::Quote(anim) + " -coalesce " + vltest::Quote(dir.file("c-%d.png"))).status, 0);
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const std::string out = dir.file("out" + std::to_string(n));
    WriteFrameAsPngAndGif(*this, anim, n, out);
    const std::string composed = dir.file("c-" + std::to_string(n - 1) + ".png");
    const std::string alpha = AlphaBytes(composed);
    ASSERT_EQ(alpha.size(), 24u);
    EXPECT_NE(alpha.find('\0'), std::string::npos);  // each frame shows transparent pixels
    for (const std::string& written : {out + ".png", out + ".gif"}) {
      EXPECT_EQ(AlphaBytes(written), alpha) << written;
      EXPECT_EQ(ShownRgb(written), ShownRgb(composed)) << written;
    }
    const auto check = vltest::Run("pngcheck -v " + vltest::Quote(out + ".png"));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("tRNS"), std::string::npos) << check.output;
  }
}

TEST_F(InteropGifRoads, AFileWithTheTransparentColourTwiceKeepsItsPixels) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  // Made by hand: black at index 0 (shown) and index 2 (transparent); the pixels ImageMagick
  // reads transparent in what we write are those worked out by hand.
  const std::string source = dir.file("twice.gif");
  vltest::WriteBytes(source, vltest::BlackTwiceGif());
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const std::string out = dir.file("twice" + std::to_string(n));
    WriteFrameAsPngAndGif(*this, source, n, out);
    std::string expected;
    for (bool transparent : vltest::kBlackTwiceTransparent[n - 1]) expected.push_back(transparent ? '\0' : '\xFF');
    EXPECT_EQ(AlphaBytes(out + ".png"), expected);
    EXPECT_EQ(AlphaBytes(out + ".gif"), expected);
  }
}

TEST_F(InteropGifRoads, ATransparentColourReducedToAPaletteStaysExactAndFlagged) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("giftext");
  REQUIRE_TOOL("gifsicle");
  vltest::TempDir dir;
  // A photo of thousands of colours by ImageMagick with a magenta block of 21 x 21 pixels.
  const std::string photo = dir.file("photo.bmp");
  ASSERT_EQ(vltest::Run("convert -size 64x48 -seed 3 plasma:fractal -fill magenta -draw 'rectangle 10,10 30,30' -type TrueColor " +
                        vltest::Quote(photo))
                .status,
            0);
  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(photo))}).hr, com::S_OK);
  put(u"Transparent", Variant::Bool(true));
  put(u"TransparentColor", Variant::String(u"FF00FF"));
  const std::string single = dir.file("single.gif"), anim = dir.file("anim.gif");
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(single))}).hr, com::S_OK);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(anim))}).hr, com::S_OK);
  for (const std::string& gif : {single, anim}) {
    SCOPED_TRACE(gif);
    // giflib: the frames are transparent; gifsicle: at an index that holds exactly magenta.
    const auto text = vltest::Run("giftext " + vltest::Quote(gif));
    ASSERT_EQ(text.status, 0) << text.output;
    const size_t at = text.output.find("Transparent Index: ");
    ASSERT_NE(at, std::string::npos) << text.output;
    const std::string index = text.output.substr(at + 19, text.output.find('\n', at) - at - 19);
    const auto info = vltest::Run("gifsicle --info --color-info " + vltest::Quote(gif));
    EXPECT_NE(info.output.find("transparent " + index), std::string::npos) << info.output;
    EXPECT_NE(info.output.find(" " + index + ": #FF00FF"), std::string::npos) << info.output;
    // ImageMagick: exactly the block's 441 pixels are transparent.
    const auto count = vltest::Run("convert " + vltest::Quote(gif + "[0]") + " -alpha extract -format '%[fx:round((1-mean)*w*h)]' info:");
    EXPECT_EQ(count.output, "441");
    const auto inside = vltest::Run("convert " + vltest::Quote(gif + "[0]") + " -alpha extract -crop 21x21+10+10 -format '%[fx:maxima]' info:");
    EXPECT_EQ(inside.output, "0");
  }
}

// The line of gifsicle --info that tells the loop setting, "" when there is none.
std::string LoopLine(const std::string& gif) {
  const auto info = vltest::Run("gifsicle --info " + vltest::Quote(gif));
  EXPECT_EQ(info.status, 0) << info.output;
  const size_t at = info.output.find("  loop");
  return at == std::string::npos ? "" : info.output.substr(at, info.output.find('\n', at) - at);
}

// Three frames by ImageMagick looping for ever (loop0.gif), and gifsicle's copy without the loop
// extension, which plays once (once.gif).
void MakeLoopingAndOnce(const vltest::TempDir& dir) {
  const std::string looping = dir.file("loop0.gif");
  ASSERT_EQ(vltest::Run("convert -delay 20 -size 8x8 xc:red xc:lime xc:blue -loop 0 " + vltest::Quote(looping)).status, 0);
  ASSERT_EQ(vltest::Run("gifsicle --no-loopcount " + vltest::Quote(looping) + " -o " + vltest::Quote(dir.file("once.gif"))).status, 0);
}

TEST_F(InteropGifRoads, ALoopSettingSurvivesARewrite) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("gifsicle");
  vltest::TempDir dir;
  // The frames looping for ever or a number of times, and playing once; read frame by frame,
  // collected and written again, each says of its loop what its source said.
  MakeLoopingAndOnce(dir);
  ASSERT_EQ(vltest::Run("convert " + vltest::Quote(dir.file("loop0.gif")) + " -loop 4 " + vltest::Quote(dir.file("loop4.gif"))).status, 0);
  const struct {
    const char* file;
    const char* says;
  } cases[] = {{"loop0.gif", "  loop forever"}, {"loop4.gif", "  loop count "}, {"once.gif", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string before = LoopLine(dir.file(c.file));
    ASSERT_EQ(before.rfind(c.says, 0), 0u) << before;
    ASSERT_EQ(before.empty(), c.says[0] == 0) << before;
    for (int n = 1; n <= 3; ++n) {
      put(u"ReadImageNumber", Variant::Int32(n));
      ASSERT_EQ(call(u"ReadFile", {Variant::String(W(dir.file(c.file)))}).hr, com::S_OK);
      ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
    }
    const std::string out = dir.file(std::string("again-") + c.file);
    ASSERT_EQ(call(u"WriteFile", {Variant::String(W(out))}).hr, com::S_OK);
    ASSERT_EQ(call(u"ClearGIF").hr, com::S_OK);
    EXPECT_EQ(LoopLine(out), before);
    EXPECT_NE(vltest::Run("gifsicle --info " + vltest::Quote(out)).output.find("3 images"), std::string::npos);
  }
}

// A put of GIFLoopCount or GIFHideLoopCount is the script's choice, made before the frames of a
// GIF are collected or after: the animation written loops as the two settings say, whatever the
// frames' own file said of looping. (Each read of a frame sets both settings as its file has
// them; a put before the reads chooses, but their values are the reads'.)
TEST_F(InteropGifRoads, APutOfEitherLoopSettingDecides) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("gifsicle");
  vltest::TempDir dir;
  MakeLoopingAndOnce(dir);
  const std::string looping = dir.file("loop0.gif"), once = dir.file("once.gif");
  ASSERT_EQ(LoopLine(once), "");
  struct Put {
    const char16_t* member;
    Variant value;
  };
  const struct {
    const char* name;
    const std::string& source;
    std::vector<Put> before, after;
    const char* says;  // gifsicle's loop line of the animation written
  } cases[] = {
      {"nothing put: plays once as its frames did", once, {}, {}, ""},
      {"both put before", once, {{u"GIFHideLoopCount", Variant::Bool(false)}, {u"GIFLoopCount", Variant::Int32(0)}}, {},
       "  loop forever"},
      {"the count put before", once, {{u"GIFLoopCount", Variant::Int32(0)}}, {}, "  loop forever"},
      {"the switch put before", once, {{u"GIFHideLoopCount", Variant::Bool(false)}}, {}, "  loop forever"},
      {"both put after", once, {}, {{u"GIFHideLoopCount", Variant::Bool(false)}, {u"GIFLoopCount", Variant::Int32(0)}},
       "  loop forever"},
      {"the count put after", once, {}, {{u"GIFLoopCount", Variant::Int32(3)}}, "  loop count 3"},
      {"the switch put after", once, {}, {{u"GIFHideLoopCount", Variant::Bool(false)}}, "  loop forever"},
      {"hidden after, of looping frames", looping, {}, {{u"GIFHideLoopCount", Variant::Bool(true)}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (const Put& p : c.before) put(p.member, p.value);
    for (int n = 1; n <= 3; ++n) {
      put(u"ReadImageNumber", Variant::Int32(n));
      ASSERT_EQ(call(u"ReadFile", {Variant::String(W(c.source))}).hr, com::S_OK);
      ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
    }
    for (const Put& p : c.after) put(p.member, p.value);
    // Every road that writes the animation: WriteFile and GifData.
    const std::string out = dir.file("written.gif"), data = dir.file("data.gif");
    ASSERT_EQ(call(u"WriteFile", {Variant::String(W(out))}).hr, com::S_OK);
    vltest::WriteBytes(data, vltest::ArrayBytes(get(u"GifData").value));
    for (const std::string& written : {out, data}) {
      EXPECT_EQ(LoopLine(written), c.says) << written;
      EXPECT_NE(vltest::Run("gifsicle --info " + vltest::Quote(written)).output.find("3 images"), std::string::npos);
    }
  }
}

// The alpha of frame n (from 1) of a GIF as Pillow plays it, one byte a pixel.
std::string PillowFrameAlpha(const std::string& gif, int n) {
  const auto r = vltest::Run("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                             "im.seek(int(sys.argv[2]) - 1); sys.stdout.buffer.write(im.convert('RGBA').tobytes()[3::4])\" " +
                                 vltest::Quote(gif) + " " + std::to_string(n),
                             false);
  EXPECT_EQ(r.status, 0) << gif;
  return r.output;
}

size_t Opaque(const std::string& alpha) { return alpha.size() - size_t(std::count(alpha.begin(), alpha.end(), '\0')); }

TEST_F(InteropGifRoads, AFirstFrameRestoringThePreviousPictureLeavesTheEmptyScreen) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("gifsicle");
  REQUIRE_TOOL("/usr/bin/python3");
  vltest::TempDir dir;
  // By ImageMagick and gifsicle: on a 100 x 100 screen a red 50 x 50 frame (transparent in its
  // 5 x 5 corner) that restores the previous picture, then a blue 10 x 10 frame at (90, 90), so
  // that the frames reach the screen's size. The picture before the first frame is the empty
  // screen: frame 2 shows only its own 100 pixels.
  const std::string red = dir.file("red.gif"), blue = dir.file("blue.gif"), anim = dir.file("anim.gif");
  ASSERT_EQ(vltest::Run("convert -size 50x50 xc:red -alpha set -channel A -fx 'i<5&&j<5?0:1' +channel " + vltest::Quote(red)).status, 0);
  ASSERT_EQ(vltest::Run("convert -size 10x10 xc:blue " + vltest::Quote(blue)).status, 0);
  ASSERT_EQ(vltest::Run("gifsicle --logical-screen 100x100 --disposal previous -p 0,0 " + vltest::Quote(red) +
                        " --disposal none -p 90,90 " + vltest::Quote(blue) + " -o " + vltest::Quote(anim))
                .status,
            0);
  ASSERT_EQ(vltest::Run("convert " + vltest::Quote(anim) + " -coalesce " + vltest::Quote(dir.file("c-%d.png"))).status, 0);
  const std::string magick = AlphaBytes(dir.file("c-1.png"));
  ASSERT_EQ(magick.size(), 10000u);
  EXPECT_EQ(Opaque(magick), 100u);
  const std::string pillow = PillowFrameAlpha(anim, 2);
  EXPECT_TRUE(pillow == magick) << "Pillow shows " << Opaque(pillow) << " opaque pixels";
  const std::string out = dir.file("frame2");
  WriteFrameAsPngAndGif(*this, anim, 2, out);
  for (const std::string& written : {out + ".png", out + ".gif"}) {
    const std::string alpha = AlphaBytes(written);
    EXPECT_TRUE(alpha == magick) << written << " shows " << Opaque(alpha) << " opaque pixels";
    EXPECT_TRUE(ShownRgb(written) == ShownRgb(dir.file("c-1.png"))) << written;
  }
  // Frame 1 is as it was drawn.
  WriteFrameAsPngAndGif(*this, anim, 1, dir.file("frame1"));
  EXPECT_EQ(Opaque(AlphaBytes(dir.file("frame1.png"))), 2475u);
}

TEST_F(InteropGifRoads, AnAnimationMadeAfterReadingAGifLoops) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("gifsicle");
  vltest::TempDir dir;
  // A single image by ImageMagick, without a loop extension as single images are; then an
  // animation of three drawn frames. gifsicle reads it as looping for ever.
  const std::string single = dir.file("single.gif");
  ASSERT_EQ(vltest::Run("convert -size 8x8 xc:orange " + vltest::Quote(single)).status, 0);
  ASSERT_EQ(LoopLine(single), "");
  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(single))}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"GIFHideLoopCount").value), u"False");
  for (const char16_t* colour : {u"FF0000", u"00FF00", u"0000FF"}) {
    ASSERT_EQ(call(u"NewImage", {Variant::Int32(8), Variant::Int32(8), Variant::String(colour)}).hr, com::S_OK);
    ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  }
  const std::string out = dir.file("made.gif");
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(out))}).hr, com::S_OK);
  EXPECT_EQ(LoopLine(out), "  loop forever");
  EXPECT_NE(vltest::Run("gifsicle --info " + vltest::Quote(out)).output.find("3 images"), std::string::npos);
}

}  // namespace
}  // namespace vl::server
