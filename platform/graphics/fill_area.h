// The area a flood fill takes: the pixels connected to a start through their four neighbours
// that a test lets in, marked one bit a pixel and found by runs along the rows. The canvas's
// flood fill paints it; smoothed text finds it on the background before enlarging it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "platform/graphics/row_slots.h"

namespace vl {

class TFillArea {
 public:
  // Only a slot per row reached is made, and a row keeps the words from the first to the last it
  // has marked pixels in, so a small area costs what it takes, not what the surface holds.
  TFillArea(int width, int height) : width_(width), words_(int((int64_t(width) + 63) / 64)), slots_(height) {}
  bool Get(int x, int y) const {
    const uint32_t slot = slots_.At(y);
    if (slot == 0) return false;
    const Row& row = rows_[slot - 1];
    const size_t w = size_t((x >> 6) - row.first);
    return w < row.bits.size() && ((row.bits[w] >> (x & 63)) & 1);
  }
  void Set(int x, int y) { SetRun(y, x, x + 1); }
  // Marks pixels [x0, x1) of row y (0 <= x0 < x1 <= width).
  void SetRun(int y, int x0, int x1) {
    uint32_t& slot = slots_.Reach(y);
    if (slot == 0) {
      rows_.push_back(Row{x0 >> 6, {}});
      slot = uint32_t(rows_.size());
    }
    Row& row = rows_[slot - 1];
    Cover(row, x0 >> 6, (x1 - 1) >> 6);
    for (int x = x0; x < x1;) {
      // A word at a time: the bits of [x, end) of the word holding x.
      const int end = std::min(x1, (x | 63) + 1);
      const int shift = x & 63, count = end - x;
      const uint64_t bits = count == 64 ? ~uint64_t(0) : ((uint64_t(1) << count) - 1) << shift;
      row.bits[size_t((x >> 6) - row.first)] |= bits;
      x = end;
    }
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y);
  }
  // The rows that hold marked pixels: Top() to Bottom(), none when Top() > Bottom().
  int Top() const { return top_; }
  int Bottom() const { return bottom_; }
  // Calls visit(x0, x1) for each run [x0, x1) of marked pixels of row y, left to right.
  template <class Visit>
  void ForEachRun(int y, Visit visit) const {
    if (y < top_ || y > bottom_) return;
    const uint32_t slot = slots_.At(y);
    if (slot == 0) return;
    const Row& r = rows_[slot - 1];
    const uint64_t* row = r.bits.data();
    const int origin = r.first * 64;
    const int end = std::min(width_ - origin, int(r.bits.size()) * 64);
    // Word by word over the row's words: the words without a marked pixel are passed over whole.
    // x counts from the row's first word.
    int x = 0;
    while (x < end) {
      const size_t w = size_t(x) >> 6;
      const uint64_t rest = row[w] >> (x & 63);
      if (rest == 0) {
        x = int((w + 1) << 6);
        continue;
      }
      x += std::countr_zero(rest);
      const int start = x;
      // The marked pixels from x on, a word at a time (the bits shifted in from above are clear,
      // and end the count where the word ends).
      while (x < end) {
        const int shift = x & 63;
        const int ones = std::countr_zero(~(row[size_t(x) >> 6] >> shift));
        x += ones;
        if (ones < 64 - shift) break;
      }
      x = std::min(x, end);
      visit(origin + start, origin + x);
    }
  }

 private:
  struct Row {
    int first;                  // the word bits[0] stands for
    std::vector<uint64_t> bits;
  };

  // The row's words reach words first .. last.
  void Cover(Row& row, int first, int last) const {
    if (row.bits.empty()) {
      row.first = first;
      row.bits.assign(size_t(last - first + 1), 0);
      return;
    }
    const int size = int(row.bits.size());
    if (first < row.first) {
      // Grown by at least its own length on the side it grows, so that a fill that reaches out a
      // word at a time moves each word a bounded number of times; never past the surface.
      const int from = std::max(0, std::min(first, row.first - size));
      row.bits.insert(row.bits.begin(), size_t(row.first - from), 0);
      row.first = from;
    }
    if (last >= row.first + int(row.bits.size())) {
      const int to = std::min(words_ - 1, std::max(last, row.first + 2 * int(row.bits.size()) - 1));
      row.bits.resize(size_t(to - row.first + 1), 0);
    }
  }

  int width_;
  int words_;
  TRowSlots slots_;       // 1 + the row's place in rows_, 0 for a row without marks
  std::vector<Row> rows_;
  int top_ = INT32_MAX;
  int bottom_ = INT32_MIN;
};

// The area of width x height around (x, y), which lies inside, of pixels takes(x, y) lets in;
// empty when (x, y) is not let in.
template <class Takes>
TFillArea FindFillArea(int width, int height, int x, int y, Takes takes) {
  TFillArea area(width, height);
  if (!takes(x, y)) return area;
  struct Seed {
    int x, y;
  };
  auto open = [&](int px, int py) { return !area.Get(px, py) && takes(px, py); };
  std::vector<Seed> seeds{{x, y}};
  while (!seeds.empty()) {
    const Seed s = seeds.back();
    seeds.pop_back();
    if (!open(s.x, s.y)) continue;
    int left = s.x, right = s.x;
    while (left > 0 && open(left - 1, s.y)) --left;
    while (right + 1 < width && open(right + 1, s.y)) ++right;
    area.SetRun(s.y, left, right + 1);
    // One seed for each run of open pixels in the rows above and below.
    for (const int ny : {s.y - 1, s.y + 1}) {
      if (ny < 0 || ny >= height) continue;
      bool inRun = false;
      for (int px = left; px <= right; ++px) {
        const bool o = open(px, ny);
        if (o && !inRun) seeds.push_back({px, ny});
        inRun = o;
      }
    }
  }
  return area;
}

}  // namespace vl
