// JPEG files checked with libjpeg-turbo's own tools and ImageMagick: what we write they read with
// our size, settings and pixels; what cjpeg and ImageMagick write (baseline, progressive, grey,
// CMYK) we read with their pixels.
#include <gtest/gtest.h>

#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/graphics/jpeg/jpeg_image.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/platform/graphics/jpeg_testing.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

TJPEGImage OurRead(const std::string& path) {
  TJPEGImage j;
  TMemoryStream s(vltest::ReadBytes(path));
  j.LoadFromStream(s);
  return j;
}

}  // namespace

TEST(InteropJpeg, ToolsReadWhatWeWrite) {
  REQUIRE_TOOL("identify");
  REQUIRE_TOOL("djpeg");
  vltest::TempDir dir;
  struct Case {
    const char* name;
    int quality;
    bool grey;
    bool progressive;
    const char* identify;
  };
  for (const Case& c : {Case{"baseline", 90, false, false, "67 45 sRGB 90 None"},
                        Case{"progressive", 75, false, true, "67 45 sRGB 75 JPEG"},
                        Case{"grey", 85, true, false, "67 45 Gray 85 None"}}) {
    SCOPED_TRACE(c.name);
    TJPEGImage j;
    j.Assign(vltest::SmoothBitmap(67, 45));
    j.SetCompressionQuality(c.quality);
    j.SetGrayscale(c.grey);
    j.SetProgressiveEncoding(c.progressive);
    const std::string path = dir.file(std::string(c.name) + ".jpg");
    j.SaveToFile(W(path));
    EXPECT_EQ(vltest::Run("identify -format '%w %h %[colorspace] %Q %[interlace]' " + vltest::Quote(path)).output,
              c.identify);
    // libjpeg-turbo's own decoder gives exactly the pixels ours does.
    const TBitmap theirs = vltest::ToolPixels("djpeg -pnm " + vltest::Quote(path));
    EXPECT_TRUE(vltest::NearBitmap(OurRead(path).Bitmap(), theirs, 0));
  }
}

TEST(InteropJpeg, WeReadWhatCjpegAndImageMagickWrite) {
  REQUIRE_TOOL("cjpeg");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string source = dir.file("source.ppm");
  vltest::WritePpm(vltest::SmoothBitmap(83, 61), source);
  struct Case {
    const char* name;
    std::string command;  // writes out.jpg from source.ppm
    bool grey;
    bool progressive;
    int tolerance;  // against ImageMagick's reading of the same file
  };
  const std::string in = vltest::Quote(source);
  const std::string out = vltest::Quote(dir.file("out.jpg"));
  const std::vector<Case> cases = {
      {"cjpegBaseline", "cjpeg -quality 90 -outfile " + out + " " + in, false, false, 1},
      {"cjpegProgressive", "cjpeg -quality 80 -progressive -outfile " + out + " " + in, false, true, 1},
      {"cjpegGrey", "cjpeg -grayscale -outfile " + out + " " + in, true, false, 0},
      {"magick444", "convert " + in + " -quality 92 -sampling-factor 1x1 " + out, false, false, 1},
      {"magickCmyk", "convert " + in + " -colorspace CMYK -quality 95 " + out, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(vltest::Run(c.command).status, 0);
    TJPEGImage ours = OurRead(dir.file("out.jpg"));
    EXPECT_EQ(ours.Grayscale(), c.grey);
    EXPECT_EQ(ours.ProgressiveEncoding(), c.progressive);
    const TBitmap theirs = vltest::ToolPixels("convert " + out + " -colorspace sRGB -depth 8 ppm:-");
    EXPECT_TRUE(vltest::NearBitmap(ours.Bitmap(), theirs, c.tolerance));
  }
}

// Data that ends early decodes as libjpeg decodes it, the rest grey; we stop decoding where the
// data ends and fill the rows after it, which must give exactly what decoding them gives. djpeg
// answers such a file with a warning and exit status 2.
TEST(InteropJpeg, DataThatEndsEarlyDecodesAsDjpegDecodesIt) {
  REQUIRE_TOOL("cjpeg");
  REQUIRE_TOOL("djpeg");
  vltest::TempDir dir;
  const std::string source = dir.file("source.ppm");
  vltest::WritePpm(vltest::SmoothBitmap(120, 400), source);
  struct Case {
    const char* name;
    const char* options;
    int keptPercent;  // of the file; 0: halfway into the data of the second scan
  };
  const Case cases[] = {
      {"4:2:0, a third", "-quality 90 -sample 2x2", 33},
      {"4:2:0, two thirds", "-quality 90 -sample 2x2", 66},
      {"4:2:2 with restarts", "-quality 85 -sample 2x1 -restart 2", 40},
      {"4:4:4", "-quality 95 -sample 1x1", 50},
      {"grey", "-grayscale", 25},
      {"progressive", "-progressive", 0},
  };
  // Where a cut falls halfway into the data of the second scan.
  const auto insideSecondScan = [](const std::vector<uint8_t>& b) {
    std::vector<size_t> scans;
    for (size_t i = 0; i + 3 < b.size(); ++i)
      if (b[i] == 0xFF && b[i + 1] == 0xDA) scans.push_back(i + 2 + size_t((b[i + 2] << 8) | b[i + 3]));
    size_t end = scans.at(1);
    while (end + 1 < b.size() && !(b[end] == 0xFF && b[end + 1] != 0)) ++end;
    return (scans.at(1) + end) / 2;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string full = dir.file("full.jpg"), cut = dir.file("cut.jpg");
    ASSERT_EQ(vltest::Run(std::string("cjpeg ") + c.options + " -outfile " + vltest::Quote(full) + " " +
                          vltest::Quote(source)).status, 0);
    std::vector<uint8_t> bytes = vltest::ReadBytes(full);
    bytes.resize(c.keptPercent ? bytes.size() * size_t(c.keptPercent) / 100 : insideSecondScan(bytes));
    vltest::WriteBytes(cut, bytes);
    const auto r = vltest::Run("djpeg -pnm " + vltest::Quote(cut), false);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(vltest::NearBitmap(OurRead(cut).Bitmap(), vltest::ParsePnm(r.output), 0));
  }
}

// Progressive files of the tools, of more than 2^20 pixels and up to 92 scans, read exactly as
// libjpeg-turbo's djpeg reads them; so does a flat page, whose scans pass over far more blocks for
// each bit of their data than a photograph's.
TEST(InteropJpeg, ProgressiveFilesOfTheToolsReadAsDjpegReadsThem) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("cjpeg");
  REQUIRE_TOOL("jpegtran");
  REQUIRE_TOOL("djpeg");
  vltest::TempDir dir;
  for (const vltest::ToolJpeg& f : vltest::ProgressiveToolJpegs(dir)) {
    SCOPED_TRACE(f.name);
    TJPEGImage ours = OurRead(f.path);
    EXPECT_TRUE(ours.ProgressiveEncoding());
    EXPECT_EQ(ours.Grayscale(), f.grey);
    const TBitmap theirs = vltest::ToolPixels("djpeg -pnm " + vltest::Quote(f.path));
    EXPECT_GT(uint64_t(theirs.Width()) * uint64_t(theirs.Height()), uint64_t(1) << 20);
    EXPECT_TRUE(vltest::NearBitmap(ours.Bitmap(), theirs, 0));
  }
}

// Flat white pages of 2048 x 2048 pixels as the tools code them take the fewest bits a block:
// about two with optimised Huffman tables, baseline or progressive, three with cjpeg's
// progressive grey, and one with progressive arithmetic coding in colour. Each reads as djpeg
// reads it. Sequential arithmetic coding takes a hundredth of a bit a block: less than a bit for
// every block of a whole image, which is refused before anything is decoded.
TEST(InteropJpeg, FlatPagesOfTheToolsReadAsDjpegReadsThemOrAreRefusedWhole) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("cjpeg");
  REQUIRE_TOOL("djpeg");
  vltest::TempDir dir;
  const std::string colour = vltest::Quote(dir.file("page.ppm")), grey = vltest::Quote(dir.file("page.pgm"));
  ASSERT_EQ(vltest::Run("convert -size 2048x2048 xc:white " + colour).status, 0);
  ASSERT_EQ(vltest::Run("convert -size 2048x2048 xc:white -colorspace gray " + grey).status, 0);
  const struct {
    const char* options;
    const std::string* source;
    bool reads;
  } cases[] = {
      {"-optimize", &colour, true},
      {"-optimize", &grey, true},
      {"-progressive", &colour, true},
      {"-progressive", &grey, true},
      {"-progressive -arithmetic", &grey, true},
      {"-progressive -arithmetic", &colour, true},
      {"-arithmetic", &colour, false},
      {"-arithmetic", &grey, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.options) + (c.source == &grey ? " grey" : " colour"));
    const std::string out = dir.file("out.jpg");
    ASSERT_EQ(vltest::Run(std::string("cjpeg ") + c.options + " -outfile " + vltest::Quote(out) + " " + *c.source).status, 0);
    TJPEGImage ours = OurRead(out);
    EXPECT_EQ(ours.Width(), 2048);
    try {
      const TBitmap& pixels = ours.Bitmap();
      EXPECT_TRUE(c.reads);
      EXPECT_TRUE(vltest::NearBitmap(pixels, vltest::ToolPixels("djpeg -pnm " + vltest::Quote(out)), 0));
    } catch (const EJPEG& e) {
      EXPECT_FALSE(c.reads);
      EXPECT_EQ(e.Message(), msg::kJpegDataTooShort);
    }
  }
}

// Pages at a bit a block or a little more read exactly as djpeg reads them: each holds less than
// one and a half bits a block, the data a file of more than 2^20 pixels once had to carry.
TEST(InteropJpeg, PagesOfABitABlockReadAsDjpegReadsThem) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("cjpeg");
  REQUIRE_TOOL("djpeg");
  vltest::TempDir dir;
  for (const vltest::PageJpeg& page : vltest::PageJpegs(dir)) {
    SCOPED_TRACE(page.name);
    const uint64_t bytes = vltest::ReadBytes(page.path).size();
    EXPECT_LT(bytes * 8 * 2, page.blocks * 3);
    TJPEGImage ours = OurRead(page.path);
    EXPECT_TRUE(vltest::SameAsDjpeg(ours.Bitmap(), page.path, "", dir));
  }
}

// The camera photographs made progressive by the tools read exactly as djpeg reads them.
TEST(InteropJpeg, ProgressiveCameraPhotosReadAsDjpegReadsThem) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("cjpeg");
  REQUIRE_TOOL("jpegtran");
  REQUIRE_TOOL("djpeg");
  vltest::TempDir dir;
  for (const vltest::ToolJpeg& f : vltest::ProgressiveCameraJpegs(dir)) {
    SCOPED_TRACE(f.name);
    TJPEGImage ours = OurRead(f.path);
    EXPECT_TRUE(ours.ProgressiveEncoding());
    EXPECT_TRUE(vltest::NearBitmap(ours.Bitmap(), vltest::ToolPixels("djpeg -pnm " + vltest::Quote(f.path)), 0));
  }
}
