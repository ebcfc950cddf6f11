// Entries the tag table does not hold, the maker note and the data beside it, the byte order of
// the block and UNICODE texts, and the size limit of one JPEG segment: what a rewrite must carry
// through as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "metadata/exif.h"
#include "platform/core/strings.h"
#include "tests/metadata/exif_fixture.h"
#include "tests/support/testing.h"

using namespace vl;
using exiftest::Builder;
using exiftest::Bytes;
using exiftest::Dir;
using exiftest::E;
using exiftest::Parse;
using exiftest::Parsed;

namespace carriedtest {

const Builder kLE(false), kBE(true);

TExif ReadJpegBlock(const Bytes& block) {
  TExif exif;
  TBEMemoryStream s(block);
  bool isExif = false;
  exif.ReadFromStream(s, isExif, false);
  EXPECT_TRUE(isExif);
  return exif;
}

// The JPEG form of the record, from its TIFF header on.
Bytes WriteTiffPart(TExif& exif) {
  TMemoryStream out;
  EXPECT_GT(exif.GetOutput(out, false), 0);
  return Bytes(out.Bytes().begin() + 6, out.Bytes().end());
}

Bytes Double(const Builder& b, bool big, uint32_t high, uint32_t low) {
  Bytes out = big ? b.U32(high) : b.U32(low);
  Builder::Append(out, big ? b.U32(low) : b.U32(high));
  return out;
}

// An entry the table does not hold, as each byte order stores it.
struct Carried {
  const char* dir;
  TExifDirectory directory;
  uint16_t tag, type;
  uint32_t count;
  Bytes le, be;
};

std::vector<Carried> CarriedEntries() {
  const Bytes printIM = {'P', 'r', 'i', 'n', 't', 'I', 'M', 0, '0', '3'};
  return {
      {"IFD0", TExifDirectory::Primary, 0x000B, 2, 5, Builder::Text("Soft"), Builder::Text("Soft")},
      {"IFD0", TExifDirectory::Primary, 0xC4A5, 7, 10, printIM, printIM},
      {"Exif", TExifDirectory::Exif, 0x9010, 2, 7, Builder::Text("+02:00"), Builder::Text("+02:00")},
      {"Exif", TExifDirectory::Exif, 0xA431, 2, 5, Builder::Text("1234"), Builder::Text("1234")},
      {"Exif", TExifDirectory::Exif, 0xA432, 5, 4, kLE.Rationals({{24, 1}, {70, 1}, {28, 10}, {4, 1}}),
       kBE.Rationals({{24, 1}, {70, 1}, {28, 10}, {4, 1}})},
      {"Exif", TExifDirectory::Exif, 0x9400, 10, 1, kLE.Rationals({{uint32_t(-55), 10}}),
       kBE.Rationals({{uint32_t(-55), 10}})},
      {"Exif", TExifDirectory::Exif, 0xA460, 3, 1, kLE.Shorts({2}), kBE.Shorts({2})},
      {"Exif", TExifDirectory::Exif, 0x9995, 4, 2, kLE.Longs({1, 0x01020304}), kBE.Longs({1, 0x01020304})},
      {"Exif", TExifDirectory::Exif, 0x9996, 9, 1, kLE.Longs({uint32_t(-7)}), kBE.Longs({uint32_t(-7)})},
      {"Exif", TExifDirectory::Exif, 0x9997, 8, 3, kLE.Shorts({1, 2, 0xFFFF}), kBE.Shorts({1, 2, 0xFFFF})},
      {"Exif", TExifDirectory::Exif, 0x9998, 12, 1, Double(kLE, false, 0x400921FB, 0x54442D18),
       Double(kBE, true, 0x400921FB, 0x54442D18)},
      {"Exif", TExifDirectory::Exif, 0x9999, 11, 2, kLE.Longs({0x3F800000, 0x40000000}),
       kBE.Longs({0x3F800000, 0x40000000})},
      {"GPS", TExifDirectory::GPS, 31, 5, 1, kLE.Rationals({{5, 1}}), kBE.Rationals({{5, 1}})},
      {"Interop", TExifDirectory::Interop, 1, 2, 4, Builder::Text("R98"), Builder::Text("R98")},
      {"Interop", TExifDirectory::Interop, 2, 7, 4, {'0', '1', '0', '0'}, {'0', '1', '0', '0'}},
  };
}

// A camera's block: the carried entries among tags of the table, with entries that cannot be
// carried (a sub-directory pointer, a field type of unknown size).
Bytes CameraBlock(const Builder& b, bool big) {
  std::vector<Dir> dirs = {Dir{{E{271, 2, 4, Builder::Text("Cam")}}}, Dir{{E{33434, 5, 1, b.Rationals({{1, 250}})}}},
                           Dir{{E{0, 1, 4, {2, 3, 0, 0}}}}, Dir{}};
  const std::map<std::string, size_t> index = {{"IFD0", 0}, {"Exif", 1}, {"GPS", 2}, {"Interop", 3}};
  for (const Carried& c : CarriedEntries())
    dirs[index.at(c.dir)].entries.push_back(E{c.tag, c.type, c.count, big ? c.be : c.le});
  dirs[0].entries.push_back(E{34665, 4, 1, {}, 1});
  dirs[0].entries.push_back(E{34853, 4, 1, {}, 2});
  dirs[1].entries.push_back(E{40965, 4, 1, {}, 3});
  dirs[1].entries.push_back(E{0x014A, 4, 1, b.Longs({8})});
  dirs[1].entries.push_back(E{0x9994, 99, 4, {1, 2, 3, 4}});
  return Builder::Jpeg(b.Tiff(dirs));
}

}  // namespace carriedtest

using namespace carriedtest;

TEST(ExifCarried, EntriesOfEveryDirectoryAreReadAndWrittenBackAsTheyWere) {
  for (const bool big : {false, true}) {
    TExif exif = ReadJpegBlock(CameraBlock(big ? kBE : kLE, big));
    // Only the table's tags are lines: 0x000B in IFD0 is no GPSDOP, 0x0001 of the Interop
    // directory no GPSLatitudeRef.
    std::vector<WideString> lines;
    for (int i = 0; i < exif.Count(); ++i) lines.push_back(exif.ExifData().GetItem(i));
    EXPECT_EQ(lines, (std::vector<WideString>{u"Make=Cam", u"ExposureTime=1/250", u"GPSVersionID=2,3,0,0"}));
    EXPECT_EQ(exif.BigEndian, big);

    std::vector<TExifRawEntry> want;
    for (const Carried& c : CarriedEntries()) want.push_back(TExifRawEntry{c.directory, c.tag, c.type, c.count, c.le});
    EXPECT_EQ(exif.RawEntries(), want) << (big ? "big-endian" : "little-endian");

    // Written in the byte order read, then turned to the other one: every value follows.
    for (const bool writeBig : {big, !big}) {
      TExif copy;
      copy.Assign(exif);
      copy.BigEndian = writeBig;
      const Parsed out = Parse(WriteTiffPart(copy));
      EXPECT_EQ(out.big, writeBig);
      for (const Carried& c : CarriedEntries()) {
        const Parsed::Entry* e = out.Find(c.dir, c.tag);
        ASSERT_NE(e, nullptr) << c.dir << " " << c.tag;
        EXPECT_EQ(e->type, c.type) << c.tag;
        EXPECT_EQ(e->count, c.count) << c.tag;
        EXPECT_EQ(e->value, writeBig ? c.be : c.le) << c.tag;
      }
      EXPECT_EQ(out.Find("Exif", 0x014A), nullptr);
      EXPECT_EQ(out.Find("Exif", 0x9994), nullptr);
      ASSERT_NE(out.Find("IFD0", 271), nullptr);
      EXPECT_EQ(out.Find("IFD0", 271)->value, Builder::Text("Cam"));
    }
  }
}

TEST(ExifCarried, TiffFormCarriesTheSubDirectoriesLittleEndian) {
  TExif exif = ReadJpegBlock(CameraBlock(kBE, true));
  TBEMemoryStream s;
  s.WriteBytes(Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0, 1, 3, 0, 1, 0, 0, 0, 9, 0, 0, 0});
  uint8_t n = 0;
  int64_t next = 0;
  exif.GetOutput(s, true, s.Position(), n, next);
  EXPECT_EQ(n, 2);
  s.Memory()[8] = uint8_t(1 + n);
  const Parsed out = Parse(s.Bytes());
  EXPECT_FALSE(out.big);
  for (const Carried& c : CarriedEntries()) {
    const Parsed::Entry* e = out.Find(c.dir, c.tag);
    if (std::string(c.dir) == "IFD0") {
      EXPECT_EQ(e, nullptr) << "the page writer writes IFD0";
      continue;
    }
    ASSERT_NE(e, nullptr) << c.dir << " " << c.tag;
    EXPECT_EQ(e->value, c.le) << c.tag;
  }
}

TEST(ExifCarried, ThumbnailDirectoryKeepsItsOtherEntries) {
  const Bytes jpeg = {0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
  for (const bool big : {false, true}) {
    const Builder& b = big ? kBE : kLE;
    Dir ifd0{{E{271, 2, 2, {'X', 0}}}};
    ifd0.next = 1;
    const Dir ifd1{{E{259, 3, 1, b.Shorts({6})}, E{513, 4, 1, {}, -1, 0}, E{514, 4, 1, b.U32(7)},
                    E{0x9999, 3, 2, b.Shorts({7, 8})}}};
    TExif exif;
    exif.ReadingThumbnail = true;
    TEXIFThumbnail thumbnail;
    TBEMemoryStream s(Builder::Jpeg(b.Tiff({ifd0, ifd1}, {jpeg})));
    bool isExif = false;
    exif.ReadFromStream(s, isExif, false, thumbnail);
    ASSERT_TRUE(exif.HasThumbnail);
    EXPECT_EQ(thumbnail.RawEntries,
              (std::vector<TExifRawEntry>{{TExifDirectory::Thumbnail, 0x9999, 3, 2, kLE.Shorts({7, 8})}}));

    TExif record;
    record.SetValue(u"Make", u"X");
    record.HasThumbnail = true;
    record.BigEndian = big;
    TMemoryStream out;
    uint8_t n;
    int64_t next;
    record.GetOutput(out, false, 0, n, next, thumbnail);
    const Parsed p = Parse(Bytes(out.Bytes().begin() + 6, out.Bytes().end()));
    ASSERT_NE(p.Find("IFD1", 0x9999), nullptr);
    EXPECT_EQ(p.Find("IFD1", 0x9999)->value, b.Shorts({7, 8}));
    ASSERT_NE(p.Find("IFD1", 259), nullptr);
    const uint32_t at = p.Find("IFD1", 513)->field;
    EXPECT_EQ(Bytes(out.Bytes().begin() + 6 + at, out.Bytes().begin() + 6 + at + 7), jpeg);
  }
}

namespace carriedtest {

// A maker note that counts its offsets from the TIFF header, with a preview beside it that only
// the note points at: IFD0, the Exif directory and its values, then the note, a gap of zeros, the
// preview and trailing zeros.
const Bytes kNote = [] {
  Bytes note = Builder::Text("MAKER");
  for (int i = 0; i < 25; ++i) note.push_back(uint8_t(i * 7));
  return note;
}();
const Bytes kPreview = {'P', 'R', 'E', 'V', 'I', 'E', 'W'};

Bytes MakerNoteBlock(const Builder& b) {
  const Dir ifd0{{E{271, 2, 4, Builder::Text("Cam")}, E{34665, 4, 1, {}, 1}}};
  const Dir exif{{E{33434, 5, 1, b.Rationals({{1, 250}})}, E{37500, 7, uint32_t(kNote.size()), {}, -1, 0}}};
  return Builder::Jpeg(b.Tiff({ifd0, exif}, {kNote, Bytes(6, 0), kPreview, Bytes(4, 0)}));
}

bool Holds(const Bytes& tiff, uint32_t at, const Bytes& bytes) {
  return at + bytes.size() <= tiff.size() && std::equal(bytes.begin(), bytes.end(), tiff.begin() + at);
}

}  // namespace carriedtest

TEST(ExifCarried, MakerNoteAndTheDataBesideItKeepTheirOffsets) {
  for (const bool big : {false, true}) {
    const Bytes block = MakerNoteBlock(big ? kBE : kLE);
    const uint32_t home = Parse(Bytes(block.begin() + 6, block.end())).Find("Exif", 37500)->field;
    const uint32_t previewAt = home + uint32_t(kNote.size()) + 6;
    TExif exif = ReadJpegBlock(block);
    ASSERT_EQ(exif.RawEntries().size(), 1u);
    EXPECT_EQ(exif.RawEntries()[0].Offset, home);
    EXPECT_EQ(exif.RawEntries()[0].Value, kNote);
    EXPECT_EQ(exif.MakerNoteData(), (std::vector<TExifBlockData>{{previewAt, kPreview}}));

    // Unchanged: everything else fits in front of the note.
    Bytes out = WriteTiffPart(exif);
    EXPECT_EQ(Parse(out).Find("Exif", 37500)->field, home);
    EXPECT_TRUE(Holds(out, home, kNote));
    EXPECT_TRUE(Holds(out, previewAt, kPreview));

    // A long text does not fit in front any more: the directories follow the preview.
    exif.SetValue(u"Artist", WideString(2000, u'a'));
    out = WriteTiffPart(exif);
    const Parsed p = Parse(out);
    EXPECT_EQ(p.Find("Exif", 37500)->field, home);
    EXPECT_TRUE(Holds(out, home, kNote));
    EXPECT_TRUE(Holds(out, previewAt, kPreview));
    const uint32_t ifd0At = big ? uint32_t(out[4] << 24 | out[5] << 16 | out[6] << 8 | out[7])
                                : uint32_t(out[4] | out[5] << 8 | out[6] << 16 | out[7] << 24);
    EXPECT_GE(ifd0At, previewAt + kPreview.size());
    EXPECT_EQ(p.Find("IFD0", 315)->value.size(), 2001u);

    // A note whose offset lies in the header cannot go back there: it is laid out with the other
    // values, and nothing points at the preview any more.
    exif.RawEntries()[0].Offset = 2;
    out = WriteTiffPart(exif);
    const Parsed moved = Parse(out);
    EXPECT_NE(moved.Find("Exif", 37500)->field, 2u);
    EXPECT_EQ(moved.Find("Exif", 37500)->value, kNote);
    EXPECT_EQ(std::search(out.begin(), out.end(), kPreview.begin(), kPreview.end()), out.end());
  }
}

// The maker note is the maker's structure, not numbers of its field type: a camera that types it
// SHORT or LONG still means its bytes. tests/data/exif/big-endian-short-maker-note.exif (see its
// README) holds a big-endian block with a SHORT note; the other cases are made here.
TEST(ExifCarried, AMakerNoteOfNumbersIsCarriedByteForByte) {
  const Bytes shortNote = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x01, 0x02};
  const Bytes longNote = {0x11, 0x22, 0x33, 0x44};  // one LONG, in the entry itself
  const Dir ifd0{{E{271, 2, 4, Builder::Text("Cam")}, E{34665, 4, 1, {}, 1}}};
  struct Case {
    const char* what;
    Bytes block;
    Bytes note;
  };
  const Case cases[] = {
      {"big-endian SHORT note (fixture)", vltest::ReadBytes(vltest::DataPath("exif/big-endian-short-maker-note.exif")),
       shortNote},
      {"little-endian SHORT note", Builder::Jpeg(kLE.Tiff({ifd0, Dir{{E{37500, 3, 4, shortNote}}}})), shortNote},
      {"big-endian LONG note in its entry", Builder::Jpeg(kBE.Tiff({ifd0, Dir{{E{37500, 4, 1, longNote}}}})), longNote},
      {"little-endian LONG note in its entry", Builder::Jpeg(kLE.Tiff({ifd0, Dir{{E{37500, 4, 1, longNote}}}})),
       longNote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TExif exif = ReadJpegBlock(c.block);
    ASSERT_EQ(exif.RawEntries().size(), 1u);
    EXPECT_EQ(exif.RawEntries()[0].Value, c.note);

    // Written in either byte order, and written again from what was read back: the same bytes.
    for (const bool big : {false, true}) {
      exif.BigEndian = big;
      const Bytes once = WriteTiffPart(exif);
      const Parsed p = Parse(once);
      ASSERT_NE(p.Find("Exif", 37500), nullptr);
      EXPECT_EQ(p.Find("Exif", 37500)->value, c.note) << (big ? "big-endian" : "little-endian");
      TExif back = ReadJpegBlock(Builder::Jpeg(once));
      EXPECT_EQ(WriteTiffPart(back), once);
    }

    // The TIFF form, little-endian whatever the block was.
    TBEMemoryStream s;
    s.WriteBytes(Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0, 1, 3, 0, 1, 0, 0, 0, 9, 0, 0, 0});
    uint8_t n = 0;
    int64_t next = 0;
    exif.GetOutput(s, true, s.Position(), n, next);
    s.Memory()[8] = uint8_t(1 + n);
    const Parsed page = Parse(s.Bytes());
    ASSERT_NE(page.Find("Exif", 37500), nullptr);
    EXPECT_EQ(page.Find("Exif", 37500)->value, c.note);
  }
}

TEST(ExifCarried, UnicodeTextsReadInEitherByteOrder) {
  const WideString text = u"Gr\u00fc\u00dfe \u20ac";
  const WideString cjk = u"\u65e5\u672c";
  const auto coded = [](const WideString& t, bool bigText) {
    Bytes b = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
    for (char16_t c : t) {
      b.push_back(uint8_t(bigText ? c >> 8 : c));
      b.push_back(uint8_t(bigText ? c : c >> 8));
    }
    return b;
  };
  struct Case {
    const char* what;
    bool bigBlock, bigText;
    WideString text;
  };
  const Case cases[] = {
      {"big-endian block and text", true, true, text},
      {"little-endian block and text", false, false, text},
      {"big-endian block, little-endian text (as Microsoft writes it)", true, false, text},
      {"little-endian block, big-endian text", false, true, text},
      {"big-endian text without zero bytes: the block's order", true, true, cjk},
  };
  for (const Case& c : cases) {
    const Builder& b = c.bigBlock ? kBE : kLE;
    const Bytes value = coded(c.text, c.bigText);
    const Dir ifd0{{E{34665, 4, 1, {}, 1}, E{34853, 4, 1, {}, 2}}};
    const Dir exifDir{{E{37510, 7, uint32_t(value.size()), value}}};
    const Dir gps{{E{27, 7, uint32_t(value.size()), value}}};
    TExif exif = ReadJpegBlock(Builder::Jpeg(b.Tiff({ifd0, exifDir, gps})));
    EXPECT_EQ(exif.ReadUserComment(), c.text) << c.what;

    // Written in the block's byte order, as readers that take the text's order from the block
    // expect it.
    for (const bool big : {false, true}) {
      exif.BigEndian = big;
      const Parsed p = Parse(WriteTiffPart(exif));
      EXPECT_EQ(p.Find("Exif", 37510)->value, coded(c.text, big)) << c.what;
      EXPECT_EQ(p.Find("GPS", 27)->value, coded(c.text, big)) << c.what;
    }
  }
}

TEST(ExifCarried, AValueTooLargeForTheSegmentIsLeftOutAlone) {
  struct Case {
    const char* what;
    int comment, description, thumbnail;
    bool commentKept, descriptionKept, thumbnailKept;
  };
  const Case cases[] = {
      {"one value too large", 70000, 0, 0, false, false, false},
      {"the thumbnail goes first", 40000, 0, 30000, true, false, false},
      {"the largest value next, the smaller one stays", 40000, 30000, 0, false, true, false},
      {"everything fits", 20000, 20000, 20000, true, true, true},
  };
  for (const Case& c : cases) {
    TExif exif;
    exif.SetValue(u"Make", u"X");
    exif.SetValue(u"Artist", u"A");
    if (c.comment) exif.WriteUserComment(WideString(size_t(c.comment), u'c'));
    if (c.description) exif.SetValue(u"ImageDescription", WideString(size_t(c.description), u'd'));
    TEXIFThumbnail thumbnail;
    if (c.thumbnail) {
      thumbnail.ThumbnailImage().WriteBytes(Bytes(size_t(c.thumbnail), 0x55));
      thumbnail.TagData().Add(u"JpegInterchangeFormat=0");
      thumbnail.TagData().Add(u"JpegInterchangeFormatLength=" + IntToStr(c.thumbnail));
      thumbnail.SetIFDCount(2);
      exif.HasThumbnail = true;
    }
    TMemoryStream out;
    const int64_t size = exif.GetOutputWithin(out, thumbnail, 65533);
    ASSERT_GT(size, 0) << c.what;
    EXPECT_LE(size, 65533) << c.what;
    const Parsed p = Parse(Bytes(out.Bytes().begin() + 6, out.Bytes().end()));
    EXPECT_NE(p.Find("IFD0", 271), nullptr) << c.what;
    EXPECT_NE(p.Find("IFD0", 315), nullptr) << c.what;
    EXPECT_NE(p.Find("Exif", 36864), nullptr) << c.what;
    EXPECT_EQ(p.Find("Exif", 37510) != nullptr, c.commentKept) << c.what;
    EXPECT_EQ(p.Find("IFD0", 270) != nullptr, c.descriptionKept) << c.what;
    EXPECT_EQ(p.dirs.count("IFD1") > 0, c.thumbnailKept) << c.what;
    EXPECT_EQ(exif.HasThumbnail, c.thumbnailKept) << c.what;
  }
}

TEST(ExifCarried, ValuesOfMoreThan16384ItemsAreReadBack) {
  TExif exif;
  const WideString comment(20000, u'z'), title(9000, u'\u00e9');
  exif.WriteUserComment(comment);
  exif.WriteXPInfo(u"XPTitle", title);
  TMemoryStream out;
  exif.GetOutput(out, false);
  const Parsed p = Parse(Bytes(out.Bytes().begin() + 6, out.Bytes().end()));
  EXPECT_EQ(p.Find("Exif", 37510)->count, 20008u);
  EXPECT_EQ(p.Find("IFD0", 40091)->count, 18000u);
  TExif back = ReadJpegBlock(out.Bytes());
  EXPECT_EQ(back.ReadUserComment(), comment);
  EXPECT_EQ(back.ReadXPInfo(u"XPTitle"), title);
}

TEST(ExifCarried, ThousandsOfEntriesAreCarriedOnceEach) {
  // A directory of 5,000 different tags and 3,000 entries of one more tag.
  std::vector<E> entries;
  for (uint32_t i = 0; i < 5000; ++i) entries.push_back(E{uint16_t(0xB000 + i), 3, 1, kLE.Shorts({i})});
  for (uint32_t i = 0; i < 3000; ++i) entries.push_back(E{0xA999, 3, 1, kLE.Shorts({i})});
  const Dir ifd0{{E{34665, 4, 1, {}, 1}}};
  TExif exif = ReadJpegBlock(Builder::Jpeg(kLE.Tiff({ifd0, Dir{entries}})));
  EXPECT_EQ(exif.RawEntries().size(), 8000u);
  TEXIFThumbnail none;
  TMemoryStream out;
  ASSERT_GT(exif.GetOutputWithin(out, none, 65533), 0);
  const Parsed p = Parse(Bytes(out.Bytes().begin() + 6, out.Bytes().end()));
  ASSERT_EQ(p.dirs.at("Exif").size(), 5001u);
  EXPECT_EQ(p.Find("Exif", 0xA999)->value, kLE.Shorts({0}));  // the first of them
  EXPECT_EQ(p.Find("Exif", 0xB000 + 4999)->value, kLE.Shorts({4999}));
}
