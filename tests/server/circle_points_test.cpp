// Circles and arcs through three points, worked out by hand.
#include "server/circle_points.h"

#include <gtest/gtest.h>

#include <vector>

namespace vl::server {
namespace {

TEST(CircleThroughPoints, CentreRadiusAndTurn) {
  const struct {
    int32_t x1, y1, x2, y2, x3, y3;
    bool found;
    int32_t cx, cy, r;
    bool clockwise;
  } cases[] = {
      // Bisectors y = x and y = 20 - x meet at (10, 10).
      {0, 10, 10, 0, 20, 10, true, 10, 10, 10, true},
      {20, 10, 10, 0, 0, 10, true, 10, 10, 10, false},
      // P1 and P3 one above the other: clockwise when P2 lies to the right going down.
      {0, 0, 10, 10, 0, 20, true, 0, 10, 10, true},
      {0, 0, -10, 10, 0, 20, true, 0, 10, 10, false},
      // A radius of 5 sqrt(2) = 7.07 rounds to 7; the centre (5, 5).
      {0, 0, 10, 0, 0, 10, true, 5, 5, 7, true},
      // On one line (across, down, slanted), or two points the same: no circle.
      {0, 0, 10, 0, 20, 0, false, 0, 0, 0, false},
      {5, 0, 5, 10, 5, 20, false, 0, 0, 0, false},
      {0, 0, 1, 2, 2, 4, false, 0, 0, 0, false},
      {3, 3, 3, 3, 9, 9, false, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    int32_t cx = -1, cy = -1, r = -1;
    bool clockwise = !c.clockwise;
    EXPECT_EQ(CircleThrough3Points(cx, cy, r, clockwise, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3), c.found)
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " " << c.x3 << "," << c.y3;
    EXPECT_EQ(cx, c.cx);
    EXPECT_EQ(cy, c.cy);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(clockwise, c.clockwise);
  }
}

TEST(CircleThroughPoints, ArcRunsCounterClockwiseThroughTheMiddlePoint) {
  int32_t l, t, r, b, sx, sy, ex, ey;
  // The upper half of the circle of centre (10, 10): from P3 on the right round to P1.
  ASSERT_TRUE(ArcThrough3Points(l, t, r, b, sx, sy, ex, ey, 0, 10, 10, 0, 20, 10));
  EXPECT_EQ((std::vector<int32_t>{l, t, r, b, sx, sy, ex, ey}), (std::vector<int32_t>{0, 0, 21, 21, 20, 10, 0, 10}));
  // The lower half: the points run counter-clockwise, so the arc starts at P1.
  ASSERT_TRUE(ArcThrough3Points(l, t, r, b, sx, sy, ex, ey, 0, 10, 10, 20, 20, 10));
  EXPECT_EQ((std::vector<int32_t>{sx, sy, ex, ey}), (std::vector<int32_t>{0, 10, 20, 10}));
  EXPECT_FALSE(ArcThrough3Points(l, t, r, b, sx, sy, ex, ey, 0, 0, 10, 0, 20, 0));
  EXPECT_EQ((std::vector<int32_t>{l, t, r, b, sx, sy, ex, ey}), (std::vector<int32_t>(8, 0)));
}

TEST(CircleThroughPoints, NearlyStraightPointsGiveHeldValues) {
  int32_t cx, cy, r;
  bool clockwise;
  ASSERT_TRUE(CircleThrough3Points(cx, cy, r, clockwise, INT32_MIN, 0, 0, 1, INT32_MAX, 0));
  EXPECT_EQ(r, INT32_MAX);
  int32_t l, t, rr, b, sx, sy, ex, ey;
  ASSERT_TRUE(ArcThrough3Points(l, t, rr, b, sx, sy, ex, ey, INT32_MIN, 0, 0, 1, INT32_MAX, 0));
  EXPECT_LE(l, rr);
  EXPECT_LE(t, b);
}

}  // namespace
}  // namespace vl::server
