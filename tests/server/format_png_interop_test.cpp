// PNG files Pillow and ImageMagick made, read and written again by the object: every value
// exiftool lists comes back on each road that writes a PNG, after a geometry edit too; a colour
// edit drops the chunks that say how the old colours were to be shown, KeepICCProfile decides the
// profile, ClearMetadata the texts no field holds, and a PNG made of another format's image
// carries none of them, and empty chunks of a file read are not written again. pngcheck checks the
// files (but those with cICP, which it does not know).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/core/strings.h"
#include "tests/codecs/png/png_testing.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {

struct InteropPngChunks : vltest::ManageFixture {
  void SetUp() override {
    ManageFixture::SetUp();
    for (const char* tool : {"exiftool", "pngcheck", "convert", "/usr/bin/python3"}) REQUIRE_TOOL(tool);
  }
  vltest::TempDir dir;

  // The object's PNG of the current image, written by WriteFile.
  std::string Written(const std::string& name) {
    const std::string out = dir.file(name);
    EXPECT_EQ(call(u"WriteFile", {com::Variant::String(W(out))}).hr, com::S_OK);
    return out;
  }
  void Read(const std::string& path) { ASSERT_EQ(call(u"ReadFile", {com::Variant::String(W(path))}).hr, com::S_OK); }
};

namespace {

using com::Variant;

// The lines of a listing but those that name any of the tags or groups.
std::string Without(const std::string& listing, std::initializer_list<const char*> names) {
  std::istringstream in(listing);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (std::none_of(names.begin(), names.end(), [&](const char* n) { return line.find(n) != std::string::npos; }))
      kept += line + "\n";
  return kept;
}

// What exiftool lists of the colour chunks: gAMA, cHRM, sRGB and cICP.
const std::initializer_list<const char*> kColourTags = {" Gamma ", "WhitePointX", "WhitePointY", " RedX ", " RedY ",
                                                        " GreenX ", " GreenY ", " BlueX ", " BlueY ",
                                                        "SRGBRendering", "[PNG-cICP]"};
// The profile: its name in iCCP and the profile's own tags.
const std::initializer_list<const char*> kProfileTags = {"ProfileName", "[ICC"};
// The texts no field of ours holds, the zTXt among them, and tIME.
const std::initializer_list<const char*> kOtherTags = {"Datecreate", "Datemodify", "RawProfileTypeGeneric", "Keywords",
                                                       "ModifyDate"};

std::string Pngcheck(const std::string& path) {
  const auto r = vltest::Run("pngcheck " + vltest::Quote(path));
  return r.status == 0 ? "" : r.output;
}

std::vector<std::string> TypesOf(const std::string& path) {
  std::vector<std::string> types;
  for (const vltest::PngChunk& c : vltest::PngChunks(vltest::ReadBytes(path))) types.push_back(c.type);
  return types;
}

}  // namespace

TEST_F(InteropPngChunks, EveryRoadCarriesWhatTheRecordsDoNotHold) {
  std::vector<std::pair<std::string, std::string>> sources;
  for (const std::string flags : {"icc cicp", "srgb palette"}) {
    sources.push_back({flags, dir.file("pillow " + flags + ".png")});
    ASSERT_TRUE(vltest::PillowPng(sources.back().second, flags)) << flags;
  }
  // gAMA, cHRM, bKGD, tIME, and the date texts after the image data.
  sources.push_back({"imagemagick", dir.file("magick.png")});
  ASSERT_EQ(vltest::Run("convert -size 7x5 -seed 2 plasma: -depth 8 -colors 5 PNG8:" + vltest::Quote(sources.back().second)).status, 0);
  put(u"KeepICCProfile", Variant::Bool(true));
  for (const auto& [name, in] : sources) {
    SCOPED_TRACE(name);
    Read(in);
    // The object's encoder writes no background colour (the README says so), and a palette of
    // as many entries as the depth holds (ImageMagick's has 5).
    const std::string expected = Without(vltest::PngMetadataListing(in), {"BackgroundColor", "Palette"});
    ASSERT_NE(expected.find("Gamma"), std::string::npos);
    const std::string written = Written("written.png");
    const vltest::CallResult data = get(u"PNGData");
    ASSERT_EQ(data.hr, com::S_OK);
    const std::string bytes = dir.file("data.png");
    vltest::WriteBytes(bytes, vltest::ArrayBytes(data.value));
    // Geometry moves the pixels and keeps their colours.
    ASSERT_EQ(call(u"FlipX").hr, com::S_OK);
    ASSERT_EQ(call(u"Rotate", {Variant::Float(90)}).hr, com::S_OK);
    const std::string turned = Written("turned.png");
    for (const std::string& out : {written, bytes, turned}) {
      EXPECT_EQ(Without(vltest::PngMetadataListing(out), {"ImageWidth", "ImageHeight", "Palette"}),
                Without(expected, {"ImageWidth", "ImageHeight"}))
          << out;
      if (name.find("cicp") == std::string::npos) {
        EXPECT_EQ(Pngcheck(out), "") << out;
      }
    }
  }
}

TEST_F(InteropPngChunks, AColourEditDropsTheColourChunksAndKeepICCProfileDecidesTheProfile) {
  const std::string in = dir.file("pillow.png");
  ASSERT_TRUE(vltest::PillowPng(in, "icc cicp"));
  const std::string source = vltest::PngMetadataListing(in);
  put(u"KeepICCProfile", Variant::Bool(true));
  // Each edit that computes new colour values from the old ones.
  const struct {
    const char16_t* member;
    std::vector<Variant> args;
  } edits[] = {{u"Brightness", {Variant::Int32(20)}}, {u"Contrast", {Variant::Int32(20)}}, {u"GrayScale", {}},
               {u"Invert", {}},
               {u"HLSAdjust", {Variant::Float(30), Variant::Float(0), Variant::Float(0)}},
               {u"ColorReplace", {Variant::String(u"000000"), Variant::String(u"FFFFFF")}}};
  for (const auto& e : edits) {
    SCOPED_TRACE(U8(e.member));
    Read(in);
    ASSERT_EQ(call(e.member, e.args).hr, com::S_OK);
    const std::string out = Written("edited.png");
    // Grey samples take no RGB profile: GrayScale's file is grey, so the profile stays out.
    std::string expected = Without(source, kColourTags);
    if (std::u16string(e.member) == u"GrayScale") expected = Without(expected, kProfileTags);
    EXPECT_EQ(Without(vltest::PngMetadataListing(out), {"BitDepth", "ColorType"}), Without(expected, {"BitDepth", "ColorType"}));
  }
  // Fewer colours re-quantise; more keep every colour, and the chunks with them.
  ASSERT_TRUE(vltest::PillowPng(dir.file("palette.png"), "srgb palette"));
  for (const auto& [depth, kept] : {std::pair{4, false}, std::pair{24, true}}) {
    Read(dir.file("palette.png"));
    put(u"ColorDepth", Variant::Int32(depth));
    const auto types = TypesOf(Written("depth.png"));
    for (const char* chunk : {"gAMA", "cHRM", "sRGB"})
      EXPECT_EQ(std::count(types.begin(), types.end(), chunk), kept ? 1 : 0) << depth << " " << chunk;
  }

  // Without KeepICCProfile the profile is neither read nor written; the rest is.
  put(u"KeepICCProfile", Variant::Bool(false));
  Read(in);
  EXPECT_EQ(vltest::PngMetadataListing(Written("no profile.png")), Without(source, kProfileTags));
}

// A PNG with empty cHRM, gAMA and bKGD chunks, as libpng's test file of that name has them (here
// ImageMagick's image with the three spliced in after its header), reads; WriteFile and PNGData
// write it without them, so that pngcheck passes the file and Pillow opens it, with the pixels
// read.
TEST_F(InteropPngChunks, EmptyAncillaryChunksAreNotWrittenAgain) {
  const std::string made = dir.file("made.png");
  ASSERT_EQ(vltest::Run("convert -size 7x5 gradient:red-blue -strip PNG24:" + vltest::Quote(made)).status, 0);
  std::vector<vltest::PngChunk> chunks = vltest::PngChunks(vltest::ReadBytes(made));
  ASSERT_EQ(chunks.front().type, "IHDR");
  chunks.insert(chunks.begin() + 1, {{"cHRM", {}}, {"gAMA", {}}, {"bKGD", {}}});
  const std::string in = dir.file("empty chunks.png");
  vltest::WriteBytes(in, vltest::PngFile(chunks));
  ASSERT_NE(Pngcheck(in).find("invalid cHRM length"), std::string::npos);  // as other software finds it

  // Pillow's RGB pixels of a file, in hexadecimal; empty when it cannot open it.
  const auto pixels = [](const std::string& path) {
    return vltest::Run("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                       "print(Image.open(sys.argv[1]).convert('RGB').tobytes().hex())\" " + vltest::Quote(path),
                       false)
        .output;
  };
  const std::string expected = pixels(made);
  ASSERT_EQ(expected.size(), 7u * 5u * 3u * 2u + 1u);
  ASSERT_EQ(pixels(in), "");

  Read(in);
  const std::string written = Written("written.png");
  const vltest::CallResult data = get(u"PNGData");
  ASSERT_EQ(data.hr, com::S_OK);
  const std::string bytes = dir.file("data.png");
  vltest::WriteBytes(bytes, vltest::ArrayBytes(data.value));
  for (const std::string& out : {written, bytes}) {
    SCOPED_TRACE(out);
    const auto check = vltest::Run("pngcheck -v " + vltest::Quote(out), false);
    EXPECT_EQ(check.status, 0) << check.output;
    const auto types = TypesOf(out);
    for (const char* empty : {"cHRM", "gAMA", "bKGD"}) EXPECT_EQ(std::count(types.begin(), types.end(), empty), 0);
    EXPECT_EQ(pixels(out), expected);
  }
}

TEST_F(InteropPngChunks, ClearMetadataAndOtherFormatsCarryNone) {
  const std::string in = dir.file("pillow.png");
  ASSERT_TRUE(vltest::PillowPng(in, "srgb"));
  const std::string source = vltest::PngMetadataListing(in);
  // ClearMetadata takes the texts no field holds and the time; the title is a field of ours, which
  // ClearPNGText empties, with the others.
  Read(in);
  ASSERT_EQ(call(u"ClearMetadata").hr, com::S_OK);
  EXPECT_EQ(vltest::PngMetadataListing(Written("cleared.png")), Without(source, kOtherTags));
  Read(in);
  ASSERT_EQ(call(u"ClearPNGText").hr, com::S_OK);
  EXPECT_EQ(vltest::PngMetadataListing(Written("no text.png")), Without(Without(source, kOtherTags), {"Title"}));

  // A PNG of a BMP or a JPEG read after the PNG holds none of the PNG's chunks: its title alone,
  // as the PNG texts of the object outlive a read of another format.
  const std::string jpeg = dir.file("from.jpg");
  ASSERT_EQ(vltest::Run("convert " + vltest::Quote(in) + " " + vltest::Quote(jpeg)).status, 0);
  const std::string bmp = dir.file("from.bmp");
  vltest::WriteBytes(bmp, vltest::SampleBmp());
  for (const std::string& other : {jpeg, bmp}) {
    Read(in);
    Read(other);
    const std::string out = Written("other.png");
    for (const vltest::PngChunk& c : vltest::PngChunks(vltest::ReadBytes(out))) {
      const std::string text(c.data.begin(), c.data.end());
      EXPECT_TRUE(c.type == "IHDR" || c.type == "PLTE" || c.type == "pHYs" || c.type == "IDAT" || c.type == "IEND" ||
                  (c.type == "tEXt" && text == std::string("Title\0Harbour", 13)))
          << c.type << " " << text;
    }
    EXPECT_EQ(Pngcheck(out), "");
  }
}

}  // namespace vl::server
