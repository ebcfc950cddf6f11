// The area a flood fill takes: the pixels connected to a start through their four neighbours
// that a test lets in, marked one bit a pixel and found by runs along the rows. The canvas's
// flood fill paints it; smoothed text finds it on the background before enlarging it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace vl {

class TFillArea {
 public:
  // Only a slot per row is made at the start; a row's bits are made when a pixel of it is first
  // marked, so a small area costs what it takes, not what the surface holds.
  TFillArea(int width, int height) : width_(width), words_((size_t(width) + 63) / 64), slots_(size_t(height), 0) {}
  bool Get(int x, int y) const {
    const uint32_t slot = slots_[size_t(y)];
    return slot != 0 && ((bits_[(slot - 1) * words_ + (size_t(x) >> 6)] >> (x & 63)) & 1);
  }
  void Set(int x, int y) {
    uint32_t& slot = slots_[size_t(y)];
    if (slot == 0) {
      bits_.resize(bits_.size() + words_, 0);
      slot = uint32_t(bits_.size() / words_);
    }
    bits_[(slot - 1) * words_ + (size_t(x) >> 6)] |= uint64_t(1) << (x & 63);
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y);
  }
  // The rows that hold marked pixels: Top() to Bottom(), none when Top() > Bottom().
  int Top() const { return top_; }
  int Bottom() const { return bottom_; }
  // Calls visit(x0, x1) for each run [x0, x1) of marked pixels of row y, left to right.
  template <class Visit>
  void ForEachRun(int y, Visit visit) const {
    if (y < top_ || y > bottom_ || slots_[size_t(y)] == 0) return;
    const uint64_t* row = bits_.data() + (slots_[size_t(y)] - 1) * words_;
    // Word by word: the words without a marked pixel are passed over whole.
    int x = 0;
    while (x < width_) {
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
      while (x < width_) {
        const int shift = x & 63;
        const int ones = std::countr_zero(~(row[size_t(x) >> 6] >> shift));
        x += ones;
        if (ones < 64 - shift) break;
      }
      x = std::min(x, width_);
      visit(start, x);
    }
  }

 private:
  int width_;
  size_t words_;
  std::vector<uint32_t> slots_;  // 1 + the row's place in bits_, 0 for a row without marks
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
