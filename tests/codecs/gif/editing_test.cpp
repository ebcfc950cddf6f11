// GIF editing: frame management, pixels, geometry of one frame and of all frames, merging and
// loading from an address. ImageMagick turns, flips and crops the same frames for comparison.
#include <gtest/gtest.h>

#include <functional>

#include "codecs/gif/gif_image.h"
#include "codecs/messages.h"
#include "tests/codecs/gif/gif_testing.h"
#include "platform/core/strings.h"
#include "tests/support/testing.h"
#include "tests/support/web_server_fixture.h"

namespace vl {
namespace {

using vltest::Colours;
using vltest::IndexedBitmap;
using vltest::Indices;

// An 8-bit frame of w x h whose pixel (x, y) has index (x + y * w) % 4, colours red, green, blue,
// white.
TBitmap Pattern(int w, int h) {
  // w * h indices cycling 0..3 in row order. Consecutive pixels run red, green, blue, white and
  // wrap across rows: in a 4-wide pattern, (0, 1) is index 4 % 4 = 0 again.
  std::vector<uint8_t> indices(size_t(w * h));
  for (int i = 0; i < w * h; ++i) indices[size_t(i)] = uint8_t(i % 4);
  return IndexedBitmap(w, h, pf8bit, indices, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
}

// An image of one frame per bitmap, each at its position.
void AddFrameAt(TvlGIFImage& gif, const TBitmap& bitmap, int left, int top) {
  // AddFrame returns the new frame's index. The position fields are 16-bit, so the casts keep only
  // values 0..65535.
  const int i = gif.AddFrame(&bitmap);
  gif.GIFImageList().GetImage(i).ImageLeft = uint16_t(left);
  gif.GIFImageList().GetImage(i).ImageTop = uint16_t(top);
}

// Returns the message of a library Exception raised by the call, or an empty string when the call
// returns. Exceptions of other types pass through.
std::u16string Raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

// Every call names a frame that is absent from this one-frame image: index 1, 2 or -1, including
// CopyFrame's and ExchangeFrames' second argument. Each must raise kGifIndexOutOfRange and leave
// frame 0's indices unchanged.
TEST(GifEditing, EveryFrameOperationChecksItsIndexFirst) {
  TvlGIFImage gif;
  AddFrameAt(gif, Pattern(4, 2), 0, 0);
  TGIFFrame other;
  const std::vector<std::function<void()>> calls = {
      [&] { gif.AssignToFrame(nullptr, 1); },        [&] { gif.CopyFrame(0, 1); },
      [&] { gif.CopyFrame(-1, 0); },                 [&] { gif.DeleteFrame(1); },
      [&] { gif.ExchangeFrames(0, 2); },             [&] { gif.ClearImage(2, 2, -1); },
      [&] { gif.GetPixel(0, 0, 1); },                [&] { gif.SetPixel(0, 0, 1, 0); },
      [&] { gif.ResizeFrame(2, 2, 1); },             [&] { gif.ScaleFrame(50, 1); },
      [&] { gif.CropFrame(0, 0, 1, 1, 1); },         [&] { gif.RotateFrame(90, 1); },
      [&] { gif.FlipFrameX(1); },                    [&] { gif.FlipFrameY(-1); },
      [&] { gif.MergeFrame(0, 0, 1, other, false, 0, mpExisting, false); },
      [&] { gif.LoadFrameFromURL(u"http://127.0.0.1:1/x.gif", 1); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    // The call's position in `calls` is streamed so a failure names it.
    EXPECT_EQ(Raised(calls[i]), msg::kGifIndexOutOfRange) << i;
    EXPECT_EQ(Indices(gif.GIFImageList().GetImage(0).Bitmap()), Indices(Pattern(4, 2))) << i;
  }
}

TEST(GifEditing, AFrameScalesByItsOwnSizeAndItsPositionWithIt) {
  TvlGIFImage gif;
  AddFrameAt(gif, Pattern(20, 8), 10, 4);
  // Factors 0, 100 and -50 all leave the 20-wide frame as it is.
  for (int factor : {0, 100, -50}) {
    gif.ScaleFrame(factor, 0);
    EXPECT_EQ(gif.GIFImageList().GetImage(0).FrameWidth(), 20) << factor;
  }
  // 50% halves both the size (20 x 8 to 10 x 4) and the position ((10, 4) to (5, 2)).
  gif.ScaleFrame(50, 0);
  const TGIFFrame& f = gif.GIFImageList().GetImage(0);
  EXPECT_EQ(f.FrameWidth(), 10);
  EXPECT_EQ(f.FrameHeight(), 4);
  EXPECT_EQ(f.ImageLeft, 5);
  EXPECT_EQ(f.ImageTop, 2);
  // ResizeFrame: the factors from the extent 15 x 6; a 0 keeps the aspect.
  gif.ResizeFrame(30, 0, 0);
  // Width 30 over the extent 15 gives factor 2 on both axes. The 10 x 4 frame at (5, 2) returns to
  // 20 x 8 at (10, 4).
  EXPECT_EQ(f.FrameWidth(), 20);
  EXPECT_EQ(f.FrameHeight(), 8);
  EXPECT_EQ(f.ImageLeft, 10);
  EXPECT_EQ(f.ImageTop, 4);
}

TEST(GifEditing, ScaleAllLeavesAFrameWhoseSideWouldVanish) {
  TvlGIFImage gif;
  AddFrameAt(gif, Pattern(8, 8), 0, 0);
  AddFrameAt(gif, Pattern(1, 8), 4, 0);
  // At 25% the 8-wide frame becomes 2 wide. The 1-wide frame would shrink below one pixel, so it
  // keeps its full 1 x 8.
  gif.ScaleAll(25);
  EXPECT_EQ(gif.GIFImageList().GetImage(0).FrameWidth(), 2);
  EXPECT_EQ(gif.GIFImageList().GetImage(1).FrameWidth(), 1);
  EXPECT_EQ(gif.GIFImageList().GetImage(1).FrameHeight(), 8);
}

TEST(GifEditing, CropAllEmptiesAFrameOutsideAndMovesTheOthersToTheNewOrigin) {
  TvlGIFImage gif;
  AddFrameAt(gif, Pattern(4, 4), 0, 0);
  AddFrameAt(gif, Pattern(4, 4), 10, 10);
  gif.CropAll(13, 13, 9, 8);  // corners in any order: x 9..13, y 8..13
  const TGIFFrame& f0 = gif.GIFImageList().GetImage(0);
  TGIFFrame& f1 = gif.GIFImageList().GetImage(1);
  // Frame 0 covers 0..3, entirely outside x 9..13: it becomes empty at left 0. Frame 1 covers
  // 10..13, fully inside: it keeps 4 x 4 and shifts by the new origin (9, 8) to (1, 2).
  EXPECT_EQ(f0.FrameWidth(), 0);
  EXPECT_EQ(f0.ImageLeft, 0);
  EXPECT_EQ(f1.FrameWidth(), 4);
  EXPECT_EQ(f1.FrameHeight(), 4);
  EXPECT_EQ(f1.ImageLeft, 1);
  EXPECT_EQ(f1.ImageTop, 2);
  gif.CropAll(-5, -5, 1, 3);  // x 0..1, y 0..3: the frame's (now at 1, 2) top-left 1 x 2 pixels
  // The frame at (1, 2) overlaps the box only in column 1, rows 2..3, so it keeps its top-left 1 x
  // 2. Its position is unchanged because the origin stays (0, 0). Both remaining pixels are index
  // 0: (0, 0) and (0, 1) of the 4-wide pattern.
  EXPECT_EQ(f1.FrameWidth(), 1);
  EXPECT_EQ(f1.FrameHeight(), 2);
  EXPECT_EQ(f1.ImageLeft, 1);
  EXPECT_EQ(f1.ImageTop, 2);
  EXPECT_EQ(Indices(f1.Bitmap()), (std::vector<uint8_t>{0, 0}));
}

TEST(GifEditing, FramesMoveAcrossTheScreenWhenAllAreFlippedOrTurned) {
  TvlGIFImage gif;
  AddFrameAt(gif, Pattern(10, 10), 0, 0);
  AddFrameAt(gif, Pattern(2, 3), 5, 1);
  // The screen is the first frame's 10 x 10. As the positions show, FlipAllY mirrors left to right
  // and FlipAllX mirrors top to bottom.
  gif.FlipAllY();
  EXPECT_EQ(gif.GIFImageList().GetImage(1).ImageLeft, 3);  // 10 - 2 - 5
  gif.FlipAllX();
  EXPECT_EQ(gif.GIFImageList().GetImage(1).ImageTop, 6);  // 10 - 3 - 1
  // From (3, 6), a half turn gives left 10 - 2 - 3 = 5 and top 10 - 3 - 6 = 1: back at the start.
  gif.RotateAll(180);
  EXPECT_EQ(gif.GIFImageList().GetImage(1).ImageLeft, 5);
  EXPECT_EQ(gif.GIFImageList().GetImage(1).ImageTop, 1);
  gif.RotateAll(90);  // counter-clockwise: left = top, top = 10 - left - width
  const TGIFFrame& f = gif.GIFImageList().GetImage(1);
  // left = old top 1, top = 10 - 5 - 2 = 3, and the 2 x 3 frame becomes 3 x 2.
  EXPECT_EQ(f.ImageLeft, 1);
  EXPECT_EQ(f.ImageTop, 3);
  EXPECT_EQ(f.FrameWidth(), 3);
  EXPECT_EQ(f.FrameHeight(), 2);
  gif.RotateAll(-90);
  // -90 undoes the quarter turn, restoring (5, 1).
  EXPECT_EQ(f.ImageLeft, 5);
  EXPECT_EQ(f.ImageTop, 1);
}

TEST(GifEditing, PixelsAndClearingUseAFreeTableEntryOrTheNearestColour) {
  TvlGIFImage gif;
  AddFrameAt(gif, Pattern(4, 1), 0, 0);  // indices 0..3 used, 4..255 free (black)
  // 0x123456 is not in the table, but free entries remain, so the exact colour is stored and read
  // back unchanged.
  gif.SetPixel(1, 0, 0, 0x123456);
  EXPECT_EQ(gif.GetPixel(1, 0, 0), TColor(0x123456));
  // x 4 lies past the 4-wide frame: GetPixel returns -1 instead of raising.
  EXPECT_EQ(gif.GetPixel(4, 0, 0), TColor(-1));
  gif.BrushColour = 0x00FF00;  // green stands in the table
  // ClearImage makes frame 0 a 3 x 2 area filled with the brush colour: six green pixels.
  gif.ClearImage(3, 2, 0);
  EXPECT_EQ(Colours(gif.GIFImageList().GetImage(0).Bitmap()), std::vector<TColor>(6, 0x00FF00));

  // Every index in use: the nearest colour (pure red for a dark red).
  std::vector<uint8_t> all(256);
  std::vector<uint32_t> colours(256);
  for (int i = 0; i < 256; ++i) {
    all[size_t(i)] = uint8_t(i);
    colours[size_t(i)] = uint32_t(i) << 16;  // reds
  }
  TvlGIFImage full;
  AddFrameAt(full, IndexedBitmap(256, 1, pf8bit, all, colours), 0, 0);
  full.SetPixel(0, 0, 0, 0x0200F1);  // red 241 with a touch of blue: the nearest entry, red 241
  // TColor keeps red in its low byte, so 0x0000F1 is pure red 241. That is table entry 241, built
  // as 241 << 16.
  EXPECT_EQ(full.GetPixel(0, 0, 0), TColor(0x0000F1));
}

TEST(GifEditing, AssigningCopyingAndExchangingFrames) {
  TvlGIFImage gif;
  AddFrameAt(gif, Pattern(4, 2), 0, 0);
  AddFrameAt(gif, Pattern(2, 2), 3, 1);
  gif.GIFImageList().GetImage(1).Delay = 7;
  // The swap moves the whole frame: bitmap, delay and position.
  gif.ExchangeFrames(0, 1);
  EXPECT_EQ(gif.GIFImageList().GetImage(0).FrameWidth(), 2);
  EXPECT_EQ(gif.GIFImageList().GetImage(0).Delay, 7);
  EXPECT_EQ(gif.GIFImageList().GetImage(0).ImageLeft, 3);
  EXPECT_EQ(gif.GIFImageList().GetImage(1).FrameWidth(), 4);
  gif.CopyFrame(1, 0);
  // After CopyFrame(1, 0), the two frames show the same colours.
  EXPECT_EQ(Colours(gif.GIFImageList().GetImage(1).Bitmap()), Colours(gif.GIFImageList().GetImage(0).Bitmap()));
  // A 24-bit bitmap is brought to the image's depth with a table of its own.
  TBitmap photo(3, 1, pf24bit);
  photo.SetPixelColor(0, 0, 0x0000FF);
  photo.SetPixelColor(1, 0, 0x00FF00);
  photo.SetPixelColor(2, 0, 0xFF0000);
  gif.AssignToFrame(&photo, 1);
  EXPECT_EQ(gif.GIFImageList().GetImage(1).PixelFormat(), pf8bit);
  EXPECT_TRUE(gif.GIFImageList().GetImage(1).HasLCT);
  EXPECT_EQ(Colours(gif.GIFImageList().GetImage(1).Bitmap()), (std::vector<TColor>{0x0000FF, 0x00FF00, 0xFF0000}));
  // A null bitmap empties frame 1 to width 0 but keeps it; DeleteFrame then removes it.
  gif.AssignToFrame(nullptr, 1);
  EXPECT_EQ(gif.GIFImageList().GetImage(1).FrameWidth(), 0);
  gif.DeleteFrame(1);
  EXPECT_EQ(gif.Count(), 1);
}

TEST(GifEditing, MergedFramesEndInTheColoursAsked) {
  TvlGIFImage gif;
  // A white 3 x 1 frame; black at index 1 is unused.
  AddFrameAt(gif, IndexedBitmap(3, 1, pf8bit, {0, 0, 0}, {0xFFFFFF, 0x000000}), 0, 0);
  TGIFFrame stamp;
  stamp.Assign(IndexedBitmap(2, 1, pf8bit, {0, 1}, {0xFF0000, 0x0000FF}));
  // In the frame's own colours red and blue become the nearest of white and black; the
  // transparent red is passed over.
  gif.MergeFrame(1, 0, 0, stamp, true, 0x0000FF, mpExisting, false);
  // The stamp lands at x 1. Its red pixel matches the transparent TColor 0x0000FF (red), so that
  // pixel stays white. Its blue pixel becomes black, the nearer of the frame's two colours.
  EXPECT_EQ(Colours(gif.GIFImageList().GetImage(0).Bitmap()), (std::vector<TColor>{0xFFFFFF, 0xFFFFFF, 0x000000}));
  // mpCombine without transparency keeps the stamp's exact red and blue; the frame gains a local
  // table to hold them.
  gif.MergeFrame(0, 0, 0, stamp, false, 0, mpCombine, false);
  EXPECT_EQ(Colours(gif.GIFImageList().GetImage(0).Bitmap()), (std::vector<TColor>{0x0000FF, 0xFF0000, 0x000000}));
  EXPECT_TRUE(gif.GIFImageList().GetImage(0).HasLCT);
}

// The same frame turned, flipped and cropped by us and by ImageMagick.
TEST(InteropGifEditing, TurnsFlipsAndCropsMatchImageMagick) {
  // The test is skipped unless ImageMagick's convert tool is installed.
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  // The fixed seed gives the same random 7 x 5 frame on each run.
  std::mt19937 rng(7);
  const TBitmap source = vltest::RandomFrame(rng, pf8bit, 7, 5);
  TvlGIFImage original;
  original.AddFrame(&source);
  const std::string in = dir.file("in.gif");
  vltest::WriteBytes(in, vltest::SaveGif(original));
  const struct {
    const char* magick;
    std::function<void(TvlGIFImage&)> edit;
  } cases[] = {
      {"-rotate -90", [](TvlGIFImage& g) { g.RotateFrame(90, 0); }},
      {"-rotate 90", [](TvlGIFImage& g) { g.RotateFrame(270, 0); }},
      {"-rotate 180", [](TvlGIFImage& g) { g.RotateFrame(180, 0); }},
      {"-flip", [](TvlGIFImage& g) { g.FlipFrameX(0); }},
      {"-flop", [](TvlGIFImage& g) { g.FlipFrameY(0); }},
      {"-crop 3x2+1+2 +repage", [](TvlGIFImage& g) { g.CropFrame(3, 3, 1, 2, 0); }},
  };
  // Each case reloads the saved input, so edits never pile up. Both our edited GIF and
  // ImageMagick's edit are dumped as raw RGB and compared byte for byte. RotateFrame(90) is paired
  // with -rotate -90, so a positive angle turns counter-clockwise.
  for (const auto& c : cases) {
    TvlGIFImage gif;
    vltest::LoadGif(gif, vltest::ReadBytes(in));
    c.edit(gif);
    const std::string ours = dir.file("ours.gif");
    vltest::WriteBytes(ours, vltest::SaveGif(gif));
    const auto a = vltest::Run("convert " + vltest::Quote(ours) + " rgb:-", false);
    const auto b = vltest::Run("convert " + vltest::Quote(in) + " " + c.magick + " rgb:-", false);
    // Only ImageMagick's status is asserted; a failed conversion of our file shows up as differing
    // output.
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_EQ(a.output, b.output) << c.magick;
  }
}

using GifEditingURL = vltest::WebServerSuite<>;

TEST_F(GifEditingURL, LoadsAGifFromAnAddressAndRefusesAPage) {
  TvlGIFImage source;
  AddFrameAt(source, Pattern(4, 2), 0, 0);
  AddFrameAt(source, Pattern(2, 2), 1, 0);
  web().Serve("anim.gif", vltest::SaveGif(source), "image/gif");
  web().Serve("page.html", vltest::BytesOf("<html>no</html>"), "text/html");
  TvlGIFImage gif;
  gif.URLUsername = u"alice";
  gif.URLPassword = u"s3cret";
  gif.HTTPUserAgent = u"GifTest";
  // The request is built from the URLUsername, URLPassword and HTTPUserAgent properties, as the
  // logged request shows.
  gif.LoadFromURL(W(web().url("https", "/protected/anim.gif")));
  EXPECT_EQ(gif.Count(), 2);
  EXPECT_EQ(web().Requests().back(), "https\tGET\t/protected/anim.gif\tBasic YWxpY2U6czNjcmV0\tGifTest");
  gif.LoadFrameFromURL(W(web().url("http", "/files/anim.gif")), 1);
  // Frame 1 becomes 4 wide, the width of the served file's first frame, and the frame count stays
  // 2.
  EXPECT_EQ(gif.GIFImageList().GetImage(1).FrameWidth(), 4);
  // A page that is not a GIF and a 404 raise the same message, and neither changes the frame
  // count.
  EXPECT_EQ(Raised([&] { gif.LoadFromURL(W(web().url("http", "/files/page.html"))); }), msg::kGifRemoteURLFailure);
  EXPECT_EQ(Raised([&] { gif.LoadFrameFromURL(W(web().url("http", "/status/404")), 0); }),
            msg::kGifRemoteURLFailure);
  EXPECT_EQ(gif.Count(), 2);
}

TEST_F(GifEditingURL, ValuesTheFileDoesNotSetStayAndAFailureChangesNothing) {
  // One 2 x 1 frame with a local table, no global table and no loop extension: as a read from a
  // stream, the image keeps its global table and loop count and plays once.
  vltest::GifBytes file;
  file.Screen(2, 1, 1).Image(0, 0, 2, 1, 2, vltest::LiteralData({1, 0}, 2), {0x000000, 0xFF0000}, 0).Trailer();
  web().Serve("plain.gif", file.bytes(), "image/gif");
  web().Serve("page.html", vltest::BytesOf("<html>no</html>"), "text/html");
  TvlGIFImage gif;
  // Two empty frames, a global table with green at entry 1, a shown loop count of 5 and background
  // 3. A load must replace or keep each of these.
  gif.AddFrame(nullptr);
  gif.AddFrame(nullptr);
  gif.SetHasGCT(true);
  gif.SetGCTEntry(1, 0x00FF00);
  gif.LoopCount = 5;
  gif.HideLoopCount = false;
  gif.BackgroundColour = 3;
  // The failed load leaves every one of these values untouched.
  EXPECT_EQ(Raised([&] { gif.LoadFromURL(W(web().url("http", "/files/page.html"))); }), msg::kGifRemoteURLFailure);
  EXPECT_EQ(gif.Count(), 2);
  EXPECT_TRUE(gif.HasGCT());
  EXPECT_EQ(gif.LoopCount, 5);
  EXPECT_FALSE(gif.HideLoopCount);
  EXPECT_EQ(gif.BackgroundColour, 3);
  // On success, the image holds the file's single frame: red, then black. HasGCT turns off, yet
  // the old entry 1 is still green. The loop count stays 5, HideLoopCount turns on and the
  // background resets to 0.
  gif.LoadFromURL(W(web().url("http", "/files/plain.gif")));
  ASSERT_EQ(gif.Count(), 1);
  EXPECT_EQ(Colours(gif.GIFImageList().GetImage(0).Bitmap()), (std::vector<TColor>{RGBColor(255, 0, 0), clBlack}));
  EXPECT_FALSE(gif.HasGCT());
  EXPECT_EQ(gif.GetGCTEntry(1), TColor(0x00FF00));
  EXPECT_EQ(gif.LoopCount, 5);
  EXPECT_TRUE(gif.HideLoopCount);
  EXPECT_EQ(gif.BackgroundColour, 0);
}

}  // namespace
}  // namespace vl
