// ReadMetaData, OverwriteMetaDataBin, DeleteTrailingData and DeleteTrailingDataBin through
// dispatch: files of every type, failures that change nothing, byte arrays of either lower bound,
// the cut after the image and the size the person regions fall back on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/format_messages.h"
#include "server/messages.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/codecs/png/png_testing.h"
#include "tests/documents/psd/psd_builder.h"
#include "tests/documents/tiff/tiff_builder.h"
#include "tests/metadata/rmeta_fixture.h"
#include "tests/server/metadata_members_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using jpegtest::Bytes;

struct FileMetadataMembers : metatest::MetadataMembers {
  vltest::TempDir dir;
  std::u16string Write(const std::string& name, const Bytes& bytes) {
    vltest::WriteBytes(dir.file(name), bytes);
    return W(dir.file(name));
  }
  vltest::CallResult ReadMetaData(const std::u16string& path) { return call(u"ReadMetaData", {Variant::String(path)}); }
  // What a failing call must leave: the records, the resolution and the remembered size as they
  // were set here.
  void SetMarkers() {
    put(u"FFO_Caption", Variant::String(u"kept caption"));
    ASSERT_EQ(call(u"ExifSetAttribute", {Variant::String(u"Artist"), Variant::String(u"kept")}).hr, com::S_OK);
    put(u"FFO_RightsUsageTerms", Variant::String(u"kept terms"));
    put(u"DPI", Variant::Int32(123));
    m().FOriginalImageWidth = 7;
    m().FOriginalImageHeight = 9;
  }
  void ExpectMarkers() {
    EXPECT_EQ(Text(u"FFO_Caption"), u"kept caption");
    EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(u"Artist")}), u"kept");
    EXPECT_EQ(Text(u"FFO_RightsUsageTerms"), u"kept terms");
    EXPECT_EQ(Text(u"DPI"), u"123");
    EXPECT_EQ(m().FOriginalImageWidth, 7);
    EXPECT_EQ(m().FOriginalImageHeight, 9);
  }
};

// A JPEG of 16 x 8 pixels with 300 dots per inch, an IPTC caption, an EXIF artist, an XMP title,
// a profile and an RMETA segment.
Bytes JpegToRead(const std::string& caption = "IPTC caption", const std::string& xmp = "") {
  return metatest::JpegWith({jpegtest::App0(1, 300, 300), metatest::IptcSegment({{120, caption}}),
                             jpegtest::ExifSegment({{u"Artist", u"Ann"}}),
                             jpegtest::XmpSegment(metatest::XmpPacket(
                                 "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">XMP title</rdf:li></rdf:Alt></dc:title>" + xmp)),
                             jpegtest::IccChunk(1, 1, jpegtest::IccProfile(200)),
                             jpegtest::Segment(0xE5, rmetatest::Payload("II", {"from the file"}))});
}

// A PNG of 3 x 2 grey pixels, 3780 pixels a metre (96 dots per inch), with texts, an EXIF block and
// an XMP packet.
Bytes PngToRead() {
  const Bytes app1 = jpegtest::ExifSegment({{u"Artist", u"Png Artist"}});
  const Bytes exif(app1.begin() + 4 + 6, app1.end());  // after the segment head and "Exif\0\0"
  Bytes phys;
  vltest::PngPut32(phys, 3780);
  vltest::PngPut32(phys, 3780);
  phys.push_back(1);
  const std::string packet =
      metatest::XmpPacket("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Png title</rdf:li></rdf:Alt></dc:title>");
  return vltest::SimplePng(
      3, 2, 8, 0, {0, 1, 2, 3, 0, 4, 5, 6},
      {{"pHYs", phys},
       {"tEXt", vltest::BytesOf(std::string("Title") + '\0' + "Harbour")},
       {"tEXt", vltest::BytesOf(std::string("Comment") + '\0' + "Low tide")},
       {"tEXt", vltest::BytesOf(std::string("Creation Time") + '\0' + "Fri, 17 May 2024 18:00:00")},
       {"eXIf", exif},
       {"iTXt", vltest::BytesOf(std::string("XML:com.adobe.xmp") + std::string(5, '\0') + packet)}});
}

// A two-page TIFF: page 1 of 100 x 50 pixels without metadata, page 2 of 400 x 300 pixels at 150
// dots per inch with an XMP title (both bilevel, Group 4, their strips never decoded).
Bytes TwoPageTiff() {
  using namespace vltest;
  TiffPage first{BasicFields(100, 50, {1}, 4, 0), {TiffBytes{0x00, 0x10, 0x01}}};
  TiffPage second{BasicFields(400, 300, {1}, 4, 0), {TiffBytes{0x00, 0x10, 0x01}}};
  second.fields.push_back(Rational(282, 150, 1));
  second.fields.push_back(Rational(283, 150, 1));
  second.fields.push_back(Short(296, {2}));
  second.fields.push_back(Raw(700, 1, BytesOf(metatest::XmpPacket(
                                          "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Page two</rdf:li>"
                                          "</rdf:Alt></dc:title>"))));
  return TiffBuilder().Build({first, second});
}

TEST_F(FileMetadataMembers, TypesWithoutAMetadataReaderAreRefused) {
  struct Case {
    const char* name;
    Bytes bytes;
    int32_t type;  // OriginalImageType afterwards
  };
  const Case cases[] = {
      {"GIF", vltest::BytesOf("GIF89a\x01\x00\x01\x00\x00\x00\x00;"), 1},
      {"BMP", vltest::SampleBmp(2, 2), 0},
      {"PCX", Bytes{0x0A, 5, 1, 8}, 3},
      {"WBMP", Bytes{0, 0, 2, 2, 0, 0}, 5},
      {"PDF", vltest::BytesOf("%PDF-1.4\n"), 8},
      {"no image type", vltest::BytesOf("Zebra"), -1},
      {"empty", Bytes{}, -1},
  };
  SetMarkers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m().FOriginalImageType = 99;
    EXPECT_EQ(Error(ReadMetaData(Write("file", c.bytes))), formatmsg::kReadMetaDataFailed);
    EXPECT_EQ(Text(u"OriginalImageType"), vl::IntToStr(c.type));
    ExpectMarkers();
  }
}

TEST_F(FileMetadataMembers, AJpegFillsTheRecordsAndLeavesTheImageItsProfileAndRmeta) {
  // The image in the object: a JPEG with a profile of its own and an RMETA entry.
  put(u"KeepICCProfile", Variant::Bool(true));
  const Bytes loaded = metatest::JpegWith({jpegtest::IccChunk(1, 1, jpegtest::IccProfile(180, "GRAY")),
                                           jpegtest::Segment(0xE5, rmetatest::Payload("II", {"loaded", "image"}))});
  ReadJpeg(loaded);
  put(u"FFO_Headline", Variant::String(u"set before"));

  ASSERT_EQ(ReadMetaData(Write("photo.jpg", JpegToRead())).hr, com::S_OK);
  EXPECT_EQ(Text(u"OriginalImageType"), u"2");
  EXPECT_EQ(Text(u"Width"), u"16");  // the loaded image's size (both JPEGs are 16 x 8)
  EXPECT_EQ(m().FICCProfile->ICCStream.Bytes(), jpegtest::IccProfile(180, "GRAY"));
  EXPECT_EQ(Text(u"RMetaCount"), u"2");
  EXPECT_EQ(Text(u"RMetaValue", {Variant::Int32(0)}), u"loaded");
  EXPECT_EQ(Text(u"DPI"), u"300");
  EXPECT_EQ(m().FYDPI, 300);
  EXPECT_EQ(Text(u"FFO_Caption"), u"IPTC caption");
  EXPECT_EQ(Text(u"FFO_Headline"), u"");  // replaced by the file's record
  EXPECT_EQ(Text(u"FFO_ObjectName"), u"XMP title");  // the XMP value wins (XMPPriority)
  EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(u"Artist")}), u"Ann");
  EXPECT_EQ(m().FXMP->IPTCTitle, u"XMP title");
  EXPECT_EQ(m().FOriginalImageWidth, 16);
  EXPECT_EQ(m().FOriginalImageHeight, 8);
  EXPECT_EQ(Text(u"KeepICCProfile"), u"-1");
}

TEST_F(FileMetadataMembers, XmpPriorityAndTheExifTextSwitchReachTheJpegReader) {
  const std::u16string path = Write("photo.jpg", JpegToRead("iptc", "<dc:description><rdf:Alt><rdf:li "
                                                                     "xml:lang=\"x-default\">xmp</rdf:li></rdf:Alt>"
                                                                     "</dc:description>"));
  for (const auto& [priority, caption] : {std::pair{true, u"xmp"}, std::pair{false, u"iptc"}}) {
    SCOPED_TRACE(priority);
    put(u"XMPPriority", Variant::Bool(priority));
    put(u"ExifConvertUTF8", Variant::Bool(!priority));
    ASSERT_EQ(ReadMetaData(path).hr, com::S_OK);
    EXPECT_EQ(Text(u"FFO_Caption"), caption);
    EXPECT_EQ(m().FExif->ConvertUTF8, !priority);
  }
}

TEST_F(FileMetadataMembers, APngGivesItsTextsRecordsResolutionAndSize) {
  put(u"FFO_Caption", Variant::String(u"gone"));
  put(u"PNGAuthor", Variant::String(u"gone too"));
  ASSERT_EQ(ReadMetaData(Write("image.png", PngToRead())).hr, com::S_OK);
  EXPECT_EQ(Text(u"OriginalImageType"), u"4");
  EXPECT_EQ(Text(u"PNGTitle"), u"Harbour");
  EXPECT_EQ(Text(u"PNGComment"), u"Low tide");
  EXPECT_EQ(Text(u"PNGAuthor"), u"");
  EXPECT_EQ(get(u"PNGCreationTime").value.get().date, 45429.75);
  EXPECT_EQ(Text(u"FFO_Caption"), u"");
  EXPECT_EQ(Text(u"HasFileInfo"), u"False");
  EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(u"Artist")}), u"Png Artist");
  EXPECT_EQ(m().FXMP->IPTCTitle, u"Png title");
  EXPECT_EQ(Text(u"DPI"), u"96");  // 3780 / 39.37007874 = 96.01
  EXPECT_EQ(m().FYDPI, 96);
  EXPECT_EQ(m().FOriginalImageWidth, 3);
  EXPECT_EQ(m().FOriginalImageHeight, 2);
  EXPECT_EQ(Text(u"Width"), u"0");  // no image was taken over

  // A damaged PNG fails with the PNG reader's own message and changes nothing.
  Bytes damaged = PngToRead();
  damaged[30] ^= 0xFF;  // inside the IHDR chunk: its CRC no longer matches
  SetMarkers();
  EXPECT_EQ(Error(ReadMetaData(Write("damaged.png", damaged))), u"Invalid CRC in PNG image.");
  EXPECT_EQ(Text(u"PNGTitle"), u"Harbour");
  ExpectMarkers();
}

TEST_F(FileMetadataMembers, ReadImageNumberChoosesTheTiffPage) {
  const std::u16string path = Write("pages.tif", TwoPageTiff());
  put(u"ReadImageNumber", Variant::Int32(2));
  ASSERT_EQ(ReadMetaData(path).hr, com::S_OK);
  EXPECT_EQ(Text(u"OriginalImageType"), u"7");
  EXPECT_EQ(m().FOriginalImageWidth, 400);
  EXPECT_EQ(m().FOriginalImageHeight, 300);
  EXPECT_EQ(Text(u"DPI"), u"150");
  EXPECT_EQ(Text(u"FFO_ObjectName"), u"Page two");

  put(u"ReadImageNumber", Variant::Int32(1));
  ASSERT_EQ(ReadMetaData(path).hr, com::S_OK);
  EXPECT_EQ(m().FOriginalImageWidth, 100);
  EXPECT_EQ(Text(u"FFO_ObjectName"), u"");

  // A page the file does not have fails and changes nothing.
  put(u"ReadImageNumber", Variant::Int32(3));
  SetMarkers();
  EXPECT_EQ(Error(ReadMetaData(path)), formatmsg::kReadMetaDataFailed);
  EXPECT_EQ(Text(u"OriginalImageType"), u"7");
  ExpectMarkers();
}

// A 400 x 300 RGB PSD with an IPTC caption, an XMP city and 200 dots per inch, which ends after
// its image resources: nothing after them is read.
TEST_F(FileMetadataMembers, APsdGivesItsRecordsAndHeaderSizeAndKeepsTheResolution) {
  const std::string packet =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
      "photoshop:City=\"Lyon\"/></rdf:RDF></x:xmpmeta>";
  vltest::PsdSpec s;
  s.width = 400;
  s.height = 300;
  s.resources = vltest::Cat(vltest::Resource(0x0404, "", vltest::Dataset(120, "PSD caption")),
                            vltest::Resource(0x0424, "", vltest::BytesOfText(packet)),
                            vltest::Resource(0x03ED, "", vltest::ResolutionData(0x00C80000, 0x00C80000)));
  Bytes psd = vltest::BuildPsd(s);
  psd.resize(psd.size() - 4 - 2);  // no layer section, no compression field, no image data
  SetMarkers();
  ASSERT_EQ(ReadMetaData(Write("image.psd", psd)).hr, com::S_OK);
  EXPECT_EQ(Text(u"OriginalImageType"), u"6");
  EXPECT_EQ(m().FOriginalImageWidth, 400);
  EXPECT_EQ(m().FOriginalImageHeight, 300);
  EXPECT_EQ(Text(u"FFO_Caption"), u"PSD caption");
  EXPECT_EQ(m().FXMP->IPTCCity, u"Lyon");
  EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(u"Artist")}), u"");  // a PSD brings no EXIF
  EXPECT_EQ(Text(u"DPI"), u"123");
  EXPECT_EQ(m().bmpMemory->Width(), 0);

  // A header the reader refuses changes nothing.
  s.height = 30001;
  SetMarkers();
  EXPECT_EQ(Error(ReadMetaData(Write("bad.psd", vltest::BuildPsd(s)))), formatmsg::kReadMetaDataFailed);
  EXPECT_EQ(Text(u"OriginalImageType"), u"6");
  ExpectMarkers();
}

TEST_F(FileMetadataMembers, AJpegThatCannotBeReadChangesNoRecord) {
  const Bytes whole = JpegToRead();
  // Ends after the metadata segments, before the frame.
  const Bytes cut(whole.begin(), whole.begin() + ptrdiff_t(whole.size() - jpegtest::Encoded().size() + 40));
  SetMarkers();
  for (const Bytes& bad : {cut, Bytes{0xFF, 0xD8}, Bytes{0xFF}}) {
    EXPECT_EQ(Error(ReadMetaData(Write("bad.jpg", bad))), formatmsg::kReadMetaDataFailed);
    EXPECT_EQ(Text(u"OriginalImageType"), u"2");
    ExpectMarkers();
  }
}

TEST_F(FileMetadataMembers, PathsAreTrimmedAndMissingFilesNamedWithoutTheirFolder) {
  const std::u16string path = Write("photo.jpg", JpegToRead());
  EXPECT_EQ(ReadMetaData(u" \t" + path + u"  ").hr, com::S_OK);
  EXPECT_EQ(Text(u"FFO_Caption"), u"IPTC caption");
  EXPECT_EQ(Error(ReadMetaData(W(dir.file("none.jpg")))), u"File not found: none.jpg");
  std::filesystem::create_directory(dir.file("folder.jpg"));
  EXPECT_EQ(Error(ReadMetaData(W(dir.file("folder.jpg")))), u"File not found: folder.jpg");
}

TEST_F(FileMetadataMembers, TheRememberedSizeServesThePersonRegionsWhileNoImageIsLoaded) {
  // The rectangle members are methods.
  const auto edge = [&](const char16_t* member) { return vltest::Text(call(member, {Variant::Int32(0)}).value); };
  put(u"ReadImageNumber", Variant::Int32(2));
  ASSERT_EQ(ReadMetaData(Write("pages.tif", TwoPageTiff())).hr, com::S_OK);
  // Page 2 is 400 x 300 and brings a region-free XMP record; no pixels were loaded.
  ASSERT_EQ(call(u"AddXMPPersonTag", {Variant::String(u"Ann")}).hr, com::S_OK);
  ASSERT_EQ(call(u"SetXMPRectanglePX",
                 {Variant::Int32(0), Variant::Int32(100), Variant::Int32(75), Variant::Int32(200), Variant::Int32(150)})
                .hr,
            com::S_OK);
  const TMPRegion& region = m().FXMP->MPRegionList.at(0);
  EXPECT_EQ(region.X, 0.25f);
  EXPECT_EQ(region.Y, 0.25f);
  EXPECT_EQ(region.Width, 0.5f);
  EXPECT_EQ(region.Height, 0.5f);
  EXPECT_EQ(edge(u"XMPRectangleY"), u"75");
  EXPECT_EQ(edge(u"XMPRectangleWidth"), u"200");
  // An image in the object takes over; reading it does not forget the remembered size.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(40, 20))}).hr, com::S_OK);
  ASSERT_EQ(call(u"AddXMPPersonTag", {Variant::String(u"Bo")}).hr, com::S_OK);
  ASSERT_EQ(call(u"SetXMPRectangle", {Variant::Int32(0), Variant::Float(0.25f), Variant::Float(0.25f),
                                      Variant::Float(0.5f), Variant::Float(0.5f)})
                .hr,
            com::S_OK);
  EXPECT_EQ(edge(u"XMPRectangleX"), u"10");
  EXPECT_EQ(edge(u"XMPRectangleHeight"), u"10");
  EXPECT_EQ(m().FOriginalImageWidth, 400);
  EXPECT_EQ(m().FOriginalImageHeight, 300);
}

TEST_F(FileMetadataMembers, OverwriteMetaDataBinTakesAnyLowerBoundAndGivesOne) {
  const Bytes source = JpegToRead();
  put(u"FFO_Caption", Variant::String(u"new caption"));
  put(u"KeepXMP", Variant::Bool(false));
  const vltest::CallResult one = call(u"OverwriteMetaDataBin", {Variant::Bytes(source, 1)});
  const vltest::CallResult zero = call(u"OverwriteMetaDataBin", {Variant::Bytes(source, 0)});
  ASSERT_EQ(one.hr, com::S_OK);
  ASSERT_EQ(zero.hr, com::S_OK);
  EXPECT_EQ(one.value.get().array->bounds[0].lowerBound, 1);
  EXPECT_EQ(zero.value.get().array->bounds[0].lowerBound, 1);
  const Bytes out = vltest::ArrayBytes(one.value);
  EXPECT_EQ(vltest::ArrayBytes(zero.value), out);
  // APP0, the new IPTC segment (no EXIF or XMP: the record has none, KeepXMP is off), the
  // profile and RMETA as they were, then the image's own segments and scan unchanged.
  const std::string tail = jpegtest::MarkerList(source).substr(std::string("D8 E0 ED E1 E1 E2 E5").size());
  EXPECT_EQ(jpegtest::MarkerList(out), "D8 E0 ED E2 E5" + tail);
  EXPECT_EQ(metatest::ScanData(out), metatest::ScanData(source));
  EXPECT_EQ(metatest::Payloads(out, 0xE2), metatest::Payloads(source, 0xE2));
  const Bytes iptc = metatest::Payloads(out, 0xED).at(0);
  EXPECT_NE(std::search(iptc.begin(), iptc.end(), std::begin("new caption"), std::end("new caption") - 1), iptc.end());
  EXPECT_EQ(Text(u"Width"), u"0");
}

TEST_F(FileMetadataMembers, OverwriteMetaDataBinRefusesWhatIsNoJpeg) {
  put(u"FFO_Caption", Variant::String(u"cap"));
  const Bytes source = JpegToRead();
  for (const Bytes& bad : {vltest::SimplePng(1, 1, 8, 0, {0, 0}), Bytes(source.begin(), source.begin() + 60), Bytes{}}) {
    EXPECT_EQ(Error(call(u"OverwriteMetaDataBin", {Variant::Bytes(bad)})), u"Error overwriting JPEG meta data.");
  }
  EXPECT_EQ(Error(call(u"OverwriteMetaDataBin", {Variant::String(u"not bytes")})), u"Invalid variant type conversion");
  EXPECT_EQ(Text(u"FFO_Caption"), u"cap");
}

// The bytes with `extra` after them.
Bytes Followed(Bytes jpeg, const Bytes& extra) {
  jpeg.insert(jpeg.end(), extra.begin(), extra.end());
  return jpeg;
}

// A JPEG whose EXIF segment holds a whole small JPEG (as a thumbnail does) and whose comment holds
// the end-of-image marker.
Bytes JpegWithEmbeddedEnds() {
  Bytes app1 = jpegtest::Text(std::string("Exif") + '\0' + '\0');
  const Bytes inner = jpegtest::Encoded(8, 8);
  app1.insert(app1.end(), inner.begin(), inner.end());
  return metatest::JpegWith({jpegtest::Segment(0xE1, app1), jpegtest::Segment(0xFE, {0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD9})});
}

// A JPEG whose size is a multiple of four (a comment segment pads it), so that a quarter of it
// after its end is exactly a fifth of the whole.
Bytes JpegOfSizeDivisibleByFour() {
  const size_t base = metatest::JpegWith({}).size() + 4;  // with an empty comment
  return metatest::JpegWith({jpegtest::Segment(0xFE, Bytes((4 - base % 4) % 4, 'c'))});
}

TEST_F(FileMetadataMembers, DeleteTrailingDataBinCutsAfterTheImageUnlessThatLosesMoreThanAFifth) {
  const Bytes plain = JpegOfSizeDivisibleByFour();
  ASSERT_EQ(plain.size() % 4, 0u);
  const size_t fifth = plain.size() / 4;  // trailing bytes that make exactly a fifth of the whole
  struct Case {
    const char* name;
    Bytes in;
    Bytes out;
  };
  const Case cases[] = {
      {"nothing after the image", plain, plain},
      {"a few bytes after it", Followed(plain, {0x00, 0x11, 0xFF, 0xD9}), plain},
      {"trailing bytes of exactly a fifth", Followed(plain, Bytes(fifth, 0xAB)), plain},
      {"trailing bytes of more than a fifth", Followed(plain, Bytes(fifth + 1, 0xAB)),
       Followed(plain, Bytes(fifth + 1, 0xAB))},
      {"a second image after it", Followed(plain, plain), Followed(plain, plain)},
      {"markers inside segments do not end the image", Followed(JpegWithEmbeddedEnds(), {1, 2, 3}),
       JpegWithEmbeddedEnds()},
      {"no end marker", Bytes(plain.begin(), plain.end() - 2), Bytes(plain.begin(), plain.end() - 2)},
      {"no JPEG", vltest::BytesOf("not a JPEG at all"), vltest::BytesOf("not a JPEG at all")},
      {"empty", Bytes{}, Bytes{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t lower : {0, 1, -3}) {
      const vltest::CallResult r = call(u"DeleteTrailingDataBin", {Variant::Bytes(c.in, lower)});
      ASSERT_EQ(r.hr, com::S_OK) << vl::U8(r.description);
      EXPECT_EQ(r.value.get().array->bounds[0].lowerBound, 1);
      EXPECT_EQ(vltest::ArrayBytes(r.value), c.out);
    }
  }
  EXPECT_EQ(Error(call(u"DeleteTrailingDataBin", {Variant::Int32(5)})), u"Invalid variant type conversion");
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_ino;
}

TEST_F(FileMetadataMembers, DeleteTrailingDataRewritesTheFileOnlyWhenSomethingIsCut) {
  const Bytes plain = jpegtest::Encoded(32, 32);
  const std::string path = dir.file("photo.jpg");
  vltest::WriteBytes(path, plain);
  const ino_t before = Inode(path);
  ASSERT_EQ(call(u"DeleteTrailingData", {Variant::String(W(path))}).hr, com::S_OK);
  EXPECT_EQ(vltest::ReadBytes(path), plain);
  EXPECT_EQ(Inode(path), before);  // not written again

  vltest::WriteBytes(path, Followed(plain, {9, 9, 9}));
  ::chmod(path.c_str(), 0640);
  ASSERT_EQ(call(u"DeleteTrailingData", {Variant::String(W(path))}).hr, com::S_OK);
  EXPECT_EQ(vltest::ReadBytes(path), plain);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no stray file

  // The name is used as given: a blank after it names another file.
  EXPECT_EQ(Error(call(u"DeleteTrailingData", {Variant::String(W(path) + u" ")})), u"File not found: photo.jpg ");
  EXPECT_EQ(Error(call(u"DeleteTrailingData", {Variant::String(W(dir.file("none.jpg")))})), u"File not found: none.jpg");
}

TEST_F(FileMetadataMembers, DeleteTrailingDataThatCannotWriteLeavesTheFileWhole) {
  const Bytes plain = jpegtest::Encoded(64, 64);
  const Bytes padded = Followed(plain, Bytes(50, 0));
  const std::string path = dir.file("photo.jpg");
  vltest::WriteBytes(path, padded);
  {
    vltest::FileSizeLimit limit(plain.size() / 2);
    EXPECT_EQ(Error(call(u"DeleteTrailingData", {Variant::String(W(path))})), u"Error deleting trailing JPEG Meta Data.");
  }
  EXPECT_EQ(vltest::ReadBytes(path), padded);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace vl::server
