// Row kernels of the paint log (see TPaintLog) for 24-bit pixels at the vector width of the
// machine: each is built once per instruction set and the widest the processor has is chosen at
// the first call. Every kernel gives exactly what the plain loop it stands for gives.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vl {

// What the paint log needs of a 24-bit pixel (blue, green, red) with its mark, the hole colour
// given by its blue, green and red (none when null): 1 its mark, when it shows the hole colour and
// its mark is neither 0 nor 255; 2 its value and mark, when it shows another colour and its mark
// is below 255; 0 nothing.
inline int Needs24(const uint8_t* pixel, uint8_t mark, const uint8_t* hole) {
  if (mark == 255) return 0;
  if (hole && pixel[0] == hole[0] && pixel[1] == hole[1] && pixel[2] == hole[2]) return mark != 0 ? 1 : 0;
  return 2;
}

// The first x, from < x < to, whose pixel (at pixels + 3 x, its mark marks[x]) needs other than
// the pixel at from needs (Needs24); `to` when there is none.
size_t SameNeedsEnd24(const uint8_t* pixels, const uint8_t* marks, size_t from, size_t to, const uint8_t* hole);

// marks[x] = kept[x] for every x < count whose pixel shows the colour `hole` (blue, green, red).
void TakeBack24(const uint8_t* pixels, uint8_t* marks, size_t count, const uint8_t* hole, const uint8_t* kept);

// For x < count: marks[x] = keptMarks[x] where the pixel now (at now + 3 x) is the one kept (at
// kept + 3 x); else marks[x] stays.
void SettleHeld24(const uint8_t* now, const uint8_t* kept, const uint8_t* keptMarks, size_t count, uint8_t* marks);

// For x < count: marks[x] = overClear where it is 0, `clearA` or `clearB` (a pixel transparent
// before a drawing), `over` elsewhere: the marks a drawing's paint gives the pixels it paints.
void PaintMarks(uint8_t* marks, size_t count, uint8_t clearA, uint8_t clearB, uint8_t overClear, uint8_t over);

// For x < count whose mark lies from `first` to `last` (the marks of pixels painted): marks[x] = 0
// where the pixel shows the colour `hole`, 255 elsewhere.
void SettlePainted24(const uint8_t* pixels, uint8_t* marks, size_t count, const uint8_t* hole, uint8_t first,
                     uint8_t last);

}  // namespace vl
