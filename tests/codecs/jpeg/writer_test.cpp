// Writing a JPEG's metadata: the segment order, the density, ICC chunking, segments too long for
// their length field, the EXIF thumbnail, rewriting an existing file, trailing data and side files.
#include <gtest/gtest.h>

#include "codecs/jpeg/vl_jpeg.h"
#include "metadata/jpeg/jpeg_messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/platform/graphics/jpeg_testing.h"
#include "tests/support/round_trip_testing.h"
#include "tests/support/testing.h"

using namespace vl;
using namespace jpegtest;

namespace {

Bytes Save(const TvlJpeg& j) {
  TMemoryStream s;
  j.SaveToStream(s);
  return s.Bytes();
}

// A JPEG object holding a picture and one value in each record.
void Fill(TvlJpeg& j, int width = 32, int height = 24) {
  j.Assign(Picture(width, height));
  j.FileInfo.HasFileInfo = true;
  j.FileInfo.Headline = u"headline";
  j.Exif.SetValue(u"Artist", u"artist");
  j.XMP.IPTCTitle = u"title";
}

std::vector<Bytes> PayloadsOf(const Bytes& b, uint8_t marker) {
  std::vector<Bytes> out;
  for (const Marker& m : Markers(b))
    if (m.marker == marker) out.push_back(m.payload);
  return out;
}

Bytes Overwritten(TvlJpeg& j, const Bytes& source, const TFileInfo& f, TExif& e, const TXMP& x) {
  TMemoryStream s(source);
  j.OverwriteMetaDataStream(s, f, e, x);
  EXPECT_EQ(s.Position(), 0);
  return s.Bytes();
}

}  // namespace

TEST(VlJpegWrite, SegmentOrderAndDensity) {
  TvlJpeg j;
  Fill(j);
  j.XDPI = 300;
  j.YDPI = 150;
  j.KeepICCProfile = true;
  j.ICCProfile.CopyFrom(TMemoryStream(IccProfile(200)));
  TvlJpeg back;
  back.KeepICCProfile = true;
  // Quality 90 keeps the gradients within 3 levels on average.
  const Bytes b = vltest::RoundTrip(j, back, Picture(32, 24), vltest::Within(3, pf24bit));
  EXPECT_EQ(MarkerList(b), "D8 E0 ED E1 E1 E2 DB DB C0 C4 C4 C4 C4 DA");
  EXPECT_EQ(Bytes(b.begin() + 13, b.begin() + 18), (Bytes{0x01, 0x01, 0x2C, 0x00, 0x96}));
  EXPECT_EQ(back.FileInfo.Headline, u"headline");
  EXPECT_EQ(back.Exif.ValueOf(u"Artist"), u"artist");
  EXPECT_EQ(back.XMP.IPTCTitle, u"title");
  EXPECT_EQ(back.ICCProfile.ICCStream.Bytes(), IccProfile(200));
  EXPECT_EQ(back.XDPI, 300);
  EXPECT_EQ(back.YDPI, 150);
}

TEST(VlJpegWrite, NoDensityAndTheExifResolution) {
  struct Case {
    const char* name;
    uint16_t xdpi, ydpi;
    std::vector<std::pair<const char16_t*, const char16_t*>> exif;
    Bytes jfif;  // units and densities, offsets 13 to 17
    const char16_t* xResolution;
    const char16_t* unit;
  };
  const std::vector<Case> cases = {
      {"no density: units 0 and square pixels", 0, 0, {}, {0x00, 0x00, 0x01, 0x00, 0x01}, u"", u""},
      {"one side without density is none", 300, 0, {}, {0x00, 0x00, 0x01, 0x00, 0x01}, u"", u""},
      {"EXIF takes the density written", 96, 96,
       {{u"XResolution", u"300/1"}, {u"YResolution", u"300/1"}, {u"ResolutionUnit", u"3"}},
       {0x01, 0x00, 0x60, 0x00, 0x60}, u"96/1", u"2"},
      {"EXIF loses a resolution the file does not have", 0, 0,
       {{u"XResolution", u"72/1"}, {u"YResolution", u"72/1"}, {u"ResolutionUnit", u"2"}},
       {0x00, 0x00, 0x01, 0x00, 0x01}, u"", u""},
      {"EXIF without a resolution gets none", 150, 150, {}, {0x01, 0x00, 0x96, 0x00, 0x96}, u"", u""},
      {"EXIF that says the density already stays as it is", 72, 72,
       {{u"XResolution", u"2835/100"}, {u"YResolution", u"2835/100"}, {u"ResolutionUnit", u"3"}},
       {0x01, 0x00, 0x48, 0x00, 0x48}, u"2835/100", u"3"},
      {"an aspect ratio stays beside no density", 0, 0,
       {{u"XResolution", u"1/1"}, {u"YResolution", u"1/1"}, {u"ResolutionUnit", u"1"}},
       {0x00, 0x00, 0x01, 0x00, 0x01}, u"1/1", u"1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TvlJpeg j;
    j.Assign(Picture(32, 24));
    j.XDPI = c.xdpi;
    j.YDPI = c.ydpi;
    j.Exif.SetValue(u"Artist", u"a");
    for (const auto& [tag, value] : c.exif) ASSERT_TRUE(j.Exif.SetValue(tag, value));
    TvlJpeg back;
    const Bytes b = vltest::RoundTrip(j, back, Picture(32, 24), vltest::Within(3, pf24bit));
    EXPECT_EQ(Bytes(b.begin() + 13, b.begin() + 18), c.jfif);
    EXPECT_EQ(back.Exif.ValueOf(u"XResolution"), c.xResolution);
    EXPECT_EQ(back.Exif.ValueOf(u"ResolutionUnit"), c.unit);
    EXPECT_EQ(back.Exif.ValueOf(u"Artist"), u"a");
    EXPECT_EQ(back.XDPI, c.jfif[0] ? c.xdpi : 0);
    // The object's own record is not changed by saving.
    for (const auto& [tag, value] : c.exif) EXPECT_EQ(j.Exif.ValueOf(tag), value);
  }

  // The resolution is changed without touching the other lines: a file's EXIF version stays.
  TvlJpeg j;
  j.Assign(Picture(16, 8));
  j.XDPI = j.YDPI = 72;
  j.Exif.SetValue(u"XResolution", u"300/1");
  j.Exif.ExifData().SetValues(u"ExifVersion", u"30,32,33,32");
  TvlJpeg back;
  TMemoryStream s(Save(j));
  back.LoadFromStream(s);
  EXPECT_EQ(back.Exif.ValueOf(u"XResolution"), u"72/1");
  EXPECT_EQ(back.Exif.ValueOf(u"ExifVersion"), u"30,32,33,32");
}

// Segments no record holds (a camera's FlashPix and maker segments, comments) are read with the
// image and saved again after the records' segments; those of the coding and of the records are
// not.
TEST(VlJpegWrite, SegmentsNoRecordHoldsAreCarriedToTheNextSave) {
  const Bytes qvci = Segment(0xE1, Text("QVCI camera data")), fpxr = Segment(0xE2, Text("FPXR flashpix")),
              gopro = Segment(0xE6, Text("GoPro DEVC")), comment = Segment(0xFE, Text("a comment"));
  const Bytes mpf = Segment(0xE2, Bytes{'M', 'P', 'F', 0, 'I', 'I'}), adobe = Segment(0xEE, Text("Adobe transform"));
  const Bytes source = Replacing(Encoded(), {App0(1, 72, 72), ExifSegment({{u"Artist", u"old"}}), qvci, fpxr, mpf,
                                             App0(0x13, 1, 1, "JFXX"), gopro, adobe, comment});
  TvlJpeg read;
  TMemoryStream in(source);
  read.LoadFromStream(in);
  Bytes carried = qvci;
  for (const Bytes* segment : {&fpxr, &gopro, &comment}) carried.insert(carried.end(), segment->begin(), segment->end());
  EXPECT_EQ(read.CarriedSegments, carried);

  TvlJpeg j;
  Fill(j);
  j.CarriedSegments = read.CarriedSegments;
  const Bytes b = Save(j);
  EXPECT_EQ(MarkerList(b), "D8 E0 ED E1 E1 E1 E2 E6 FE DB DB C0 C4 C4 C4 C4 DA");
  EXPECT_EQ(PayloadsOf(b, 0xE2)[0], Bytes(fpxr.begin() + 4, fpxr.end()));
  EXPECT_EQ(PayloadsOf(b, 0xE1)[2], Bytes(qvci.begin() + 4, qvci.end()));

  // Saving the object read writes each once: its list takes the place of the file's own.
  const Bytes again = Save(read);
  EXPECT_EQ(PayloadsOf(again, 0xE6).size(), 1u);
  EXPECT_EQ(PayloadsOf(again, 0xFE).size(), 1u);

  // A rewrite keeps them where they stand, the other APP1 segment among them; the new EXIF
  // segment follows the last APP0.
  TvlJpeg rewriter;
  TFileInfo f;
  TExif e;
  e.SetValue(u"Artist", u"new");
  TXMP x;
  const Bytes out = Overwritten(rewriter, source, f, e, x);
  EXPECT_EQ(MarkerList(out), "D8 E0 E1 E2 E2 E0 E1 E6 EE FE DB DB C0 C4 C4 C4 C4 DA");
  EXPECT_EQ(PayloadsOf(out, 0xE1)[0], Bytes(qvci.begin() + 4, qvci.end()));
}

TEST(VlJpegWrite, SettingsLeaveSegmentsOut) {
  TvlJpeg j;
  Fill(j);
  j.KeepXMP = false;
  j.ICCProfile.CopyFrom(TMemoryStream(IccProfile(200)));  // KeepICCProfile is false
  EXPECT_EQ(MarkerList(Save(j)), "D8 E0 ED E1 DB DB C0 C4 C4 C4 C4 DA");
  j.FileInfo.HasFileInfo = false;
  j.Exif.Clear();
  EXPECT_EQ(MarkerList(Save(j)), "D8 E0 DB DB C0 C4 C4 C4 C4 DA");
}

TEST(VlJpegWrite, SavesAtTheStreamsPosition) {
  TvlJpeg j;
  Fill(j);
  const Bytes alone = Save(j);
  TMemoryStream s(Bytes{'a', 'b', 'c'});
  s.SetPosition(3);
  j.SaveToStream(s);
  EXPECT_EQ(s.Position(), s.Size());
  ASSERT_EQ(size_t(s.Size()), alone.size() + 3);
  EXPECT_EQ(s.Bytes()[3], 0xFF);
  EXPECT_EQ(jpegtest::MarkerList(Bytes(s.Bytes().begin() + 3, s.Bytes().end())), MarkerList(alone));
}

TEST(VlJpegWrite, EmptyImageCannotBeSaved) {
  TvlJpeg j;
  TMemoryStream s;
  try {
    j.SaveToStream(s);
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), jpegmsg::kCannotSaveEmpty);
  }
  EXPECT_EQ(s.Size(), 0);
}

TEST(VlJpegWrite, IccChunkCounts) {
  const Bytes base = Encoded();
  struct Case {
    size_t size;
    std::vector<size_t> chunks;  // data bytes of each chunk
  };
  const std::vector<Case> cases = {
      {65519, {65519}},
      {65520, {65519, 1}},
      {size_t(kMaxICCProfileSize), std::vector<size_t>(255, 65519)},
      {size_t(kMaxICCProfileSize) + 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TvlJpeg j;
    j.KeepICCProfile = true;
    j.ICCProfile.CopyFrom(TMemoryStream(IccProfile(c.size)));
    TFileInfo f;
    TExif e;
    TXMP x;
    const auto chunks = PayloadsOf(Overwritten(j, base, f, e, x), 0xE2);
    ASSERT_EQ(chunks.size(), c.chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].size(), c.chunks[i] + 14);
      EXPECT_EQ(chunks[i][12], i + 1);
      EXPECT_EQ(chunks[i][13], chunks.size());
    }
  }
}

TEST(VlJpegWrite, OnlyOneSetOfIccChunks) {
  // A file that already carries a profile, rewritten with another one: only the new one stays.
  const Bytes source = Replacing(Encoded(), {App0(1, 72, 72), IccChunk(1, 1, IccProfile(170))});
  TvlJpeg j;
  j.KeepICCProfile = true;
  j.ICCProfile.CopyFrom(TMemoryStream(IccProfile(300)));
  TFileInfo f;
  TExif e;
  TXMP x;
  const auto chunks = PayloadsOf(Overwritten(j, source, f, e, x), 0xE2);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].size(), 300u + 14);

  // Read with its profile and saved again: still one set.
  TvlJpeg loaded;
  loaded.KeepICCProfile = true;
  TMemoryStream s(source);
  loaded.LoadFromStream(s);
  EXPECT_EQ(PayloadsOf(Save(loaded), 0xE2).size(), 1u);
}

TEST(VlJpegWrite, ProfileOnlyForAnImageOfItsColourSpace) {
  const uint8_t ink[4] = {0, 255, 255, 0};
  const Bytes cmyk = vltest::EncodeCMYK(8, 8, ink, false);
  struct Case {
    const char* name;
    Bytes source;  // rewritten; empty: an image saved in colour, or grey
    bool grey;
    const char* space;
    size_t chunks;
  };
  const std::vector<Case> cases = {
      {"RGB profile, colour image", {}, false, "RGB ", 1},
      {"grey profile, colour image", {}, false, "GRAY", 0},
      {"CMYK profile, colour image", {}, false, "CMYK", 0},
      {"grey profile, grey image", {}, true, "GRAY", 1},
      {"RGB profile, grey image", {}, true, "RGB ", 0},
      {"CMYK profile, CMYK file rewritten", cmyk, false, "CMYK", 1},
      {"RGB profile, CMYK file rewritten", cmyk, false, "RGB ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TvlJpeg j;
    j.KeepICCProfile = true;
    j.ICCProfile.CopyFrom(TMemoryStream(IccProfile(200, c.space)));
    Bytes out;
    if (c.source.empty()) {
      j.Assign(Picture(16, 8));
      j.SetGrayscale(c.grey);
      out = Save(j);
    } else {
      TFileInfo f;
      TExif e;
      TXMP x;
      out = Overwritten(j, c.source, f, e, x);
    }
    EXPECT_EQ(PayloadsOf(out, 0xE2).size(), c.chunks);
  }
}

TEST(VlJpegWrite, RewriteKeepsTheProfileWithoutAnApp0) {
  const Bytes profile = IccProfile(170);
  const Bytes source = Replacing(Encoded(), {ExifSegment({{u"Artist", u"old"}}), IccChunk(1, 1, profile)});
  TvlJpeg reader;
  reader.KeepICCProfile = true;
  TMemoryStream in(source);
  reader.LoadFromStream(in);
  ASSERT_EQ(reader.ICCProfile.ICCStream.Bytes(), profile);

  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    TvlJpeg j;
    j.KeepICCProfile = keep;
    j.ICCProfile.Assign(reader.ICCProfile);
    TFileInfo f;
    TExif e;
    e.SetValue(u"Artist", u"new");
    TXMP x;
    const Bytes out = Overwritten(j, source, f, e, x);
    const auto chunks = PayloadsOf(out, 0xE2);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(Bytes(chunks[0].begin() + 14, chunks[0].end()), profile);
  }
}

TEST(VlJpegWrite, ExifTooLargeWithItsThumbnailIsWrittenWithout) {
  TvlJpeg j;
  j.Assign(Picture(800, 600));
  j.KeepThumbnail = true;
  // Five texts of 12,800 bytes: with the thumbnail of 80 x 60 pixels the block passes 65,533
  // bytes; without it, it fits.
  const char16_t* const tags[] = {u"ImageDescription", u"Artist", u"Copyright", u"Make", u"Model"};
  for (const char16_t* tag : tags) ASSERT_TRUE(j.Exif.SetValue(tag, WideString(12800, tag[0])));
  const Bytes b = Save(j);
  TvlJpeg back;
  TMemoryStream s(b);
  back.LoadFromStream(s);
  for (const char16_t* tag : tags) EXPECT_TRUE(back.Exif.ValueOf(tag) == WideString(12800, tag[0]));
  TvlJpeg thumbnailReader;
  EXPECT_FALSE(FindThumbnail(b, thumbnailReader));

  // A block that fits with its thumbnail keeps it.
  j.Exif.SetValue(u"ImageDescription", u"short");
  TvlJpeg again;
  EXPECT_TRUE(FindThumbnail(Save(j), again));
}

TEST(VlJpegWrite, SegmentsTooLongForTheirLengthAreLeftOutOrSplit) {
  TvlJpeg j;
  Fill(j);
  j.XMP.IPTCDescription = WideString(70000, u'x');
  j.Exif.SetValue(u"ImageDescription", WideString(70000, u'y'));
  j.FileInfo.Caption = WideString(30000, u'c');
  j.FileInfo.Headline = WideString(30000, u'h');
  j.FileInfo.SpecialInstructions = WideString(30000, u'i');
  j.Exif.SetValue(u"Artist", u"Ann");
  TvlJpeg back;
  const Bytes b = vltest::RoundTrip(j, back, Picture(32, 24), vltest::Within(3, pf24bit));
  // The IPTC record goes into two consecutive APP13 segments; EXIF and XMP cannot be split: the
  // XMP packet is left out, and the EXIF block without the one value too large for it.
  EXPECT_EQ(MarkerList(b), "D8 E0 ED ED E1 DB DB C0 C4 C4 C4 C4 DA");
  EXPECT_EQ(back.Exif.ValueOf(u"ImageDescription"), u"");
  EXPECT_EQ(back.Exif.ValueOf(u"Artist"), u"Ann");
  EXPECT_EQ(back.Exif.ValueOf(u"ExifVersion"), u"30,32,32,30");
  EXPECT_EQ(back.FileInfo.Caption, j.FileInfo.Caption);
  EXPECT_EQ(back.FileInfo.Headline, j.FileInfo.Headline);
  EXPECT_EQ(back.FileInfo.SpecialInstructions, j.FileInfo.SpecialInstructions);
}

TEST(VlJpegWrite, OverwriteReplacesMetadataAndKeepsTheRest) {
  const Bytes app2 = Segment(0xE2, Text("FPXR\0 kept where it stood"));
  const Bytes source =
      Replacing(Encoded(), {App0(1, 72, 72), ExifSegment({{u"Artist", u"old"}}), app2,
                            XmpSegment(std::string(60, ' ')), Segment(0xED, Text("Photoshop 3.0\0 old"))});
  TvlJpeg j;
  TFileInfo f;
  f.HasFileInfo = true;
  f.Headline = u"new headline";
  TExif e;
  e.SetValue(u"Artist", u"new");
  TXMP x;
  x.IPTCTitle = u"new title";
  const Bytes out = Overwritten(j, source, f, e, x);
  EXPECT_EQ(MarkerList(out), "D8 E0 ED E1 E1 E2 DB DB C0 C4 C4 C4 C4 DA");
  EXPECT_EQ(PayloadsOf(out, 0xE2)[0], Bytes(app2.begin() + 4, app2.end()));
  // From the frame on, the file is the source's.
  const Bytes tail(source.end() - 200, source.end());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), out.end() - 200));

  // Without an APP0 the new segments follow SOI.
  const Bytes noApp0 = Replacing(Encoded(), {ExifSegment({{u"Artist", u"old"}})});
  EXPECT_EQ(MarkerList(Overwritten(j, noApp0, f, e, x)), "D8 ED E1 E1 DB DB C0 C4 C4 C4 C4 DA");
}

// Extended XMP is read with the packet that names it and written right after it, its parts as
// they stood, while the record leaves what it holds alone; a part of another GUID names nothing.
// Once the record changes a property the extension holds, the parts and the pointer both go.
TEST(VlJpegWrite, ExtendedXmpFollowsItsPacket) {
  struct Case {
    const char* name;
    const char* extension;
    bool save;
    bool carried;
  };
  const Case cases[] = {
      {"rewritten", kExtendedLabel, false, true},
      {"saved", kExtendedLabel, true, true},
      {"rewritten, the title changed", kExtendedTitle, false, false},
      {"saved, the title changed", kExtendedTitle, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> parts;
    const Bytes source = WithExtendedXmp(Encoded(), c.extension, parts);
    TvlJpeg read;
    read.ReadSegments(source);
    TXMP x = read.XMP;
    x.IPTCDescription = u"New";
    x.IPTCTitle = u"Title";
    TvlJpeg j;
    j.Assign(Picture(16, 8));
    j.XMP = x;
    TExif e;
    const Bytes out = c.save ? Save(j) : Overwritten(j, source, TFileInfo(), e, x);
    const std::vector<Bytes> app1 = PayloadsOf(out, 0xE1);
    ASSERT_EQ(app1.size(), c.carried ? 3u : 1u);
    EXPECT_EQ(std::string(app1[0].begin(), app1[0].end()).find("HasExtendedXMP") != std::string::npos, c.carried);
    if (c.carried) {
      EXPECT_EQ(app1[1], Bytes(parts[0].begin() + 4, parts[0].end()));
      EXPECT_EQ(app1[2], Bytes(parts[1].begin() + 4, parts[1].end()));
    }
    TvlJpeg back;
    back.ReadSegments(out);
    EXPECT_EQ(back.XMP.IPTCDescription, u"New");
    EXPECT_EQ(back.XMP.IPTCTitle, u"Title");
  }
}

// Metadata between the frame and the first scan is read as the file's own, so a rewrite replaces
// it there too; left in place it would be read again beside the new record, and the keyword
// list would grow by its keywords with every rewrite.
// The packet cannot go into one segment: the rewrite writes the other records and leaves the old
// packet out too, as it does an EXIF block it cannot build.
TEST(VlJpegWrite, OverwriteLeavesOutAPacketTooLargeForOneSegment) {
  const Bytes source = Replacing(Encoded(), {App0(1, 72, 72), XmpSegment("<old/>")});
  TvlJpeg j;
  OversizedXmpRecords r;
  const Bytes out = Overwritten(j, source, r.f, r.e, r.x);
  EXPECT_EQ(MarkerList(out), "D8 E0 ED E1 DB DB C0 C4 C4 C4 C4 DA");
  TvlJpeg back;
  back.LoadFromBytes(out);
  EXPECT_EQ(back.Exif.ValueOf(u"Artist"), u"Ann");
  EXPECT_EQ(back.XMP.IPTCDescription, u"");
}

TEST(VlJpegWrite, OverwriteReplacesMetadataThatFollowsTheFrame) {
  TFileInfo old;
  old.HasFileInfo = true;
  old.Keywords.Add(u"old");
  TMemoryStream oldIptc;
  old.WriteToApp14().GetOutput(oldIptc);
  // The encoder's file with the old IPTC segment and an EXIF segment moved behind its frame.
  Bytes source = Replacing(Encoded(), {App0(1, 72, 72)});
  const std::vector<Marker> markers = Markers(source);
  size_t afterFrame = 2;
  for (const Marker& m : markers) {
    if (m.marker == 0xD8) continue;
    afterFrame += 4 + m.payload.size();
    if (m.marker == 0xC0) break;
  }
  const Bytes exif = ExifSegment({{u"Artist", u"old"}});
  source.insert(source.begin() + ptrdiff_t(afterFrame), exif.begin(), exif.end());
  source.insert(source.begin() + ptrdiff_t(afterFrame), oldIptc.Bytes().begin(), oldIptc.Bytes().end());
  ASSERT_EQ(MarkerList(source), "D8 E0 DB DB C0 ED E1 C4 C4 C4 C4 DA");

  TFileInfo f;
  f.HasFileInfo = true;
  f.Keywords.Add(u"new");
  TExif e;
  e.SetValue(u"Artist", u"new");
  TXMP x;
  TvlJpeg writer;
  writer.KeepXMP = false;
  Bytes file = Overwritten(writer, source, f, e, x);
  EXPECT_EQ(MarkerList(file), "D8 E0 ED E1 DB DB C0 C4 C4 C4 C4 DA");
  // Rewritten with what it reads, it reads the same.
  for (int round = 0; round < 2; ++round) {
    TvlJpeg reader;
    reader.XMPPriority = false;
    TMemoryStream in(file);
    reader.LoadFromStream(in);
    ASSERT_EQ(reader.FileInfo.Keywords.Count(), 1) << round;
    EXPECT_EQ(reader.FileInfo.Keywords.Get(0), u"new");
    EXPECT_EQ(reader.Exif.ValueOf(u"Artist"), u"new");
    file = Overwritten(writer, file, reader.FileInfo, reader.Exif, x);
  }
}

// Fill bytes (FF) before a segment belong to its marker: dropped with an APP1, they must not stay
// in front of the stray bytes that follow it, where they would open a marker.
TEST(VlJpegWrite, OverwriteDropsTheFillBytesOfTheSegmentsItDrops) {
  Bytes head = {0xFF, 0xFF, 0xFF};
  const Bytes app1 = ExifSegment({{u"Artist", u"old"}});
  head.insert(head.end(), app1.begin(), app1.end());
  head.insert(head.end(), {0x20, 0x20, 0x20});  // stray bytes
  Bytes source = Replacing(Encoded(), {App0(1, 72, 72)});
  source.insert(source.begin() + 2, head.begin(), head.end());
  TFileInfo f;
  TExif e;
  e.SetValue(u"Artist", u"new");
  TXMP x;
  TvlJpeg writer;
  writer.KeepXMP = false;
  const Bytes once = Overwritten(writer, source, f, e, x);
  EXPECT_EQ(MarkerList(once), "D8");  // the stray bytes stop the plain walk of the test helper
  const Bytes expectedHead = {0xFF, 0xD8, 0x20, 0x20, 0x20, 0xFF, 0xE0};
  EXPECT_TRUE(std::equal(expectedHead.begin(), expectedHead.end(), once.begin()));
  // Written again, nothing is refused and nothing changes but the new record.
  TvlJpeg reader;
  TMemoryStream in(once);
  reader.LoadFromStream(in);
  EXPECT_EQ(reader.Exif.ValueOf(u"Artist"), u"new");
  EXPECT_EQ(Overwritten(writer, once, f, reader.Exif, x), once);
}

TEST(VlJpegWrite, OverwriteRefusesDataWithoutAFrame) {
  const Bytes good = Encoded();
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"ends before the frame", Bytes(good.begin(), good.begin() + 30)},
      {"length past the end", {0xFF, 0xD8, 0xFF, 0xE1, 0x7F, 0xFF, 'E', 'x', 'i', 'f'}},
      {"eoi before the frame", {0xFF, 0xD8, 0xFF, 0xD9}},
      {"no soi", {0xFF, 0xE0, 0x00, 0x02, 0xFF, 0xDA, 0x00, 0x02}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TvlJpeg j;
    TFileInfo f;
    TExif e;
    TXMP x;
    TMemoryStream s(c.bytes);
    try {
      j.OverwriteMetaDataStream(s, f, e, x);
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& err) {
      EXPECT_EQ(err.Message(), jpegmsg::kError);
    }
    EXPECT_EQ(s.Bytes(), c.bytes);
  }
}

TEST(VlJpegWrite, ThumbnailMadeWhenSaving) {
  struct Case {
    int width, height, thumbWidth, thumbHeight;
  };
  for (const Case& c : {Case{800, 600, 80, 60}, Case{1700, 300, 160, 28}, Case{300, 1900, 25, 160}, Case{9, 30, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TvlJpeg j;
    j.Assign(Picture(c.width, c.height));
    j.Exif.SetValue(u"Artist", u"a");
    j.KeepThumbnail = true;
    TvlJpeg reader;
    EXPECT_EQ(FindThumbnail(Save(j), reader), c.thumbWidth > 0);
    if (c.thumbWidth == 0) continue;
    TEXIFThumbnail& t = reader.EXIFThumbnail();
    EXPECT_EQ(t.IFDCount(), 7);
    EXPECT_EQ(t.TagData().GetValues(u"XResolution"), u"72/1");
    EXPECT_EQ(t.TagData().GetValues(u"JpegInterchangeFormatLength"), IntToStr(t.ThumbnailImage().Size()));
    TJPEGImage thumb;
    TMemoryStream bytes(t.ThumbnailImage().Bytes());
    thumb.LoadFromStream(bytes);
    EXPECT_EQ(thumb.Width(), c.thumbWidth);
    EXPECT_EQ(thumb.Height(), c.thumbHeight);
    // SOI, then the tables: no JFIF header inside the thumbnail.
    EXPECT_EQ(t.ThumbnailImage().Bytes()[3], 0xDB);
  }
}

TEST(VlJpegWrite, OverwriteKeepsTheThumbnailOfTheFile) {
  TvlJpeg maker;
  maker.Assign(Picture(400, 300));
  maker.Exif.SetValue(u"Artist", u"a");
  maker.KeepThumbnail = true;
  const Bytes withThumbnail = Save(maker);

  TvlJpeg j;
  Bytes out;
  ASSERT_TRUE(FindThumbnail(withThumbnail, j, &out));
  TvlJpeg check;
  EXPECT_TRUE(FindThumbnail(out, check));
  EXPECT_EQ(check.EXIFThumbnail().ThumbnailImage().Bytes(), j.EXIFThumbnail().ThumbnailImage().Bytes());

  // Without KeepThumbnail the rewrite drops it.
  TvlJpeg plain;
  TFileInfo f;
  TExif e;
  e.SetValue(u"Artist", u"d");
  TXMP x;
  const Bytes dropped = Overwritten(plain, withThumbnail, f, e, x);
  EXPECT_LT(dropped.size(), withThumbnail.size() - 500);
}

TEST(VlJpegTrailing, CutsAfterTheImageOnly) {
  TvlJpeg maker;
  maker.Assign(Picture(200, 150));
  maker.Exif.SetValue(u"Artist", u"a");
  maker.KeepThumbnail = true;  // an EXIF thumbnail with its own SOI and EOI
  maker.XMP.IPTCDescription = u"bytes \xFF\xD9 inside metadata";
  Bytes image = Save(maker);
  // An APP segment with an end marker in it, as cameras' maker notes have.
  image = Replacing(image, {Segment(0xE0, Markers(image)[1].payload), Segment(0xEC, {0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD9})});
  const size_t end = image.size();

  struct Case {
    const char* name;
    size_t trailing;
    size_t expected;
  };
  for (const Case& c : {Case{"a little", end / 9, end}, Case{"too much", end / 2, end + end / 2}, Case{"none", 0, end}}) {
    SCOPED_TRACE(c.name);
    Bytes data = image;
    data.insert(data.end(), c.trailing, 0x5A);
    TMemoryStream s(data);
    TvlJpeg::DeleteTrailingDataStream(s);
    EXPECT_EQ(size_t(s.Size()), c.expected);
    EXPECT_EQ(s.Position(), 0);
  }

  vltest::TempDir dir;
  const std::string path = dir.file("t.jpg");
  Bytes data = image;
  data.insert(data.end(), 100, 0);
  vltest::WriteBytes(path, data);
  TvlJpeg::DeleteTrailingData(W(path));
  EXPECT_EQ(vltest::ReadBytes(path), image);
}

TEST(VlJpegSideFiles, XmpOrFfoByExtension) {
  vltest::TempDir dir;
  TvlJpeg j;
  j.FileInfo.HasFileInfo = true;
  j.FileInfo.Headline = u"headline";
  j.XMP.IPTCTitle = u"title";
  for (const auto& [name, xmp] : {std::pair{"a.xmp", true}, {"b.XMP", true}, {"c.ffo", false}, {"d", false}}) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    j.SaveMetaDataToFile(W(path));
    const Bytes bytes = vltest::ReadBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 9) == "<?xpacket", xmp);
    TvlJpeg back;
    back.LoadMetaDataFromFile(W(path));
    if (xmp) {
      EXPECT_EQ(back.XMP.IPTCTitle, u"title");
      EXPECT_EQ(back.FileInfo.ObjectName, u"title");  // copied into the IPTC record
    } else {
      EXPECT_EQ(back.FileInfo.Headline, u"headline");
      EXPECT_EQ(back.XMP.IPTCHeadline, u"headline");  // copied into the XMP record
    }
  }
  TvlJpeg missing;
  const WideString name = W(dir.file("missing.xmp"));
  try {
    missing.LoadMetaDataFromFile(name);
    FAIL() << "no error";
  } catch (const EvlJPEGError& e) {
    EXPECT_EQ(e.Message(), u"File not found: " + name);
  }
}
