// The LZW and Deflate strip decoders on data coded by hand (LZW) or by zlib (Deflate).
#include <gtest/gtest.h>
#include <zlib.h>

#include "documents/tiff/ccitt_decoder.h"
#include "documents/tiff/strip_decoders.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "platform/core/exceptions.h"
#include "tests/documents/tiff/bit_strings.h"

using namespace vl;
using namespace vl::tiff;

namespace {

// Codes with the widths TIFF LZW reads them at: 9 bits after a clear, one more once the next
// free code reaches 511, 1023 and 2047. The first code after a clear adds no entry.
std::vector<uint8_t> Lzw(const std::vector<uint32_t>& codes) {
  std::vector<std::pair<uint32_t, int>> out;
  int width = 9;
  uint32_t next = 258;
  bool first = true;
  for (uint32_t c : codes) {
    out.push_back({c, width});
    if (c == 256) {
      width = 9;
      next = 258;
      first = true;
      continue;
    }
    if (c == 257) continue;
    if (!first) ++next;
    first = false;
    if ((next == 511 || next == 1023 || next == 2047) && width < 12) ++width;
  }
  return vltest::PackCodes(out);
}

std::vector<uint8_t> DecodeLzw(const std::vector<uint8_t>& data, size_t size, bool reverse = false) {
  std::vector<uint8_t> out(size, 0xEE);
  out.resize(DecodeLZW(data, reverse, out));
  return out;
}

std::u16string LzwError(const std::vector<uint8_t>& data) {
  try {
    DecodeLzw(data, 100000);
  } catch (const Exception& e) {
    return e.Message();
  }
  return u"";
}

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

}  // namespace

TEST(TiffLzw, CodesAndTheTable) {
  // "ABABABA": A B then 258 (AB), 260 (ABA: the entry being made).
  EXPECT_EQ(DecodeLzw(Lzw({256, 'A', 'B', 258, 260, 257}), 100), (std::vector<uint8_t>{'A', 'B', 'A', 'B', 'A', 'B', 'A'}));
  // No clear code first decodes as with one.
  EXPECT_EQ(DecodeLzw(Lzw({'A', 'B', 258, 257}), 100), (std::vector<uint8_t>{'A', 'B', 'A', 'B'}));
  // Codes after the end-of-information code are decoded too.
  EXPECT_EQ(DecodeLzw(Lzw({256, 'A', 257, 'B', 257}), 100), (std::vector<uint8_t>{'A', 'B'}));
  // 254 codes at 9 bits make the next free code 511: the next code is read with 10 bits.
  std::vector<uint32_t> codes{256};
  std::vector<uint8_t> expected;
  for (uint32_t i = 0; i < 254; ++i) {
    codes.push_back(i % 256);
    expected.push_back(uint8_t(i));
  }
  codes.push_back('Z');
  expected.push_back('Z');
  EXPECT_EQ(DecodeLzw(Lzw(codes), 1000), expected);
  // FillOrder 2 reverses every byte of the input.
  auto data = Lzw({256, 'A', 'B', 258, 257});
  for (uint8_t& b : data) b = ccitt::ReverseByte(b);
  EXPECT_EQ(DecodeLzw(data, 100, true), (std::vector<uint8_t>{'A', 'B', 'A', 'B'}));
  // Decoding stops at the size the strip needs.
  EXPECT_EQ(DecodeLzw(Lzw({256, 'A', 'B', 258, 260, 257}), 3), (std::vector<uint8_t>{'A', 'B', 'A'}));
}

TEST(TiffLzw, CodesNoTableHoldsAreCorrupt) {
  EXPECT_EQ(LzwError(Lzw({256, 'A', 300})), tiffmsg::kCorrupted);  // above the next free code
  EXPECT_EQ(LzwError(Lzw({256, 258})), tiffmsg::kCorrupted);       // 258 first after a reset
  // Entries past code 4095 without a clear code.
  std::vector<uint32_t> full{256};
  for (int i = 0; i < 3840; ++i) full.push_back(uint32_t(i % 256));
  EXPECT_EQ(LzwError(Lzw(full)), tiffmsg::kCorrupted);
  full.resize(3840);  // the table is exactly full: still fine
  EXPECT_EQ(LzwError(Lzw(full)), u"");
}

TEST(TiffDeflate, WholeTruncatedDamagedAndBombs) {
  std::vector<uint8_t> plain(3000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 7 % 251);
  const auto z = Zlib(plain);
  std::vector<uint8_t> out(plain.size());
  EXPECT_EQ(DecodeDeflate(z, out), plain.size());
  EXPECT_EQ(out, plain);
  // Data that ends early gives what it holds.
  std::vector<uint8_t> part(plain.size(), 0);
  const size_t got = DecodeDeflate(std::span(z).first(z.size() / 2), part);
  EXPECT_GT(got, 0u);
  EXPECT_LT(got, plain.size());
  EXPECT_TRUE(std::equal(part.begin(), part.begin() + ptrdiff_t(got), plain.begin()));
  // A damaged zlib header.
  auto bad = z;
  bad[0] = 0x79;
  EXPECT_THROW(DecodeDeflate(bad, out), EInvalidGraphic);
  // Ten megabytes of zeros into a strip of 100 bytes: decoding stops there.
  const auto bomb = Zlib(std::vector<uint8_t>(10 << 20, 0));
  std::vector<uint8_t> small(100, 1);
  EXPECT_EQ(DecodeDeflate(bomb, small), 100u);
  EXPECT_EQ(small, std::vector<uint8_t>(100, 0));
}

TEST(TiffStripReader, PiecesOfAnySizeGiveTheWholeStrip) {
  std::vector<uint8_t> plain(5000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t((i / 7) * 13 % 256);
  std::vector<uint32_t> codes{256};
  std::vector<uint8_t> lzwPlain;
  for (uint32_t i = 0; i < 600; ++i) {
    codes.push_back(i % 256);
    lzwPlain.push_back(uint8_t(i % 256));
  }
  // 600 single bytes make entries 258.. (byte i, byte i + 1); code 258 + 300 stands for 44 45.
  codes.push_back(258 + 300);
  lzwPlain.insert(lzwPlain.end(), {44, 45});
  codes.push_back(257);
  struct Case {
    const char* name;
    uint16_t compression;
    std::vector<uint8_t> coded, plain;
  } cases[] = {
      {"LZW", kCompressionLZW, Lzw(codes), lzwPlain},
      {"LZW, the entry being made", kCompressionLZW, Lzw({256, 'A', 'B', 258, 260, 261, 257}),
       {'A', 'B', 'A', 'B', 'A', 'B', 'A', 'A', 'B', 'A', 'A'}},
      {"Deflate", kCompressionDeflate, Zlib(plain), plain},
      {"PackBits", kCompressionPackBits, {0x81, 7, 2, 1, 2, 3, 0x80, 0xFE, 9}, std::vector<uint8_t>(128, 7)},
      {"none", kCompressionNone, plain, plain},
  };
  cases[3].plain.insert(cases[3].plain.end(), {1, 2, 3, 9, 9, 9});
  for (const Case& c : cases) {
    for (size_t piece : {1, 2, 3, 5, 64, 100000}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      auto reader = OpenStrip(c.compression, c.coded, false);
      std::vector<uint8_t> all, buffer(piece);
      for (size_t got; (got = reader->Read(buffer)) > 0;) all.insert(all.end(), buffer.begin(), buffer.begin() + ptrdiff_t(got));
      EXPECT_EQ(all, c.plain);
      EXPECT_TRUE(reader->AtBoundary());
    }
  }
  // A PackBits run that goes past the bytes asked for ends off a packet boundary.
  const std::vector<uint8_t> fourFours{0xFD, 4};
  auto run = OpenStrip(kCompressionPackBits, fourFours, false);
  std::vector<uint8_t> two(2);
  EXPECT_EQ(run->Read(two), 2u);
  EXPECT_FALSE(run->AtBoundary());
}
