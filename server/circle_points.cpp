#include "server/circle_points.h"

#include <algorithm>
#include <cmath>

namespace vl::server {

namespace {

// trunc(v + 0.5), held within the 32-bit range (points nearly on one line give huge circles).
int32_t HalfUp(double v) { return int32_t(std::clamp(std::trunc(v + 0.5), -2147483648.0, 2147483647.0)); }

// 32-bit integer arithmetic that wraps on overflow, as the integers of the system's own code do.
int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

}  // namespace

bool CircleThrough3Points(int32_t& centreX, int32_t& centreY, int32_t& radius, bool& clockwise, int32_t x1,
                          int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  centreX = centreY = radius = 0;
  clockwise = false;
  // Perpendicular bisectors as y = m x + k, from the pairs whose points differ in y.
  double m[2] = {}, k[2] = {};
  int lines = 0;
  auto bisector = [&](double ax, double ay, double bx, double by) {
    m[lines] = (ax - bx) / (by - ay);
    k[lines] = (ay + by) / 2 - m[lines] * (ax + bx) / 2;
    ++lines;
  };
  if (y1 != y2) bisector(x1, y1, x2, y2);
  if (y1 != y3) bisector(x1, y1, x3, y3);
  if (lines < 2 && y2 != y3) bisector(x2, y2, x3, y3);
  if (lines < 2 || m[0] == m[1]) return false;
  const double cx = (k[1] - k[0]) / (m[0] - m[1]);
  const double cy = m[0] * cx + k[0];
  const double r = std::sqrt((x1 - cx) * (x1 - cx) + (y1 - cy) * (y1 - cy));
  centreX = HalfUp(cx);
  centreY = HalfUp(cy);
  radius = HalfUp(r);
  if (x1 == x3) {
    clockwise = (y3 > y1) == (x2 > x1);
  } else {
    const int32_t product = Wrap(int64_t(Wrap(int64_t(x2) - x1)) * Wrap(int64_t(y3) - y1));
    clockwise = (x3 > x1) == (double(product) / double(Wrap(int64_t(x3) - x1)) > double(Wrap(int64_t(y2) - y1)));
  }
  return true;
}

bool ArcThrough3Points(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom, int32_t& startX, int32_t& startY,
                       int32_t& endX, int32_t& endY, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                       int32_t y3) {
  left = top = right = bottom = startX = startY = endX = endY = 0;
  int32_t cx = 0, cy = 0, r = 0;
  bool clockwise = false;
  if (!CircleThrough3Points(cx, cy, r, clockwise, x1, y1, x2, y2, x3, y3)) return false;
  auto held = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  left = held(int64_t(cx) - r);
  top = held(int64_t(cy) - r);
  right = held(int64_t(cx) + r + 1);
  bottom = held(int64_t(cy) + r + 1);
  // The arc runs counter-clockwise: from P3 when the points run clockwise, else from P1.
  startX = clockwise ? x3 : x1;
  startY = clockwise ? y3 : y1;
  endX = clockwise ? x1 : x3;
  endY = clockwise ? y1 : y3;
  return true;
}

}  // namespace vl::server
