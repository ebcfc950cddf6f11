// PSD on the roads of Manage: what the reader copies into the object, what PSDData and WriteFile
// take from it, the loader of merge images and the size probe, and files that leave the object
// usable.
#include <gtest/gtest.h>

#include "documents/psd/psd_image.h"
#include "documents/psd/psd_messages.h"
#include "platform/core/limits.h"
#include "server/image_loader.h"
#include "server/messages.h"
#include "tests/documents/psd/psd_builder.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using PsdRoads = vltest::ManageFixture;

std::vector<uint8_t> PsdBytesOf(const vltest::CallResult& r) {
  std::span<const uint8_t> bytes;
  EXPECT_TRUE(com::VariantBytes(r.value.get(), bytes));
  return {bytes.begin(), bytes.end()};
}

// 2 x 1 CMYK (no ink, then full cyan) at 300 x 150 dpi with an IPTC headline and an XMP city.
vltest::Bytes CmykPsd() {
  vltest::PsdSpec s;
  s.mode = 4;
  s.channels = 4;
  s.width = 2;
  s.data = {255, 0, 255, 255, 255, 255, 255, 255};
  const std::string packet =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
      "photoshop:City=\"Lyon\"/></rdf:RDF></x:xmpmeta>";
  s.resources = vltest::Cat(vltest::Resource(0x0404, "", vltest::Dataset(105, "Head")),
                            vltest::Resource(0x0424, "", vltest::BytesOfText(packet)),
                            vltest::Resource(0x03ED, "", vltest::ResolutionData(0x012C0000, 0x00960000)));
  return vltest::BuildPsd(s);
}

TEST_F(PsdRoads, ReadingCopiesPixelsRecordsResolutionAndColourSpace) {
  put(u"IgnoreInputFileType", Variant::Bool(false));
  ASSERT_EQ(call(u"ReadStream", {Variant::String(u"psd"), Variant::Bytes(CmykPsd())}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"OriginalImageType").value), u"6");
  EXPECT_EQ(vltest::Text(get(u"WasCMYK").value), u"True");
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"24");
  EXPECT_EQ(m().bmpMemory->PixelColor(0, 0), RGBColor(255, 255, 255));
  EXPECT_EQ(m().bmpMemory->PixelColor(1, 0), RGBColor(0, 255, 255));
  EXPECT_EQ(m().FDPI, 300);
  EXPECT_EQ(m().FYDPI, 150);
  EXPECT_EQ(m().FFileInfo->Headline, u"Head");
  EXPECT_TRUE(m().FFileInfo->HasFileInfo);
  EXPECT_EQ(m().FXMP->IPTCCity, u"Lyon");
  EXPECT_EQ(m().FFileInfo->City, u"Lyon");  // XMPPriority
  EXPECT_EQ(call(u"ReadStream", {Variant::String(u"PSD"), Variant::Bytes(CmykPsd())}).description, msg::kInvalidFileType);

  put(u"XMPPriority", Variant::Bool(false));
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(CmykPsd())}).hr, com::S_OK);
  EXPECT_EQ(m().FFileInfo->City, u"");
}

TEST_F(PsdRoads, PsdDataAndWriteFileCarryTheObjectsRecordsAndResolution) {
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(5, 3, pf8bit))}).hr, com::S_OK);
  m().FDPI = 96;
  m().FYDPI = 300;  // the object writes its one DPI on both axes
  m().FFileInfo->HasFileInfo = true;
  m().FFileInfo->Headline = u"Written";
  m().FXMP->IPTCCity = u"Oslo";
  m().FKeepXMP = false;
  const std::vector<uint8_t> data = PsdBytesOf(get(u"PSDData"));
  EXPECT_EQ(vltest::Text(get(u"NewFileSize", {Variant::String(u"psd")}).value), IntToStr(int64_t(data.size())));
  TPSDImage back;
  TMemoryStream in(data);
  back.LoadFromStream(in);
  EXPECT_EQ(back.Mode, psdIndexed);
  EXPECT_TRUE(vltest::SamePixels(back.Bitmap(), *m().bmpMemory));
  EXPECT_EQ(back.XDPI, 96);
  EXPECT_EQ(back.YDPI, 96);
  EXPECT_EQ(back.FileInfo.Headline, u"Written");
  EXPECT_EQ(back.XMP.IPTCCity, u"");

  m().FKeepXMP = true;
  vltest::TempDir dir;
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(dir.file("out.psd")))}).hr, com::S_OK);
  TMemoryStream file(vltest::ReadBytes(dir.file("out.psd")));
  back.LoadFromStream(file);
  EXPECT_EQ(back.XMP.IPTCCity, u"Oslo");
}

TEST_F(PsdRoads, FilesItCannotReadLeaveTheObjectUsable) {
  vltest::PsdSpec lab;
  lab.mode = 9;
  vltest::PsdSpec huge;
  huge.width = huge.height = 30000;
  // A sound file of floating-point samples, which the reader does not read: told apart from a
  // file that is no PSD.
  vltest::PsdSpec floats;
  floats.depth = 32;
  floats.data = {0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0x3F, 0x80, 0, 0};
  const struct {
    vltest::Bytes data;
    const char16_t* error;
  } cases[] = {
      {vltest::BuildPsd(lab), psdmsg::kLab},
      {vltest::BuildPsd(floats), psdmsg::kUnsupported},
      {vltest::BuildPsd(huge), vl::msg::kImageTooLarge},
      {{'8', 'B', 'P', 'S', 0, 1}, psdmsg::kInvalid},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp())}).hr, com::S_OK);
    EXPECT_EQ(call(u"ReadVariant", {Variant::Bytes(c.data)}).description, c.error);
    EXPECT_EQ(m().bmpMemory->Width(), 0);
    EXPECT_EQ(m().FOriginalImageType, gfPSD);
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(CmykPsd())}).hr, com::S_OK);
    EXPECT_EQ(m().bmpMemory->Width(), 2);
  }
  // A 32-bit image the file cannot hold: the encoder's own error.
  m().bmpMemory.Replace(TBitmap(TBitmap(2, 2, pf32bit)));
  EXPECT_EQ(get(u"PSDData").description, psdmsg::kNotSaved);
}

TEST(PsdRoadsLoader, MergeSourceAndProbe) {
  TBitmap bitmap;
  TAlpha alpha;
  TMemoryStream psd(CmykPsd());
  const TLoadedImage loaded = LoadImageFromStream(psd, bitmap, u".PSD", false, 1, alpha);
  EXPECT_EQ(loaded.ImageType, gfPSD);
  EXPECT_EQ(bitmap.PixelColor(1, 0), RGBColor(0, 255, 255));
  TImageDimensions dims;
  ASSERT_TRUE(GetImageDimensions(psd, 1, dims));
  EXPECT_EQ(dims.Width, 2);
  EXPECT_EQ(dims.Height, 1);
  EXPECT_EQ(dims.XDPI, 300);
  EXPECT_EQ(dims.YDPI, 150);
  TMemoryStream bad(std::vector<uint8_t>{'8', 'B', 'P', 'S', 0, 2});
  EXPECT_FALSE(GetImageDimensions(bad, 1, dims));
  EXPECT_EQ(dims.Width, 0);
}

}  // namespace
}  // namespace vl::server
