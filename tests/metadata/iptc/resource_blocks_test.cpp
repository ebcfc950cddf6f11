// The walk over Photoshop resource blocks that the IPTC, PSD and TIFF readers share, and the
// block head the writers share: bytes laid out by hand after the block format.
#include "metadata/iptc/resource_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vl;

// Helpers under a name of their own: test files of a folder are compiled together.
namespace blockwalk {

using Bytes = std::vector<uint8_t>;

// The characters of a string as bytes, without a terminator.
Bytes Raw(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One walked block in a form that can be compared. pad is the byte after odd data, or -1 when that
// byte is absent.
struct Found {
  uint16_t id;
  std::string name, data;
  TBlockCut cut;
  int pad;  // -1: no pad byte
  bool operator==(const Found&) const = default;
};

std::vector<Found> Walk(const Bytes& data) {
  std::vector<Found> out;
  TResourceBlock b;
  // b is reused across calls, and Next returns false once no further block is found.
  for (TResourceBlocks walk(data); walk.Next(b);)
    out.push_back({b.Id, std::string(b.Name.begin(), b.Name.end()), std::string(b.Data.begin(), b.Data.end()), b.Cut,
                   b.Padded ? b.Pad : -1});
  return out;
}

}  // namespace blockwalk

TEST(ResourceBlocks, WalkTable) {
  using namespace blockwalk;
  const Bytes sig = Raw("8BIM");
  struct Case {
    const char* name;
    Bytes data;
    std::vector<Found> expected;
  };
  // The layout is "8BIM", a two-byte id, a name length byte and the name padded to an even total,
  // a four-byte big-endian size, and the data padded to even. In the first block, length 1 plus
  // 'A' is even, so no pad. Size 3 is odd, so 0x7E is its pad. The second block's odd data ends
  // the input, so it has no pad. Size 0x3E8 (1,000) overruns, so the rest is returned as data. An
  // 'ab' name needs a pad it lacks, only two size bytes remain, or only one id byte.
  const Case cases[] = {
      {"an odd name has no pad, odd data has one",
       Cat({sig, {0x04, 0x0B, 1, 'A', 0, 0, 0, 3, 'u', 'r', 'l', 0x7E}, sig, {0x04, 0x0A, 0, 0, 0, 0, 0, 1, 1}}),
       {{0x040B, "A", "url", TBlockCut::None, 0x7E}, {0x040A, "", "\x01", TBlockCut::None, -1}}},
      {"bytes between blocks and a stray 8 before a signature are passed over",
       Cat({Raw("xx8"), sig, {0x03, 0xED, 0, 0, 0, 0, 0, 0}}),
       {{0x03ED, "", "", TBlockCut::None, -1}}},
      {"a whole block's data is never searched for a signature",
       Cat({sig, {0x04, 0x0C, 0, 0, 0, 0, 0, 8}, sig, {0x04, 0x04, 0, 0}, sig, {0x04, 0x24, 0, 0, 0, 0, 0, 0}}),
       {{0x040C, "", std::string("8BIM\x04\x04\x00\x00", 8), TBlockCut::None, -1},
        {0x0424, "", "", TBlockCut::None, -1}}},
      {"a block cut in its data gives what there is; the search goes on after its id",
       Cat({sig, {0x0F, 0xA0, 0, 0, 0, 0, 0x03, 0xE8}, sig, {0x04, 0x0B, 0, 0, 0, 0, 0, 1, 'u'}}),
       {{0x0FA0, "", std::string("8BIM\x04\x0B\x00\x00\x00\x00\x00\x01u", 13), TBlockCut::Data, -1},
        {0x040B, "", "u", TBlockCut::None, -1}}},
      {"cut in the name", Cat({sig, {0x04, 0x04, 4, 'a', 'b'}}), {{0x0404, "", "", TBlockCut::Name, -1}}},
      {"cut before the pad of an even name", Cat({sig, {0x04, 0x04, 2, 'a', 'b'}}),
       {{0x0404, "", "", TBlockCut::Name, -1}}},
      {"cut in the size", Cat({sig, {0x04, 0x04, 0, 0, 0, 0}}), {{0x0404, "", "", TBlockCut::Size, -1}}},
      {"cut in the id", Cat({Raw("ab"), sig, {0x04}}), {{0, "", "", TBlockCut::Id, -1}}},
      {"fewer than four bytes hold no signature", Raw("8BI"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each cut case yields one block, marked with the part where the bytes ran out.
    EXPECT_EQ(Walk(c.data), c.expected);
  }
}

TEST(ResourceBlocks, HeadOfABlock) {
  using namespace blockwalk;
  // Each head is "8BIM", id 0x0404 and a counted name padded to an even total. "Caption" is 1+7
  // bytes with no pad, "" and "AB" take a zero pad, € becomes the single byte 0xAC, and 300
  // characters are kept to 255, which makes 256 bytes with no pad.
  const std::pair<std::u16string, Bytes> cases[] = {
      {u"Caption", Cat({Raw("8BIM"), {0x04, 0x04, 7}, Raw("Caption")})},
      {u"", Cat({Raw("8BIM"), {0x04, 0x04, 0, 0}})},
      {u"AB", Cat({Raw("8BIM"), {0x04, 0x04, 2, 'A', 'B', 0}})},
      {u"\u20AC", Cat({Raw("8BIM"), {0x04, 0x04, 1, 0xAC}})},
      {std::u16string(300, u'n'), Cat({Raw("8BIM"), {0x04, 0x04, 255}, Bytes(255, 'n')})},
  };
  for (const auto& [name, expected] : cases) {
    TMemoryStream out;
    // Only the head is checked here: no size or data bytes follow it in the expected output.
    WriteResourceHead(out, kIPTCResource, name);
    EXPECT_EQ(out.Bytes(), expected) << name.size();
  }
}
