// The chunks a PNG read carries to a rewrite: a chunk of a carried type is written again, byte for
// byte, only when it holds what its type requires, and of a type a file may hold once only the
// first such chunk; a rewrite of a file with broken chunks passes pngcheck and opens in Pillow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/png/png_chunks.h"
#include "codecs/png/png_image.h"
#include "tests/codecs/codec_testing.h"
#include "tests/codecs/png/png_testing.h"
#include "tests/support/testing.h"

namespace vl {
namespace {

using vltest::PngChunk;

// The bytes of a string literal, its embedded zero bytes included.
template <size_t N>
std::vector<uint8_t> CarriedBytes(const char (&literal)[N]) {
  // N counts the literal's closing zero, so N - 1 drops only that one; zeros written inside the
  // literal stay, e.g. "Label\0" is a char[7] and gives the six bytes L, a, b, e, l, 0.
  return std::vector<uint8_t>(literal, literal + N - 1);
}

// Builds a chunk body of one vltest::PngPut32 number per value, in order; {45455} is the gAMA body
// for 1/2.2, since 100000 / 2.2 = 45454.5 rounds to 45455.
std::vector<uint8_t> CarriedNumbers(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> out;
  for (uint32_t v : values) vltest::PngPut32(out, v);
  return out;
}

// a is taken by value, so the caller's vector is untouched and b lands after it; the cases use
// this to put a zlib stream after a keyword and its header bytes.
std::vector<uint8_t> CarriedJoined(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A 4 x 2 grey PNG of 8 bits with the chunks given after IHDR.
std::vector<uint8_t> CarriedSource(const std::vector<PngChunk>& chunks) {
  // Colour type 0 at 8 bits; the ten data bytes are two rows of five, each a filter-type byte 0
  // followed by the row's four grey samples.
  return vltest::SimplePng(4, 2, 8, 0, {0, 10, 20, 30, 40, 0, 50, 60, 70, 80}, chunks);
}

// The file the codec writes after reading `file`.
std::vector<uint8_t> CarriedRewrite(const std::vector<uint8_t>& file) {
  // Each call works on a fresh codec object, so nothing from an earlier case can reach the bytes
  // it writes.
  TvlPNGImage png;
  // EXPECT rather than ASSERT: a failed load is recorded, yet the save still runs and its bytes
  // are returned, so the caller's checks also report.
  EXPECT_EQ(vltest::LoadMessage(png, file), u"");
  TMemoryStream out;
  png.SaveToStream(out);
  return out.Bytes();
}

// One table row: a chunk placed after IHDR, and whether the rewrite must hold it again with its
// data unchanged (kept) or not at all.
struct CarriedCase {
  const char* name;
  PngChunk chunk;
  bool kept;
};

// Every type the codec carries, in forms PNG allows and in forms it does not.
std::vector<CarriedCase> CarriedCases() {
  // One compressed stream, made once and shared by the zTXt and iTXt rows.
  const std::vector<uint8_t> packed = vltest::Zlib(CarriedBytes("packed text"));
  // The rows probe the edges of each type: gAMA takes four bytes and a value from 1 to 2^31 - 1;
  // cHRM eight numbers (32 bytes) whose x + y stays within 1; sRGB one intent byte from 0 to 3;
  // cICP four bytes with the third 0 and the last 0 or 1; tIME seven bytes whose second may reach
  // 60 but not 61; text keywords of 1 to 79 bytes.
  return {
      {"gAMA 1/2.2", {"gAMA", CarriedNumbers({45455})}, true},
      {"gAMA empty", {"gAMA", {}}, false},
      {"gAMA of 3 bytes", {"gAMA", {0, 0xB1, 0x8F}}, false},
      {"gAMA of 5 bytes", {"gAMA", {0, 0, 0xB1, 0x8F, 0}}, false},
      {"gAMA 0", {"gAMA", CarriedNumbers({0})}, false},
      {"gAMA past 2^31 - 1", {"gAMA", CarriedNumbers({0x80000000u})}, false},
      {"cHRM of sRGB", {"cHRM", CarriedNumbers({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000})}, true},
      {"cHRM of ProPhoto, green on x + y = 1",
       {"cHRM", CarriedNumbers({34570, 35850, 73470, 26530, 15960, 84040, 3660, 100})}, true},
      {"cHRM empty", {"cHRM", {}}, false},
      {"cHRM of 31 bytes", {"cHRM", std::vector<uint8_t>(31, 0)}, false},
      {"cHRM of 33 bytes", {"cHRM", std::vector<uint8_t>(33, 0)}, false},
      {"cHRM whose blue has x + y > 1",
       {"cHRM", CarriedNumbers({31270, 32900, 64000, 33000, 30000, 60000, 50000, 50001})}, false},
      {"sRGB perceptual", {"sRGB", {0}}, true},
      {"sRGB absolute colorimetric", {"sRGB", {3}}, true},
      {"sRGB empty", {"sRGB", {}}, false},
      {"sRGB of 2 bytes", {"sRGB", {0, 0}}, false},
      {"sRGB intent 4", {"sRGB", {4}}, false},
      {"cICP of BT.709 and sRGB's transfer", {"cICP", {1, 13, 0, 1}}, true},
      {"cICP of 3 bytes", {"cICP", {1, 13, 0}}, false},
      {"cICP with matrix coefficients", {"cICP", {1, 13, 1, 1}}, false},
      {"cICP range flag 2", {"cICP", {1, 13, 0, 2}}, false},
      {"tIME with a leap second", {"tIME", {0x07, 0xE8, 5, 17, 9, 30, 60}}, true},
      {"tIME empty", {"tIME", {}}, false},
      {"tIME of 6 bytes", {"tIME", {0x07, 0xE8, 5, 17, 9, 30}}, false},
      {"tIME of 8 bytes", {"tIME", {0x07, 0xE8, 5, 17, 9, 30, 0, 0}}, false},
      {"tIME month 0", {"tIME", {0x07, 0xE8, 0, 17, 9, 30, 0}}, false},
      {"tIME month 13", {"tIME", {0x07, 0xE8, 13, 17, 9, 30, 0}}, false},
      {"tIME day 0", {"tIME", {0x07, 0xE8, 5, 0, 9, 30, 0}}, false},
      {"tIME day 32", {"tIME", {0x07, 0xE8, 5, 32, 9, 30, 0}}, false},
      {"tIME hour 24", {"tIME", {0x07, 0xE8, 5, 17, 24, 30, 0}}, false},
      {"tIME minute 60", {"tIME", {0x07, 0xE8, 5, 17, 9, 60, 0}}, false},
      {"tIME second 61", {"tIME", {0x07, 0xE8, 5, 17, 9, 30, 61}}, false},
      {"tEXt", {"tEXt", CarriedBytes("date:create\0" "2024-05-17")}, true},
      {"tEXt without text", {"tEXt", CarriedBytes("Label\0")}, true},
      {"tEXt keyword of 79 characters", {"tEXt", CarriedJoined(std::vector<uint8_t>(79, 'k'), {0, 'v'})}, true},
      {"tEXt keyword of Latin-1 letters", {"tEXt", CarriedBytes("Gr\xFC\xDF" "e\0hi")}, true},
      {"tEXt empty", {"tEXt", {}}, false},
      {"tEXt without a 0", {"tEXt", CarriedBytes("Label")}, false},
      {"tEXt without a keyword", {"tEXt", CarriedBytes("\0text")}, false},
      {"tEXt keyword of 80 characters", {"tEXt", CarriedJoined(std::vector<uint8_t>(80, 'k'), {0, 'v'})}, false},
      {"tEXt keyword with a leading space", {"tEXt", CarriedBytes(" Label\0v")}, false},
      {"tEXt keyword with a trailing space", {"tEXt", CarriedBytes("Label \0v")}, false},
      {"tEXt keyword with two spaces together", {"tEXt", CarriedBytes("La  bel\0v")}, false},
      {"tEXt keyword with a control character", {"tEXt", CarriedBytes("La\tbel\0v")}, false},
      {"tEXt keyword with a non-breaking space", {"tEXt", CarriedBytes("La\xA0" "bel\0v")}, false},
      {"tEXt keyword with a C1 control", {"tEXt", CarriedBytes("La\x85" "bel\0v")}, false},
      {"tEXt text holding a 0", {"tEXt", CarriedBytes("Label\0one\0two")}, false},
      {"zTXt", {"zTXt", CarriedJoined(CarriedBytes("Raw profile\0\0"), packed)}, true},
      {"zTXt empty", {"zTXt", {}}, false},
      {"zTXt without a method", {"zTXt", CarriedBytes("Raw profile\0")}, false},
      {"zTXt method 1", {"zTXt", CarriedJoined(CarriedBytes("Raw profile\0\x01"), packed)}, false},
      {"zTXt without a keyword", {"zTXt", CarriedJoined(CarriedBytes("\0\0"), packed)}, false},
      {"iTXt", {"iTXt", CarriedBytes("Keywords\0\0\0no\0Stikkord\0fjord")}, true},
      {"iTXt compressed", {"iTXt", CarriedJoined(CarriedBytes("Keywords\0\x01\0\0\0"), packed)}, true},
      {"iTXt empty", {"iTXt", {}}, false},
      {"iTXt without a flag", {"iTXt", CarriedBytes("Keywords\0")}, false},
      {"iTXt compression flag 2", {"iTXt", CarriedBytes("Keywords\0\x02\0\0\0fjord")}, false},
      {"iTXt compression method 1", {"iTXt", CarriedBytes("Keywords\0\0\x01\0\0fjord")}, false},
      {"iTXt without its language's 0", {"iTXt", CarriedBytes("Keywords\0\0\0no")}, false},
      {"iTXt without its translated keyword's 0", {"iTXt", CarriedBytes("Keywords\0\0\0no\0Stikkord")}, false},
      {"iTXt keyword with a trailing space", {"iTXt", CarriedBytes("Keywords \0\0\0\0\0fjord")}, false},
  };
}

// Each row goes through its own file, so a dropped chunk can only be that row's; a kept one must
// appear exactly once with identical data.
TEST(PngChunks, ACarriedChunkIsWrittenOnlyWhenItIsValid) {
  for (const CarriedCase& c : CarriedCases()) {
    SCOPED_TRACE(c.name);
    const auto written = vltest::ChunksOfType(vltest::PngChunks(CarriedRewrite(CarriedSource({c.chunk}))), c.chunk.type);
    if (!c.kept) {
      EXPECT_TRUE(written.empty());
      continue;
    }
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].data, c.chunk.data);
  }
}

// gAMA, cHRM, sRGB, cICP and tIME stand once in a file: the first valid one is written, after one
// that is not; texts stand as often as they like.
TEST(PngChunks, OfATypeAFileHoldsOnceTheFirstValidChunkIsWritten) {
  // 100000 is a gamma of 1.0, valid but different from 45455, so the row shows which of the two
  // gAMA chunks survived; later likewise differs from time in every field.
  const std::vector<uint8_t> gamma = CarriedNumbers({45455}), other = CarriedNumbers({100000});
  const std::vector<uint8_t> time = {0x07, 0xE8, 5, 17, 9, 30, 0}, later = {0x07, 0xE9, 1, 1, 0, 0, 0};
  const std::vector<uint8_t> text = CarriedBytes("Label\0one"), second = CarriedBytes("Label\0two");
  const struct {
    const char* name;
    std::vector<PngChunk> chunks;
    std::vector<std::vector<uint8_t>> written;
  } cases[] = {
      {"two gAMA", {{"gAMA", gamma}, {"gAMA", other}}, {gamma}},
      {"an empty gAMA, then a valid one", {{"gAMA", {}}, {"gAMA", gamma}}, {gamma}},
      {"two sRGB", {{"sRGB", {0}}, {"sRGB", {1}}}, {{0}}},
      {"two tIME", {{"tIME", time}, {"tIME", later}}, {time}},
      {"two tEXt", {{"tEXt", text}, {"tEXt", second}}, {text, second}},
  };
  // c.chunks[0].type serves for the whole row since each row holds chunks of one type; the check
  // compares both count and order of what was written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto written =
        vltest::ChunksOfType(vltest::PngChunks(CarriedRewrite(CarriedSource(c.chunks))), c.chunks[0].type);
    ASSERT_EQ(written.size(), c.written.size());
    for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i].data, c.written[i]);
  }
}

// The name an iCCP chunk gave its profile is written again while it is a keyword PNG allows; else
// the profile gets a name of ours.
TEST(PngChunks, AProfileNameIsWrittenAgainOnlyWhenItIsAValidKeyword) {
  // A 128-byte profile with GRAY at byte 16, the ICC header's colour-space field, matching the
  // grey source image; only its name varies between rows.
  std::vector<uint8_t> profile(128, 1);
  std::copy_n("GRAY", 4, profile.begin() + 16);
  const std::vector<uint8_t> packed = vltest::Zlib(profile);
  // Rows: an allowed keyword is kept as it is; a leading space, a control character or 80 bytes
  // each make the codec fall back to "ICC profile".
  for (const auto& [name, written] : {std::pair<std::string, std::string>{"Camera grey", "Camera grey"},
                                      {" Camera grey", "ICC profile"},
                                      {"Camera\ngrey", "ICC profile"},
                                      {std::string(80, 'n'), "ICC profile"}}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> iccp(name.begin(), name.end());
    // The keyword's terminating zero, then compression method 0, before the zlib stream.
    iccp.insert(iccp.end(), {0, 0});
    iccp.insert(iccp.end(), packed.begin(), packed.end());
    TvlPNGImage png;
    // Set before the load, so the profile read from the file is held for the save.
    png.KeepICCProfile = true;
    ASSERT_EQ(vltest::LoadMessage(png, CarriedSource({{"iCCP", iccp}})), u"");
    TMemoryStream out;
    png.SaveToStream(out);
    const auto chunks = vltest::ChunksOfType(vltest::PngChunks(out.Bytes()), "iCCP");
    ASSERT_EQ(chunks.size(), 1u);
    // Compares the name together with its closing zero, so a written name that merely starts with
    // the expected one still fails.
    EXPECT_EQ(std::string(chunks[0].data.begin(), chunks[0].data.begin() + ptrdiff_t(written.size()) + 1),
              written + '\0');
  }
}

// Rows cover length 1 to 79, single inner spaces, printable Latin-1 from 0xA1 and '~'; refused are
// empty, 80 bytes, edge or doubled spaces, 0x1F, 0x7F, 0xA0 and an embedded zero.
TEST(PngChunks, KeywordRules) {
  const struct {
    std::string keyword;
    bool valid;
  } cases[] = {{"Title", true},           {"a b c", true},         {std::string(79, 'x'), true},
               {"\xA1\xFF", true},        {"~", true},             {"", false},
               {std::string(80, 'x'), false}, {" a", false},       {"a ", false},
               {"a  b", false},           {"a\x1F" "b", false},    {"a\x7F" "b", false},
               {"a\xA0" "b", false},      {std::string("a\0b", 3), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    // The size comes from the std::string, so the last row's embedded zero is part of the checked
    // keyword rather than ending it.
    EXPECT_EQ(png::ValidKeyword({reinterpret_cast<const uint8_t*>(c.keyword.data()), c.keyword.size()}), c.valid);
  }
}

// pngcheck and Pillow on the rewrites of a file with every broken chunk of the table, and of one
// with every valid one (but cICP, which pngcheck does not know): the chunks that pngcheck or
// Pillow refuse are gone, the others pass.
TEST(InteropPngCarriedChunks, RewritesOfBrokenChunksPassPngcheckAndOpenInPillow) {
  // Skips the test when either program is absent.
  for (const char* tool : {"pngcheck", "/usr/bin/python3"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  std::vector<PngChunk> broken, valid;
  // Every rejected row, cICP included, goes into one file, since all of them must vanish; only the
  // kept cICP rows are left out.
  for (const CarriedCase& c : CarriedCases())
    if (!c.kept)
      broken.push_back(c.chunk);
    else if (c.chunk.type != "cICP")
      valid.push_back(c.chunk);
  // Writes the rewrite, then needs pngcheck -v to exit 0 and Pillow to decode the whole image and
  // print its 4 x 2 size; both outputs go into the failure message.
  const auto check = [&](const std::string& name, const std::vector<PngChunk>& chunks) {
    SCOPED_TRACE(name);
    const std::string path = dir.file("rewrite.png");
    vltest::WriteBytes(path, CarriedRewrite(CarriedSource(chunks)));
    const auto pngcheck = vltest::Run("pngcheck -v " + vltest::Quote(path), false);
    EXPECT_EQ(pngcheck.status, 0) << pngcheck.output;
    const auto pillow = vltest::Run(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.load(); "
        "print(im.size)\" " + vltest::Quote(path), false);
    EXPECT_EQ(pillow.output, "(4, 2)\n");
  };
  // All broken chunks sit in one file, so a single leftover one is enough to make pngcheck or
  // Pillow fail.
  check("every broken chunk", broken);
  // The kept chunks together, including repeated text chunks, must pass the same two checks.
  check("every valid chunk", valid);
}

}  // namespace
}  // namespace vl
