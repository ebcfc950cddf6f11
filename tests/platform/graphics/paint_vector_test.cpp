// The paint log's row kernels on every instruction set that this machine runs and the build
// carries, the dispatch pointed at each in turn, against plain loops written from their contracts.
#include "platform/graphics/paint_vector.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/vector_targets_testing.h"

using namespace vl;

class PaintVectorTargets : public vltest::VectorTargetTest {};

namespace {

const uint8_t kHole[3] = {10, 20, 30};

// A row of 24-bit pixels and marks in runs of random length (so that runs cross the vector
// widths), each pixel the hole colour, a colour one byte away from it, or another, each mark 0,
// 255 or between.
struct Row24 {
  std::vector<uint8_t> pixels, marks;
};
Row24 RandomRow(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Row24 row;
  while (row.marks.size() < count) {
    const size_t run = 1 + random() % 40;
    const uint32_t kind = random() % 5;
    const uint8_t mark = uint8_t(random() % 3 == 0 ? 0 : random() % 3 == 0 ? 1 + random() % 254 : 255);
    for (size_t k = 0; k < run && row.marks.size() < count; ++k) {
      uint8_t p[3] = {kHole[0], kHole[1], kHole[2]};
      if (kind == 1) p[random() % 3] ^= 1;
      if (kind >= 3) p[0] = uint8_t(random()), p[1] = uint8_t(random()), p[2] = uint8_t(random());
      row.pixels.insert(row.pixels.end(), p, p + 3);
      row.marks.push_back(random() % 7 == 0 ? uint8_t(random()) : mark);
    }
  }
  return row;
}

bool Shows(const uint8_t* p, const uint8_t* colour) {
  return p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2];
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryTarget, PaintVectorTargets, testing::ValuesIn(hwy::SupportedAndGeneratedTargets()),
                         vltest::TargetNameOf);

TEST_P(PaintVectorTargets, TheEndOfARunOfOneNeedIsThePlainLoops) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const Row24 row = RandomRow(300, seed);
    for (const uint8_t* hole : {kHole, static_cast<const uint8_t*>(nullptr)}) {
      for (size_t from = 0; from < 300; from += 1 + seed % 7) {
        // The plain loop: the first pixel after `from` that needs other than it.
        const int needs = Needs24(row.pixels.data() + 3 * from, row.marks[from], hole);
        size_t expected = from + 1;
        while (expected < 300 && Needs24(row.pixels.data() + 3 * expected, row.marks[expected], hole) == needs)
          ++expected;
        ASSERT_EQ(SameNeedsEnd24(row.pixels.data(), row.marks.data(), from, 300, hole), expected)
            << "seed " << seed << " from " << from << (hole ? " with" : " without") << " a hole colour";
      }
    }
  }
}

TEST_P(PaintVectorTargets, TakingMarksBackIsThePlainLoops) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const Row24 row = RandomRow(137 + seed, seed);
    const Row24 kept = RandomRow(137 + seed, seed + 100);
    std::vector<uint8_t> expected = row.marks;
    for (size_t x = 0; x < expected.size(); ++x)
      if (Shows(row.pixels.data() + 3 * x, kHole)) expected[x] = kept.marks[x];
    std::vector<uint8_t> marks = row.marks;
    TakeBack24(row.pixels.data(), marks.data(), marks.size(), kHole, kept.marks.data());
    ASSERT_EQ(marks, expected) << "seed " << seed;
  }
}

TEST_P(PaintVectorTargets, SettlingHeldPixelsIsThePlainLoops) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const Row24 kept = RandomRow(150 + seed, seed);
    // The pixels now: most as they were kept, some changed, some to the hole colour.
    Row24 now = kept;
    std::mt19937 random(seed * 7);
    for (size_t x = 0; x < now.marks.size(); ++x) {
      const uint32_t r = random() % 4;
      if (r == 1) now.pixels[3 * x + random() % 3] ^= 4;
      if (r == 2) std::copy(kHole, kHole + 3, now.pixels.begin() + std::ptrdiff_t(3 * x));
      now.marks[x] = uint8_t(random());
    }
    std::vector<uint8_t> expected = now.marks;
    for (size_t x = 0; x < expected.size(); ++x)
      if (Shows(now.pixels.data() + 3 * x, kept.pixels.data() + 3 * x)) expected[x] = kept.marks[x];
    std::vector<uint8_t> marks = now.marks;
    SettleHeld24(now.pixels.data(), kept.pixels.data(), kept.marks.data(), marks.size(), marks.data());
    ASSERT_EQ(marks, expected) << "seed " << seed;
  }
}

TEST_P(PaintVectorTargets, SettlingPaintedPixelsIsThePlainLoops) {
  // Rows of every length up to a few vectors, so that each width and its rest are met; marks 1 to
  // 3 stand for pixels painted, among 0, 255 and the others.
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    Row24 row = RandomRow(seed, seed);
    std::mt19937 random(seed * 13);
    for (uint8_t& mark : row.marks)
      if (random() % 2) mark = uint8_t(1 + random() % 3);
    std::vector<uint8_t> expected = row.marks;
    for (size_t x = 0; x < expected.size(); ++x)
      if (expected[x] >= 1 && expected[x] <= 3) expected[x] = Shows(row.pixels.data() + 3 * x, kHole) ? 0 : 255;
    std::vector<uint8_t> marks = row.marks;
    SettlePainted24(row.pixels.data(), marks.data(), marks.size(), kHole, 1, 3);
    ASSERT_EQ(marks, expected) << "seed " << seed;
  }
}

TEST_P(PaintVectorTargets, PaintingMarksIsThePlainLoop) {
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> marks(seed);
    for (uint8_t& mark : marks) mark = uint8_t(random() % 3 == 0 ? random() % 5 : random() % 3 == 0 ? 255 : random());
    std::vector<uint8_t> expected = marks;
    for (uint8_t& mark : expected) mark = mark == 0 || mark == 2 || mark == 3 ? 4 : 9;
    PaintMarks(marks.data(), marks.size(), 2, 3, 4, 9);
    ASSERT_EQ(marks, expected) << "seed " << seed;
  }
}
