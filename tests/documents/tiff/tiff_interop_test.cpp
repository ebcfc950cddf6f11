// TIFF files made by libtiff's tiffcp and by ImageMagick, read by us and compared with the pixels
// ImageMagick reads from the same files; page counts against tiffinfo; metadata against exiftool.
#include <gtest/gtest.h>

#include <sstream>

#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "platform/core/exceptions.h"
#include "tests/documents/tiff/tiff_testing.h"

using namespace vl;
using vltest::Quote;


namespace {

// Runs a command that makes a fixture; the test fails with its output when it does not succeed.
void Make(const std::string& command) {
  const auto r = vltest::Run(command);
  ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
}

// Every variant of one source made by tiffcp reads as ImageMagick reads it.
void CheckVariants(const std::string& source, const std::vector<std::string>& options, int tolerance = 0) {
  vltest::TempDir dir;
  for (const std::string& o : options) {
    SCOPED_TRACE(o);
    const std::string out = dir.file("v.tif");
    Make("tiffcp " + o + " " + Quote(source) + " " + Quote(out));
    const auto file = vltest::ReadBytes(out);
    EXPECT_EQ(vltest::Differences(vltest::OurRgb(file), vltest::MagickRgb(out), tolerance), 0u);
  }
}

// ImageMagick's RGB file of a noise picture, c.tif in the folder (c.ppm beside it).
std::string NoiseRgbTiff(const vltest::TempDir& dir, int width, int height, unsigned seed) {
  vltest::WriteBytes(dir.file("c.ppm"), vltest::NoisePnm(width, height, 3, seed));
  Make("convert " + Quote(dir.file("c.ppm")) + " -type TrueColor " + Quote(dir.file("c.tif")));
  return dir.file("c.tif");
}

}  // namespace

TEST(InteropTiffRead, ColourStripsOfEveryCompression) {
  REQUIRE_TOOL("tiffcp");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  CheckVariants(NoiseRgbTiff(dir, 53, 37, 1), {"-c none", "-c none -r 5", "-c packbits -r 7", "-c lzw", "-c lzw:2 -r 4", "-c zip",
                                    "-c zip:2 -r 9", "-B -c none", "-B -c lzw:2 -r 6", "-L -c zip:2", "-c none -f lsb2msb",
                                    "-c zip:2 -f lsb2msb", "-c packbits -f lsb2msb -r 3"});
  // An alpha sample after the colours is skipped.
  Make("convert " + Quote(dir.file("c.ppm")) + " -alpha set -channel A -evaluate set 50% -type TrueColorAlpha " +
       Quote(dir.file("ca.tif")));
  vltest::TempDir d2;
  for (const std::string o : {"-c none", "-c lzw:2", "-c packbits"}) {
    SCOPED_TRACE(o);
    const std::string out = d2.file("a.tif");
    Make("tiffcp " + o + " " + Quote(dir.file("ca.tif")) + " " + Quote(out));
    Make("convert " + Quote(out) + " -alpha off " + Quote(d2.file("flat.tif")));
    EXPECT_EQ(vltest::Differences(vltest::OurRgb(vltest::ReadBytes(out)), vltest::MagickRgb(d2.file("flat.tif"))), 0u);
  }
}

// Pillow's colours of a file with alpha, as 8-bit RGB bytes.
std::vector<uint8_t> PillowRgbOfRgba(const std::string& path) {
  const auto r = vltest::Run("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                             "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').convert('RGB').tobytes())\" " +
                                 Quote(path),
                             false);
  return {r.output.begin(), r.output.end()};
}

TEST(InteropTiffRead, ColoursMultipliedByTheirAlphaAreShownAsTheyWere) {
  // ImageMagick writes associated alpha (ExtraSamples 1) with every colour multiplied by an alpha
  // running from clear to opaque; read without the alpha, the colours are what ImageMagick takes
  // out of the file: it rounds the quotient as we do, but on 16 bits and then again to 8, so an
  // exact half can land a level away (13 values of 4,416 here; truncating would miss about half
  // of them). Pillow truncates (and does not open grey with associated alpha): a level at most.
  // The products libtiff hands on are up to 254 levels darker.
  REQUIRE_TOOL("tiffcp");
  REQUIRE_TOOL("tiff2rgba");
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("/usr/bin/python3");
  vltest::TempDir dir;
  vltest::WriteBytes(dir.file("c.ppm"), vltest::NoisePnm(64, 23, 3, 5));
  const std::string alpha = " -alpha set -channel A -fx '(i+j*64)%256/255' +channel -define tiff:alpha=associated ";
  Make("convert " + Quote(dir.file("c.ppm")) + alpha + "-depth 8 -compress none " + Quote(dir.file("a8.tif")));
  Make("convert " + Quote(dir.file("c.ppm")) + alpha + "-depth 16 -compress none " + Quote(dir.file("a16.tif")));
  Make("convert " + Quote(dir.file("c.ppm")) + " -colorspace Gray" + alpha + "-depth 8 -compress none " + Quote(dir.file("g8.tif")));
  const auto info = vltest::Run("tiffinfo " + Quote(dir.file("a8.tif")));
  ASSERT_NE(info.output.find("assoc-alpha"), std::string::npos) << info.output;
  const struct {
    const char* file;
    std::vector<std::string> variants;
    bool eightBits;  // 16 bits: the high byte here, rounded to 8 bits in the tools
  } cases[] = {
      {"a8.tif", {"-c none", "-c lzw:2", "-c packbits -r 5", "-B -c zip"}, true},
      {"a16.tif", {"-c none", "-B -c none"}, false},
      {"g8.tif", {"-c none", "-c lzw:2"}, true},
  };
  for (const auto& c : cases) {
    for (const std::string& o : c.variants) {
      SCOPED_TRACE(std::string(c.file) + " " + o);
      const std::string out = dir.file("v.tif");
      Make("tiffcp " + o + " " + Quote(dir.file(c.file)) + " " + Quote(out));
      const std::vector<uint8_t> ours = vltest::OurRgb(vltest::ReadBytes(out));
      Make("convert " + Quote(out) + " -alpha off " + Quote(dir.file("flat.tif")));
      const std::vector<uint8_t> magick = vltest::MagickRgb(dir.file("flat.tif"));
      EXPECT_EQ(vltest::Differences(ours, magick, 1), 0u);
      if (c.eightBits) {
        EXPECT_LT(vltest::Differences(ours, magick, 0), ours.size() / 100);
      }
      // libtiff's RGBA interface hands the products on as they are stored: they are far from it.
      Make("tiff2rgba -n " + Quote(out) + " " + Quote(dir.file("products.tif")));
      EXPECT_GT(vltest::MeanLevels(vltest::MagickRgb(dir.file("products.tif")), magick), 20.0);
      if (std::string(c.file) == "a8.tif") {
        EXPECT_EQ(vltest::Differences(ours, PillowRgbOfRgba(out), 1), 0u);
      }
    }
  }
}

TEST(InteropTiffRead, OneStripLargerThanAPieceOfTheDecoder) {
  // 1.3 MB of samples in one strip: expanded a piece at a time, predictors and runs go on across
  // the pieces.
  REQUIRE_TOOL("tiffcp");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  CheckVariants(NoiseRgbTiff(dir, 701, 613, 7), {"-c lzw:2 -r 613", "-c zip:2 -r 613", "-c packbits -r 613", "-c zip -f lsb2msb -r 613",
                                    "-c none -f lsb2msb -r 613", "-B -c zip:2 -r 613"});
}

TEST(InteropTiffRead, GreyPalette16BitAndCmyk) {
  REQUIRE_TOOL("tiffcp");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  vltest::WriteBytes(dir.file("g.pgm"), vltest::NoisePnm(41, 29, 1, 2));
  vltest::WriteBytes(dir.file("c.ppm"), vltest::NoisePnm(41, 29, 3, 3));
  const std::vector<std::string> all = {"-c none", "-c packbits -r 4", "-c lzw", "-c lzw:2 -r 3", "-c zip:2", "-B -c lzw:2"};
  Make("convert " + Quote(dir.file("g.pgm")) + " -depth 8 " + Quote(dir.file("g8.tif")));
  CheckVariants(dir.file("g8.tif"), all);
  Make("convert " + Quote(dir.file("g.pgm")) + " -depth 8 -define tiff:photometric=min-is-white " + Quote(dir.file("gw.tif")));
  CheckVariants(dir.file("gw.tif"), {"-c none", "-c lzw:2", "-c packbits"});
  Make("convert " + Quote(dir.file("g.pgm")) + " -depth 4 " + Quote(dir.file("g4.tif")));
  CheckVariants(dir.file("g4.tif"), {"-c none", "-c packbits", "-c lzw", "-c zip"});
  // 16-bit samples read as their more significant byte, in either byte order.
  Make("convert " + Quote(dir.file("c.ppm")) + " -colorspace Gray -depth 16 " + Quote(dir.file("g16.tif")));
  CheckVariants(dir.file("g16.tif"), {"-c none", "-B -c none", "-c packbits", "-c lzw:2", "-B -c zip:2"}, 1);
  Make("convert " + Quote(dir.file("c.ppm")) + " -depth 16 " + Quote(dir.file("c16.tif")));
  CheckVariants(dir.file("c16.tif"), {"-c none", "-B -c none"}, 1);
  // Palettes of 256 and 16 colours. Their colours are 8-bit colours first: a 16-bit map value
  // between two 8-bit levels is rounded here, where the tools cut it.
  Make("convert " + Quote(dir.file("c.ppm")) + " -colors 200 " + Quote(dir.file("q8.ppm")));
  Make("convert " + Quote(dir.file("q8.ppm")) + " -type Palette " + Quote(dir.file("p8.tif")));
  CheckVariants(dir.file("p8.tif"), {"-c none", "-c packbits", "-c lzw", "-c zip", "-B -c none"});
  Make("convert " + Quote(dir.file("c.ppm")) + " -colors 16 " + Quote(dir.file("q4.ppm")));
  Make("convert " + Quote(dir.file("q4.ppm")) + " -depth 4 -type Palette " + Quote(dir.file("p4.tif")));
  CheckVariants(dir.file("p4.tif"), {"-c none", "-c lzw"});
  // FillOrder 2 reverses the bits of every byte of every strip before it is decoded, whatever
  // the compression and the sample width (libtiff does so, and ImageMagick reads through it).
  const std::vector<std::string> reversed = {"-f lsb2msb -c none", "-f lsb2msb -c packbits -r 5", "-f lsb2msb -c lzw",
                                             "-f lsb2msb -c zip -r 3"};
  for (const char* file : {"g8.tif", "g4.tif", "g16.tif", "c16.tif", "p8.tif", "p4.tif"}) {
    SCOPED_TRACE(file);
    CheckVariants(dir.file(file), std::string(file).find("16") != std::string::npos ? std::vector<std::string>{"-f lsb2msb -c none"} : reversed, 1);
  }
  // CMYK: ImageMagick's conversion without profiles is the same product of the inks.
  Make("convert " + Quote(dir.file("c.ppm")) + " -colorspace CMYK " + Quote(dir.file("k.tif")));
  CheckVariants(dir.file("k.tif"), {"-c none", "-c packbits -r 5", "-c lzw:2", "-c zip", "-f lsb2msb -c zip:2"}, 1);
}

TEST(InteropTiffRead, FloatingPointSamplesAreNotReadAsIntegers) {
  // ImageMagick's 16-bit floating-point grey: refused, where it used to read about 46 levels off.
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  vltest::WriteBytes(dir.file("g.pgm"), vltest::NoisePnm(21, 13, 1, 9));
  for (const char* depth : {"16", "32"}) {
    SCOPED_TRACE(depth);
    const std::string out = dir.file(std::string("f") + depth + ".tif");
    Make("convert " + Quote(dir.file("g.pgm")) + " -define quantum:format=floating-point -depth " + depth + " -compress zip " + Quote(out));
    TTIFImage tif;
    tif.LoadFromBytes(vltest::ReadBytes(out));
    try {
      tif.Decode();
      ADD_FAILURE() << "decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), tiffmsg::kUnknownFormat);
    }
  }
}

TEST(InteropTiffRead, LabPagesAreRefusedByName) {
  // ImageMagick's CIE L*a*b* page (as tiffinfo names it), in 8 and 16 bits: not read, with the
  // message for a PhotometricInterpretation the decoder does not take.
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("tiffinfo");
  vltest::TempDir dir;
  vltest::WriteBytes(dir.file("c.ppm"), vltest::NoisePnm(17, 11, 3, 4));
  for (const char* depth : {"8", "16"}) {
    SCOPED_TRACE(depth);
    const std::string out = dir.file(std::string("lab") + depth + ".tif");
    Make("convert " + Quote(dir.file("c.ppm")) + " -colorspace Lab -depth " + depth + " -compress none " + Quote(out));
    const auto info = vltest::Run("tiffinfo " + Quote(out));
    ASSERT_NE(info.output.find("CIE L*a*b*"), std::string::npos) << info.output;
    TTIFImage tif;
    tif.LoadFromBytes(vltest::ReadBytes(out));
    try {
      tif.Decode();
      ADD_FAILURE() << "decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), tiffmsg::kPhotometricValue);
    }
  }
}

TEST(InteropTiffRead, BilevelOfEveryCompressionAndFillOrder) {
  REQUIRE_TOOL("tiffcp");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  vltest::WriteBytes(dir.file("b.pbm"), vltest::NoisePnm(2701, 23, 0, 4));
  for (const char* photometric : {"min-is-white", "min-is-black"}) {
    SCOPED_TRACE(photometric);
    const std::string src = dir.file(std::string(photometric) + ".tif");
    Make("convert " + Quote(dir.file("b.pbm")) + " -define tiff:photometric=" + photometric + " " + Quote(src));
    CheckVariants(src, {"-c none", "-c none -r 3", "-c packbits", "-c lzw", "-c zip", "-c g3", "-c g3:fill -r 5",
                        "-c g4", "-c g4 -r 7", "-c g4 -f lsb2msb", "-c g3 -f lsb2msb", "-c none -f lsb2msb",
                        "-c lzw -f lsb2msb", "-B -c g4", "-c packbits -f lsb2msb", "-c zip -f lsb2msb -r 4"});
  }
}

TEST(InteropTiffRead, PageCountsAndPages) {
  REQUIRE_TOOL("tiffcp");
  REQUIRE_TOOL("tiffinfo");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  std::string inputs;
  for (int i = 0; i < 3; ++i) {
    vltest::WriteBytes(dir.file("p" + std::to_string(i) + ".ppm"), vltest::NoisePnm(19 + i, 11 + i, 3, 10 + i));
    Make("convert " + Quote(dir.file("p" + std::to_string(i) + ".ppm")) + " " + Quote(dir.file("p" + std::to_string(i) + ".tif")));
    inputs += Quote(dir.file("p" + std::to_string(i) + ".tif")) + " ";
  }
  const std::string multi = dir.file("multi.tif");
  Make("tiffcp -c lzw " + inputs + Quote(multi));
  const auto info = vltest::Run("tiffinfo " + Quote(multi) + " | grep -c 'TIFF Directory'", false);
  const auto file = vltest::ReadBytes(multi);
  EXPECT_EQ(TIFImageCountFromBytes(file), std::stoi(info.output));
  EXPECT_EQ(TIFImageCountFromBytes(file), 3);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(vltest::Differences(vltest::OurRgb(file, page), vltest::MagickRgb(multi, page - 1)), 0u);
  }
}

TEST(InteropTiffRead, MetadataAsExiftoolReadsIt) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  vltest::WriteBytes(dir.file("c.ppm"), vltest::NoisePnm(8, 6, 3, 5));
  const std::string tif = dir.file("m.tif");
  Make("convert " + Quote(dir.file("c.ppm")) + " " + Quote(tif));
  Make("exiftool -q -overwrite_original -IPTC:Headline='Harbour at dawn' -IPTC:City=Bergen -IPTC:Keywords=boats "
       "-IPTC:Keywords=sea -EXIF:Artist='Ann Lee' -EXIF:ExposureTime=0.01 -XMP-dc:Title='The title' " +
       Quote(tif));
  TTIFImage page;
  page.XMPPriority = false;
  page.LoadFromBytes(vltest::ReadBytes(tif));
  const auto r = vltest::Run("exiftool -s3 -IPTC:Headline -IPTC:City -XMP-dc:Title -EXIF:Artist " + Quote(tif), false);
  std::istringstream lines(r.output);
  std::string headline, city, title, artist;
  std::getline(lines, headline);
  std::getline(lines, city);
  std::getline(lines, title);
  std::getline(lines, artist);
  EXPECT_EQ(page.FileInfo.Headline, W(headline));
  EXPECT_EQ(page.FileInfo.City, W(city));
  ASSERT_EQ(page.FileInfo.Keywords.Count(), 2);
  EXPECT_EQ(page.FileInfo.Keywords[1], u"sea");
  EXPECT_TRUE(page.FileInfo.HasFileInfo);
  EXPECT_EQ(page.XMP.IPTCTitle, W(title));
  EXPECT_EQ(page.Exif.ValueOf(u"Artist"), W(artist));
  EXPECT_EQ(page.Exif.ValueOf(u"ExposureTime"), u"1/100");
  // With XMP priority the XMP title replaces the object name, and the headline stays.
  TTIFImage priority;
  priority.LoadFromBytes(vltest::ReadBytes(tif));
  EXPECT_EQ(priority.FileInfo.ObjectName, W(title));
  EXPECT_EQ(priority.FileInfo.Headline, W(headline));
}
