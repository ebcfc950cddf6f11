// Saving with the metadata segments in the class's own order, the density patch, ICC chunking,
// segments too long for their length field, the EXIF thumbnail; rewriting the metadata of an
// existing JPEG; side files and trailing data.
#include <gtest/gtest.h>

#include "metadata/jpeg/metadata_segments.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "tests/jpeg32/jpeg32_testing.h"
#include "tests/support/testing.h"

using namespace vl;
using namespace jpeg32test;

namespace {

Bytes Overwritten(Jpeg32& j, const Bytes& source, const TFileInfo& f, TExif& e, const TXMP& x) {
  TMemoryStream s(source);
  j.OverwriteMetaDataStream(s, f, e, x);
  return s.Bytes();
}

// The sequence numbers, counts and data sizes of the ICC chunks of a file.
struct Chunk {
  int sequence, count;
  size_t size;
  friend bool operator==(const Chunk&, const Chunk&) = default;
};
std::vector<Chunk> ChunksOf(const Bytes& b) {
  std::vector<Chunk> out;
  for (const Bytes& p : PayloadsOf(b, 0xE2)) out.push_back({p[12], p[13], p.size() - 14});
  return out;
}

}  // namespace

TEST(Jpeg32Save, DensityLandsInTheJfifHeader) {
  struct Case {
    int xdpi, ydpi;
    Bytes bytes13to17;
  };
  for (const Case& c : {
           Case{300, 72, {0x01, 0x01, 0x2C, 0x00, 0x48}},
           Case{300, 150, {0x01, 0x01, 0x2C, 0x00, 0x96}},
           Case{65535, 1, {0x01, 0xFF, 0xFF, 0x00, 0x01}},
           // No density: units 0 and the square pixels 1:1.
           Case{0, 0, {0x00, 0x00, 0x01, 0x00, 0x01}},
           Case{96, 0, {0x00, 0x00, 0x01, 0x00, 0x01}},
       }) {
    Jpeg32 j;
    j.Assign(jpegtest::Picture(16, 8));
    j.SetXDPI(c.xdpi);
    j.SetYDPI(c.ydpi);
    const Bytes b = Save(j);
    EXPECT_TRUE(StartsWith(b, std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11))) << c.xdpi;
    EXPECT_EQ(Bytes(b.begin() + 13, b.begin() + 18), c.bytes13to17) << c.xdpi << " " << c.ydpi;
  }
}

TEST(Jpeg32Save, SegmentsComeInTheClassesOwnOrder) {
  Jpeg32 j;
  FillRecords(j);
  j.KeepICCProfile = true;
  j.ICCProfile.CopyFrom(TMemoryStream(jpegtest::IccProfile(200)));
  // The file reads back with the picture (quality 90 keeps the gradients within 3 levels on
  // average) and every record.
  Jpeg32 back;
  back.KeepICCProfile = true;
  const Bytes b = vltest::RoundTrip(j, back, jpegtest::Picture(32, 24), vltest::Within(3, pf24bit));
  // SOI, JFIF, EXIF, XMP, the ICC chunk, IPTC, then the codec's tables and scans.
  EXPECT_EQ(jpegtest::MarkerList(b).substr(0, 17), "D8 E0 E1 E1 E2 ED");
  const std::vector<Bytes> app1 = PayloadsOf(b, 0xE1);
  ASSERT_EQ(app1.size(), 2u);
  EXPECT_TRUE(StartsWith(app1[0], std::string("Exif\0\0", 6)));
  EXPECT_TRUE(StartsWith(app1[1], std::string("http://ns.adobe.com/xap/1.0/\0", 29)));
  EXPECT_TRUE(StartsWith(PayloadsOf(b, 0xED)[0], std::string("Photoshop 3.0\0", 14)));
  EXPECT_EQ(back.FileInfo.Headline, u"headline");
  EXPECT_EQ(back.Exif.ValueOf(u"Artist"), u"artist");
  EXPECT_EQ(back.XMP.IPTCTitle, u"title");
  EXPECT_EQ(back.ICCProfile.ICCStream.Bytes(), jpegtest::IccProfile(200));
}

// Segments no record holds are read with the image and saved after the records' segments, once.
TEST(Jpeg32Save, SegmentsNoRecordHoldsAreCarriedToTheNextSave) {
  const Bytes fpxr = jpegtest::Segment(0xE2, jpegtest::Text("FPXR flashpix")),
              gopro = jpegtest::Segment(0xE6, jpegtest::Text("GoPro DEVC")),
              comment = jpegtest::Segment(0xFE, jpegtest::Text("a comment"));
  const Bytes file = jpegtest::Replacing(
      jpegtest::Encoded(16, 8), {jpegtest::App0(1, 72, 72), jpegtest::ExifSegment({{u"Artist", u"old"}}), fpxr,
                                 jpegtest::Segment(0xEE, jpegtest::Text("Adobe transform")), gopro, comment});
  Jpeg32 read;
  Read(read, file);
  Bytes carried = fpxr;
  for (const Bytes* segment : {&gopro, &comment}) carried.insert(carried.end(), segment->begin(), segment->end());
  EXPECT_EQ(read.CarriedSegments, carried);

  Jpeg32 j;
  FillRecords(j);
  j.CarriedSegments = read.CarriedSegments;
  EXPECT_EQ(jpegtest::MarkerList(Save(j)).substr(0, 26), "D8 E0 E1 E1 ED E2 E6 FE DB");
  // The bytes read from the file hold them already: they are written once.
  const Bytes again = Save(read);
  EXPECT_EQ(PayloadsOf(again, 0xE6).size(), 1u);
  EXPECT_EQ(PayloadsOf(again, 0xE2).size(), 1u);
  EXPECT_EQ(PayloadsOf(again, 0xFE)[0], jpegtest::Text("a comment"));
}

// Extended XMP follows its packet, its parts as they stood, in saves and rewrites alike, while the
// record leaves what it holds alone; once it changes a property the extension holds, the parts and
// the pointer both go.
TEST(Jpeg32Save, ExtendedXmpFollowsItsPacket) {
  for (const char* extension : {jpegtest::kExtendedLabel, jpegtest::kExtendedTitle}) {
    const bool carried = extension == jpegtest::kExtendedLabel;
    SCOPED_TRACE(carried ? "carried" : "the title changed");
    std::vector<Bytes> parts;
    const Bytes source = jpegtest::WithExtendedXmp(jpegtest::Encoded(16, 8), extension, parts);
    Jpeg32 read;
    Read(read, source);
    read.XMP.IPTCTitle = u"Title";
    TExif e;
    Jpeg32 rewriter;
    for (const Bytes& out : {Save(read), Overwritten(rewriter, source, TFileInfo(), e, read.XMP)}) {
      const std::vector<Bytes> app1 = PayloadsOf(out, 0xE1);
      ASSERT_EQ(app1.size(), carried ? 3u : 1u);
      EXPECT_EQ(std::string(app1[0].begin(), app1[0].end()).find("HasExtendedXMP") != std::string::npos, carried);
      if (carried) {
        EXPECT_EQ(app1[1], Bytes(parts[0].begin() + 4, parts[0].end()));
        EXPECT_EQ(app1[2], Bytes(parts[1].begin() + 4, parts[1].end()));
      }
      Jpeg32 back;
      Read(back, out);
      EXPECT_EQ(back.XMP.IPTCTitle, u"Title");
    }
  }
}

TEST(Jpeg32Save, SavingTwiceWritesTheSameFileAndLeavesTheHeldBytesAlone) {
  Jpeg32 j;
  FillRecords(j);
  j.XMP.IPTCTitle = u"";  // the packet carries an instance of its own each time
  j.SetXDPI(200);
  j.SetYDPI(200);
  const Bytes first = Save(j);
  Jpeg32 sharer;
  sharer.Assign(j);
  const Bytes held = Held(j);
  EXPECT_EQ(jpegtest::MarkerList(held).substr(0, 6), "D8 E0 ");  // the codec's bytes, no metadata
  EXPECT_EQ(PayloadsOf(held, 0xE1).size(), 0u);
  EXPECT_EQ(Save(j), first);
  EXPECT_EQ(Held(j), held);
  EXPECT_EQ(Held(sharer), held);
  EXPECT_EQ(Save(sharer), first);
}

TEST(Jpeg32Save, BytesReadFromAFileGetTheirMetadataReplacedNotAdded) {
  // The JFIF header stands after an EXIF segment: the segments and the density find it there.
  const Bytes file = jpegtest::Replacing(
      jpegtest::Encoded(16, 8), {jpegtest::ExifSegment({{u"Artist", u"old"}}), jpegtest::App0(1, 72, 72)});
  Jpeg32 j;
  Read(j, file);
  j.Exif.Clear();
  j.Exif.SetValue(u"Artist", u"new");
  j.SetXDPI(300);
  j.SetYDPI(300);
  const Bytes b = Save(j);
  EXPECT_EQ(jpegtest::MarkerList(b).substr(0, 8), "D8 E0 E1");
  EXPECT_EQ(PayloadsOf(b, 0xE1).size(), 1u);
  EXPECT_EQ(PayloadsOf(b, 0xE0)[0][7], 1);
  Jpeg32 back;
  Read(back, b);
  EXPECT_EQ(back.Exif.ValueOf(u"Artist"), u"new");
  EXPECT_EQ(back.XDPI(), 300);
}

TEST(Jpeg32Save, ExifResolutionFollowsTheDensity) {
  Jpeg32 j;
  j.Assign(jpegtest::Picture(32, 24));
  j.Exif.SetValue(u"XResolution", u"72/1");
  j.Exif.SetValue(u"YResolution", u"72/1");
  j.Exif.SetValue(u"ResolutionUnit", u"2");
  j.SetXDPI(240);
  j.SetYDPI(240);
  Jpeg32 back;
  vltest::RoundTrip(j, back, jpegtest::Picture(32, 24), vltest::Within(3, pf24bit));
  EXPECT_EQ(back.Exif.ValueOf(u"XResolution"), u"240/1");
  // The object's own record is not changed by saving.
  EXPECT_EQ(j.Exif.ValueOf(u"XResolution"), u"72/1");
}

TEST(Jpeg32Save, IccProfileInChunksOf65519Bytes) {
  struct Case {
    size_t size;
    std::vector<Chunk> chunks;
  };
  // size div 65519 + 1 chunks, counted in one byte.
  for (const Case& c : {
           Case{200, {{1, 1, 200}}},
           Case{100000, {{1, 2, 65519}, {2, 2, 34481}}},
           Case{65519, {{1, 2, 65519}, {2, 2, 0}}},
           Case{65520, {{1, 2, 65519}, {2, 2, 1}}},
           Case{16707344, {}},  // 255 chunks, the last of 65,518 bytes (checked below)
           Case{16707345, {}},  // would be 256 chunks: none
           Case{16707346, {}},
       }) {
    Jpeg32 j;
    j.Assign(jpegtest::Picture(16, 8));
    j.KeepICCProfile = true;
    j.ICCProfile.CopyFrom(TMemoryStream(jpegtest::IccProfile(c.size)));
    const Bytes b = Save(j);
    const std::vector<Chunk> chunks = ChunksOf(b);
    if (c.size == 16707344) {
      ASSERT_EQ(chunks.size(), 255u);
      EXPECT_EQ(chunks.back(), (Chunk{255, 255, 65518}));
      continue;
    }
    EXPECT_EQ(chunks, c.chunks) << c.size;
    if (chunks.empty()) continue;
    Jpeg32 back;
    back.KeepICCProfile = true;
    Read(back, b);
    EXPECT_EQ(back.ICCProfile.ICCStream.Bytes(), jpegtest::IccProfile(c.size)) << c.size;
  }
}

TEST(Jpeg32Save, ProfileGoesOnlyWithAnImageOfItsColourSpace) {
  for (const auto& [space, grey, written] : std::vector<std::tuple<const char*, bool, bool>>{
           {"RGB ", false, true}, {"CMYK", false, false}, {"GRAY", true, true}, {"RGB ", true, false}}) {
    Jpeg32 j;
    j.Assign(jpegtest::Picture(16, 8));
    j.SetGrayscale(grey);
    j.KeepICCProfile = true;
    j.ICCProfile.CopyFrom(TMemoryStream(jpegtest::IccProfile(300, space)));
    EXPECT_EQ(ChunksOf(Save(j)).size(), written ? 1u : 0u) << space << grey;
  }
  Jpeg32 off;
  off.Assign(jpegtest::Picture(16, 8));
  off.ICCProfile.CopyFrom(TMemoryStream(jpegtest::IccProfile(300)));
  EXPECT_TRUE(ChunksOf(Save(off)).empty());
}

TEST(Jpeg32Save, SegmentsTooLongForTheirLengthAreLeftOut) {
  Jpeg32 j;
  FillRecords(j);
  j.Exif.SetValue(u"ImageDescription", WideString(70000, u'd'));
  j.XMP.IPTCDescription = WideString(70000, u'x');
  // The XMP segment is not written, the EXIF one without the value too large for it; the IPTC
  // segment still is, and the file reads.
  Jpeg32 back;
  const Bytes b = vltest::RoundTrip(j, back, jpegtest::Picture(32, 24), vltest::Within(3, pf24bit));
  EXPECT_EQ(PayloadsOf(b, 0xE1).size(), 1u);
  EXPECT_EQ(PayloadsOf(b, 0xED).size(), 1u);
  EXPECT_EQ(back.FileInfo.Headline, u"headline");
  EXPECT_EQ(back.Exif.ValueOf(u"ImageDescription"), u"");
  EXPECT_EQ(back.Exif.ValueOf(u"Artist"), u"artist");
  EXPECT_EQ(back.XMP.IPTCDescription, u"");
}

TEST(Jpeg32Save, ThroughTheGraphicBaseTheSameFileAndNothingKept) {
  Jpeg32 j;
  FillRecords(j, 320, 200);
  j.XMP.IPTCTitle = u"";  // the packet carries an instance of its own each time
  j.KeepThumbnail = true;
  j.SetGrayscale(true);
  // Written through the base, which cannot change the JPEG: no bytes kept, the bitmap not made
  // grey.
  TMemoryStream viaBase;
  static_cast<const TGraphic&>(j).SaveToStream(viaBase);
  EXPECT_EQ(viaBase.Position(), 0);
  EXPECT_EQ(j.ImageData(), nullptr);
  TBitmap pixels;
  pixels.Assign(j);
  EXPECT_EQ(pixels.PixelFormat(), pf24bit);
  // The object's own save writes the same file, its thumbnail made from the grey image too, and
  // keeps the bytes and the grey bitmap.
  EXPECT_EQ(Save(j), viaBase.Bytes());
  EXPECT_FALSE(Held(j).empty());
  pixels.Assign(j);
  EXPECT_EQ(pixels.PixelFormat(), pf8bit);
  TEXIFThumbnail thumbnail;
  ASSERT_TRUE(jpeg::ReadExifThumbnail(viaBase.Bytes(), thumbnail));
  Jpeg32 small;
  Read(small, thumbnail.ThumbnailImage().Bytes());
  const TBitmap thumb = Decoded(small);
  for (int x = 0; x < thumb.Width(); x += 7) {
    const TColor c = thumb.PixelColor(x, 10);
    EXPECT_NEAR(GetRValue(c), GetBValue(c), 2) << x;
  }
}

TEST(Jpeg32Save, ThumbnailIsMadeFromTheImageAsCompressed) {
  Jpeg32 j;
  j.Assign(vltest::SmoothBitmap(320, 200));
  j.Exif.SetValue(u"Artist", u"a");
  j.KeepThumbnail = true;
  j.SetGrayscale(true);
  const Bytes b = Save(j);
  TEXIFThumbnail thumbnail;
  ASSERT_TRUE(jpeg::ReadExifThumbnail(b, thumbnail));
  Jpeg32 small;
  Read(small, thumbnail.ThumbnailImage().Bytes());
  EXPECT_EQ(small.Width(), 32);
  EXPECT_EQ(small.Height(), 20);
  // Made from the grey bitmap: its colours are greys.
  const TBitmap pixels = Decoded(small);
  for (int x = 0; x < 32; x += 7) {
    const TColor c = pixels.PixelColor(x, 10);
    EXPECT_NEAR(GetRValue(c), GetBValue(c), 2) << x;
  }
}

TEST(Jpeg32Rewrite, ReplacesApp1AndApp13AfterApp0AndAddsNoProfile) {
  const Bytes source = jpegtest::Replacing(
      jpegtest::Encoded(16, 8),
      {jpegtest::App0(1, 72, 72), jpegtest::ExifSegment({{u"Artist", u"old"}}), jpegtest::IccChunk(1, 1, jpegtest::IccProfile(200)),
       jpegtest::XmpSegment("<x/>"), jpegtest::Segment(0xED, jpegtest::Text(std::string("Photoshop 3.0") + '\0'))});
  Jpeg32 j;
  j.KeepICCProfile = true;
  j.ICCProfile.CopyFrom(TMemoryStream(jpegtest::IccProfile(500)));
  TFileInfo f;
  f.HasFileInfo = true;
  f.City = u"Bergen";
  TExif e;
  e.SetValue(u"Artist", u"new");
  TXMP x;
  x.IPTCTitle = u"title";
  const Bytes b = Overwritten(j, source, f, e, x);
  // New segments after APP0 in the order IPTC, EXIF, XMP; the source's profile chunk stays where
  // it stood, and no other is added.
  EXPECT_EQ(jpegtest::MarkerList(b).substr(0, 20), "D8 E0 ED E1 E1 E2 DB");
  EXPECT_EQ(ChunksOf(b), (std::vector<Chunk>{{1, 1, 200}}));
  Jpeg32 back;
  Read(back, b);
  EXPECT_EQ(back.FileInfo.City, u"Bergen");
  EXPECT_EQ(back.Exif.ValueOf(u"Artist"), u"new");
  EXPECT_EQ(back.XMP.IPTCTitle, u"title");
  // The scan data is the source's, byte for byte.
  EXPECT_TRUE(std::equal(source.end() - 200, source.end(), b.end() - 200));

  // Without APP0 the segments follow SOI.
  const Bytes bare = jpegtest::Replacing(jpegtest::Encoded(16, 8), {});
  EXPECT_EQ(jpegtest::MarkerList(Overwritten(j, bare, f, e, x)).substr(0, 8), "D8 ED E1");
}

TEST(Jpeg32Rewrite, DataThatEndsBeforeItsFrameIsRefusedAndKept) {
  const Bytes app1 = jpegtest::ExifSegment({{u"Artist", u"a"}});
  const Bytes app2 = jpegtest::IccChunk(1, 1, jpegtest::IccProfile(200));
  struct Case {
    const char* what;
    Bytes data;
    bool readError;
  };
  Bytes soiApp1 = {0xFF, 0xD8};
  soiApp1.insert(soiApp1.end(), app1.begin(), app1.end());
  Bytes cutApp1 = soiApp1;
  cutApp1.resize(cutApp1.size() - 10);
  Bytes cutApp2 = {0xFF, 0xD8};
  cutApp2.insert(cutApp2.end(), app2.begin(), app2.end() - 10);
  for (const Case& c : {Case{"only SOI", {0xFF, 0xD8}, false}, Case{"SOI and a complete APP1", soiApp1, false},
                        Case{"an APP1 cut short", cutApp1, false}, Case{"an APP2 cut short", cutApp2, true},
                        Case{"no SOI", jpegtest::Text("not a jpeg"), false}}) {
    Jpeg32 j;
    TFileInfo f;
    TExif e;
    e.SetValue(u"Artist", u"x");
    TXMP x;
    TMemoryStream s(c.data);
    try {
      j.OverwriteMetaDataStream(s, f, e, x);
      FAIL() << c.what;
    } catch (const EReadError& err) {
      EXPECT_TRUE(c.readError) << c.what;
      EXPECT_EQ(err.Message(), vl::msg::kStreamRead);
    } catch (const EInvalidGraphic& err) {
      EXPECT_FALSE(c.readError) << c.what;
      EXPECT_EQ(err.Message(), msg32::kError) << c.what;
    }
    EXPECT_EQ(s.Bytes(), c.data) << c.what;
  }
}

// A record the rewrite cannot write fails it, as an EXIF block that cannot be built does: an XMP
// packet too large for one segment is not dropped without a word, and the data stays as it was.
TEST(Jpeg32Rewrite, APacketTooLargeForOneSegmentFailsTheRewrite) {
  const Bytes source = jpegtest::Replacing(jpegtest::Encoded(16, 8), {jpegtest::App0(1, 72, 72), jpegtest::XmpSegment("<old/>")});
  Jpeg32 j;
  jpegtest::OversizedXmpRecords r;
  TMemoryStream s(source);
  try {
    j.OverwriteMetaDataStream(s, r.f, r.e, r.x);
    FAIL() << "no error";
  } catch (const EJPEG& err) {
    EXPECT_EQ(err.Message(), msg32::kErrorWritingFile);
  }
  EXPECT_EQ(s.Bytes(), source);
  // Without the packet (KeepXMP off) the same records are written.
  j.KeepXMP = false;
  EXPECT_EQ(jpegtest::MarkerList(Overwritten(j, source, r.f, r.e, r.x)).substr(0, 11), "D8 E0 ED E1");
}

TEST(Jpeg32Rewrite, KeepsTheThumbnailOfTheSourceWhenAsked) {
  Jpeg32 maker;
  maker.Assign(vltest::SmoothBitmap(200, 100));
  maker.Exif.SetValue(u"Artist", u"a");
  maker.KeepThumbnail = true;
  const Bytes source = Save(maker);
  TEXIFThumbnail before;
  ASSERT_TRUE(jpeg::ReadExifThumbnail(source, before));
  for (const bool keep : {true, false}) {
    Jpeg32 j;
    j.KeepThumbnail = keep;
    TFileInfo f;
    TExif e;
    e.SetValue(u"Artist", u"b");
    TXMP x;
    TEXIFThumbnail after;
    EXPECT_EQ(jpeg::ReadExifThumbnail(Overwritten(j, source, f, e, x), after), keep);
    if (keep) {
      EXPECT_EQ(after.ThumbnailImage().Bytes(), before.ThumbnailImage().Bytes());
    }
  }
}

TEST(Jpeg32Rewrite, FileIsReplacedWhole) {
  vltest::TempDir dir;
  const std::string path = dir.file("photo.jpg");
  vltest::WriteBytes(path, jpegtest::Encoded(16, 8));
  Jpeg32 j;
  TFileInfo f;
  f.HasFileInfo = true;
  f.Headline = u"on disk";
  TExif e;
  TXMP x;
  j.OverwriteMetaData(W(path), f, e, x);
  Jpeg32 back;
  Read(back, vltest::ReadBytes(path));
  EXPECT_EQ(back.FileInfo.Headline, u"on disk");
  // A file that is no JPEG stays as it was.
  vltest::WriteBytes(path, jpegtest::Text("text"));
  EXPECT_THROW(j.OverwriteMetaData(W(path), f, e, x), EInvalidGraphic);
  EXPECT_EQ(vltest::ReadBytes(path), jpegtest::Text("text"));
}

TEST(Jpeg32SideFiles, MissingFileIsTheCodecClassesError) {
  Jpeg32 j;
  try {
    j.LoadMetaDataFromFile(u"/no/such/file.xmp");
    FAIL() << "no error";
  } catch (const EJPEG& e) {
    EXPECT_EQ(e.Message(), u"File not found: /no/such/file.xmp");
  }
}

TEST(Jpeg32SideFiles, RecordsRoundTripThroughTheirFiles) {
  vltest::TempDir dir;
  Jpeg32 j;
  j.FileInfo.HasFileInfo = true;
  j.FileInfo.Headline = u"news";
  j.XMP.IPTCTitle = u"title";
  j.SaveMetaDataToFile(W(dir.file("side.XMP")));
  j.SaveMetaDataToFile(W(dir.file("side.ffo")));
  EXPECT_NE(vltest::TextOf(vltest::ReadBytes(dir.file("side.XMP"))).find("<x:xmpmeta"), std::string::npos);
  Jpeg32 fromXmp;
  fromXmp.LoadMetaDataFromFile(W(dir.file("side.XMP")));
  EXPECT_EQ(fromXmp.XMP.IPTCTitle, u"title");
  EXPECT_EQ(fromXmp.FileInfo.ObjectName, u"title");  // mirrored into the IPTC record
  Jpeg32 fromFfo;
  fromFfo.LoadMetaDataFromFile(W(dir.file("side.ffo")));
  EXPECT_EQ(fromFfo.FileInfo.Headline, u"news");
  EXPECT_EQ(fromFfo.XMP.IPTCHeadline, u"news");
}

TEST(Jpeg32TrailingData, CutAfterTheImage) {
  Bytes b = jpegtest::Encoded(16, 8);
  const size_t size = b.size();
  b.insert(b.end(), 10, 0x55);
  TMemoryStream s(b);
  Jpeg32::DeleteTrailingDataStream(s);
  EXPECT_EQ(s.Size(), int64_t(size));
  EXPECT_EQ(s.Position(), 0);
}
