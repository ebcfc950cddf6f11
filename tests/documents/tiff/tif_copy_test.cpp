// Pages copied from one file into another: every entry and sub-directory carried, values and
// samples turned to the byte order written, the maker note kept at its offset, and the 4 GB limit
// of classic TIFF offsets. The source files are written here by hand, value by value.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "documents/tiff/tif_directory.h"
#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "platform/core/exceptions.h"
#include "tests/documents/tiff/tiff_builder.h"

using namespace vl;

namespace copytest {

using vltest::TiffBytes;

// A file written by hand in either byte order: blocks of bytes and directories at word
// boundaries, the header's first-directory offset set last.
class RawTiff {
 public:
  struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    TiffBytes field;  // the 4-byte value field
  };

  // The constructor writes the byte-order mark, 42 and a zero first-directory offset in bytes 4 to
  // 7, which First later overwrites. After construction bytes is 8 long, so the first Block lands
  // at offset 8.
  explicit RawTiff(bool bigEndian) : be_(bigEndian) {
    bytes = {uint8_t(be_ ? 'M' : 'I'), uint8_t(be_ ? 'M' : 'I')};
    Append(N16(42));
    Append(N32(0));
  }

  // N16 and N32 write a value in the file's byte order: 0x0102 becomes 01 02 when big-endian and
  // 02 01 otherwise.
  TiffBytes N16(uint16_t v) const { return be_ ? TiffBytes{uint8_t(v >> 8), uint8_t(v)} : TiffBytes{uint8_t(v), uint8_t(v >> 8)}; }
  TiffBytes N32(uint32_t v) const {
    TiffBytes b;
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * (be_ ? 3 - i : i))));
    return b;
  }
  // Pads to an even offset before appending, so every block and directory starts on a word
  // boundary, and returns that start. Bytes pushed straight onto bytes after a Block add no
  // padding and stay contiguous with it, which RichPage uses to grow a block value by value.
  uint32_t Block(const TiffBytes& data) {
    if (bytes.size() % 2) bytes.push_back(0);
    const uint32_t at = uint32_t(bytes.size());
    Append(data);
    return at;
  }
  // A SHORT sits in the first two bytes of the four-byte field with the rest zero, since TIFF
  // left-justifies small values.
  Entry Short(uint16_t tag, uint16_t v) const { return {tag, 3, 1, Cat(N16(v), {0, 0})}; }
  Entry Long(uint16_t tag, uint32_t v) const { return {tag, 4, 1, N32(v)}; }
  // At points to values stored elsewhere; Inline pads values of up to four bytes to fill the
  // field.
  Entry At(uint16_t tag, uint16_t type, uint32_t count, uint32_t offset) const { return {tag, type, count, N32(offset)}; }
  Entry Inline(uint16_t tag, uint16_t type, uint32_t count, TiffBytes field) const {
    field.resize(4, 0);
    return {tag, type, count, field};
  }
  // Entries are sorted by tag because TIFF lists a directory's tags in ascending order. The
  // directory is its count, the 12-byte entries and a zero next-directory offset, placed through
  // Block so it is word aligned.
  uint32_t Directory(std::vector<Entry> entries) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    TiffBytes d = N16(uint16_t(entries.size()));
    for (const Entry& e : entries) d = Cat(Cat(Cat(Cat(d, N16(e.tag)), N16(e.type)), N32(e.count)), e.field);
    return Block(Cat(d, N32(0)));
  }
  // Replaces the placeholder the constructor wrote, so it is called once the page's directory
  // offset is known.
  void First(uint32_t ifd) {
    const TiffBytes v = N32(ifd);
    std::copy(v.begin(), v.end(), bytes.begin() + 4);
  }

  TiffBytes bytes;

 private:
  static TiffBytes Cat(TiffBytes a, const TiffBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  void Append(const TiffBytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
  bool be_;
};

// Reading what the writer wrote, in its byte order.
struct Written {
  // f is the written file and be its byte order. Reads go through at, so an offset past the end
  // throws.
  TiffBytes f;
  bool be;
  uint32_t U16(uint64_t at) const { return be ? f.at(at) << 8 | f.at(at + 1) : f.at(at) | f.at(at + 1) << 8; }
  // U32 combines two U16 halves, with the high half first when big-endian.
  uint32_t U32(uint64_t at) const { return be ? U16(at) << 16 | U16(at + 2) : U16(at) | U16(at + 2) << 16; }
  struct Field {
    uint16_t type;
    uint32_t count;
    uint64_t values;  // where the values are
  };
  // Each entry is 12 bytes after the 2-byte count. values is the entry's own field when count
  // times the type size is at most 4, else the offset stored there: a SHORT of count 3 needs 6
  // bytes, so its offset is read. Keyed by tag, so only the last of repeated tags survives.
  std::map<uint16_t, Field> Dir(uint64_t ifd) const {
    EXPECT_EQ(ifd % 2, 0u);
    std::map<uint16_t, Field> m;
    for (uint32_t i = 0, n = U16(ifd); i < n; ++i) {
      const uint64_t at = ifd + 2 + 12 * i;
      const uint16_t type = uint16_t(U16(at + 2));
      const uint32_t count = U32(at + 4);
      const uint64_t size = uint64_t(count) * tiff::TypeSize(type);
      m[uint16_t(U16(at))] = {type, count, size <= 4 ? at + 8 : U32(at + 8)};
    }
    return m;
  }
  TiffBytes Bytes(uint64_t at, size_t n) const { return TiffBytes(f.begin() + ptrdiff_t(at), f.begin() + ptrdiff_t(at + n)); }
};

// The terminating zero is counted, so "Maker 1.0" gives the 10 bytes of its entry's count and
// "R98" exactly the four that fit inline.
TiffBytes Ascii(const char* s) { return TiffBytes(s, s + std::strlen(s) + 1); }

// A 2 x 1 RGB page with entries the page model does not know, every kind of pointer and block,
// and entries a copy cannot carry.
TiffBytes RichPage(bool be) {
  RawTiff t(be);
  const TiffBytes pixels = {10, 20, 30, 40, 50, 60};
  const uint32_t strip = t.Block(pixels);
  // The next two Blocks append straight after this one, two bytes each and already even, so bits
  // points at three SHORT 8s.
  const uint32_t bits = t.Block(t.N16(8));
  t.Block(t.N16(8));
  t.Block(t.N16(8));
  // An empty Block only aligns and returns the offset; the three SHORT 1s for tag 339 follow it
  // unpadded.
  const uint32_t format = t.Block({});
  for (int i = 0; i < 3; ++i) t.bytes.insert(t.bytes.end(), {uint8_t(be ? 0 : 1), uint8_t(be ? 1 : 0)});
  const uint32_t software = t.Block(Ascii("Maker 1.0"));
  // memcpy takes the double in the host's layout; the bytes are reversed for a big-endian file.
  double d = 1.5;
  uint8_t raw[8];
  std::memcpy(raw, &d, 8);
  TiffBytes dbl(raw, raw + 8);
  if (be) std::reverse(dbl.begin(), dbl.end());
  const uint32_t doubleAt = t.Block(dbl);
  // Eight bytes under a LONG entry of count 2, so a copy that went by the type would swap them.
  const uint32_t iptc = t.Block({0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04, 0x00});
  // The two LONGs 1 and 100 that follow make the RATIONAL of EXIF entry 33434.
  const uint32_t rational = t.Block({});
  for (uint32_t v : {1u, 100u})
    for (uint8_t b : t.N32(v)) t.bytes.push_back(b);
  // The interop directory is reached only through the EXIF directory, and that one only through
  // tag 34665, so carrying them tests pointers two levels deep.
  const uint32_t interop = t.Directory({t.Inline(1, 2, 4, Ascii("R98"))});
  const uint32_t exif = t.Directory({t.At(33434, 5, 1, rational), t.Long(40965, interop)});
  const uint32_t subStrip = t.Block({0xAB});
  // A 1 x 1 uncompressed 8-bit sub-image with a one-byte strip; sub2 is compression 6 with its
  // five-byte data named by tags 513 and 514.
  const uint32_t sub1 = t.Directory({t.Long(256, 1), t.Long(257, 1), t.Short(258, 8), t.Short(259, 1), t.Short(262, 1),
                                     t.Long(273, subStrip), t.Short(277, 1), t.Long(279, 1)});
  const uint32_t jpeg = t.Block({0xFF, 0xD8, 0x01, 0xFF, 0xD9});
  const uint32_t sub2 = t.Directory({t.Long(256, 1), t.Long(257, 1), t.Short(259, 6), t.Long(513, jpeg), t.Long(514, 5)});
  // Two LONG offsets, sub1 then sub2, for the count-2 entry 330.
  const uint32_t subs = t.Block(t.N32(sub1));
  for (uint8_t b : t.N32(sub2)) t.bytes.push_back(b);
  // 21 entries; the copy is expected to drop 288, 289, the type-99 entry and the entry past the
  // end, leaving 17.
  const uint32_t page = t.Directory({
      t.Long(256, 2), t.Long(257, 1), t.At(258, 3, 3, bits), t.Short(259, 1), t.Short(262, 2), t.Long(273, strip),
      t.Short(277, 3), t.Long(278, 1), t.Long(279, 6), t.Short(284, 1),
      t.Long(288, strip), t.Long(289, 6),                      // free space of the old file
      t.At(305, 2, 10, software), t.At(330, 4, 2, subs), t.At(339, 3, 3, format), t.At(33723, 4, 2, iptc),
      t.Long(34665, exif), t.At(65000, 12, 1, doubleAt),
      t.Inline(65001, 8, 2, [&] { TiffBytes b = t.N16(uint16_t(-2)); b.push_back(be ? 0 : 3); b.push_back(be ? 3 : 0); return b; }()),
      t.Inline(65002, 99, 1, {1, 2, 3, 4}),                    // a type of unknown size
      t.At(65003, 4, 100, 0x7FFFFF00),                        // values past the end of the file
  });
  t.First(page);
  return t.bytes;
}

// The page copied alone into a file of the byte order asked for.
Written CopyInto(const TiffBytes& source, bool be) {
  // KeepDirectory is set before loading, as in each copy here, so that the copy can carry the
  // entries the read kept.
  TTIFImage page;
  page.KeepDirectory = true;
  page.LoadFromBytes(source);
  TMemoryStream s;
  // Only the header precedes the page, so the tests read its directory at offset 8.
  s.WriteBytes(tiff::TiffHeader(be));
  int64_t next = 0;
  page.WriteToStream(s, next);
  return {s.Bytes(), be};
}

}  // namespace copytest

using copytest::Written;

TEST(TiffCopy, EveryEntryAndSubDirectoryIsCarried) {
  // All four pairings of source and written byte order, so each value is checked both kept and
  // turned round.
  for (bool sourceBE : {false, true})
    for (bool be : {false, true}) {
      SCOPED_TRACE(testing::Message() << "source big-endian " << sourceBE << ", written big-endian " << be);
      const Written w = copytest::CopyInto(copytest::RichPage(sourceBE), be);
      const auto page = w.Dir(8);
      std::vector<uint16_t> tags;
      for (const auto& [tag, field] : page) tags.push_back(tag);
      // Everything else, whether the page model knows it or not, is kept in ascending order.
      EXPECT_EQ(tags, (std::vector<uint16_t>{256, 257, 258, 259, 262, 273, 277, 278, 279, 284, 305, 330, 339, 33723, 34665,
                                             65000, 65001}));
      EXPECT_EQ(w.Bytes(w.U32(page.at(273).values), 6), (vltest::TiffBytes{10, 20, 30, 40, 50, 60}));
      // Three SHORTs are 6 bytes, so they sit at an offset and each is read as a 16-bit value in
      // the written order.
      for (uint16_t tag : {258, 339})
        for (int i = 0; i < 3; ++i) EXPECT_EQ(w.U16(page.at(tag).values + 2 * i), tag == 258 ? 8u : 1u) << tag;
      EXPECT_EQ(w.Bytes(page.at(305).values, 10), copytest::Ascii("Maker 1.0"));
      // The IPTC entry is bytes whatever its type says: never turned round.
      EXPECT_EQ(w.Bytes(page.at(33723).values, 8), (vltest::TiffBytes{0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04, 0x00}));
      // The DOUBLE is turned as one 8-byte value; reversing it back for big-endian output recovers
      // 1.5.
      vltest::TiffBytes dbl = w.Bytes(page.at(65000).values, 8);
      if (be) std::reverse(dbl.begin(), dbl.end());
      double d = 0;
      std::memcpy(&d, dbl.data(), 8);
      EXPECT_EQ(d, 1.5);
      EXPECT_EQ(int16_t(w.U16(page.at(65001).values)), -2);
      EXPECT_EQ(w.U16(page.at(65001).values + 2), 3u);

      // Follows the pointers page to EXIF to interop, each rewritten to a new offset.
      const auto exif = w.Dir(w.U32(page.at(34665).values));
      EXPECT_EQ(w.U32(exif.at(33434).values), 1u);
      EXPECT_EQ(w.U32(exif.at(33434).values + 4), 100u);
      const auto interop = w.Dir(w.U32(exif.at(40965).values));
      EXPECT_EQ(w.Bytes(interop.at(1).values, 4), copytest::Ascii("R98"));

      // Two sub-directories need two LONG offsets held elsewhere, and each one's strip or JPEG
      // block moves with it.
      ASSERT_EQ(page.at(330).count, 2u);
      const auto sub1 = w.Dir(w.U32(page.at(330).values));
      const auto sub2 = w.Dir(w.U32(page.at(330).values + 4));
      EXPECT_EQ(w.Bytes(w.U32(sub1.at(273).values), 1), (vltest::TiffBytes{0xAB}));
      EXPECT_EQ(w.U32(sub1.at(279).values), 1u);
      EXPECT_EQ(w.Bytes(w.U32(sub2.at(513).values), 5), (vltest::TiffBytes{0xFF, 0xD8, 0x01, 0xFF, 0xD9}));
      EXPECT_EQ(w.U32(sub2.at(514).values), 5u);

      // The copy reads back as the page it was.
      TTIFImage back;
      back.LoadFromBytes(w.f);
      EXPECT_EQ(back.Decode().PixelColor(1, 0), 0x3C3228u);  // red 40, green 50, blue 60
    }
}

TEST(TiffCopy, SamplesTurnRoundWhereTheyCan) {
  struct Case {
    const char* name;
    std::vector<uint64_t> bits;
    uint16_t compression;
    vltest::TiffBytes strip;     // big-endian
    vltest::TiffBytes expected;  // little-endian, or empty when refused
  } cases[] = {
      {"16-bit grey", {16}, 1, {0x01, 0x02, 0x03, 0x04}, {0x02, 0x01, 0x04, 0x03}},
      {"32-bit float", {32}, 1, {0x3F, 0xC0, 0x00, 0x00, 0x40, 0x20, 0x00, 0x00}, {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x20, 0x40}},
      {"64-bit", {64}, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {8, 7, 6, 5, 4, 3, 2, 1, 16, 15, 14, 13, 12, 11, 10, 9}},
      {"8-bit", {8}, 5, {0x80, 0x01}, {0x80, 0x01}},
      {"16-bit PackBits", {16}, 32773, {0x01, 0x01, 0x02, 0x03, 0x04}, {}},
      {"mixed widths", {16, 8}, 1, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The source is always big-endian; entry 338 is added only when there is more than one sample.
    auto fields = vltest::BasicFields(2, 1, c.bits, c.compression, 1);
    if (c.bits.size() > 1) fields.push_back(vltest::Short(338, {0}));
    const auto source = vltest::TiffBuilder(true).Build({{fields, {c.strip}}});
    // In its own byte order the strip is as it was.
    const Written own = copytest::CopyInto(source, true);
    EXPECT_EQ(own.Bytes(own.U32(own.Dir(8).at(273).values), c.strip.size()), c.strip);
    // An empty expected value means the little-endian copy must throw kByteOrder, as for the
    // PackBits and mixed-width cases.
    if (c.expected.empty()) {
      try {
        copytest::CopyInto(source, false);
        ADD_FAILURE() << "turned round";
      } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), tiffmsg::kByteOrder);
      }
      continue;
    }
    // Each sample is reversed at its own width: 16-bit 01 02 becomes 02 01, and a 64-bit sample
    // has all eight bytes reversed. 8-bit data, LZW-coded here, is left as it is.
    const Written w = copytest::CopyInto(source, false);
    EXPECT_EQ(w.Bytes(w.U32(w.Dir(8).at(273).values), c.expected.size()), c.expected);
  }
}

TEST(TiffCopy, MakerNoteStaysAtItsOffsetWhereItCan) {
  copytest::RawTiff t(false);
  const uint32_t strip = t.Block({7});
  // The strip is at 8; padding to 1000 puts the note well away from everything else at an even
  // offset, so Block adds nothing.
  t.bytes.resize(1000, 0);
  const vltest::TiffBytes note = {'M', 'K', 'R', 0, 1, 2, 3, 4, 5, 6, 7, 8};
  const uint32_t noteAt = t.Block(note);
  const uint32_t exif = t.Directory({t.At(37500, 7, uint32_t(note.size()), noteAt)});
  t.First(t.Directory({t.Long(256, 1), t.Long(257, 1), t.Short(258, 8), t.Short(262, 1), t.Long(273, strip), t.Long(279, 1),
                       t.Long(34665, exif)}));
  TTIFImage page;
  page.KeepDirectory = true;
  page.LoadFromBytes(t.bytes);
  // Finds the note's offset through the EXIF pointer of the directory at ifd, read little-endian
  // like the source.
  auto noteIn = [](const TMemoryStream& s, uint64_t ifd) {
    const Written w{s.Bytes(), false};
    return w.Dir(w.U32(w.Dir(ifd).at(34665).values)).at(37500).values;
  };
  TMemoryStream alone;
  page.SaveToStream(alone);
  EXPECT_EQ(noteIn(alone, 8), 1000u);
  EXPECT_EQ(Written({alone.Bytes(), false}).Bytes(1000, note.size()), note);
  // Behind 2000 bytes of another page it can only move.
  TMemoryStream behind;
  behind.WriteBytes(tiff::TiffHeader(false));
  // Resizing the stream's bytes puts 2000 bytes before the page, covering the note's old offset of
  // 1000.
  behind.Bytes().resize(2000, 0);
  int64_t next = 0;
  page.WriteToStream(behind, next);
  // The page's directory follows the filler directly, at 2000.
  const uint64_t moved = noteIn(behind, 2000);
  EXPECT_GT(moved, 2000u);
  EXPECT_EQ(Written({behind.Bytes(), false}).Bytes(moved, note.size()), note);
}

TEST(TiffCopy, NothingIsPlacedPastFourGigabytes) {
  const vltest::TiffBytes data(0x200, 1);
  const tiff::TIFKeptStrips strips({data});
  tiff::TIFDirectory dir;
  tiff::TIFEntry offsets, counts;
  // The entries carry no values of their own; as the size check shows, the laid-out output holds
  // the directory and the kept strip.
  offsets.tag = tiff::kStripOffsets;
  offsets.type = tiff::kLong;
  offsets.role = tiff::EntryRole::PageStrips;
  counts.tag = tiff::kStripByteCounts;
  counts.type = tiff::kLong;
  counts.role = tiff::EntryRole::StripCounts;
  dir.entries = {offsets, counts};
  for (bool be : {false, true}) {
    // The strip and the byte that may pad it end at the last offset a LONG holds...
    TMemoryStream out;
    // The directory takes 2 + 2 × 12 + 4 = 30 bytes, so fits = 0xFFFFFFFE − 0x200 − 30 =
    // 0xFFFFFDE0, and directory plus strip end at 0xFFFFFFFE.
    const uint64_t fits = 0xFFFFFFFEull - 0x200 - (2 + 2 * 12 + 4);
    // TIFFOutput is given the offset its output starts at, so out holds only the 542 laid-out
    // bytes while the offsets written into them lie near 4 GB.
    tiff::TIFFOutput at(out, fits);
    tiff::LayOutDirectory(dir, strips, be, be, at);
    at.Finish();
    EXPECT_EQ(out.Size(), 2 + 2 * 12 + 4 + 0x200);
    // ...a word further is refused.
    TMemoryStream past;
    try {
      // Starting at 0xFFFFFDE2, the 542 bytes would end at 0x100000000, past what a LONG offset
      // holds.
      tiff::TIFFOutput further(past, fits + 2);
      tiff::LayOutDirectory(dir, strips, be, be, further);
      ADD_FAILURE() << "laid out past 4 GB";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), tiffmsg::kTooLarge);
    }
  }
}

TEST(TiffCopy, ARepeatedTagIsWrittenOnceWithTheLastValue) {
  // As the page reader takes the last of repeats, so the copy keeps the strips it read.
  auto fields = vltest::BasicFields(2, 1, {8}, 1, 1);
  // Two Software entries: the reader takes the last, so the copy must keep 'B'.
  fields.push_back(vltest::Raw(305, 2, {'A', 0}));
  fields.push_back(vltest::Raw(305, 2, {'B', 0}));
  const Written w = copytest::CopyInto(vltest::TiffBuilder().Build({{fields, {{1, 2}}}}), false);
  uint32_t software = 0;
  // Raw entries are counted here because Dir keeps one entry per tag and would hide a duplicate.
  for (uint32_t i = 0, n = w.U16(8); i < n; ++i) software += w.U16(8 + 2 + 12 * i) == 305;
  EXPECT_EQ(software, 1u);
  EXPECT_EQ(w.Bytes(w.Dir(8).at(305).values, 2), (vltest::TiffBytes{'B', 0}));
}

TEST(TiffCopy, PlanesAreKeptWithAllTheirStrips) {
  // 2 x 3 RGB in planes, two rows a strip: two strips a plane, six in all.
  auto fields = vltest::BasicFields(2, 3, {8, 8, 8}, 1, 2);
  fields.push_back(vltest::Short(284, {2}));
  fields.push_back(vltest::Long(278, {2}));
  std::vector<vltest::TiffBytes> strips;
  for (uint8_t plane = 0; plane < 3; ++plane)
    for (uint8_t strip = 0; strip < 2; ++strip) strips.push_back(vltest::TiffBytes(strip ? 2 : 4, uint8_t(16 * plane + strip)));
  const auto source = vltest::TiffBuilder().Build({{fields, strips}});
  const Written w = copytest::CopyInto(source, false);
  const auto dir = w.Dir(8);
  ASSERT_EQ(dir.at(273).count, 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // Counts and offsets are LONGs 4 bytes apart, in the plane-by-plane order they were built.
    EXPECT_EQ(w.U32(dir.at(279).values + 4 * i), strips[i].size());
    EXPECT_EQ(w.Bytes(w.U32(dir.at(273).values + 4 * i), strips[i].size()), strips[i]);
  }
  // A page whose entries name the strips of one plane only keeps those.
  fields.push_back(vltest::Long(273, {8, 12}));
  fields.push_back(vltest::Long(279, {4, 2}));
  TTIFImage onePlane;
  onePlane.LoadFromBytes(vltest::TiffBuilder().Build({{fields, strips}}));
  EXPECT_EQ(onePlane.ImageDataStripSize.size(), 3u);
}

TEST(TiffCopy, APageEncodedAgainIsNoCopy) {
  TTIFImage page;
  page.KeepDirectory = true;
  page.LoadFromBytes(copytest::RichPage(true));
  // Assigning a new bitmap after a kept load makes the save encode it anew. It is written
  // little-endian although the source was big-endian, without tag 65000, and with width 3.
  page.Assign(TBitmap(3, 1, pf24bit));
  TMemoryStream s;
  page.SaveToStream(s);
  const Written w{s.Bytes(), false};
  EXPECT_EQ(s.Bytes()[0], 'I');
  EXPECT_FALSE(w.Dir(8).count(65000));
  EXPECT_EQ(w.U32(w.Dir(8).at(256).values), 3u);
}

// A pointer of 0 leads to no directory: the copy leaves it out, however large the file (the
// file's start would otherwise be taken for a directory of some 19,000 entries).
TEST(TiffCopy, APointerToNoDirectoryIsLeftOut) {
  for (bool be : {false, true}) {
    copytest::RawTiff t(be);
    const uint32_t strip = t.Block({7, 8});
    // 300000 filler bytes make the file far larger than any directory read at offset 0 would need.
    t.Block(vltest::TiffBytes(300000, 0x55));
    // Eight ordinary entries plus 34853 holding 0; after the copy exactly those eight remain.
    const uint32_t page = t.Directory({t.Long(256, 2), t.Long(257, 1), t.Short(258, 8), t.Short(259, 1), t.Short(262, 1),
                                       t.Long(273, strip), t.Short(277, 1), t.Long(279, 2), t.Long(34853, 0)});
    t.First(page);
    const Written w = copytest::CopyInto(t.bytes, be);
    const auto dir = w.Dir(8);
    EXPECT_EQ(dir.count(34853), 0u) << "big-endian " << be;
    EXPECT_EQ(dir.size(), 8u);
    EXPECT_EQ(w.Bytes(w.U32(dir.at(273).values), 2), (vltest::TiffBytes{7, 8}));
  }
}
