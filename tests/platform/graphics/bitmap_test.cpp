/*
 * Checks TBitmap's pixel storage and canvas behaviour. New and resized bitmaps fill with the
 * format's white, and refused sizes throw EInvalidGraphic and change nothing. KeepRect crops in
 * place within the same block, and ScanLine checks its row. Assign deep-copies while keeping the
 * canvas, and canvas access outside the pixels is ignored. ErrorOf returns the message of the
 * expected exception type, or a marker when nothing is thrown.
 */
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_messages.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;

namespace {

// Only E is caught; any other exception type propagates and fails the test.
template <class E>
WideString ErrorOf(auto&& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return u"(no error)";
}

}  // namespace

TEST(Bitmap, NewBitmapsAreWhiteInEveryFormat) {
  // whiteIndex is the palette entry expected for white, or -1 for formats without a palette.
  struct Case {
    TPixelFormat pf;
    int whiteIndex;
    size_t stride;  // 9 pixels wide
  } cases[] = {{pf1bit, 1, 4}, {pf4bit, 15, 8}, {pf8bit, 215, 12}, {pf24bit, -1, 28}, {pf32bit, -1, 36}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.pf));
    TBitmap b(9, 3, c.pf);
    EXPECT_EQ(b.Stride(), c.stride);
    EXPECT_EQ(b.WhiteIndex(), c.whiteIndex);
    EXPECT_EQ(b.PaletteSize(), PaletteSizeOf(c.pf));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 9; ++x) ASSERT_EQ(b.PixelColor(x, y), clWhite);
  }
}

TEST(Bitmap, WhiteOfAPaletteWithoutWhiteIsItsLightestEntry) {
  TBitmap b(4, 1, pf1bit);
  const TRGBQuad darkAndRed[2] = {RGBQuad(0, 0, 0), RGBQuad(255, 0, 0)};
  b.SetColorTable(darkAndRed);
  // The new area is filled with the lightest entry, red, since the table holds no white.
  b.SetSize(8, 2);
  EXPECT_EQ(b.PixelColor(7, 1), RGBColor(255, 0, 0));
}

TEST(Bitmap, SetSizeKeepsTheCommonAreaAndWhitensTheRest) {
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(int(pf));
    TBitmap b(5, 4, pf);
    b.Canvas().FillRect(Rect(0, 0, 5, 4), clBlack);
    // Growing afterwards must whiten the old bits past the new width, not let the black reappear.
    b.SetSize(3, 2);  // a 1- or 4-bit row now ends inside a byte of old black pixels
    b.SetSize(11, 6);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 11; ++x) ASSERT_EQ(b.PixelColor(x, y), (x < 3 && y < 2) ? clBlack : clWhite) << x << "," << y;
  }
}

TEST(Bitmap, SizesOutsideTheCapsAreRefusedAndChangeNothing) {
  TBitmap b(2, 2, pf8bit);
  EXPECT_EQ(ErrorOf<EInvalidGraphic>([&] { b.SetSize(-1, 5); }), msg::kInvalidBitmapSize);
  // A side over kDefaultMaxSide is refused as too large, and 40000 by 40000 gets the same message.
  EXPECT_EQ(ErrorOf<EInvalidGraphic>([&] { b.SetSize(int(kDefaultMaxSide) + 1, 1); }), msg::kBitmapTooLarge);
  EXPECT_EQ(ErrorOf<EInvalidGraphic>([&] { b.SetSize(40000, 40000); }), msg::kBitmapTooLarge);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Height(), 2);
  // Zero width with non-zero height is accepted and counts as empty.
  b.SetSize(0, 7);  // an empty bitmap is allowed
  EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, KeepRectMovesTheRectangleWithinItsBlock) {
  for (TPixelFormat pf : {pf8bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(int(pf));
    const TBitmap source = vltest::PatternBitmap(13, 7, pf);
    // The rectangles are an inner crop, the whole bitmap, the last corner pixel and one row from
    // the left edge.
    for (const TRect& r : {Rect(2, 1, 10, 6), Rect(0, 0, 13, 7), Rect(12, 6, 13, 7), Rect(0, 3, 5, 4)}) {
      TBitmap b = source;
      const uint8_t* block = b.Bits();
      b.KeepRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
      // The block is kept: rows move within it and the stride shrinks to that of the new width.
      EXPECT_EQ(b.Bits(), block);
      ASSERT_EQ(b.Width(), r.Right - r.Left);
      ASSERT_EQ(b.Height(), r.Bottom - r.Top);
      EXPECT_EQ(b.Stride(), RowStride(b.Width(), pf));
      EXPECT_EQ(b.Palette(), source.Palette());
      for (int y = 0; y < b.Height(); ++y) {
        for (int x = 0; x < b.Width(); ++x)
          ASSERT_EQ(b.PixelColor(x, y), source.PixelColor(r.Left + x, r.Top + y)) << x << "," << y;
        // The bytes between the last pixel and the end of the stride must be zero after the move.
        for (size_t i = b.RowPixelBytes(); i < b.Stride(); ++i) ASSERT_EQ(b.ScanLine(y)[i], 0) << "padding " << i;
      }
    }
  }
  // A rectangle reaching outside, or a format whose pixels share bytes, is refused.
  TBitmap b = vltest::PatternBitmap(6, 4, pf24bit);
  const TBitmap before = b;
  EXPECT_EQ(ErrorOf<EInvalidGraphic>([&] { b.KeepRect(3, 0, 4, 2); }), msg::kInvalidBitmapSize);
  EXPECT_EQ(ErrorOf<EInvalidGraphic>([&] { b.KeepRect(-1, 0, 2, 2); }), msg::kInvalidBitmapSize);
  EXPECT_TRUE(vltest::SameBitmap(b, before));
  TBitmap nibbles = vltest::PatternBitmap(6, 4, pf4bit);
  // Pixels of 4 bits share bytes, so even a rectangle inside the bitmap is refused.
  EXPECT_EQ(ErrorOf<EInvalidGraphic>([&] { nibbles.KeepRect(0, 0, 2, 2); }), msg::kInvalidBitmapSize);
}

TEST(Bitmap, ScanLineChecksTheRow) {
  TBitmap b(3, 2, pf24bit);
  // Rows lie in memory one stride apart, row 0 first.
  EXPECT_EQ(b.ScanLine(1), b.ScanLine(0) + b.Stride());
  EXPECT_EQ(ErrorOf<EInvalidGraphic>([&] { b.ScanLine(2); }), msg::kScanLineOutOfRange);
  EXPECT_EQ(ErrorOf<EInvalidGraphic>([&] { b.ScanLine(-1); }), msg::kScanLineOutOfRange);
}

TEST(Bitmap, AssignMakesADeepCopyAndKeepsTheCanvas) {
  TBitmap a = vltest::PatternBitmap(7, 5, pf4bit);
  TBitmap b(1, 1, pf24bit);
  TCanvas* canvas = &b.Canvas();
  b.Canvas().SetStretchMode(smHalftone);
  // Assign replaces size, format and pixels, but keeps the canvas object and its stretch mode.
  b.Assign(a);
  EXPECT_TRUE(vltest::SameBitmap(a, b));
  EXPECT_EQ(&b.Canvas(), canvas);
  EXPECT_EQ(b.Canvas().StretchMode(), smHalftone);
  const TBitmap original(a);
  // Drawing on the source afterwards leaves the copy alone, which shows the pixels were copied.
  a.Canvas().FillRect(Rect(0, 0, 7, 5), clBlack);
  EXPECT_TRUE(vltest::SameBitmap(original, b));

  TBitmap moved(std::move(b));
  EXPECT_EQ(moved.Width(), 7);
  // The moved-from bitmap is left empty, and its canvas still refers to it.
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Canvas().Bitmap().Width(), 0);  // b's canvas still draws on b
}

TEST(Bitmap, AssignFromAnotherKindOfGraphicIsAConversionError) {
  struct TOther : TGraphic {
    const char* ClassName() const override { return "TOther"; }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) const override {}
  } other;
  TBitmap b;
  // The message names both classes through ClassName, in source-then-target order.
  EXPECT_EQ(ErrorOf<EConvertError>([&] { b.Assign(other); }), u"Cannot assign a TOther to a TBitmap.");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { other.Assign(b); }), u"Cannot assign a TBitmap to a TOther.");
  uint16_t format = 0;
  intptr_t data = 0, palette = 0;
  EXPECT_EQ(ErrorOf<EInvalidGraphic>([&] { b.SaveToClipboardFormat(format, data, palette); }),
            msg::kClipboardNotSupported);
  EXPECT_EQ(ErrorOf<EInvalidGraphic>([&] { other.PaintOnCanvas(b.Canvas(), Rect(0, 0, 1, 1)); }),
            msg::kFunctionNotSupported);
}

TEST(Bitmap, PixelsOutsideReadAsTheInvalidColourAndIgnoreWrites) {
  TBitmap b(2, 2, pf8bit);
  EXPECT_EQ(b.Canvas().Pixel(-1, -1), kInvalidColour);
  EXPECT_EQ(b.Canvas().Pixel(2, 0), kInvalidColour);
  b.Canvas().SetPixel(2, 0, clBlack);
  // An 8-bit bitmap takes the nearest colour of its halftone palette.
  b.Canvas().SetPixel(1, 1, RGBColor(250, 2, 3));  // nearest halftone colour: pure red
  EXPECT_EQ(b.Canvas().Pixel(1, 1), RGBColor(255, 0, 0));
  EXPECT_EQ(b.Canvas().Pixel(0, 0), clWhite);
}
