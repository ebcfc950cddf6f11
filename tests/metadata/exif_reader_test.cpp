/*
 * Checks how TExif::ReadFromStream turns an Exif block into "Name=value" lines, using blocks the
 * fixture's Builder makes in either byte order. Read wraps a block in a TBEMemoryStream and
 * collects the lines for one of three forms: a JPEG block that starts with the "Exif" identifier,
 * a PNG block that starts at the TIFF header, or a TIFF page directory read at a position and byte
 * order the caller gives. ReadThumb does the same in thumbnail mode and also reports what a
 * TEXIFThumbnail record received. Each test compares the lines in the order the reader emits them,
 * covering value types, refused headers, directory pointers, thumbnails and damaged blocks.
 */
#include <gtest/gtest.h>

#include "metadata/exif.h"
#include "platform/core/strings.h"
#include "tests/metadata/exif_fixture.h"

using namespace vl;
using exiftest::Builder;
using exiftest::Bytes;
using exiftest::Dir;
using exiftest::E;

namespace {

// Picks which of the two form flags Read passes to ReadFromStream; JPEG sets neither.
enum class Kind { JPEG, PNG, TIFF };

// What one read yields: whether the header was accepted, and the record's lines in order.
struct Result {
  bool isExif = false;
  std::vector<WideString> lines;
};

// The byte order and start position are set on the stream before reading. The JPEG cases read
// big-endian blocks with the little-endian default, so only the TIFF form depends on these two
// arguments.
Result Read(const Bytes& block, Kind kind, bool bigEndianForTiff = false, int64_t tiffPos = 0) {
  TExif exif;
  TBEMemoryStream s(block);
  s.IsBigEndian = bigEndianForTiff;
  s.SetPosition(tiffPos);
  Result r;
  // The third argument is true only for the TIFF form, and the fourth only for PNG.
  exif.ReadFromStream(s, r.isExif, kind == Kind::TIFF, kind == Kind::PNG);
  for (int i = 0; i < exif.Count(); ++i) r.lines.push_back(exif.ExifData().GetItem(i));
  return r;
}

// Joins the lines as UTF-8 with "; " so that a failed comparison prints what was read.
std::string Show(const std::vector<WideString>& lines) {
  std::string s;
  for (const auto& l : lines) s += U8(l) + "; ";
  return s;
}

// The flag selects big-endian order for every number the builder writes.
const Builder LE(false), BE(true);

// The value text of n BYTE items 7.
WideString Sevens(int n) {
  // Sevens(3) is "7,7,7": a comma goes before every item but the first, which matches the decimal
  // form the reader gives BYTE values.
  WideString s;
  for (int i = 0; i < n; ++i) s += i ? u",7" : u"7";
  return s;
}

// An IFD0 holding the Exif pointer (to directory 1) and the given IFD0 entries before it.
std::vector<Dir> WithExif(std::vector<E> ifd0, std::vector<E> exifDir) {
  // Adds tag 34665 as a LONG of count 1 after the caller's entries, so their lines come first. The
  // last field names directory 1, which is the Exif directory returned second.
  ifd0.push_back(E{34665, 4, 1, {}, 1});
  return {Dir{ifd0}, Dir{exifDir}};
}

}  // namespace

TEST(ExifReader, DirectoryAndValueForms) {
  // Filled with 7 so that the expected text is Sevens of the same count.
  Bytes big16384(16384, 7), big16385(16385, 7);
  struct Case {
    const char* what;
    Bytes block;
    Kind kind;
    std::vector<WideString> want;
  };
  // The expected texts show each type's form. BYTE and LONG print as decimal. SHORT and SSHORT
  // print in 16 bits, so 65535 as SSHORT is -1. UNDEFINED, SLONG and DOUBLE print as two-digit hex
  // bytes. RATIONAL and SRATIONAL print as numerator/denominator, with a signed numerator for
  // SRATIONAL, so uint32_t(-5) over 2 reads -5/2.
  const Case cases[] = {
      {"big-endian BYTE in the entry (GPS directory)",
       Builder::Jpeg(BE.Tiff({Dir{{E{34853, 4, 1, {}, 1}}}, Dir{{E{0, 1, 4, {2, 2, 0, 0}}}}})), Kind::JPEG,
       {u"GPSVersionID=2,2,0,0"}},
      {"little-endian BYTE in the entry",
       Builder::Jpeg(LE.Tiff({Dir{{E{34853, 4, 1, {}, 1}}}, Dir{{E{0, 1, 4, {2, 2, 0, 0}}}}})), Kind::JPEG,
       {u"GPSVersionID=2,2,0,0"}},
      {"big-endian SHORT pair", Builder::Jpeg(BE.Tiff({Dir{{E{530, 3, 2, BE.Shorts({1, 2})}}}})), Kind::JPEG,
       {u"YCbCrSubSampling=1,2"}},
      {"SHORT values at the offset", Builder::Jpeg(LE.Tiff({Dir{{E{258, 3, 3, LE.Shorts({8, 8, 65535})}}}})),
       Kind::JPEG, {u"BitsPerSample=8,8,65535"}},
      {"ASCII in the entry of the GPS directory",
       Builder::Jpeg(BE.Tiff({Dir{{E{34853, 4, 1, {}, 1}}}, Dir{{E{1, 2, 2, {'N', 0}}}}})), Kind::JPEG,
       {u"GPSLatitudeRef=N"}},
      {"ASCII at the offset, UTF-8, inner zeros dropped",
       Builder::Jpeg(LE.Tiff({Dir{{E{271, 2, 9, {'C', 0xC3, 0xA9, 0, 'n', 0, 0, 0, 0}}}}})), Kind::JPEG,
       {u"Make=C\u00e9n"}},
      {"ASCII that is no UTF-8 reads as ANSI", Builder::Jpeg(LE.Tiff({Dir{{E{272, 2, 6, {'c', 'a', 'f', 0xE9, '!', 0}}}}})),
       Kind::JPEG, {u"Model=caf\u00e9!"}},
      {"RATIONAL and SRATIONAL",
       Builder::Jpeg(LE.Tiff(WithExif({E{282, 5, 1, LE.Rationals({{72, 1}})}},
                                      {E{37380, 10, 1, LE.Rationals({{uint32_t(-1), 3}})}}))),
       Kind::JPEG, {u"XResolution=72/1", u"ExposureBiasValue=-1/3"}},
      {"big-endian SRATIONAL", Builder::Jpeg(BE.Tiff(WithExif({}, {E{37377, 10, 1, BE.Rationals({{uint32_t(-5), 2}})}}))),
       Kind::JPEG, {u"ShutterSpeedValue=-5/2"}},
      {"UNDEFINED in the entry", Builder::Jpeg(LE.Tiff(WithExif({}, {E{36864, 7, 4, {'0', '2', '2', '0'}}}))), Kind::JPEG,
       {u"ExifVersion=30,32,32,30"}},
      {"LONG and SSHORT",
       Builder::Jpeg(LE.Tiff(WithExif({E{513, 4, 1, LE.U32(4000000000u)}}, {E{34858, 8, 1, LE.Shorts({65535})}}))),
       Kind::JPEG, {u"JpegInterchangeFormat=4000000000", u"TimeZoneOffset=-1"}},
      {"SLONG and DOUBLE are read whole as bytes",
       Builder::Jpeg(LE.Tiff({Dir{{E{274, 9, 1, LE.U32(1)}, E{283, 12, 1, {1, 2, 3, 4, 5, 6, 7, 8}}}}})), Kind::JPEG,
       {u"Orientation=01,00,00,00", u"YResolution=01,02,03,04,05,06,07,08"}},
      {"unknown tags and the interoperability pointer give no line",
       Builder::Jpeg(LE.Tiff({Dir{{E{40965, 4, 1, LE.U32(0)}, E{700, 1, 1, {1}}, E{271, 2, 2, {'X', 0}}}}})), Kind::JPEG,
       {u"Make=X"}},
      {"count 0 gives no line", Builder::Jpeg(LE.Tiff({Dir{{E{274, 3, 0, {}}}}})), Kind::JPEG, {}},
      {"counts of 16,384 and more are read (a writer writes them)",
       Builder::Jpeg(LE.Tiff({Dir{{E{40092, 1, 16385, big16385}, E{40091, 1, 16384, big16384}}}})), Kind::JPEG,
       {u"XPComments=" + Sevens(16385), u"XPTitle=" + Sevens(16384)}},
      {"GPS pointer without Exif pointer",
       Builder::Jpeg(LE.Tiff({Dir{{E{271, 2, 2, {'A', 0}}, E{34853, 4, 1, {}, 1}}}, Dir{{E{29, 2, 11, Builder::Text("2024:01:02")}}}})),
       Kind::JPEG, {u"Make=A", u"GPSDateStamp=2024:01:02"}},
      {"a tag in two directories gives two lines",
       Builder::Jpeg(LE.Tiff(WithExif({E{271, 2, 2, {'A', 0}}}, {E{271, 2, 2, {'B', 0}}}))), Kind::JPEG,
       {u"Make=A", u"Make=B"}},
      {"the Exif directory may hold the GPS pointer",
       Builder::Jpeg(LE.Tiff({Dir{{E{34665, 4, 1, {}, 1}}}, Dir{{E{34853, 4, 1, {}, 2}, E{41729, 7, 1, {1}}}},
                              Dir{{E{5, 1, 1, {1}}}}})),
       Kind::JPEG, {u"SceneType=01", u"GPSAltitudeRef=1"}},
      {"an empty Exif directory does not hide the GPS directory",
       Builder::Jpeg(LE.Tiff({Dir{{E{34665, 4, 1, {}, 1}, E{34853, 4, 1, {}, 2}}}, Dir{}, Dir{{E{5, 1, 1, {0}}}}})),
       Kind::JPEG, {u"GPSAltitudeRef=0"}},
      {"PNG: no Exif identifier", LE.Tiff({Dir{{E{274, 3, 1, LE.Shorts({6})}, E{271, 2, 2, {'Z', 0}}}}}), Kind::PNG,
       {u"Orientation=6", u"Make=Z"}},
      {"PNG: a JPEG block is no PNG block", Builder::Jpeg(LE.Tiff({Dir{{E{274, 3, 1, LE.Shorts({6})}, E{271, 2, 2, {'Z', 0}}}}})),
       Kind::PNG, {}},
  };
  for (const Case& c : cases) {
    const Result r = Read(c.block, c.kind);
    // The PNG cases skip the isExif check, because one of them reads a JPEG block in the PNG form
    // and yields nothing.
    EXPECT_TRUE(r.isExif || c.kind == Kind::PNG) << c.what;
    // The lines must match element by element, so their order counts.
    EXPECT_EQ(r.lines, c.want) << c.what << ": " << Show(r.lines);
  }
}

TEST(ExifReader, RefusedHeaders) {
  // A block that reads, so each broken copy below differs from an accepted block only in the bytes
  // it changes.
  const Bytes good = Builder::Jpeg(LE.Tiff({Dir{{E{274, 3, 1, LE.Shorts({6})}, E{271, 2, 2, {'Z', 0}}}}}));
  ASSERT_TRUE(Read(good, Kind::JPEG).isExif);
  Bytes oneZero = good;  // "Exif", one zero byte, then the header
  // Shifts every byte from index 6 one place left. This leaves one zero after "Exif", so the
  // byte-order mark falls at index 5; the last byte ends up doubled.
  for (size_t i = 5; i + 1 < oneZero.size(); ++i) oneZero[i] = oneZero[i + 1];
  Bytes magic43 = good;
  // Index 8 is the first byte of the 42 that follows the two byte-order bytes at 6 and 7.
  magic43[8] = 43;
  Bytes badMark = good;
  // "IM" is neither of the two byte-order marks TIFF allows.
  badMark[6] = 'I', badMark[7] = 'M';
  Bytes tiny = good;
  // Nineteen bytes hold the identifier, the header, the entry count and three bytes of the first
  // entry. This is refused as not Exif, unlike the 35-byte cut block in
  // MalformedBlocksKeepTheGoodLines.
  tiny.resize(19);
  // Each variant must be refused and must give no lines.
  for (const Bytes* b : {&oneZero, &magic43, &badMark, &tiny}) {
    const Result r = Read(*b, Kind::JPEG);
    EXPECT_FALSE(r.isExif);
    EXPECT_TRUE(r.lines.empty());
  }
}

TEST(ExifReader, PngHonoursTheHeaderOffset) {
  // IFD0 at 20, twelve bytes of padding before it that would read as a directory of 0x4141 entries.
  Bytes tiff = LE.Tiff({Dir{{E{274, 3, 1, LE.Shorts({3})}}}}, {}, 20);
  // Since 8 + 12 = 20, only a reader that follows the header's offset finds the Orientation entry.
  tiff.insert(tiff.begin() + 8, 12, 0x41);
  // A PNG block counts as Exif without any identifier.
  const Result r = Read(tiff, Kind::PNG);
  EXPECT_TRUE(r.isExif);
  EXPECT_EQ(r.lines, (std::vector<WideString>{u"Orientation=3"}));
  // An IFD0 offset of 0 names no directory: the header is not read as one.
  const Result none = Read(LE.Tiff({Dir{{E{274, 3, 1, LE.Shorts({3})}}}}, {}, 0), Kind::PNG);
  // The header alone is accepted even though no directory is read.
  EXPECT_TRUE(none.isExif);
  EXPECT_EQ(none.lines, std::vector<WideString>{}) << Show(none.lines);
}

TEST(ExifReader, TiffPageForm) {
  // A TIFF file whose page directory (at 8) holds its own tags and the Exif pointer; offsets are
  // file offsets and the byte order is the caller's.
  for (const Builder* b : {&LE, &BE}) {
    const Bytes file = b->Tiff(WithExif({E{256, 3, 1, b->Shorts({10})}}, {E{33434, 5, 1, b->Rationals({{1, 250}})}}));
    // The builder puts the first directory at 8, so the stream starts there, in the byte order of
    // the builder in use.
    const Result r = Read(file, Kind::TIFF, b == &BE, 8);
    EXPECT_TRUE(r.isExif);
    // ImageWidth comes from the page directory and ExposureTime from the Exif directory, in both
    // byte orders.
    EXPECT_EQ(r.lines, (std::vector<WideString>{u"ImageWidth=10", u"ExposureTime=1/250"}));
  }
}

namespace {

// What a thumbnail-mode read leaves behind: HasThumbnail, the thumbnail record's directory count,
// its tag lines and image bytes, and how many lines the main record kept.
struct Thumb {
  bool has = false;
  int ifdCount = 0;
  std::vector<WideString> tagData;
  Bytes image;
  int lines = 0;
};

// thumbnailMode sets ReadingThumbnail before the read, and ReadFromStream gets the thumbnail
// record as its last argument.
Thumb ReadThumb(const Bytes& block, bool thumbnailMode = true) {
  TExif exif;
  exif.ReadingThumbnail = thumbnailMode;
  TEXIFThumbnail t;
  t.TagData().Add(u"Stale=1");  // every read clears the record first
  TBEMemoryStream s(block);
  bool isExif = false;
  exif.ReadFromStream(s, isExif, false, t);
  Thumb r;
  r.has = exif.HasThumbnail;
  r.ifdCount = t.IFDCount();
  for (int i = 0; i < t.TagData().Count(); ++i) r.tagData.push_back(t.TagData().GetItem(i));
  r.image = t.ThumbnailImage().Bytes();
  r.lines = exif.Count();
  return r;
}

}  // namespace

TEST(ExifReader, ThumbnailMode) {
  // The smallest JPEG shape: a start marker, three bytes and an end marker, 7 bytes in all. That
  // is the length the first case writes.
  const Bytes jpeg{0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
  // Builds IFD0 with Make and a next-directory index of 1. IFD1 holds Compression, XResolution,
  // the JPEG offset entry, the unknown tag 999 and, when asked, a length entry holding
  // lengthValue. The jpeg is the only blob.
  const auto ifd1 = [&](bool withLength, uint32_t lengthValue) {
    Dir d{{E{259, 3, 1, LE.Shorts({6})}, E{282, 5, 1, LE.Rationals({{72, 1}})}, E{513, 4, 1, {}, -1, 0}, E{999, 1, 1, {1}}}};
    // Ties the offset entry to blob 0, the jpeg passed to Tiff.
    d.entries[2].blob = 0;
    if (withLength) d.entries.push_back(E{514, 4, 1, LE.U32(lengthValue)});
    return Builder::Jpeg(LE.Tiff({Dir{{E{271, 2, 2, {'A', 0}}}, 1}, d}, {jpeg}));
  };

  const Thumb t = ReadThumb(ifd1(true, uint32_t(jpeg.size())));
  EXPECT_TRUE(t.has);
  // Five entries are counted, the unknown tag 999 among them, although only four tag lines are
  // kept.
  EXPECT_EQ(t.ifdCount, 5);
  EXPECT_EQ(t.tagData, (std::vector<WideString>{u"Compression=6", u"XResolution=72/1", u"JpegInterchangeFormat=0",
                                                u"JpegInterchangeFormatLength=7"}));
  EXPECT_EQ(t.image, jpeg);
  EXPECT_EQ(t.lines, 0);  // IFD0's values are not read in thumbnail mode

  // Without a length entry the thumbnail is still flagged, but no image bytes are copied.
  const Thumb noLength = ReadThumb(ifd1(false, 0));
  EXPECT_TRUE(noLength.has);
  EXPECT_TRUE(noLength.image.empty());

  const Thumb pastEnd = ReadThumb(ifd1(true, 100000));  // dropped, not read past the block
  EXPECT_FALSE(pastEnd.has);
  EXPECT_TRUE(pastEnd.image.empty());

  // The offset plus 0xFFFFFFFF goes past 2^32; the read gives no thumbnail.
  const Thumb wrapped = ReadThumb(ifd1(true, 0xFFFFFFFF));
  EXPECT_FALSE(wrapped.has);

  // In normal mode the stale line is still cleared from the thumbnail record, IFD1 gives nothing,
  // and IFD0's Make is the one line.
  const Thumb normalMode = ReadThumb(ifd1(true, uint32_t(jpeg.size())), false);
  EXPECT_FALSE(normalMode.has);
  EXPECT_EQ(normalMode.ifdCount, 0);
  EXPECT_TRUE(normalMode.tagData.empty());
  EXPECT_EQ(normalMode.lines, 1);
}

// Hostile blocks: every one must read without touching memory outside the block (the sanitizer
// build checks that), end, and keep the lines that were good. Every header is sound, so each is
// EXIF; in thumbnail mode nothing of IFD0 is kept and, as no IFD0 names a next directory, there
// is no thumbnail.
TEST(ExifReader, MalformedBlocksKeepTheGoodLines) {
  // The Make entry each case carries; its line must survive the damage beside it.
  const E make{271, 2, 2, {'A', 0}};
  struct Case {
    const char* what;
    Bytes block;
    std::vector<WideString> want;
  };
  // In the cases that pass true, the number after it is the offset or pointer the case name
  // describes. The IFD0 case gives no line at all. The loop cases show that each directory is read
  // once, so Make and SceneType each appear once.
  const Case cases[] = {
      {"value offset near 4 GiB", Builder::Jpeg(LE.Tiff({Dir{{E{282, 5, 1, {}, -1, -1, true, 0xFFFFFFFC}, make}}})),
       {u"Make=A"}},
      {"ASCII offset that wraps with its length",
       Builder::Jpeg(LE.Tiff({Dir{{E{272, 2, 0x10, {}, -1, -1, true, 0xFFFFFFF8}, make}}})), {u"Make=A"}},
      {"huge count of an inline type", Builder::Jpeg(LE.Tiff({Dir{{E{40091, 1, 0xFFFFFFFF, {1, 2, 3, 4}}, make}}})),
       {u"Make=A"}},
      {"ASCII count 0xFFFFFFFF", Builder::Jpeg(LE.Tiff({Dir{{E{272, 2, 0xFFFFFFFF, {}, -1, -1, true, 8}, make}}})),
       {u"Make=A"}},
      {"Exif pointer near 4 GiB",
       Builder::Jpeg(LE.Tiff({Dir{{make, E{34665, 4, 1, {}, -1, -1, true, 0xFFFFFFFA}}}})), {u"Make=A"}},
      {"GPS pointer past the end", Builder::Jpeg(LE.Tiff({Dir{{make, E{34853, 4, 1, {}, -1, -1, true, 5000}}}})),
       {u"Make=A"}},
      {"IFD0 offset near 4 GiB", Builder::Jpeg(LE.Tiff({Dir{{make}}}, {}, 0xFFFFFFFF)), {}},
      {"pointer loop back to IFD0", Builder::Jpeg(LE.Tiff({Dir{{make, E{34665, 4, 1, {}, 0}, E{34853, 4, 1, {}, 0}}}})),
       {u"Make=A"}},
      {"Exif and GPS pointers at one directory",
       Builder::Jpeg(LE.Tiff({Dir{{make, E{34665, 4, 1, {}, 1}, E{34853, 4, 1, {}, 1}}}, Dir{{E{41729, 7, 1, {1}}}}})),
       {u"Make=A", u"SceneType=01"}},
      {"Exif pointer back to IFD0, GPS after it",
       Builder::Jpeg(LE.Tiff({Dir{{make, E{34665, 4, 1, {}, 0}, E{34853, 4, 1, {}, 1}}}, Dir{{E{1, 2, 2, {'N', 0}}}}})),
       {u"Make=A", u"GPSLatitudeRef=N"}},
      {"entry count beyond the block", [&] {
         Bytes b = Builder::Jpeg(LE.Tiff({Dir{{make, E{272, 2, 2, {'B', 0}}}, -1, 0, true}}));
         // Bytes 14 and 15 are IFD0's entry count, right after the 6-byte identifier and the
         // 8-byte header.
         b[14] = 0xFF, b[15] = 0xFF;  // 65535 entries claimed, two present
         return b;
       }(),
       {u"Make=A", u"Model=B"}},
      {"directory cut inside an entry", [&] {
         Bytes b = Builder::Jpeg(LE.Tiff({Dir{{make, E{272, 2, 2, {'B', 0}}}}}));
         // 6 + 8 + 2 + 12 + 7 = 35 bytes keep the count, the whole Make entry and 7 of Model's 12
         // bytes, so only Make is read.
         b.resize(6 + 8 + 2 + 12 + 7);
         return b;
       }(),
       {u"Make=A"}},
  };
  for (const Case& c : cases) {
    // Every case runs in both modes; thumbnail mode keeps no lines.
    for (bool thumbnailMode : {false, true}) {
      TExif exif;
      exif.ReadingThumbnail = thumbnailMode;
      TBEMemoryStream s(c.block);
      bool isExif = false;
      TEXIFThumbnail t;
      exif.ReadFromStream(s, isExif, false, t);
      EXPECT_TRUE(isExif) << c.what;
      std::vector<WideString> lines;
      for (int i = 0; i < exif.Count(); ++i) lines.push_back(exif.ExifData().GetItem(i));
      EXPECT_EQ(lines, thumbnailMode ? std::vector<WideString>{} : c.want) << c.what << ": " << Show(lines);
      EXPECT_FALSE(exif.HasThumbnail) << c.what;
      EXPECT_EQ(t.ThumbnailImage().Size(), 0) << c.what;
    }
  }

  // IFD1 that points at itself, with a huge count of rationals, in thumbnail mode.
  Dir ifd1{{E{282, 5, 0x20000000, {}, -1, -1, true, 8}, E{513, 4, 1, {}, -1, -1, true, 0xFFFFFFF0},
            E{514, 4, 1, {0xFF, 0xFF, 0, 0}}}};
  // Setting next to 1 makes IFD1 name itself as the following directory.
  ifd1.next = 1;
  const Thumb t = ReadThumb(Builder::Jpeg(LE.Tiff({Dir{{make}, 1}, ifd1})));
  EXPECT_FALSE(t.has);
  EXPECT_TRUE(t.image.empty());
}

// Values never overlap in a block a camera or program writes, so together they are never larger
// than the block. A hostile block points hundreds of entries at the same 1,000 bytes: at most as
// many of them are read as the block could hold side by side, and the entries with values of
// their own are still read.
TEST(ExifReader, EntriesSharingOneValueReadNoMoreThanTheBlockHolds) {
  // The one 1000-byte value that every sharing entry points at.
  const Bytes value(1000, 0x41);
  // Make fits inside its entry, so tag 0xC4A5's own 1000 bytes are the one blob, placed after the
  // directory.
  Dir ifd0{{E{271, 2, 2, {'A', 0}}, E{0xC4A5, 7, 1000, value}}};
  // The value of the second entry starts after the directory: header 8, count 2, 12 per entry
  // and the next-directory field 4.
  const uint32_t entries = 500;
  // With 500 entries this is 8 + 2 + 12 × 502 + 4 = 6038, where the 502 counts Make and 0xC4A5 as
  // well.
  const uint32_t valueAt = 8 + 2 + 12 * (entries + 2) + 4;
  ifd0.entries.push_back(E{270, 7, 1000, {}, -1, -1, true, valueAt});  // a table tag, as text
  // Tags 0xC501 to 0xC5F3 complete the 500 sharing entries; each has an unknown code and the same
  // offset.
  for (uint32_t i = 1; i < entries; ++i) ifd0.entries.push_back(E{uint16_t(0xC500 + i), 7, 1000, {}, -1, -1, true, valueAt});
  const Bytes block = Builder::Jpeg(LE.Tiff({ifd0}));
  // 6 + 6038 + 1000 = 7044 bytes, so the shared value is the block's last 1000 bytes.
  ASSERT_EQ(block.size(), 6 + valueAt + 1000);

  TExif exif;
  TBEMemoryStream s(block);
  bool isExif = false;
  exif.ReadFromStream(s, isExif, false);
  EXPECT_TRUE(isExif);
  EXPECT_EQ(exif.ExifData().GetItem(0), u"Make=A");
  // Counts every value the reader took: the raw entries plus the lines, leaving out the Make line.
  const size_t read = exif.RawEntries().size() + size_t(exif.Count() - 1);
  EXPECT_GE(read, 1u);
  // With 7044 bytes, at most 7 values of 1000 bytes may be read.
  EXPECT_LE(read * 1000, block.size());
}
