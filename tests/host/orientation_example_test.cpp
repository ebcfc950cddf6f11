// A phone held upright stores its photo sideways, as the sensor saw it, and says in the EXIF tag
// Orientation how to show it; browsers and viewers turn it. The examples that write a photo
// without its metadata (the gallery's thumbnails and the caption page of examples/web, the PDF
// pages of examples/) turn its pixels first, so that what they send looks as the photo did.
// ImageMagick's -auto-orient says how each of the eight orientations is shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/host/cgi_server.h"
#include "tests/host/example_site.h"
#include "tests/support/font_fixtures.h"

namespace {

// A photo as a phone stores it: 640 x 480 pixels, four tinted quadrants over a gradient (so that
// each of the eight ways of showing it gives another picture), a camera's EXIF, and the
// Orientation given, written by exiftool. Held upright (Orientation 6) it is a portrait photo.
void WriteStoredPhoto(const std::string& folder, const std::string& name, int orientation) {
  const std::string plain = folder + "/stored-plain.jpg", photo = folder + "/" + name;
  if (!std::filesystem::exists(plain)) {
    const auto made = vltest::Run(
        "convert -size 640x480 gradient:'#204080-#e0c060' \\( -size 320x240 xc:'#d02020' xc:'#20a040' +append"
        " \\( -size 320x240 xc:'#2040d0' xc:'#f0e020' +append \\) -append \\) -compose blend"
        " -define compose:args=60 -composite -quality 90 " + vltest::Quote(plain));
    ASSERT_EQ(made.status, 0) << made.output;
  }
  std::filesystem::copy_file(plain, photo, std::filesystem::copy_options::overwrite_existing);
  const auto tagged = vltest::Run("exiftool -q -q -overwrite_original -TagsFromFile " +
                                  vltest::Quote(vltest::DataPath("cameras/GoPro.jpg")) + " -EXIF:all -Orientation#=" +
                                  std::to_string(orientation) + " " + vltest::Quote(photo));
  ASSERT_EQ(tagged.status, 0) << tagged.output;
  ASSERT_EQ(vltest::Run("exiftool -s3 -n -Orientation " + vltest::Quote(photo)).output,
            std::to_string(orientation) + "\n");
}

// ImageMagick's picture of a file, with the operations given, written to a PNG file.
std::string ShownByImageMagick(const std::string& file, const std::string& operations, const std::string& png) {
  const auto r = vltest::Run("convert " + vltest::Quote(file) + " " + operations + " " + vltest::Quote(png));
  EXPECT_EQ(r.status, 0) << r.output;
  return png;
}

std::string SizeOfPicture(const std::string& file) {
  return vltest::Run("identify -format '%wx%h' " + vltest::Quote(file), false).output;
}

// The mean absolute difference of two pictures of one size, as a share of the full range
// (ImageMagick's compare -metric MAE); 1 when compare cannot tell.
double MeanPictureDifference(const std::string& a, const std::string& b) {
  const auto r = vltest::Run("compare -metric MAE " + vltest::Quote(a) + " " + vltest::Quote(b) + " null: 2>&1");
  const size_t open = r.output.find('(');
  return open == std::string::npos ? 1 : std::strtod(r.output.c_str() + open + 1, nullptr);
}

// JPEG coding and the two resizers' sampling keep a thumbnail within 1 % of ImageMagick's picture
// (about 2 levels of 255); any other way of turning the photo lies 23 % or more away from it.
constexpr double kSamePicture = 0.03;

TEST(InteropOrientationExample, GalleryAndCaptionPagesShowPhotosAsTheirOrientationSays) {
  REQUIRE_FONTS();  // the caption page draws text
  REQUIRE_TOOL("curl");
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("compare");
  REQUIRE_TOOL("exiftool");
  const std::string lighttpd = vltest::FindLighttpd();
  REQUIRE_PROGRAM(lighttpd, "lighttpd");
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::string www = vltest::CopyExampleSite(fx, {});
  for (int orientation = 1; orientation <= 8; ++orientation)
    ASSERT_NO_FATAL_FAILURE(
        WriteStoredPhoto(www + "/images", "photo-" + std::to_string(orientation) + ".jpg", orientation));
  vltest::CgiServer web(fx, lighttpd, www);
  ASSERT_TRUE(web.listening());

  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("Orientation " + std::to_string(orientation));
    const std::string n = std::to_string(orientation), photo = www + "/images/photo-" + n + ".jpg";

    // The thumbnail: ImageMagick's upright picture fitted into 120 x 120, 90 x 120 when the photo
    // is shown as a portrait; and no Orientation left to turn it a second time.
    const vltest::Fetched thumb = vltest::Fetch(fx, web.url("/gallery.js?image=photo-" + n + ".jpg"));
    ASSERT_EQ(thumb.status + " " + thumb.type, "200 image/jpeg") << thumb.body;
    const std::string thumbFile = fx.dir().file("thumb-" + n + ".jpg");
    vltest::WriteBytes(thumbFile, vltest::BytesOf(thumb.body));
    const std::string expected =
        ShownByImageMagick(photo, "-auto-orient +repage -resize 120x120", fx.dir().file("expected.png"));
    const std::string size = SizeOfPicture(thumbFile);
    EXPECT_EQ(size, SizeOfPicture(expected));
    EXPECT_EQ(size, orientation >= 5 ? "90x120" : "120x90");
    EXPECT_LT(MeanPictureDifference(thumbFile, expected), kSamePicture);
    EXPECT_EQ(vltest::Run("exiftool -s3 -Orientation " + vltest::Quote(thumbFile), false).output, "");

    // The caption page: the upright photo with the text along the foot the viewer sees; above the
    // text, the photo as ImageMagick shows it.
    const vltest::Fetched captioned = vltest::Fetch(fx, web.url("/caption.js?image=photo-" + n + ".jpg&text=Upright"));
    ASSERT_EQ(captioned.status + " " + captioned.type, "200 image/png") << captioned.body;
    const std::string png = fx.dir().file("caption-" + n + ".png");
    vltest::WriteBytes(png, vltest::BytesOf(captioned.body));
    const std::string upright = ShownByImageMagick(photo, "-auto-orient +repage", fx.dir().file("upright.png"));
    EXPECT_EQ(SizeOfPicture(png), SizeOfPicture(upright));
    const std::string top = "+repage -gravity North -crop 100%x85%+0+0 +repage";
    EXPECT_LT(MeanPictureDifference(ShownByImageMagick(png, top, fx.dir().file("caption-top.png")),
                                    ShownByImageMagick(upright, top, fx.dir().file("upright-top.png"))),
              kSamePicture);
  }
}

// The PDF example turns the photo before it becomes a page: the page's JPEG image, as pdfimages
// extracts it, is ImageMagick's upright picture, and the page has the shape the photo is shown in
// (640 x 480 pixels at 150 dpi: 307 x 230 points, or 230 x 307).
TEST(InteropOrientationExample, PdfPagesShowPhotosAsTheirOrientationSays) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("compare");
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("pdfimages");
  REQUIRE_TOOL("pdfinfo");
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("Orientation " + std::to_string(orientation));
    // The photo under the sample's name, beside the script, where the example reads it.
    ASSERT_NO_FATAL_FAILURE(WriteStoredPhoto(fx.dir().path().string(), "sample-photo.jpg", orientation));
    const vltest::ProgramRun run = fx.Script(vltest::ExampleScript("12-pdf-pages.js"), "", "doc.pdf image2.png");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string pdf = fx.dir().file("doc.pdf");
    const auto extracted =
        vltest::Run("pdfimages -j -f 1 -l 1 " + vltest::Quote(pdf) + " " + vltest::Quote(fx.dir().file("page")));
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    const std::string page = fx.dir().file("page-000.jpg");
    const std::string upright =
        ShownByImageMagick(fx.dir().file("sample-photo.jpg"), "-auto-orient +repage", fx.dir().file("upright.png"));
    const std::string size = SizeOfPicture(page);
    EXPECT_EQ(size, orientation >= 5 ? "480x640" : "640x480");
    EXPECT_EQ(size, SizeOfPicture(upright));
    EXPECT_LT(MeanPictureDifference(page, upright), kSamePicture);
    const std::string info = vltest::Run("pdfinfo " + vltest::Quote(pdf), false).output;
    const std::string shape = orientation >= 5 ? "230 x 307 pts" : "307 x 230 pts";
    EXPECT_NE(info.find("Page size:       " + shape), std::string::npos) << info;
  }
}

}  // namespace
