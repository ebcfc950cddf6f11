// The page encoder and the page writer: exact byte layouts, the pixel classes, the metadata
// tags, multi-strip pages copied from files, and the page list and page insertion.
#include <gtest/gtest.h>

#include <map>

#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "platform/core/exceptions.h"
#include "tests/documents/tiff/tiff_builder.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/support/round_trip_testing.h"
#include "tests/support/testing.h"

using namespace vl;
using vltest::TiffBytes;

namespace {

uint32_t U32(const TiffBytes& f, size_t at) { return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24; }
uint16_t U16(const TiffBytes& f, size_t at) { return uint16_t(f[at] | f[at + 1] << 8); }

struct Field {
  uint16_t type;
  uint32_t count;
  uint32_t value;  // the value field as a LONG
  size_t at;       // where the value field is
};

// The entries of the directory at `ifd` of a little-endian file, by tag, in file order.
std::vector<std::pair<uint16_t, Field>> Directory(const TiffBytes& f, uint32_t ifd) {
  std::vector<std::pair<uint16_t, Field>> out;
  const uint16_t n = U16(f, ifd);
  for (uint16_t i = 0; i < n; ++i) {
    const size_t at = ifd + 2 + 12 * size_t(i);
    out.push_back({U16(f, at), {U16(f, at + 2), U32(f, at + 4), U32(f, at + 8), at + 8}});
  }
  return out;
}
std::map<uint16_t, Field> Tags(const TiffBytes& f, uint32_t ifd) {
  std::map<uint16_t, Field> m;
  for (auto& [tag, field] : Directory(f, ifd)) m[tag] = field;
  return m;
}

TiffBytes Save(const TTIFImage& page) {
  TMemoryStream s;
  page.SaveToStream(s);
  return s.Bytes();
}

TBitmap Bilevel(int w, int h, std::vector<TRGBQuad> palette = {{0, 0, 0, 0}, {255, 255, 255, 0}}) {
  TBitmap b(w, h, pf1bit);
  b.SetColorTable(palette);
  return b;
}

}  // namespace

TEST(TiffWriter, OneByOneBilevelPageByteForByte) {
  TBitmap b = Bilevel(1, 1);
  b.ScanLine(0)[0] = 0x80;  // white
  TTIFImage page;
  page.Assign(b);
  const TiffBytes file = Save(page);
  TiffBytes expected = {'I', 'I', 42, 0, 8, 0, 0, 0, 13, 0};
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    for (uint32_t v : {uint32_t(tag) | uint32_t(type) << 16, count, value})
      for (int i = 0; i < 4; ++i) expected.push_back(uint8_t(v >> (8 * i)));
  };
  // The directory ends at 8 + 2 + 13 x 12 + 4 = 170: the strip, a zero byte, then the rationals
  // on word boundaries, as TIFF asks of every offset: at 172 and 180.
  entry(256, 4, 1, 1);
  entry(257, 4, 1, 1);
  entry(258, 3, 1, 1);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 1);  // BlackIsZero without Group 4
  entry(266, 3, 1, 1);
  entry(273, 4, 1, 170);
  entry(277, 3, 1, 1);
  entry(278, 4, 1, 1);
  entry(279, 4, 1, 1);
  entry(282, 5, 1, 172);
  entry(283, 5, 1, 180);
  entry(296, 3, 1, 2);
  for (int i = 0; i < 4; ++i) expected.push_back(0);
  expected.push_back(0x80);
  expected.push_back(0);
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 8; ++i) expected.push_back(i == 4 ? 0xE8 : i == 5 ? 0x03 : 0);
  EXPECT_EQ(file, expected);
  EXPECT_EQ(file.size(), 188u);
}

TEST(TiffWriter, PixelClassesOfTheEncoder) {
  // 3 x 2 RGB: three samples, red green blue order, 18 bytes.
  TBitmap rgb(3, 2, pf24bit);
  rgb.SetPixelColor(0, 0, 0x0000FF);
  TTIFImage colour;
  colour.Assign(rgb);
  EXPECT_EQ(colour.Mode, 3);
  EXPECT_EQ(colour.PhotoInterp, 2);
  EXPECT_EQ(colour.BitsPerSampleCount, 3u);
  EXPECT_EQ(colour.ImageDataStripSize[1], 18);
  EXPECT_EQ((TiffBytes(colour.ImageData.Bytes().begin(), colour.ImageData.Bytes().begin() + 3)), (TiffBytes{255, 0, 0}));
  const auto tags = Tags(Save(colour), 8);
  const TiffBytes file = Save(colour);
  EXPECT_EQ(tags.at(258).count, 3u);
  EXPECT_EQ(U16(file, tags.at(258).value), 8);
  EXPECT_EQ(U16(file, tags.at(258).value + 4), 8);

  // Two colours other than black and white: a palette page of 4 bits with a 16-entry map.
  TBitmap two = Bilevel(3, 1, {{0, 0, 255, 0}, {0, 255, 1, 0}});
  two.ScanLine(0)[0] = 0x40;
  TTIFImage pal;
  pal.Assign(two);
  EXPECT_EQ(pal.Mode, 2);
  EXPECT_EQ(pal.BitsPerSample[1], 4);
  EXPECT_EQ(pal.ImageDataStripSize[0], 96);
  const auto& d = pal.ImageData.Bytes();
  EXPECT_EQ(U16(d, 0), 65535);         // red of entry 0
  EXPECT_EQ(U16(d, 2), 257);           // red of entry 1
  EXPECT_EQ(U16(d, 32 + 2), 65535);    // green of entry 1
  EXPECT_EQ(U16(d, 64 + 2), 0);        // blue of entry 1
  EXPECT_EQ((TiffBytes(d.begin() + 96, d.end())), (TiffBytes{0x01, 0x00}));

  // Photometric of a bilevel page follows the compression; a white-first palette keeps its look.
  TBitmap bw = Bilevel(8, 1);
  bw.ScanLine(0)[0] = 0xF0;
  for (uint16_t c : {1, 32773, 4}) {
    TTIFImage p;
    p.Compression = c;
    p.Assign(bw);
    EXPECT_EQ(p.PhotoInterp, c == 4 ? 0 : 1) << c;
  }
  TBitmap whiteFirst = Bilevel(8, 1, {{255, 255, 255, 0}, {0, 0, 0, 0}});
  whiteFirst.ScanLine(0)[0] = 0x0F;  // shows the same as bw
  TTIFImage inverted;
  inverted.Assign(whiteFirst);
  EXPECT_EQ(inverted.ImageData.Bytes()[0], 0xF0);

  // Grey palettes write their grey values; one entry off grey makes a palette page.
  TBitmap grey(2, 1, pf8bit);
  std::vector<TRGBQuad> greys(256);
  for (int i = 0; i < 256; ++i) greys[size_t(i)] = {uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i), 0};
  grey.SetColorTable(greys);
  grey.ScanLine(0)[0] = 0;
  grey.ScanLine(0)[1] = 200;
  TTIFImage g;
  g.Assign(grey);
  EXPECT_EQ(g.PhotoInterp, 1);
  EXPECT_EQ(g.ImageData.Bytes(), (TiffBytes{255, 55}));
  greys[9].Red = 1;
  grey.SetColorTable(greys);
  TTIFImage notGrey;
  notGrey.Assign(grey);
  EXPECT_EQ(notGrey.PhotoInterp, 3);

  // Group 4 of a picture that is not black and white falls back to no compression.
  TTIFImage fallback;
  fallback.Compression = 4;
  fallback.Assign(rgb);
  EXPECT_EQ(fallback.Compression, 1);
  // PackBits codes each row apart: a one-colour 8-bit row of 4 gives one run per row.
  TBitmap flat(4, 3, pf8bit);
  flat.SetColorTable(greys);
  TTIFImage packed;
  packed.Compression = 32773;
  packed.Assign(flat);
  EXPECT_EQ(packed.ImageDataStripSize[1], 6);
  // Anything other than a bitmap leaves the page as it was.
  TTIFImage other;
  packed.Assign(other);
  EXPECT_EQ(packed.ImageWidth, 4u);
}

TEST(TiffWriter, RoundTripOfEveryPixelClassAndCompression) {
  std::vector<TRGBQuad> ramp, inverted, levels;
  for (int i = 0; i < 256; ++i) {
    ramp.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 0});
    inverted.push_back({uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i), 0});
  }
  for (int i = 0; i < 16; ++i) levels.push_back({uint8_t(17 * i), uint8_t(17 * i), uint8_t(17 * i), 0});
  const auto with = [](TBitmap b, const std::vector<TRGBQuad>& palette) {
    b.SetColorTable(palette);
    return b;
  };
  const TBitmap bilevel = with(vltest::PatternBitmap(21, 6, pf1bit), {{0, 0, 0, 0}, {255, 255, 255, 0}});
  // What each reads back as follows from the pixel class the encoder chose: bilevel 1 bit,
  // greyscale 4 or 8 bits with a grey ramp, palette 4 or 8 bits (a 1-bit palette widened to 4),
  // RGB 24 bits.
  const struct {
    const char* name;
    TBitmap bitmap;
    std::vector<uint16_t> compressions;
    uint16_t mode;
    vltest::PictureMatch match;
  } cases[] = {
      {"rgb", vltest::PatternBitmap(21, 6, pf24bit), {1, 32773}, 3, vltest::Exactly()},
      {"rgb from 32 bits", vltest::PatternBitmap(21, 6, pf32bit), {1, 32773}, 3, vltest::AtDepth(pf24bit)},
      {"bilevel black first", bilevel, {1, 32773, 4}, 0, vltest::Exactly()},
      {"bilevel white first", with(bilevel, {{255, 255, 255, 0}, {0, 0, 0, 0}}), {1, 32773, 4}, 0, {}},
      {"grey ramp", with(vltest::PatternBitmap(21, 6, pf8bit), ramp), {1, 32773}, 1, vltest::Exactly()},
      {"grey inverted", with(vltest::PatternBitmap(21, 6, pf8bit), inverted), {1, 32773}, 1, {}},
      {"grey 4 bits", with(vltest::PatternBitmap(21, 6, pf4bit), levels), {1, 32773}, 1, vltest::Exactly()},
      {"palette 8 bits", vltest::PatternBitmap(21, 6, pf8bit), {1, 32773}, 2, vltest::Exactly()},
      {"palette 4 bits", vltest::PatternBitmap(21, 6, pf4bit), {1, 32773}, 2, vltest::Exactly()},
      {"palette 1 bit", with(bilevel, {{0, 0, 255, 0}, {0, 255, 1, 0}}), {1, 32773}, 2, vltest::AtDepth(pf4bit)},
  };
  for (const auto& c : cases)
    for (uint16_t compression : c.compressions) {
      SCOPED_TRACE(testing::Message() << c.name << ", compression " << compression);
      TTIFImage page, back;
      page.Compression = compression;
      page.Assign(c.bitmap);
      page.XDPI = page.YDPI = 300;
      vltest::RoundTrip(page, back, c.bitmap, c.match);
      EXPECT_EQ(back.Compression, compression);
      EXPECT_EQ(back.Mode, c.mode);
      EXPECT_EQ(back.XDPI, 300);
      EXPECT_EQ(back.YDPI, 300);
    }
}

TEST(TiffWriter, MetadataTagsAndCopiedPages) {
  TTIFImage page;
  page.Assign(TBitmap(2, 2, pf24bit));
  page.XDPI = page.YDPI = 300;
  page.Exif.SetValue(u"Make", u"AB");
  page.Exif.SetValue(u"Model", u"Longer model");
  page.Exif.SetValue(u"Copyright", u"(c) Us");
  page.Exif.SetValue(u"DateTime", u"2024:05:17 09:30:00");
  page.Exif.SetValue(u"ExposureTime", u"1/100");
  page.Exif.ExifData().Add(u"Orientation=up");
  page.XMP.IPTCTitle = u"Title";
  page.FileInfo.HasFileInfo = true;
  page.FileInfo.Headline = u"Headline";
  page.FileInfo.ImageURL = u"http://example.invalid/";
  // A profile names the colour space it describes at byte 16: RGB, as the page's samples are.
  page.ICCProfile.ICCStream.WriteBuffer("ABCDEFGHIJKLMNOPRGB XYZ!", 24);
  page.KeepICCProfile = true;
  const TiffBytes file = Save(page);
  const auto dir = Directory(file, 8);
  for (size_t i = 1; i < dir.size(); ++i) EXPECT_LT(dir[i - 1].first, dir[i].first);
  const auto tags = Tags(file, 8);
  EXPECT_EQ(tags.at(282).value % 2, 0u);
  EXPECT_EQ(U32(file, tags.at(282).value), 300000u);
  EXPECT_EQ(U32(file, tags.at(282).value + 4), 1000u);
  EXPECT_EQ(tags.at(271).count, 3u);  // "AB" and its zero, in the value field
  EXPECT_EQ(file[tags.at(271).at], 'A');
  EXPECT_EQ(tags.at(306).count, 20u);
  EXPECT_FALSE(tags.count(274));  // an Orientation that is no number
  EXPECT_TRUE(tags.count(34665));
  EXPECT_TRUE(tags.count(700));
  EXPECT_TRUE(tags.count(34675));
  // Tag 33723 holds the IPTC datasets alone: it starts with the first dataset marker.
  ASSERT_TRUE(tags.count(33723));
  EXPECT_EQ(file[tags.at(33723).value], 0x1C);
  EXPECT_EQ(tags.at(33723).count * 4 % 4, 0u);
  // Read back: the records as written.
  TTIFImage back;
  back.KeepICCProfile = true;
  vltest::RoundTrip(page, back, TBitmap(2, 2, pf24bit));
  EXPECT_EQ(back.Exif.ValueOf(u"Make"), u"AB");
  EXPECT_EQ(back.Exif.ValueOf(u"ExposureTime"), u"1/100");
  EXPECT_EQ(back.FileInfo.Headline, u"Headline");
  EXPECT_EQ(back.XMP.IPTCTitle, u"Title");
  EXPECT_EQ(back.ICCProfile.Size(), 24);
  EXPECT_EQ(back.XDPI, 300);

  // Without KeepXMP and KeepICCProfile, neither is written.
  page.KeepXMP = false;
  page.KeepICCProfile = false;
  const auto plain = Tags(Save(page), 8);
  EXPECT_FALSE(plain.count(700));
  EXPECT_FALSE(plain.count(34675));
}

TEST(TiffWriter, PagesCopiedFromFiles) {
  // A big-endian palette page of three strips of odd lengths that names a predictor.
  auto fields = vltest::BasicFields(3, 3, {8}, 1, 3);
  fields.push_back(vltest::Long(278, {1}));
  std::vector<uint64_t> map(768);
  for (size_t i = 0; i < 256; ++i) map[i] = i * 257;  // red ramp
  fields.push_back(vltest::Short(320, map));
  fields.push_back(vltest::Short(317, {2}));
  const TiffBytes source = vltest::TiffBuilder(true).Build({{fields, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}});
  TTIFImage page;
  page.LoadFromBytes(source);
  const TiffBytes copy = Save(page);
  const auto tags = Tags(copy, 8);
  ASSERT_EQ(tags.at(273).count, 3u);
  const uint32_t offsets = tags.at(273).value;
  EXPECT_EQ(U32(copy, offsets + 4) - U32(copy, offsets), 4u);  // 3 bytes and one of padding
  EXPECT_EQ(tags.at(317).value & 0xFFFF, 2u);                  // the predictor stays
  EXPECT_EQ(U16(copy, tags.at(320).value + 2), 257);           // the map, little-endian now
  TTIFImage back;
  back.LoadFromBytes(copy);
  EXPECT_EQ(back.Decode().PixelColor(1, 0), 0x000002u);  // index 2: red 2
}

TEST(TiffWriter, ListsAndInsertion) {
  vltest::TempDir dir;
  auto page = [](int width) {
    auto p = std::make_unique<TTIFImage>();
    p->Assign(TBitmap(width, 1, pf24bit));
    return p;
  };
  TTIFList list;
  list.Add(page(1), 0);
  list.Add(page(2), 0);
  list.Add(page(3), 1);  // first
  list.Add(page(4), 3);  // third
  list.Add(page(5), 99);
  TMemoryStream s;
  list.SaveToStream(s);
  const TiffBytes file = s.Bytes();
  EXPECT_EQ(TIFImageCountFromBytes(file), 5);
  std::vector<uint32_t> widths;
  for (uint64_t ifd : TIFPageOffsets(file, 5)) {
    EXPECT_EQ(ifd % 2, 0u);
    widths.push_back(Tags(file, uint32_t(ifd)).at(256).value);
  }
  EXPECT_EQ(widths, (std::vector<uint32_t>{3, 1, 4, 2, 5}));
  EXPECT_EQ(list.GetTIF(0), nullptr);
  EXPECT_EQ(list.GetTIF(6), nullptr);
  TMemoryStream empty;
  TTIFList().SaveToStream(empty);
  EXPECT_EQ(empty.Size(), 8);

  // Insertion as page 1 and as the last page; an odd-sized source gets a pad byte first.
  const std::string name = dir.file("three.tif");
  TiffBytes three = file;
  three.push_back(0x55);
  vltest::WriteBytes(name, three);
  auto extra = page(9);
  InsertTIFPage(W(name), u"", 1, *extra);
  const TiffBytes first = vltest::ReadBytes(name);
  EXPECT_EQ(U32(first, 4), three.size() + 1);
  EXPECT_EQ(TIFImageCountFromBytes(first), 6);
  InsertTIFPage(W(name), W(dir.file("last")), 0, *extra);
  const TiffBytes last = vltest::ReadBytes(dir.file("last.tif"));
  const auto offsets = TIFPageOffsets(last, 10);
  ASSERT_EQ(offsets.size(), 7u);
  EXPECT_EQ(Tags(last, uint32_t(offsets[6])).at(256).value, 9u);
  // A missing source gives the page alone; a damaged one is refused.
  InsertTIFPage(W(dir.file("none")), u"", 0, *extra);
  EXPECT_EQ(TIFImageCountFromBytes(vltest::ReadBytes(dir.file("none.tif"))), 1);
  TiffBytes broken = file;
  broken[4] = 0xF0;
  broken[5] = 0xFF;
  vltest::WriteBytes(dir.file("broken.tif"), broken);
  try {
    InsertTIFPage(W(dir.file("broken.tif")), u"", 0, *extra);
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), tiffmsg::kSourceCorrupt);
  }
  // A big-endian source keeps its bytes; the new page follows them, big-endian too, and the
  // header's first-directory offset (big-endian) points at it.
  const TiffBytes be = vltest::TiffBuilder(true).Build({{vltest::BasicFields(7, 1, {8}, 1, 1), {{1, 2, 3, 4, 5, 6, 7}}}});
  vltest::WriteBytes(dir.file("be.tif"), be);
  InsertTIFPage(W(dir.file("be.tif")), u"", 1, *extra);
  const TiffBytes both = vltest::ReadBytes(dir.file("be.tif"));
  ASSERT_GT(both.size(), be.size());
  EXPECT_TRUE(std::equal(be.begin() + 8, be.end(), both.begin() + 8));
  EXPECT_EQ((TiffBytes(both.begin(), both.begin() + 8)), (TiffBytes{'M', 'M', 0, 42, 0, 0, 0, uint8_t(be.size() + be.size() % 2)}));
  const auto pages = TIFPageOffsets(both, 5);
  ASSERT_EQ(pages.size(), 2u);
  for (auto [number, width] : {std::pair{1, 9u}, std::pair{2, 7u}}) {
    TTIFImage back;
    back.ImageNumber = number;
    back.LoadFromBytes(both);
    EXPECT_EQ(back.ImageWidth, width);
    EXPECT_EQ(back.Decode().Width(), int(width));
  }
}
