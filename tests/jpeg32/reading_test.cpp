// Reading a JPEG stream: the header through the codec (size, colour space, scans, the JFIF
// density), the quality estimate from the quantisation tables, and the walk that fills the
// records.
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "tests/jpeg32/jpeg32_testing.h"

using namespace vl;
using namespace jpeg32test;

namespace {

// The payloads of the file's DQT segments.
std::vector<Bytes> TablesOf(const Bytes& jpeg) { return PayloadsOf(jpeg, 0xDB); }

// The file with its DQT segments replaced by these, right after its APP0.
Bytes WithTables(const Bytes& jpeg, const std::vector<Bytes>& tables) {
  Bytes head;
  for (const Bytes& t : tables) {
    const Bytes s = jpegtest::Segment(0xDB, t);
    head.insert(head.end(), s.begin(), s.end());
  }
  Bytes out = {0xFF, 0xD8};
  size_t p = 2;
  while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF && jpeg[p + 1] != 0xDA) {
    const size_t end = p + 2 + ((jpeg[p + 2] << 8) | jpeg[p + 3]);
    if (jpeg[p + 1] != 0xDB) out.insert(out.end(), jpeg.begin() + ptrdiff_t(p), jpeg.begin() + ptrdiff_t(end));
    if (jpeg[p + 1] == 0xE0) out.insert(out.end(), head.begin(), head.end());
    p = end;
  }
  out.insert(out.end(), jpeg.begin() + ptrdiff_t(p), jpeg.end());
  return out;
}

// One 8-bit table as 16-bit entries times a factor (destination 0).
Bytes Wide(const Bytes& table, int factor) {
  Bytes out = {0x10};
  for (size_t i = 1; i < 65; ++i) {
    const int v = table[i] * factor;
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
  }
  return out;
}

Bytes Times(const Bytes& table, int factor) {
  Bytes out = table;
  for (size_t i = 1; i < out.size(); ++i) out[i] = uint8_t(out[i] * factor);
  return out;
}

}  // namespace

TEST(Jpeg32Read, HeaderGivesSizeScansAndGrey) {
  Jpeg32 j;
  Read(j, jpegtest::Encoded(40, 30, 90, true, true));
  EXPECT_EQ(j.Width(), 40);
  EXPECT_EQ(j.Height(), 30);
  EXPECT_TRUE(j.Grayscale());
  EXPECT_TRUE(j.ProgressiveEncoding());
  EXPECT_EQ(j.ColorSpace(), jcsGSCALE);
  Read(j, jpegtest::Encoded(20, 10));
  EXPECT_FALSE(j.Grayscale());
  EXPECT_FALSE(j.ProgressiveEncoding());
  // Nothing is decoded to read a header.
  EXPECT_EQ(j.CurrentPalette(), nullptr);
}

TEST(Jpeg32Read, ColourSpaceIsTheFrames) {
  struct Case {
    const char* what;
    Bytes file;
    TJPEGColourSpace space;
  };
  const uint8_t ink[4] = {10, 20, 30, 40};
  for (const Case& c : {
           Case{"grey", vltest::LibjpegFlat(8, 8, JCS_GRAYSCALE, {90}, false), jcsGSCALE},
           Case{"YCbCr", vltest::LibjpegFlat(8, 8, JCS_RGB, {200, 10, 10}, false), jcsYUV},
           Case{"RGB", vltest::LibjpegFlat(8, 8, JCS_RGB, {200, 10, 10}, true, {}, JCS_RGB), jcsRGB},
           Case{"CMYK", vltest::EncodeCMYK(8, 8, ink, true), jcsCMYK},
           Case{"YCCK", vltest::LibjpegFlat(8, 8, JCS_CMYK, {10, 20, 30, 40}, true, {}, JCS_YCCK), jcsCMYK},
       }) {
    Jpeg32 j;
    Read(j, c.file);
    EXPECT_EQ(j.ColorSpace(), c.space) << c.what;
    EXPECT_EQ(j.WasCMYK(), c.space == jcsCMYK) << c.what;
  }
}

TEST(Jpeg32Read, RgbCodedFileDecodesToItsColours) {
  Jpeg32 j;
  Read(j, vltest::LibjpegFlat(8, 8, JCS_RGB, {200, 10, 90}, true, {}, JCS_RGB));
  const TColor c = Decoded(j).PixelColor(3, 3);
  EXPECT_NEAR(GetRValue(c), 200, 1);
  EXPECT_NEAR(GetGValue(c), 10, 1);
  EXPECT_NEAR(GetBValue(c), 90, 1);
}

TEST(Jpeg32Read, DensityFromTheJfifHeader) {
  struct Case {
    const char* what;
    std::vector<Bytes> head;
    int xdpi, ydpi;
  };
  const std::vector<std::pair<const char16_t*, const char16_t*>> exif240 = {
      {u"XResolution", u"240/1"}, {u"YResolution", u"240/1"}, {u"ResolutionUnit", u"2"}};
  for (const Case& c : {
           Case{"dots per inch", {jpegtest::App0(1, 300, 150)}, 300, 150},
           // Round(118 x 2.54) = 300, Round(100 x 2.54) = 254
           Case{"dots per centimetre", {jpegtest::App0(2, 118, 100)}, 300, 254},
           Case{"an aspect ratio", {jpegtest::App0(0, 300, 300)}, 0, 0},
           Case{"a unit JFIF does not define", {jpegtest::App0(3, 300, 300)}, 0, 0},
           Case{"no JFIF header", {}, 0, 0},
           Case{"an aspect ratio, then EXIF", {jpegtest::App0(0, 1, 1), jpegtest::ExifSegment(exif240)}, 240, 240},
           Case{"no JFIF header, then EXIF", {jpegtest::ExifSegment(exif240)}, 240, 240},
           Case{"JFIF before EXIF", {jpegtest::App0(1, 72, 72), jpegtest::ExifSegment(exif240)}, 72, 72},
           // Some phones write EXIF first; the order makes no difference.
           Case{"EXIF, then an aspect ratio", {jpegtest::ExifSegment(exif240), jpegtest::App0(0, 1, 1)}, 240, 240},
           Case{"EXIF before JFIF", {jpegtest::ExifSegment(exif240), jpegtest::App0(1, 72, 72)}, 72, 72},
           // As the codec reads them: the last JFIF header holds.
           Case{"two JFIF headers", {jpegtest::App0(1, 72, 72), jpegtest::App0(1, 600, 600)}, 600, 600},
       }) {
    Jpeg32 j;
    Read(j, jpegtest::Replacing(jpegtest::Encoded(16, 8), c.head));
    EXPECT_EQ(j.XDPI(), c.xdpi) << c.what;
    EXPECT_EQ(j.YDPI(), c.ydpi) << c.what;
  }
}

TEST(Jpeg32Read, QualityEstimateFromTheQuantisationTables) {
  // libjpeg scales the tables of ITU-T T.81 Annex K by 5000 / quality percent below 50 and by
  // 200 - 2 x quality above: quality 50 gives the tables themselves, 25 twice them, and 100 all
  // ones (rounded up from 0).
  const Bytes colour50 = jpegtest::Encoded(16, 16, 50);
  const std::vector<Bytes> tables = TablesOf(colour50);
  ASSERT_EQ(tables.size(), 2u);  // one DQT segment a table, luminance first
  ASSERT_EQ(tables[0].size(), 65u);
  struct Case {
    const char* what;
    Bytes file;
    int quality;
    double error;  // -1: not checked
  };
  for (const Case& c : {
           Case{"the tables themselves", colour50, 50, 0},
           Case{"twice the tables", jpegtest::Encoded(16, 16, 25), 25, 0},
           Case{"grey, one table", jpegtest::Encoded(16, 16, 25, true), 25, 0},
           Case{"all ones", jpegtest::Encoded(16, 16, 100), 100, -1},
           // Ratios 100 and 200 in equal numbers: mean 150, estimate 5000 / 150; spread
           // (100^2 + 200^2) / 2 - 150^2.
           Case{"both tables counted", WithTables(colour50, {tables[0], Times(tables[1], 2)}), 33, 2500},
           // Sixteen-bit entries four times the table: 5000 / 400 = 12.5, rounded to even.
           Case{"sixteen-bit entries", WithTables(jpegtest::Encoded(16, 16, 50, true), {Wide(TablesOf(jpegtest::Encoded(16, 16, 50, true))[0], 4)}), 12, 0},
           Case{"no tables", WithTables(colour50, {}), 0, 0},
       }) {
    Jpeg32 j;
    Read(j, c.file);
    EXPECT_EQ(j.ApproxCompression(), c.quality) << c.what;
    if (c.error >= 0) {
      EXPECT_NEAR(j.ApproxCompressionError(), c.error, 1e-6) << c.what;
    }
  }
}

TEST(Jpeg32Read, RecordsFromTheSegments) {
  // "Photoshop 3.0", the IPTC-NAA resource (8BIM 0404, an empty name, its size) holding
  // dataset 2:90 City "Bergen".
  Bytes iptc = jpegtest::Text(std::string("Photoshop 3.0") + '\0' + "8BIM");
  iptc.insert(iptc.end(), {0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x1C, 0x02, 0x5A, 0x00, 0x06});
  const Bytes city = jpegtest::Text("Bergen");
  iptc.insert(iptc.end(), city.begin(), city.end());
  iptc.push_back(0);  // padded to an even size
  const Bytes icc = jpegtest::IccProfile(300);
  const Bytes file = jpegtest::Replacing(
      jpegtest::Encoded(16, 8),
      {jpegtest::App0(1, 96, 96), jpegtest::ExifSegment({{u"Artist", u"Ann"}}),
       jpegtest::XmpSegment(R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/" photoshop:City="Oslo"/></rdf:RDF></x:xmpmeta>)"),
       jpegtest::IccChunk(1, 2, Bytes(icc.begin(), icc.begin() + 100)),
       jpegtest::IccChunk(2, 2, Bytes(icc.begin() + 100, icc.end())),
       jpegtest::Segment(0xED, iptc)});
  Jpeg32 j;
  j.KeepICCProfile = true;
  Read(j, file);
  EXPECT_EQ(j.Exif.ValueOf(u"Artist"), u"Ann");
  EXPECT_EQ(j.XMP.IPTCCity, u"Oslo");
  // XMP values take the place of the IPTC values they mirror.
  EXPECT_EQ(j.FileInfo.City, u"Oslo");
  EXPECT_EQ(j.ICCProfile.ICCStream.Bytes(), icc);
  EXPECT_EQ(j.XDPI(), 96);
  EXPECT_TRUE(j.FileInfo.HasFileInfo);

  // Without KeepICCProfile the chunks are passed over; without XMPPriority the IPTC record keeps
  // its own values.
  Jpeg32 k;
  k.XMPPriority = false;
  Read(k, file);
  EXPECT_FALSE(k.ICCProfile.HasICCProfile());
  EXPECT_EQ(k.FileInfo.City, u"Bergen");
  EXPECT_EQ(k.XMP.IPTCCity, u"Oslo");
}

TEST(Jpeg32Read, PhotoshopExifAndProfileFillWhatTheirSegmentsLeftEmpty) {
  jpegtest::ExpectPhotoshopRecordsRead<Jpeg32>([](Jpeg32& j, const Bytes& bytes) { Read(j, bytes); });
}

TEST(Jpeg32Read, EveryReadStartsFromEmptyRecords) {
  Jpeg32 j;
  j.KeepICCProfile = true;
  Read(j, jpegtest::Replacing(jpegtest::Encoded(16, 8),
                              {jpegtest::App0(1, 72, 72), jpegtest::ExifSegment({{u"Artist", u"Ann"}}),
                               jpegtest::XmpSegment(R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt><rdf:li xml:lang="x-default">T</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>)"),
                               jpegtest::IccChunk(1, 1, jpegtest::IccProfile(200))}));
  ASSERT_EQ(j.XMP.IPTCTitle, u"T");
  ASSERT_GT(j.ApproxCompression(), 0);
  Read(j, WithTables(jpegtest::Replacing(jpegtest::Encoded(16, 8), {}), {}));
  EXPECT_EQ(j.Exif.Count(), 0);
  EXPECT_FALSE(j.XMP.HasValues());
  EXPECT_FALSE(j.ICCProfile.HasICCProfile());
  EXPECT_EQ(j.ApproxCompression(), 0);
  EXPECT_EQ(j.XDPI(), 0);
}

TEST(Jpeg32Read, TheWalkEndsAtTheFirstScan) {
  // EXIF after the first scan is no metadata of the file.
  Bytes file = jpegtest::Encoded(16, 8);
  const Bytes exif = jpegtest::ExifSegment({{u"Artist", u"late"}});
  file.insert(file.end() - 2, exif.begin(), exif.end());
  Jpeg32 j;
  Read(j, file);
  EXPECT_EQ(j.Exif.Count(), 0);
}

TEST(Jpeg32Read, TooFewBytesChangeNothing) {
  const Bytes file = jpegtest::Encoded(16, 8);
  Jpeg32 j;
  Read(j, file);
  j.FileInfo.City = u"kept";
  TMemoryStream s(Bytes(file.begin(), file.begin() + 100));
  try {
    j.ReadJPEGStream(int64_t(file.size()), s);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), vl::msg::kStreamRead);
  }
  EXPECT_EQ(Held(j), file);
  EXPECT_EQ(j.FileInfo.City, u"kept");
  EXPECT_THROW(j.ReadJPEGStream(-1, s), EReadError);
}
