// The PNG writer: colour types, chunk order and contents, filters and IDAT sizes, read back with
// zlib by the test.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "codecs/png/png_image.h"
#include "imageprocs/palettes.h"
#include "tests/codecs/png/png_testing.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/support/round_trip_testing.h"

namespace vl {
namespace {

using vltest::ChunksOfType;
using vltest::PngChunks;

std::vector<uint8_t> Write(const TvlPNGImage& png) {
  TMemoryStream out;
  png.SaveToStream(out);
  return out.Bytes();
}

std::vector<std::string> Types(const std::vector<uint8_t>& file) {
  std::vector<std::string> types;
  for (const auto& c : PngChunks(file)) types.push_back(c.type);
  return types;
}

TEST(PngWriter, ColourTypeByBitmapGreyscaleAndAlpha) {
  TBitmap grey(3, 2, pf8bit);
  grey.SetColorTable(GreyPalette());
  TBitmap greyFour(3, 2, pf4bit);  // entry i = grey level i: greyscale
  std::vector<TRGBQuad> ramp16;
  for (int i = 0; i < 16; ++i) ramp16.push_back(RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i)));
  greyFour.SetColorTable(ramp16);
  const struct {
    TBitmap bitmap;
    bool alpha;
    uint8_t colourType, depth;
    bool plte;
  } cases[] = {
      {TBitmap(3, 2, pf24bit), false, 2, 8, false},
      {TBitmap(3, 2, pf24bit), true, 6, 8, false},
      {TBitmap(3, 2, pf32bit), false, 2, 8, false},
      {grey, false, 0, 8, false},
      {grey, true, 4, 8, false},
      {greyFour, false, 0, 4, false},
      {TBitmap(3, 2, pf1bit), false, 3, 1, true},
      {TBitmap(3, 2, pf4bit), false, 3, 4, true},
      {TBitmap(3, 2, pf8bit), false, 3, 8, true},
      // Alpha on palette indices goes out as colour (or grey) samples beside it.
      {TBitmap(3, 2, pf8bit), true, 6, 8, false},
      {TBitmap(3, 2, pf1bit), true, 4, 8, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    TvlPNGImage png;
    png.Assign(c.bitmap);
    if (c.alpha) {
      png.Alpha().AlphaChannel() = GreyChannel(3, 2, 99);
      png.Alpha().SetTransparencyType(ttAlpha);
    }
    const std::vector<uint8_t> file = Write(png);
    const auto ihdr = ChunksOfType(PngChunks(file), "IHDR");
    ASSERT_EQ(ihdr.size(), 1u) << i;
    EXPECT_EQ(ihdr[0].data[8], c.depth) << i;
    EXPECT_EQ(ihdr[0].data[9], c.colourType) << i;
    EXPECT_EQ(ChunksOfType(PngChunks(file), "PLTE").size(), c.plte ? 1u : 0u) << i;
    if (c.plte) {
      EXPECT_EQ(ChunksOfType(PngChunks(file), "PLTE")[0].data.size(), size_t(3 << c.depth)) << i;
    }
  }
}

TEST(PngWriter, RoundTripKeepsPixelsDepthAndTransparency) {
  TBitmap grey = vltest::PatternBitmap(13, 7, pf8bit);
  grey.SetColorTable(GreyPalette());
  const TBitmap colour = vltest::PatternBitmap(13, 7, pf24bit);
  const TBitmap eight = vltest::PatternBitmap(13, 7, pf8bit);
  const auto none = [](TvlPNGImage&) {};
  const auto table = [](TvlPNGImage& p) {
    TTransparentArray a;
    a.fill(255);
    for (int i = 0; i < 200; i += 3) a[size_t(i)] = uint8_t(i / 2);
    p.SetTransparentArray(a);
  };
  const struct {
    const char* name;
    TBitmap bitmap;
    std::function<void(TvlPNGImage&)> set;
    vltest::PictureMatch match;
  } cases[] = {
      {"rgb", colour, none, vltest::Exactly()},
      {"rgb from 32 bits", vltest::PatternBitmap(13, 7, pf32bit), none, vltest::AtDepth(pf24bit)},
      {"grey", grey, none, vltest::Exactly()},
      {"palette 1", vltest::PatternBitmap(13, 7, pf1bit), none, vltest::Exactly()},
      {"palette 4", vltest::PatternBitmap(13, 7, pf4bit), none, vltest::Exactly()},
      {"palette 8", eight, none, vltest::Exactly()},
      {"rgb alpha", colour, vltest::GiveAlpha, vltest::Exactly()},
      {"grey alpha", grey, vltest::GiveAlpha, vltest::Exactly()},
      // Alpha beside palette indices goes out as colour samples with alpha.
      {"palette alpha", eight, vltest::GiveAlpha, vltest::AtDepth(pf24bit)},
      {"palette table", eight, table, vltest::Exactly()},
      // A grey sample has no alpha of its own: the greys go out as a palette beside their table.
      {"grey palette table", grey, table, vltest::Exactly()},
      {"single colour", colour, [](TvlPNGImage& p) { p.SetTransparency(RGBColor(1, 2, 3), true); }, vltest::Exactly()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TvlPNGImage png, back;
    png.Assign(c.bitmap);
    c.set(png);
    vltest::RoundTrip(png, back, c.bitmap, c.match);
    const TAlpha& sent = png.Alpha();
    const TAlpha& got = back.Alpha();
    EXPECT_EQ(got.TransparencyType(), sent.TransparencyType());
    if (sent.TransparencyType() == ttAlpha) {
      EXPECT_TRUE(vltest::SamePicture(got.AlphaChannel(), sent.AlphaChannel(), vltest::Exactly()));
    }
    for (int i = 0; i < 256; ++i) EXPECT_EQ(got.GetTransparentArrayEntry(uint8_t(i)), sent.GetTransparentArrayEntry(uint8_t(i))) << i;
    if (sent.TransparencyType() == ttSingleRGB) {
      EXPECT_EQ(RGBColor(uint8_t(got.Red()), uint8_t(got.Green()), uint8_t(got.Blue())), RGBColor(1, 2, 3));
    }
  }
}

TEST(PngWriter, TheHeaderWrittenBecomesTheImages) {
  TvlPNGImage png;
  png.Assign(TBitmap(3, 2, pf24bit));
  // Through the graphic base the image cannot change: the file is the same, the header stays.
  TMemoryStream viaBase;
  static_cast<const TGraphic&>(png).SaveToStream(viaBase);
  EXPECT_EQ(png.ColourType(), 0);
  EXPECT_EQ(png.BitDepth(), 0);
  TMemoryStream out;
  png.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), viaBase.Bytes());
  EXPECT_EQ(png.ColourType(), 2);
  EXPECT_EQ(png.BitDepth(), 8);
  EXPECT_EQ(png.PNGColour(), pc8BitRGB);
}

TEST(PngWriter, TrueColourRowsCarryPaethAndGreyAlphaPairs) {
  TBitmap b(100, 100, pf24bit);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) b.SetPixelColor(x, y, RGBColor(uint8_t(x), uint8_t(y), uint8_t(x ^ y)));
  TvlPNGImage png;
  png.Assign(b);
  const std::vector<uint8_t> file = Write(png);
  EXPECT_EQ(ChunksOfType(PngChunks(file), "IDAT").size(), 1u);
  const std::vector<uint8_t> rows = vltest::PngScanlines(file, 100 * 301);
  ASSERT_EQ(rows.size(), 100u * 301);
  for (int y = 0; y < 100; ++y) EXPECT_EQ(rows[size_t(y) * 301], 4) << y;
  // First row: Paeth with nothing above predicts the left pixel; (1,0,1) minus (0,0,0).
  EXPECT_EQ(rows[1], 0);
  EXPECT_EQ(rows[4], 1);
  EXPECT_EQ(rows[6], 1);

  TBitmap grey(2, 1, pf8bit);
  grey.SetColorTable(GreyPalette());
  grey.ScanLine(0)[0] = 200;
  grey.ScanLine(0)[1] = 201;
  TvlPNGImage ga;
  ga.Assign(grey);
  ga.Alpha().AlphaChannel() = GreyChannel(2, 1, 255);
  ga.Alpha().AlphaChannel().ScanLine(0)[1] = 7;
  ga.Alpha().SetTransparencyType(ttAlpha);
  // One row: Paeth of grey, alpha pairs (200,255) (201,7) = 200,255, 1,(7-255).
  EXPECT_EQ(vltest::PngScanlines(Write(ga), 5), (std::vector<uint8_t>{4, 200, 255, 1, 8}));
}

TEST(PngWriter, PaletteTransparencyNeverPassesThePalette) {
  const struct {
    TPixelFormat format;
    std::function<void(TvlPNGImage&)> set;
    std::vector<uint8_t> trns;
  } cases[] = {
      {pf8bit, [](TvlPNGImage& p) { p.Alpha().SetTransparencyType(ttGIF); p.Alpha().SetTransparentIndex(3); },
       {255, 255, 255, 0}},
      {pf8bit, [](TvlPNGImage& p) { TTransparentArray a; a.fill(255); for (int i = 0; i < 10; ++i) a[i] = 128; p.SetTransparentArray(a); },
       std::vector<uint8_t>(10, 128)},
      // A full table: 256 entries, not 257.
      {pf8bit, [](TvlPNGImage& p) { TTransparentArray a; a.fill(5); p.SetTransparentArray(a); },
       std::vector<uint8_t>(256, 5)},
      // A 1-bit image has two palette entries.
      {pf1bit, [](TvlPNGImage& p) { TTransparentArray a; a.fill(5); p.SetTransparentArray(a); }, {5, 5}},
      {pf1bit, [](TvlPNGImage& p) { p.Alpha().SetTransparencyType(ttGIF); p.Alpha().SetTransparentIndex(3); }, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TvlPNGImage png;
    png.Assign(TBitmap(4, 1, cases[i].format));
    cases[i].set(png);
    const auto trns = ChunksOfType(PngChunks(Write(png)), "tRNS");
    if (cases[i].trns.empty()) {
      EXPECT_TRUE(trns.empty()) << i;
    } else {
      ASSERT_EQ(trns.size(), 1u) << i;
      EXPECT_EQ(trns[0].data, cases[i].trns) << i;
    }
  }
  // Single colours of grey and true-colour images.
  TvlPNGImage rgb;
  rgb.Assign(TBitmap(2, 2, pf24bit));
  rgb.SetTransparency(RGBColor(1, 2, 3), true);
  EXPECT_EQ(ChunksOfType(PngChunks(Write(rgb)), "tRNS")[0].data, (std::vector<uint8_t>{0, 1, 0, 2, 0, 3}));
}

TEST(PngWriter, ChunkOrderResolutionBackgroundAndText) {
  TvlPNGImage png;
  png.Assign(TBitmap(2, 2, pf8bit));
  png.SetXDPI(72);
  png.SetYDPI(72);
  png.HasBackground = true;
  png.BackgroundColour = RGBColor(255, 255, 255);  // entry 215 of the halftone palette
  png.TextTitle = u"Harbour";
  png.TextCreationTime = 40973 + (10 * 3600 + 20 * 60 + 30) / 86400.0;
  png.Exif.SetValue(u"Make", u"Test");
  png.XMP.IPTCTitle = u"x";
  const std::vector<uint8_t> file = Write(png);
  // XMP only with KeepXMP.
  EXPECT_EQ(Types(file), (std::vector<std::string>{"IHDR", "eXIf", "tEXt", "tEXt", "PLTE", "bKGD", "pHYs", "IDAT", "IEND"}));
  const auto chunks = PngChunks(file);
  const auto text = ChunksOfType(chunks, "tEXt");
  const std::string title = "Title";
  std::vector<uint8_t> expected(title.begin(), title.end());
  expected.push_back(0);
  expected.insert(expected.end(), {'H', 'a', 'r', 'b', 'o', 'u', 'r'});
  EXPECT_EQ(text[0].data, expected);  // no zero after the value
  EXPECT_EQ(std::string(text[1].data.begin(), text[1].data.end()), std::string("Creation Time\0Mon, 05 Mar 2012 10:20:30", 39));
  EXPECT_EQ(ChunksOfType(chunks, "pHYs")[0].data, (std::vector<uint8_t>{0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}));
  EXPECT_EQ(ChunksOfType(chunks, "bKGD")[0].data, (std::vector<uint8_t>{215}));
  png.KeepXMP = true;
  png.SetXDPI(0);
  const std::vector<uint8_t> withXmp = Write(png);
  EXPECT_EQ(Types(withXmp)[1], "iTXt");
  EXPECT_TRUE(ChunksOfType(PngChunks(withXmp), "pHYs").empty());
  // What the writer wrote, the reader reads.
  TvlPNGImage back;
  vltest::RoundTrip(png, back, png.Bitmap(), vltest::Exactly());
  EXPECT_EQ(back.TextTitle, u"Harbour");
  EXPECT_EQ(back.TextCreationTime, png.TextCreationTime);
  EXPECT_EQ(back.XMP.IPTCTitle, u"x");
  EXPECT_EQ(back.Exif.ValueOf(u"Make"), u"Test");
  EXPECT_EQ(back.BackgroundColour, clWhite);
}

TEST(PngWriter, AnExifBlockOfCarriedEntriesAloneIsWritten) {
  // A block read with only entries the tag table does not hold (here IFD0 0x000B,
  // ProcessingSoftware, "abc") is still EXIF the file held: it goes back into an eXIf chunk.
  TvlPNGImage png;
  png.Assign(TBitmap(1, 1, pf24bit));
  TExifRawEntry entry;
  entry.Tag = 0x000B;
  entry.FieldType = 2;  // ASCII
  entry.Count = 4;
  entry.Value = {'a', 'b', 'c', 0};
  png.Exif.RawEntries().push_back(entry);
  ASSERT_EQ(png.Exif.Count(), 0);
  const std::vector<uint8_t> file = Write(png);
  const auto exif = ChunksOfType(PngChunks(file), "eXIf");
  ASSERT_EQ(exif.size(), 1u);
  TvlPNGImage back;
  TMemoryStream in(file);
  back.LoadFromStream(in);
  ASSERT_EQ(back.Exif.RawEntries().size(), 1u);
  EXPECT_EQ(back.Exif.RawEntries()[0].Tag, 0x000B);
  EXPECT_EQ(back.Exif.RawEntries()[0].Value, entry.Value);
}

TEST(PngWriter, TextBeyondLatin1GoesIntoAnInternationalChunk) {
  TvlPNGImage png;
  png.Assign(TBitmap(1, 1, pf24bit));
  png.TextAuthor = u"\u00c5sa \u0141ukasz";
  png.TextComment = u"caf\u00e9";
  const std::vector<uint8_t> file = Write(png);
  const auto itxt = ChunksOfType(PngChunks(file), "iTXt");
  ASSERT_EQ(itxt.size(), 1u);
  // Keyword, its end, not compressed, method 0, no language, no translated keyword, UTF-8.
  EXPECT_EQ(std::string(itxt[0].data.begin(), itxt[0].data.end()),
            std::string("Author") + std::string(5, '\0') + "\xC3\x85sa \xC5\x81ukasz");
  EXPECT_EQ(ChunksOfType(PngChunks(file), "tEXt")[0].data, (std::vector<uint8_t>{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'c', 'a', 'f', 0xE9}));
  TvlPNGImage back;
  vltest::RoundTrip(png, back, png.Bitmap());
  EXPECT_EQ(back.TextAuthor, png.TextAuthor);
  EXPECT_EQ(back.TextComment, png.TextComment);
}

TEST(PngWriter, TheProfileGoesOutWithKeepICCProfileWhereItsColourSpaceFits) {
  TBitmap grey(3, 2, pf8bit);
  grey.SetColorTable(GreyPalette());
  const TBitmap colour(3, 2, pf24bit);
  // A profile of grey samples fits colour types 0 and 4, one of RGB samples the others; PNG has
  // no place for any other (CMYK).
  const struct {
    const TBitmap* bitmap;
    const char* space;
    bool keep;
    bool written;
  } cases[] = {{&colour, "RGB ", true, true},  {&colour, "GRAY", true, false}, {&colour, "CMYK", true, false},
               {&grey, "GRAY", true, true},    {&grey, "RGB ", true, false},   {&colour, "RGB ", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.space << ", keep " << c.keep);
    TvlPNGImage png;
    png.Assign(*c.bitmap);
    std::vector<uint8_t> profile(300);
    for (size_t i = 0; i < profile.size(); ++i) profile[i] = uint8_t(i * 7);
    std::copy_n(c.space, 4, profile.begin() + 16);
    png.ICCProfile.ICCStream.Bytes() = profile;
    png.KeepICCProfile = c.keep;
    // sRGB, carried from a file read, never beside the profile.
    png.Carried.Colour = vltest::PngChunkBytes("sRGB", {0});
    const std::vector<uint8_t> file = Write(png);
    const auto iccp = ChunksOfType(PngChunks(file), "iCCP");
    ASSERT_EQ(iccp.size(), c.written ? 1u : 0u);
    EXPECT_EQ(ChunksOfType(PngChunks(file), "sRGB").size(), c.written ? 0u : 1u);
    if (!c.written) continue;
    // A profile that came with no name gets one; name, 0, method 0, the deflated profile.
    const std::string name = "ICC profile";
    ASSERT_GT(iccp[0].data.size(), name.size() + 2);
    EXPECT_EQ(std::string(iccp[0].data.begin(), iccp[0].data.begin() + ptrdiff_t(name.size()) + 2), name + std::string(2, '\0'));
    std::vector<uint8_t> inflated(profile.size() + 16);
    uLongf size = uLongf(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &size, iccp[0].data.data() + name.size() + 2, uLong(iccp[0].data.size() - name.size() - 2)), Z_OK);
    inflated.resize(size);
    EXPECT_EQ(inflated, profile);
    EXPECT_EQ(Types(file)[1], "iCCP");
  }
}

TEST(PngWriter, LargeImageDataIsCutIntoChunksOf512000Bytes) {
  // Noise does not compress: 760 x 560 RGB deflates to a little over 1,277,000 bytes.
  TBitmap b(760, 560, pf24bit);
  std::mt19937 random(5);
  for (int y = 0; y < b.Height(); ++y)
    for (size_t i = 0; i < b.RowPixelBytes(); ++i) b.ScanLine(y)[i] = uint8_t(random());
  TvlPNGImage png;
  png.Assign(b);
  const auto idat = ChunksOfType(PngChunks(Write(png)), "IDAT");
  ASSERT_EQ(idat.size(), 3u);
  EXPECT_EQ(idat[0].data.size(), 512000u);
  EXPECT_EQ(idat[1].data.size(), 512000u);
  EXPECT_GT(idat[2].data.size(), 0u);
}

TEST(PngWriter, ImageDataAboveTheWholeLimitIsZlibsDeflateCutAsItComes) {
  // Noise, so that the data fills several chunks and every filter row sees other bytes; each
  // image spans several bands of filtered rows (about 256 KB each).
  std::mt19937 random(11);
  const auto noisy = [&](int w, int h, TPixelFormat format) {
    TBitmap b(w, h, format);
    for (int y = 0; y < h; ++y)
      for (size_t i = 0; i < b.RowPixelBytes(); ++i) b.ScanLine(y)[i] = uint8_t(random());
    return b;
  };
  TBitmap grey = noisy(900, 700, pf8bit);
  grey.SetColorTable(GreyPalette());
  const struct {
    const char* name;
    TBitmap bitmap;
    bool alpha;
    size_t filtered;  // height x (scanline + filter byte)
  } cases[] = {
      {"rgb", noisy(760, 560, pf24bit), false, 560 * (760 * 3 + 1)},
      {"rgba", noisy(500, 400, pf24bit), true, 400 * (500 * 4 + 1)},
      {"grey alpha", grey, true, 700 * (900 * 2 + 1)},
      {"palette 8", noisy(1000, 900, pf8bit), false, 900 * (1000 + 1)},
      {"palette 1", noisy(4001, 600, pf1bit), false, 600 * (501 + 1)},
  };
  for (const auto& c : cases) {
    TvlPNGImage png;
    png.Assign(c.bitmap);
    if (c.alpha) vltest::GiveAlpha(png);
    const auto save = [&](uint64_t limit) {
      TMemoryStream out;
      SavePNGToStream(png, out, limit);
      return out.Bytes();
    };
    // Up to the limit the data is compressed whole, as every file below it always was.
    const std::vector<uint8_t> whole = save(c.filtered);
    EXPECT_EQ(whole, Write(png)) << c.name;
    const std::vector<uint8_t> pieces = save(c.filtered - 1);
    EXPECT_NE(pieces, whole) << c.name;
    // Every chunk but the image data is the same, and so are the scanlines.
    const auto withoutData = [](const std::vector<uint8_t>& file) {
      std::vector<std::string> chunks;
      for (const auto& chunk : PngChunks(file))
        if (chunk.type != "IDAT") chunks.push_back(chunk.type + std::string(chunk.data.begin(), chunk.data.end()));
      return chunks;
    };
    EXPECT_EQ(withoutData(pieces), withoutData(whole)) << c.name;
    const std::vector<uint8_t> scanlines = vltest::PngScanlines(whole, c.filtered);
    ASSERT_EQ(scanlines.size(), c.filtered) << c.name;
    EXPECT_EQ(vltest::PngScanlines(pieces, c.filtered), scanlines) << c.name;
    // The data is zlib's at its default level, in chunks of 512,000 bytes and one with the rest.
    const auto idat = ChunksOfType(PngChunks(pieces), "IDAT");
    ASSERT_FALSE(idat.empty()) << c.name;
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < idat.size(); ++i) {
      if (i + 1 < idat.size()) {
        EXPECT_EQ(idat[i].data.size(), 512000u) << c.name << " chunk " << i;
      }
      joined.insert(joined.end(), idat[i].data.begin(), idat[i].data.end());
    }
    EXPECT_GT(idat.back().data.size(), 0u) << c.name;
    EXPECT_LE(idat.back().data.size(), 512000u) << c.name;
    EXPECT_EQ(joined, vltest::Zlib(scanlines, Z_DEFAULT_COMPRESSION)) << c.name;
  }
}

}  // namespace
}  // namespace vl
