// Flood fill by surface and by border colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/fill_area.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;

namespace {

constexpr TColor kFillRed = RGBColor(255, 0, 0);

// A bitmap from rows of '#' black, 'r' red and '.' white.
TBitmap FillPicture(const char* rows, TPixelFormat pf = pf24bit) {
  const std::string s(rows);
  const int w = int(s.find('\n'));
  const int h = int(std::count(s.begin(), s.end(), '\n'));
  TBitmap b(w, h, pf);
  int x = 0, y = 0;
  for (char ch : s) {
    if (ch == '\n') {
      ++y, x = 0;
      continue;
    }
    b.SetPixelColor(x++, y, ch == '#' ? clBlack : ch == 'r' ? kFillRed : clWhite);
  }
  return b;
}

constexpr const char* kRooms =
    "......#...\n"
    "......#...\n"
    "#######...\n"
    ".....#....\n"
    ".....#....\n";

// The rooms with the top-left one filled red.
constexpr const char* kTopLeftRoomRed =
    "rrrrrr#...\n"
    "rrrrrr#...\n"
    "#######...\n"
    ".....#....\n"
    ".....#....\n";

}  // namespace

TEST(CanvasFloodFill, SurfaceFillsTheConnectedAreaOfOneColourThroughFourNeighbours) {
  TBitmap b = FillPicture(kRooms);
  b.Canvas().Brush().Color = kFillRed;
  b.Canvas().FloodFill(0, 0, clWhite, fsSurface);
  // The top-left room only: the diagonal gap at (6, 2)-(7, 1) does not let the fill through.
  EXPECT_EQ(vltest::ColourRows(b), kTopLeftRoomRed);
}

TEST(CanvasFloodFill, BorderFillsUpToTheBorderColour) {
  TBitmap b = FillPicture(
      "..#.....\n"
      ".r#..r..\n"
      "..#.....\n");
  b.Canvas().Brush().Color = kFillRed;
  // Everything reachable that is not black, red pixels included.
  b.Canvas().FloodFill(0, 0, clBlack, fsBorder);
  EXPECT_EQ(vltest::ColourRows(b),
            "rr#.....\n"
            "rr#..r..\n"
            "rr#.....\n");
}

TEST(CanvasFloodFill, NothingHappensFromAPointOfTheWrongColourOrOutside) {
  TBitmap b = FillPicture(kRooms);
  b.Canvas().Brush().Color = kFillRed;
  b.Canvas().FloodFill(6, 0, clWhite, fsSurface);  // (6, 0) is black
  b.Canvas().FloodFill(6, 0, clBlack, fsBorder);   // starts on the border
  b.Canvas().FloodFill(-1, 0, clWhite, fsSurface);
  b.Canvas().FloodFill(0, 5, clWhite, fsSurface);
  b.Canvas().Brush().Style = bsClear;
  b.Canvas().FloodFill(0, 0, clWhite, fsSurface);  // a clear brush paints nothing
  EXPECT_EQ(vltest::ColourRows(b), kRooms);
}

TEST(CanvasFloodFill, AHatchIsPaintedAfterTheAreaIsFound) {
  // Hatch lines in the fill colour's own surface would stop a fill that painted as it went.
  TBitmap b(16, 16);
  b.Canvas().Brush().Style = bsHorizontal;
  b.Canvas().Brush().Color = clBlack;
  b.Canvas().FloodFill(0, 0, clWhite, fsSurface);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(b.PixelColor(x, y), y % 8 == 3 ? clBlack : clWhite) << x << "," << y;
}

TEST(CanvasFloodFill, BorderColourOnAPaletteIsTheNearestEntry) {
  // A near-black border on a 4-bit image is drawn black; a fill bounded by near-black stops there.
  TBitmap b = FillPicture(kRooms, pf4bit);
  b.Canvas().Brush().Color = kFillRed;
  b.Canvas().FloodFill(0, 0, RGBColor(10, 10, 10), fsBorder);
  EXPECT_EQ(vltest::ColourRows(b), kTopLeftRoomRed);
}

// The area keeps a row's bits only once a pixel of it is marked, and only the words from the
// first to the last it marks, and walks its runs a word at a time: runs that cross words, fill
// whole words, or end at the last column of a width that is no multiple of 64 come out as the
// pixels marked say, pixel by pixel, whichever way the marking went along the rows and down or up
// the surface (the rows and words kept grow either way). Row 1 is marked by runs.
TEST(FillArea, RunsAreThePixelsMarkedWhateverWordsTheyCross) {
  for (const int width : {1, 63, 64, 65, 130, 200, 700})
    for (const bool backwards : {false, true}) {
      SCOPED_TRACE(std::to_string(width) + (backwards ? " backwards" : ""));
      const int height = 5;
      TFillArea area(width, height);
      std::vector<std::vector<bool>> marked(static_cast<size_t>(height), std::vector<bool>(static_cast<size_t>(width)));
      unsigned seed = unsigned(width);
      auto next = [&seed] {
        seed = seed * 1103515245 + 12345;
        return seed >> 16;
      };
      // Row 1: runs of 1 to 100 pixels with gaps of 1 to 10, marked as runs.
      std::vector<std::pair<int, int>> runs;
      for (int x = int(next() % 10); x < width;) {
        const int end = std::min(width, x + 1 + int(next() % 100));
        runs.push_back({x, end});
        x = end + 1 + int(next() % 10);
      }
      if (backwards) std::reverse(runs.begin(), runs.end());
      for (const auto& [from, to] : runs) {
        area.SetRun(1, from, to);
        for (int x = from; x < to; ++x) marked[1][size_t(x)] = true;
      }
      for (int i = 0; i < height; ++i) {
        const int y = backwards ? height - 1 - i : i;
        if (y == 1 || y == 2) continue;  // row 2 is never marked
        for (int k = 0; k < width; ++k) {
          const int x = backwards ? width - 1 - k : k;
          // Long runs (a whole word and more) in row 3, short ones elsewhere.
          const bool on = y == 3 ? (x / 70) % 2 == 0 : next() % 3 != 0;
          if (on) {
            area.Set(x, y);
            marked[size_t(y)][size_t(x)] = true;
          }
        }
      }
      for (int y = 0; y < height; ++y) {
        std::vector<bool> seen(static_cast<size_t>(width));
        int last = -1;
        area.ForEachRun(y, [&](int x0, int x1) {
          EXPECT_GT(x0, last) << y;  // in order, and never two runs that touch
          EXPECT_LT(x0, x1);
          for (int x = x0; x < x1; ++x) seen[size_t(x)] = true;
          last = x1;
        });
        EXPECT_EQ(seen, marked[size_t(y)]) << y;
        for (int x = 0; x < width; ++x) EXPECT_EQ(area.Get(x, y), marked[size_t(y)][size_t(x)]) << x << "," << y;
      }
      int top = height, bottom = -1;
      for (int y = 0; y < height; ++y)
        if (std::find(marked[size_t(y)].begin(), marked[size_t(y)].end(), true) != marked[size_t(y)].end()) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      EXPECT_EQ(area.Top(), top);
      EXPECT_EQ(area.Bottom(), bottom);
    }
}
