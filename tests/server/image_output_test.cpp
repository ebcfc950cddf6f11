// The output road: WriteFile with its overwrite rules, the data members, and the encoder by type
// name behind NewFileSize, Base64Out and StreamToBrowser.
#include <gtest/gtest.h>

#include "formats/format_messages.h"
#include "platform/core/base64.h"
#include "platform/core/files.h"
#include "server/messages.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using ImageOutput = vltest::ManageFixture;

// Each test starts with a 5 x 3, 24-bit sample BMP already read through ReadVariant, and `source`
// keeps its bytes so that written files can be compared with it byte for byte, as OverwriteModes
// does.
struct WithImage : ImageOutput {
  std::vector<uint8_t> source = vltest::SampleBmp(5, 3, pf24bit, 0);
  void SetUp() override {
    ImageOutput::SetUp();
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(source)}).hr, com::S_OK);
  }
  // FileName names the file WriteFile last wrote; OverwriteModes shows it empty after a write that
  // owNever skipped.
  WideString fileName() { return vltest::Text(get(u"FileName").value); }
};

// The check for an image comes before the name: the first call has a valid path but no image, so
// it fails with kNoImageInComponent and creates nothing.
TEST_F(ImageOutput, WriteFileNeedsAnImageAndAName) {
  vltest::TempDir dir;
  const vltest::CallResult none = call(u"WriteFile", {Variant::String(W(dir.file("x.bmp")))});
  EXPECT_EQ(none.description, msg::kNoImageInComponent);
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp())}).hr, com::S_OK);
  EXPECT_EQ(call(u"WriteFile", {Variant::String(u"")}).description, u"Cannot create file \"\". No such file or directory");
  // Only the start of the description is compared here, so the text after the prefix is left open.
  EXPECT_EQ(call(u"WriteFile", {Variant::String(W(dir.file("no/x.bmp")))}).description.rfind(u"Cannot create file", 0), 0u);
  // None of the three failed calls left x.bmp behind, including the first one, whose path was
  // valid.
  EXPECT_FALSE(FileExists(W(dir.file("x.bmp"))));
}

TEST_F(WithImage, WriteFileByExtensionWithTheObjectsResolution) {
  vltest::TempDir dir;
  // BMP stores resolution in pixels per metre: 300 / 0.0254 = 11811.02, so the headers below must
  // hold 11811.
  m().FDPI = 300;
  // Names of five characters or fewer are ordinary relative paths.
  for (const char* name : {"ab.bmp", "OUT.BMP", "a.bmp"}) {
    const std::string path = dir.file(name);
    ASSERT_EQ(call(u"WriteFile", {Variant::String(W(path))}).hr, com::S_OK) << name;
    const TBMPImage written = vltest::DecodeBmpBytes(vltest::ReadBytes(path));
    EXPECT_TRUE(vltest::SamePixels(written, vltest::DecodeBmpBytes(source))) << name;
    EXPECT_EQ(written.XPelsPerMeter(), 11811u);
    EXPECT_EQ(written.YPelsPerMeter(), 11811u);
    EXPECT_EQ(fileName(), W(path));
  }
  // The working directory points at the temporary directory for the rest of this scope, so the
  // bare name "a.bmp" resolves inside it.
  const vltest::ScopedCurrentDir here(dir.path().string());
  ASSERT_EQ(call(u"WriteFile", {Variant::String(u"a.bmp")}).hr, com::S_OK);
  EXPECT_TRUE(FileExists(W(dir.file("a.bmp"))));

  // The data member writes the same file; the encoder by type name writes it without the
  // resolution, as the platform writer does.
  const std::vector<uint8_t> data = vltest::ArrayBytes(get(u"BMPData").value);
  // BMPData gives the same bytes as the file written at 300 DPI, resolution included.
  EXPECT_EQ(data, vltest::ReadBytes(dir.file("ab.bmp")));
  // The byte array has a lower bound of 1, not 0.
  EXPECT_EQ(get(u"BMPData").value.get().array->bounds[0].lowerBound, 1);
  const std::vector<uint8_t> byName = DecodeBase64(U8(vltest::Text(call(u"Base64Out", {Variant::String(u"bmp")}).value)));
  // Only the resolution fields of the header differ, so the size still matches the size of the
  // data member.
  EXPECT_EQ(vltest::DecodeBmpBytes(byName).XPelsPerMeter(), 0u);
  EXPECT_EQ(byName.size(), data.size());
  // NewFileSize gives the encoder's byte count, whose text form is the decimal size.
  EXPECT_EQ(vltest::Text(get(u"NewFileSize", {Variant::String(u"bmp")}).value), W(std::to_string(data.size())));
}

// Every name that is not a BMP name gets a JPEG, including a name with no extension; the first two
// bytes, FF D8, are the JPEG start-of-image marker.
TEST_F(WithImage, AnyOtherExtensionWritesJpeg) {
  vltest::TempDir dir;
  for (const char* name : {"out.jpeg", "out.JPG", "out.jfif", "out.xyz", "noextension"}) {
    const std::string path = dir.file(name);
    ASSERT_EQ(call(u"WriteFile", {Variant::String(W(path))}).hr, com::S_OK) << name;
    const std::vector<uint8_t> written = vltest::ReadBytes(path);
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[0], 0xFF) << name;
    EXPECT_EQ(written[1], 0xD8) << name;
  }
  // Reading out.xyz back detects the JPEG from its content, not from its extension, and keeps the
  // 5-pixel width.
  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(dir.file("out.xyz")))}).hr, com::S_OK);
  EXPECT_EQ(m().FOriginalImageType, gfJPG);
  EXPECT_EQ(m().bmpMemory->Width(), 5);
}

// photo.BMP and photo_1.bmp both already exist with three bytes, so each mode's effect shows in
// which file gets `source`.
TEST_F(WithImage, OverwriteModes) {
  vltest::TempDir dir;
  const std::string photo = dir.file("photo.BMP");
  vltest::WriteBytes(photo, {'o', 'l', 'd'});
  vltest::WriteBytes(dir.file("photo_1.bmp"), {'o', 'l', 'd'});
  auto write = [&] { ASSERT_EQ(call(u"WriteFile", {Variant::String(W(photo))}).hr, com::S_OK); };

  // With owNever the existing file keeps its three bytes and FileName stays empty, since nothing
  // was written.
  put(u"OverwriteMode", Variant::Int32(owNever));
  write();
  EXPECT_EQ(vltest::ReadBytes(photo).size(), 3u);
  EXPECT_EQ(fileName(), u"");

  put(u"OverwriteMode", Variant::Int32(owRename));
  put(u"OverwriteChr", Variant::String(u"_"));
  write();
  // The numbering starts at 1, but photo_1.bmp is taken, so the rename moves on to photo_2.bmp.
  EXPECT_EQ(fileName(), W(dir.file("photo_2.bmp")));  // the extension lower-cased
  EXPECT_EQ(vltest::ReadBytes(dir.file("photo_2.bmp")), source);
  put(u"OverwriteChr", Variant::String(u""));
  write();
  // With an empty separator the candidate is photo1.bmp, which does not exist, so the first number
  // is used.
  EXPECT_EQ(fileName(), W(dir.file("photo1.bmp")));

  // Values outside the three overwrite, and FileName names the file written.
  for (int32_t mode : {int32_t(owAlways), 9, -1}) {
    // The file is reset to "old" on each pass, so each mode has to overwrite it again to pass.
    vltest::WriteBytes(photo, {'o', 'l', 'd'});
    put(u"OverwriteMode", Variant::Int32(mode));
    write();
    EXPECT_EQ(vltest::ReadBytes(photo), source) << mode;
    EXPECT_EQ(fileName(), W(photo));
  }
}

// A type name is accepted with or without a single leading dot and in any case; names with spaces,
// two dots, a long name, an empty name or a lone dot are refused alike by all three members.
TEST_F(WithImage, TypeNamesOfTheEncoder) {
  const int32_t size = int32_t(source.size());
  for (const char16_t* name : {u"bmp", u".bmp", u"BMP", u".Bmp"})
    EXPECT_EQ(get(u"NewFileSize", {Variant::String(name)}).value.get().i4, size) << U8(name);
  for (const char16_t* name : {u" bmp", u"bmp ", u"..bmp", u"bitmap", u"", u"."}) {
    for (const char16_t* member : {u"NewFileSize", u"Base64Out", u"StreamToBrowser"}) {
      // NewFileSize is read as a property with an argument, while Base64Out and StreamToBrowser
      // are methods.
      const bool isGet = std::u16string_view(member) == u"NewFileSize";
      const vltest::CallResult r = isGet ? get(member, {Variant::String(name)}) : call(member, {Variant::String(name)});
      EXPECT_EQ(r.description, formatmsg::kUnsupportedImageType) << U8(member) << " " << U8(name);
    }
  }
}

TEST_F(WithImage, Base64OutAndBackWithDataUris) {
  // The 102 source bytes make 136 Base64 characters (102 / 3 × 4), and the break after 76 adds two
  // more, for 138 in all.
  const WideString text = vltest::Text(call(u"Base64Out", {Variant::String(u"bmp")}).value);
  // 102 bytes: one line of 76 characters and CR LF, then the last 60.
  EXPECT_EQ(text.size(), 76u + 2 + 60);
  EXPECT_EQ(text.substr(76, 2), u"\r\n");
  EXPECT_EQ(DecodeBase64(U8(text)), source);

  // With IgnoreInputFileType false, Base64In checks the type of what it decodes, so the upper-case
  // prefix, which is not stripped, is refused.
  put(u"IgnoreInputFileType", Variant::Bool(false));
  const struct {
    WideString input;
    const char16_t* error;
  } cases[] = {
      {text, nullptr},
      {u"data:image/bmp;base64," + text, nullptr},
      {u"data:image," + text, nullptr},
      {u"DATA:IMAGE/BMP;base64," + text, msg::kInvalidFileType},  // decoded from its first character
      {u" \r\n", msg::kEmptyInput},
      {u"", msg::kEmptyInput},
  };
  for (const auto& c : cases) {
    // A 2 x 2 image is loaded before each case, so a successful Base64In shows in the pixels
    // turning back into the 5 x 3 source.
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(2, 2))}).hr, com::S_OK);
    const vltest::CallResult r = call(u"Base64In", {Variant::String(c.input)});
    EXPECT_EQ(r.description, c.error ? c.error : u"") << U8(c.input.substr(0, 24));
    if (!c.error) {
      EXPECT_TRUE(vltest::SamePixels(*m().bmpMemory, vltest::DecodeBmpBytes(source)));
    }
  }
  // The put survives all the Base64In calls and reads back as the text "False".
  EXPECT_EQ(vltest::Text(get(u"IgnoreInputFileType").value), u"False");
}

// ---- StreamToBrowser through a recording Response ---------------------------------------------

struct BrowserOutput : ImageOutput {
  // The recording Response logs each call as a line of text and collects the written bytes; send
  // installs it as the page's context only for the duration of one StreamToBrowser call.
  vltest::RecordingResponse response;
  vltest::FakeContext context{&response, nullptr};
  // 270054 = 54 + 300 × 900, which fits a 24-bit layout whose 900-byte rows need no padding.
  std::vector<uint8_t> image = vltest::SampleBmp(300, 300);  // 270,054 bytes
  void SetUp() override {
    ImageOutput::SetUp();
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(image)}).hr, com::S_OK);
  }
  vltest::CallResult send() {
    vl::asp::ScopedObjectContext scope(&context);
    return call(u"StreamToBrowser", {Variant::String(u"bmp")});
  }
};

// 270054 = 102400 + 102400 + 65254; the Content-Length header comes first, each chunk is followed
// by a Buffer query and a Flush, and IsClientConnected is asked only between chunks, never after
// the last one.
TEST_F(BrowserOutput, ChunksOf102400WithAFlushEachWhileBuffered) {
  ASSERT_EQ(image.size(), 270054u);
  ASSERT_EQ(send().hr, com::S_OK);
  const std::vector<std::string> expected = {
      "AddHeader Content-Length: 270054",
      "BinaryWrite 102400 from 1", "Buffer", "Flush", "IsClientConnected",
      "BinaryWrite 102400 from 1", "Buffer", "Flush", "IsClientConnected",
      "BinaryWrite 65254 from 1",  "Buffer", "Flush",
  };
  EXPECT_EQ(response.calls, expected);
  EXPECT_EQ(response.body, image);
}

TEST_F(BrowserOutput, StopsQuietlyWhenTheClientLeavesAndFlushesOnlyABuffer) {
  // The client counts as gone at the first IsClientConnected, so sending stops after one chunk
  // without an error; because the response is not buffered, no Flush is recorded.
  response.connectedWrites = 1;
  response.buffered = false;
  ASSERT_EQ(send().hr, com::S_OK);
  const std::vector<std::string> expected = {"AddHeader Content-Length: 270054", "BinaryWrite 102400 from 1", "Buffer",
                                             "IsClientConnected"};
  EXPECT_EQ(response.calls, expected);
  EXPECT_EQ(response.body.size(), 102400u);
}

// The Flush failure ends the call as DISP_E_EXCEPTION with the Response's own code in scode, and
// no Response call follows the failed Flush.
TEST_F(BrowserOutput, AFailingResponseCallReachesTheScriptWithItsResult) {
  response.failFlush = com::E_ACCESSDENIED;
  const vltest::CallResult r = send();
  EXPECT_EQ(r.hr, com::DISP_E_EXCEPTION);
  EXPECT_EQ(r.scode, com::E_ACCESSDENIED);
  EXPECT_EQ(response.calls.back(), "Flush");

  // Outside a page there is no Response to write to.
  const vltest::CallResult outside = call(u"StreamToBrowser", {Variant::String(u"bmp")});
  // Without the scoped context no Response can be found; the reference count back at 1 shows that
  // no call kept a reference to the Response.
  EXPECT_EQ(outside.scode, com::CONTEXT_E_NOCONTEXT);
  EXPECT_EQ(response.refs, 1u);
}

}  // namespace
}  // namespace vl::server
