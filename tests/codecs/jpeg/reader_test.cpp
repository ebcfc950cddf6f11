// Reading a JPEG's metadata: density, XMP, ICC chunks, IPTC, RMETA, the quality estimate, the
// colour space, and segments that are damaged or lie.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include "codecs/jpeg/vl_jpeg.h"
#include "imageprocs/bmpimage.h"
#include "metadata/iptc/app14_segment.h"
#include "platform/core/exceptions.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/platform/graphics/jpeg_testing.h"

using namespace vl;
using namespace jpegtest;

namespace {

// Each test reads through an in-memory stream, so the full LoadFromStream path runs rather than a
// segment parser alone.
void Read(TvlJpeg& j, const Bytes& bytes) {
  TMemoryStream s(bytes);
  j.LoadFromStream(s);
}

// Builds a serialized XMP packet whose only value is the IPTC headline, as bytes that XmpSegment
// can wrap.
std::string Packet(const char16_t* headline) {
  TXMP x;
  x.IPTCHeadline = headline;
  TMemoryStream s;
  x.WriteXMPStream(s);
  return std::string(s.Bytes().begin(), s.Bytes().end());
}

// Builds an APP13 segment from a record that holds only a headline; HasFileInfo is set as in every
// other record these tests write.
Bytes IptcSegment(const char16_t* headline) {
  TFileInfo f;
  f.HasFileInfo = true;
  f.Headline = headline;
  TMemoryStream s;
  f.WriteToApp14().GetOutput(s);
  return s.Bytes();
}

// A colour JPEG whose scans each hold one component (so the first scan names one, the frame
// three).
Bytes NonInterleaved() {
  std::vector<jpeg_scan_info> scans;
  // Each libjpeg scan lists one component and the full spectrum (0 to 63) with no successive
  // approximation, so the three components come in three sequential scans.
  for (int i = 0; i < 3; ++i) scans.push_back(jpeg_scan_info{1, {i, 0, 0, 0}, 0, 63, 0, 0});
  return vltest::LibjpegFlat(16, 16, JCS_RGB, {128, 128, 128}, false, scans);
}

}  // namespace

// The segments that go into the encoded file, and the XDPI and YDPI the reader should then report.
struct DensityCase {
  const char* name;
  std::vector<Bytes> head;
  uint16_t x, y;
};

TEST(VlJpegRead, Density) {
  const Bytes base = Encoded();
  // Centimetres are turned into inches: 118 × 2.54 = 299.72 rounds to 300, and EXIF's 2835/100 =
  // 28.35 × 2.54 = 72.01 rounds to 72. A JFIF density wins over EXIF in either order; JFIF units 0
  // count as no density, so EXIF is used; a JFXX APP0 after the JFIF one changes nothing.
  const std::vector<DensityCase> cases = {
      {"inches", {App0(1, 300, 300)}, 300, 300},
      {"centimetres", {App0(2, 118, 118)}, 300, 300},
      {"units 0: an aspect ratio is no resolution", {App0(0, 1, 1)}, 0, 0},
      {"units 0 then EXIF, as without APP0",
       {App0(0, 1, 1), ExifSegment({{u"XResolution", u"300/1"}, {u"YResolution", u"300/1"}, {u"ResolutionUnit", u"2"}})},
       300,
       300},
      {"units that JFIF does not know", {App0(3, 300, 300)}, 0, 0},
      {"EXIF unit 1 is an aspect ratio too",
       {ExifSegment({{u"XResolution", u"1/1"}, {u"YResolution", u"1/1"}, {u"ResolutionUnit", u"1"}})},
       0,
       0},
      {"exif inches", {ExifSegment({{u"XResolution", u"72/1"}, {u"YResolution", u"72/1"}, {u"ResolutionUnit", u"2"}})}, 72, 72},
      {"exif centimetres",
       {ExifSegment({{u"XResolution", u"2835/100"}, {u"YResolution", u"2835/100"}, {u"ResolutionUnit", u"3"}})},
       72,
       72},
      {"jfif before exif", {App0(1, 96, 96), ExifSegment({{u"XResolution", u"300/1"}, {u"YResolution", u"300/1"}})}, 96, 96},
      {"exif without y", {ExifSegment({{u"XResolution", u"300/1"}})}, 0, 0},
      {"jfxx thumbnail carries none", {App0(1, 200, 200), App0(0x13, 0x4142, 0x4344, "JFXX")}, 200, 200},
      // Some phones write EXIF first; the order makes no difference.
      {"EXIF then units 0",
       {ExifSegment({{u"XResolution", u"72/1"}, {u"YResolution", u"72/1"}, {u"ResolutionUnit", u"2"}}), App0(0, 1, 1)},
       72,
       72},
      {"EXIF then inches: JFIF wins as when it comes first",
       {ExifSegment({{u"XResolution", u"300/1"}, {u"YResolution", u"300/1"}}), App0(1, 96, 96)},
       96,
       96},
  };
  for (const DensityCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh object for each case, so no density is left over from an earlier case.
    TvlJpeg j;
    Read(j, Replacing(base, c.head));
    EXPECT_EQ(j.XDPI, c.x);
    EXPECT_EQ(j.YDPI, c.y);
  }
}

TEST(VlJpegRead, XmpPacketAndItsPriorityOverIptc) {
  const Bytes base = Encoded();
  // Both records carry a headline, and they differ, so the test can show which one is kept.
  const Bytes both = Replacing(base, {App0(1, 72, 72), IptcSegment(u"from IPTC"), XmpSegment(Packet(u"from XMP"))});
  TvlJpeg j;
  Read(j, both);
  EXPECT_TRUE(j.FileInfo.HasFileInfo);
  EXPECT_EQ(j.XMP.IPTCHeadline, u"from XMP");
  // With the default priority the XMP headline is copied over the IPTC record's own.
  EXPECT_EQ(j.FileInfo.Headline, u"from XMP");

  TvlJpeg k;
  // With XMPPriority off, the IPTC record keeps its own headline.
  k.XMPPriority = false;
  Read(k, both);
  EXPECT_EQ(k.FileInfo.Headline, u"from IPTC");

  // 40 bytes that begin with the identifier are too short to be a packet.
  Bytes shortSegment = XmpSegment("<x:xmpmeta/>");
  // The payload is the segment without its marker and length field (4 bytes); this keeps the
  // segment within the size the reader rejects.
  ASSERT_LE(shortSegment.size() - 4, 50u);
  TvlJpeg s;
  Read(s, Replacing(base, {shortSegment}));
  EXPECT_FALSE(s.XMP.HasValues());
}

TEST(VlJpegRead, IccChunks) {
  const Bytes base = Encoded();
  const Bytes a = {1, 2, 3}, b = {4, 5};
  struct Case {
    const char* name;
    std::vector<Bytes> head;
    bool keep;
    Bytes expected;
  };
  // A profile is assembled only when the chunks come in sequence order. An APP2 without the ICC
  // identifier is ignored, and with KeepICCProfile off nothing is stored.
  const std::vector<Case> cases = {
      {"in order", {IccChunk(1, 2, a), IccChunk(2, 2, b)}, true, {1, 2, 3, 4, 5}},
      {"out of order", {IccChunk(2, 2, b), IccChunk(1, 2, a)}, true, {}},
      {"single", {IccChunk(1, 1, a)}, true, a},
      {"not kept", {IccChunk(1, 1, a)}, false, {}},
      {"other APP2", {Segment(0xE2, Text("FPXR\0........"))}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TvlJpeg j;
    j.KeepICCProfile = c.keep;
    Read(j, Replacing(base, c.head));
    EXPECT_EQ(j.ICCProfile.ICCStream.Bytes(), c.expected);
  }
}

TEST(VlJpegRead, PhotoshopExifAndProfileFillWhatTheirSegmentsLeftEmpty) {
  // The fixture's shared check is run with this file's Read, so the same expectations cover every
  // format that uses it.
  ExpectPhotoshopRecordsRead<TvlJpeg>(Read);
}

TEST(VlJpegRead, QualityEstimate) {
  struct Case {
    const char* name;
    int quality;
    bool grey;
    int expected;
  };
  // The estimate should return the exact quality the encoder used, for both grey and colour
  // images.
  for (const Case& c : {Case{"grey 50", 50, true, 50}, Case{"colour 90", 90, false, 90}, Case{"colour 75", 75, false, 75},
                        Case{"colour 20", 20, false, 20}, Case{"all ones", 100, false, 100}}) {
    SCOPED_TRACE(c.name);
    TvlJpeg j;
    Read(j, Encoded(16, 16, c.quality, c.grey));
    EXPECT_EQ(j.ApproxCompression(), c.expected);
    EXPECT_GE(j.ApproxCompressionError(), 0);
  }
  // The luminance table of quality 50 is Table K.1 itself: no spread at all.
  TvlJpeg grey;
  Read(grey, Encoded(16, 16, 50, true));
  EXPECT_NEAR(grey.ApproxCompressionError(), 0, 1e-9);
}

TEST(VlJpegRead, ColourSpace) {
  TvlJpeg grey, colour, cmyk, split;
  Read(grey, Encoded(8, 8, 90, true));
  Read(colour, Encoded(8, 8, 90, false, true));
  // Its first scan names one component, so the colour space has to come from the frame's three
  // components.
  Read(split, NonInterleaved());
  const uint8_t ink[4] = {0, 0, 0, 0};
  Read(cmyk, vltest::EncodeCMYK(8, 8, ink, true));
  EXPECT_EQ(grey.ColourSpace(), jcsGSCALE);
  EXPECT_EQ(colour.ColourSpace(), jcsRGB);
  EXPECT_EQ(split.ColourSpace(), jcsRGB);
  EXPECT_EQ(cmyk.ColourSpace(), jcsCMYK);
  // WasCMYK is true only for the CMYK source.
  EXPECT_TRUE(cmyk.WasCMYK());
  EXPECT_FALSE(colour.WasCMYK());
}

TEST(VlJpegRead, IptcAndRmeta) {
  Bytes rmeta = Text(std::string("RMETA") + '\0' + "II");
  rmeta.insert(rmeta.end(), 7, 0);
  rmeta.insert(rmeta.end(), {0, 6, 5, 'A', 'S', 'C', 'I', 'I', 0x12, 0x34, 5, 'S', 'i', 'g', 'n', 0, 0, 0, 0});
  TvlJpeg j;
  // APP0 comes first, then the IPTC segment and the RMETA segment as APP5.
  Read(j, Replacing(Encoded(), {App0(1, 72, 72), IptcSegment(u"news"), Segment(0xE5, rmeta)}));
  EXPECT_TRUE(j.FileInfo.HasFileInfo);
  EXPECT_EQ(j.FileInfo.Headline, u"news");
  // ASSERT stops the test before GetTag(0) could run on an empty list.
  ASSERT_EQ(j.RMETA().Count(), 1);
  EXPECT_EQ(j.RMETA().GetTag(0), u"Sign");
}

// Each segment is read once, whatever came before it: files of many tiny segments read in a time
// that grows with their size (200,000 segments of RMETA took over a minute when every payload
// was parsed again after each new one).
TEST(VlJpegRead, ManyTinySegmentsAreEachReadOnce) {
  // The same RMETA layout as above, but its one entry's tag is "e".
  Bytes rmeta = Text(std::string("RMETA") + '\0' + "II");
  rmeta.insert(rmeta.end(), 7, 0);
  rmeta.insert(rmeta.end(), {0, 6, 5, 'A', 'S', 'C', 'I', 'I', 0x12, 0x34, 2, 'e', 0, 0, 0, 0});
  // "Exif", a little-endian TIFF header and IFD0 of one entry: ImageDescription, ASCII, "d".
  const Bytes exif = Segment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                    0x0E, 0x01, 2, 0, 2, 0, 0, 0, 'd', 0, 0, 0, 0, 0, 0, 0});
  struct Case {
    const char* what;
    Bytes segment;
    int count;
    int rmetaEntries;
    int exifLines;
  } cases[] = {
      {"1-byte APP5", Segment(0xE5, {'R'}), 200000, 0, 0},
      {"RMETA of one entry", Segment(0xE5, rmeta), 50000, 50000, 0},
      {"EXIF of one line", exif, 50000, 0, 50000},
      {"comment", Segment(0xFE, {'c'}), 100000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file starts with SOI and then the repeated segments. The encoded body is appended
    // without its own SOI (its first two bytes), so there is only one SOI.
    Bytes file = {0xFF, 0xD8};
    for (int i = 0; i < c.count; ++i) file.insert(file.end(), c.segment.begin(), c.segment.end());
    const Bytes body = Encoded(8, 8);
    file.insert(file.end(), body.begin() + 2, body.end());
    TvlJpeg j;
    Read(j, file);
    // A width of 8 shows the walk got through every segment and reached the frame.
    EXPECT_EQ(j.Width(), 8);
    // Each segment adds one entry, so the count equals the number of segments. The last entry is
    // checked so that an earlier stop cannot pass.
    ASSERT_EQ(j.RMETA().Count(), c.rmetaEntries);
    if (c.rmetaEntries) {
      EXPECT_EQ(j.RMETA().GetTag(c.rmetaEntries - 1), u"e");
    }
    EXPECT_EQ(j.Exif.Count(), c.exifLines);
    if (c.exifLines) {
      EXPECT_EQ(j.Exif.ValueOf(u"ImageDescription"), u"d");
    }
    EXPECT_EQ(j.XDPI, 0);  // the encoder's JFIF header gives an aspect ratio; no EXIF line sets one
    // The segments no record holds are kept as their bytes, no more.
    EXPECT_EQ(j.CarriedSegments.size(), c.segment[1] == 0xE1 ? 0u : c.segment.size() * size_t(c.count));
  }
}

TEST(VlJpegRead, PhotoshopResourcesSplitAcrossSegmentsAreJoined) {
  TFileInfo f;
  f.HasFileInfo = true;
  // Three texts of 30,000 characters make the record longer than one segment's payload, so
  // WriteToApp14 writes two segments. City is written after the instructions, so it falls after
  // the split.
  f.Caption = WideString(30000, u'c');
  f.Headline = WideString(30000, u'h');
  f.SpecialInstructions = WideString(30000, u'i');
  f.City = u"after the split";
  TMemoryStream split;
  f.WriteToApp14().GetOutput(split);
  // Two segments; the split falls inside the instructions.
  Bytes withSoi = {0xFF, 0xD8};
  withSoi.insert(withSoi.end(), split.Bytes().begin(), split.Bytes().end());
  // Confirms the output really is two APP13 segments before the reader is tested on it.
  ASSERT_EQ(MarkerList(withSoi), "D8 ED ED");

  TvlJpeg j;
  // One element holds both segments back to back, so they stay consecutive.
  Read(j, Replacing(Encoded(), {App0(1, 72, 72), split.Bytes()}));
  EXPECT_TRUE(j.FileInfo.Caption == f.Caption);
  EXPECT_TRUE(j.FileInfo.Headline == f.Headline);
  EXPECT_TRUE(j.FileInfo.SpecialInstructions == f.SpecialInstructions);
  EXPECT_EQ(j.FileInfo.City, u"after the split");

  // Segments that are not consecutive are read each on its own: what the first holds before the
  // split is kept, the tail alone holds no resource block, and an IPTC segment that follows the
  // tail is joined to it and still found.
  const Bytes first(split.Bytes().begin(), split.Bytes().begin() + 65537);
  const Bytes second(split.Bytes().begin() + 65537, split.Bytes().end());
  TFileInfo own;
  own.City = u"own segment";
  TMemoryStream ownSegment;
  own.WriteToApp14().GetOutput(ownSegment);
  TvlJpeg apart;
  // The APP0 between the two parts means they are no longer consecutive.
  Read(apart, Replacing(Encoded(), {first, App0(1, 72, 72), second, ownSegment.Bytes()}));
  EXPECT_TRUE(apart.FileInfo.Caption == f.Caption);
  // The instructions began in the first part and ended in the second, so the first part alone
  // cannot give them.
  EXPECT_TRUE(apart.FileInfo.SpecialInstructions.empty());
  EXPECT_EQ(apart.FileInfo.City, u"own segment");
}

TEST(VlJpegRead, DamagedMetadataNeverFailsTheImage) {
  const Bytes base = Encoded(24, 16);
  Bytes cutIptc = IptcSegment(u"a headline that will be cut");
  // Cuts 6 bytes off the end. The big-endian length at bytes 2 and 3 is then set to the new size
  // minus the 2 marker bytes, so the segment is still well framed but its dataset is cut short.
  cutIptc.resize(cutIptc.size() - 6);
  cutIptc[2] = uint8_t((cutIptc.size() - 2) >> 8);
  cutIptc[3] = uint8_t(cutIptc.size() - 2);
  // A big-endian TIFF header whose IFD offset, 0xFFFFFFF0, points far past the end of the segment.
  Bytes badExif = Segment(0xE1, Text(std::string("Exif\0\0MM\0*\xFF\xFF\xFF\xF0", 14) + std::string(30, '\x01')));
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"iptc cut inside a dataset", Replacing(base, {App0(1, 72, 72), cutIptc})},
      {"exif pointing far away", Replacing(base, {badExif})},
      {"xmp that is no xml", Replacing(base, {XmpSegment(std::string(80, '<'))})},
      {"fill bytes before markers", Replacing(base, {Bytes{0xFF, 0xFF, 0xFF}, App0(1, 150, 150)})},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TvlJpeg j;
    // Damaged metadata must not stop decoding; the width shows the image was still read.
    ASSERT_NO_THROW(Read(j, bytes));
    EXPECT_EQ(j.Bitmap().Width(), 24);
  }
  TvlJpeg fill;
  // Fill bytes before the APP0 are skipped, and its density of 150 is still read.
  Read(fill, cases[3].second);
  EXPECT_EQ(fill.XDPI, 150);
}

TEST(VlJpegRead, SegmentWalkStopsAtLengthsThatLie) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Lengths 0 and 1 are smaller than the 2 bytes the length field takes itself. 0x4000 claims
  // 16384 bytes where only 5 follow.
  const std::vector<Case> cases = {
      {"length 0", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 96, 0, 96}},
      {"length 1", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 96, 0, 96}},
      {"past the end", {0xFF, 0xD8, 0xFF, 0xED, 0x40, 0x00, 'P', 'h', 'o', 't', 'o'}},
      {"length field cut", {0xFF, 0xD8, 0xFF, 0xE1, 0x00}},
      {"only fill", {0xFF, 0xFF, 0xFF}},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TvlJpeg j;
    // ReadSegments walks the segments without decoding, so each case shows that nothing was taken
    // from a broken walk.
    j.ReadSegments(c.bytes);
    EXPECT_EQ(j.XDPI, 0);
    EXPECT_FALSE(j.FileInfo.HasFileInfo);
    // With no frame read, the colour space stays unknown.
    EXPECT_EQ(j.ColourSpace(), jcsUNKNOWN);
  }
}

TEST(VlJpegRead, NoJpegFailsAndKeepsWhatWasRead) {
  TvlJpeg j;
  j.KeepICCProfile = true;
  Read(j, Replacing(Encoded(), {App0(1, 72, 72), IptcSegment(u"kept"), IccChunk(1, 1, {9, 9})}));
  // A SOI and an APP0 with a length of 4, then the data ends: there is no frame to decode.
  TMemoryStream bad(Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0});
  EXPECT_THROW(j.LoadFromStream(bad), EJPEG);
  // The failed load leaves the headline, profile, density and width from the earlier good load in
  // place.
  EXPECT_EQ(j.FileInfo.Headline, u"kept");
  EXPECT_EQ(j.ICCProfile.Size(), 2);
  EXPECT_EQ(j.XDPI, 72);
  EXPECT_EQ(j.Width(), 16);
}

TEST(VlJpegCopies, BetweenIptcAndXmp) {
  TvlJpeg j;
  j.FileInfo.HasFileInfo = true;
  j.FileInfo.CountryName = u"Iceland";
  j.FileInfo.City = u"Reykjavik";
  j.FileInfo.Keywords = TStringList{u"a", u"b"};
  j.FileInfo.CopyrightFlag = true;
  j.FileInfo.Urgency = 3;
  j.XMP.IPTCCountry = u"Norway";
  j.CopyFileInfoToXMP();
  EXPECT_EQ(j.XMP.IPTCCountry, u"Norway");  // the country name is not copied this way
  EXPECT_EQ(j.XMP.IPTCCity, u"Reykjavik");
  EXPECT_EQ(j.XMP.IPTCKeywords, (TStringList{u"a", u"b"}));
  EXPECT_TRUE(j.XMP.Marked());
  EXPECT_EQ(j.XMP.IPTCUrgency, 3);

  j.XMP.IPTCCity = u"";
  j.XMP.IPTCUrgency = 0;
  // Going the other way, the packet's country does fill CountryName.
  j.CopyXMPToFileInfo();
  EXPECT_EQ(j.FileInfo.CountryName, u"Norway");
  EXPECT_EQ(j.FileInfo.City, u"Reykjavik");  // empty texts are not copied
  EXPECT_EQ(j.FileInfo.Urgency, 3);          // nor is an urgency the packet does not hold
  j.XMP.IPTCUrgency = 7;
  j.CopyXMPToFileInfo();
  EXPECT_EQ(j.FileInfo.Urgency, 7);

  // The other way: a record without urgency keeps the packet's.
  j.FileInfo.Urgency = 0;
  // An urgency of 0 counts as no urgency, so the packet keeps its 7.
  j.CopyFileInfoToXMP();
  EXPECT_EQ(j.XMP.IPTCUrgency, 7);

  TvlJpeg none;
  none.FileInfo.City = u"x";
  none.CopyFileInfoToXMP();  // nothing without HasFileInfo
  EXPECT_TRUE(none.XMP.IPTCCity.empty());
}

TEST(VlJpegAssign, RecordsAndDensitiesTravelBetweenJpegObjects) {
  TvlJpeg a;
  a.Assign(Picture(10, 6));
  a.XDPI = 300;
  a.YDPI = 150;
  a.FileInfo.Headline = u"h";
  a.Exif.SetValue(u"Artist", u"me");
  a.XMP.IPTCTitle = u"t";
  a.KeepThumbnail = true;
  a.KeepXMP = false;
  TvlJpeg b;
  // Assign from another JPEG object copies the densities, all three records and KeepThumbnail. b's
  // own KeepXMP stays as it was, even though a's is false.
  b.Assign(a);
  EXPECT_EQ(b.XDPI, 300);
  EXPECT_EQ(b.YDPI, 150);
  EXPECT_EQ(b.FileInfo.Headline, u"h");
  EXPECT_EQ(b.Exif.ValueOf(u"Artist"), u"me");
  EXPECT_EQ(b.XMP.IPTCTitle, u"t");
  EXPECT_TRUE(b.KeepThumbnail);
  EXPECT_TRUE(b.KeepXMP);  // other settings stay
  EXPECT_EQ(b.Width(), 10);

  TvlJpeg c;
  c.XDPI = 5;
  c.Assign(Picture(4, 4));  // a plain bitmap carries no resolution
  EXPECT_EQ(c.XDPI, 0);

  TBMPImage bmp(8, 8, pf24bit);
  // Pixels per metre × 0.0254 gives DPI: 3780 → 96.01 → 96, and 2835 → 72.01 → 72.
  bmp.SetXPelsPerMeter(3780);
  bmp.SetYPelsPerMeter(2835);
  c.Assign(bmp);
  EXPECT_EQ(c.XDPI, 96);
  EXPECT_EQ(c.YDPI, 72);
  c.XDPI = 72;
  c.YDPI = 300;
  TBMPImage out;
  // The reverse, DPI / 0.0254: 72 → 2834.6 → 2835, and 300 → 11811.02 → 11811.
  c.AssignTo(out);
  EXPECT_EQ(out.XPelsPerMeter(), 2835u);
  EXPECT_EQ(out.YPelsPerMeter(), 11811u);
  EXPECT_EQ(out.Width(), 8);
}
