// The JPEG class checked with exiftool and ImageMagick: the metadata we write they read, the
// metadata they write we read and rewrite, and our quality estimate agrees with ImageMagick's.
#include <gtest/gtest.h>

#include "codecs/jpeg/vl_jpeg.h"
#include "platform/core/strings.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/support/testing.h"

using namespace vl;
using namespace jpegtest;

namespace {

// The values of the tags, one line each ("-" for a tag that is missing).
std::string Exiftool(const std::string& tags, const std::string& path) {
  // -s3 prints only the values, and -f prints "-" for a missing tag, so the output holds one line
  // per tag asked for, in order.
  const auto r = vltest::Run("exiftool -s3 -f " + tags + " " + vltest::Quote(path), false);
  EXPECT_EQ(r.status, 0);
  return r.output;
}

}  // namespace

TEST(InteropVlJpeg, ExiftoolReadsWhatWeSave) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("identify");
  vltest::TempDir dir;
  TvlJpeg j;
  j.Assign(Picture(320, 240));
  j.XDPI = 300;
  j.YDPI = 150;
  j.FileInfo.HasFileInfo = true;
  j.FileInfo.Headline = u"Storm over the bay";
  j.FileInfo.Keywords = TStringList{u"storm", u"bay"};
  j.Exif.SetValue(u"Artist", u"Ann Example");
  j.Exif.SetValue(u"Copyright", u"(c) Ann");
  j.XMP.IPTCTitle = u"Bay";
  j.XMP.IPTCDescription = u"Waves, and a pier";
  j.KeepICCProfile = true;
  const Bytes profile = IccProfile(70000);  // two chunks
  j.ICCProfile.CopyFrom(TMemoryStream(profile));
  j.KeepThumbnail = true;
  const std::string path = dir.file("ours.jpg");
  j.SaveToFile(W(path));

  // XDPI 300 and YDPI 150 come back as JFIF resolutions in inches, and exiftool joins the keywords
  // as "storm, bay".
  EXPECT_EQ(Exiftool("-JFIF:XResolution -JFIF:YResolution -JFIF:ResolutionUnit -IPTC:Headline -IPTC:Keywords "
                     "-EXIF:Artist -EXIF:Copyright -XMP-dc:Title -XMP-dc:Description",
                     path),
            "300\n150\ninches\nStorm over the bay\nstorm, bay\nAnn Example\n(c) Ann\nBay\nWaves, and a pier\n");
  // -b prints the raw profile; it must equal all 70000 input bytes, so the two chunks join back in
  // order.
  EXPECT_EQ(vltest::Run("exiftool -b -ICC_Profile " + vltest::Quote(path), false).output,
            std::string(profile.begin(), profile.end()));
  const std::string thumb = dir.file("thumb.jpg");
  ASSERT_EQ(vltest::Run("exiftool -b -ThumbnailImage " + vltest::Quote(path) + " > " + vltest::Quote(thumb), false).status,
            0);
  // Here a 320 x 240 picture gives a 32 x 24 thumbnail.
  EXPECT_EQ(vltest::Run("identify -format '%w %h' " + vltest::Quote(thumb)).output, "32 24");
  // IFD1 holds the thumbnail's own tags: 72 dpi and JPEG compression.
  EXPECT_EQ(Exiftool("-IFD1:XResolution -IFD1:Compression", path), "72\nJPEG (old-style)\n");
}

TEST(InteropVlJpeg, QualityEstimateAgreesWithImageMagick) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("identify");
  vltest::TempDir dir;
  const std::string path = dir.file("q.jpg");
  for (const char* colour : {"", "-colorspace Gray "}) {
    // Each quality is tried in colour and in grey. Our estimate must equal the %Q that identify
    // prints, compared as text.
    for (int q : {30, 60, 85, 90, 97}) {
      SCOPED_TRACE(std::string(colour) + std::to_string(q));
      ASSERT_EQ(vltest::Run("convert -size 64x48 gradient:red-blue " + std::string(colour) + "-quality " +
                            std::to_string(q) + " " + vltest::Quote(path))
                    .status,
                0);
      TvlJpeg j;
      TMemoryStream s(vltest::ReadBytes(path));
      j.LoadFromStream(s);
      EXPECT_EQ(std::to_string(j.ApproxCompression()),
                vltest::Run("identify -format %Q " + vltest::Quote(path)).output);
    }
  }
}

TEST(InteropVlJpeg, WeReadAndRewriteWhatExiftoolWrites) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("djpeg");
  vltest::TempDir dir;
  const std::string path = dir.file("theirs.jpg");
  ASSERT_EQ(vltest::Run("convert -size 64x48 gradient:green-yellow -density 72 -units PixelsPerInch " +
                        vltest::Quote(path))
                .status,
            0);
  ASSERT_EQ(vltest::Run("exiftool -q -overwrite_original -IPTC:Headline=old -IPTC:City=Oslo -EXIF:Artist=old "
                        "-XMP-dc:Title=old -XMP-photoshop:Headline=xmp " +
                        vltest::Quote(path))
                .status,
            0);
  // The decoded pixels are kept to show that the metadata rewrite leaves the image data as it was.
  const std::string pixelsBefore = vltest::Run("djpeg -pnm " + vltest::Quote(path), false).output;

  TvlJpeg j;
  {
    TMemoryStream s(vltest::ReadBytes(path));
    j.LoadFromStream(s);
  }
  EXPECT_EQ(j.FileInfo.City, u"Oslo");
  // The IPTC City, which no XMP value covers, is read from the IPTC record.
  EXPECT_EQ(j.FileInfo.Headline, u"xmp");  // XMP has priority
  EXPECT_EQ(j.Exif.ValueOf(u"Artist"), u"old");
  EXPECT_EQ(j.XMP.IPTCTitle, u"old");
  EXPECT_EQ(j.XDPI, 72);

  TFileInfo f;
  f.Assign(j.FileInfo);
  f.Headline = u"new";
  TExif e;
  e.Assign(j.Exif);
  e.SetValue(u"Artist", u"new");
  TXMP x;
  x.Assign(j.XMP);
  x.IPTCTitle = u"new";
  x.IPTCHeadline = u"new";
  TvlJpeg writer;
  // A fresh TvlJpeg rewrites the file at its path. The IPTC City from the copied record is kept,
  // and every changed value replaces the old one.
  writer.OverwriteMetaData(W(path), f, e, x);
  EXPECT_EQ(Exiftool("-IPTC:Headline -IPTC:City -EXIF:Artist -XMP-dc:Title -XMP-photoshop:Headline", path),
            "new\nOslo\nnew\nnew\nnew\n");
  // The rewritten file must decode to exactly the same pixels.
  EXPECT_EQ(vltest::Run("djpeg -pnm " + vltest::Quote(path), false).output, pixelsBefore);
}
