// Palette and pixel-row members of Manage.
#include <gtest/gtest.h>

#include "platform/com/safearray.h"
#include "platform/core/exceptions.h"
#include "server/messages.h"
#include "tests/server/image_members_fixture.h"

namespace vl::server::testing {
namespace {

using PaletteMembers = ImageMembers;

// Copies the bytes of a byte-array Variant into a vector; if the Variant holds no byte array, the
// EXPECT_TRUE records a failure and the result stays empty.
std::vector<uint8_t> BytesOf(const Variant& v) {
  std::span<const uint8_t> bytes;
  EXPECT_TRUE(com::VariantBytes(v.get(), bytes));
  return {bytes.begin(), bytes.end()};
}

// A true-colour image answers the palette members without failing: size 0, any index reads as
// black, searches give -1, and a write to an entry changes no pixel.
TEST_F(PaletteMembers, TrueColourImagesHaveNoPalette) {
  Load(Picture(7, 2, Card));
  EXPECT_EQ(Int(Get(u"PaletteSize")), 0);
  EXPECT_EQ(Text(Get(u"PaletteEntry", {Variant::Int32(999)})), u"000000");
  EXPECT_EQ(Int(Do(u"ColorIndex", {Variant::String(u"000000")})), -1);
  EXPECT_EQ(Int(Do(u"FindUnusedColor")), -1);
  // BytesPerRow counts only the pixel bytes, with no row padding: 7 pixels × 3 bytes = 21, not 24.
  EXPECT_EQ(Int(Get(u"BytesPerRow")), 21);
  Put(u"PaletteEntry", Variant::String(u"FF0000"), {Variant::Int32(0)});
  EXPECT_EQ(vltest::Colours(Image()), vltest::Colours(Picture(7, 2, Card)));
}

// 1-bit image with every pixel white, so every pixel holds index 1.
TEST_F(PaletteMembers, TwoColourImage) {
  Load(Picture(10, 3, [](int, int) { return clWhite; }, pf1bit));
  EXPECT_EQ(Int(Get(u"PaletteSize")), 2);
  // 10 pixels at 1 bit each need 10 bits, which round up to 2 bytes.
  EXPECT_EQ(Int(Get(u"BytesPerRow")), 2);
  EXPECT_EQ(Text(Get(u"PaletteEntry", {Variant::Int32(1)})), u"FFFFFF");
  // Index 5 lies past the 2-entry palette but below 256. It reads as black instead of failing, and
  // the write below is ignored, so the palette keeps its two entries.
  EXPECT_EQ(Text(Get(u"PaletteEntry", {Variant::Int32(5)})), u"000000");
  Put(u"PaletteEntry", Variant::String(u"FF0000"), {Variant::Int32(5)});
  EXPECT_EQ(Image().Palette(), (std::vector<TRGBQuad>{RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)}));
  // Every pixel has index 1: index 0 is free, until a pixel takes it.
  EXPECT_EQ(Int(Do(u"FindUnusedColor")), 0);
  // One pixel now takes index 0, so both entries are in use.
  m().bmpMemory.Edit().SetPixelColor(9, 2, clBlack);
  EXPECT_EQ(Int(Do(u"FindUnusedColor")), -1);
  // Setting an entry keeps the pixels' indices.
  Put(u"PaletteEntry", Variant::String(u"#00FF00"), {Variant::Int32(1)});
  // Pixel (0,0) keeps index 1 and shows the new entry's green; pixel (9,2) keeps index 0 and stays
  // black.
  EXPECT_EQ(Image().PixelColor(0, 0), RGBColor(0, 255, 0));
  EXPECT_EQ(Image().PixelColor(9, 2), clBlack);
  // Colour text that cannot be read sets the entry to black rather than failing.
  Put(u"PaletteEntry", Variant::String(u"no colour"), {Variant::Int32(1)});
  EXPECT_EQ(Image().PixelColor(0, 0), clBlack);
}

// 8-bit image whose entries 3 and 7 both hold (1,2,3). Pixel 0 takes index 1 and the other 15
// pixels take index 0.
TEST_F(PaletteMembers, PaletteSearchesAndIndexChecks) {
  TBitmap image(16, 1, pf8bit);
  std::vector<TRGBQuad> palette = image.Palette();
  palette[3] = palette[7] = RGBQuad(1, 2, 3);
  image.SetColorTable(palette);
  for (int x = 0; x < 16; ++x) SetPixelIndex(image.ScanLine(0), x, pf8bit, x == 0 ? 1 : 0);
  Load(image);
  EXPECT_EQ(Int(Get(u"PaletteSize")), 256);
  // Of the two equal entries, the lower index is found.
  EXPECT_EQ(Int(Do(u"ColorIndex", {Variant::String(u"010203")})), 3);
  // Colour text that cannot be read still finds an index, here 0, rather than -1.
  EXPECT_EQ(Int(Do(u"ColorIndex", {Variant::String(u"zz")})), 0);
  // Indices 0 and 1 are in use, so the lowest free index is 2.
  EXPECT_EQ(Int(Do(u"FindUnusedColor")), 2);
  EXPECT_EQ(Int(Get(u"BytesPerRow")), 16);
  // Only 0 to 255 are valid, both for reading and for writing an entry.
  for (int32_t index : {-1, 256}) {
    EXPECT_EQ(Failure(vltest::Get(object.get(), u"PaletteEntry", {Variant::Int32(index)})), msg::kIndexOutOfRangeDot);
    EXPECT_EQ(Failure(vltest::Put(object.get(), u"PaletteEntry", Variant::String(u"FF0000"), {Variant::Int32(index)})),
              msg::kIndexOutOfRangeDot);
  }
  Put(u"PaletteEntry", Variant::String(u"FF0000"), {Variant::Int32(255)});
  EXPECT_EQ(Image().Palette()[255], RGBQuad(255, 0, 0));
}

// Each palette and pixel-row member, read, called or written, fails with the no-image message
// before any image is loaded.
TEST_F(PaletteMembers, EveryMemberNeedsAnImage) {
  const std::pair<const char16_t*, std::vector<Variant>> gets[] = {
      {u"PaletteEntry", {Variant::Int32(0)}}, {u"PaletteSize", {}}, {u"PixelArray", {Variant::Int32(0)}},
      {u"BytesPerRow", {}},
  };
  for (const auto& [member, args] : gets)
    EXPECT_EQ(Failure(vltest::Get(object.get(), member, args)), msg::kNoImageLoaded) << U8(member);
  EXPECT_EQ(Failure(Call(u"ColorIndex", {Variant::String(u"FFFFFF")})), msg::kNoImageLoaded);
  EXPECT_EQ(Failure(Call(u"FindUnusedColor")), msg::kNoImageLoaded);
  const uint8_t one[] = {1};
  // A valid one-byte array is used, so the failure can only come from the missing image.
  EXPECT_EQ(Failure(vltest::Put(object.get(), u"PixelArray", Variant::Bytes(one), {Variant::Int32(0)})),
            msg::kNoImageLoaded);
}

// 11 pixels per row give n = 2, 6, 11 and 33 bytes for the four formats.
TEST_F(PaletteMembers, PixelRowsAsByteArrays) {
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf24bit}) {
    Load(Picture(11, 3, Card, pf));
    const size_t n = Image().RowPixelBytes();
    const Variant row = Get(u"PixelArray", {Variant::Int32(1)});
    // A row comes back as a byte array whose lower bound is 1.
    ASSERT_EQ(row.type(), com::VT_ARRAY | com::VT_UI1);
    EXPECT_EQ(row.get().array->bounds[0].lowerBound, 1);
    EXPECT_EQ(BytesOf(row), std::vector<uint8_t>(Image().ScanLine(1), Image().ScanLine(1) + n));

    // A shorter array changes only the first bytes; any lower bound will do.
    const std::vector<uint8_t> before(Image().ScanLine(0), Image().ScanLine(0) + n);
    const uint8_t two[] = {0xA5, 0x5A};
    // This array is given lower bound 0, whereas the row read above had lower bound 1.
    Put(u"PixelArray", Variant::Bytes(two, 0), {Variant::Int32(0)});
    std::vector<uint8_t> expected = before;
    expected[0] = 0xA5;
    expected[1] = 0x5A;
    EXPECT_EQ(std::vector<uint8_t>(Image().ScanLine(0), Image().ScanLine(0) + n), expected);
    // A longer one is cut at the row's end.
    const std::vector<uint8_t> longer(n + 8, 0x11);
    // The n + 8 bytes are cut to n, so nothing past the row's end is written.
    Put(u"PixelArray", Variant::Bytes(longer), {Variant::Int32(2)});
    EXPECT_EQ(std::vector<uint8_t>(Image().ScanLine(2), Image().ScanLine(2) + n), std::vector<uint8_t>(n, 0x11));
    // The writes to rows 0 and 2 left row 1 unchanged.
    EXPECT_EQ(std::vector<uint8_t>(Image().ScanLine(1), Image().ScanLine(1) + n), BytesOf(row));
  }
  // The image is 3 rows high, so rows -1 and 3 are out of range. These checks run on the last
  // image loaded, the 24-bit one.
  for (int32_t rowIndex : {-1, 3}) {
    EXPECT_EQ(Failure(vltest::Get(object.get(), u"PixelArray", {Variant::Int32(rowIndex)})), msg::kIndexOutOfRangeDot);
    const uint8_t one[] = {1};
    EXPECT_EQ(Failure(vltest::Put(object.get(), u"PixelArray", Variant::Bytes(one), {Variant::Int32(rowIndex)})),
              msg::kIndexOutOfRangeDot);
  }
}

// Writing back what rows and entries hold changes nothing, so the image counts no edit (a
// file's pictures of its pixels stay true); a change does count, an entry of the palette
// transparency included while that is on.
TEST_F(PaletteMembers, WritesOfWhatIsThereCountNoEdit) {
  // The edit counter is read before each step, so each step's effect on it can be compared.
  Load(Picture(11, 3, Card, pf8bit));
  const uint64_t before = m().bmpMemory.Edits();
  // Each row is written back with the very bytes just read from it.
  for (int32_t row = 0; row < 3; ++row) Put(u"PixelArray", Get(u"PixelArray", {Variant::Int32(row)}), {Variant::Int32(row)});
  // While palette transparency is off, writing 255 to entry 4 counts no edit.
  Put(u"TransparentArray", Variant::Int32(255), {Variant::Int32(4)});
  EXPECT_EQ(m().bmpMemory.Edits(), before);
  // The baseline is taken after switching palette transparency on, so only the entry's own change
  // is measured.
  Put(u"TransparentPalette", Variant::Bool(true));
  const uint64_t on = m().bmpMemory.Edits();
  Put(u"TransparentArray", Variant::Int32(0), {Variant::Int32(4)});
  EXPECT_GT(m().bmpMemory.Edits(), on);
  const uint64_t entry = m().bmpMemory.Edits();
  // The cast to uint8_t wraps 255 to 0, so the byte differs from the old value in every case.
  const uint8_t other[] = {uint8_t(Image().ScanLine(0)[0] + 1)};
  Put(u"PixelArray", Variant::Bytes(other), {Variant::Int32(0)});
  EXPECT_GT(m().bmpMemory.Edits(), entry);
}

// On an image whose every entry is in use, a colour the palette lacks takes its nearest entry,
// until a drawing frees one: the next such colour takes the first entry no pixel holds.
TEST_F(PaletteMembers, AColourAFullPaletteLacksTakesTheEntryADrawingFreed) {
  // Grey palette with entry i = (i,i,i), and pixel (x,y) holding index 16y + x, so each of the 256
  // entries is used exactly once.
  TBitmap image(16, 16, pf8bit);
  std::vector<TRGBQuad> palette(256);
  for (size_t i = 0; i < 256; ++i) palette[i] = RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i));
  image.SetColorTable(palette);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) image.ScanLine(y)[x] = uint8_t(16 * y + x);
  Load(image);
  auto at = [](int32_t x, int32_t y) { return std::vector<Variant>{Variant::Int32(x), Variant::Int32(y)}; };
  // (0, 0, 1) is nearest to entry 0, which pixel (0, 0) holds already.
  Put(u"Pixel", Variant::String(u"000001"), at(0, 0));
  EXPECT_EQ(Image().ScanLine(0)[0], 0);
  EXPECT_EQ(Int(Do(u"FindUnusedColor")), -1);
  // The one pixel of index 5 drawn over in entry 6's colour.
  Put(u"PenColor", Variant::String(u"060606"));
  Put(u"BrushColor", Variant::String(u"060606"));
  // The right and bottom edges are excluded, so only pixel (5,0) is covered. Colour 060606 is
  // exactly entry 6, so no entry changes and index 5 is left free.
  Do(u"Rectangle", {Variant::Int32(5), Variant::Int32(0), Variant::Int32(6), Variant::Int32(1)});
  EXPECT_EQ(Image().ScanLine(0)[5], 6);
  EXPECT_EQ(Int(Do(u"FindUnusedColor")), 5);
  // ABCDEF is not in the palette, so it takes the freed entry 5, which is rewritten to that
  // colour.
  Put(u"Pixel", Variant::String(u"ABCDEF"), at(5, 0));
  EXPECT_EQ(Text(Get(u"PaletteEntry", {Variant::Int32(5)})), u"ABCDEF");
  EXPECT_EQ(Image().ScanLine(0)[5], 5);
  EXPECT_EQ(Int(Do(u"FindUnusedColor")), -1);
  // The one pixel of index 7 flood-filled in entry 8's colour.
  Put(u"BrushStyle", Variant::Int32(0));
  Put(u"BrushColor", Variant::String(u"080808"));
  // All pixel indices differ, so the fill covers only pixel (7,0) and turns it to entry 8, which
  // frees entry 7.
  Do(u"FloodFill", {Variant::Int32(7), Variant::Int32(0)});
  EXPECT_EQ(Image().ScanLine(0)[7], 8);
  EXPECT_EQ(Int(Do(u"FindUnusedColor")), 7);
  Put(u"Pixel", Variant::String(u"FEDCBA"), at(7, 0));
  EXPECT_EQ(Text(Get(u"PaletteEntry", {Variant::Int32(7)})), u"FEDCBA");
  EXPECT_EQ(Int(Do(u"FindUnusedColor")), -1);
}

// Palette transparency is set first, so any change to the transparency type would show.
TEST_F(PaletteMembers, PixelRowsTakeOnlyByteArrays) {
  Load(Picture(4, 2, Card));
  m().bmpMemory.EditAlpha().SetTransparencyType(ttPalette);
  const std::vector<TColor> before = vltest::Colours(Image());
  std::vector<Variant> values;
  // A string with content is refused, just as a number is.
  values.push_back(Variant::String(u"\u0102\u0304"));
  values.push_back(Variant::Int32(5));
  for (const Variant& value : values) {
    EXPECT_EQ(Failure(vltest::Put(object.get(), u"PixelArray", value, {Variant::Int32(0)})),
              vl::msg::kInvalidVariant);
    EXPECT_EQ(vltest::Colours(Image()), before);
    // Nothing changed, the transparency included.
    EXPECT_EQ(m().bmpMemory.Alpha().TransparencyType(), ttPalette);
  }
}

// 4-bit image, black in columns 0–1 and white in columns 2–3.
TEST_F(PaletteMembers, PaletteGetsTheBackgroundOfCropsAndRotations) {
  Load(Picture(4, 4, [](int x, int) { return x < 2 ? clBlack : clWhite; }, pf4bit));
  Put(u"BGColor", Variant::String(u"123456"));
  // Rotating by 30 degrees leaves corners that no source pixel covers; these take BGColor, so the
  // palette must gain that colour.
  Do(u"Rotate", {Variant::Float(30)});
  EXPECT_NE(Int(Do(u"ColorIndex", {Variant::String(u"123456")})), -1);
  EXPECT_EQ(Image().PixelColor(0, 0), RGBColor(0x12, 0x34, 0x56));
}

}  // namespace
}  // namespace vl::server::testing
