// Circles and arcs through three points, for the drawing members Circle3XY and Arc3XY.
#pragma once

#include <cstdint>

namespace vl::server {

// The circle through three points: its centre and radius, rounded half away from zero, and
// whether P1, P2, P3 run clockwise on the screen. False, with every output 0, when the points lie
// on one line (or two coincide so that no circle is fixed).
bool CircleThrough3Points(int32_t& centreX, int32_t& centreY, int32_t& radius, bool& clockwise, int32_t x1,
                          int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);

// The bounding box of that circle (right and bottom one past its last pixel) and the start and
// end of the counter-clockwise arc from P1 or P3 that passes through P2. False, with every
// output 0, when there is no circle.
bool ArcThrough3Points(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom, int32_t& startX, int32_t& startY,
                       int32_t& endX, int32_t& endY, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                       int32_t y3);

}  // namespace vl::server
