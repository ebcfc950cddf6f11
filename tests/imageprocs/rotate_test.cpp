/*
 * Checks RotateBitmap, RotateBitmapAnyAngle and the two flips. Quarter and half turns must move
 * raw pixel values exactly in every pixel format, and other angles must match the single-precision
 * ModelRotation pixel for pixel. The turned box size, the background fill and the refusal of
 * angles that are not numbers are checked directly. Raw compares palette indexes or packed bytes,
 * so indexed formats are checked without palette lookups.
 */
#include "imageprocs/rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "imageprocs/messages.h"
#include "platform/core/exceptions.h"
#include "tests/imageprocs/imageprocs_testing.h"
#include "tests/imageprocs/scalar_models.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;

namespace {
constexpr TColor clRed = RGBColor(255, 0, 0);
constexpr TColor clBlue = RGBColor(0, 0, 255);
}  // namespace

namespace {

constexpr TPixelFormat kFormats[] = {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit};

// The raw value of a pixel: its palette index, or its bytes.
uint32_t Raw(const TBitmap& b, int x, int y) {
  const uint8_t* row = b.ScanLine(y);
  switch (b.PixelFormat()) {
    case pf24bit:
      // Bytes are packed first byte lowest, so equal values mean equal bytes in memory order.
      return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
    case pf32bit:
      return row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 | uint32_t(row[4 * x + 3]) << 24;
    default:
      // 1-, 4- and 8-bit pixels are compared by palette index.
      return uint32_t(GetPixelIndex(row, x, b.PixelFormat()));
  }
}

}  // namespace

TEST(Rotate, QuarterTurnsMovePixelsExactly) {
  for (TPixelFormat pf : kFormats) {
    for (float angle : {90.0f, 270.0f}) {
      SCOPED_TRACE(testing::Message() << int(pf) << " " << angle);
      const TBitmap source = vltest::NoiseBitmap(13, 7, pf);
      TBitmap b = source;
      RotateBitmap(b, angle, false, 0);
      // A quarter turn swaps the sides, so 13 x 7 becomes 7 x 13.
      ASSERT_EQ(b.Width(), 7);
      ASSERT_EQ(b.Height(), 13);
      EXPECT_EQ(b.Palette(), source.Palette());
      for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 7; ++x) {
          // By 90, destination (x, y) comes from source (12 - y, x); by 270, from (y, 6 - x).
          const uint32_t expected = angle == 90.0f ? Raw(source, 12 - y, x) : Raw(source, y, 6 - x);
          ASSERT_EQ(Raw(b, x, y), expected) << x << "," << y;
        }
    }
  }
  // 3 x 2: by 90 the top-right pixel goes to the top-left; by 270 the top-left to the top-right.
  TBitmap small(3, 2, pf24bit);
  small.SetPixelColor(2, 0, clRed);
  TBitmap turned = small;
  RotateBitmap(turned, 90, false, 0);
  // 3 x 2 turned by 90 is 2 x 3, and its (0, 0) takes source (2, 0).
  EXPECT_EQ(turned.PixelColor(0, 0), clRed);
  small.SetPixelColor(2, 0, clWhite);
  small.SetPixelColor(0, 0, clBlue);
  RotateBitmap(small, 270, false, 0);
  // By 270, destination (1, 0) takes source (0, 1 - 1), which is (0, 0).
  EXPECT_EQ(small.PixelColor(1, 0), clBlue);
}

TEST(Rotate, HalfTurnAndFlips) {
  for (TPixelFormat pf : kFormats) {
    SCOPED_TRACE(int(pf));
    const TBitmap source = vltest::NoiseBitmap(9, 5, pf);
    TBitmap x = source, y = source, half = source;
    FlipBitmapX(x);
    FlipBitmapY(y);
    RotateBitmap(half, 180, false, 0);
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 9; ++c) {
        // FlipBitmapX reverses the order of rows, FlipBitmapY reverses the order of pixels in a
        // row, and a half turn does both.
        ASSERT_EQ(Raw(x, c, r), Raw(source, c, 4 - r));
        ASSERT_EQ(Raw(y, c, r), Raw(source, 8 - c, r));
        ASSERT_EQ(Raw(half, c, r), Raw(source, 8 - c, 4 - r));
      }
    // Spare bits of a last 1- or 4-bit byte are not pixels and stay as they were.
    if (pf == pf1bit || pf == pf4bit) {
      // 9 pixels leave spare low bits in the last byte of a 1- or 4-bit row, and the mirror must
      // not carry a pixel into bit 0.
      EXPECT_EQ(y.ScanLine(0)[y.RowPixelBytes() - 1] & 1, 0);
    }
    // Undoing each flip with itself must give back the source.
    FlipBitmapX(x);
    FlipBitmapY(y);
    EXPECT_TRUE(vltest::SameBitmap(x, source));
    EXPECT_TRUE(vltest::SameBitmap(y, source));
  }
  TBitmap row(3, 1, pf4bit);  // a, b, c -> c, b, a
  SetPixelIndex(row.ScanLine(0), 0, pf4bit, 1);
  SetPixelIndex(row.ScanLine(0), 1, pf4bit, 2);
  SetPixelIndex(row.ScanLine(0), 2, pf4bit, 3);
  FlipBitmapY(row);
  // The first pixel sits in the high nibble, so 3, 2, 1 packs as 0x32 followed by 1 in the high
  // nibble of the second byte.
  EXPECT_EQ(row.ScanLine(0)[0], 0x32);
  EXPECT_EQ(row.ScanLine(0)[1] >> 4, 1);
  TBitmap empty(0, 4, pf24bit);
  // Flipping a bitmap with no columns must not fail or change its size.
  FlipBitmapY(empty);
  FlipBitmapX(empty);
  EXPECT_EQ(empty.Height(), 4);
}

TEST(Rotate, AnyAngleFollowsItsDefinition) {
  const TBitmap source = vltest::NoiseBitmap(23, 17, pf24bit, 5);
  // The angles include zero, a full turn and a tiny one. Each is expected to equal ModelRotation
  // exactly, with nearest and with bilinear sampling.
  for (float angle : {30.0f, -17.5f, 45.0f, 123.0f, 200.0f, 0.0f, 360.0f, 1e-3f}) {
    for (bool resample : {false, true}) {
      SCOPED_TRACE(testing::Message() << angle << (resample ? " bilinear" : " nearest"));
      TBitmap b = source;
      RotateBitmap(b, angle, resample, RGBColor(10, 200, 30));
      EXPECT_TRUE(vltest::SameBitmap(b, vltest::ModelRotation(source, angle, RGBColor(10, 200, 30), resample)));
    }
  }
}

TEST(Rotate, AnyAngleSizeAndBackground) {
  // 45 degrees of 10 x 10: 14 x 14 with the corners in the background colour.
  TBitmap b(10, 10, pf24bit);
  b.Canvas().FillRect(Rect(0, 0, 10, 10), clBlack);
  RotateBitmap(b, 45, true, clRed);
  // |10 cos 45| + |10 sin 45| = 14.14, which rounds to 14.
  EXPECT_EQ(b.Width(), 14);
  EXPECT_EQ(b.Height(), 14);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{13, 0}, std::pair{0, 13}, std::pair{13, 13}})
    EXPECT_EQ(b.PixelColor(x, y), clRed);
  EXPECT_EQ(b.PixelColor(7, 7), clBlack);

  // Indexed: the first palette entry of the background colour, else index 0.
  for (const auto& [back, index] : {std::pair{clWhite, 15}, std::pair{RGBColor(1, 2, 3), 0}}) {
    TBitmap p(10, 10, pf4bit);
    p.Canvas().FillRect(Rect(0, 0, 10, 10), clRed);
    RotateBitmap(p, 45, true, back);
    // White is entry 15 of the 4-bit palette here. RGB(1, 2, 3) matches no entry, so index 0 is
    // used.
    EXPECT_EQ(GetPixelIndex(p.ScanLine(0), 0, pf4bit), index);
    EXPECT_EQ(p.PixelColor(7, 7), clRed);
  }
  // No pixels to sample: the box is background.
  TBitmap empty(0, 8, pf24bit);
  RotateBitmapAnyAngle(45, empty, empty, clRed, true);
  // With no columns the box is 8 sin 45 = 5.66, rounded to 6, on each side.
  EXPECT_EQ(empty.Width(), 6);
  EXPECT_EQ(empty.PixelColor(3, 0), clRed);
}

TEST(Rotate, AngleThatIsNoNumberIsRefused) {
  for (float angle : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    TBitmap b = vltest::NoiseBitmap(5, 4, pf24bit);
    const TBitmap before = b;
    try {
      RotateBitmap(b, angle, true, 0);
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
      // The message is compared too, and the bitmap must be unchanged after the refusal.
      EXPECT_EQ(e.Message(), msg::kInvalidRotationAngle);
    }
    EXPECT_TRUE(vltest::SameBitmap(b, before));
  }
}
