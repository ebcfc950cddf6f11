// GIF LZW: code sequences written by hand and what they decode to, hostile streams, the encoder's
// codes for small frames, and round trips of random frames.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "codecs/gif/gif_lzw.h"
#include "codecs/gif/gif_structures.h"
#include "codecs/messages.h"
#include "tests/codecs/gif/gif_testing.h"

namespace vl {
namespace {

std::vector<uint8_t> Decode(const std::vector<uint8_t>& data, int codeSize, size_t count) {
  std::vector<uint8_t> out(count, 0xEE);
  out.resize(gif::DecodeLZW(data, codeSize, out.data(), count));
  return out;
}

TEST(GifLzwDecoder, CodeSequences) {
  // Minimum code size 8: clear 256, end 257, codes 9 bits wide.
  const struct {
    const char* name;
    std::vector<uint32_t> codes;
    std::vector<uint8_t> indices;
  } cases[] = {
      {"an entry used", {256, 65, 66, 258, 257}, {65, 66, 65, 66}},
      {"the code being defined", {256, 65, 258}, {65, 65, 65}},
      {"end code, then more", {256, 65, 257, 66}, {65, 66}},
      {"end after clear", {256, 257}, {}},
      {"two clears", {256, 256, 7, 256, 9}, {7, 9}},
      {"first code beyond the table", {256, 300, 65}, {}},
      {"first code past the roots after data", {256, 65, 256, 259, 66}, {65}},
      {"a code beyond the next one", {256, 65, 66, 300, 67}, {65, 66, 66, 66, 67}},
  };
  for (const auto& c : cases) {
    vltest::CodePacker p;
    for (uint32_t code : c.codes) p.Put(code, 9);
    EXPECT_EQ(Decode(p.Bytes(), 8, 64), c.indices) << c.name;
  }
}

TEST(GifLzwDecoder, WidthGrowsWhenTheNextCodeReachesAPowerOfTwo) {
  // Code size 2: clear 4, end 5, first free code 6, width 3. The third data code adds entry 7,
  // so the table holds 8 entries and the fourth code is read with 4 bits.
  vltest::CodePacker p;
  p.Codes({4, 1, 2, 3}, 3).Codes({0, 6, 5}, 4);
  // 1; 2 (adds 6 = 1 2); 3 (adds 7 = 2 3); 0 (adds 8 = 3 0: 8 entries, width 4); 6 (adds 9 = 0 1).
  EXPECT_EQ(Decode(p.Bytes(), 2, 16), (std::vector<uint8_t>{1, 2, 3, 0, 1, 2}));
}

TEST(GifLzwDecoder, AFullTableKeepsDecodingWithoutAClearCode) {
  // Code size 2 with a table that fills up: 4091 data codes after the clear (each but the first
  // adding an entry), then more codes at 12 bits that must still decode from the full table.
  vltest::CodePacker p;
  p.Put(4, 3);
  int next = 6;
  int width = 3;
  std::vector<uint8_t> expected;
  bool first = true;
  for (int i = 0; i < 4091; ++i) {
    p.Put(uint32_t(i & 3), width);
    expected.push_back(uint8_t(i & 3));
    if (first) {
      first = false;
      continue;
    }
    if (next < 4096) ++next;
    if (next == (1 << width) && width < 12) ++width;
  }
  ASSERT_EQ(width, 12);
  ASSERT_EQ(next, 4096);
  // Code 6 is "0 1" (the first two literals), code 7 "1 2".
  p.Codes({6, 7, 3, 5}, 12);
  for (uint8_t i : {0, 1, 1, 2, 3}) expected.push_back(i);
  EXPECT_EQ(Decode(p.Bytes(), 2, 1 << 20), expected);
}

TEST(GifLzwDecoder, StopsAfterTheIndicesTheFrameHolds) {
  vltest::CodePacker p;
  p.Codes({256, 1, 2, 3, 258, 259, 260, 257}, 9);
  EXPECT_EQ(Decode(p.Bytes(), 8, 5), (std::vector<uint8_t>{1, 2, 3, 1, 2}));
}

// Reads the data in pieces of the given sizes, one after the other, as far as they go.
std::vector<uint8_t> DecodeInPieces(const std::vector<uint8_t>& data, int codeSize, const std::vector<size_t>& pieces) {
  gif::LZWDecoder decoder(data, codeSize);
  std::vector<uint8_t> out;
  for (size_t piece : pieces) {
    std::vector<uint8_t> part(piece, 0xEE);
    part.resize(decoder.Read(part.data(), piece));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

TEST(GifLzwDecoder, ReadsInPiecesGoOnWhereTheLastStopped) {
  // Code size 2 (clear 4, end 5), one index repeated: after the first literal each code is the
  // one being defined, so the strings are 1, 2, 3, ... 8 indices long (36 in all), and pieces of
  // every size cut them anywhere.
  vltest::CodePacker p;
  p.Put(4, 3).Put(3, 3);
  int width = 3;
  for (int code = 6; code <= 12; ++code) {
    p.Put(uint32_t(code), width);
    if (code + 1 == (1 << width)) ++width;
  }
  // Two end codes fill the last byte: a decoder reads on after an end code, and four bits of
  // padding would make one more code.
  p.Put(5, width).Put(5, width);
  const std::vector<uint8_t> data = p.Bytes();
  const std::vector<uint8_t> all(36, 3);
  EXPECT_EQ(Decode(data, 2, 100), all);
  for (size_t piece = 1; piece <= 37; ++piece)
    EXPECT_EQ(DecodeInPieces(data, 2, std::vector<size_t>(40, piece)), all) << piece;
  EXPECT_EQ(DecodeInPieces(data, 2, {0, 2, 0, 7, 1, 13, 5, 100}), all);
  // A piece past the end gives what is left, and later pieces nothing.
  EXPECT_EQ(DecodeInPieces(data, 2, {30, 10, 10}), all);
}

TEST(GifLzwDecoder, DamagedDataStopsEveryLaterRead) {
  // A first code past the roots after a clear code: what came before stands, and the codes after
  // it are never read, however many pieces are asked for.
  vltest::CodePacker p;
  p.Codes({256, 65, 66, 256, 300, 67, 68}, 9);
  EXPECT_EQ(DecodeInPieces(p.Bytes(), 8, {1, 1, 1, 1, 5}), (std::vector<uint8_t>{65, 66}));
}

TEST(GifLzwDecoder, RefusesCodeSizesOutsideTwoToEleven) {
  for (int codeSize : {0, 1, 12, 13}) {
    TBitmap bitmap(4, 4, pf8bit);
    EXPECT_EQ(vltest::ErrorOf([&] { DecodeGIFLZW(std::vector<uint8_t>{0, 0}, bitmap, codeSize); }), msg::kGifInvalidFile)
        << codeSize;
  }
}

TEST(GifLzwDecoder, IndicesWiderThanThePixelFormatKeepTheirLowBits) {
  // Code size 8 into a 4-bit and a 1-bit bitmap: nothing lands outside a pixel.
  const std::vector<uint8_t> data = vltest::LiteralData({0x1F, 0xF2, 0x03, 0xFF, 0x10}, 8);
  TBitmap four(5, 1, pf4bit);
  DecodeGIFLZW(data, four, 8);
  EXPECT_EQ(vltest::Indices(four), (std::vector<uint8_t>{0xF, 0x2, 0x3, 0xF, 0x0}));
  TBitmap one(5, 1, pf1bit);
  DecodeGIFLZW(data, one, 8);
  EXPECT_EQ(vltest::Indices(one), (std::vector<uint8_t>{1, 0, 1, 1, 0}));
}

TEST(GifLzwDecoder, PixelsTheDataDoesNotReachAreIndexZero) {
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit}) {
    TBitmap bitmap(9, 3, pf);  // a new bitmap is white: index 1, 15 or 215
    DecodeGIFLZW(vltest::LiteralData({1, 1, 1}, 2), bitmap, 2);
    std::vector<uint8_t> expected(27, 0);
    expected[0] = expected[1] = expected[2] = 1;
    EXPECT_EQ(vltest::Indices(bitmap), expected) << int(pf);
  }
}

TEST(GifLzwRows, InterlacedRowsOfATenRowFrame) {
  const int expected[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  for (int s = 0; s < 10; ++s) EXPECT_EQ(gif::InterlacedRow(s, 10), expected[s]) << s;
  TBitmap b(1, 10, pf8bit);
  for (int y = 0; y < 10; ++y) b.ScanLine(y)[0] = uint8_t(y);
  DeinterlaceRows(b);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(b.ScanLine(expected[y])[0], y);
  InterlaceRows(b);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(b.ScanLine(y)[0], y);
}

TEST(GifLzwRows, EveryRowOnceForAnyHeight) {
  for (int height = 1; height <= 40; ++height) {
    std::vector<int> seen(size_t(height), 0);
    for (int s = 0; s < height; ++s) ++seen[size_t(gif::InterlacedRow(s, height))];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), height) << height;
  }
}

// The codes of an encoded frame: its sub-blocks joined, without the code size byte in front.
std::vector<uint8_t> JoinedBlocks(const std::vector<uint8_t>& out) {
  std::vector<uint8_t> data;
  for (size_t pos = 1; out[pos] != 0; pos += out[pos] + 1)
    data.insert(data.end(), out.begin() + ptrdiff_t(pos + 1), out.begin() + ptrdiff_t(pos + 1 + out[pos]));
  return data;
}

std::vector<uint8_t> EncodedFrame(const TBitmap& bitmap, bool lzw) {
  TGIFOutput output;
  output.UseLZW = lzw;
  std::vector<uint8_t> out;
  output.GetLZWStream(out, bitmap);
  return out;
}

TEST(GifLzwEncoder, OnePixelOfIndexFive) {
  // Clear 256, 5, end 257 at 9 bits each.
  const TBitmap b = vltest::IndexedBitmap(1, 1, pf8bit, {5}, {});
  EXPECT_EQ(EncodedFrame(b, true), (std::vector<uint8_t>{8, 4, 0x00, 0x0B, 0x04, 0x04, 0}));
}

TEST(GifLzwEncoder, LiteralCodesOfThirteenFourBitPixels) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 13; ++i) pixels.push_back(uint8_t(i));
  const TBitmap b = vltest::IndexedBitmap(13, 1, pf4bit, pixels, {});
  vltest::CodePacker p;
  p.Put(16, 5);
  for (uint8_t i : pixels) p.Put(i, 5);
  p.Codes({16, 17}, 5);
  const std::vector<uint8_t> codes = p.Bytes();
  std::vector<uint8_t> expected{4, uint8_t(codes.size())};
  expected.insert(expected.end(), codes.begin(), codes.end());
  expected.push_back(0);
  EXPECT_EQ(EncodedFrame(b, false), expected);
}

TEST(GifLzwEncoder, SubBlocksHoldAtMost254Bytes) {
  // Literal 8-bit codes: pixels + 2 codes (+ a clear every 253 pixels) of 9 bits.
  const struct {
    int pixels;
    std::vector<size_t> blocks;
  } cases[] = {{223, {254}}, {224, {254, 1}}, {448, {254, 254}}, {1, {4}}};
  for (const auto& c : cases) {
    const TBitmap b = vltest::IndexedBitmap(c.pixels, 1, pf8bit, std::vector<uint8_t>(size_t(c.pixels), 7), {});
    const std::vector<uint8_t> out = EncodedFrame(b, false);
    std::vector<size_t> blocks;
    size_t pos = 1;
    while (out.at(pos) != 0) {
      blocks.push_back(out[pos]);
      pos += out[pos] + 1;
    }
    EXPECT_EQ(blocks, c.blocks) << c.pixels;
    EXPECT_EQ(pos + 1, out.size());
  }
}

TEST(GifLzwEncoder, RefusesBitmapsOfMoreThanEightBits) {
  EXPECT_EQ(vltest::ErrorOf([] { EncodedFrame(TBitmap(2, 2, pf24bit), true); }), msg::kGifFormatNotSupported);
}

TEST(GifLzwHashTable, FindsWhatWasInserted) {
  THashTable table;
  table.Clear();
  EXPECT_EQ(table.Lookup(0x12345), -1);
  // Small and large keys, the largest a prefix code can make among them.
  for (int32_t key : {0, 8009, 16018, 0xFFFFE, 77})
    table.Insert(key, int16_t(key & 0xFFF));
  for (int32_t key : {0, 8009, 16018, 0xFFFFE, 77}) EXPECT_EQ(table.Lookup(key), key & 0xFFF) << key;
  EXPECT_EQ(table.Lookup(1), -1);
  table.Clear();
  EXPECT_EQ(table.Lookup(77), -1);
}

TEST(GifLzwHashTable, HoldsAFullStringTable) {
  // 4090 keys (a full table of 2-bit codes) all find their codes, and absent keys are absent.
  THashTable table;
  std::mt19937 rng(3);
  std::vector<int32_t> keys;
  for (int i = 0; i < 4090; ++i) {
    int32_t key;
    do {
      key = int32_t(rng() & 0xFFFFF);
    } while (key == 0xFFFFF || std::find(keys.begin(), keys.end(), key) != keys.end());
    keys.push_back(key);
    table.Insert(key, int16_t(i));
  }
  for (int i = 0; i < 4090; ++i) EXPECT_EQ(table.Lookup(keys[size_t(i)]), i);
  const std::set<int32_t> present(keys.begin(), keys.end());
  for (int32_t key = 0; key < 0xFFFFF; key += 97)
    if (!present.count(key)) {
      ASSERT_EQ(table.Lookup(key), -1) << key;
    }
}

TEST(GifLzwDecoder, EveryWayOfCuttingARandomFrameGivesItsIndices) {
  // A random 8-bit frame coded by our encoder (its round trip is tested below) read in random
  // pieces: the same indices as in one read.
  std::mt19937 rng(11);
  const TBitmap b = vltest::RandomFrame(rng, pf8bit, 97, 31);
  const std::vector<uint8_t> out = EncodedFrame(b, true);
  const std::vector<uint8_t> data = JoinedBlocks(out);
  const std::vector<uint8_t> whole = Decode(data, 8, 97 * 31);
  ASSERT_EQ(whole, vltest::Indices(b));
  for (int round = 0; round < 20; ++round) {
    std::vector<size_t> pieces;
    for (size_t total = 0; total < whole.size();) pieces.push_back(1 + rng() % 300), total += pieces.back();
    EXPECT_EQ(DecodeInPieces(data, 8, pieces), whole) << round;
  }
}

TEST(GifLzwRoundTrip, RandomFramesDecodeToTheirIndices) {
  std::mt19937 rng(17);
  int frames = 0;
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit})
    for (int i = 0; i < 1200; ++i, ++frames) {
      const TBitmap b = vltest::RandomFrame(rng, pf);
      const std::vector<uint8_t> out = EncodedFrame(b, i % 5 != 0);
      const std::vector<uint8_t> data = JoinedBlocks(out);
      TBitmap decoded(b.Width(), b.Height(), pf);
      DecodeGIFLZW(data, decoded, out[0]);
      ASSERT_EQ(vltest::Indices(decoded), vltest::Indices(b)) << "frame " << frames;
    }
}

TEST(GifLzwRoundTrip, LargeFramesClearTheTable) {
  // Noise over 256 colours fills the table many times over.
  std::mt19937 rng(5);
  TBitmap b(300, 200, pf8bit);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) b.ScanLine(y)[x] = uint8_t(rng() % (x < 150 ? 256 : 3));
  const std::vector<uint8_t> out = EncodedFrame(b, true);
  const std::vector<uint8_t> data = JoinedBlocks(out);
  TBitmap decoded(300, 200, pf8bit);
  DecodeGIFLZW(data, decoded, 8);
  EXPECT_EQ(vltest::Indices(decoded), vltest::Indices(b));
}

TEST(GifLzwBound, MostIndicesAStreamCanHold) {
  // Codes of 9 bits: 8 bytes hold 7 codes, which give at most 1 + 2 + ... + 7 = 28 indices.
  EXPECT_EQ(gif::MaxDecodedIndices(8, 8), 28u);
  EXPECT_EQ(gif::MaxDecodedIndices(0, 2), 0u);
  // Past 4096 codes each code gives at most 4096 indices.
  EXPECT_EQ(gif::MaxDecodedIndices(3 * 4097, 2), 4096u * 4097 / 2 + (32776u - 4096) * 4096u);
}

}  // namespace
}  // namespace vl
