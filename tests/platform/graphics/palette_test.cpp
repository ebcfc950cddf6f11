#include "platform/graphics/palette.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "platform/graphics/bitmap.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;

TEST(Palette, HalftoneIsTheCubeThenTheOtherStandardColoursThenGreys) {
  const auto& h = HalftonePalette();
  std::set<TColor> distinct;
  for (const auto& q : h) {
    distinct.insert(QuadToColor(q));
    EXPECT_EQ(q.Reserved, 0);
  }
  EXPECT_EQ(distinct.size(), 256u);
  EXPECT_EQ(h[0], RGBQuad(0, 0, 0));
  EXPECT_EQ(h[215], RGBQuad(255, 255, 255));
  EXPECT_EQ(h[36 * 5 + 6 * 2 + 1], RGBQuad(255, 102, 51));
  for (const auto& q : StandardPalette16()) EXPECT_TRUE(distinct.count(QuadToColor(q))) << QuadToColor(q);
  for (int i = 224; i < 256; ++i) EXPECT_TRUE(h[i].Red == h[i].Green && h[i].Green == h[i].Blue);
  EXPECT_EQ(StandardPalette16()[7], RGBQuad(192, 192, 192));
  EXPECT_EQ(StandardPalette16()[8], RGBQuad(128, 128, 128));
}

TEST(Palette, NearestIsTheLeastSquaredDistanceAndTheFirstOnATie) {
  const TRGBQuad pal[] = {RGBQuad(0, 0, 0), RGBQuad(2, 0, 0), RGBQuad(1, 1, 1), RGBQuad(255, 255, 255),
                          RGBQuad(2, 0, 0)};
  struct Case {
    TColor colour;
    int index;
  } cases[] = {
      {RGBColor(1, 0, 0), 0},        // 1 from black and from (2, 0, 0): the first wins
      {RGBColor(2, 0, 0), 1},        // exact, and the duplicate at 4 never wins
      {RGBColor(1, 1, 0), 2},        // distance 1 against 2
      {RGBColor(200, 200, 200), 3},  //
      {RGBColor(3, 0, 0), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(NearestColourIndex(pal, c.colour), c.index) << c.colour;
  EXPECT_EQ(NearestColourIndex({}, clBlack), -1);
}

TEST(Palette, MatcherAgreesWithTheFullSearch) {
  std::mt19937 rng(7);
  std::vector<std::vector<TRGBQuad>> palettes = {
      {HalftonePalette().begin(), HalftonePalette().end()},
      {StandardPalette16().begin(), StandardPalette16().end()},
      {RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)},
      {RGBQuad(9, 9, 9)},
  };
  // Random palettes with repeated and coarse entries, so ties are frequent.
  for (int n : {3, 40, 256}) {
    std::vector<TRGBQuad> p;
    for (int i = 0; i < n; ++i) p.push_back(RGBQuad(uint8_t(rng() % 8 * 36), uint8_t(rng() % 8 * 36), uint8_t(rng() % 8 * 36)));
    palettes.push_back(p);
  }
  for (const auto& p : palettes) {
    TColourMatcher m(p);
    for (int i = 0; i < 8000; ++i) {
      const uint8_t r = uint8_t(rng()), g = uint8_t(rng()), b = uint8_t(rng());
      ASSERT_EQ(m.Nearest(r, g, b), NearestColourIndex(p, r, g, b)) << int(r) << "," << int(g) << "," << int(b);
    }
  }
}

TEST(Palette, AMatcherWithAReservedEntryGivesItOnlyItsOwnColour) {
  // Every colour but the reserved entry's takes the nearest of the other entries, as the full
  // search without that entry finds it; the entry's own colour takes the reserved entry.
  std::mt19937 rng(11);
  std::vector<TRGBQuad> p;
  for (int i = 0; i < 256; ++i) p.push_back(RGBQuad(uint8_t(rng() % 8 * 36), uint8_t(rng() % 8 * 36), uint8_t(rng() % 8 * 36)));
  p[200] = RGBQuad(255, 255, 255);
  p[201] = RGBQuad(255, 255, 255);
  p[17] = RGBQuad(250, 250, 250);
  for (const int reserved : {200, 201, 17, 0}) {
    SCOPED_TRACE(reserved);
    TColourMatcher m(p, reserved);
    const TRGBQuad& own = p[size_t(reserved)];
    EXPECT_EQ(m.Nearest(own.Red, own.Green, own.Blue), reserved);
    for (int i = 0; i < 8000; ++i) {
      const uint8_t r = uint8_t(rng()), g = uint8_t(rng()), b = uint8_t(rng());
      if (r == own.Red && g == own.Green && b == own.Blue) continue;
      ASSERT_EQ(m.Nearest(r, g, b), NearestColourIndexExcept(p, RGBColor(r, g, b), reserved))
          << int(r) << "," << int(g) << "," << int(b);
    }
  }
  // White reserved at 200: (250, 251, 250) takes 17; white itself 200, and with 201 reserved 201,
  // though 200 shows it first.
  EXPECT_EQ(TColourMatcher(p, 200).Nearest(250, 251, 250), 17);
  EXPECT_EQ(TColourMatcher(p, 200).Nearest(255, 255, 255), 200);
  EXPECT_EQ(TColourMatcher(p, 201).Nearest(255, 255, 255), 201);
  // Reserved for a colour other than its own (an edit changed the entry, the transparent colour
  // stayed): that colour takes it, its own colour the nearest of the others (the first white,
  // 200, with 201 reserved); reserved for none, nothing takes it.
  EXPECT_EQ(TColourMatcher(p, TReservedEntry(201, RGBColor(1, 2, 3))).Nearest(1, 2, 3), 201);
  EXPECT_EQ(TColourMatcher(p, TReservedEntry(201, RGBColor(1, 2, 3))).Nearest(255, 255, 255), 200);
  EXPECT_EQ(NearestColourIndexReserving(p, RGBColor(1, 2, 3), TReservedEntry(201, RGBColor(1, 2, 3))), 201);
  EXPECT_EQ(TColourMatcher(p, TReservedEntry(17, TReservedEntry::kNoColour)).Nearest(250, 250, 250),
            NearestColourIndexExcept(p, RGBColor(250, 250, 250), 17));
  EXPECT_NE(NearestColourIndexReserving(p, RGBColor(250, 250, 250), TReservedEntry(17, TReservedEntry::kNoColour)), 17);
  // One entry has none other to stand in.
  const std::vector<TRGBQuad> one = {RGBQuad(9, 9, 9)};
  EXPECT_EQ(TColourMatcher(one, 0).Nearest(200, 0, 0), 0);
}

TEST(Palette, ReplacePaletteKeepsTheLookAndSetColorTableKeepsTheIndices) {
  TBitmap b(4, 1, pf4bit);
  const TColor colours[] = {RGBColor(255, 0, 0), RGBColor(0, 0, 128), RGBColor(250, 250, 250), RGBColor(0, 0, 0)};
  for (int x = 0; x < 4; ++x) b.SetPixelColor(x, 0, colours[x]);

  TBitmap look(b);
  const TRGBQuad three[] = {RGBQuad(255, 255, 255), RGBQuad(0, 0, 0), RGBQuad(200, 0, 0)};
  look.ReplacePalette(three);
  EXPECT_EQ(look.PaletteSize(), 16);
  EXPECT_EQ(look.Palette()[3], RGBQuad(0, 0, 0));  // the rest of the table is black
  const TColor expected[] = {RGBColor(200, 0, 0), RGBColor(0, 0, 0), RGBColor(255, 255, 255), RGBColor(0, 0, 0)};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(look.PixelColor(x, 0), expected[x]) << x;
  EXPECT_EQ(GetPixelIndex(look.ScanLine(0), 3, pf4bit), 1);  // black is index 1, not the black at 3

  TBitmap indices(b);
  indices.SetColorTable(three);
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(GetPixelIndex(indices.ScanLine(0), x, pf4bit), GetPixelIndex(b.ScanLine(0), x, pf4bit));
  EXPECT_EQ(indices.Palette()[0], RGBQuad(255, 255, 255));
  EXPECT_EQ(indices.Palette()[9], StandardPalette16()[9]);  // entries not given stay
}
