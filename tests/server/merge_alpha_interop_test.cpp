// Merging and the alpha mask against ImageMagick: a PNG logo with an alpha channel placed onto a
// JPEG photo as ImageMagick's composite places it, and the mask SaveAlphaAsBMP writes as
// ImageMagick reads it.
#include <gtest/gtest.h>

#include "imageprocs/bmpimage.h"
#include "tests/server/image_members_fixture.h"
#include "tests/support/testing.h"

namespace vl::server::testing {
namespace {

using InteropMergeAlpha = ImageMembers;

TEST_F(InteropMergeAlpha, ALogoWithAlphaOnAJpegAsComposite) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("composite");
  REQUIRE_TOOL("compare");
  vltest::TempDir dir;
  const std::string photo = dir.file("photo.jpg"), logo = dir.file("logo.png");
  // A photo of smooth colours, and a logo whose alpha runs from opaque to nearly clear, with
  // part of a row fully clear.
  ASSERT_EQ(vltest::Run("convert -size 24x16 gradient:'#c04020-#2060e0' -quality 85 " + vltest::Quote(photo)).status,
            0);
  ASSERT_EQ(vltest::Run("convert -size 10x8 gradient:'rgba(255,0,0,1)-rgba(0,128,255,0.1)' "
                        "-channel A -fx 'j==3&&i<5?0:u' +channel -depth 8 -strip PNG32:" + vltest::Quote(logo))
                .status,
            0);
  struct Case {
    int x, y;
    const char* geometry;
  } cases[] = {{3, 2, "+3+2"}, {-4, 11, "-4+11"}};
  for (const Case& c : cases) {
    Do(u"ReadFile", {Variant::String(Utf8ToWide(photo))});
    // composite gets the photo as the library decodes it: the 32-bit library's JPEG class
    // decodes a little differently from ImageMagick's, and the merge is what is compared.
    const std::string decoded = dir.file("photo.bmp");
    Do(u"WriteFile", {Variant::String(Utf8ToWide(decoded))});
    Do(u"MergeBack", {Variant::String(Utf8ToWide(logo)), Variant::Int32(c.x), Variant::Int32(c.y)});
    EXPECT_EQ(Text(Get(u"HasAlpha")), u"False");
    const std::string ours = dir.file("ours.bmp"), theirs = dir.file("theirs.bmp");
    Do(u"WriteFile", {Variant::String(Utf8ToWide(ours))});
    const auto made = vltest::Run("composite -geometry " + std::string(c.geometry) + " " + vltest::Quote(logo) + " " +
                                  vltest::Quote(decoded) + " BMP3:" + vltest::Quote(theirs));
    ASSERT_EQ(made.status, 0) << made.output;
    // Only the blend differs: ours rounds w x logo + (1 - w) x photo at 8 bits, composite works
    // at 16 bits and rounds once at the end, so a channel may differ by one level, never more.
    EXPECT_LE(vltest::PeakChannelDifference(ours, theirs), 1.001) << c.geometry;
  }
}

TEST_F(InteropMergeAlpha, ALogoWithAlphaOnAPaletteImageLeavesItWhereTheLogoIsClear) {
  // A logo of pure red and blue, clear in a band and in a corner, onto a picture of five colours
  // (red and blue among them) brought to 8 and to 4 bits: where the logo is clear the image keeps
  // its pixels, elsewhere it shows the logo, as ImageMagick's composite places it. Both directions:
  // the logo merged onto the image (MergeBack), and the logo as the current image merged onto
  // the image read from a file (MergeFront).
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("composite");
  REQUIRE_TOOL("compare");
  vltest::TempDir dir;
  const std::string photo = dir.file("photo.png"), logo = dir.file("logo.png");
  ASSERT_EQ(vltest::Run("convert -size 24x16 xc:'#c04020' +antialias -fill '#2060e0' -draw 'rectangle 0,8 23,15' "
                        "-fill red -draw 'rectangle 0,0 3,3' -fill blue -draw 'rectangle 20,12 23,15' "
                        "-fill '#40a040' -draw 'rectangle 8,5 15,10' PNG24:" + vltest::Quote(photo))
                .status,
            0);
  ASSERT_EQ(vltest::Run("convert -size 10x8 xc:red -fill blue -draw 'rectangle 5,0 9,7' -alpha set "
                        "-channel A -fx 'j==3||(i>6&&j>5)?0:1' +channel -depth 8 -strip PNG32:" + vltest::Quote(logo))
                .status,
            0);
  for (const int depth : {8, 4}) {
    Do(u"ReadFile", {Variant::String(Utf8ToWide(photo))});
    Put(u"ColorDepth", Variant::Int32(depth));
    ASSERT_NE(Int(Do(u"ColorIndex", {Variant::String(u"FF0000")})), -1);
    ASSERT_NE(Int(Do(u"ColorIndex", {Variant::String(u"0000FF")})), -1);
    const std::string background = dir.file("background.bmp");
    Do(u"WriteFile", {Variant::String(Utf8ToWide(background))});
    for (const bool front : {false, true}) {
      if (front) {
        Do(u"ReadFile", {Variant::String(Utf8ToWide(logo))});
        Do(u"MergeFront", {Variant::String(Utf8ToWide(background)), Variant::Int32(3), Variant::Int32(2)});
      } else {
        Do(u"ReadFile", {Variant::String(Utf8ToWide(background))});
        Do(u"MergeBack", {Variant::String(Utf8ToWide(logo)), Variant::Int32(3), Variant::Int32(2)});
      }
      EXPECT_EQ(Int(Get(u"ColorDepth")), depth) << front;
      const std::string ours = dir.file("ours.bmp"), theirs = dir.file("theirs.bmp");
      Do(u"WriteFile", {Variant::String(Utf8ToWide(ours))});
      ASSERT_EQ(vltest::Run("composite -geometry +3+2 " + vltest::Quote(logo) + " " + vltest::Quote(background) +
                            " BMP3:" + vltest::Quote(theirs))
                    .status,
                0);
      EXPECT_EQ(vltest::Run("compare -metric AE " + vltest::Quote(ours) + " " + vltest::Quote(theirs) + " null: 2>&1")
                    .output,
                "0")
          << depth << (front ? " front" : " back");
    }
  }
}

TEST_F(InteropMergeAlpha, ImageMagickReadsTheSavedMask) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string mask = dir.file("mask.bmp");
  Load(Picture(5, 2, Card));
  Do(u"NewAlpha", {Variant::Int32(255)});
  std::vector<uint8_t> expected;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) {
      const int32_t a = 50 * x + 7 * y;
      Put(u"AlphaPixel", Variant::Int32(a), {Variant::Int32(x), Variant::Int32(y)});
      expected.push_back(uint8_t(a));
    }
  Do(u"SaveAlphaAsBMP", {Variant::String(Utf8ToWide(mask))});
  const auto read = vltest::Run("convert " + vltest::Quote(mask) + " -depth 8 gray:-", false);
  ASSERT_EQ(read.status, 0);
  EXPECT_EQ(std::vector<uint8_t>(read.output.begin(), read.output.end()), expected);
  const auto kind = vltest::Run("identify -format '%wx%h %[type]' " + vltest::Quote(mask));
  EXPECT_EQ(kind.output, "5x2 Grayscale");
}

}  // namespace
}  // namespace vl::server::testing
