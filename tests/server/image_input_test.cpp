// The input road: ReadFile, ReadStream, ReadData, ReadVariant and the common reader.
#include <gtest/gtest.h>

#include "codecs/messages.h"
#include "documents/psd/psd_messages.h"
#include "formats/format_messages.h"
#include "platform/core/files.h"
#include "server/messages.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using ImageInput = vltest::ManageFixture;

Variant Array(const std::vector<uint8_t>& bytes, int32_t lowerBound = 1) { return Variant::Bytes(bytes, lowerBound); }

TEST_F(ImageInput, ReadsABmpFromAnyRoadWithItsResolution) {
  vltest::TempDir dir;
  const std::vector<uint8_t> bmp = vltest::SampleBmp(5, 3, pf24bit, 2835);
  vltest::WriteBytes(dir.file("photo.BMP"), bmp);
  put(u"IgnoreInputFileType", Variant::Bool(false));

  // ReadFile lower-cases the extension and trims the name.
  ASSERT_EQ(call(u"ReadFile", {Variant::String(W("  " + dir.file("photo.BMP") + " "))}).hr, com::S_OK);
  EXPECT_EQ(m().bmpMemory->Width(), 5);
  EXPECT_EQ(m().bmpMemory->Height(), 3);
  EXPECT_TRUE(vltest::SamePixels(*m().bmpMemory, vltest::DecodeBmpBytes(bmp)));
  EXPECT_EQ(vltest::Text(get(u"OriginalImageType").value), u"0");
  EXPECT_EQ(vltest::Text(get(u"FileSize").value), W(std::to_string(bmp.size())));
  EXPECT_EQ(m().FDPI, 72);
  EXPECT_EQ(m().FYDPI, 72);
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"24");

  // A byte array of any lower bound; ReadVariant skips the type check and leaves its setting.
  ASSERT_EQ(call(u"ReadStream", {Variant::String(u".bmp"), Array(vltest::SampleBmp(4, 2, pf8bit), 0)}).hr, com::S_OK);
  EXPECT_EQ(m().bmpMemory->Width(), 4);
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"8");
  EXPECT_EQ(m().FDPI, 0);
  ASSERT_EQ(call(u"ReadVariant", {Array(vltest::SampleBmp(2, 2, pf4bit))}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"4");
  EXPECT_EQ(vltest::Text(get(u"IgnoreInputFileType").value), u"False");
  ASSERT_EQ(call(u"ReadData", {Variant::String(u"bmp"), Array(vltest::SampleBmp(3, 1, pf1bit))}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"1");
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"3");
}

TEST_F(ImageInput, TheTypeCheckComparesExactlyExceptForPcx) {
  const std::vector<uint8_t> bmp = vltest::SampleBmp();
  const std::vector<uint8_t> pcx = {0x0A, 5, 1, 8};  // no PCX the reader can decode
  const struct {
    bool ignore;
    const char16_t* type;
    const std::vector<uint8_t>* data;
    const char16_t* error;  // nullptr: read
  } cases[] = {
      {false, u"bmp", &bmp, nullptr},
      {false, u" .bmp ", &bmp, nullptr},
      {false, u"BMP", &bmp, msg::kInvalidFileType},
      {false, u".jpg", &bmp, msg::kInvalidFileType},
      {false, u"", &bmp, msg::kInvalidFileType},
      {true, u"jpg", &bmp, nullptr},
      {false, u".PCX", &pcx, vl::msg::kPcxInvalid},  // past the check, refused by the reader
      {false, u"PNG", &pcx, msg::kInvalidFileType},
  };
  for (const auto& c : cases) {
    put(u"IgnoreInputFileType", Variant::Bool(c.ignore));
    const vltest::CallResult r = call(u"ReadStream", {Variant::String(c.type), Array(*c.data)});
    EXPECT_EQ(r.hr, c.error ? com::DISP_E_EXCEPTION : com::S_OK) << U8(c.type);
    EXPECT_EQ(r.description, c.error ? c.error : u"") << U8(c.type);
  }
}

TEST_F(ImageInput, FailuresAfterTheEmptyCheckLeaveNoImageAndEmptyRecords) {
  ASSERT_EQ(call(u"ReadVariant", {Array(vltest::SampleBmp())}).hr, com::S_OK);
  m().FExif->Clear();
  m().HasSelection = true;

  // Empty input changes nothing.
  const vltest::CallResult empty = call(u"ReadVariant", {Array({}, 0)});
  EXPECT_EQ(empty.description, msg::kEmptyInput);
  EXPECT_EQ(m().bmpMemory->Width(), 5);
  EXPECT_TRUE(m().HasSelection);

  // Nor does a value that is no byte array.
  short words[2] = {1, 2};
  com::SAFEARRAY shorts{1, 0, 2, 0, words, {{2, 0}}};
  com::VARIANT raw;
  com::VariantInit(raw);
  raw.vt = com::VT_ARRAY | com::VT_I2;
  raw.array = &shorts;
  for (const Variant& notBytes : {Variant::Int32(7), Variant::String(u"Qk0="), Variant::CopyOf(raw)}) {
    const vltest::CallResult r = call(u"ReadStream", {Variant::String(u"bmp"), notBytes});
    EXPECT_EQ(r.description, vl::msg::kInvalidVariant);
    EXPECT_EQ(m().bmpMemory->Width(), 5);
  }

  // A byte of no type, and data of a type the reader cannot read.
  const std::vector<uint8_t> whole = vltest::SampleBmp();
  const struct {
    std::vector<uint8_t> data;
    int32_t type;
    const char16_t* error;
  } cases[] = {
      {{0x41}, -1, msg::kInvalidFileType},
      {{0x42, 0x41, 0, 0}, 0, u"Invalid bitmap"},
      {std::vector<uint8_t>(whole.begin(), whole.begin() + 70), 0, u"Bitmap data is truncated"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(call(u"ReadVariant", {Array(vltest::SampleBmp())}).hr, com::S_OK);
    m().HasSelection = true;
    const vltest::CallResult r = call(u"ReadVariant", {Array(c.data)});
    EXPECT_EQ(r.description, c.error);
    EXPECT_EQ(m().bmpMemory->Width(), 0);
    EXPECT_FALSE(m().HasSelection);
    EXPECT_EQ(m().FOriginalImageType, c.type);
    EXPECT_EQ(m().FFileSize, int32_t(c.data.size()));
  }
}

TEST_F(ImageInput, BytesNoReaderCanReadFailWithTheirFormatsMessage) {
  const struct {
    TGraphicsFormat code;
    std::vector<uint8_t> data;
    const char16_t* error;
  } cases[] = {
      {gfGIF, {'G', 'I', 'F'}, vl::msg::kGifInvalidFile},       {gfJPG, {0xFF, 0xD8}, formatmsg::kJpegUnreadable},
      {gfPCX, {0x0A}, vl::msg::kPcxInvalid},
      {gfPNG, {0x89, 'P'}, u"Image does not have a valid PNG signature."},  // shorter than the signature
      {gfWBMP, {0, 0, 1, 1}, vl::msg::kWbmpReadError},         {gfPSD, {'8', 'B', 'P', 'S'}, psdmsg::kInvalid},
      {gfTIF, {'I', 'I', 42, 0}, u"File is not TIFF format"},  // the header ends before its first offset
      {gfTIF, {'M', 'M', 0, 42}, u"File is not TIFF format"},
      {gfPDF, {'%', '!', 'P', 'S'}, formatmsg::kNoImagesFound},  // no PDF: no images
  };
  // Each is a few bytes no reader can read, so the answer stays the same once the reader is built.
  for (const auto& c : cases) {
    const vltest::CallResult r = call(u"ReadVariant", {Array(c.data)});
    EXPECT_EQ(r.description, c.error) << c.code;
    EXPECT_EQ(m().FOriginalImageType, c.code);
  }
}

TEST_F(ImageInput, ReadFileNamesTheMissingFile) {
  vltest::TempDir dir;
  const struct {
    std::string path;
    const char16_t* message;
  } cases[] = {
      {dir.file("gone.bmp"), u"File not found: gone.bmp"},
      {dir.path().string(), nullptr},  // a folder is no file: its own name
      {"", u"File not found: "},
  };
  for (const auto& c : cases) {
    const vltest::CallResult r = call(u"ReadFile", {Variant::String(W(c.path))});
    EXPECT_EQ(r.description, c.message ? WideString(c.message) : u"File not found: " + W(dir.path().filename().string()));
  }
}

}  // namespace
}  // namespace vl::server
