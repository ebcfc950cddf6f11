// The pages of examples/web served by lighttpd as `make serve` serves them, opened in a headless
// browser that decodes what the scripts send, and fetched with curl for ImageMagick to read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/host/cgi_server.h"
#include "tests/host/example_site.h"
#include "tests/support/font_fixtures.h"

namespace {

using vltest::Fetch;
using vltest::Fetched;
using vltest::HostFixture;

// The FNV-1a hash of bytes (32 bits), in eight hexadecimal digits, and their length in
// hexadecimal, after a hyphen: the tag the pages give what they send.
std::string Fingerprint(const std::string& bytes) {
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  char text[32];
  std::snprintf(text, sizeof text, "%08x-%zx", unsigned(h), bytes.size());
  return text;
}

// One start of the browser: the page's document once its load event has run (which waits for
// every image of the page). The browser gets a home and a profile of its own in the test's folder,
// no proxy and no input; it gives up loading after 45 s and is killed, with every process it
// started, after 60 s, so a page that never arrives fails the test instead of hanging it.
vltest::CommandResult DumpDom(const HostFixture& fx, const std::string& browser, const std::string& url) {
  const std::string home = fx.dir().file("browser-home");
  std::filesystem::create_directories(home);
  const std::string flags =
      " --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --disable-background-networking"
      " --disable-component-update --disable-sync --disable-crash-reporter --no-first-run --no-proxy-server"
      " --timeout=45000 --user-data-dir=" + vltest::Quote(fx.dir().file("browser-profile"));
  const std::string dom = fx.dir().file("dom.html");
  const auto r = vltest::Run("HOME=" + vltest::Quote(home) + " timeout -k 5 60 " + browser + flags + " --dump-dom " +
                                 vltest::Quote(url) + " </dev/null >" + vltest::Quote(dom) + " 2>" +
                                 vltest::Quote(fx.dir().file("browser.log")),
                             false);
  return {r.status, vltest::TextOf(vltest::ReadBytes(dom))};
}

// Every image of the gallery's folder arrives in the browser as a thumbnail fitted into 120 x 120
// pixels: the longer side (relative to the box) becomes 120 and the other one follows with its
// aspect ratio, truncated; an image within the box keeps its size.
TEST(BrowserWebExample, GalleryShowsEveryImageAsAThumbnailOfItsFittedSize) {
  REQUIRE_TOOL("curl");
  const std::string lighttpd = vltest::FindLighttpd();
  REQUIRE_PROGRAM(lighttpd, "lighttpd");
  const std::string browser = vltest::FindProgram({"/usr/bin/chromium-headless-shell", "/usr/bin/chromium"});
  REQUIRE_PROGRAM(browser, "chromium-headless-shell");
  HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::map<std::string, std::string> expected = {
      {"sample-photo.jpg", "120 x 90"},  // 640 x 480: 120 x (120 * 480 / 640)
      {"sample.bmp", "120 x 90"},        // 320 x 240
      {"sample-pages.tif", "120 x 75"},  // the first page, 160 x 100: 120 x (120 * 100 / 160)
      {"sample-alpha.png", "96 x 72"},   // within the box
  };
  std::vector<std::string> samples;
  for (const auto& [name, size] : expected) samples.push_back(name);
  vltest::CgiServer web(fx, lighttpd, vltest::CopyExampleSite(fx, samples));
  ASSERT_TRUE(web.listening());

  const auto dom = DumpDom(fx, browser, web.url("/gallery.js"));
  ASSERT_EQ(dom.status, 0) << vltest::TextOf(vltest::ReadBytes(fx.dir().file("browser.log")));
  // Each figure's caption names its image and, once the page has loaded, the size the browser
  // decoded ("not available" for a thumbnail that did not arrive as an image); the thumbnail leads
  // to the caption page with the name as the text.
  const std::regex figure(R"re(<figure><a href="caption\.js\?image=([^"&]*)&amp;text=([^"&]*)">)re"
                          R"re(<img src="gallery\.js\?image=([^"]*)" alt="([^"]*)"></a>)re"
                          R"re(<figcaption>[^<]* <span class="size">([^<]*)</span></figcaption></figure>)re");
  std::map<std::string, std::string> shown;
  for (auto it = std::sregex_iterator(dom.output.begin(), dom.output.end(), figure); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[4].str();  // none of these names needs an escape
    EXPECT_EQ((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str(), name + " " + name + " " + name);
    shown[name] = (*it)[5].str();
  }
  EXPECT_EQ(shown, expected) << dom.output;

  // The browser opening a thumbnail of a name the folder does not hold shows the line of text.
  const auto broken = DumpDom(fx, browser, web.url("/gallery.js?image=missing.jpg"));
  ASSERT_EQ(broken.status, 0);
  EXPECT_NE(broken.output.find("<pre"), std::string::npos) << broken.output;
  EXPECT_NE(broken.output.find(">No such image.\n</pre>"), std::string::npos) << broken.output;
  EXPECT_EQ(broken.output.find("<img"), std::string::npos) << broken.output;

  // A thumbnail is a JPEG; a name the folder does not hold, or one that would leave it, is
  // answered with an error status and a line of text, not with a picture.
  const Fetched thumb = Fetch(fx, web.url("/gallery.js?image=sample.bmp"));
  EXPECT_EQ(thumb.status + " " + thumb.type, "200 image/jpeg");
  EXPECT_EQ(thumb.body.substr(0, 3), "\xFF\xD8\xFF");
  for (const char* name : {"missing.jpg", "..%2Fgallery.js", "%2Fetc%2Fpasswd"}) {
    const Fetched missing = Fetch(fx, web.url(std::string("/gallery.js?image=") + name));
    EXPECT_EQ(missing.status + " " + missing.type + " " + missing.body, "404 text/plain No such image.\n") << name;
  }
}

// Camera photographs made by other software carry where they were taken and the camera's serial
// number, in the EXIF block (GoPro) or the maker's note (Canon), and here also in XMP and IPTC. A
// public gallery's thumbnails carry none of it, but keep the photo's colour profile, as exiftool
// reads them; a browser may keep a thumbnail for a day, and its tag names its bytes.
TEST(InteropWebExample, GalleryThumbnailsTellNeitherWhereNorWithWhichCamera) {
  REQUIRE_TOOL("curl");
  REQUIRE_TOOL("exiftool");
  const std::string lighttpd = vltest::FindLighttpd();
  REQUIRE_PROGRAM(lighttpd, "lighttpd");
  HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::string www = vltest::CopyExampleSite(fx, {});
  const std::string profile = fx.dir().file("profile.icc");
  vltest::WriteBytes(profile, jpegtest::IccProfile(600));
  const std::string tags = "exiftool -a -G1 -s -n ";
  for (const char* photo : {"GoPro.jpg", "Canon1DmkIII.jpg"}) {
    const std::string file = www + "/images/" + photo;
    std::filesystem::copy_file(vltest::DataPath(std::string("cameras/") + photo), file);
    const auto added = vltest::Run("exiftool -q -overwrite_original " + vltest::Quote("-ICC_Profile<=" + profile) +
                                   " -XMP-exif:GPSLatitude=60.3975 -XMP-exif:GPSLongitude=5.3244 -IPTC:City=Bergen"
                                   " -XMP-aux:SerialNumber=4711 " + vltest::Quote(file));
    ASSERT_EQ(added.status, 0) << added.output;
    const std::string before = vltest::Run(tags + vltest::Quote(file), false).output;
    for (const char* what : {"GPSLatitude", "SerialNumber", "Bergen", "ProfileCopyright"})
      ASSERT_NE(before.find(what), std::string::npos) << photo << " lacks " << what << "\n" << before;
  }
  vltest::CgiServer web(fx, lighttpd, www);
  ASSERT_TRUE(web.listening());

  for (const char* photo : {"GoPro.jpg", "Canon1DmkIII.jpg"}) {
    const Fetched thumb = Fetch(fx, web.url(std::string("/gallery.js?image=") + photo));
    ASSERT_EQ(thumb.status + " " + thumb.type, "200 image/jpeg") << photo << ": " << thumb.body;
    const std::string file = fx.dir().file(std::string("thumb-") + photo);
    vltest::WriteBytes(file, vltest::BytesOf(thumb.body));
    const std::string after = vltest::Run(tags + vltest::Quote(file), false).output;
    for (const char* what : {"GPS", "SerialNumber", "Bergen", "[MakerNotes]", "[Canon]", "[GoPro]"})
      EXPECT_EQ(after.find(what), std::string::npos) << photo << " still tells " << what << "\n" << after;
    EXPECT_EQ(vltest::Run("exiftool -b -ICC_Profile " + vltest::Quote(file), false).output,
              vltest::TextOf(vltest::ReadBytes(profile)))
        << photo;
    EXPECT_EQ(thumb.header("Cache-Control"), "public, max-age=86400") << thumb.headers;
    EXPECT_EQ(thumb.header("ETag"), "\"" + Fingerprint(thumb.body) + "\"") << thumb.headers;
    // Asked again, the same bytes and the same tag.
    const Fetched again = Fetch(fx, web.url(std::string("/gallery.js?image=") + photo));
    EXPECT_EQ(again.body, thumb.body) << photo;
    EXPECT_EQ(again.header("ETag"), thumb.header("ETag")) << photo;
  }
}

// The caption page draws its text in white on a black band whose left edge is 8 pixels in and
// whose foot is 8 pixels above the image's, and sends the image as PNG; the rest of the image
// stays as it was. The width of the band is the advance of the text in DejaVu Sans at 20 pixels,
// which ImageMagick measures with its own text layer; its height is the face's ascent and descent
// at that size, (1901 + 483) / 2048 x 20 = 23.3 pixels, one more or less as a text layer rounds.
TEST(InteropWebExample, CaptionPageDrawsTheTextOnTheImageAndSendsPng) {
  REQUIRE_FONTS();
  REQUIRE_TOOL("curl");
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("pngcheck");
  const std::string lighttpd = vltest::FindLighttpd();
  REQUIRE_PROGRAM(lighttpd, "lighttpd");
  HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::string www = vltest::CopyExampleSite(fx, {"sample.bmp"});
  const std::string bmp = www + "/images/sample.bmp";
  vltest::CgiServer web(fx, lighttpd, www);
  ASSERT_TRUE(web.listening());

  const std::string text = "Velmora caf\xC3\xA9";
  const Fetched png = Fetch(fx, web.url("/caption.js?image=sample.bmp&text=Velmora%20caf%C3%A9"));
  ASSERT_EQ(png.status + " " + png.type, "200 image/png") << png.body;
  const std::string file = fx.dir().file("caption.png");
  vltest::WriteBytes(file, vltest::BytesOf(png.body));
  // A browser may keep the picture for a day; its tag names the bytes.
  EXPECT_EQ(png.header("Cache-Control"), "public, max-age=86400");
  EXPECT_EQ(png.header("ETag"), "\"" + Fingerprint(png.body) + "\"");
  EXPECT_EQ(vltest::Run("pngcheck -q " + vltest::Quote(file)).status, 0);
  EXPECT_EQ(vltest::Run("identify -format '%m %w %h' " + vltest::Quote(file)).output, "PNG 320 240");

  // Where the PNG differs from the BMP it was drawn on.
  const auto box = vltest::Run("convert " + vltest::Quote(bmp) + " " + vltest::Quote(file) +
                               " -compose difference -composite -threshold 0 -format '%@' info:");
  int w = 0, h = 0, x = 0, y = 0;
  ASSERT_EQ(std::sscanf(box.output.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << box.output;
  const auto label = vltest::Run("convert -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -density 72 -pointsize 20 " +
                                 vltest::Quote("label:" + text) + " -format '%w' info:");
  EXPECT_EQ(x, 8);
  EXPECT_EQ(y + h, 240 - 8);
  EXPECT_NEAR(w, std::atoi(label.output.c_str()), 2) << label.output;
  EXPECT_TRUE(h == 23 || h == 24 || h == 25) << h;

  // In the band: white letters, with their smoothed edges, on black.
  ASSERT_EQ(vltest::Run("convert " + vltest::Quote(file) + " BMP3:" + vltest::Quote(fx.dir().file("caption.bmp"))).status, 0);
  vl::TBitmap drawn;
  drawn.LoadFromFile(vl::Utf8ToWide(fx.dir().file("caption.bmp")));
  int white = 0, black = 0, grey = 0;
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col) {
      const vl::TColor c = drawn.PixelColor(col, row);
      const int r = vl::GetRValue(c);
      if (c == vl::clWhite) ++white;
      else if (c == vl::clBlack) ++black;
      else if (r == vl::GetGValue(c) && r == vl::GetBValue(c)) ++grey;
    }
  EXPECT_EQ(white + black + grey, w * h);
  EXPECT_GT(white, 200);
  EXPECT_GT(black, w * h / 2);
  EXPECT_GT(grey, 50);

  // A name the folder does not hold, or a text that is missing or longer than 100 characters, is
  // answered with an error status and a line of text.
  const std::string tooLong = "text=" + std::string(101, 'a');
  const std::map<std::string, std::string> refused = {
      {"image=missing.bmp&text=a", "404 text/plain No such image.\n"},
      {"image=..%2Fcaption.js&text=a", "404 text/plain No such image.\n"},
      {"text=a", "404 text/plain No such image.\n"},
      {"image=sample.bmp", "400 text/plain The text of a caption has 1 to 100 characters.\n"},
      {"image=sample.bmp&" + tooLong, "400 text/plain The text of a caption has 1 to 100 characters.\n"},
  };
  for (const auto& [query, answer] : refused) {
    const Fetched got = Fetch(fx, web.url("/caption.js?" + query));
    EXPECT_EQ(got.status + " " + got.type + " " + got.body, answer) << query;
  }
  // 100 characters are drawn.
  EXPECT_EQ(Fetch(fx, web.url("/caption.js?image=sample.bmp&text=" + std::string(100, 'a'))).type, "image/png");
}

}  // namespace
