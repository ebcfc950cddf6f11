// The PackBits decoder that TIFF strips and PSD channel rows share: packets that go on from one
// buffer into the next, no-op headers, and where it stands when the code ends early or reaches
// past the bytes wanted.
#include <gtest/gtest.h>

#include <vector>

#include "imageprocs/packbits.h"

using namespace vl;

namespace {

using Bytes = std::vector<uint8_t>;

struct DecoderCase {
  const char* what;
  Bytes code;
  size_t chunk;  // size of each buffer handed in
  size_t total;  // bytes asked for in all
  Bytes want;
  bool atBoundary, ended;
  size_t rest;  // code bytes not taken
};

// Hand-decoded: 0xFD = run of 4, 0x02 = literal of 3, 0x80 = no-op.
const DecoderCase kDecoderCases[] = {
    {"run over two buffers", {0xFD, 7}, 3, 4, {7, 7, 7, 7}, true, false, 0},
    {"literal over three buffers", {0x02, 1, 2, 3}, 1, 3, {1, 2, 3}, true, false, 0},
    {"no-op headers are passed over", {0x80, 0x80, 0x00, 9, 0x80}, 2, 1, {9}, true, false, 1},
    {"a run reaching past the bytes wanted", {0xFD, 5}, 2, 2, {5, 5}, false, false, 0},
    {"a literal reaching past the bytes wanted", {0x02, 1, 2, 3}, 2, 2, {1, 2}, false, false, 1},
    {"code ending inside a literal", {0x02, 1, 2}, 4, 4, {1, 2}, true, true, 0},
    {"a run header without its byte", {0x00, 4, 0xFD}, 4, 4, {4}, true, true, 0},
    {"no code", {}, 4, 4, {}, true, true, 0},
};

TEST(PackBitsDecoder, StreamsPacketsIntoBuffers) {
  for (const DecoderCase& c : kDecoderCases) {
    TPackBitsDecoder code{TPackBitsBytes{c.code}};
    Bytes out(c.total, 0xEE);
    size_t filled = 0;
    while (filled < c.total) {
      const size_t want = std::min(c.chunk, c.total - filled);
      const size_t got = code.Read(std::span<uint8_t>(out.data() + filled, want));
      filled += got;
      if (got < want) break;
    }
    out.resize(filled);
    EXPECT_EQ(out, c.want) << c.what;
    EXPECT_EQ(code.AtBoundary(), c.atBoundary) << c.what;
    EXPECT_EQ(code.Ended(), c.ended) << c.what;
    EXPECT_EQ(code.In().Rest().size(), c.rest) << c.what;
  }
}

TEST(PackBitsDecoder, WholePacketsCountTheCodeTaken) {
  const Bytes code = {0x80, 0xFE, 6, 0x01, 1, 2, 0x05, 3};
  TPackBitsDecoder d{TPackBitsBytes{code}};
  uint8_t packet[128];
  size_t count = 99;
  struct Step { size_t count; uint64_t consumed; bool ended; };
  // The no-op (1 byte), a run of 3 (2 bytes), a literal of 2 (3 bytes), a literal cut to 1 byte.
  const Step steps[] = {{0, 1, false}, {3, 3, false}, {2, 6, false}, {1, 8, true}};
  for (const Step& s : steps) {
    ASSERT_TRUE(d.ReadPacket(packet, count));
    EXPECT_EQ(count, s.count);
    EXPECT_EQ(d.Consumed(), s.consumed);
    EXPECT_EQ(d.Ended(), s.ended);
  }
  EXPECT_EQ(packet[0], 3);
  EXPECT_FALSE(d.ReadPacket(packet, count));
}

}  // namespace
