// The picture's table of graphic classes by file extension.
#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"

namespace vl {
namespace {

std::unique_ptr<TGraphic> NewBitmapGraphic() { return std::make_unique<TBitmap>(); }
std::unique_ptr<TGraphic> OtherBitmapGraphic() { return std::make_unique<TBitmap>(2, 2); }

TEST(Picture, FindsTheClassOfAnExtensionInAnyCase) {
  TPicture::RegisterFileFormat(u"tstbmp", u"Test Bitmap", NewBitmapGraphic);
  TPicture::RegisterFileFormat(u"tstdib", u"Test Bitmap", NewBitmapGraphic);
  const auto format = TPicture::FileFormat(u"TSTBMP");
  ASSERT_TRUE(format.has_value());
  EXPECT_EQ(format->Extension, u"tstbmp");
  EXPECT_EQ(format->Description, u"Test Bitmap");
  EXPECT_NE(dynamic_cast<TBitmap*>(format->Factory().get()), nullptr);
  // A later registration of an extension takes the place of the earlier one.
  TPicture::RegisterFileFormat(u"TstDib", u"Other", OtherBitmapGraphic);
  EXPECT_EQ(TPicture::FileFormat(u"tstdib")->Description, u"Other");
  // Unregistering a class removes every extension it has.
  TPicture::UnregisterGraphicClass(NewBitmapGraphic);
  EXPECT_FALSE(TPicture::FileFormat(u"tstbmp").has_value());
  EXPECT_TRUE(TPicture::FileFormat(u"tstdib").has_value());
  TPicture::UnregisterGraphicClass(OtherBitmapGraphic);
  EXPECT_FALSE(TPicture::FileFormat(u"tstdib").has_value());
}

}  // namespace
}  // namespace vl
