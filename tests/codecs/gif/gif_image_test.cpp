// The GIF image model: frames, the frame list, assignment, new frames and the screen size.
#include <gtest/gtest.h>

#include "codecs/gif/gif_image.h"
#include "codecs/messages.h"
#include "platform/graphics/graphics_messages.h"
#include "tests/codecs/gif/gif_testing.h"
#include "tests/platform/graphics/graphics_testing.h"

namespace vl {
namespace {

using vltest::ErrorOf;
using vltest::SameBitmap;

// A graphic of a class neither the frame nor the image knows.
class OtherGraphic : public TGraphic {
 public:
  const char* ClassName() const override { return "TOther"; }
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) const override {}
};

TEST(GifImage, ANewImageIsEmpty) {
  TvlGIFImage gif;
  EXPECT_EQ(gif.GIFVersion(), gv87a);
  EXPECT_EQ(gif.ScreenWidth(), 0);
  EXPECT_EQ(gif.ScreenHeight(), 0);
  // MapSize is the table size field, and 7 gives 2 << 7 = 256 entries, yet NumGCTEntries reports 0
  // because HasGCT is false.
  EXPECT_EQ(gif.MapSize(), 7);
  EXPECT_TRUE(gif.NoLCTs());
  EXPECT_EQ(gif.Count(), 0);
  EXPECT_FALSE(gif.HasGCT());
  EXPECT_EQ(gif.NumGCTEntries(), 0);
  EXPECT_EQ(gif.LoopCount, 0);
  EXPECT_FALSE(gif.HideLoopCount);
  EXPECT_TRUE(gif.UseLZW);
  EXPECT_EQ(gif.GIFColourDepth(), gcd8bit);
}

// A 24-bit source is reduced to one 8-bit frame with its own 256-entry table, and that same table
// also becomes the global table.
TEST(GifImage, AssignedFromATrueColourBitmap) {
  const TBitmap source = vltest::PatternBitmap(20, 10, pf24bit);
  TvlGIFImage gif;
  gif.Assign(source);
  ASSERT_EQ(gif.Count(), 1);
  TGIFFrame& f = gif.GIFImageList().GetImage(0);
  EXPECT_EQ(f.Bitmap().PixelFormat(), pf8bit);
  EXPECT_TRUE(f.HasLCT);
  EXPECT_EQ(f.NumLCTEntries(), 256);
  EXPECT_TRUE(gif.HasGCT());
  EXPECT_EQ(gif.GCTSize(), 7);
  EXPECT_EQ(gif.GIFColourDepth(), gcd8bit);
  EXPECT_EQ(gif.GlobalColourTable(), f.LocalColourTable);
  EXPECT_EQ(f.DisposeMethod, dmNoDispose);
  // The frame's disposal is dmNoDispose rather than dmUnspecified, and any disposal other than
  // dmUnspecified alone asks for 89a (see VersionFollowsWhatTheFramesNeed).
  EXPECT_EQ(gif.GIFVersion(), gv89a);
  // The frame's table is its bitmap's palette.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(f.LocalColourTable[size_t(i)], QuadToColor(f.Bitmap().Palette()[size_t(i)]));
}

// Indexed sources are copied pixel for pixel, and the size field n means 2 << n entries: 1 bit
// gives 0 and 2 entries, 4 bit gives 3 and 16 entries, 8 bit gives 7 and 256 entries.
TEST(GifImage, AssignedFromAnIndexedBitmapKeepsItsDepth) {
  const struct {
    TPixelFormat pf;
    TGIFColourDepth depth;
    int sizeField;
  } cases[] = {{pf1bit, gcd1bit, 0}, {pf4bit, gcd4bit, 3}, {pf8bit, gcd8bit, 7}};
  for (const auto& c : cases) {
    const TBitmap source = vltest::PatternBitmap(9, 4, c.pf);
    TvlGIFImage gif;
    gif.Assign(source);
    TGIFFrame& f = gif.GIFImageList().GetImage(0);
    EXPECT_TRUE(SameBitmap(f.Bitmap(), source)) << int(c.pf);
    EXPECT_EQ(gif.GIFColourDepth(), c.depth);
    EXPECT_EQ(gif.GCTSize(), c.sizeField);
    EXPECT_EQ(f.LCTSize, c.sizeField);
    EXPECT_EQ(gif.NumGCTEntries(), 2 << c.sizeField);
  }
}

// A frame's local table becomes the image's global table, so the stored frame has no local table
// while keeping its delay and transparency.
TEST(GifImage, AssignedFromAFrameTakesItsPaletteAsGlobalTable) {
  TGIFFrame frame;
  frame.Assign(vltest::PatternBitmap(4, 4, pf4bit));
  frame.Delay = 12;
  frame.IsTransparent = true;
  frame.TransColour = 3;
  TvlGIFImage gif;
  gif.Assign(frame);
  TGIFFrame& f = gif.GIFImageList().GetImage(0);
  EXPECT_FALSE(f.HasLCT);
  EXPECT_EQ(f.Delay, 12);
  EXPECT_TRUE(f.IsTransparent);
  EXPECT_EQ(gif.GIFColourDepth(), gcd4bit);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(gif.GetGCTEntry(uint8_t(i)), frame.LocalColourTable[size_t(i)]);
  // TransColour 3 is looked up in the global table here, because the frame no longer has a local
  // one.
  EXPECT_EQ(gif.GetTransTColour(0), frame.LocalColourTable[3]);
}

// The second frame is added from a pointer to the first, so both frames show the same bitmap; the
// copy takes LoopCount, BackgroundColour and UseLZW but not HideLoopCount.
TEST(GifImage, AssignedFromAnotherImageCopiesFramesAndSettings) {
  TvlGIFImage source;
  source.Assign(vltest::PatternBitmap(6, 3, pf8bit));
  source.AddFrame(&source.GIFImageList().GetImage(0));
  source.LoopCount = 5;
  source.HideLoopCount = true;
  source.BackgroundColour = 9;
  source.UseLZW = false;
  TvlGIFImage copy;
  copy.Assign(source);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.LoopCount, 5);
  EXPECT_FALSE(copy.HideLoopCount);
  EXPECT_EQ(copy.BackgroundColour, 9);
  EXPECT_FALSE(copy.UseLZW);
  EXPECT_TRUE(SameBitmap(copy.GIFImageList().GetImage(1).Bitmap(), source.GIFImageList().GetImage(1).Bitmap()));
  // Other classes are ignored; nil empties the list.
  copy.Assign(OtherGraphic());
  EXPECT_EQ(copy.Count(), 2);
  copy.AssignNil();
  EXPECT_EQ(copy.Count(), 0);
}

// Only frame 0 reaches the bitmap, so an image with no frames fails with the list's own index
// error, and assigning to an unknown graphic class fails with some error.
TEST(GifImage, AssignToABitmapGivesFrameZero) {
  TvlGIFImage gif;
  gif.Assign(vltest::PatternBitmap(5, 5, pf4bit));
  TBitmap out;
  gif.AssignTo(out);
  EXPECT_TRUE(SameBitmap(out, vltest::PatternBitmap(5, 5, pf4bit)));
  TvlGIFImage other;
  EXPECT_EQ(ErrorOf([&] { other.AssignTo(out); }), u"List index out of bounds (0)");
  OtherGraphic graphic;
  EXPECT_NE(ErrorOf([&] { gif.AssignTo(graphic); }), u"");
}

// AddFrame(nullptr) makes a 0-width frame at the image's depth, with a palette from
// DefaultPalette.
TEST(GifImage, NewEmptyFramesTakeTheDefaultPalette) {
  TvlGIFImage gif;
  gif.SetGIFColourDepth(gcd4bit);
  gif.DefaultPalette = dpGreyScale;
  EXPECT_EQ(gif.AddFrame(nullptr), 0);
  TGIFFrame& f = gif.GIFImageList().GetImage(0);
  EXPECT_EQ(f.Bitmap().PixelFormat(), pf4bit);
  EXPECT_EQ(f.Bitmap().Width(), 0);
  EXPECT_TRUE(f.HasLCT);
  // The 16 greys step by 17, so entry 15 is 17 * 15 = 255, white.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(f.LocalColourTable[size_t(i)], RGBColor(uint8_t(17 * i), uint8_t(17 * i), uint8_t(17 * i)));

  // With a global table in use, the first empty frame fills that table and gets no local table.
  TvlGIFImage web;
  web.SetHasGCT(true);
  web.DefaultPalette = dpWebSafe;
  web.AddFrame(nullptr);
  EXPECT_FALSE(web.GIFImageList().GetImage(0).HasLCT);
  EXPECT_EQ(web.GetGCTEntry(0), clBlack);
  // Web-safe index is 36 * r + 6 * g + b over the steps 0, 51, ..., 255: r = 5, g = 2, b = 1 gives
  // 193, which is (255, 102, 51); 215 is white and 216 is past the 6 * 6 * 6 cube, so black.
  EXPECT_EQ(web.GetGCTEntry(36 * 5 + 6 * 2 + 1), RGBColor(255, 102, 51));
  EXPECT_EQ(web.GetGCTEntry(215), clWhite);
  EXPECT_EQ(web.GetGCTEntry(216), clBlack);
  web.SetGCTEntry(0, RGBColor(1, 2, 3));
  web.AddFrame(nullptr);  // not frame 0: the table stays
  EXPECT_EQ(web.GetGCTEntry(0), RGBColor(1, 2, 3));
  EXPECT_EQ(web.GIFImageList().GetImage(1).Bitmap().Palette()[0], RGBQuad(1, 2, 3));
}

// dpUnchanged returns the current map as is, and dpEmpty returns a value-initialised map.
TEST(GifImage, DefaultPalettesByDepth) {
  const TColourMap current = [] {
    TColourMap m{};
    m.fill(RGBColor(9, 9, 9));
    return m;
  }();
  EXPECT_EQ(MakeDefaultPalette(dpUnchanged, gcd8bit, current), current);
  EXPECT_EQ(MakeDefaultPalette(dpEmpty, gcd8bit, current), TColourMap{});
  // At 1 bit the web-safe choice is black then white, with the rest left black.
  const TColourMap mono = MakeDefaultPalette(dpWebSafe, gcd1bit, current);
  EXPECT_EQ(mono[0], clBlack);
  EXPECT_EQ(mono[1], clWhite);
  EXPECT_EQ(mono[2], clBlack);
  const TColourMap sixteen = MakeDefaultPalette(dpWebSafe, gcd4bit, current);
  EXPECT_EQ(sixteen[1], RGBColor(128, 0, 0));
  EXPECT_EQ(sixteen[7], RGBColor(192, 192, 192));
  EXPECT_EQ(sixteen[14], RGBColor(0, 255, 255));
  // At 8 bits entry i of the grey palette is (i, i, i).
  const TColourMap greys = MakeDefaultPalette(dpGreyScale, gcd8bit, current);
  EXPECT_EQ(greys[200], RGBColor(200, 200, 200));
}

// The index must lie in 0..Count-1, so InsertFrame cannot append: with one frame, 1 is rejected as
// well as -1.
TEST(GifImage, InsertFrameChecksItsIndex) {
  TvlGIFImage gif;
  gif.Assign(vltest::PatternBitmap(3, 3, pf8bit));
  EXPECT_EQ(ErrorOf([&] { gif.InsertFrame(1, nullptr); }), msg::kGifInsertIndexOutOfRange);
  EXPECT_EQ(ErrorOf([&] { gif.InsertFrame(-1, nullptr); }), msg::kGifInsertIndexOutOfRange);
  gif.InsertFrame(0, nullptr);
  ASSERT_EQ(gif.Count(), 2);
  EXPECT_EQ(gif.GIFImageList().GetImage(0).Bitmap().Width(), 0);
  EXPECT_EQ(gif.GIFImageList().GetImage(1).Bitmap().Width(), 3);
}

// Screen size is the largest ImageLeft + width and ImageTop + height over the frames: max(100, 80
// + 50) = 130 and max(10, 5 + 30) = 35.
TEST(GifImage, ScreenSizeFromTheFrames) {
  TvlGIFImage gif;
  const TBitmap wide = vltest::PatternBitmap(100, 10, pf8bit);
  const TBitmap tall = vltest::PatternBitmap(50, 30, pf8bit);
  gif.AddFrame(&wide);
  gif.AddFrame(&tall);
  gif.GIFImageList().GetImage(1).ImageLeft = 80;
  gif.GIFImageList().GetImage(1).ImageTop = 5;
  EXPECT_EQ(gif.ScreenWidth(), 130);
  EXPECT_EQ(gif.ScreenHeight(), 35);
  // A set width above the frames' extent is kept as given.
  gif.SetScreenWidth(200);
  EXPECT_EQ(gif.ScreenWidth(), 200);
  // 65000 + 5000 = 70000 does not fit in 16 bits, so the width is held at 65535.
  gif.GIFImageList().GetImage(1).ImageLeft = 65000;
  gif.GIFImageList().GetImage(1).Bitmap().SetSize(5000, 1);
  EXPECT_EQ(gif.ScreenWidth(), 65535);
}

// DisposeMethod is set to dmUnspecified first, since any other disposal alone already asks for
// 89a; each case then turns on exactly one 89a feature.
TEST(GifImage, VersionFollowsWhatTheFramesNeed) {
  TGIFFrame f;
  f.DisposeMethod = dmUnspecified;
  EXPECT_EQ(f.GIFVersion(), gv87a);
  const struct {
    const char* name;
    void (*set)(TGIFFrame&);
  } cases[] = {
      {"transparency", [](TGIFFrame& g) { g.IsTransparent = true; }},
      {"delay", [](TGIFFrame& g) { g.Delay = 1; }},
      {"user input", [](TGIFFrame& g) { g.UserInput = true; }},
      {"disposal", [](TGIFFrame& g) { g.DisposeMethod = dmRestorePrevious; }},
  };
  for (const auto& c : cases) {
    TGIFFrame g;
    g.DisposeMethod = dmUnspecified;
    c.set(g);
    EXPECT_EQ(g.GIFVersion(), gv89a) << c.name;
  }
}

// The transparent index is read from the local table while HasLCT is set, and from the global
// table otherwise.
TEST(GifImage, TransparentColourComesFromTheFramesTable) {
  TvlGIFImage gif;
  gif.Assign(vltest::PatternBitmap(4, 4, pf4bit));
  TGIFFrame& f = gif.GIFImageList().GetImage(0);
  f.TransColour = 5;
  f.LocalColourTable[5] = RGBColor(1, 1, 1);
  gif.GlobalColourTable()[5] = RGBColor(2, 2, 2);
  EXPECT_EQ(gif.GetTransTColour(0), RGBColor(1, 1, 1));
  f.HasLCT = false;
  EXPECT_EQ(gif.GetTransTColour(0), RGBColor(2, 2, 2));  // also when the frame is not transparent
  // An index past the frames raises the list's index error.
  EXPECT_EQ(ErrorOf([&] { gif.GetTransTColour(1); }), u"List index out of bounds (1)");
}

// GetHasLCT checks its index itself and raises the image's own message rather than the list's.
TEST(GifImage, LocalTableSwitchesAndEntries) {
  TvlGIFImage gif;
  gif.Assign(vltest::PatternBitmap(4, 4, pf8bit));
  EXPECT_TRUE(gif.GetHasLCT(0));
  EXPECT_EQ(ErrorOf([&] { gif.GetHasLCT(1); }), msg::kGifIndexOutOfRange);
  gif.GlobalColourTable()[0] = RGBColor(7, 7, 7);
  // Without a local table the frame's bitmap palette is taken from the global table, and later
  // SetGCTEntry calls reach it too.
  gif.SetHasLCT(0, false);
  TGIFFrame& f = gif.GIFImageList().GetImage(0);
  EXPECT_EQ(f.Bitmap().Palette()[0], RGBQuad(7, 7, 7));
  gif.SetGCTEntry(1, RGBColor(8, 8, 8));
  EXPECT_EQ(f.Bitmap().Palette()[1], RGBQuad(8, 8, 8));
  // Turning the local table back on reloads the palette from LocalColourTable, and SetLCTEntry
  // writes through to the palette.
  gif.SetHasLCT(0, true);
  EXPECT_EQ(f.Bitmap().Palette()[0], ColorToQuad(f.LocalColourTable[0]));
  f.SetLCTEntry(2, RGBColor(9, 8, 7));
  EXPECT_EQ(f.Bitmap().Palette()[2], RGBQuad(9, 8, 7));
  gif.RemoveTransparency();
  EXPECT_FALSE(f.IsTransparent);
}

// Values are held to the range 0..4.
TEST(GifImage, FilterTypeIsClamped) {
  TvlGIFImage gif;
  gif.SetFilterType(9);
  EXPECT_EQ(gif.FilterType(), 4);
  gif.SetFilterType(-1);
  EXPECT_EQ(gif.FilterType(), 0);
}

// A frame refuses stream loading and saving, painting, assignment from an unknown class and the
// clipboard, each with its own message.
TEST(GifFrame, SlotsAFrameDoesNotSupport) {
  TGIFFrame f;
  TMemoryStream s;
  EXPECT_EQ(ErrorOf([&] { f.LoadFromStream(s); }), msg::kGifDirectLoadSave);
  EXPECT_EQ(ErrorOf([&] { f.SaveToStream(s); }), msg::kGifDirectLoadSave);
  EXPECT_EQ(ErrorOf([&] {
              TBitmap b(2, 2);
              f.PaintOnCanvas(b.Canvas(), Rect(0, 0, 2, 2));
            }),
            msg::kFunctionNotSupported);
  EXPECT_EQ(ErrorOf([&] { f.Assign(OtherGraphic()); }), msg::kGifAssignmentNotSupported);
  uint16_t format = 0;
  intptr_t data = 0, palette = 0;
  EXPECT_EQ(ErrorOf([&] { f.SaveToClipboardFormat(format, data, palette); }), msg::kClipboardNotSupported);
}

// Assign copies the bitmap, table, placement, timing and disposal, but b keeps its own Interlaced
// and GIFColourDepth (false and gcd1bit) instead of a's.
TEST(GifFrame, AssignedFromAFrameCopiesAllButInterlaceAndDepth) {
  TGIFFrame a;
  a.Assign(vltest::PatternBitmap(3, 2, pf4bit));
  a.IsTransparent = true;
  a.TransColour = 4;
  a.Delay = 9;
  a.ImageLeft = 3;
  a.ImageTop = 4;
  a.Interlaced = true;
  a.CodeSize = 4;
  a.GIFColourDepth = gcd4bit;
  a.DisposeMethod = dmRestorePrevious;
  a.UserInput = true;
  TGIFFrame b;
  b.Assign(a);
  EXPECT_TRUE(SameBitmap(a.Bitmap(), b.Bitmap()));
  EXPECT_TRUE(b.IsTransparent);
  EXPECT_EQ(b.TransColour, 4);
  EXPECT_EQ(b.Delay, 9);
  EXPECT_EQ(b.ImageLeft, 3);
  EXPECT_EQ(b.ImageTop, 4);
  EXPECT_EQ(b.CodeSize, 4);
  EXPECT_EQ(b.DisposeMethod, dmRestorePrevious);
  EXPECT_TRUE(b.UserInput);
  EXPECT_EQ(b.LocalColourTable, a.LocalColourTable);
  EXPECT_FALSE(b.Interlaced);
  EXPECT_EQ(b.GIFColourDepth, gcd1bit);
  // AssignNil empties only the bitmap; settings such as Delay stay.
  b.AssignNil();
  EXPECT_EQ(b.Bitmap().Width(), 0);
  EXPECT_EQ(b.Delay, 9);
}

// A frame assigned from an image takes frame 0's picture and turns the image's global table into
// its own local table of the same size field; an empty image has no frame 0, so the list's index
// error is raised.
TEST(GifFrame, AssignedFromAnImageTakesItsGlobalTable) {
  TvlGIFImage gif;
  TGIFFrame shared;
  shared.Assign(vltest::PatternBitmap(2, 2, pf1bit));
  gif.Assign(shared);  // frame 0 draws from the global table
  TGIFFrame f;
  f.Assign(gif);
  EXPECT_TRUE(f.HasLCT);
  EXPECT_EQ(f.LCTSize, gif.GCTSize());
  EXPECT_EQ(f.LocalColourTable, gif.GlobalColourTable());
  TvlGIFImage empty;
  EXPECT_EQ(ErrorOf([&] { f.Assign(empty); }), u"List index out of bounds (0)");
}

// The list takes ownership through unique_ptr; Insert shifts later frames up by one, and Remove
// returns the index the frame held.
TEST(GifImageList, OwnsItsFrames) {
  TGIFImageList list;
  auto a = std::make_unique<TGIFFrame>();
  TGIFFrame* pa = a.get();
  EXPECT_EQ(list.Add(std::move(a)), 0);
  auto b = std::make_unique<TGIFFrame>();
  TGIFFrame* pb = b.get();
  list.Insert(0, std::move(b));
  EXPECT_EQ(list.IndexOf(pa), 1);
  EXPECT_EQ(list.IndexOf(pb), 0);
  EXPECT_EQ(list.Remove(pb), 0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(ErrorOf([&] { list.GetImage(1); }), u"List index out of bounds (1)");
  EXPECT_EQ(ErrorOf([&] { list.SetImage(-1, nullptr); }), u"List index out of bounds (-1)");
}

}  // namespace
}  // namespace vl
