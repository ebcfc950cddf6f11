// Smoothed drawings made a band of rows at a time against the same drawings made on the whole
// enlarged box at once, as the routines made them before they worked in bands: the reference
// paths below copy the box's background, enlarge it whole, draw on it and on a mask of the whole
// box, shrink both and merge them. Bands of 16 rows (many bands, several strips of columns) and
// bands of the default size must give exactly their pixels.
#include "imageprocs/supersample.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imageprocs/transparency/alpha.h"
#include "imageprocs/antialias_shapes.h"
#include "imageprocs/resize.h"
#include "imageprocs/text_draw.h"
#include "platform/graphics/canvas.h"
#include "platform/text/text_out.h"
#include "tests/imageprocs/imageprocs_testing.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/platform/text/text_testing.h"
#include "tests/support/font_fixtures.h"

using namespace vl;

namespace {

// Bands of a given height while alive.
class BandRows {
 public:
  explicit BandRows(int rows) { SetSupersampleBandRows(rows); }
  ~BandRows() { SetSupersampleBandRows(0); }
  BandRows(const BandRows&) = delete;
  BandRows& operator=(const BandRows&) = delete;
};

// A 24-bit picture whose colours change across and down (and so do its rows' bands).
TBitmap BandGround(int width, int height) {
  TBitmap b(width, height, pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.SetPixelColor(x, y, RGBColor(uint8_t(x * 3 + y), uint8_t(255 - y * 2), uint8_t((x * 7) ^ (y * 5))));
  return b;
}

int DifferentPixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.PixelColor(x, y) != b.PixelColor(x, y);
  return n;
}

using DrawAt = std::function<void(TCanvas&, int64_t left, int64_t top)>;
int D(int64_t v, int64_t origin) { return int(2 * (v - origin)); }

// A smoothed shape made on the whole enlarged box: (x1, y1)-(x2, y2) bound it (widened by the
// pen); wholeTools gives the mask the canvas's pen and brush first, as polygons and curves do.
void WholeBoxShape(TBitmap& image, int x1, int y1, int x2, int y2, uint8_t filterType, bool wholeTools, DrawAt draw) {
  const TCanvas& canvas = image.Canvas();
  const int64_t w = std::max(canvas.Pen().Width, 0);
  TWorkBox box{std::min(x1, x2) - w, std::min(y1, y2) - w, std::abs(x2 - x1) + 2 * w, std::abs(y2 - y1) + 2 * w};
  int64_t dx = 0, dy = 0;
  const bool onImage = ClipWorkBox(box, image.Width(), image.Height(), FilterReach(filterType) + int(std::min<int64_t>(w, 64)), dx, dy);
  image.SetPixelFormat(pf24bit);
  if (!onImage) return;
  const int bw = int(box.width), bh = int(box.height);
  TBitmap background = CopyBox(image, box);
  TBitmap enlarged;
  ResizeBitmap(2 * bw, 2 * bh, enlarged, background, false, 0);
  enlarged.Canvas().Brush() = canvas.Brush();
  enlarged.Canvas().Pen() = canvas.Pen();
  enlarged.Canvas().Pen().Width = int(2 * w);
  draw(enlarged.Canvas(), box.left, box.top);
  const TBitmap drawn = ShrinkEnlarged(enlarged, bw, bh, filterType);
  TBitmap mask(2 * bw, 2 * bh);
  if (wholeTools) {
    mask.Canvas().Brush() = canvas.Brush();
    mask.Canvas().Pen() = canvas.Pen();
  } else {
    mask.Canvas().Brush().Style = canvas.Brush().Style;
  }
  mask.Canvas().Brush().Color = clBlack;
  mask.Canvas().Pen().Color = clBlack;
  mask.Canvas().Pen().Width = int(2 * w);
  draw(mask.Canvas(), box.left, box.top);
  MergeThroughMask(image, background, drawn, ShrinkEnlarged(mask, bw, bh, filterType),
                   TPoint{int32_t(box.left), int32_t(box.top)});
}

struct ShapeCase {
  std::string name;
  int x1, y1, x2, y2;
  bool wholeTools;
  std::function<void(TCanvas&)> tools;
  std::function<void(TBitmap&, uint8_t)> smooth;
  DrawAt draw;
};

std::vector<ShapeCase> ShapeCases() {
  auto pattern = std::make_shared<TBitmap>(5, 3);
  pattern->SetPixelColor(2, 1, RGBColor(200, 0, 90));
  const std::vector<TPoint> star = {{40, 20}, {560, 230}, {30, 240}, {520, 15}, {300, 250}};
  const std::vector<TPoint> curve = {{20, 200}, {150, -60}, {420, 330}, {580, 30}};
  auto solid = [](TCanvas& c) {
    c.Pen().Width = 3;
    c.Brush().Color = RGBColor(250, 200, 0);
  };
  return {
      {"filled rectangle", 20, 15, 580, 245, false, solid,
       [](TBitmap& b, uint8_t f) { AntialiasRectangle(20, 15, 580, 245, b, f); },
       [](TCanvas& c, int64_t l, int64_t t) { c.Rectangle(D(20, l), D(15, t), D(580, l), D(245, t)); }},
      {"hollow ellipse", 8, 4, 590, 250, false,
       [](TCanvas& c) {
         c.Pen().Width = 2;
         c.Brush().Style = bsClear;
       },
       [](TBitmap& b, uint8_t f) { AntialiasEllipse(8, 4, 590, 250, b, f); },
       [](TCanvas& c, int64_t l, int64_t t) { c.Ellipse(D(8, l), D(4, t), D(590, l), D(250, t)); }},
      {"dashed line off the image", -40, -30, 640, 290, false,
       [](TCanvas& c) { c.Pen().Style = psDash; },
       [](TBitmap& b, uint8_t f) { AntialiasLine(-40, -30, 640, 290, b, f); },
       [](TCanvas& c, int64_t l, int64_t t) {
         c.MoveTo(D(-40, l), D(-30, t));
         c.LineTo(D(640, l), D(290, t));
       }},
      {"thin wide line", -20, 128, 620, 132, false,
       [](TCanvas& c) { c.Pen().Width = 7; },
       [](TBitmap& b, uint8_t f) { AntialiasLine(-20, 128, 620, 132, b, f); },
       [](TCanvas& c, int64_t l, int64_t t) {
         c.MoveTo(D(-20, l), D(128, t));
         c.LineTo(D(620, l), D(132, t));
       }},
      {"pie with a hatch", 30, 10, 500, 250, false,
       [](TCanvas& c) {
         c.Pen().Width = 4;
         c.Brush().Style = bsDiagCross;
         c.Brush().Color = RGBColor(0, 0, 160);
       },
       [](TBitmap& b, uint8_t f) { AntialiasPie(30, 10, 500, 250, 500, 20, 40, 240, b, f); },
       [](TCanvas& c, int64_t l, int64_t t) {
         c.Pie(D(30, l), D(10, t), D(500, l), D(250, t), D(500, l), D(20, t), D(40, l), D(240, t));
       }},
      {"rounded rectangle with a pattern", 100, 30, 560, 200, false,
       [=](TCanvas& c) { c.Brush().Pattern = pattern; },
       [](TBitmap& b, uint8_t f) { AntialiasRoundRect(100, 30, 560, 200, 60, 40, b, f); },
       [](TCanvas& c, int64_t l, int64_t t) { c.RoundRect(D(100, l), D(30, t), D(560, l), D(200, t), 120, 80); }},
      {"polygon with a pattern brush", 30, 15, 560, 250, true,
       [=](TCanvas& c) {
         c.Pen().Width = 2;
         c.Brush().Pattern = pattern;
       },
       [=](TBitmap& b, uint8_t f) { AntialiasPolygon(star, b, f); },
       [=](TCanvas& c, int64_t l, int64_t t) {
         std::vector<TPoint> p;
         for (const TPoint& q : star) p.push_back({D(q.X, l), D(q.Y, t)});
         c.Polygon(p);
       }},
      {"curve", 20, -60, 580, 330, true,
       [](TCanvas& c) { c.Pen().Width = 6; },
       [=](TBitmap& b, uint8_t f) { AntialiasPolyBezier(curve, b, f); },
       [=](TCanvas& c, int64_t l, int64_t t) {
         std::vector<TPoint> p;
         for (const TPoint& q : curve) p.push_back({D(q.X, l), D(q.Y, t)});
         c.PolyBezier(p);
       }},
  };
}

}  // namespace

TEST(SupersampleBands, ShapesInBandsGiveThePixelsOfTheWholeBox) {
  // 600 pixels across: the box spans three strips of columns, and 16-row bands cut it 30 times.
  for (const ShapeCase& c : ShapeCases())
    for (uint8_t filter : {0, 1, 5}) {
      TBitmap expected = BandGround(600, 260);
      c.tools(expected.Canvas());
      WholeBoxShape(expected, c.x1, c.y1, c.x2, c.y2, filter, c.wholeTools, c.draw);
      for (int rows : {16, 0}) {
        BandRows bands(rows);
        TBitmap b = BandGround(600, 260);
        c.tools(b.Canvas());
        c.smooth(b, filter);
        EXPECT_EQ(DifferentPixels(b, expected), 0) << c.name << ", filter " << int(filter) << ", rows " << rows;
      }
    }
}

namespace {

// Smoothed text at no angle made on the whole enlarged box. At 0 degrees the box is the text's
// extent (widened by its last character) plus the margin of half the font's height on each side,
// and the text's origin lies that margin in from the enlarged box's corner.
void WholeBoxText(TBitmap& image, int x, int y, std::u16string_view text, uint8_t filterType,
                  TTextJustification justification, uint8_t transPercent) {
  const TCanvas& canvas = image.Canvas();
  const TLogFont& font = canvas.Font().Record;
  const int f = SmoothTextFactor(font);
  int w = 0, h = 0;
  MultiLineTextExtent(image, text, w, h);
  w += TextExtent(font, text.substr(text.size() - 1)).Width;
  const int m = std::abs(font.Height) / 2;
  TWorkBox box{x - m, y - m, w + 2 * m, h + 2 * m};
  int64_t dx = 0, dy = 0;
  const bool onImage = ClipWorkBox(box, image.Width(), image.Height(), FilterReach(filterType), dx, dy);
  image.SetPixelFormat(pf24bit);
  if (!onImage) return;
  const int ox = int(f * (m - dx)), oy = int(f * (m - dy)), bw = int(box.width), bh = int(box.height);
  TLogFont big = font;
  big.Height = font.Height * f;
  TBitmap background = CopyBox(image, box);
  TBitmap enlarged;
  ResizeBitmap(bw * f, bh * f, enlarged, background, false, 0);
  TCanvas& e = enlarged.Canvas();
  e.Font() = canvas.Font();
  e.Brush().Color = canvas.Brush().Color;
  e.Brush().Style = canvas.Brush().Style;
  e.FloodFill(0, 0, canvas.Brush().Color, fsBorder);
  e.Font().Record = big;
  MultiLineTextOut(enlarged, text, ox, oy, justification);
  const TBitmap drawn = ShrinkEnlarged(enlarged, bw, bh, filterType);
  TBitmap mask(bw * f, bh * f);
  mask.Canvas().Font().Record = big;
  mask.Canvas().Font().Color = clBlack;
  mask.Canvas().Brush().Color = clBlack;
  mask.Canvas().Brush().Style = canvas.Brush().Style;
  MultiLineTextOut(mask, text, ox, oy, justification);
  TBitmap shrunk;
  if (canvas.Brush().Style == bsClear)
    shrunk = ShrinkEnlarged(mask, bw, bh, filterType);
  else
    ResizeBitmap(bw, bh, shrunk, mask, false, filterType);
  CompositeThroughMask(image, background, drawn, shrunk, box.left, box.top, transPercent, false);
}

struct TextCase {
  std::string name;
  int height;
  TBrushStyle brush;
  int x, y;
  uint8_t trans;
  std::u16string text;
};

// The canvas as the text members leave it, on a picture that holds a frame in the brush colour
// (which bounds the background fill behind an opaque brush).
TBitmap TextGround(const TextCase& c) {
  TBitmap b = BandGround(600, 130);
  b.Canvas().Pen().Color = RGBColor(255, 255, 200);
  b.Canvas().Brush().Style = bsClear;
  b.Canvas().Rectangle(150, 40, 380, 120);
  TCanvas& canvas = b.Canvas();
  canvas.Font().Record.Height = c.height;
  canvas.Font().Record.SetFaceName(u"DejaVu Serif");
  canvas.Font().Color = RGBColor(20, 10, 90);
  canvas.Brush().Color = RGBColor(255, 255, 200);
  canvas.Brush().Style = c.brush;
  return b;
}

}  // namespace

TEST(SupersampleBands, TextInBandsGivesThePixelsOfTheWholeBox) {
  REQUIRE_FONTS();
  const TextCase cases[] = {
      {"clear brush, two lines", -18, bsClear, 20, 20, 0, u"Smoothed text,\r\ncentred Wg"},
      {"opaque brush bounded by a frame", -22, bsSolid, 5, 30, 0, u"Boxed W and fog"},
      {"hatched background", 30, bsCross, 40, 25, 0, u"Hatched MW"},
      {"faded, partly off the image", -40, bsClear, -30, -12, 35, u"Faded Wave"},
  };
  for (const TextCase& c : cases)
    for (uint8_t filter : {1, 5}) {
      TBitmap expected = TextGround(c);
      WholeBoxText(expected, c.x, c.y, c.text, filter, tjCentre, c.trans);
      for (int rows : {16, 0}) {
        BandRows bands(rows);
        TBitmap b = TextGround(c);
        AntialiasText(b, c.x, c.y, c.text, filter, tjCentre, c.trans);
        EXPECT_EQ(DifferentPixels(b, expected), 0) << c.name << ", filter " << int(filter) << ", rows " << rows;
      }
    }
}

TEST(SupersampleBands, TurnedTextAndAlphaTextInBandsGiveThePixelsOfOneBand) {
  REQUIRE_FONTS();
  for (const int escapement : {300, 900, 2250}) {
    TextCase c{"turned", -26, bsSolid, 200, 100, 0, u"Turned W text"};
    TBitmap one = TextGround(c), many = TextGround(c);
    one.Canvas().Font().Record.Escapement = many.Canvas().Font().Record.Escapement = escapement;
    {
      BandRows bands(1 << 20);
      AntialiasText(one, c.x, c.y, c.text, 1, tjLeft, 0);
    }
    {
      BandRows bands(16);
      AntialiasText(many, c.x, c.y, c.text, 1, tjLeft, 0);
    }
    EXPECT_EQ(DifferentPixels(one, many), 0) << escapement;
  }
  // Onto an image whose channel is transparent on the left, in antialiased glyphs.
  TextCase c{"alpha", -30, bsClear, 10, 40, 20, u"Alpha MW text"};
  TBitmap dest[2];
  TAlpha alpha[2];
  for (int i = 0; i < 2; ++i) {
    BandRows bands(i == 0 ? 1 << 20 : 16);
    TBitmap b = TextGround(c);
    b.Canvas().Font().Record.Quality = 4;
    alpha[i].SetTransparencyType(ttAlpha);
    alpha[i].AlphaChannel() = TBitmap(600, 130, pf8bit);
    for (int y = 0; y < 130; ++y)
      for (int x = 0; x < 600; ++x) alpha[i].SetAlphaPixel(x, y, x < 250 ? 0 : 255);
    dest[i] = vltest::AlphaTextOnto(b, alpha[i], c.x, c.y, c.text, 5, tjLeft, c.trans, clWhite);
  }
  EXPECT_EQ(DifferentPixels(dest[0], dest[1]), 0);
  EXPECT_EQ(DifferentPixels(alpha[0].AlphaChannel(), alpha[1].AlphaChannel()), 0);
  int opened = 0;
  for (int y = 0; y < 130; ++y)
    for (int x = 0; x < 250; ++x) opened += alpha[0].GetAlphaPixel(x, y) > 0;
  EXPECT_GT(opened, 300);  // by the glyphs
}
