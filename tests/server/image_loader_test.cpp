// Loading images for merging, and reading an image's size without keeping it.
#include "server/image_loader.h"

#include <gtest/gtest.h>

#include "imageprocs/transparency/alpha.h"
#include "platform/core/exceptions.h"
#include "server/messages.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

// The type name is compared after dropping a leading dot and ignoring case, so .BMP and bmp load
// while a leading space fails. With ignore set, a wrong name such as jpg passes, yet bytes whose
// first byte fits no format still fail with the same message, and empty input fails before any of
// that.
TEST(ImageLoader, LoadsABmpWhenTheTypeNameFitsInAnyCase) {
  const std::vector<uint8_t> bmp = vltest::SampleBmp(4, 3, pf8bit, 2835);
  const struct {
    std::vector<uint8_t> data;
    const char16_t* type;
    bool ignore;
    const char16_t* error;  // nullptr: loads
  } cases[] = {
      {bmp, u".BMP", false, nullptr},
      {bmp, u"bmp", false, nullptr},
      {bmp, u"jpg", true, nullptr},
      {bmp, u"jpg", false, msg::kInvalidFileType},
      {bmp, u" bmp", false, msg::kInvalidFileType},
      {{0x41, 0x42}, u"bmp", true, msg::kInvalidFileType},
      {{}, u"bmp", true, msg::kEmptyInput},
  };
  for (const auto& c : cases) {
    TMemoryStream stream(c.data);
    TBitmap bitmap;
    TAlpha alpha;
    try {
      const TLoadedImage result = LoadImageFromStream(stream, bitmap, c.type, c.ignore, 1, alpha);
      EXPECT_EQ(c.error, nullptr) << U8(c.type);
      EXPECT_EQ(result.ImageType, gfBMP);
      EXPECT_FALSE(result.Transparent);
      EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
      EXPECT_TRUE(vltest::SamePixels(bitmap, vltest::DecodeBmpBytes(bmp)));
    } catch (const Exception& e) {
      // When no error is expected, comparing the message with an empty string makes any throw fail
      // the case.
      EXPECT_EQ(e.Message(), c.error ? c.error : u"") << U8(c.type);
      // The type errors are the platform's file-open errors, empty input the loader's own.
      if (c.error == msg::kInvalidFileType) {
        EXPECT_NE(dynamic_cast<const EFOpenError*>(&e), nullptr);
      }
      if (c.error == msg::kEmptyInput) {
        EXPECT_NE(dynamic_cast<const EInvalidFormat*>(&e), nullptr);
      }
    }
  }
}

// A missing file's message names only the file, not its folder, and a folder in place of a file is
// also an EFOpenError. A byte array with lower bound 0 loads, and a value that is no array throws
// EVariantError.
TEST(ImageLoader, FilesAndByteArrays) {
  vltest::TempDir dir;
  vltest::WriteBytes(dir.file("pic.BMP"), vltest::SampleBmp(3, 2));
  TBitmap bitmap;
  TAlpha alpha;
  EXPECT_EQ(LoadImageFromFile(W(dir.file("pic.BMP")), bitmap, false, 1, alpha).ImageType, gfBMP);
  EXPECT_EQ(bitmap.Width(), 3);
  try {
    LoadImageFromFile(W(dir.file("none.bmp")), bitmap, true, 1, alpha);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), u"File not found: none.bmp");
  }
  EXPECT_THROW(LoadImageFromFile(W(dir.path().string()), bitmap, true, 1, alpha), EFOpenError);
  EXPECT_EQ(LoadImageFromVariant(com::Variant::Bytes(vltest::SampleBmp(6, 1), 0), bitmap, u"bmp", false, 1, alpha).ImageType,
            gfBMP);
  EXPECT_EQ(bitmap.Width(), 6);
  EXPECT_THROW(LoadImageFromVariant(com::Variant::Int32(3), bitmap, u"bmp", true, 1, alpha), EVariantError);
}

// GetImageDimensions reads only the header. False with the dimensions untouched means a type with
// no header dimensions or no type at all; false with all zero means a known type whose header
// fails. BMP resolution is per metre: 2835 x 0.0254 rounds to 72 dpi, and 3937 x 0.0254 to 100.
TEST(ImageDimensions, FromTheHeaderOnly) {
  const std::vector<uint8_t> bmp = vltest::SampleBmp(9, 4, pf24bit, 2835);
  const TImageDimensions untouched{1, 2, 3, 4};
  // JPEG: the frame's size and the JFIF density (units 1: dots an inch; units 0: an aspect ratio,
  // no density). A frame of 16384 x 16384 pixels over a few kilobytes, which a read refuses, is
  // still the size the file claims.
  const std::vector<uint8_t> jpeg = jpegtest::Encoded(40, 24);
  const std::vector<uint8_t> jpeg300 = jpegtest::Replacing(jpeg, {jpegtest::App0(1, 300, 150)});
  std::vector<uint8_t> huge = jpeg;
  // Walks the JPEG segments from offset 2, past the start marker: each is 0xFF, a marker byte and
  // a big-endian length that counts itself, so the next begins at p + 2 + length. In the 0xC0
  // frame header the height sits at p+5..p+6 and the width at p+7..p+8; the bound keeps p+8 inside
  // the data.
  for (size_t p = 2; p + 9 < huge.size(); p += 2 + size_t((huge[p + 2] << 8) | huge[p + 3]))
    if (huge[p + 1] == 0xC0) {
      huge[p + 5] = huge[p + 7] = 0x40;  // 0x4000 = 16384
      huge[p + 6] = huge[p + 8] = 0;
      break;
    }
  const struct {
    std::vector<uint8_t> data;
    bool result;
    TImageDimensions dims;
  } cases[] = {
      {bmp, true, {9, 4, 72, 72}},
      {vltest::SampleBmp(2, 2, pf4bit, 3937), true, {2, 2, 100, 100}},
      {{'%', 'P', 'D', 'F', '-', '1'}, false, untouched},  // PDF: no dimensions, nothing changed
      {{0x41, 0, 0}, false, untouched},
      {{'B', 'A', 0, 0}, false, {}},  // no BMP: all zero
      {{}, false, {}},
      {jpeg300, true, {40, 24, 300, 150}},
      {jpeg, true, {40, 24, 0, 0}},
      {{0xFF, 0xD8, 0xFF, 0xD9}, false, {}},
      {huge, true, {16384, 16384, 0, 0}},
  };
  for (const auto& c : cases) {
    TMemoryStream stream(c.data);
    TImageDimensions dims = untouched;
    EXPECT_EQ(GetImageDimensions(stream, 1, dims), c.result);
    EXPECT_EQ(dims.Width, c.dims.Width);
    EXPECT_EQ(dims.Height, c.dims.Height);
    EXPECT_EQ(dims.XDPI, c.dims.XDPI);
    EXPECT_EQ(dims.YDPI, c.dims.YDPI);
  }
}

}  // namespace
}  // namespace vl::server
