// ImageMagick and pngcheck against the PNG codec: the fifteen layouts ImageMagick writes read
// with the pixels and alpha that ImageMagick reads from them, every PNG we write passes
// pngcheck and reads back in ImageMagick as we meant it, its image data compressed whole or in
// pieces, and a file Pillow or ImageMagick wrote keeps every value exiftool lists through a
// rewrite.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

#include "codecs/png/png_image.h"
#include "imageprocs/palettes.h"
#include "platform/core/strings.h"
#include "tests/codecs/png/png_testing.h"
#include "tests/support/testing.h"

namespace vl {
namespace {

constexpr int kW = 13, kH = 7;  // odd sides: every Adam7 pass has partial rows and columns

// RGBA bytes of the image a layout is made from: levels the layout can hold exactly.
std::vector<uint8_t> SourcePixels(uint8_t colourType, uint8_t depth) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int i = x + y * kW;
      uint8_t r, g, b, a = 255;
      if (colourType == 0 || colourType == 4) {
        const int levels = depth >= 8 ? 256 : 1 << depth;
        r = g = b = uint8_t((i * 37 % levels) * (255 / (levels - 1)));
      } else if (colourType == 3) {
        const int n = 1 << std::min<int>(depth, 8);
        const int k = i % std::min(n, 24);
        r = uint8_t(k * 10), g = uint8_t(255 - k * 7), b = uint8_t(k * 3 % 256);
      } else {
        r = uint8_t(i * 3), g = uint8_t(255 - i), b = uint8_t(x * 19 + y);
      }
      if (colourType == 4 || colourType == 6) a = uint8_t(i * 11 % 256);
      rgba.insert(rgba.end(), {r, g, b, a});
    }
  return rgba;
}

// What our reader gives as RGBA: the bitmap's colours and the alpha channel (opaque without one).
std::vector<uint8_t> OurRgba(const TvlPNGImage& png) {
  std::vector<uint8_t> rgba;
  const bool alpha = png.Alpha().TransparencyType() == ttAlpha;
  for (int y = 0; y < png.Bitmap().Height(); ++y)
    for (int x = 0; x < png.Bitmap().Width(); ++x) {
      const TColor c = png.Bitmap().PixelColor(x, y);
      rgba.insert(rgba.end(), {GetRValue(c), GetGValue(c), GetBValue(c),
                               alpha ? png.Alpha().AlphaChannel().ScanLine(y)[x] : uint8_t(255)});
    }
  return rgba;
}

std::vector<uint8_t> MagickRgba(const std::string& file) {
  const auto r = vltest::Run("convert " + vltest::Quote(file) + " -depth 8 rgba:-", false);
  return {r.output.begin(), r.output.end()};
}

TEST(InteropPng, TheFifteenLayoutsReadAsImageMagickReadsThem) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("identify");
  vltest::TempDir dir;
  const struct {
    uint8_t colourType, depth;
  } layouts[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                 {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  for (const auto& l : layouts) {
    for (const bool interlaced : {false, true}) {
      const std::string tag = std::to_string(l.colourType) + "/" + std::to_string(l.depth) + (interlaced ? " Adam7" : "");
      const std::string raw = dir.file("src.rgba"), file = dir.file("layout.png");
      vltest::WriteBytes(raw, SourcePixels(l.colourType, l.depth));
      const auto made = vltest::Run(FormatA("convert -size %dx%d -depth 8 rgba:%s -define png:color-type=%d "
                                            "-define png:bit-depth=%d -define png:exclude-chunk=bKGD %s %s",
                                            kW, kH, vltest::Quote(raw).c_str(), l.colourType, l.depth,
                                            interlaced ? "-interlace PNG" : "", vltest::Quote(file).c_str()));
      ASSERT_EQ(made.status, 0) << made.output;
      // The file has the layout asked for, so the row tests what it says.
      const auto ihdr = vltest::Run("identify -format '%[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig] "
                                    "%[png:IHDR.interlace_method]' " + vltest::Quote(file));
      ASSERT_EQ(ihdr.output.substr(0, ihdr.output.find(' ', 2)), std::to_string(l.colourType) + " " + std::to_string(l.depth))
          << tag << ": " << ihdr.output;
      TvlPNGImage png;
      TMemoryStream in(vltest::ReadBytes(file));
      png.LoadFromStream(in);
      EXPECT_EQ(png.InterlaceMethod(), interlaced ? 1 : 0) << tag;
      EXPECT_EQ(OurRgba(png), MagickRgba(file)) << tag;
    }
  }
}

TEST(InteropPng, WhatWeWritePassesPngcheckAndReadsBackInImageMagick) {
  REQUIRE_TOOL("pngcheck");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  TBitmap colour(9, 5, pf24bit);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) colour.SetPixelColor(x, y, RGBColor(uint8_t(x * 28), uint8_t(y * 60), uint8_t(x * y * 5)));
  TBitmap grey(9, 5, pf8bit);
  grey.SetColorTable(GreyPalette());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) grey.ScanLine(y)[x] = uint8_t(x * 30 + y);
  TBitmap eight = colour, four = colour, one = colour;
  eight.SetPixelFormat(pf8bit);
  four.SetPixelFormat(pf4bit);
  one.SetPixelFormat(pf1bit);
  const struct {
    const char* name;
    const TBitmap* bitmap;
    std::function<void(TvlPNGImage&)> set;
  } cases[] = {
      {"rgb", &colour, [](TvlPNGImage&) {}},
      {"rgba", &colour, vltest::GiveAlpha},
      {"grey", &grey, [](TvlPNGImage&) {}},
      {"grey alpha", &grey, vltest::GiveAlpha},
      {"palette 8", &eight, [](TvlPNGImage&) {}},
      {"palette 4", &four, [](TvlPNGImage&) {}},
      {"palette 1", &one, [](TvlPNGImage&) {}},
      {"palette alpha", &four, vltest::GiveAlpha},
      {"palette table", &eight,
       [](TvlPNGImage& p) { TTransparentArray a; a.fill(255); for (int i = 0; i < 256; i += 3) a[size_t(i)] = uint8_t(i / 2); p.SetTransparentArray(a); }},
      {"metadata", &colour,
       [](TvlPNGImage& p) {
         p.TextTitle = u"Harbour at dawn";
         p.TextAuthor = u"\u0141ukasz";
         p.TextCreationTime = 44000.5;
         p.SetXDPI(300);
         p.SetYDPI(300);
         p.HasBackground = true;
         p.BackgroundColour = RGBColor(10, 20, 30);
         p.Exif.SetValue(u"Make", u"Velmora");
         p.XMP.IPTCTitle = u"Harbour";
         p.KeepXMP = true;
       }},
  };
  for (const auto& c : cases) {
    TvlPNGImage png;
    png.Assign(*c.bitmap);
    c.set(png);
    TMemoryStream out;
    png.SaveToStream(out);
    const std::string file = dir.file("ours.png");
    vltest::WriteBytes(file, out.Bytes());
    const auto check = vltest::Run("pngcheck -q " + vltest::Quote(file));
    EXPECT_EQ(check.status, 0) << c.name << ": " << check.output;
    // The colours we hold, with the alpha the file means: the channel, or the palette table.
    std::vector<uint8_t> expected;
    const TAlpha& alpha = png.Alpha();
    for (int y = 0; y < c.bitmap->Height(); ++y)
      for (int x = 0; x < c.bitmap->Width(); ++x) {
        const TColor colourAt = c.bitmap->PixelColor(x, y);
        uint8_t a = 255;
        if (alpha.TransparencyType() == ttAlpha) a = alpha.AlphaChannel().ScanLine(y)[x];
        if (alpha.TransparencyType() == ttPalette)
          a = alpha.GetTransparentArrayEntry(uint8_t(GetPixelIndex(c.bitmap->ScanLine(y), x, c.bitmap->PixelFormat())));
        expected.insert(expected.end(), {GetRValue(colourAt), GetGValue(colourAt), GetBValue(colourAt), a});
      }
    EXPECT_EQ(MagickRgba(file), expected) << c.name;
  }
  // The text, resolution and background of the last file as ImageMagick sees them.
  const auto text = vltest::Run("pngcheck -t " + vltest::Quote(dir.file("ours.png")));
  EXPECT_NE(text.output.find("Title:\n    Harbour at dawn"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("Author"), std::string::npos) << text.output;
  const auto res = vltest::Run("identify -format '%x %U' " + vltest::Quote(dir.file("ours.png")));
  EXPECT_NEAR(std::atof(res.output.c_str()), 118.11, 0.01) << res.output;
}

// The types of a file's chunks, in order.
std::vector<std::string> ChunkTypes(const std::vector<uint8_t>& file) {
  std::vector<std::string> types;
  for (const vltest::PngChunk& c : vltest::PngChunks(file)) types.push_back(c.type);
  return types;
}

TEST(InteropPng, ChunksOtherSoftwareWroteAreCarriedByARewrite) {
  REQUIRE_TOOL("/usr/bin/python3");
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("pngcheck");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  std::vector<std::pair<std::string, std::string>> sources;
  for (const std::string flags : {"icc", "icc palette", "srgb", "srgb palette", "icc cicp"}) {
    sources.push_back({flags, dir.file("pillow " + flags + ".png")});
    ASSERT_TRUE(vltest::PillowPng(sources.back().second, flags)) << flags;
  }
  // ImageMagick's own: gAMA, cHRM, bKGD, tIME, and its date texts after the image data.
  sources.push_back({"imagemagick", dir.file("magick.png")});
  ASSERT_EQ(vltest::Run("convert -size 7x5 xc:'#c04020' " + vltest::Quote(sources.back().second)).status, 0);
  for (const auto& [name, in] : sources) {
    SCOPED_TRACE(name);
    TvlPNGImage png;
    png.KeepICCProfile = true;
    TMemoryStream read(vltest::ReadBytes(in));
    png.LoadFromStream(read);
    TMemoryStream s;
    png.SaveToStream(s);
    const std::string out = dir.file("out.png");
    vltest::WriteBytes(out, s.Bytes());
    EXPECT_EQ(vltest::PngMetadataListing(out), vltest::PngMetadataListing(in));
    // pngcheck does not know cICP, which PNG's third edition added, and refuses any file with it.
    if (name.find("cicp") == std::string::npos) {
      const auto check = vltest::Run("pngcheck " + vltest::Quote(out));
      EXPECT_EQ(check.status, 0) << check.output;
    }
    // The colour chunks stand in front of the palette and the image data, and the texts the
    // fields do not hold follow one another as they were read.
    const std::vector<std::string> types = ChunkTypes(s.Bytes());
    const auto first = std::find_if(types.begin(), types.end(), [](const std::string& t) { return t == "PLTE" || t == "IDAT"; });
    for (const char* colour : {"gAMA", "cHRM", "sRGB", "iCCP", "cICP"})
      EXPECT_EQ(std::find(first, types.end(), colour), types.end()) << colour;
    std::vector<std::string> texts, textsRead;
    for (const auto& [list, file] : {std::pair{&texts, s.Bytes()}, std::pair{&textsRead, vltest::ReadBytes(in)}})
      for (const vltest::PngChunk& c : vltest::PngChunks(file))
        if ((c.type == "tEXt" || c.type == "zTXt" || c.type == "iTXt" || c.type == "tIME") &&
            std::string(c.data.begin(), c.data.begin() + std::min<size_t>(5, c.data.size())) != "Title")
          list->push_back(c.type + std::string(c.data.begin(), c.data.end()));
    EXPECT_EQ(texts, textsRead);
  }

  // Without KeepICCProfile the profile is neither read nor written; sRGB and iCCP never stand
  // together, and the profile wins when a file has both.
  ASSERT_TRUE(vltest::PillowPng(dir.file("both.png"), "icc srgb"));
  for (const bool keep : {false, true}) {
    TvlPNGImage png;
    png.KeepICCProfile = keep;
    TMemoryStream read(vltest::ReadBytes(dir.file("both.png")));
    png.LoadFromStream(read);
    EXPECT_EQ(png.ICCProfile.HasICCProfile(), keep);
    png.KeepICCProfile = true;
    TMemoryStream s;
    png.SaveToStream(s);
    const std::vector<std::string> types = ChunkTypes(s.Bytes());
    EXPECT_EQ(std::count(types.begin(), types.end(), "iCCP"), keep ? 1 : 0) << keep;
    EXPECT_EQ(std::count(types.begin(), types.end(), "sRGB"), keep ? 0 : 1) << keep;
    vltest::WriteBytes(dir.file("out.png"), s.Bytes());
    EXPECT_EQ(vltest::Run("pngcheck " + vltest::Quote(dir.file("out.png"))).status, 0);
  }
}

TEST(InteropPng, ImageDataCompressedPiecewisePassesPngcheckAndReadsPixelForPixel) {
  REQUIRE_TOOL("pngcheck");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  // Noise over several bands of filtered rows and several IDAT chunks, in each kind of scanline.
  std::mt19937 random(7);
  const auto noisy = [&](int w, int h, TPixelFormat format) {
    TBitmap b(w, h, format);
    for (int y = 0; y < h; ++y)
      for (size_t i = 0; i < b.RowPixelBytes(); ++i) b.ScanLine(y)[i] = uint8_t(random());
    return b;
  };
  TBitmap grey = noisy(700, 500, pf8bit);
  grey.SetColorTable(GreyPalette());
  const struct {
    const char* name;
    TBitmap bitmap;
    bool alpha;
  } cases[] = {
      {"rgb", noisy(760, 560, pf24bit), false},
      {"rgba", noisy(600, 450, pf24bit), true},
      {"grey alpha", grey, true},
      {"palette 8", noisy(1000, 700, pf8bit), false},
      {"palette 4", noisy(999, 601, pf4bit), false},
      {"palette 1", noisy(2003, 900, pf1bit), false},
  };
  for (const auto& c : cases) {
    TvlPNGImage png;
    png.Assign(c.bitmap);
    if (c.alpha) vltest::GiveAlpha(png);
    TMemoryStream out;
    SavePNGToStream(png, out, 0);  // every image above the limit
    const std::string file = dir.file("pieces.png");
    vltest::WriteBytes(file, out.Bytes());
    const auto check = vltest::Run("pngcheck -q " + vltest::Quote(file));
    EXPECT_EQ(check.status, 0) << c.name << ": " << check.output;
    std::vector<uint8_t> expected;
    for (int y = 0; y < c.bitmap.Height(); ++y)
      for (int x = 0; x < c.bitmap.Width(); ++x) {
        const TColor colour = c.bitmap.PixelColor(x, y);
        const uint8_t a = c.alpha ? png.Alpha().AlphaChannel().ScanLine(y)[x] : uint8_t(255);
        expected.insert(expected.end(), {GetRValue(colour), GetGValue(colour), GetBValue(colour), a});
      }
    EXPECT_TRUE(MagickRgba(file) == expected) << c.name;
  }
}

}  // namespace
}  // namespace vl
