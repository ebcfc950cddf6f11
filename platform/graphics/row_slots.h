// A slot for each row of a surface that a routine reaches (a drawing's log, a flood fill's
// area), found by the row at once. The table spans only the rows reached so far, from the first
// to the last, so that it costs what the routine reaches rather than the surface's height.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vl {

class TRowSlots {
 public:
  // Rows 0 .. height - 1.
  explicit TRowSlots(int height) : height_(height) {}

  // The slot of row y: 0 until one is set.
  uint32_t At(int y) const {
    const size_t at = size_t(int64_t(y) - first_);
    return at < slots_.size() ? slots_[at] : 0;
  }
  // The slot of row y (0 <= y < height), to read or set; the table grows to reach it.
  uint32_t& Reach(int y) {
    if (slots_.empty()) {
      // Room for the rows of a small shape from the start.
      constexpr int kRows = 32;
      first_ = std::max(0, std::min(y, height_ - kRows));
      slots_.assign(size_t(std::min(kRows, height_)), 0);
    } else if (y < first_) {
      // Grown by at least its own length, so that a routine that goes up a row at a time moves
      // each slot a bounded number of times.
      const int first = std::max(0, first_ - std::max(first_ - y, int(slots_.size())));
      slots_.insert(slots_.begin(), size_t(first_ - first), 0);
      first_ = first;
    } else if (size_t(y - first_) >= slots_.size()) {
      slots_.resize(std::max(size_t(y - first_) + 1, std::min(2 * slots_.size(), size_t(height_ - first_))), 0);
    }
    return slots_[size_t(y - first_)];
  }

 private:
  std::vector<uint32_t> slots_;
  int first_ = 0;  // the row of slots_[0]
  int height_;
};

}  // namespace vl
