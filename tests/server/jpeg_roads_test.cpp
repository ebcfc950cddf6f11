// JPEG on the input and output roads of Manage: what a read copies into the object, what a write
// takes from it, the greyscale switch, JPEG data that cannot be read, and images without pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/jpeg/vl_jpeg.h"
#include "formats/format_messages.h"
#include "metadata/jpeg/jpeg_messages.h"
#include "platform/asp/object_context.h"
#include "platform/core/files.h"
#include "platform/graphics/graphics_messages.h"
#include "server/messages.h"
#include "server/typelib.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/platform/graphics/jpeg_testing.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using JpegRoads = vltest::ManageFixture;
using jpegtest::Bytes;

// A JPEG of the picture with one value in every record, a profile, density 300 and the quality
// and mode given.
Bytes RichJpeg(int quality = 80, bool progressive = true, bool grey = false) {
  TvlJpeg j;
  j.Assign(jpegtest::Picture(48, 32));
  j.SetCompressionQuality(quality);
  j.SetProgressiveEncoding(progressive);
  j.SetGrayscale(grey);
  j.XDPI = j.YDPI = 300;
  j.FileInfo.HasFileInfo = true;
  j.FileInfo.City = u"Bergen";
  j.Exif.SetValue(u"Artist", u"Ann");
  j.XMP.IPTCTitle = u"Title";
  j.KeepICCProfile = true;
  j.ICCProfile.CopyFrom(TMemoryStream(jpegtest::IccProfile(400)));
  TMemoryStream s;
  j.SaveToStream(s);
  return s.Bytes();
}

// The file read back with its profile.
std::unique_ptr<TvlJpeg> ReadBack(const Bytes& bytes) {
  auto j = std::make_unique<TvlJpeg>();
  j->KeepICCProfile = true;
  TMemoryStream s(bytes);
  j->LoadFromStream(s);
  return j;
}

TEST_F(JpegRoads, ReadCopiesPixelsSettingsAndRecords) {
  put(u"KeepICCProfile", Variant::Bool(true));
  put(u"IgnoreInputFileType", Variant::Bool(false));
  m().FWasCMYK = true;
  ASSERT_EQ(call(u"ReadStream", {Variant::String(u".jpg"), Variant::Bytes(RichJpeg())}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"OriginalImageType").value), u"2");
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"48");
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"24");
  EXPECT_EQ(vltest::Text(get(u"JpegApproxQuality").value), u"80");
  EXPECT_EQ(vltest::Text(get(u"ProgressiveJpeg").value), u"True");
  EXPECT_EQ(vltest::Text(get(u"JpegGrayScale").value), u"False");
  EXPECT_EQ(vltest::Text(get(u"WasCMYK").value), u"False");
  EXPECT_EQ(m().FDPI, 300);
  EXPECT_EQ(m().FYDPI, 300);
  EXPECT_EQ(m().FFileInfo->City, u"Bergen");
  EXPECT_EQ(m().FExif->ValueOf(u"Artist"), u"Ann");
  EXPECT_EQ(m().FXMP->IPTCTitle, u"Title");
  EXPECT_EQ(m().FICCProfile->ICCStream.Bytes(), jpegtest::IccProfile(400));
  EXPECT_LT(vltest::MeanDifference(*m().bmpMemory, jpegtest::Picture(48, 32)), 4);

  // Without KeepICCProfile the profile is not read; a grey file gives 8 bits and the grey flag;
  // a CMYK file sets WasCMYK.
  put(u"KeepICCProfile", Variant::Bool(false));
  ASSERT_EQ(call(u"ReadStream", {Variant::String(u"jpeg"), Variant::Bytes(RichJpeg(60, false, true))}).hr, com::S_OK);
  EXPECT_FALSE(m().FICCProfile->HasICCProfile());
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"8");
  EXPECT_EQ(vltest::Text(get(u"JpegGrayScale").value), u"True");
  EXPECT_EQ(vltest::Text(get(u"ProgressiveJpeg").value), u"False");
  // Red, as Photoshop stores its inks (inverted, with the Adobe marker), which both libraries read.
  const uint8_t ink[4] = {255, 0, 0, 255};
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::EncodeCMYK(8, 8, ink, true))}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"WasCMYK").value), u"True");
  EXPECT_EQ(m().bmpMemory->PixelColor(2, 2) & 0xF0F0F0, RGBColor(0xF0, 0, 0));
}

TEST_F(JpegRoads, UnreadableDataLeavesNoImage) {
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(RichJpeg())}).hr, com::S_OK);
  // Data the class cannot read is reported with the reader's own text.
  const vltest::CallResult bad = call(u"ReadVariant", {Variant::Bytes(Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0})});
  EXPECT_EQ(bad.description, formatmsg::kJpegUnreadable);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"0");
  EXPECT_EQ(vltest::Text(get(u"OriginalImageType").value), u"2");
  EXPECT_TRUE(m().FExif->Count() == 0 && !m().FFileInfo->HasFileInfo);

  // Pixels that cannot be decoded report the decoder's error as it is.
  const Bytes good = jpegtest::Encoded(16, 16, 90, true, true);
  size_t sos = 2;
  while (!(good[sos] == 0xFF && good[sos + 1] == 0xDA)) sos += 2 + ((good[sos + 2] << 8) | good[sos + 3]);
  size_t end = sos + 2;
  while (!(good[end] == 0xFF && good[end + 1] != 0)) ++end;
  Bytes hostile(good.begin(), good.begin() + ptrdiff_t(end));
  for (int i = 0; i < 600; ++i) hostile.insert(hostile.end(), good.begin() + ptrdiff_t(sos), good.begin() + ptrdiff_t(end));
  hostile.insert(hostile.end(), good.begin() + ptrdiff_t(end), good.end());
  EXPECT_EQ(call(u"ReadVariant", {Variant::Bytes(hostile)}).description, vl::msg::kJpegTooManyScans);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"0");
}

// A progressive file whose scans pass over far more blocks than their data could code is refused
// with the decoder's text when its pixels are read, in either library; its count, size and
// metadata, which need no pixels, read as ever.
TEST_F(JpegRoads, ScansOutOfProportionToTheirDataFailOnlyTheRead) {
  const std::string path = vltest::DataPath("jpeg/malformed/eob-refinements-in-498-scans.jpg");
  const Bytes hostile = vltest::ReadBytes(path);
  EXPECT_EQ(call(u"ReadVariant", {Variant::Bytes(hostile)}).description, vl::msg::kJpegDataTooShort);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"0");
  EXPECT_EQ(vltest::Text(call(u"ImageCountBinary", {Variant::Bytes(hostile)}).value), u"1");
  ASSERT_EQ(call(u"GetDimensionsBin", {Variant::Bytes(hostile)}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"ReadWidth").value), u"2048");
  EXPECT_EQ(vltest::Text(get(u"ReadHeight").value), u"2048");
  ASSERT_EQ(call(u"ReadMetaData", {Variant::String(W(path))}).hr, com::S_OK);
  EXPECT_EQ(m().FOriginalImageWidth, 2048);
  EXPECT_EQ(m().FOriginalImageHeight, 2048);
  // As many passes as the data carries read.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::ReadBytes(vltest::DataPath("jpeg/malformed/scan-work-at-the-bound.jpg")))}).hr,
            com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"2048");
  EXPECT_EQ(vltest::Text(get(u"Height").value), u"1024");
}

TEST_F(JpegRoads, WriteTakesTheOutputSettingsAndCopiesOfTheRecords) {
  vltest::TempDir dir;
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(RichJpeg())}).hr, com::S_OK);
  m().FDPI = 200;
  put(u"JpegQuality", Variant::Int32(55));
  put(u"ProgressiveJpeg", Variant::Bool(false));
  put(u"KeepExifThumbnail", Variant::Bool(true));
  m().FICCProfile->CopyFrom(TMemoryStream(jpegtest::IccProfile(300)));
  put(u"KeepICCProfile", Variant::Bool(true));

  // Any extension but the other formats' writes JPEG.
  for (const char* name : {"out.jpg", "out.jpeg", "out.jfif", "out.xyz"}) {
    ASSERT_EQ(call(u"WriteFile", {Variant::String(W(dir.file(name)))}).hr, com::S_OK) << name;
    const Bytes written = vltest::ReadBytes(dir.file(name));
    ASSERT_GT(written.size(), 2u);
    EXPECT_EQ(written[1], 0xD8) << name;
  }
  const Bytes data = vltest::ArrayBytes(get(u"JPGData").value);
  // The same file (but for the packet's new uuid).
  EXPECT_EQ(data.size(), vltest::ReadBytes(dir.file("out.jpg")).size());
  // The 32-bit library puts its segments in an order of its own.
  EXPECT_EQ(jpegtest::MarkerList(data).substr(0, 20), server::kIs64BitBuild ? "D8 E0 ED E1 E1 E2 DB" : "D8 E0 E1 E1 E2 ED DB");

  const auto back = ReadBack(data);
  EXPECT_EQ(back->ApproxCompression(), 55);
  EXPECT_FALSE(back->ProgressiveEncoding());
  EXPECT_FALSE(back->Grayscale());
  EXPECT_EQ(back->XDPI, 200);
  EXPECT_EQ(back->YDPI, 200);
  EXPECT_EQ(back->FileInfo.City, u"Bergen");
  EXPECT_EQ(back->Exif.ValueOf(u"Artist"), u"Ann");
  EXPECT_EQ(back->XMP.IPTCTitle, u"Title");
  EXPECT_EQ(back->ICCProfile.Size(), 300);
  // The thumbnail: IFD1 behind the EXIF values.
  TvlJpeg thumbs;
  EXPECT_TRUE(jpegtest::FindThumbnail(data, thumbs));

  // The type name road writes the same JPEG.
  EXPECT_EQ(vltest::Text(get(u"NewFileSize", {Variant::String(u"JPE")}).value), W(std::to_string(data.size())));

  // KeepXMP off leaves the packet out; progressive and grey output follow their settings.
  put(u"KeepXMP", Variant::Bool(false));
  put(u"KeepICCProfile", Variant::Bool(false));
  put(u"ProgressiveJpeg", Variant::Bool(true));
  m().FJpegGrayScale = true;
  const auto plain = ReadBack(vltest::ArrayBytes(get(u"JPGData").value));
  EXPECT_FALSE(plain->XMP.HasValues());
  EXPECT_FALSE(plain->ICCProfile.HasICCProfile());
  EXPECT_TRUE(plain->ProgressiveEncoding());
  EXPECT_TRUE(plain->Grayscale());
}

TEST_F(JpegRoads, TheProfileIsWrittenOnlyForItsColourSpace) {
  put(u"KeepICCProfile", Variant::Bool(true));
  // A CMYK file with its CMYK profile: the JPEG written from it is RGB, and gets no profile.
  const uint8_t ink[4] = {0, 255, 255, 0};
  Bytes cmyk = vltest::EncodeCMYK(8, 8, ink, false);
  const Bytes chunk = jpegtest::IccChunk(1, 1, jpegtest::IccProfile(300, "CMYK"));
  cmyk.insert(cmyk.begin() + 2, chunk.begin(), chunk.end());
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(cmyk)}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"WasCMYK").value), u"True");
  EXPECT_EQ(m().FICCProfile->Size(), 300);
  EXPECT_FALSE(ReadBack(vltest::ArrayBytes(get(u"JPGData").value))->ICCProfile.HasICCProfile());

  // An RGB file keeps its RGB profile, until the output turns grey.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(RichJpeg())}).hr, com::S_OK);
  EXPECT_EQ(ReadBack(vltest::ArrayBytes(get(u"JPGData").value))->ICCProfile.ICCStream.Bytes(),
            jpegtest::IccProfile(400));
  put(u"JpegGrayScale", Variant::Bool(true));
  const auto grey = ReadBack(vltest::ArrayBytes(get(u"JPGData").value));
  EXPECT_TRUE(grey->Grayscale());
  EXPECT_FALSE(grey->ICCProfile.HasICCProfile());
}

TEST_F(JpegRoads, AnAspectRatioIsNoResolution) {
  // JFIF units 0 with the EXIF resolution: the EXIF one counts, and both say it when written.
  const Bytes camera = jpegtest::Replacing(
      jpegtest::Encoded(24, 16),
      {jpegtest::App0(0, 1, 1), jpegtest::ExifSegment({{u"XResolution", u"240/1"},
                                                        {u"YResolution", u"240/1"},
                                                        {u"ResolutionUnit", u"2"}})});
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(camera)}).hr, com::S_OK);
  EXPECT_EQ(m().FDPI, 240);
  Bytes data = vltest::ArrayBytes(get(u"JPGData").value);
  EXPECT_EQ(Bytes(data.begin() + 13, data.begin() + 18), (Bytes{1, 0, 240, 0, 240}));
  EXPECT_EQ(ReadBack(data)->Exif.ValueOf(u"XResolution"), u"240/1");

  // A new resolution set by the script goes into both.
  put(u"DPI", Variant::Int32(72));
  data = vltest::ArrayBytes(get(u"JPGData").value);
  EXPECT_EQ(Bytes(data.begin() + 13, data.begin() + 18), (Bytes{1, 0, 72, 0, 72}));
  EXPECT_EQ(ReadBack(data)->Exif.ValueOf(u"XResolution"), u"72/1");

  // JFIF units 0 alone: no resolution, written as units 0 and square pixels.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(jpegtest::Replacing(jpegtest::Encoded(24, 16),
                                                                      {jpegtest::App0(0, 1, 1)}))})
                .hr,
            com::S_OK);
  EXPECT_EQ(m().FDPI, 0);
  data = vltest::ArrayBytes(get(u"JPGData").value);
  EXPECT_EQ(Bytes(data.begin() + 13, data.begin() + 18), (Bytes{0, 0, 1, 0, 1}));
}

// A camera's file with its EXIF segment before the JFIF header (units 0), as some phones write it:
// SOI, then the first two segments the other way round.
Bytes ExifFirst(const Bytes& file) {
  const size_t first = 4 + size_t(file[4] << 8 | file[5]);
  const size_t second = first + 2 + size_t(file[first + 2] << 8 | file[first + 3]);
  Bytes out(file.begin(), file.begin() + 2);
  out.insert(out.end(), file.begin() + ptrdiff_t(first), file.begin() + ptrdiff_t(second));
  out.insert(out.end(), file.begin() + 2, file.begin() + ptrdiff_t(first));
  out.insert(out.end(), file.begin() + ptrdiff_t(second), file.end());
  return out;
}

TEST_F(JpegRoads, TheExifResolutionCountsWhicheverSegmentComesFirst) {
  // Pentax writes JFIF with units 0 first, then EXIF with 72 dots per inch.
  const Bytes pentax = vltest::ReadBytes(vltest::DataPath("cameras/Pentax.jpg"));
  ASSERT_EQ(jpegtest::MarkerList(pentax).substr(0, 5), "D8 E0");
  for (const Bytes& file : {pentax, ExifFirst(pentax)}) {
    SCOPED_TRACE(jpegtest::MarkerList(file).substr(0, 8));
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(file)}).hr, com::S_OK);
    EXPECT_EQ(vltest::Text(get(u"DPI").value), u"72");
    // Written back, IFD0 keeps the resolution as the camera wrote it, and JFIF says the same.
    const Bytes data = vltest::ArrayBytes(get(u"JPGData").value);
    EXPECT_EQ(Bytes(data.begin() + 13, data.begin() + 18), (Bytes{1, 0, 72, 0, 72}));
    const auto back = ReadBack(data);
    EXPECT_EQ(back->Exif.ValueOf(u"XResolution"), u"72/1");
    EXPECT_EQ(back->Exif.ValueOf(u"YResolution"), u"72/1");
    EXPECT_EQ(back->Exif.ValueOf(u"ResolutionUnit"), u"2");
  }
}

TEST_F(JpegRoads, SegmentsNoRecordHoldsGoFromAReadToTheWritesUntilClearMetadata) {
  const auto flashPix = [](const Bytes& jpeg) {
    size_t n = 0;
    for (const jpegtest::Marker& mk : jpegtest::Markers(jpeg))
      n += mk.marker == 0xE2 && vltest::TextOf(mk.payload).rfind("FPXR", 0) == 0;
    return n;
  };
  const Bytes kodak = vltest::ReadBytes(vltest::DataPath("cameras/Kodak.jpg"));
  ASSERT_EQ(flashPix(kodak), 5u);
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(kodak)}).hr, com::S_OK);
  Bytes data = vltest::ArrayBytes(get(u"JPGData").value);
  EXPECT_EQ(flashPix(data), 5u);
  for (const jpegtest::Marker& mk : jpegtest::Markers(kodak)) {
    if (mk.marker == 0xE2) {
      EXPECT_NE(std::search(data.begin(), data.end(), mk.payload.begin(), mk.payload.end()), data.end());
    }
  }
  // A script that clears the metadata means these too.
  ASSERT_EQ(call(u"ClearMetadata").hr, com::S_OK);
  EXPECT_EQ(flashPix(vltest::ArrayBytes(get(u"JPGData").value)), 0u);
  // So does a new image.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(kodak)}).hr, com::S_OK);
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp())}).hr, com::S_OK);
  EXPECT_EQ(flashPix(vltest::ArrayBytes(get(u"JPGData").value)), 0u);
}

TEST_F(JpegRoads, GreyscaleSwitchTurnsTheImageGrey) {
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(RichJpeg(90, false))}).hr, com::S_OK);
  put(u"JpegGreyScale", Variant::Bool(false));
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"24");
  put(u"JpegGreyScale", Variant::Bool(true));
  EXPECT_EQ(vltest::Text(get(u"JpegGrayScale").value), u"True");
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"8");
  const TColor c = m().bmpMemory->PixelColor(10, 10);
  EXPECT_EQ(GetRValue(c), GetGValue(c));
  EXPECT_EQ(GetGValue(c), GetBValue(c));
}

// XMPPriority reaches the JPEG read: when set, the XMP values of the file overwrite its IPTC
// values in the object's IPTC record; when not, the IPTC values stay.
TEST_F(JpegRoads, XmpPriorityDecidesBetweenTheFilesIptcAndXmp) {
  TFileInfo iptc;
  iptc.HasFileInfo = true;
  iptc.Headline = u"from IPTC";
  TMemoryStream app13;
  iptc.WriteToApp14().GetOutput(app13);
  TXMP xmp;
  xmp.IPTCHeadline = u"from XMP";
  TMemoryStream packet;
  xmp.WriteXMPStream(packet);
  const Bytes file = jpegtest::Replacing(
      jpegtest::Encoded(), {app13.Bytes(), jpegtest::XmpSegment(std::string(packet.Bytes().begin(), packet.Bytes().end()))});
  for (const bool priority : {true, false}) {
    put(u"XMPPriority", Variant::Bool(priority));
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(file)}).hr, com::S_OK);
    EXPECT_EQ(m().FFileInfo->Headline, priority ? u"from XMP" : u"from IPTC") << priority;
    EXPECT_EQ(m().FXMP->IPTCHeadline, u"from XMP");
  }
}

// The roads that code the current image as JPEG, and what each gives for an image without pixels
// of the size given: the JPEG class's error on every road where the image reaches it, whichever
// library's class it is. WriteFile refuses an image of width 0 before it codes anything, and the
// PDF members pass over one.
struct EmptyJpegRoad {
  const char* name;
  std::function<vltest::CallResult(vltest::ManageFixture&, const std::string& folder)> run;
  const char16_t* widthZero;  // the error when the width is 0; nullptr: the road succeeds
};

vltest::CallResult SentToBrowser(vltest::ManageFixture& t, const char16_t* type) {
  vltest::RecordingResponse response;
  vltest::FakeContext context{&response, nullptr};
  vl::asp::ScopedObjectContext scope(&context);
  vltest::CallResult r = t.call(u"StreamToBrowser", {Variant::String(type)});
  EXPECT_TRUE(r.hr == com::S_OK || response.calls.empty()) << "a refused image sends nothing";
  return r;
}

const EmptyJpegRoad kEmptyJpegRoads[] = {
    {"JPGData", [](vltest::ManageFixture& t, const std::string&) { return t.get(u"JPGData"); }, jpegmsg::kCannotSaveEmpty},
    {"NewFileSize jpg", [](vltest::ManageFixture& t, const std::string&) { return t.get(u"NewFileSize", {Variant::String(u"jpg")}); },
     jpegmsg::kCannotSaveEmpty},
    {"Base64Out jpg", [](vltest::ManageFixture& t, const std::string&) { return t.call(u"Base64Out", {Variant::String(u"jpg")}); },
     jpegmsg::kCannotSaveEmpty},
    {"StreamToBrowser jpg", [](vltest::ManageFixture& t, const std::string&) { return SentToBrowser(t, u"jpg"); },
     jpegmsg::kCannotSaveEmpty},
    {"WriteFile jpg",
     [](vltest::ManageFixture& t, const std::string& folder) {
       return t.call(u"WriteFile", {Variant::String(W(folder + "/empty.jpg"))});
     },
     msg::kNoImageInComponent},
    {"NewFileSize pdf", [](vltest::ManageFixture& t, const std::string&) { return t.get(u"NewFileSize", {Variant::String(u"pdf")}); },
     jpegmsg::kCannotSaveEmpty},
    {"Base64Out pdf", [](vltest::ManageFixture& t, const std::string&) { return t.call(u"Base64Out", {Variant::String(u"pdf")}); },
     jpegmsg::kCannotSaveEmpty},
    {"StreamToBrowser pdf", [](vltest::ManageFixture& t, const std::string&) { return SentToBrowser(t, u"pdf"); },
     jpegmsg::kCannotSaveEmpty},
    {"WriteFile pdf",
     [](vltest::ManageFixture& t, const std::string& folder) {
       return t.call(u"WriteFile", {Variant::String(W(folder + "/empty.pdf"))});
     },
     msg::kNoImageInComponent},
    {"PDFData", [](vltest::ManageFixture& t, const std::string&) { return t.get(u"PDFData"); }, nullptr},
    {"AddToPDF", [](vltest::ManageFixture& t, const std::string&) { return t.call(u"AddToPDF", {Variant::Int32(0)}); },
     nullptr},
};

TEST_F(JpegRoads, AnImageWithoutPixelsIsRefusedWhereverItIsCodedAsJpeg) {
  vltest::TempDir dir;
  const struct {
    const char* name;
    int width, height;  // -1: a new object, never given an image
  } images[] = {{"no image", -1, -1}, {"0 x 8", 0, 8}, {"8 x 0", 8, 0}};
  for (const auto& image : images) {
    for (const EmptyJpegRoad& road : kEmptyJpegRoads) {
      SCOPED_TRACE(std::string(image.name) + ", " + road.name);
      SetUp();
      if (image.width >= 0) {
        ASSERT_EQ(call(u"NewImage", {Variant::Int32(image.width), Variant::Int32(image.height), Variant::String(u"FFFFFF")}).hr,
                  com::S_OK);
      }
      const vltest::CallResult r = road.run(*this, dir.path().string());
      const char16_t* expected = image.width > 0 ? jpegmsg::kCannotSaveEmpty : road.widthZero;
      if (expected) {
        EXPECT_NE(r.hr, com::S_OK);
        EXPECT_EQ(r.description, expected);
      } else {
        EXPECT_EQ(r.hr, com::S_OK) << U8(r.description);
        EXPECT_EQ(r.value.get().vt, com::VT_EMPTY);
      }
      EXPECT_FALSE(std::filesystem::exists(dir.file("empty.jpg")));
      EXPECT_FALSE(std::filesystem::exists(dir.file("empty.pdf")));
      // The object reads on.
      ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp())}).hr, com::S_OK);
      EXPECT_EQ(get(u"JPGData").hr, com::S_OK);
    }
  }
}

// JpegHigherSpeed reaches the JPEG read: the fast decoder as libjpeg-turbo's own djpeg gives it,
// else the accurate one. The 64-bit library's fast decoder is the integer DCT of lower precision
// without smoothing of the colour planes, its accurate one the accurate integer DCT; the 32-bit
// library's JPEG class keeps the smoothing and is accurate with the floating-point DCT.
using InteropJpegRoads = JpegRoads;
TEST_F(InteropJpegRoads, JpegHigherSpeedChoosesTheFastDecoder) {
  REQUIRE_TOOL("djpeg");
  vltest::TempDir dir;
  const std::string path = dir.file("in.jpg");
  vltest::WriteBytes(path, jpegtest::Encoded(48, 32, 85));
  std::vector<TBitmap> read;
  for (const bool fast : {false, true}) {
    put(u"JpegHigherSpeed", Variant::Bool(fast));
    ASSERT_EQ(call(u"ReadFile", {Variant::String(W(path))}).hr, com::S_OK);
    const char* options = server::kIs64BitBuild ? (fast ? "-dct fast -nosmooth " : "") : (fast ? "-dct fast " : "-dct float ");
    const auto r = vltest::Run(std::string("djpeg -pnm ") + options + vltest::Quote(path), false);
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(vltest::NearBitmap(*m().bmpMemory, vltest::ParsePnm(r.output), 0)) << fast;
    read.push_back(*m().bmpMemory);
  }
  EXPECT_GT(vltest::MeanDifference(read[0], read[1]), 0);  // the two decoders do differ here
}

// A page of an image without pixels is refused and leaves the document collected so far as it
// was: pdfimages finds the one image of the page added before, at its size.
TEST_F(InteropJpegRoads, APageWithoutPixelsLeavesTheCollectedPdfWhole) {
  REQUIRE_TOOL("pdfimages");
  vltest::TempDir dir;
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(16, 12))}).hr, com::S_OK);
  ASSERT_EQ(call(u"AddToPDF", {Variant::Int32(0)}).hr, com::S_OK);
  ASSERT_EQ(call(u"NewImage", {Variant::Int32(8), Variant::Int32(0), Variant::String(u"FFFFFF")}).hr, com::S_OK);
  EXPECT_EQ(call(u"AddToPDF", {Variant::Int32(0)}).description, jpegmsg::kCannotSaveEmpty);
  const std::string pdf = dir.file("pages.pdf");
  vltest::WriteBytes(pdf, vltest::ArrayBytes(get(u"PDFData").value));
  const vltest::CommandResult list = vltest::Run("pdfimages -list " + vltest::Quote(pdf), false);
  ASSERT_EQ(list.status, 0) << list.output;
  // A header of two lines, then one line an image: page 1, image 0, its width and height.
  std::istringstream lines(list.output);
  std::vector<std::string> images;
  for (std::string line; std::getline(lines, line);) images.push_back(line);
  ASSERT_EQ(images.size(), 3u) << list.output;
  std::istringstream row(images[2]);
  int page = 0, number = -1, width = 0, height = 0;
  std::string type;
  row >> page >> number >> type >> width >> height;
  EXPECT_EQ(page, 1);
  EXPECT_EQ(type, "image");
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 12);
}

}  // namespace
}  // namespace vl::server
