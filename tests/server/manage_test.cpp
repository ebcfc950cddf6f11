// TManage's shared routines and the settings members, in process.
#include "server/manage.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "tests/imageprocs/colour_testing.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/com_testing.h"

namespace vl::server {
namespace {

using com::Variant;

// Settings read back as the script sees them.
struct ManageSettings : vltest::ManageFixture {
  // text reads a property with no arguments and gives its value as the text a script would see.
  std::u16string text(const char16_t* name) { return vltest::Text(get(name).value); }
};

// Worked cases: "FF" gives red 255, and "FF8" gives red FF with green 08, so short strings fill
// red first. '#' and 'o' are dropped: "#0o0oFo0" cleans to "0000F00", and only its first six
// digits count, which gives blue F0. "00FF7FAB" likewise ignores its last two digits. "$00ff7f" is
// accepted. Empty text reads as black, while "#" alone, non-hex letters and a leading space give
// no colour at all.
TEST(ColourStrings, ReadAsThePlatformConversionDoes) {
  const std::pair<const char16_t*, std::optional<TColor>> cases[] = {
      {u"FF0000", RGBColor(255, 0, 0)}, {u"FF", RGBColor(255, 0, 0)},  {u"FF8", RGBColor(255, 8, 0)},
      {u"#0o0oFo0", RGBColor(0, 0, 0xF0)}, {u"#0o0Fo0", RGBColor(0, 0x0F, 0)}, {u"", RGBColor(0, 0, 0)},      {u"$00ff7f", RGBColor(0, 0xFF, 0x7F)},
      {u"00FF7FAB", RGBColor(0, 0xFF, 0x7F)}, {u"#", std::nullopt},       {u"zz", std::nullopt},
      {u"12345G", std::nullopt},         {u" FF", std::nullopt},
  };
  for (const auto& [text, colour] : cases) EXPECT_EQ(TManage::StringToColour(text), colour) << U8(text);
  // In a TColor the low byte is red, so 0x0080FF is written as red FF, green 80, blue 00, that is
  // "FF8000".
  EXPECT_EQ(TManage::ColourToString(0x0080FF), u"FF8000");
  EXPECT_EQ(TManage::CleanColourString(u"#0o0oFo0"), u"0000F00");
  EXPECT_EQ(TManage::CleanColourString(u"$"), u"$");
}

TEST(ByteArrays, GoOutFromOneAndComeInFromAnyBound) {
  TMemoryStream empty;
  // A byte array going out always has lower bound 1, even when it holds no bytes.
  const Variant none = TManage::StreamToVariant(empty);
  ASSERT_EQ(none.type(), com::VT_ARRAY | com::VT_UI1);
  EXPECT_EQ(none.get().array->bounds[0].lowerBound, 1);
  EXPECT_EQ(none.get().array->bounds[0].elements, 0u);

  const uint8_t bytes[] = {7, 8, 9};
  TMemoryStream three(bytes, 3);
  // The position is 2, yet all three bytes come out.
  three.SetPosition(2);  // read from the start whatever the position
  const Variant out = TManage::StreamToVariant(three);
  EXPECT_EQ(out.get().array->bounds[0].lowerBound, 1);
  EXPECT_EQ(out.get().array->bounds[0].elements, 3u);

  // Coming in, a lower bound of 0 is accepted too, and the stream holds every byte and starts at
  // position 0.
  TMemoryStream in = TManage::VariantToStream(Variant::Bytes(bytes, 0));
  EXPECT_EQ(in.Size(), 3);
  EXPECT_EQ(in.Position(), 0);
  EXPECT_EQ(in.Bytes(), std::vector<uint8_t>(bytes, bytes + 3));
  // Anything other than a byte array throws EVariantError.
  try {
    TManage::VariantToStream(Variant::String(u"not bytes"));
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(), u"Invalid variant type conversion");
  }
}

using Settings = ManageSettings;

TEST_F(Settings, InitializeMakesTheOwnedObjects) {
  // SetUp's factory call has already made each owned object. The palette array starts with 255 at
  // both ends, and palette transparency is off.
  ASSERT_TRUE(m().bmpBrush && m().FFileInfo && m().FExif && m().FICCProfile && m().FXMP && m().FRMETA);
  EXPECT_EQ(m().bmpMemory.Alpha().TransparencyType(), ttNone);
  EXPECT_TRUE(m().bmpMemory->Empty());
  EXPECT_EQ(m().FExif->ConvertUTF8, m().FExifConvertUTF8);
  EXPECT_EQ(m().bmpMemory.PaletteArray()[0], 255);
  EXPECT_EQ(m().bmpMemory.PaletteArray()[255], 255);
  EXPECT_FALSE(m().bmpMemory.PaletteTransparent());
}

TEST_F(Settings, ColourDepthFollowsThePixelFormat) {
  // Each case is an image's format, the depth that should be reported and the format afterwards.
  // pf32bit reports 24 and is converted to pf24bit, with no palette and its pixel colours
  // unchanged.
  const std::tuple<TPixelFormat, int32_t, TPixelFormat> cases[] = {
      {pf1bit, 1, pf1bit}, {pf4bit, 4, pf4bit}, {pf8bit, 8, pf8bit}, {pf24bit, 24, pf24bit}, {pf32bit, 24, pf24bit}};
  for (const auto& [format, depth, after] : cases) {
    m().bmpMemory.Replace(TBitmap(3, 2, format));
    m().bmpMemory.Edit().SetPixelColor(1, 1, RGBColor(10, 20, 30));
    m().FColourDepth = 0;
    m().UpdateColourDepth();
    EXPECT_EQ(m().FColourDepth, depth);
    EXPECT_EQ(m().bmpMemory->PixelFormat(), after);
    EXPECT_EQ(m().ColourDepthToPixelFormat(), after);
    if (depth == 24) {
      EXPECT_EQ(m().bmpMemory->PaletteSize(), 0);
      EXPECT_EQ(m().bmpMemory->PixelColor(1, 1), RGBColor(10, 20, 30));
    }
  }
  // A depth with no format of its own, such as 7, maps to pf24bit.
  m().FColourDepth = 7;
  EXPECT_EQ(m().ColourDepthToPixelFormat(), pf24bit);
  // Width and Height report the last image set in the loop, which is 3 by 2.
  EXPECT_EQ(text(u"Width"), u"3");
  EXPECT_EQ(text(u"Height"), u"2");
}

TEST_F(Settings, FlatteningCompositesAnAlphaChannelAndDropsPaletteTransparency) {
  const TColor blue = RGBColor(0, 0, 255), red = RGBColor(255, 0, 0);
  auto withAlpha = [&](TTransparencyType kind) {
    m().bmpMemory.Replace(TBitmap(2, 1, pf24bit));
    m().bmpMemory.Edit().SetPixelColor(0, 0, blue);
    m().bmpMemory.Edit().SetPixelColor(1, 0, blue);
    m().bmpMemory.EditAlpha().Reset();
    m().bmpMemory.EditAlpha().AlphaChannel() = GreyChannel(2, 1, 255);
    m().bmpMemory.EditAlpha().SetAlphaPixel(0, 0, 0);  // the first pixel fully transparent
    m().bmpMemory.EditAlpha().SetTransparencyType(kind);
  };
  // Red is the colour that a fully transparent pixel is blended onto when the alpha is flattened.
  put(u"BackgroundColor", Variant::String(u"FF0000"));
  struct Case {
    TTransparencyType kind;
    bool keep;
    bool kept;   // FlattenAlphaUnlessKept: the kind survives
    TColor first;
  } cases[] = {{ttAlpha, false, false, red}, {ttAlpha, true, true, blue}, {ttGIF, false, true, blue}};
  for (const Case& c : cases) {
    withAlpha(c.kind);
    m().FKeepAlpha = c.keep;
    m().FlattenAlphaUnlessKept();
    EXPECT_EQ(m().bmpMemory.Alpha().TransparencyType(), c.kept ? c.kind : ttNone) << int(c.kind) << c.keep;
    EXPECT_EQ(m().bmpMemory->PixelColor(0, 0), c.first) << int(c.kind) << c.keep;
    EXPECT_EQ(m().bmpMemory->PixelColor(1, 0), blue);
  }
  withAlpha(ttAlpha);
  m().FKeepAlpha = true;
  m().FlattenAlpha();  // whatever KeepAlpha says
  EXPECT_EQ(m().bmpMemory.Alpha().TransparencyType(), ttNone);
  EXPECT_EQ(m().bmpMemory->PixelColor(0, 0), red);

  // Palette transparency is flattened whatever KeepAlpha says: the first entry, at alpha 0, shows
  // the background from then on, and the palette transparency is off.
  m().bmpMemory.ReplaceAll(vltest::Indexed(pf8bit, {blue, clWhite}, {{0, 1}}));
  put(u"TransparentPalette", Variant::Bool(true));
  // Entry 0 is given alpha 0, so after flattening its pixel shows the red background.
  m().SetTransparentArray(0, 0);
  m().FKeepAlpha = true;
  m().FlattenAlphaUnlessKept();
  EXPECT_EQ(text(u"TransparentPalette"), u"False");
  EXPECT_EQ(text(u"HasAlpha"), u"False");
  EXPECT_EQ(m().bmpMemory->PixelColor(0, 0), red);
  EXPECT_EQ(m().bmpMemory->PixelColor(1, 0), clWhite);
}

TEST_F(Settings, PlainPropertiesStoreWhatTheyAreGiven) {
  // Each value is stored and read back unchanged, even ones such as ReadImageNumber -3 or GIFDelay
  // 70000, so these setters apply no range rule.
  const std::pair<const char16_t*, Variant> cases[] = {
      {u"ReadImageNumber", Variant::Int32(-3)},    {u"OverwriteChr", Variant::String(u"")},
      {u"OverwriteMode", Variant::Int32(9)},       {u"CompressionType", Variant::Int32(4)},
      {u"HTTPUserAgent", Variant::String(u"bot")}, {u"GIFDelay", Variant::Int32(70000)},
      {u"PenStyle", Variant::Int32(42)},           {u"TextFont", Variant::String(u"DejaVu Serif")},
      {u"PNGTitle", Variant::String(u"t\u00e9")},  {u"DirSortType", Variant::Int32(7)},
      {u"TextAngle", Variant::Int32(-90)},         {u"PDFKeywords", Variant::String(u"a, b")},
      {u"Tile", Variant::Bool(true)},              {u"TransPercent", Variant::Double(12.5)},
  };
  for (const auto& [name, value] : cases) {
    put(name, value);
    EXPECT_EQ(text(name), vltest::Text(value)) << U8(name);
  }
  // XMPPriority is kept as a boolean: 2 reads back as -1, the automation value for true.
  put(u"XMPPriority", Variant::Int32(2));
  EXPECT_EQ(vltest::Get(object.get(), u"XMPPriority").value.get().i4, -1);
  EXPECT_TRUE(m().FXMPPriority);
  // The date is kept exactly and is returned with the VT_DATE type.
  put(u"PNGCreationTime", Variant::Date(44000.25));
  EXPECT_EQ(m().FPNGCreationTime, 44000.25);
  EXPECT_EQ(vltest::Get(object.get(), u"PNGCreationTime").value.type(), com::VT_DATE);
}

TEST_F(Settings, RangeRulesOfTheirMembers) {
  // JpegQuality refuses 0 and 101 and keeps 90, but takes 1. FilterType reads 4 after a put of 7,
  // yet keeps 9. TextTransPercent is clamped to 0..100, and ExtraAlphaValue to 0..255.
  struct Case {
    const char16_t* name;
    int32_t value;
    const char16_t* expected;
  } cases[] = {
      {u"JpegQuality", 0, u"90"},      {u"JpegQuality", 101, u"90"},    {u"JpegQuality", 1, u"1"},
      {u"FilterType", 7, u"4"},        {u"FilterType", 9, u"9"},        {u"TextTransPercent", -5, u"0"},
      {u"TextTransPercent", 150, u"100"}, {u"ExtraAlphaValue", 300, u"255"}, {u"ExtraAlphaValue", -1, u"0"},
  };
  for (const Case& c : cases) {
    put(c.name, Variant::Int32(c.value));
    EXPECT_EQ(text(c.name), c.expected) << U8(c.name) << " " << c.value;
  }
}

TEST_F(Settings, ColourPropertiesKeepTheirValueOnTextThatIsNoColour) {
  // A leading '#' is accepted on input and left off on output. "zz" is ignored, so the earlier
  // colour stays.
  put(u"PenColor", Variant::String(u"#3A6B9C"));
  put(u"PenColor", Variant::String(u"zz"));
  EXPECT_EQ(text(u"PenColor"), u"3A6B9C");
  EXPECT_EQ(m().FPenColour, RGBColor(0x3A, 0x6B, 0x9C));
  put(u"BGColor", Variant::String(u"00FF00"));
  EXPECT_EQ(text(u"TransparentColor"), u"00FF00");  // one value under two names

  // BackgroundColor reacts differently to bad text: it reads as FFFFFF and HasBackground turns
  // False. A valid colour turns HasBackground True again.
  put(u"BackgroundColor", Variant::String(u"zz"));
  EXPECT_EQ(text(u"BackgroundColor"), u"FFFFFF");
  EXPECT_EQ(text(u"HasBackground"), u"False");
  put(u"BackgroundColor", Variant::String(u"#3A6B9C"));
  EXPECT_EQ(text(u"BackgroundColor"), u"3A6B9C");
  EXPECT_EQ(text(u"HasBackground"), u"True");
}

TEST_F(Settings, TransparentArrayChecksIndexAndValue) {
  // The index may be 255, the last of 256 entries, and each entry starts at 255.
  EXPECT_EQ(vltest::Text(vltest::Get(object.get(), u"TransparentArray", {Variant::Int32(255)}).value), u"255");
  ASSERT_EQ(vltest::Put(object.get(), u"TransparentArray", Variant::Int32(0), {Variant::Int32(7)}).hr, com::S_OK);
  EXPECT_EQ(m().bmpMemory.PaletteArray()[7], 0);
  const std::tuple<int32_t, int32_t, const char16_t*> failures[] = {
      {-1, 5, u"Index out of range"}, {256, 5, u"Index out of range"}, {7, 256, u"Value must be in the range 0..255"},
      {7, -1, u"Value must be in the range 0..255"}};
  // An index or a value outside 0..255 fails with E_UNEXPECTED and the matching message. The final
  // check shows none of these puts changed entry 7.
  for (const auto& [index, value, message] : failures) {
    const auto r = vltest::Put(object.get(), u"TransparentArray", Variant::Int32(value), {Variant::Int32(index)});
    EXPECT_EQ(r.scode, com::E_UNEXPECTED);
    EXPECT_EQ(r.description, message);
  }
  EXPECT_EQ(m().bmpMemory.PaletteArray()[7], 0);
}

TEST(ManageTable, MembersAreUniqueAndDescribed) {
  const com::DispatchTable& t = ManageDispatchTable();
  // Every member must be found by its own name under its own dispid, so no two members share a
  // name, and each must declare at least one kind of access.
  for (size_t i = 0; i < t.size(); ++i) {
    const com::MemberDesc& d = t.desc(i);
    EXPECT_EQ(t.Find(d.name), d.dispid) << U8(d.name);
    EXPECT_NE(d.kinds, 0);
  }
  // Name lookup ignores case.
  EXPECT_EQ(t.Find(u"jpegquality"), t.Find(u"JpegQuality"));
}

}  // namespace
}  // namespace vl::server
