/*
 * Tests the PackBits codec over memory streams. Decode and Encode wrap UnPackBits and PackBits so
 * that each case compares plain byte vectors. Table cases fix how decoding stops at either limit
 * or on a short source, and how encoding splits runs and literals at 128 bytes. A seeded random
 * round trip checks that decoding the encoded bytes gives the input back. A stream that refuses
 * writes checks which error UnPackBits raises.
 */
#include "imageprocs/packbits.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/core/exceptions.h"

using namespace vl;
using Bytes = std::vector<uint8_t>;

// Both streams start at position 0, so the result is every byte UnPackBits wrote.
static Bytes Decode(const Bytes& in, uint32_t sourceCount, uint32_t destCount) {
  TMemoryStream src(in), dst;
  UnPackBits(dst, src, sourceCount, destCount);
  return dst.Bytes();
}

static Bytes Encode(const Bytes& in) {
  TMemoryStream dst;
  PackBits(dst, in);
  return dst.Bytes();
}

// A header n above 128 repeats the next byte 257 - n times, and one below 128 copies n + 1 bytes.
// So 252 gives five zeros even though only four were asked for, because a run is finished once
// begun.
TEST(PackBits, DecodeCases) {
  struct Case { const char* what; Bytes in; uint32_t srcCount, dstCount; Bytes want; };
  const Case cases[] = {
      {"run", {254, 7}, 2, 3, {7, 7, 7}},
      {"literal", {1, 9, 8}, 3, 2, {9, 8}},
      {"128 is skipped and decoding goes on", {128, 1, 9, 8}, 4, 2, {9, 8}},
      {"one packet even with both limits 0", {255, 5, 255, 6}, 0, 0, {5, 5}},
      {"the last run is not cut", {252, 0}, 2, 4, {0, 0, 0, 0, 0}},
      {"stops at the destination limit", {255, 1, 255, 2, 255, 3}, 100, 4, {1, 1, 2, 2}},
      {"stops at the source limit", {0, 1, 0, 2, 0, 3}, 4, 100, {1, 2}},
      {"source ends inside a literal", {5, 1, 2}, 100, 100, {1, 2}},
      {"source ends after a run header", {0, 4, 250}, 100, 100, {4}},
      {"empty source", {}, 10, 10, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.in, c.srcCount, c.dstCount), c.want) << c.what;
}

// Decoding reads from the source's current position and overwrites the destination from its own,
// so byte 1 before it stays.
TEST(PackBits, DecodeStartsAtBothPositions) {
  TMemoryStream src(Bytes{99, 99, 254, 7}), dst(Bytes{1, 2, 3});
  src.SetPosition(2);
  dst.SetPosition(1);
  UnPackBits(dst, src, 2, 3);
  EXPECT_EQ(dst.Bytes(), (Bytes{1, 7, 7, 7}));
}

TEST(PackBits, EncodeCases) {
  struct Case { const char* what; Bytes in; Bytes want; };
  // 129 bytes 0..128 that all differ: a literal of 128, then a literal of 1.
  Bytes diff129(129), wantDiff(131), equal130(130, 0x55), mixed(203, 9);
  for (size_t i = 0; i < diff129.size(); ++i) diff129[i] = uint8_t(i);
  wantDiff[0] = 127;
  for (size_t i = 0; i < 128; ++i) wantDiff[i + 1] = uint8_t(i);
  wantDiff[129] = 0;
  wantDiff[130] = 128;
  // Expected: header 2 copies 1, 2, 3; then 129 (257 - 128) is a run of 128 nines; the remaining
  // 72 nines get header 257 - 72 = 185.
  mixed[0] = 1, mixed[1] = 2, mixed[2] = 3;
  const Case cases[] = {
      {"empty", {}, {}},
      {"one byte", {0x41}, {0, 0x41}},
      {"two equal", {7, 7}, {255, 7}},
      {"literal then run", {0x41, 0x42, 0x43, 0x44, 0x44}, {2, 0x41, 0x42, 0x43, 255, 0x44}},
      {"128 equal", Bytes(128, 3), {129, 3}},
      {"129 equal", Bytes(129, 3), {129, 3, 0, 3}},
      {"130 equal", equal130, {129, 0x55, 255, 0x55}},
      {"129 different", diff129, wantDiff},
      {"3 different then 200 equal", mixed, {2, 1, 2, 3, 129, 9, 185, 9}},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.in), c.want) << c.what;
}

TEST(PackBits, EveryEncodedBufferDecodesBack) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 599, so the empty input is also covered.
    Bytes in(rng() % 600);
    // Few distinct values give long runs as well as literals.
    const uint32_t spread = 1 + rng() % 4;
    for (auto& b : in) b = uint8_t(rng() % spread);
    const Bytes packed = Encode(in);
    // A literal header h is followed by h + 1 bytes, so the walk steps h + 2; a run header is
    // followed by a single byte, so it steps 2.
    for (size_t i = 0; i < packed.size();) {  // never the header 128
      ASSERT_NE(packed[i], 128);
      i += packed[i] < 128 ? packed[i] + 2u : 2u;
    }
    EXPECT_EQ(Decode(packed, uint32_t(packed.size()), uint32_t(in.size())), in);
  }
}

namespace {
// A destination that refuses every write after the first few bytes.
class FailingStream : public TMemoryStream {
 public:
  int64_t Write(const void* buffer, int64_t count) override {
    // Size() counts the bytes already kept, so any write that would take the stream past two bytes
    // returns 0.
    if (Size() + count > 2) return 0;
    return TMemoryStream::Write(buffer, count);
  }
};
}  // namespace

TEST(PackBits, WriteFailureBecomesUnPackBitsError) {
  TMemoryStream src(Bytes{255, 1, 255, 2});
  FailingStream dst;
  try {
    UnPackBits(dst, src, 100, 100);
    FAIL() << "no error";
  } catch (const EStreamError&) {
    FAIL() << "the stream error must be replaced";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), msg::kUnPackBitsError);
  }
  EXPECT_EQ(dst.Bytes(), (Bytes{1, 1}));  // what was written before the failure stays
}
