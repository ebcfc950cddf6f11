// Frames after the first of a GIF, read through velmora-host with the decoded-bytes cap lowered in
// its environment: the composing canvas and the picture count against it together, and an
// animation whose frames restore the previous picture shows, read in any order, the pictures
// ImageMagick composes, whether or not the cap leaves room to keep what those frames cover.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/limits.h"
#include "platform/core/strings.h"
#include "tests/codecs/gif/gif_testing.h"
#include "tests/host/host_fixture.h"
#include "tests/host/registered_host_test.h"

namespace {

// A screen of 200 x 100 pixels and 8-bit frames (colour resolution 7) over a global table of
// black, red, green and blue: composing a frame takes a canvas of 4 bytes a pixel (80,000 bytes)
// beside the picture of one byte a pixel (20,000).
constexpr int kScreenWidth = 200, kScreenHeight = 100;
constexpr int kCanvasAndPicture = 4 * kScreenWidth * kScreenHeight + kScreenWidth * kScreenHeight;

struct FramePlace {
  int left, top, width, height;
  uint8_t index;
  int disposal;
};

std::vector<uint8_t> ScreenOfFrames(const std::vector<FramePlace>& frames) {
  vltest::GifBytes g;
  g.Screen(kScreenWidth, kScreenHeight, 7, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, 1);
  for (const FramePlace& f : frames) {
    g.Control(f.disposal, false);
    const std::vector<uint8_t> indices(size_t(f.width * f.height), f.index);
    g.Image(uint16_t(f.left), uint16_t(f.top), uint16_t(f.width), uint16_t(f.height), 2, vltest::LiteralData(indices, 2));
  }
  return g.Trailer().bytes();
}

std::string ReadFrameScript(const std::string& file, int number) {
  return "var m = Server.CreateObject('" + vltest::ProgId() + "'); m.ReadImageNumber = " + std::to_string(number) +
         "; try { m.ReadFile('" + file + "'); WScript.Echo(m.Width, m.Height); } catch (e) { WScript.Echo(e.message); }";
}

using GifFrameCaps = vltest::RegisteredHostTest;

TEST_F(GifFrameCaps, TheCanvasAndThePictureCountTogether) {
  // A full first frame and a small second one. Frame 1 needs no canvas; frame 2 needs both.
  vltest::WriteBytes(fx.dir().file("two.gif"), ScreenOfFrames({{0, 0, 200, 100, 1, 1}, {10, 10, 50, 20, 2, 1}}));
  const std::string tooLarge = vl::U8(vl::msg::kImageTooLarge) + "\n";
  const struct {
    int frame;
    int cap;
    std::string out;
  } cases[] = {
      {2, kCanvasAndPicture - 1, tooLarge},
      {2, kCanvasAndPicture, "200 100\n"},
      {1, kCanvasAndPicture - 1, "200 100\n"},
  };
  for (const auto& c : cases) {
    const std::string environment = "VELMORA_MAX_DECODED_BYTES=" + std::to_string(c.cap);
    const auto r = fx.Script(ReadFrameScript("two.gif", c.frame), "", "", environment);
    EXPECT_EQ(r.status, 0) << environment << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << "frame " << c.frame << ", " << environment;
  }
}

using InteropGifFrameCaps = GifFrameCaps;

TEST_F(InteropGifFrameCaps, FramesRestoringThePreviousPictureReadInAnyOrder) {
  REQUIRE_TOOL("convert");
  // Frames that restore the previous picture (2 and 4), restore the background (5, to black, which
  // ImageMagick makes transparent: its pictures are flattened on black) or stay.
  vltest::WriteBytes(fx.dir().file("frames.gif"), ScreenOfFrames({{0, 0, 200, 100, 1, 1},
                                                                   {20, 10, 60, 40, 2, 3},
                                                                   {100, 50, 30, 30, 3, 1},
                                                                   {150, 70, 40, 20, 2, 3},
                                                                   {0, 0, 10, 10, 3, 2},
                                                                   {190, 95, 5, 5, 3, 1}}));
  const auto coalesced =
      vltest::Run("cd " + vltest::Quote(fx.dir().path().string()) +
                      " && convert frames.gif -coalesce -background black -alpha remove -depth 8 rgb:-",
                  false);
  ASSERT_EQ(coalesced.status, 0);
  const size_t pictureBytes = size_t(kScreenWidth * kScreenHeight * 3);
  ASSERT_EQ(coalesced.output.size(), 6 * pictureBytes);
  // One object reads the frames in this order: on from the frame before, back, and on again.
  const int order[] = {2, 3, 4, 5, 6, 4, 2, 6, 3};
  std::string script = "var m = Server.CreateObject('" + vltest::ProgId() + "');\n";
  for (size_t k = 0; k < std::size(order); ++k)
    script += "m.ReadImageNumber = " + std::to_string(order[k]) + "; m.ReadFile('frames.gif'); m.WriteFile('read" +
              std::to_string(k) + ".bmp');\n";
  // Without a cap of its own the area a frame restores is kept for the next one; at the cap of
  // the canvas and the picture there is no room for it, and the next frame is composed anew.
  for (const std::string& environment :
       std::vector<std::string>{"", "VELMORA_MAX_DECODED_BYTES=" + std::to_string(kCanvasAndPicture)}) {
    SCOPED_TRACE(environment);
    const auto r = fx.Script(script, "", "", environment);
    ASSERT_EQ(r.status, 0) << r.err;
    for (size_t k = 0; k < std::size(order); ++k) {
      const auto read = vltest::Run("convert " + vltest::Quote(fx.dir().file("read" + std::to_string(k) + ".bmp")) +
                                        " -depth 8 rgb:-",
                                    false);
      ASSERT_EQ(read.status, 0);
      EXPECT_TRUE(read.output == coalesced.output.substr(size_t(order[k] - 1) * pictureBytes, pictureBytes))
          << "frame " << order[k] << " read " << k + 1 << "th";
    }
  }
}

}  // namespace
