// The area a flood fill takes: the pixels connected to a start through their four neighbours
// that a test lets in, marked one bit a pixel and found by runs along the rows. The canvas's
// flood fill paints it; smoothed text finds it on the background before enlarging it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vl {

class TFillArea {
 public:
  TFillArea(int width, int height) : width_(width), bits_((size_t(width) * size_t(height) + 63) / 64) {}
  bool Get(int x, int y) const {
    const size_t i = size_t(y) * size_t(width_) + size_t(x);
    return (bits_[i >> 6] >> (i & 63)) & 1;
  }
  void Set(int x, int y) {
    const size_t i = size_t(y) * size_t(width_) + size_t(x);
    bits_[i >> 6] |= uint64_t(1) << (i & 63);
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
    int x = 0;
    while (x < width_) {
      while (x < width_ && !Get(x, y)) ++x;
      const int start = x;
      while (x < width_ && Get(x, y)) ++x;
      if (x > start) visit(start, x);
    }
  }

 private:
  int width_;
  std::vector<uint64_t> bits_;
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
    for (int px = left; px <= right; ++px) area.Set(px, s.y);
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
