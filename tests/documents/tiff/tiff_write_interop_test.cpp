// Pages we write, checked by libtiff (tiffinfo -D decodes every strip, tiffdump lists the
// directory), ImageMagick (the pixels) and exiftool (the metadata, and its validation).
#include <gtest/gtest.h>

#include "documents/tiff/tif_image.h"
#include "tests/documents/tiff/tiff_testing.h"

using namespace vl;
using vltest::Quote;

namespace {

// A bitmap of random runs in the pixel format (with a random palette for indexed formats; a
// grey one when grey).
TBitmap Noise(int w, int h, TPixelFormat pf, unsigned seed, bool grey = false) {
  // Seeding from `seed` makes each call repeatable: the same size, format, seed and grey flag give
  // the same bitmap, so a failing case can be rebuilt from its trace.
  std::mt19937 rng(seed);
  TBitmap b(w, h, pf);
  // Only indexed formats get a colour table, with PaletteSizeOf(pf) entries; 24-bit pixels hold
  // their colours directly.
  if (pf != pf24bit) {
    std::vector<TRGBQuad> p(size_t(PaletteSizeOf(pf)));
    for (size_t i = 0; i < p.size(); ++i) {
      // 4-bit grey pages hold sixteen levels: the palette's greys are among them.
      const uint8_t v = pf == pf4bit && grey ? uint8_t(17 * (rng() % 16)) : uint8_t(rng());
      // A grey entry repeats v in all three components; a colour entry takes two fresh random
      // bytes and v as its third component.
      p[i] = grey ? TRGBQuad{v, v, v, 0} : TRGBQuad{uint8_t(rng()), uint8_t(rng()), v, 0};
    }
    // A grey 1-bit page gets black at index 0 and white at index 1 in place of two random greys.
    // This is the only class the write test sends through compression 4.
    if (pf == pf1bit && grey) p = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    b.SetColorTable(p);
  }
  for (int y = 0; y < h; ++y) {
    // Each row starts from a fresh random value and keeps it until a one-in-four draw replaces it,
    // so rows have runs for PackBits to find and changes between them.
    uint32_t c = rng();
    for (int x = 0; x < w; ++x) {
      if (rng() % 4 == 0) c = rng();
      // A 24-bit pixel takes the low 24 bits of c. An indexed pixel takes c modulo the palette
      // size, e.g. c % 16 for 4 bits, so every index stays inside the table.
      if (pf == pf24bit)
        b.SetPixelColor(x, y, c & 0xFFFFFF);
      else
        SetPixelIndex(b.ScanLine(y), x, pf, int(c % uint32_t(PaletteSizeOf(pf))));
    }
  }
  return b;
}

// Flattens a bitmap row after row into three bytes per pixel: the low byte of each TColor first,
// then the next two. This is the form Differences compares with MagickRgb.
std::vector<uint8_t> BitmapRgb(const TBitmap& b) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = b.PixelColor(x, y);
      rgb.insert(rgb.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    }
  return rgb;
}

}  // namespace

TEST(InteropTiffWrite, EveryClassAndCompressionReadsBackInTheTools) {
  REQUIRE_TOOL("tiffinfo");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  struct Case {
    TPixelFormat pf;
    bool grey;
  } cases[] = {{pf1bit, true}, {pf1bit, false}, {pf4bit, true}, {pf4bit, false}, {pf8bit, true}, {pf8bit, false}, {pf24bit, false}};
  // The seed goes up once per written file, so each case has its own picture.
  unsigned seed = 1;
  for (const Case& c : cases) {
    // The TIFF Compression codes used here: 1 is none, 32773 is PackBits and 4 is CCITT Group 4.
    for (uint16_t compression : {1, 32773, 4}) {
      // Group 4 codes only bilevel data, so only the grey 1-bit case takes it. That gives 7 × 2 +
      // 1 = 15 files.
      if (compression == 4 && !(c.pf == pf1bit && c.grey)) continue;
      SCOPED_TRACE(testing::Message() << BitsPerPixel(c.pf) << " bits, grey " << c.grey << ", compression " << compression);
      const TBitmap b = Noise(37, 11, c.pf, seed++, c.grey);
      TTIFImage page;
      page.Compression = compression;
      page.Assign(b);
      page.XDPI = page.YDPI = 150;
      const std::string path = dir.file("w.tif");
      TMemoryStream s;
      page.SaveToStream(s);
      vltest::WriteBytes(path, s.Bytes());
      const auto info = vltest::Run("tiffinfo -D " + Quote(path));
      EXPECT_EQ(info.status, 0) << info.output;
      // Leaving out the first letter lets the search match both "Error" and "error"; the next line
      // does the same for "Warning" and "warning".
      EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
      EXPECT_EQ(info.output.find("arning"), std::string::npos) << info.output;
      // ImageMagick's pixels must equal the source bitmap exactly, so any palette or packing slip
      // shows up.
      EXPECT_EQ(vltest::Differences(vltest::MagickRgb(path), BitmapRgb(b)), 0u);
    }
  }
}

TEST(InteropTiffWrite, MetadataAndValidation) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("tiffdump");
  vltest::TempDir dir;
  TTIFImage page;
  page.Assign(Noise(16, 8, pf24bit, 3));
  page.XDPI = page.YDPI = 300;
  // Each value must come back from exiftool in the order the command below asks for it.
  page.Exif.SetValue(u"Make", u"Velmora");
  page.Exif.SetValue(u"Artist", u"Ann Example");
  page.Exif.SetValue(u"DateTime", u"2024:05:17 09:30:00");
  page.Exif.SetValue(u"ExposureTime", u"1/100");
  page.Exif.SetValue(u"WhitePoint", u"313/1000,329/1000");
  page.FileInfo.HasFileInfo = true;
  page.FileInfo.Headline = u"Harbour";
  page.FileInfo.City = u"Bergen";
  page.XMP.IPTCTitle = u"The title";
  const std::string path = dir.file("m.tif");
  TMemoryStream s;
  page.SaveToStream(s);
  vltest::WriteBytes(path, s.Bytes());
  const auto r = vltest::Run("exiftool -s3 -EXIF:Make -EXIF:Artist -EXIF:ModifyDate -EXIF:ExposureTime -EXIF:XResolution "
                             "-EXIF:WhitePoint -IPTC:Headline -IPTC:City -XMP-dc:Title " + Quote(path), false);
  // -s3 prints bare values, one per line. DateTime is asked for under exiftool's name ModifyDate.
  // XDPI comes back as XResolution 300. The WhitePoint rationals 313/1000 and 329/1000 print as
  // 0.313 0.329.
  EXPECT_EQ(r.output, "Velmora\nAnn Example\n2024:05:17 09:30:00\n1/100\n300\n0.313 0.329\nHarbour\nBergen\nThe title\n");
  // Warnings about the file's structure; minor ones and the EXIF tags a camera file should carry
  // are about the record's content, not the file.
  const auto v = vltest::Run("exiftool -validate -warning -a " + Quote(path) +
                                 " | grep '^Warning' | grep -v -e '\\[minor\\]' -e 'Missing required'",
                             false);
  // An empty result means exiftool found no structural warning beyond the filtered kinds.
  EXPECT_EQ(v.output, "") << v.output;
  // A zero exit from tiffdump means libtiff could walk the directory.
  EXPECT_EQ(vltest::Run("tiffdump " + Quote(path)).status, 0);
}

TEST(InteropTiffWrite, MultiPageFilesAndPageEditing) {
  REQUIRE_TOOL("tiffcp");
  REQUIRE_TOOL("tiffinfo");
  REQUIRE_TOOL("identify");
  vltest::TempDir dir;
  TTIFList list;
  for (int i = 0; i < 3; ++i) {
    auto p = std::make_unique<TTIFImage>();
    // The middle page is 1-bit Group 4 and the others are 24-bit PackBits. The grey flag has no
    // effect on 24-bit pages, because Noise skips the palette for them.
    p->Compression = i == 1 ? 4 : 32773;
    p->Assign(Noise(20 + i, 10, i == 1 ? pf1bit : pf24bit, 40 + unsigned(i), true));
    list.Add(std::move(p), 0);
  }
  const std::string path = dir.file("three.tif");
  list.SaveToFile(W(path));
  EXPECT_EQ(vltest::Run("tiffinfo " + Quote(path) + " | grep -c 'TIFF Directory'", false).output, "3\n");
  // identify prints one width per page, so the widths 20, 21 and 22 check both the page count and
  // the page order.
  EXPECT_EQ(vltest::Run("identify -format '%w ' " + Quote(path), false).output, "20 21 22 ");
  // Pages inserted into a file made by tiffcp.
  const std::string made = dir.file("made.tif");
  // tiffcp re-encodes every page with LZW. Insertion then works on a file laid out by libtiff
  // rather than by our writer.
  ASSERT_EQ(vltest::Run("tiffcp -c lzw " + Quote(path) + " " + Quote(made)).status, 0);
  TTIFImage extra;
  extra.Assign(Noise(9, 4, pf8bit, 9));
  // An empty output name edits `made` in place. Position 2 puts the 9-pixel page second, giving
  // "20 9 21 22 ".
  InsertTIFPage(W(made), u"", 2, extra);
  EXPECT_EQ(vltest::Run("identify -format '%w ' " + Quote(made), false).output, "20 9 21 22 ");
  const auto info = vltest::Run("tiffinfo -D " + Quote(made));
  // -D decodes every strip of all four pages, the inserted one included.
  EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
}

TEST(InteropTiffWrite, TextTagsOutsideAsciiAreWrittenAsUtf8) {
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  TTIFImage page;
  page.Assign(Noise(8, 4, pf24bit, 11));
  // The values mix accented Latin, typographic punctuation, Cyrillic, Japanese and plain ASCII.
  const std::vector<std::pair<const char16_t*, std::string>> texts = {
      {u"ImageDescription", "Fjörd – “quoted” 日本"}, {u"Make", "Velmora"}, {u"Model", "Модель 3"},
      {u"Software", "ソフト 1.0"}, {u"DateTime", "2024:05:17 09:30:00"}, {u"Artist", "Ærø Ødegård"},
      {u"Copyright", "© 2024 Ünï"}};
  // ASSERT stops before saving if SetValue refuses a tag name.
  for (const auto& [name, text] : texts) ASSERT_TRUE(page.Exif.SetValue(name, W(text))) << U8(name);
  const std::string path = dir.file("utf8.tif");
  TMemoryStream s;
  page.SaveToStream(s);
  vltest::WriteBytes(path, s.Bytes());
  std::string expected;
  // The expected text has one line per tag in the order of `texts`, which is the order the command
  // asks for; DateTime is asked for as ModifyDate.
  for (const auto& [name, text] : texts) expected += text + "\n";
  EXPECT_EQ(vltest::Run("exiftool -s3 -IFD0:ImageDescription -IFD0:Make -IFD0:Model -IFD0:Software -IFD0:ModifyDate "
                        "-IFD0:Artist -IFD0:Copyright " + Quote(path), false)
                .output,
            expected);
  // Plain ASCII stays byte for byte; our reader takes the UTF-8 back.
  const std::string bytes(s.Bytes().begin(), s.Bytes().end());
  // The string is 8 bytes built from a 7-letter literal, so it includes the terminating zero. The
  // match checks that the ASCII value is stored unchanged and zero-terminated.
  EXPECT_NE(bytes.find(std::string("Velmora", 8)), std::string::npos);
  TTIFImage back;
  back.LoadFromBytes(s.Bytes());
  // Our reader must turn each stored value back into the same UTF-8.
  for (const auto& [name, text] : texts) EXPECT_EQ(U8(back.Exif.ValueOf(name)), text);
}

TEST(InteropTiffWrite, PagesOfBothByteOrdersInOneFile) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("compare");
  REQUIRE_TOOL("tiffcp");
  REQUIRE_TOOL("tiffinfo");
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  // A big-endian page of 32-bit floating-point samples, by ImageMagick and tiffcp.
  const std::string rgb = dir.file("rgb.tif"), fl = dir.file("float.tif"), be = dir.file("be.tif");
  // plasma with a fixed seed gives a repeatable 23×9 picture.
  ASSERT_EQ(vltest::Run("convert -size 23x9 -seed 4 plasma: -depth 8 " + Quote(rgb)).status, 0);
  vltest::Run("convert " + Quote(rgb) + " -define quantum:format=floating-point -depth 32 " + Quote(fl));
  ASSERT_EQ(vltest::Run("tiffcp -B " + Quote(fl) + " " + Quote(be)).status, 0);
  const auto beBytes = vltest::ReadBytes(be);
  // In TIFF a first byte of 'M' marks a big-endian file ("MM") and 'I' a little-endian one ("II").
  ASSERT_EQ(beBytes[0], 'M');
  // The big-endian stream reads the directory at the first offset TIFPageOffsets returns, so the
  // float page is taken over as stored.
  TBEMemoryStream whole(beBytes.data(), beBytes.size());
  TTIFList copies;
  copies.AddImageFromDirectory(whole, TIFPageOffsets(beBytes, 1)[0]);
  // `copy` refers into `copies`, which must outlive every use of it below.
  TTIFImage& copy = *copies.GetTIF(1);
  const TBitmap palette = Noise(20, 10, pf8bit, 21);
  TTIFImage encoded;
  encoded.Assign(palette);
  encoded.Exif.SetValue(u"Make", u"Velmora");
  encoded.Exif.SetValue(u"ExposureTime", u"1/250");
  // libtiff must decode without errors, ImageMagick's AE metric must count 0 differing pixels
  // between the float page and the big-endian source, and the palette page must match its bitmap
  // exactly.
  auto check = [&](const std::string& path, int floatPage, int palettePage) {
    // Swapping the redirections keeps only stderr, where tiffinfo reports errors, and discards the
    // decoded data dump.
    const auto info = vltest::Run("tiffinfo -D " + Quote(path) + " 2>&1 >/dev/null", false);
    EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
    // compare prints its metric on stderr, hence 2>&1; "0" means every pixel is the same.
    EXPECT_EQ(vltest::Run("compare -metric AE " + Quote(path + "[" + std::to_string(floatPage) + "]") + " " + Quote(be) +
                              " null: 2>&1",
                          false)
                  .output,
              "0");
    EXPECT_EQ(vltest::Differences(vltest::MagickRgb(path, palettePage), BitmapRgb(palette)), 0u);
  };
  // Little-endian first: the float samples are turned round.
  const std::string le = dir.file("le.tif");
  TMemoryStream a;
  // `encoded` goes first and `copy` second, so the palette page has index 0 and the float page
  // index 1.
  WriteTIFPages({&encoded, &copy}, a);
  vltest::WriteBytes(le, a.Bytes());
  // The output is little-endian even though `copy` came from a big-endian file, so its 32-bit
  // float samples must be swapped on the way.
  EXPECT_EQ(a.Bytes()[0], 'I');
  check(le, 1, 0);
  // Into the big-endian file: the new page and its EXIF directory are written big-endian.
  InsertTIFPage(W(be), W(dir.file("both.tif")), 1, encoded);
  const std::string both = dir.file("both.tif");
  // The result keeps the byte order of the file it was inserted into.
  EXPECT_EQ(vltest::ReadBytes(both)[0], 'M');
  check(both, 1, 0);
  // Make is read from IFD0 and ExposureTime from the EXIF sub-directory. Reading both shows that
  // the sub-directory's offset and entries were also written big-endian.
  EXPECT_EQ(vltest::Run("exiftool -s3 -IFD0:Make -ExifIFD:ExposureTime " + Quote(both), false).output, "Velmora\n1/250\n");
}
