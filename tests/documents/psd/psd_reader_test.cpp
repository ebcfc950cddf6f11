// The PSD reader on files built byte by byte: the header's refusals, every colour mode, raw and
// PackBits rows, the resolution and metadata resources, and claims that the data cannot hold.
#include <gtest/gtest.h>

#include <functional>

#include "documents/psd/psd_image.h"
#include "documents/psd/psd_messages.h"
#include "platform/core/limits.h"
#include "tests/codecs/codec_testing.h"
#include "tests/documents/psd/psd_builder.h"
#include "tests/metadata/exif_fixture.h"

using namespace vl;
using vltest::Bytes;
using vltest::PsdSpec;

namespace {

std::u16string PsdLoadMessage(const Bytes& file, TPSDImage* out = nullptr) {
  TPSDImage local;
  TPSDImage& psd = out ? *out : local;
  return vltest::LoadMessage(psd, file);
}

TPSDImage LoadPsd(const Bytes& file) {
  TPSDImage psd;
  const std::u16string message = vltest::LoadMessage(psd, file);
  EXPECT_EQ(message, u"");
  return psd;
}

// A packet with one IPTC Core value in the photoshop namespace.
std::string XmpPacket(const std::string& property, const std::string& value) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" photoshop:" +
         property + "=\"" + value + "\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// A grey image of the given size whose raw data is the row-major bytes 1, 2, 3 ...
PsdSpec Grey(uint32_t width, uint32_t height) {
  PsdSpec s;
  s.channels = 1;
  s.mode = 1;
  s.width = width;
  s.height = height;
  for (uint32_t i = 0; i < width * height; ++i) s.data.push_back(uint8_t(i + 1));
  return s;
}

}  // namespace

TEST(PsdReader, HeaderRefusals) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
    const char16_t* message;
  } cases[] = {
      {"signature", [](Bytes& f) { f[0] = '7'; }, psdmsg::kInvalid},
      {"version 2", [](Bytes& f) { f[5] = 2; }, psdmsg::kInvalid},
      {"reserved byte", [](Bytes& f) { f[9] = 1; }, psdmsg::kInvalid},
      {"0 channels", [](Bytes& f) { f[13] = 0; }, psdmsg::kInvalid},
      {"25 channels", [](Bytes& f) { f[13] = 25; }, psdmsg::kInvalid},
      {"height 0", [](Bytes& f) { f[17] = 0; }, psdmsg::kInvalid},
      {"height 30001", [](Bytes& f) { f[16] = 0x75, f[17] = 0x31; }, psdmsg::kInvalid},
      {"height over 16 bits", [](Bytes& f) { f[15] = 1; }, psdmsg::kInvalid},
      {"width 30001", [](Bytes& f) { f[20] = 0x75, f[21] = 0x31; }, psdmsg::kInvalid},
      {"depth 4", [](Bytes& f) { f[23] = 4; }, psdmsg::kInvalid},
      {"depth 2", [](Bytes& f) { f[23] = 2; }, psdmsg::kInvalid},
      {"mode 5", [](Bytes& f) { f[25] = 5; }, psdmsg::kInvalid},
      {"mode 6", [](Bytes& f) { f[25] = 6; }, psdmsg::kInvalid},
      {"mode 10", [](Bytes& f) { f[25] = 10; }, psdmsg::kInvalid},
      {"a short header", [](Bytes& f) { f.resize(25); }, psdmsg::kInvalid},
      {"mode 7", [](Bytes& f) { f[25] = 7; }, psdmsg::kMultichannel},
      {"mode 9", [](Bytes& f) { f[25] = 9; }, psdmsg::kLab},
      {"compression 2", [](Bytes& f) { f[f.size() - 2] = 2; }, psdmsg::kInvalidData},
  };
  for (const Case& c : cases) {
    // The file ends with the compression's two bytes and the one sample.
    Bytes file = vltest::BuildPsd(Grey(1, 1));
    c.change(file);
    EXPECT_EQ(PsdLoadMessage(file), c.message) << c.name;
  }
}

TEST(PsdReader, SidesOf30000AreAccepted) {
  for (const auto& [w, h] : {std::pair{30000u, 1u}, std::pair{1u, 30000u}}) {
    const TPSDImage psd = LoadPsd(vltest::BuildPsd(Grey(w, h)));
    EXPECT_EQ(psd.Bitmap().Width(), int(w));
    EXPECT_EQ(psd.Bitmap().Height(), int(h));
    EXPECT_EQ(psd.Bitmap().ScanLine(int(h) - 1)[w - 1], uint8_t(w * h));
  }
}

TEST(PsdReader, ModesAndDepthsThatDoNotFit) {
  struct Case {
    uint16_t mode, channels, depth, compression;
    const char16_t* message;
  } cases[] = {
      {3, 3, 16, 1, psdmsg::kUnsupported},  // 16-bit rows are read raw only
      {3, 2, 8, 0, psdmsg::kUnsupported},   // RGB needs three channels
      {4, 3, 8, 0, psdmsg::kUnsupported},   // CMYK needs four
      {1, 3, 8, 0, psdmsg::kUnsupported},   // grey has one or two
      {8, 3, 8, 0, psdmsg::kUnsupported},   // so has duotone
      {0, 1, 8, 0, psdmsg::kUnsupported},   // bitmap mode is 1 bit deep
      {0, 2, 1, 0, psdmsg::kUnsupported},   // with one channel
      {2, 1, 16, 0, psdmsg::kUnsupported},  // indexed is 8 bits deep
      {1, 1, 1, 0, psdmsg::kUnsupported},   // and 1 bit is bitmap mode's
      // 32 bits a sample (floating point) in any mode and compression: a sound file not read.
      {3, 3, 32, 0, psdmsg::kUnsupported},
      {1, 1, 32, 0, psdmsg::kUnsupported},
      {4, 4, 32, 1, psdmsg::kUnsupported},
      {3, 3, 32, 2, psdmsg::kUnsupported},
  };
  for (const Case& c : cases) {
    PsdSpec s;
    s.mode = c.mode;
    s.channels = c.channels;
    s.depth = c.depth;
    s.compression = c.compression;
    s.data = Bytes(64, 0);
    EXPECT_EQ(PsdLoadMessage(vltest::BuildPsd(s)), c.message) << c.mode << " " << c.channels << " " << c.depth;
  }
}

TEST(PsdReader, RGBKeepsTheHighByteOfSixteenBitsAndIgnoresAFourthChannel) {
  PsdSpec s;
  s.width = 2;
  s.depth = 16;
  s.data = {0x12, 0x34, 0x56, 0x78, /*green*/ 0x9A, 0xBC, 0xDE, 0xF0, /*blue*/ 0x01, 0x02, 0x03, 0x04};
  TPSDImage psd = LoadPsd(vltest::BuildPsd(s));
  ASSERT_EQ(psd.Bitmap().PixelFormat(), pf24bit);
  EXPECT_EQ(psd.Bitmap().PixelColor(0, 0), RGBColor(0x12, 0x9A, 0x01));
  EXPECT_EQ(psd.Bitmap().PixelColor(1, 0), RGBColor(0x56, 0xDE, 0x03));
  EXPECT_FALSE(psd.WasCMYK);

  PsdSpec alpha;
  alpha.channels = 4;
  alpha.data = {10, 20, 30, 40};
  psd = LoadPsd(vltest::BuildPsd(alpha));
  EXPECT_EQ(psd.Bitmap().PixelColor(0, 0), RGBColor(10, 20, 30));
}

TEST(PsdReader, CMYKInksAreStoredInverted) {
  // Per pixel cyan, magenta, yellow, black as stored; 255 is no ink. Expected colours by hand:
  // red = 255 - round(C / 255 x (255 - K) + K) with C and K the ink amounts.
  struct Pixel {
    uint8_t c, m, y, k;
    TColor expected;
  } pixels[] = {
      {255, 255, 255, 255, RGBColor(255, 255, 255)},  // no ink: white
      {255, 255, 255, 0, RGBColor(0, 0, 0)},          // full black ink
      {0, 255, 255, 255, RGBColor(0, 255, 255)},      // full cyan
      // C ink 100, K ink 50: 100 / 255 x 205 + 50 = 130.39 -> 125; M ink 0: 255 - 50 = 205.
      {155, 255, 255, 205, RGBColor(125, 205, 205)},
  };
  PsdSpec s;
  s.mode = 4;
  s.channels = 5;  // and an alpha channel, ignored
  s.width = std::size(pixels);
  for (int channel = 0; channel < 5; ++channel)
    for (const Pixel& p : pixels) s.data.push_back(channel == 0 ? p.c : channel == 1 ? p.m : channel == 2 ? p.y : channel == 3 ? p.k : 0);
  const TPSDImage psd = LoadPsd(vltest::BuildPsd(s));
  for (size_t x = 0; x < std::size(pixels); ++x) EXPECT_EQ(psd.Bitmap().PixelColor(int(x), 0), pixels[x].expected) << x;
  EXPECT_TRUE(psd.WasCMYK);
}

TEST(PsdReader, BitmapModeBitOneIsBlack) {
  PsdSpec s;
  s.mode = 0;
  s.channels = 1;
  s.depth = 1;
  s.width = 10;
  s.height = 2;
  s.data = {0b10110000, 0b11000000, 0x00, 0x00};
  const TPSDImage psd = LoadPsd(vltest::BuildPsd(s));
  const TBitmap& b = psd.Bitmap();
  ASSERT_EQ(b.PixelFormat(), pf1bit);
  EXPECT_EQ(b.Palette()[0], RGBQuad(0, 0, 0));
  EXPECT_EQ(b.Palette()[1], RGBQuad(255, 255, 255));
  const int expected[10] = {0, 1, 0, 0, 1, 1, 1, 1, 0, 0};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(GetPixelIndex(b.ScanLine(0), x, pf1bit), expected[x]) << x;
  EXPECT_EQ(b.ScanLine(0)[1], 0x00);  // the bits past the width are 0
  EXPECT_EQ(b.ScanLine(1)[0], 0xFF);
}

TEST(PsdReader, IndexedColoursAndGreyRamp) {
  PsdSpec s;
  s.mode = 2;
  s.channels = 1;
  s.width = 2;
  s.colourData = Bytes(768, 0);
  s.colourData[0] = 200;        // red of entry 0
  s.colourData[256 + 1] = 100;  // green of entry 1
  s.colourData[512 + 1] = 50;   // blue of entry 1
  s.data = {1, 0};
  TPSDImage psd = LoadPsd(vltest::BuildPsd(s));
  EXPECT_EQ(psd.Bitmap().PixelFormat(), pf8bit);
  EXPECT_EQ(psd.Bitmap().PixelColor(0, 0), RGBColor(0, 100, 50));
  EXPECT_EQ(psd.Bitmap().PixelColor(1, 0), RGBColor(200, 0, 0));
  EXPECT_EQ(psd.IndexedColors[1], RGBQuad(0, 100, 50));

  // A colour table whose length says 0 is still read from the same offset, as far as the file
  // goes: entry 0's red is the first byte there (the resources' length), the rest is zero.
  PsdSpec shortTable = s;
  shortTable.colourData.clear();
  shortTable.data = {0, 0};
  psd = LoadPsd(vltest::BuildPsd(shortTable));
  EXPECT_EQ(psd.IndexedColors[0], RGBQuad(0, 0, 0));
  EXPECT_EQ(psd.IndexedColors[255], RGBQuad(0, 0, 0));

  PsdSpec duotone = Grey(2, 1);
  duotone.mode = 8;
  duotone.channels = 2;
  duotone.data = {7, 250, 1, 1};
  psd = LoadPsd(vltest::BuildPsd(duotone));
  EXPECT_EQ(psd.Bitmap().PixelColor(0, 0), RGBColor(7, 7, 7));
  EXPECT_EQ(psd.Bitmap().PixelColor(1, 0), RGBColor(250, 250, 250));
}

TEST(PsdReader, PackBitsRows) {
  // Two rows of 4 grey pixels: a run, then literals with a no-op header 128 that the row's count
  // includes.
  PsdSpec s = Grey(4, 2);
  s.compression = 1;
  s.data = {0, 2, 0, 6, /*row 0*/ 0xFD, 9, /*row 1*/ 128, 3, 1, 2, 3, 4};
  TPSDImage psd = LoadPsd(vltest::BuildPsd(s));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(psd.Bitmap().ScanLine(0)[x], 9);
  EXPECT_EQ(psd.Bitmap().ScanLine(1)[0], 1);
  EXPECT_EQ(psd.Bitmap().ScanLine(1)[3], 4);

  struct Case {
    const char* name;
    Bytes data;
  } broken[] = {
      {"count one too many", {0, 3, 0, 6, 0xFD, 9, 0, 128, 3, 1, 2, 3, 4}},
      {"count one too few", {0, 2, 0, 5, 0xFD, 9, 128, 3, 1, 2, 3, 4}},
      {"a run past the row", {0, 2, 0, 6, 0xFC, 9, 128, 3, 1, 2, 3, 4}},
      {"literals past the row", {0, 2, 0, 6, 0xFD, 9, 128, 4, 1, 2, 3, 4}},
      {"rows past the file", {0, 2, 0, 9, 0xFD, 9, 128, 3, 1, 2, 3, 4}},
      {"a table past the file", {0, 2}},
  };
  for (const Case& c : broken) {
    s.data = c.data;
    EXPECT_EQ(PsdLoadMessage(vltest::BuildPsd(s)), psdmsg::kCorrupt) << c.name;
  }
}

TEST(PsdReader, RawDataThatEndsEarlyReadsAsZero) {
  PsdSpec s;
  s.width = 2;
  s.data = {10, 20, 30};  // red of both pixels, green of the first
  const TPSDImage psd = LoadPsd(vltest::BuildPsd(s));
  EXPECT_EQ(psd.Bitmap().PixelColor(0, 0), RGBColor(10, 30, 0));
  EXPECT_EQ(psd.Bitmap().PixelColor(1, 0), RGBColor(20, 0, 0));

  // A file that ends before its layer section reads zeros there too: no layers, raw data.
  Bytes file = vltest::BuildPsd(Grey(1, 1));
  file.resize(file.size() - 7);  // the layer length's last byte, the compression and the sample
  TPSDImage cut = LoadPsd(file);
  EXPECT_EQ(cut.Compression, 0);
  EXPECT_EQ(cut.Bitmap().ScanLine(0)[0], 0);
}

TEST(PsdReader, ClaimsTheDataCannotHoldFailFast) {
  struct Case {
    const char* name;
    uint16_t mode, channels, depth, compression;
    uint32_t side;
    const char16_t* message;
  } cases[] = {
      {"30000 square RGB, past the pixel cap", 3, 3, 8, 0, 30000, msg::kImageTooLarge},
      {"30000 square bitmap, past the pixel cap", 0, 1, 1, 1, 30000, msg::kImageTooLarge},
      {"16384 square RGB raw", 3, 3, 8, 0, 16384, psdmsg::kCorrupt},
      {"16384 square RGB PackBits", 3, 3, 8, 1, 16384, psdmsg::kCorrupt},
      {"16384 square grey raw", 1, 1, 8, 0, 16384, psdmsg::kCorrupt},
      {"16384 square CMYK PackBits", 4, 4, 8, 1, 16384, psdmsg::kCorrupt},
  };
  for (const Case& c : cases) {
    PsdSpec s;
    s.mode = c.mode;
    s.channels = c.channels;
    s.depth = c.depth;
    s.compression = c.compression;
    s.width = s.height = c.side;
    s.data = Bytes(100, 0x55);
    EXPECT_EQ(PsdLoadMessage(vltest::BuildPsd(s)), c.message) << c.name;
  }
  // PackBits counts that each claim a whole row of 2-byte codes, for a table of rows the file
  // holds but data it does not.
  PsdSpec counts = Grey(1, 1);
  counts.width = counts.height = 16384;
  counts.data.clear();
  counts.compression = 1;
  for (int r = 0; r < 16384; ++r) counts.data.insert(counts.data.end(), {0x01, 0x00});
  EXPECT_EQ(PsdLoadMessage(vltest::BuildPsd(counts)), psdmsg::kCorrupt);
}

TEST(PsdReader, ResolutionInfo) {
  struct Case {
    Bytes resources;
    int32_t x, y;
  } cases[] = {
      {vltest::Resource(0x03ED, "", vltest::ResolutionData(0x012C8000, 0x00484000)), 301, 72},
      {vltest::Resource(0x03ED, "Resolution", vltest::ResolutionData(0x00480000, 0x0060FFFF)), 72, 97},
      // Only the first block counts; a size other than 16 gives none.
      {vltest::Cat(vltest::Resource(0x03ED, "", Bytes(15, 1)), vltest::Resource(0x03ED, "", vltest::ResolutionData(0x00480000, 0x00480000))), 0, 0},
      {vltest::Cat(vltest::Resource(0x0404, "", Bytes(4, 0)), vltest::Resource(0x03ED, "", vltest::ResolutionData(0x00960000, 0x00960000))), 150, 150},
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    PsdSpec s = Grey(1, 1);
    s.resources = c.resources;
    const TPSDImage psd = LoadPsd(vltest::BuildPsd(s));
    EXPECT_EQ(psd.XDPI, c.x);
    EXPECT_EQ(psd.YDPI, c.y);
  }
}

TEST(PsdReader, ResourcesLongerThanTheFileFailWithTheStreamError) {
  Bytes file = vltest::BuildPsd(Grey(1, 1));
  file[33] = 200;  // the resources' length
  EXPECT_EQ(PsdLoadMessage(file), msg::kStreamRead);
}

TEST(PsdReader, IptcAndXmpResources) {
  const Bytes iptc = vltest::Resource(0x0404, "", vltest::Cat(vltest::Dataset(105, "IPTC headline"), vltest::Dataset(5, "IPTC title")));
  const std::string packet = XmpPacket("Headline", "XMP headline");
  for (const bool priority : {true, false}) {
    PsdSpec s = Grey(1, 1);
    s.resources = vltest::Cat(iptc, vltest::Resource(0x0424, "", vltest::BytesOfText(packet)));
    TPSDImage psd;
    psd.XMPPriority = priority;
    psd.FileInfo.City = u"left over";
    ASSERT_EQ(PsdLoadMessage(vltest::BuildPsd(s), &psd), u"");
    EXPECT_TRUE(psd.FileInfo.HasFileInfo);
    EXPECT_EQ(psd.FileInfo.City, u"");
    EXPECT_EQ(psd.XMP.IPTCHeadline, u"XMP headline");
    EXPECT_EQ(psd.FileInfo.Headline, priority ? u"XMP headline" : u"IPTC headline");
    // XMP that holds no title leaves the IPTC title as it was.
    EXPECT_EQ(psd.FileInfo.ObjectName, u"IPTC title");
  }

  // Without resources the records stay empty; a damaged IPTC block never fails the image.
  TPSDImage empty = LoadPsd(vltest::BuildPsd(Grey(1, 1)));
  EXPECT_FALSE(empty.FileInfo.HasFileInfo);
  EXPECT_FALSE(empty.XMP.HasValues());
  PsdSpec damaged = Grey(1, 1);
  damaged.resources = vltest::Resource(0x0404, "", vltest::Cat(vltest::Dataset(105, "Head"), Bytes{0x1C, 2, 5, 0x7F, 0x00}));
  const TPSDImage d = LoadPsd(vltest::BuildPsd(damaged));
  EXPECT_EQ(d.FileInfo.Headline, u"Head");
}

// A PSD keeps its EXIF block and its profile among its resources: they are read into the EXIF and
// ICC records (the profile under KeepICCProfile), never into the IPTC record's carried resources,
// by the whole read and by the metadata read alike.
TEST(PsdReader, ExifAndProfileResourcesFillTheirRecords) {
  PsdSpec s = Grey(1, 1);
  s.resources = vltest::Cat(vltest::Resource(0x0422, "", exiftest::ResourceExifBlock()),
                            vltest::Resource(0x040F, "", {7, 8, 9}), vltest::Resource(0x040C, "", {1, 2}));
  const Bytes file = vltest::BuildPsd(s);
  for (const bool keep : {true, false})
    for (const bool metadataAlone : {false, true}) {
      SCOPED_TRACE(std::to_string(keep) + std::to_string(metadataAlone));
      TPSDImage psd;
      psd.KeepICCProfile = keep;
      psd.Exif.ConvertUTF8 = false;
      if (metadataAlone) {
        psd.LoadMetaDataFromBytes(file);
      } else {
        ASSERT_EQ(PsdLoadMessage(file, &psd), u"");
      }
      EXPECT_EQ(psd.Exif.Count(), 3);
      EXPECT_EQ(psd.Exif.ValueOf(u"Make"), u"Cam");
      EXPECT_EQ(psd.Exif.ValueOf(u"GPSLatitude"), u"33/1,30/1,0/1");
      EXPECT_FALSE(psd.Exif.ConvertUTF8);
      EXPECT_EQ(psd.ICCProfile.ICCStream.Bytes(), keep ? Bytes({7, 8, 9}) : Bytes());
      // The thumbnail alone is carried.
      ASSERT_EQ(psd.FileInfo.ResourcesBefore.size(), 1u);
      EXPECT_EQ(psd.FileInfo.ResourcesBefore[0].Id(), 0x040C);
    }
  // Another read starts from empty records.
  TPSDImage psd;
  psd.KeepICCProfile = true;
  ASSERT_EQ(PsdLoadMessage(file, &psd), u"");
  ASSERT_EQ(PsdLoadMessage(vltest::BuildPsd(Grey(1, 1)), &psd), u"");
  EXPECT_EQ(psd.Exif.Count(), 0);
  EXPECT_FALSE(psd.ICCProfile.HasICCProfile());
}

TEST(PsdReader, AFailedReadLeavesTheImageAsItWas) {
  PsdSpec good = Grey(2, 1);
  good.resources = vltest::Cat(vltest::Resource(0x0404, "", vltest::Dataset(105, "First")),
                               vltest::Resource(0x03ED, "", vltest::ResolutionData(0x00480000, 0x00480000)));
  TPSDImage psd;
  ASSERT_EQ(PsdLoadMessage(vltest::BuildPsd(good), &psd), u"");
  // An RGB file with metadata and a resolution of its own, whose PackBits row claims more bytes
  // than it codes, and one whose resources run past the end of the file.
  PsdSpec corrupt;
  corrupt.width = 3;
  corrupt.compression = 1;
  corrupt.resources = vltest::Cat(vltest::Resource(0x0404, "", vltest::Dataset(105, "Second")),
                                  vltest::Resource(0x03ED, "", vltest::ResolutionData(0x01000000, 0x01000000)),
                                  vltest::Resource(0x0424, "", vltest::BytesOfText(XmpPacket("City", "Elsewhere"))));
  corrupt.data = {0, 9, 0, 4, 0, 4, 2, 1, 2, 3, 2, 1, 2, 3, 2, 1, 2, 3};
  Bytes cut = vltest::BuildPsd(corrupt);
  cut.resize(60);
  const struct {
    Bytes file;
    const char16_t* error;
  } cases[] = {{vltest::BuildPsd(corrupt), psdmsg::kCorrupt}, {cut, msg::kStreamRead}};
  for (const auto& c : cases) {
    EXPECT_EQ(PsdLoadMessage(c.file, &psd), c.error);
    EXPECT_EQ(psd.Mode, 1);
    EXPECT_EQ(psd.Width, 2);
    EXPECT_EQ(psd.Channels, 1);
    EXPECT_EQ(psd.Compression, 0);
    EXPECT_EQ(psd.XDPI, 72);
    EXPECT_EQ(psd.FileInfo.Headline, u"First");
    EXPECT_FALSE(psd.XMP.HasValues());
    EXPECT_EQ(psd.Bitmap().Width(), 2);
    EXPECT_EQ(psd.Bitmap().PixelFormat(), pf8bit);
    EXPECT_EQ(psd.Bitmap().ScanLine(0)[1], 2);
  }
}

TEST(PsdReader, MetaDataAloneReadsNothingAfterTheResources) {
  PsdSpec s = Grey(3, 2);
  s.resources = vltest::Cat(vltest::Resource(0x0404, "", vltest::Dataset(105, "Head")),
                            vltest::Resource(0x03ED, "", vltest::ResolutionData(0x00480000, 0x00480000)));
  s.compression = 2;
  s.data.clear();
  TPSDImage psd;
  TMemoryStream in(vltest::BuildPsd(s));
  psd.LoadMetaDataFromStream(in);
  EXPECT_EQ(psd.Width, 3);
  EXPECT_EQ(psd.Height, 2);
  EXPECT_EQ(psd.FileInfo.Headline, u"Head");
  EXPECT_TRUE(psd.FileInfo.HasFileInfo);
  EXPECT_EQ(psd.XDPI, 0);
  EXPECT_EQ(psd.Bitmap().Width(), 0);
  // Samples of 32 bits are not read, but the metadata of such a file is.
  PsdSpec floats = s;
  floats.depth = 32;
  TPSDImage f;
  TMemoryStream floatsIn(vltest::BuildPsd(floats));
  f.LoadMetaDataFromStream(floatsIn);
  EXPECT_EQ(f.FileInfo.Headline, u"Head");
  Bytes bad = vltest::BuildPsd(s);
  bad[0] = 'X';
  TMemoryStream badIn(bad);
  EXPECT_THROW(
      try { psd.LoadMetaDataFromStream(badIn); } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), psdmsg::kInvalid);
        throw;
      },
      EInvalidGraphic);
}

TEST(PsdProbe, SizeAndResolutionWithoutDecoding) {
  struct Case {
    const char* name;
    Bytes file;
    const char16_t* message;
    uint32_t width, height;
    int32_t x, y;
  };
  PsdSpec lab = Grey(640, 480);
  lab.mode = 9;
  lab.depth = 32;
  lab.data.clear();
  lab.resources = vltest::Resource(0x03ED, "", vltest::ResolutionData(0x012C0000, 0x00C88000));
  PsdSpec plain = Grey(5, 7);
  Bytes shortHeader = vltest::BuildPsd(plain);
  shortHeader.resize(20);
  Bytes badHeight = vltest::BuildPsd(plain);
  badHeight[15] = 1;  // 0x00 0x01 0x00 0x07
  Bytes badWidth = vltest::BuildPsd(plain);
  badWidth[20] = 0x75, badWidth[21] = 0x31;
  const Case cases[] = {
      {"Lab at 32 bits", vltest::BuildPsd(lab), u"", 640, 480, 300, 201},
      {"no resolution", vltest::BuildPsd(plain), u"", 5, 7, 0, 0},
      {"a GIF", vltest::BytesOfText("GIF89a\x01\x00\x01\x00\x00\x00\x00-and-more-bytes"), psdmsg::kNotPsd, 0, 0, 0, 0},
      {"a short header", shortHeader, psdmsg::kNotPsd, 0, 0, 0, 0},
      {"height over 16 bits", badHeight, psdmsg::kInvalidHeight, 0, 0, 0, 0},
      {"width 30001", badWidth, psdmsg::kInvalidWidth, 0, 7, 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t w = 99, h = 99;
    int32_t x = 99, y = 99;
    std::u16string message;
    try {
      TMemoryStream in(c.file);
      GetPSDInfo(w, h, x, y, in);
    } catch (const EInvalidGraphic& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
    if (message.empty()) {
      EXPECT_EQ(x, c.x) << c.name;
      EXPECT_EQ(y, c.y) << c.name;
    }
  }
}

TEST(PsdReader, AReadKeepsTheSettings) {
  TPSDImage psd;
  psd.XMPPriority = false;
  psd.KeepXMP = false;
  ASSERT_EQ(PsdLoadMessage(vltest::BuildPsd(Grey(2, 1)), &psd), u"");
  EXPECT_EQ(psd.Bitmap().Width(), 2);
  EXPECT_FALSE(psd.XMPPriority);
  EXPECT_FALSE(psd.KeepXMP);
}
