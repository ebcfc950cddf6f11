// Every value we lay out starts on a word boundary, as TIFF asks of the offsets that point at
// values: exiftool's validation names each one that does not ("Odd offset for IFD0
// XResolution"), and libtiff reads every page back. Pages encoded from bitmaps with strips of odd
// lengths, pages copied from files other software made, and the EXIF, GPS and Interop
// directories of a camera inside both.
#include <gtest/gtest.h>

#include "codecs/jpeg/vl_jpeg.h"
#include "documents/tiff/tif_image.h"
#include "tests/documents/tiff/tiff_testing.h"

using namespace vl;
using vltest::Quote;

// Helpers under a name of their own: test files of a folder are compiled together.
namespace wordboundary {

// exiftool's complaints of values at odd offsets, and libtiff's of the pages, as one text.
std::string Complaints(const std::string& path) {
  const std::string odd =
      vltest::Run("exiftool -validate -warning -a " + Quote(path) + " | grep -a 'Odd offset'", false).output;
  const auto info = vltest::Run("tiffinfo -D " + Quote(path) + " 2>&1 >/dev/null", false);
  return odd + (info.output.find("rror") == std::string::npos ? "" : info.output);
}

// A picture of 5 x 3 pixels, so that every uncompressed strip has an odd length (3, 9, 15 or 45
// bytes): stripes of the palette's colours, or of colours for 24 bits.
TBitmap OddPicture(TPixelFormat pf, bool grey) {
  TBitmap b(5, 3, pf);
  if (pf != pf24bit) {
    std::vector<TRGBQuad> palette(size_t(PaletteSizeOf(pf)));
    for (size_t i = 0; i < palette.size(); ++i) {
      const uint8_t v = uint8_t(pf == pf1bit ? 255 * i : pf == pf4bit ? 17 * i : i);
      palette[i] = grey ? TRGBQuad{v, v, v, 0} : TRGBQuad{uint8_t(255 - v), v, uint8_t(v / 2), 0};
    }
    b.SetColorTable(palette);
  }
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      if (pf == pf24bit)
        b.SetPixelColor(x, y, TColor(0x102030 * (x + 2 * y)) & 0xFFFFFF);
      else
        SetPixelIndex(b.ScanLine(y), x, pf, (x + y) % PaletteSizeOf(pf));
    }
  return b;
}

// A camera's EXIF (maker note, Exif and Interop directories) with a GPS directory and texts whose
// values, with their zero, are of odd lengths; XMP, IPTC and an ICC profile of 131 bytes.
void AddOddMetadata(TTIFImage& page, const TExif& camera) {
  page.Exif.Assign(camera);
  ASSERT_TRUE(page.Exif.SetValue(u"Make", u"Velmora1"));
  ASSERT_TRUE(page.Exif.SetValue(u"ImageDescription", u"abcdef"));
  ASSERT_TRUE(page.Exif.SetValue(u"GPSLatitudeRef", u"N"));
  ASSERT_TRUE(page.Exif.SetValue(u"GPSLatitude", u"59/1,54/1,0/1"));
  ASSERT_TRUE(page.Exif.SetValue(u"GPSMapDatum", u"WGS-84"));
  page.XMP.IPTCTitle = u"Odd";
  page.FileInfo.HasFileInfo = true;
  page.FileInfo.Headline = u"Harbour";
  // A profile is written only with samples of the colour space it names at byte 16.
  std::vector<uint8_t>& profile = page.ICCProfile.ICCStream.Bytes();
  profile.assign(131, 7);
  const char* space = page.Mode == pmRGB || page.Mode == pmPalette ? "RGB " : "GRAY";
  std::copy(space, space + 4, profile.begin() + 16);
  page.KeepICCProfile = true;
}

}  // namespace wordboundary

TEST(InteropTiffLayout, EveryValueOfAnEncodedPageStartsOnAWordBoundary) {
  using namespace wordboundary;
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("tiffinfo");
  vltest::TempDir dir;
  TvlJpeg camera;
  camera.LoadFromBytes(vltest::ReadBytes(vltest::DataPath("tiff/olympus-makernote.jpg")));
  struct Case {
    TPixelFormat pf;
    bool grey;
    uint16_t compression;
  } cases[] = {{pf1bit, true, 1},   {pf1bit, true, 32773}, {pf1bit, true, 4},    {pf1bit, false, 1},
               {pf4bit, true, 1},   {pf4bit, false, 1},    {pf8bit, true, 1},    {pf8bit, false, 32773},
               {pf24bit, false, 1}, {pf24bit, false, 32773}};
  std::vector<std::unique_ptr<TTIFImage>> pages;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << BitsPerPixel(c.pf) << " bits, grey " << c.grey << ", compression " << c.compression);
    auto page = std::make_unique<TTIFImage>();
    page->Compression = c.compression;
    page->Assign(OddPicture(c.pf, c.grey));
    page->XDPI = page->YDPI = 300;
    // Every other page without metadata: the resolutions then follow the strip directly.
    if (pages.size() % 2) AddOddMetadata(*page, camera.Exif);
    const std::string path = dir.file("page.tif");
    TMemoryStream s;
    page->SaveToStream(s);
    vltest::WriteBytes(path, s.Bytes());
    EXPECT_EQ(Complaints(path), "");
    pages.push_back(std::move(page));
  }
  // The camera's directories made it into the file.
  const std::string groups =
      vltest::Run("exiftool -a -G1 -s " + Quote(dir.file("page.tif")) + " | grep -a -o -e '^\\[ExifIFD\\]' -e '^\\[GPS\\]' -e "
                  "'^\\[InteropIFD\\]' -e '^\\[Olympus\\]' | sort -u",
                  false)
          .output;
  EXPECT_EQ(groups, "[ExifIFD]\n[GPS]\n[InteropIFD]\n[Olympus]\n");
  // All of them in one file.
  std::vector<TTIFImage*> all;
  for (auto& p : pages) all.push_back(p.get());
  TMemoryStream s;
  WriteTIFPages(all, s);
  const std::string path = dir.file("all.tif");
  vltest::WriteBytes(path, s.Bytes());
  EXPECT_EQ(Complaints(path), "");
}

TEST(InteropTiffLayout, PagesCopiedFromOtherSoftwaresFilesStayOnWordBoundaries) {
  using namespace wordboundary;
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("tiffinfo");
  REQUIRE_TOOL("tiffcp");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  // Uncompressed pages of odd strip lengths by ImageMagick, joined by tiffcp (with a page of
  // three strips), and EXIF, GPS and Interop directories with texts of odd lengths by exiftool.
  const std::string grey = dir.file("grey.tif"), bw = dir.file("bw.tif"), rgb = dir.file("rgb.tif");
  const std::string source = dir.file("source.tif");
  ASSERT_EQ(vltest::Run("convert -size 5x3 gradient: -depth 8 -compress none " + Quote(grey)).status, 0);
  ASSERT_EQ(vltest::Run("convert -size 9x3 pattern:checkerboard -monochrome -compress none " + Quote(bw)).status, 0);
  ASSERT_EQ(vltest::Run("convert -size 7x5 -seed 3 plasma: -depth 8 -compress none " + Quote(rgb)).status, 0);
  ASSERT_EQ(vltest::Run("tiffcp -r 2 " + Quote(grey) + " " + Quote(bw) + " " + Quote(rgb) + " " + Quote(source)).status, 0);
  ASSERT_EQ(vltest::Run("exiftool -q -overwrite_original -Make=Velmora1 -ImageDescription=abcdef -ExposureTime=1/100 "
                        "-GPSLatitude=59.9 -GPSLatitudeRef=N -GPSMapDatum=WGS-84 -InteropIndex=R98 " +
                        Quote(source))
                .status,
            0);
  ASSERT_EQ(Complaints(source), "");
  const std::vector<uint8_t> bytes = vltest::ReadBytes(source);
  const std::vector<uint64_t> offsets = TIFPageOffsets(bytes, 10);
  ASSERT_EQ(offsets.size(), 3u);

  // The pages DeleteTIF keeps, copied whole; in front of them a page we encode.
  TBEMemoryStream file(bytes.data(), bytes.size());
  TTIFList list;
  list.AddImagesFromDirectories(file, {offsets[2], offsets[0], offsets[1]});
  auto encoded = std::make_unique<TTIFImage>();
  encoded->Assign(OddPicture(pf8bit, true));
  list.Add(std::move(encoded), 1);
  const std::string copied = dir.file("copied.tif");
  list.SaveToFile(W(copied));
  EXPECT_EQ(Complaints(copied), "");
  EXPECT_EQ(vltest::Run("exiftool -s3 -n -GPS:GPSMapDatum -InteropIFD:InteropIndex " + Quote(copied), false).output,
            "WGS-84\nR98\n");

  // A page inserted into the file, after its odd last byte.
  TTIFImage inserted;
  inserted.Assign(OddPicture(pf24bit, false));
  std::vector<uint8_t> odd = bytes;
  if (odd.size() % 2 == 0) odd.push_back(0);
  vltest::WriteBytes(dir.file("odd.tif"), odd);
  InsertTIFPage(W(dir.file("odd.tif")), W(dir.file("inserted.tif")), 2, inserted);
  EXPECT_EQ(Complaints(dir.file("inserted.tif")), "");
}
