// The 32-bit JPEG class checked with libjpeg-turbo's djpeg and with exiftool: they read every
// file the class writes, the class decodes as djpeg does with the same settings, and exiftool
// finds the same metadata in what it writes as in what the 64-bit class writes from the same
// records.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/core/strings.h"
#include "tests/jpeg32/jpeg32_testing.h"
#include "tests/support/testing.h"

using namespace vl;
using namespace jpeg32test;

namespace {

// Every record filled, a profile and a thumbnail; the same on either class.
template <class J>
void FillEverything(J& j) {
  j.FileInfo.HasFileInfo = true;
  j.FileInfo.Headline = u"Harbour at dawn";
  j.FileInfo.City = u"Bergen";
  j.FileInfo.Keywords.Add(u"harbour");
  j.FileInfo.Keywords.Add(u"boats");
  j.Exif.SetValue(u"Artist", u"Ann Example");
  j.Exif.SetValue(u"DateTimeOriginal", u"2024:05:17 09:30:00");
  j.Exif.SetValue(u"XResolution", u"72/1");
  j.Exif.SetValue(u"YResolution", u"72/1");
  j.Exif.SetValue(u"ResolutionUnit", u"2");
  j.XMP.IPTCTitle = u"Harbour";
  j.XMP.IPTCDescription = u"Boats in the harbour";
  j.XMP.IPTCKeywords.Add(u"harbour");
  j.KeepICCProfile = true;
  j.ICCProfile.CopyFrom(TMemoryStream(jpegtest::IccProfile(700)));
  j.KeepThumbnail = true;
}

// exiftool's tags of a file, one "[group] name: value" line each, sorted; without the file's own
// tags, the packet's instance, which differ from file to file, and where the thumbnail stands in
// the file, which follows the order of the segments.
std::string Tags(const std::string& path) {
  const auto r = vltest::Run("exiftool -a -G1 -s -x System:all -x File:all -x ExifTool:all -x XMP-x:XMPToolkit "
                             "-x XMP-rdf:About -x IFD1:ThumbnailOffset " +
                                 vltest::Quote(path),
                             false);
  EXPECT_EQ(r.status, 0) << path;
  std::vector<std::string> lines;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

std::string Write(const vltest::TempDir& dir, const std::string& name, const Bytes& bytes) {
  const std::string path = dir.file(name);
  vltest::WriteBytes(path, bytes);
  return path;
}

}  // namespace

TEST(InteropJpeg32, DjpegAndExiftoolReadEveryFileTheClassWrites) {
  REQUIRE_TOOL("djpeg");
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  struct Case {
    const char* name;
    bool grey, progressive, everything;
  };
  std::vector<std::pair<std::string, Bytes>> files;
  for (const Case& c : {Case{"plain", false, false, false}, Case{"grey", true, false, true},
                        Case{"progressive", false, true, true}, Case{"everything", false, false, true}}) {
    Jpeg32 j;
    j.Assign(vltest::SmoothBitmap(200, 120));
    j.SetGrayscale(c.grey);
    j.SetProgressiveEncoding(c.progressive);
    j.SetXDPI(300);
    j.SetYDPI(300);
    if (c.everything) FillEverything(j);
    if (c.grey) j.ICCProfile.CopyFrom(TMemoryStream(jpegtest::IccProfile(700, "GRAY")));
    files.emplace_back(c.name, Save(j));
  }
  // And a rewrite of the metadata of a file.
  {
    Jpeg32 j;
    j.KeepThumbnail = true;
    TMemoryStream s(files.back().second);
    TFileInfo f;
    f.HasFileInfo = true;
    f.Headline = u"rewritten";
    TExif e;
    e.SetValue(u"Artist", u"someone else");
    TXMP x;
    x.IPTCTitle = u"again";
    j.OverwriteMetaDataStream(s, f, e, x);
    files.emplace_back("rewritten", s.Bytes());
  }
  for (const auto& [name, bytes] : files) {
    const std::string path = Write(dir, name + ".jpg", bytes);
    const TBitmap pixels = vltest::ToolPixels("djpeg -pnm " + vltest::Quote(path));
    EXPECT_EQ(pixels.Width(), 200) << name;
    EXPECT_EQ(pixels.Height(), 120) << name;
    const auto v3 = vltest::Run("exiftool -v3 " + vltest::Quote(path), false);
    EXPECT_EQ(v3.status, 0) << name;
    EXPECT_EQ(v3.output.find("Warning"), std::string::npos) << name << "\n" << v3.output;
    EXPECT_NE(v3.output.find("JPEG APP0 (14 bytes)"), std::string::npos) << name;
  }
  // exiftool sees the segments in the class's order and the density in the JFIF header.
  const std::string everything = dir.file("everything.jpg");
  const std::string v3 = vltest::Run("exiftool -v3 " + vltest::Quote(everything), false).output;
  const size_t exif = v3.find("JPEG APP1"), xmp = v3.find("JPEG APP1", exif + 1), icc = v3.find("JPEG APP2"),
               iptc = v3.find("JPEG APP13");
  EXPECT_LT(exif, xmp);
  EXPECT_LT(xmp, icc);
  EXPECT_LT(icc, iptc);
  EXPECT_NE(iptc, std::string::npos);
  EXPECT_EQ(vltest::Run("exiftool -s3 -JFIF:XResolution -JFIF:ResolutionUnit -IFD0:XResolution -IFD1:ImageWidth " +
                            vltest::Quote(everything),
                        false)
                .output,
            "300\ninches\n300\n");
}

TEST(InteropJpeg32, SameMetadataAsTheSixtyFourBitClass) {
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  const TBitmap picture = vltest::SmoothBitmap(320, 200);
  Jpeg32 ours;
  ours.Assign(picture);
  ours.SetXDPI(240);
  ours.SetYDPI(240);
  FillEverything(ours);
  TvlJpeg theirs;
  theirs.Assign(picture);
  theirs.XDPI = theirs.YDPI = 240;
  FillEverything(theirs);
  TMemoryStream s;
  theirs.SaveToStream(s);
  const std::string a = Tags(Write(dir, "32.jpg", Save(ours)));
  const std::string b = Tags(Write(dir, "64.jpg", s.Bytes()));
  EXPECT_EQ(a, b);
  EXPECT_NE(a.find("[IPTC]          Headline                        : Harbour at dawn"), std::string::npos) << a;
  EXPECT_NE(a.find("[XMP-dc]        Title                           : Harbour"), std::string::npos) << a;
  EXPECT_NE(a.find("[IFD0]          Artist                          : Ann Example"), std::string::npos) << a;
  EXPECT_NE(a.find("[IFD1]          ThumbnailLength"), std::string::npos) << a;
  EXPECT_NE(a.find("[ICC_Profile]"), std::string::npos) << a;
}

TEST(InteropJpeg32, DecodesAsDjpegWithTheSameSettings) {
  REQUIRE_TOOL("djpeg");
  vltest::TempDir dir;
  const std::string colour = Write(dir, "colour.jpg", jpegtest::Encoded(67, 45, 85));
  const std::string progressive = Write(dir, "progressive.jpg", jpegtest::Encoded(67, 45, 85, false, true));
  const std::string grey = Write(dir, "grey.jpg", jpegtest::Encoded(67, 45, 85, true));
  struct Case {
    const char* what;
    std::string path;
    TJPEGScale scale;
    TJPEGPerformance performance;
    TJPEGPixelFormat format;
    std::string options;
  };
  for (const Case& c : {
           Case{"accurate", colour, jsFullSize, jpBestQuality, jf24Bit, "-dct float"},
           Case{"fast", colour, jsFullSize, jpBestSpeed, jf24Bit, "-dct fast"},
           Case{"half", colour, jsHalf, jpBestQuality, jf24Bit, "-dct float -scale 1/2"},
           Case{"eighth", colour, jsEighth, jpBestQuality, jf24Bit, "-dct float -scale 1/8"},
           Case{"progressive", progressive, jsFullSize, jpBestQuality, jf24Bit, "-dct float"},
           // Quantised output: 236 colours, two passes and error diffusion, or one pass and an
           // ordered dither when fast; grey output always quantised.
           Case{"eight bits", colour, jsFullSize, jpBestQuality, jf8Bit, "-dct float -colors 236"},
           Case{"eight bits fast", colour, jsFullSize, jpBestSpeed, jf8Bit, "-dct fast -colors 236 -onepass -dither ordered"},
           Case{"grey", grey, jsFullSize, jpBestQuality, jf24Bit, "-dct float -colors 236"},
           Case{"grey fast", grey, jsFullSize, jpBestSpeed, jf24Bit, "-dct fast -colors 236 -dither ordered"},
       }) {
    Jpeg32 j;
    j.SetScale(c.scale);
    j.SetPerformance(c.performance);
    j.SetPixelFormat(c.format);
    Read(j, vltest::ReadBytes(c.path));
    const TBitmap ours = Decoded(j);
    const TBitmap theirs = vltest::ToolPixels("djpeg " + c.options + " -pnm " + vltest::Quote(c.path));
    EXPECT_TRUE(vltest::NearBitmap(ours, theirs, 0)) << c.what;
  }
}

// Progressive files of the tools, of more than 2^20 pixels and up to 92 scans, decode as djpeg
// decodes them with the class's settings (floating-point DCT; grey output quantised), and so do
// those of cjpeg's script and of 92 scans shown scan by scan. A flat page reads as well, shown
// scan by scan too: its data, two bits a block, pays for fewer passes over the whole image than
// its ten scans would show, and the display shows what it pays for before the last pass.
TEST(InteropJpeg32, ProgressiveFilesOfTheToolsDecodeAsDjpegDecodesThem) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("cjpeg");
  REQUIRE_TOOL("jpegtran");
  REQUIRE_TOOL("djpeg");
  vltest::TempDir dir;
  for (const vltest::ToolJpeg& f : vltest::ProgressiveToolJpegs(dir)) {
    const TBitmap theirs =
        vltest::ToolPixels("djpeg -dct float " + std::string(f.grey ? "-colors 236 " : "") + "-pnm " + vltest::Quote(f.path));
    EXPECT_GT(uint64_t(theirs.Width()) * uint64_t(theirs.Height()), uint64_t(1) << 20);
    const bool shown = f.name == "cjpeg" || f.name == "jpegtran 92 scans" || f.name == "cjpeg flat page";
    for (const bool display : shown ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
      SCOPED_TRACE(f.name + (display ? ", shown scan by scan" : ""));
      Jpeg32 j;
      j.SetProgressiveDisplay(display);
      Read(j, vltest::ReadBytes(f.path));
      EXPECT_TRUE(j.ProgressiveEncoding());
      EXPECT_TRUE(vltest::NearBitmap(Decoded(j), theirs, 0));
    }
  }
}

// Pages at a bit a block or a little more decode as djpeg decodes them with the class's settings,
// shown scan by scan or not.
TEST(InteropJpeg32, PagesOfABitABlockDecodeAsDjpegDecodesThem) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("cjpeg");
  REQUIRE_TOOL("djpeg");
  vltest::TempDir dir;
  for (const vltest::PageJpeg& page : vltest::PageJpegs(dir)) {
    const std::string options = std::string("-dct float") + (page.grey ? " -colors 236" : "");
    for (const bool display : {false, true}) {
      SCOPED_TRACE(page.name + (display ? ", shown scan by scan" : ""));
      Jpeg32 j;
      j.SetProgressiveDisplay(display);
      Read(j, vltest::ReadBytes(page.path));
      EXPECT_TRUE(vltest::SameAsDjpeg(Decoded(j), page.path, options, dir));
    }
  }
}

// The camera photographs made progressive by the tools decode as djpeg decodes them with the
// class's settings, shown scan by scan or not.
TEST(InteropJpeg32, ProgressiveCameraPhotosDecodeAsDjpegDecodesThem) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("cjpeg");
  REQUIRE_TOOL("jpegtran");
  REQUIRE_TOOL("djpeg");
  vltest::TempDir dir;
  for (const vltest::ToolJpeg& f : vltest::ProgressiveCameraJpegs(dir)) {
    const TBitmap theirs = vltest::ToolPixels("djpeg -dct float -pnm " + vltest::Quote(f.path));
    for (const bool display : {false, true}) {
      SCOPED_TRACE(f.name + (display ? ", shown scan by scan" : ""));
      Jpeg32 j;
      j.SetProgressiveDisplay(display);
      Read(j, vltest::ReadBytes(f.path));
      EXPECT_TRUE(j.ProgressiveEncoding());
      EXPECT_TRUE(vltest::NearBitmap(Decoded(j), theirs, 0));
    }
  }
}
