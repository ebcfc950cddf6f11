#include "platform/core/output_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/memory.h"

namespace vl {
namespace {

void FreeReleased(const TReleasedBlock& block) {
  if (block.mapped)
    UnmapBlock(block.data, block.size);
  else
    std::free(block.data);
}

// The bytes an encoder writes, seeks back over and patches, as a file's header is written last.
TEST(OutputBlock, HoldsWhatWasWrittenAndPatchedAndHandsItOverWhole) {
  // Sizes each side of the step from a block of malloc to a mapped one (a megabyte), and one
  // that grows the mapped block several times.
  for (const size_t size : {size_t(0), size_t(5), size_t(1) << 20, (size_t(1) << 20) + 1, size_t(9) << 20}) {
    SCOPED_TRACE(size);
    TOutputBlockStream s;
    std::vector<uint8_t> expected(size);
    for (size_t at = 0; at < size;) {  // pieces of 1000 bytes, as rows are written
      const size_t n = std::min<size_t>(1000, size - at);
      for (size_t i = 0; i < n; ++i) expected[at + i] = uint8_t((at + i) * 31 + 7);
      s.WriteBuffer(expected.data() + at, int64_t(n));
      at += n;
    }
    if (size >= 4) {
      s.SetPosition(1);
      const uint8_t patch[2] = {0xAB, 0xCD};
      s.WriteBuffer(patch, 2);
      expected[1] = 0xAB;
      expected[2] = 0xCD;
      EXPECT_EQ(s.Position(), 3);
      uint8_t back = 0;
      EXPECT_EQ(s.Read(&back, 1), 1);
      EXPECT_EQ(back, expected[3]);
    }
    EXPECT_EQ(s.Size(), int64_t(size));
    const TReleasedBlock block = s.Release();
    EXPECT_EQ(block.size, size);
    EXPECT_EQ(block.mapped, size >= (size_t(1) << 20));
    if (size) {
      ASSERT_NE(block.data, nullptr);
      EXPECT_EQ(std::memcmp(block.data, expected.data(), size), 0);
    }
    EXPECT_EQ(s.Size(), 0);
    FreeReleased(block);
  }
}

TEST(OutputBlock, AWritePastTheEndLeavesTheGapZeroAndSetSizeCutsOrZeroFills) {
  TOutputBlockStream s;
  s.WriteByte(1);
  s.SetPosition(4);
  s.WriteByte(9);
  EXPECT_EQ(std::vector<uint8_t>(s.Span().begin(), s.Span().end()), (std::vector<uint8_t>{1, 0, 0, 0, 9}));
  s.SetSize(2);
  EXPECT_EQ(s.Position(), 2);
  s.SetSize(4);
  EXPECT_EQ(std::vector<uint8_t>(s.Span().begin(), s.Span().end()), (std::vector<uint8_t>{1, 0, 0, 0}));
  FreeReleased(s.Release());
}

// A block handed on and copied out goes back to the system page by page: the copy is whole, and
// the source reads as zeros where whole pages of it went.
TEST(OutputBlock, CopyingOutGivesTheSourcesPagesBack) {
  const size_t size = (size_t(3) << 20) + 123;
  uint8_t* source = MapBlock(size);
  ASSERT_NE(source, nullptr);
  for (size_t i = 0; i < size; ++i) source[i] = uint8_t(i % 251 + 1);
  std::vector<uint8_t> target(size);
  CopyOutReleasing(target.data(), source, size);
  for (size_t i = 0; i < size; i += 4093) ASSERT_EQ(target[i], uint8_t(i % 251 + 1)) << i;
  EXPECT_EQ(target[size - 1], uint8_t((size - 1) % 251 + 1));
  EXPECT_EQ(source[0], 0);  // a mapped block starts on a page
  EXPECT_EQ(source[(size_t(3) << 20) - 1], 0);
  UnmapBlock(source, size);
}

}  // namespace
}  // namespace vl
