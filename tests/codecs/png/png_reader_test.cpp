// The PNG reader on small files built by the test with zlib: chunk handling, the grey and
// palette rules, transparency, background, resolution, text, EXIF, XMP, filters and Adam7.
#include <gtest/gtest.h>

#include "codecs/messages.h"
#include "codecs/png/png_image.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "tests/codecs/codec_testing.h"
#include "tests/codecs/png/png_testing.h"

namespace vl {
namespace {

using vltest::PngChunk;
using vltest::PngFile;
using vltest::PngHeader;
using vltest::SimplePng;
using vltest::Zlib;

// A string literal with its embedded zero bytes.
template <size_t N>
std::string Text(const char (&literal)[N]) {
  // N counts the literal's closing zero, so N - 1 keeps every byte before it, embedded zeros
  // included; Text("a\0b") is 3 bytes, where a const char* constructor would stop after "a".
  return std::string(literal, N - 1);
}

// 4 x 2 grey image of 8 bits, rows 10 20 30 40 / 50 60 70 80, filter 0.
const std::vector<uint8_t> kGreyRows = {0, 10, 20, 30, 40, 0, 50, 60, 70, 80};

// The loader must join the data of IDAT chunks even when another chunk stands between them, and
// still read that chunk.
TEST(PngReader, IdatSplitOverSeveralChunksAroundTextDecodesLikeOne) {
  const std::vector<uint8_t> z = Zlib(kGreyRows);
  // Splitting at byte 5 leaves the 2-byte zlib header and only 3 bytes of deflate data in the
  // first chunk, so neither part inflates alone.
  const std::vector<uint8_t> a(z.begin(), z.begin() + 5), b(z.begin() + 5, z.end());
  const std::string title = "Title";
  std::vector<uint8_t> text(title.begin(), title.end());
  // tEXt layout: keyword "Title", a zero separator, then the value "x".
  text.insert(text.end(), {0, 'x'});
  TvlPNGImage png;
  ASSERT_EQ(vltest::LoadMessage(png, PngFile({{"IHDR", PngHeader(4, 2, 8, 0)}, {"IDAT", a}, {"tEXt", text}, {"IDAT", b}, {"IEND", {}}})),
            u"");
  EXPECT_EQ(png.Bitmap().PixelFormat(), pf8bit);
  // An 8-bit grey image keeps its samples as pf8bit indices, so row 1, column 3 is the 80 of
  // kGreyRows.
  EXPECT_EQ(png.Bitmap().ScanLine(1)[3], 80);
  // Index 30 goes through a grey palette, so the colour is (30,30,30).
  EXPECT_EQ(png.Bitmap().PixelColor(2, 0), RGBColor(30, 30, 30));
  EXPECT_EQ(png.TextTitle, u"x");
}

// An ancillary chunk (lower-case first letter) of unknown type is skipped, but an unknown critical
// one is invalid. The other cases are a 7-byte or wrong signature, IDAT before IHDR, no IDAT, two
// IHDRs, tEXt before IHDR, interlace method 2, depth 3 for grey, a PLTE not a multiple of 3 bytes,
// and no IEND.
TEST(PngReader, ChunkFramingCrcAndCriticalTypes) {
  const struct {
    std::vector<uint8_t> file;
    // The message the load must give; u"" means it succeeded.
    const char16_t* error;
  } cases[] = {
      {SimplePng(4, 2, 8, 0, kGreyRows, {{"abCd", {1, 2}}}), u""},  // ancillary: skipped
      {SimplePng(4, 2, 8, 0, kGreyRows, {{"AbCd", {1, 2}}}), msg::kPngInvalid},
      {{137, 80, 78, 71, 13, 10, 26}, msg::kPngSignature},
      {{137, 80, 78, 71, 13, 10, 26, 11, 0, 0, 0, 0}, msg::kPngSignature},
      {PngFile({{"IDAT", Zlib(kGreyRows)}, {"IEND", {}}}), msg::kPngInvalid},  // image data without IHDR
      {PngFile({{"IHDR", PngHeader(4, 2, 8, 0)}, {"IEND", {}}}), msg::kPngNoImageData},
      {PngFile({{"IHDR", PngHeader(4, 2, 8, 0)}, {"IHDR", PngHeader(4, 2, 8, 0)}, {"IEND", {}}}), msg::kPngInvalid},
      {PngFile({{"tEXt", {'a', 0, 'b'}}, {"IHDR", PngHeader(4, 2, 8, 0)}, {"IEND", {}}}), msg::kPngInvalid},
      {SimplePng(4, 2, 8, 0, kGreyRows, {}), u""},
      {PngFile({{"IHDR", PngHeader(4, 2, 8, 0, 2)}, {"IDAT", Zlib(kGreyRows)}, {"IEND", {}}}), msg::kPngInvalid},
      {PngFile({{"IHDR", PngHeader(4, 2, 3, 0)}, {"IDAT", Zlib(kGreyRows)}, {"IEND", {}}}), msg::kPngInvalid},
      {PngFile({{"IHDR", PngHeader(4, 2, 8, 3)}, {"PLTE", {1, 2, 3, 4}}, {"IDAT", Zlib(kGreyRows)}, {"IEND", {}}}),
       msg::kPngInvalid},
      {PngFile({{"IHDR", PngHeader(4, 2, 8, 0)}, {"IDAT", Zlib(kGreyRows)}}), msg::kPngInvalid},  // no IEND
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TvlPNGImage png;
    EXPECT_EQ(vltest::LoadMessage(png, cases[i].file), cases[i].error) << i;
  }
  // A changed byte inside any chunk's data, and a CRC cut short.
  const std::vector<uint8_t> good = SimplePng(4, 2, 8, 0, kGreyRows);
  // 8 + 8 is the first IHDR data byte (signature, length, type). 8 + 25 + 8 is the first IDAT data
  // byte, since IHDR takes 4 + 4 + 13 + 4 bytes. size - 14 falls in IDAT's stored CRC, because
  // IEND is the last 12 bytes.
  for (size_t at : {size_t(8 + 8), size_t(8 + 25 + 8), good.size() - 14}) {
    std::vector<uint8_t> bad = good;
    // Flipping the low bit changes the byte whatever its value, so the stored and computed CRCs
    // must differ.
    bad[at] ^= 1;
    TvlPNGImage png;
    EXPECT_EQ(vltest::LoadMessage(png, bad), msg::kPngCrc) << at;
  }
  // A last chunk whose CRC the data's end cuts short.
  std::vector<uint8_t> cut(good.begin(), good.end() - 12);
  // A 16-byte ancillary chunk, which would otherwise be skipped; the expected message is the CRC
  // one, not kPngInvalid.
  const std::vector<uint8_t> last = vltest::PngChunkBytes("abCd", {1, 2, 3, 4});
  // Dropping the last 2 bytes leaves only half of this chunk's CRC before the end of the data.
  cut.insert(cut.end(), last.begin(), last.end() - 2);
  TvlPNGImage png;
  EXPECT_EQ(vltest::LoadMessage(png, cut), msg::kPngCrc);
}

// Each byte of 2-bit grey holds four samples, high bits first; 0x1B is 00 01 10 11. tRNS and bKGD
// give 2-byte sample values: 2 and 1.
TEST(PngReader, TwoBitGreyBecomesFourBitIndicesWithTheGreyRule) {
  // Samples 0, 1, 2, 3 in one byte; tRNS names sample 2.
  TvlPNGImage png;
  ASSERT_EQ(vltest::LoadMessage(png, SimplePng(4, 1, 2, 0, {0, 0x1B}, {{"tRNS", {0, 2}}, {"bKGD", {0, 1}}})), u"");
  const TBitmap& b = png.Bitmap();
  ASSERT_EQ(b.PixelFormat(), pf4bit);
  for (int x = 0; x < 4; ++x) {
    // Sample s becomes 4-bit index 5 * s, so 0..3 spread over 0..15: sample 3 is index 15.
    EXPECT_EQ(GetPixelIndex(b.ScanLine(0), x, pf4bit), 5 * x);
    // Its colour is 85 * s, the sample scaled from 0..3 to 0..255.
    EXPECT_EQ(b.PixelColor(x, 0), RGBColor(uint8_t(85 * x), uint8_t(85 * x), uint8_t(85 * x)));
  }
  // One transparent grey sample on an indexed result is read as a single transparent index.
  EXPECT_EQ(png.Alpha().TransparencyType(), ttGIF);
  // Sample 2 is index 10 and colour 170.
  EXPECT_EQ(png.Alpha().TransparentIndex(), 10);
  EXPECT_EQ(png.Alpha().SingleTransColour(), RGBColor(170, 170, 170));
  EXPECT_TRUE(png.HasBackground);
  // The bKGD sample 1 gets the same scaling as the pixels: 85.
  EXPECT_EQ(png.BackgroundColour, RGBColor(85, 85, 85));
  EXPECT_EQ(png.PNGColour(), pc4BitGreyscale);
}

// The row is filter 0 and three 2-byte samples. 0x12FF shares its high byte with 0x1234 but is not
// transparent. Once the samples are cut to 8 bits, no single index can tell them apart, so the
// reader builds an alpha channel.
TEST(PngReader, SixteenBitGreyWithATransparentSampleGetsAFullAlphaChannel) {
  // Samples 0x1234, 0x12FF, 0x1234: only the exact 16-bit value is transparent.
  TvlPNGImage png;
  ASSERT_EQ(vltest::LoadMessage(png, SimplePng(3, 1, 16, 0, {0, 0x12, 0x34, 0x12, 0xFF, 0x12, 0x34}, {{"tRNS", {0x12, 0x34}}})), u"");
  ASSERT_EQ(png.Alpha().TransparencyType(), ttAlpha);
  // Alpha 0 where the sample equals the tRNS value exactly, 255 elsewhere.
  const uint8_t* alpha = png.Alpha().AlphaChannel().ScanLine(0);
  EXPECT_EQ(alpha[0], 0);
  EXPECT_EQ(alpha[1], 255);
  EXPECT_EQ(alpha[2], 0);
  EXPECT_EQ(png.Bitmap().PixelFormat(), pf8bit);
  // Sample 1 is 0x12FF; only its high byte 0x12 is kept.
  EXPECT_EQ(png.Bitmap().ScanLine(0)[1], 0x12);  // the high byte
  // With the alpha channel the reported colour type becomes grey with alpha, not plain grey.
  EXPECT_EQ(png.PNGColour(), pc8BitGreyscaleAlpha);
}

// tRNS for a palette gives one alpha per index. The reader uses a single index when exactly one
// entry is 0 and the rest are 255, otherwise a table whose size is the tRNS length.
TEST(PngReader, PaletteTransparencyGivesOneIndexOrATable) {
  // Four entries: red, green, blue, and (9,9,9).
  const std::vector<uint8_t> plte = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  // Filter 0, then 0x1B = indices 0 1 2 3 and 0xE0 = 3 2 followed by four unused bits.
  const std::vector<uint8_t> rows = {0, 0x1B, 0xE0};  // 2-bit indices 0 1 2 3 3 2
  const struct {
    std::vector<uint8_t> trns;
    TTransparencyType kind;
    // The table length the reader keeps.
    int arraySize;
  } cases[] = {
      {{255, 0, 255, 255}, ttGIF, 4},
      {{255, 128}, ttPalette, 2},
      {{0, 255, 0}, ttPalette, 3},
      // Longer than the palette: clamped to its four entries.
      {std::vector<uint8_t>(300, 7), ttPalette, 4},
  };
  for (const auto& c : cases) {
    TvlPNGImage png;
    ASSERT_EQ(vltest::LoadMessage(png, SimplePng(6, 1, 2, 3, rows, {{"PLTE", plte}, {"tRNS", c.trns}})), u"");
    EXPECT_EQ(png.Alpha().TransparencyType(), c.kind) << c.trns.size();
    // The 300-byte case shows the table never grows past the palette's four entries.
    EXPECT_EQ(png.Alpha().ArraySize(), c.arraySize);
    if (c.kind == ttGIF) {
      // Index 1 is the only entry below 255, and its palette colour is green.
      EXPECT_EQ(png.Alpha().TransparentIndex(), 1);
      EXPECT_EQ(png.Alpha().SingleTransColour(), RGBColor(0, 255, 0));
    }
  }
  TvlPNGImage png;
  // Without tRNS a 2-bit palette image still loads as pf4bit, keeping its colours.
  ASSERT_EQ(vltest::LoadMessage(png, SimplePng(6, 1, 2, 3, rows, {{"PLTE", plte}})), u"");
  EXPECT_EQ(png.Bitmap().PixelFormat(), pf4bit);
  EXPECT_EQ(png.Bitmap().PixelColor(1, 0), RGBColor(0, 255, 0));
  // Pixel 4 is index 3, (9,9,9); pixel 5 is index 2, blue.
  EXPECT_EQ(png.Bitmap().PixelColor(4, 0), RGBColor(9, 9, 9));
  EXPECT_EQ(png.Bitmap().PixelColor(5, 0), RGBColor(0, 0, 255));
}

// 0x0EC4 is 3780 pixels per metre; times 0.0254 metres per inch that is 96.012, read as 96 DPI. A
// unit byte of 0 or a chunk not 9 bytes long leaves the resolution at 0.
TEST(PngReader, ResolutionAndBackground) {
  const struct {
    std::vector<uint8_t> phys;
    int32_t xdpi;
  } cases[] = {
      {{0, 0, 0x0E, 0xC4, 0, 0, 0x0E, 0xC4, 1}, 96},  // 3780 per metre
      {{0, 0, 0x0E, 0xC4, 0, 0, 0x0E, 0xC4, 0}, 0},   // no unit
      {{0, 0, 0x0E, 0xC4, 0, 0, 0x0E, 0xC4}, 0},      // not 9 bytes
  };
  for (const auto& c : cases) {
    TvlPNGImage png;
    ASSERT_EQ(vltest::LoadMessage(png, SimplePng(4, 2, 8, 0, kGreyRows, {{"pHYs", c.phys}})), u"");
    // Both axes share the 3780 in each case, so one expected value serves X and Y.
    EXPECT_EQ(png.XDPI(), c.xdpi);
    EXPECT_EQ(png.YDPI(), c.xdpi);
  }
  // bKGD: samples of 16-bit images give their high byte, as the pixels do.
  TvlPNGImage rgb16;
  // 1 x 1 RGB at 16 bits: filter 0, then samples 0x0102, 0x0304, 0x0506. bKGD holds three 16-bit
  // samples: 0x8001, 0x4002, 0x2003.
  ASSERT_EQ(vltest::LoadMessage(rgb16, SimplePng(1, 1, 16, 2, {0, 1, 2, 3, 4, 5, 6}, {{"bKGD", {0x80, 0x01, 0x40, 0x02, 0x20, 0x03}}})),
            u"");
  EXPECT_EQ(rgb16.BackgroundColour, RGBColor(0x80, 0x40, 0x20));
  // The pixel keeps the high bytes 1, 3 and 5.
  EXPECT_EQ(rgb16.Bitmap().PixelColor(0, 0), RGBColor(1, 3, 5));
  TvlPNGImage grey16;
  // A grey bKGD is one 16-bit sample, 0x9001; its high byte fills all three channels.
  ASSERT_EQ(vltest::LoadMessage(grey16, SimplePng(1, 1, 16, 0, {0, 1, 2}, {{"bKGD", {0x90, 0x01}}})), u"");
  EXPECT_EQ(grey16.BackgroundColour, RGBColor(0x90, 0x90, 0x90));
  TvlPNGImage none;
  ASSERT_EQ(vltest::LoadMessage(none, SimplePng(4, 2, 8, 0, kGreyRows)), u"");
  EXPECT_FALSE(none.HasBackground);
  // With no bKGD, HasBackground stays false and the colour stays white.
  EXPECT_EQ(none.BackgroundColour, clWhite);
}

TEST(PngReader, TextChunksAndTheirKeywords) {
  const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  // One tEXt carrying two keyword/value pairs: the test expects both the title and the author from
  // it.
  const std::string pairs = Text("Title\0First\0Author\0Second");
  const std::string utf8Title = "Caf\xC3\xA9 \xE2\x82\xAC";  // "Café €"
  // iTXt layout: keyword, zero, compression flag 0, method 0, an empty language and its zero, an
  // empty translated keyword and its zero, then UTF-8 text; hence five zeros after "Comment".
  std::vector<uint8_t> itxt = bytes(Text("Comment\0\0\0\0\0") + utf8Title);
  TvlPNGImage png;
  ASSERT_EQ(vltest::LoadMessage(png, SimplePng(4, 2, 8, 0, kGreyRows,
                                   {{"tEXt", bytes(pairs)},
                                    {"tEXt", bytes(Text("Source\0Caf\xE9"))},
                                    {"tEXt", bytes(Text("Warning\0"))},
                                    {"tEXt", bytes(Text("Unknown\0x"))},
                                    {"tEXt", bytes(Text("Creation Time\0Mon, 05 Mar 2012 10:20:30"))},
                                    {"iTXt", itxt}})),
            u"");
  EXPECT_EQ(png.TextTitle, u"First");
  EXPECT_EQ(png.TextAuthor, u"Second");
  // tEXt values are Latin-1, so byte 0xE9 becomes U+00E9.
  EXPECT_EQ(png.TextSource, u"Caf\u00e9");
  // An empty value leaves the field empty. The "Unknown" keyword fills no field, and the "Creation
  // Time" text is parsed to a day count.
  EXPECT_EQ(png.TextWarning, u"");
  EXPECT_EQ(png.TextComment, u"Caf\u00e9 \u20ac");
  // 5 March 2012 10:20:30: 40973 days after 1899-12-30.
  EXPECT_NEAR(png.TextCreationTime, 40973 + (10 * 3600 + 20 * 60 + 30) / 86400.0, 1e-9);
  EXPECT_TRUE(png.HasText());
}

// TIFF block: "II" for little-endian, 42, first IFD at offset 8, one 12-byte entry (tag 0x010F
// Make, type 2 ASCII, count 5, value at offset 26), then a 4-byte next-IFD offset of 0. 8 + 2 + 12
// + 4 = 26 is where "Test" and its zero sit.
TEST(PngReader, ExifAndXmpChunks) {
  // A TIFF-structured block with one entry: Make = "Test".
  const std::vector<uint8_t> exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x0F, 0x01, 2, 0, 5, 0, 0, 0,
                                     26, 0, 0, 0, 0, 0, 0, 0, 'T', 'e', 's', 't', 0};
  const std::string packet =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
      "<rdf:li xml:lang=\"x-default\">Harbour</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
  // The 17-character keyword plus its terminating zero: 18 bytes.
  const std::string keyword("XML:com.adobe.xmp\0", 18);
  const struct {
    // Each form's whole iTXt data.
    std::vector<uint8_t> itxt;
  } forms[] = {
      // Plain; compressed; with a language tag and a translated keyword.
      {[&] { std::vector<uint8_t> d(keyword.begin(), keyword.end()); d.insert(d.end(), {0, 0, 0, 0}); d.insert(d.end(), packet.begin(), packet.end()); return d; }()},
      {[&] { std::vector<uint8_t> d(keyword.begin(), keyword.end()); d.insert(d.end(), {1, 0, 0, 0}); const auto z = Zlib({packet.begin(), packet.end()}); d.insert(d.end(), z.begin(), z.end()); return d; }()},
      {[&] { std::vector<uint8_t> d(keyword.begin(), keyword.end()); const std::string lt("en\0XMP\0", 7); d.insert(d.end(), {0, 0}); d.insert(d.end(), lt.begin(), lt.end()); d.insert(d.end(), packet.begin(), packet.end()); return d; }()},
  };
  // All three forms must yield the same XMP title, and the eXIf chunk must be read beside each.
  for (const auto& f : forms) {
    TvlPNGImage png;
    ASSERT_EQ(vltest::LoadMessage(png, SimplePng(4, 2, 8, 0, kGreyRows, {{"eXIf", exif}, {"iTXt", f.itxt}})), u"");
    EXPECT_EQ(png.XMP.IPTCTitle, u"Harbour");
    EXPECT_EQ(png.Exif.ValueOf(u"Make"), u"Test");
  }
}

// Colour chunks (gAMA, sRGB, cHRM, cICP) must come back as Carried.Colour and the other unowned
// chunks as Carried.Other, each as its full chunk bytes.
TEST(PngReader, ChunksTheFieldsDoNotHoldAreKeptAsRead) {
  const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  std::vector<uint8_t> profile(128, 1);
  // Bytes 16..19 of an ICC profile header hold its colour space signature, here "RGB ".
  std::copy_n("RGB ", 4, profile.begin() + 16);
  // iCCP layout: profile name, zero, compression method 0, then the zlib stream appended below.
  std::vector<uint8_t> iccp = bytes(Text("Camera RGB\0\0"));
  const std::vector<uint8_t> packed = Zlib(profile);
  iccp.insert(iccp.end(), packed.begin(), packed.end());
  // zTXt layout: keyword, zero, method 0, deflated text. Though its keyword is Title, the test
  // expects it kept as read, not put into TextTitle.
  std::vector<uint8_t> ztxt = bytes(Text("Title\0\0"));
  const std::vector<uint8_t> deflated = Zlib(bytes("Packed title"));
  ztxt.insert(ztxt.end(), deflated.begin(), deflated.end());
  std::vector<uint8_t> chromaticities;  // the white point and primaries of sRGB
  for (uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) vltest::PngPut32(chromaticities, v);
  const std::vector<PngChunk> colour = {{"gAMA", {0, 0, 0xB1, 0x8F}},
                                        {"sRGB", {0}},
                                        {"cHRM", chromaticities},
                                        {"cICP", {1, 13, 0, 1}}};
  // Texts of keywords the fields take (in any case), or the XMP record in iTXt, are theirs; the
  // others, every zTXt and tIME are kept, in the order read; sBIT describes the samples as they
  // were stored and is not kept.
  const std::vector<PngChunk> held = {{"tEXt", bytes(Text("title\0Harbour"))},
                                      {"iTXt", bytes(Text("Comment\0\0\0\0\0Calm"))},
                                      {"iTXt", bytes(Text("XML:com.adobe.xmp\0\0\0\0\0<x/>"))}};
  // These must be kept whole; they include a tEXt with the XMP keyword, because only the iTXt form
  // is taken as XMP.
  const std::vector<PngChunk> kept = {{"tEXt", bytes(Text("date:create\0" "2024-05-17"))},
                                      {"zTXt", ztxt},
                                      {"iTXt", bytes(Text("Keywords\0\0\0no\0Stikkord\0fjord"))},
                                      {"tIME", {0x07, 0xE8, 5, 17, 9, 30, 0}},
                                      {"tEXt", bytes(Text("XML:com.adobe.xmp\0<x/>"))}};
  std::vector<PngChunk> extra = {{"iCCP", iccp}, {"sBIT", {8, 8, 8}}};
  extra.insert(extra.end(), colour.begin(), colour.end());
  // Interleaving held chunks between the kept ones checks that Carried.Other holds only the kept
  // ones, contiguous and in file order.
  for (size_t i = 0; i < kept.size(); ++i) {
    extra.push_back(kept[i]);
    if (i < held.size()) extra.push_back(held[i]);
  }
  const std::vector<uint8_t> file = SimplePng(4, 2, 8, 0, kGreyRows, extra);
  // The expected bytes are each chunk's full encoding (length, type, data, CRC), concatenated in
  // order.
  std::vector<uint8_t> colourBytes, keptBytes;
  for (const PngChunk& c : colour) {
    const auto b = vltest::PngChunkBytes(c.type, c.data);
    colourBytes.insert(colourBytes.end(), b.begin(), b.end());
  }
  for (const PngChunk& c : kept) {
    const auto b = vltest::PngChunkBytes(c.type, c.data);
    keptBytes.insert(keptBytes.end(), b.begin(), b.end());
  }
  // The carried chunks and texts must match whether or not the profile is kept; only ICCProfile
  // and ProfileName depend on the setting.
  for (const bool keepProfile : {false, true}) {
    TvlPNGImage png;
    png.KeepICCProfile = keepProfile;
    ASSERT_EQ(vltest::LoadMessage(png, file), u"");
    EXPECT_EQ(png.Carried.Colour, colourBytes);
    EXPECT_EQ(png.Carried.Other, keptBytes);
    EXPECT_EQ(png.TextTitle, u"Harbour");
    EXPECT_EQ(png.TextComment, u"Calm");
    // The profile only while KeepICCProfile is set, with its name.
    EXPECT_EQ(png.ICCProfile.ICCStream.Bytes(), keepProfile ? profile : std::vector<uint8_t>());
    // ProfileName comes from the iCCP keyword, without its terminating zero.
    EXPECT_EQ(png.Carried.ProfileName, keepProfile ? "Camera RGB" : "");
  }
}

TEST(PngReader, EachFilterTypeIsUndone) {
  // 2 x 2 RGB, pixels (10,20,30) (40,50,60) / (70,80,90) (100,110,120); row 0 with Sub, row 1
  // with each of None, Up, Average and Paeth, filtered by hand.
  const std::vector<uint8_t> row0 = {1, 10, 20, 30, 30, 30, 30};
  // Up subtracts the pixel above: 70 - 10 = 60, and 100 - 40 = 60.
  const std::vector<std::vector<uint8_t>> row1 = {
      {0, 70, 80, 90, 100, 110, 120},
      {2, 60, 60, 60, 60, 60, 60},
      // Average: x - floor((left + above) / 2): 70-5, 80-10, 90-15, 100-55, 110-65, 120-75.
      {3, 65, 70, 75, 45, 45, 45},
      // Paeth: first pixel predicts above (10,20,30); the second predicts left (70,80,90)
      // for p = left + above - upper-left = 100,110,120, nearest to above? |100-40|=60 vs
      // |100-70|=30 vs |100-10|=90: left wins.
      {4, 60, 60, 60, 30, 30, 30},
  };
  // Each pass puts the same Sub-filtered row 0 above one filtered form of row 1, so every form
  // must decode to the same pixels.
  for (const auto& r : row1) {
    std::vector<uint8_t> rows = row0;
    rows.insert(rows.end(), r.begin(), r.end());
    TvlPNGImage png;
    ASSERT_EQ(vltest::LoadMessage(png, SimplePng(2, 2, 8, 2, rows)), u"");
    // Row 0 checks Sub: 30 + 10 = 40, 30 + 20 = 50, 30 + 30 = 60.
    EXPECT_EQ(png.Bitmap().PixelColor(1, 0), RGBColor(40, 50, 60)) << int(r[0]);
    EXPECT_EQ(png.Bitmap().PixelColor(0, 1), RGBColor(70, 80, 90)) << int(r[0]);
    EXPECT_EQ(png.Bitmap().PixelColor(1, 1), RGBColor(100, 110, 120)) << int(r[0]);
  }
}

// Padding bits in a row's last byte must come out zero whatever the file held.
TEST(PngReader, BitsPastTheWidthStayClear) {
  // 3 x 1 at 1 bit and at 4 bits, each row's last byte full of ones.
  TvlPNGImage one, four;
  ASSERT_EQ(vltest::LoadMessage(one, SimplePng(3, 1, 1, 0, {0, 0xFF})), u"");
  // Three 1-bit pixels take the top three bits, so 0xFF becomes 0xE0.
  EXPECT_EQ(one.Bitmap().ScanLine(0)[0], 0xE0);
  ASSERT_EQ(vltest::LoadMessage(four, SimplePng(3, 1, 4, 0, {0, 0xFF, 0xFF})), u"");
  // At 4 bits the third pixel is the high nibble of byte 1; the low nibble is cleared, giving
  // 0xF0.
  EXPECT_EQ(four.Bitmap().ScanLine(0)[1], 0xF0);
}

// Each row is one filter byte and one sample. Filter 7 stops decoding at row 5: the rows before it
// keep their values, the rest stay 0, and the load still reports no error.
TEST(PngReader, AnUndefinedFilterTypeLeavesTheRestOfTheImage) {
  // 1 x 8 grey; rows 0..7 of value 100 + y; filter 7 on row 5.
  std::vector<uint8_t> rows;
  for (int y = 0; y < 8; ++y) rows.insert(rows.end(), {uint8_t(y == 5 ? 7 : 0), uint8_t(100 + y)});
  TvlPNGImage png;
  ASSERT_EQ(vltest::LoadMessage(png, SimplePng(1, 8, 8, 0, rows)), u"");
  for (int y = 0; y < 8; ++y) EXPECT_EQ(png.Bitmap().ScanLine(y)[0], y < 5 ? 100 + y : 0) << y;
}

TEST(PngReader, Adam7ReadsOnlyThePassesTheImageHas) {
  // 1 x 1: pass 1 alone.
  TvlPNGImage one;
  // A 1 x 1 image has pixels only in pass 1: one filter byte and sample 77.
  std::vector<PngChunk> chunks = {{"IHDR", PngHeader(1, 1, 8, 0, 1)}, {"IDAT", Zlib({0, 77})}, {"IEND", {}}};
  ASSERT_EQ(vltest::LoadMessage(one, PngFile(chunks)), u"");
  EXPECT_EQ(one.Bitmap().ScanLine(0)[0], 77);
  EXPECT_EQ(one.InterlaceMethod(), 1);
  // 3 x 3: passes 1 (0,0), 4 (2,0), 5 (0,2)(2,2), 6 (1,0)(1,2), 7 rows 1 (0,1)(1,1)(2,1).
  // Value = 10 * y + x + 1.
  const std::vector<uint8_t> data = {0, 1, 0, 3, 0, 21, 23, 0, 2, 0, 22, 0, 11, 12, 13};
  TvlPNGImage nine;
  chunks = {{"IHDR", PngHeader(3, 3, 8, 0, 1)}, {"IDAT", Zlib(data)}, {"IEND", {}}};
  ASSERT_EQ(vltest::LoadMessage(nine, PngFile(chunks)), u"");
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(nine.Bitmap().ScanLine(y)[x], 10 * y + x + 1) << x << "," << y;
}

TEST(PngReader, ImageDataThatEndsEarlyGivesWhatItHoldsToTheNextPass) {
  // The 3 x 3 interlaced image above, its data cut after 6 bytes: pass 1 (0,0) = 1 and pass 4
  // (2,0) = 3 are whole; pass 5's row (3 bytes) is not, so its 2 bytes are pass 6's first row,
  // (1,0) = 21; nothing is left for the rest.
  const std::vector<uint8_t> data = {0, 1, 0, 3, 0, 21};
  TvlPNGImage png;
  ASSERT_EQ(vltest::LoadMessage(png, PngFile({{"IHDR", PngHeader(3, 3, 8, 0, 1)}, {"IDAT", Zlib(data)}, {"IEND", {}}})),
            u"");
  // Only the three pixels named in the comment above are set; the rest stay 0.
  const int expected[3][3] = {{1, 21, 3}, {0, 0, 0}, {0, 0, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(png.Bitmap().ScanLine(y)[x], expected[y][x]) << x << "," << y;
}

// Both files must fail with zlib's own message, whether the checksum shares a chunk with the data
// or sits in a chunk of its own.
TEST(PngReader, AWrongCheckValueFailsTheImageWhereverItsChunkStands) {
  // The check value after the last row, wrong, in the file's last IDAT chunk or in the one chunk.
  std::vector<uint8_t> z = Zlib(kGreyRows);
  // The last byte of a zlib stream belongs to its 4-byte Adler-32 check value, so the pixel data
  // still inflates.
  z.back() ^= 1;
  // head is the stream without its check value; check holds just those 4 bytes.
  const std::vector<uint8_t> head(z.begin(), z.end() - 4), check(z.end() - 4, z.end());
  TvlPNGImage apart, whole;
  EXPECT_EQ(vltest::LoadMessage(apart, PngFile({{"IHDR", PngHeader(4, 2, 8, 0)}, {"IDAT", head}, {"IDAT", check}, {"IEND", {}}})),
            u"incorrect data check");
  EXPECT_EQ(vltest::LoadMessage(whole, PngFile({{"IHDR", PngHeader(4, 2, 8, 0)}, {"IDAT", z}, {"IEND", {}}})),
            u"incorrect data check");
}

// After one good load, two failing loads must leave every field, the bitmap and the transparency
// as the good load set them.
TEST(PngReader, AFailedReadLeavesTheImageAsItWas) {
  const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  // Make = "Test", as in ExifAndXmpChunks; the other file's EXIF names "Else".
  const std::vector<uint8_t> exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x0F, 0x01, 2, 0, 5, 0, 0, 0,
                                     26, 0, 0, 0, 0, 0, 0, 0, 'T', 'e', 's', 't', 0};
  std::vector<uint8_t> otherExif = exif;
  // Overwrites bytes 26..29, the value "Test", with "Else", keeping its zero.
  std::copy_n("Else", 4, otherExif.begin() + 26);
  TvlPNGImage png;
  ASSERT_EQ(vltest::LoadMessage(png, SimplePng(4, 2, 8, 0, kGreyRows,
                                               {{"tEXt", bytes(Text("Title\0First"))},
                                                {"pHYs", {0, 0, 0x0E, 0xC4, 0, 0, 0x0E, 0xC4, 1}},
                                                {"bKGD", {0, 20}},
                                                {"eXIf", exif}})),
            u"");
  // A 16-bit RGB image with an alpha sample, and all the chunks the first one had, each with
  // other values: the first cut before its IEND, the second with image data that does not inflate.
  const std::vector<PngChunk> other = {{"IHDR", PngHeader(1, 1, 16, 2)},
                                       {"tEXt", bytes(Text("Title\0Second\0Author\0Someone"))},
                                       {"pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}},
                                       {"bKGD", {0, 1, 0, 2, 0, 3}},
                                       {"tRNS", {0, 1, 0, 2, 0, 3}},
                                       {"eXIf", otherExif}};
  std::vector<PngChunk> noEnd = other, badData = other;
  // Image data but no IEND chunk after it.
  noEnd.push_back({"IDAT", Zlib({0, 0, 1, 0, 2, 0, 3})});
  // 0x78 0x9C is a usual zlib header, so the failure comes from the deflate bytes after it.
  badData.push_back({"IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF}});
  badData.push_back({"IEND", {}});
  for (const auto& file : {PngFile(noEnd), PngFile(badData)}) {
    // Any non-empty message counts as the failure. The checks after it compare with the first
    // file: 4 x 2 grey, 96 DPI, background 20, no transparency, Make "Test".
    EXPECT_NE(vltest::LoadMessage(png, file), u"");
    EXPECT_EQ(png.Bitmap().Width(), 4);
    EXPECT_EQ(png.Bitmap().PixelFormat(), pf8bit);
    EXPECT_EQ(png.Bitmap().ScanLine(1)[3], 80);
    EXPECT_EQ(png.ColourType(), 0);
    EXPECT_EQ(png.BitDepth(), 8);
    EXPECT_EQ(png.PNGColour(), pc8BitGreyscale);
    EXPECT_EQ(png.PreviousChunk(), ctIEND);
    EXPECT_EQ(png.TextTitle, u"First");
    EXPECT_EQ(png.TextAuthor, u"");
    EXPECT_EQ(png.XDPI(), 96);
    EXPECT_TRUE(png.HasBackground);
    EXPECT_EQ(png.BackgroundColour, RGBColor(20, 20, 20));
    EXPECT_EQ(png.Alpha().TransparencyType(), ttNone);
    EXPECT_EQ(png.Exif.ValueOf(u"Make"), u"Test");
  }
}

// GetDimensionsFromStream reads IHDR and pHYs into the Read* fields without decoding pixels, so
// the bitmap stays 0 wide.
TEST(PngReader, TheProbeReadsSizeAndResolutionOnly) {
  TvlPNGImage png;
  const std::vector<uint8_t> file =
      SimplePng(4, 2, 8, 0, kGreyRows, {{"pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0E, 0xC4, 1}}});
  TMemoryStream stream(file);
  png.GetDimensionsFromStream(stream);
  EXPECT_EQ(png.ReadWidth(), 4u);
  EXPECT_EQ(png.ReadHeight(), 2u);
  // 0x0B13 is 2835 and 0x0EC4 is 3780 pixels per metre.
  EXPECT_EQ(png.ReadXPixelsPerMetre(), 2835u);
  EXPECT_EQ(png.ReadYPixelsPerMetre(), 3780u);
  EXPECT_EQ(png.Bitmap().Width(), 0);
  // 40 bytes hold the signature and IHDR (33 bytes) and only 7 bytes of pHYs.
  TMemoryStream cut(std::vector<uint8_t>(file.begin(), file.begin() + 40));
  // The probe must throw EInvalidGraphic for a file cut short, not return.
  try {
    png.GetDimensionsFromStream(cut);
    ADD_FAILURE() << "a file without IEND was probed";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), msg::kPngInvalid);
  }
}

// A full load after a probe must keep the Keep settings and the probe's Read* values, while
// resolution comes from the loaded file.
TEST(PngReader, AReadKeepsTheSettingsAndTheProbesResults) {
  TvlPNGImage png;
  png.KeepXMP = true;
  png.KeepICCProfile = true;
  // The probe finds 4 x 2 at 2835 and 3780 pixels per metre; the file read afterwards is 1 x 1
  // without pHYs.
  TMemoryStream probed(SimplePng(4, 2, 8, 0, kGreyRows, {{"pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0E, 0xC4, 1}}}));
  png.GetDimensionsFromStream(probed);
  ASSERT_EQ(vltest::LoadMessage(png, SimplePng(1, 1, 8, 0, {0, 9})), u"");
  EXPECT_EQ(png.Bitmap().Width(), 1);
  // The file read has no pHYs, so XDPI is 0, not the probe's 2835 converted.
  EXPECT_EQ(png.XDPI(), 0);
  EXPECT_TRUE(png.KeepXMP);
  EXPECT_TRUE(png.KeepICCProfile);
  EXPECT_EQ(png.ReadWidth(), 4u);
  EXPECT_EQ(png.ReadHeight(), 2u);
  EXPECT_EQ(png.ReadXPixelsPerMetre(), 2835u);
  EXPECT_EQ(png.ReadYPixelsPerMetre(), 3780u);
}

}  // namespace
}  // namespace vl
