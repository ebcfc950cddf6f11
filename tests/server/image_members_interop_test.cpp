// The exact geometry and colour members against ImageMagick: the same operation on the same
// picture must give the same pixels (compare -metric AE counts the pixels that differ).
#include <gtest/gtest.h>

#include "imageprocs/bmpimage.h"
#include "tests/server/image_members_fixture.h"
#include "tests/support/testing.h"

namespace vl::server::testing {
namespace {

using InteropImageMembers = ImageMembers;

TEST_F(InteropImageMembers, SameAsImageMagick) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("compare");
  struct Case {
    const char16_t* member;
    std::vector<Variant> args;
    const char* magick;
  } cases[] = {
      {u"Rotate", {Variant::Float(90)}, "-rotate 270"},
      {u"Rotate", {Variant::Float(180)}, "-rotate 180"},
      {u"Rotate", {Variant::Float(-90)}, "-rotate 90"},
      {u"FlipX", {}, "-flip"},
      {u"FlipY", {}, "-flop"},
      {u"Crop", {Variant::Int32(9), Variant::Int32(3), Variant::Int32(2), Variant::Int32(7)}, "-crop 7x4+2+3 +repage"},
      {u"Invert", {}, "-negate"},
      // Grey = (R + G + B) div 3 in every channel.
      {u"GrayScale", {}, "-fx \"floor((r+g+b)*255/3+0.0001)/255\""},
  };
  vltest::TempDir dir;
  const std::string input = dir.file("card.bmp");
  TBMPImage card;
  static_cast<TBitmap&>(card) = Picture(13, 9, Card);
  card.SaveToFile(Utf8ToWide(input));
  for (const Case& c : cases) {
    Load(Picture(13, 9, Card));
    Do(c.member, c.args);
    const std::string ours = dir.file("ours.bmp");
    const std::string theirs = dir.file("theirs.bmp");
    m().bmpMemory->SaveToFile(Utf8ToWide(ours));
    const auto made = vltest::Run("convert " + vltest::Quote(input) + " " + c.magick + " -type TrueColor BMP3:" +
                                  vltest::Quote(theirs));
    ASSERT_EQ(made.status, 0) << made.output;
    const auto compared =
        vltest::Run("compare -metric AE " + vltest::Quote(ours) + " " + vltest::Quote(theirs) + " null: 2>&1");
    EXPECT_EQ(compared.status, 0) << U8(c.member) << ": " << compared.output;
    EXPECT_EQ(compared.output, "0") << U8(c.member);
  }
}

}  // namespace
}  // namespace vl::server::testing
