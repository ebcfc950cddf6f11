// The CCITT decoders on data coded by hand from the T.4 and T.6 code tables.
#include <gtest/gtest.h>

#include <set>

#include "documents/tiff/ccitt_codes.h"
#include "documents/tiff/ccitt_decoder.h"
#include "tests/documents/tiff/bit_strings.h"

using namespace vl;
using namespace vl::ccitt;
using vltest::Bits;

namespace {

struct Decoded {
  DecodeResult result;
  std::vector<uint8_t> rows;
};

template <class F>
Decoded RunCcitt(F decoder, const std::vector<uint8_t>& data, uint32_t width, uint32_t rows, bool whiteBit = true,
            bool reverse = false) {
  const size_t stride = (width + 7) / 8;
  Decoded d{{}, std::vector<uint8_t>(stride * rows, 0xAA)};
  d.result = decoder(data, reverse, BitRows{d.rows.data(), stride, width, rows, whiteBit});
  return d;
}

std::vector<uint8_t> Reversed(std::vector<uint8_t> v) {
  for (uint8_t& b : v) b = ReverseByte(b);
  return v;
}

}  // namespace

TEST(CcittCodes, EachColourHasEveryRunOncePrefixFree) {
  for (bool white : {true, false}) {
    const auto codes = white ? WhiteCodes() : BlackCodes();
    EXPECT_EQ(codes.size(), 104u);
    std::set<int> runs;
    for (const RunCode& c : codes) runs.insert(c.run);
    EXPECT_EQ(runs.size(), 104u);
    for (const RunCode& a : codes)
      for (const RunCode& b : codes) {
        if (&a == &b || a.length > b.length) continue;
        EXPECT_NE(a.code, b.code >> (b.length - a.length)) << a.run << " prefixes " << b.run;
      }
    EXPECT_EQ(TerminatingCode(white, 63).run, 63);
    EXPECT_EQ(MakeUpCode(white, 1728).run, 1728);
    EXPECT_EQ(MakeUpCode(white, 2560).run, 2560);
  }
}

TEST(CcittDecoder, ModifiedHuffmanRows) {
  // Width 100: white 64 + 36, one code each. Row 2: white 2, black 3, white 95 (64 + 31).
  const auto data = Bits("11011 00010101 000" "0111 10 11011 00011010");
  const Decoded d = RunCcitt(DecodeModifiedHuffman, data, 100, 2);
  EXPECT_EQ(d.result.outcome, Outcome::Done);
  EXPECT_EQ(d.result.rows, 2u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(d.rows[size_t(i)], 0xFF) << i;
  EXPECT_EQ(d.rows[12] & 0xF0, 0xF0);
  EXPECT_EQ(d.rows[13], 0xC7);  // 11 000 111
  // On a BlackIsZero page the white-coded run is all zeros.
  const Decoded black = RunCcitt(DecodeModifiedHuffman, Bits("11011 00010101"), 100, 1, false);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(black.rows[size_t(i)], 0x00);
  // A run of 2623 pixels: 327 whole bytes and an open byte of 7 bits.
  const Decoded wide = RunCcitt(DecodeModifiedHuffman, Bits("000000011111 00110100"), 2623, 1);
  EXPECT_EQ(wide.result.rows, 1u);
  for (int i = 0; i < 327; ++i) ASSERT_EQ(wide.rows[size_t(i)], 0xFF) << i;
  EXPECT_EQ(wide.rows[327] & 0xFE, 0xFE);
  // No code within 12 bits, and data that runs out.
  EXPECT_EQ(RunCcitt(DecodeModifiedHuffman, Bits("000000000001 0000"), 100, 1).result.outcome, Outcome::Corrupted);
  EXPECT_EQ(RunCcitt(DecodeModifiedHuffman, Bits("11011"), 100, 1).result.outcome, Outcome::Corrupted);
}

TEST(CcittDecoder, Group3EndOfLineCodes) {
  // Two rows of width 8: white 3 black 5 / white 8, with and without EOLs and fill.
  const std::string row1 = "1000 0011", row2 = "10011";
  const auto bare = RunCcitt(DecodeGroup3, Bits(row1 + row2), 8, 2);
  const auto eols = RunCcitt(DecodeGroup3, Bits("000000000001" + row1 + "0000000" "000000000001" + row2), 8, 2);
  EXPECT_EQ(bare.result.rows, 2u);
  EXPECT_EQ(eols.result.rows, 2u);
  EXPECT_EQ(bare.rows, (std::vector<uint8_t>{0xE0, 0xFF}));
  EXPECT_EQ(eols.rows, bare.rows);
  // Runs that add up past the width end the strip after the rows before it.
  const auto over = RunCcitt(DecodeGroup3, Bits(row1 + "1011 0011"), 8, 2);
  EXPECT_EQ(over.result.outcome, Outcome::Corrupted);
  EXPECT_EQ(over.result.rows, 1u);
}

TEST(CcittDecoder, Group4Modes) {
  // Width 16. Row 1: H(white 2, black 2) then V0 to the end (b1 = 16 on the white reference).
  // Row 2: V0 (b1 = 2), V0 (b1 = 4), V0 (16). Then EOFB.
  const std::string row1 = "001 0111 11 1", row2 = "1 1 1", eofb = "000000000001 000000000001";
  const auto d = RunCcitt(DecodeGroup4, Bits(row1 + row2 + eofb), 16, 2);
  EXPECT_EQ(d.result.outcome, Outcome::Done);
  EXPECT_EQ(d.result.rows, 2u);
  EXPECT_EQ(d.rows, (std::vector<uint8_t>{0xCF, 0xFF, 0xCF, 0xFF}));
  // EOFB after the first row: the second keeps the white-coded value.
  const auto early = RunCcitt(DecodeGroup4, Bits(row1 + eofb), 16, 2);
  EXPECT_EQ(early.result.rows, 1u);
  EXPECT_EQ(early.result.outcome, Outcome::Done);
  // Pass mode: row 2 passes b1..b2 (2..4) in white, then V0 to the end.
  const auto pass = RunCcitt(DecodeGroup4, Bits(row1 + "0001 1"), 16, 2);
  EXPECT_EQ(pass.result.rows, 2u);
  EXPECT_EQ(pass.rows[2], 0xFF);
  // Data that ends inside the runs of a horizontal mode code.
  const auto overrun = RunCcitt(DecodeGroup4, Bits(row1 + "001 01"), 16, 2);
  EXPECT_EQ(overrun.result.outcome, Outcome::Overrun);
  EXPECT_EQ(overrun.result.rows, 1u);
  // a1 left of a0: H(white 1, black 0) puts a0 at 1, then VL3 from b1 = 2.
  const auto left = RunCcitt(DecodeGroup4, Bits(row1 + "001 000111 0000110111 0000010"), 16, 2);
  EXPECT_EQ(left.result.outcome, Outcome::Corrupted);
  // A horizontal run past the width.
  EXPECT_EQ(RunCcitt(DecodeGroup4, Bits("001 11011 00110101 11"), 16, 1).result.outcome, Outcome::Corrupted);
  // FillOrder 2: the same strip with every byte reversed.
  const auto data = Bits(row1 + row2 + eofb);
  EXPECT_EQ(RunCcitt(DecodeGroup4, Reversed(data), 16, 2, true, true).rows, d.rows);
}
