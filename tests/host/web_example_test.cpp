// The pages of examples/web served by lighttpd as `make serve` serves them, opened in a headless
// browser that decodes what the scripts send.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "tests/host/cgi_server.h"

namespace {

using vltest::HostFixture;

const std::string kSite = std::string(VELMORA_SOURCE_DIR) + "/examples/web";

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

// The status, the content type and the body of a GET.
struct Fetched {
  std::string status;
  std::string type;
  std::string body;
};

Fetched Fetch(const HostFixture& fx, const std::string& url) {
  const std::string body = fx.dir().file("fetched");
  const auto r = vltest::Run("curl -s --noproxy '*' --max-time 30 -o " + vltest::Quote(body) + " -w '%{http_code} %{content_type}' " + vltest::Quote(url), false);
  const size_t blank = r.output.find(' ');
  return {r.output.substr(0, blank), blank == std::string::npos ? "" : r.output.substr(blank + 1),
          vltest::TextOf(vltest::ReadBytes(body))};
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
  vltest::CgiServer web(fx, lighttpd, kSite);
  ASSERT_TRUE(web.listening());

  const std::map<std::string, std::string> expected = {
      {"sample-photo.jpg", "120 x 90"},  // 640 x 480: 120 x (120 * 480 / 640)
      {"sample.bmp", "120 x 90"},        // 320 x 240
      {"sample-pages.tif", "120 x 75"},  // the first page, 160 x 100: 120 x (120 * 100 / 160)
      {"sample-alpha.png", "96 x 72"},   // within the box
  };
  // The table covers the whole folder.
  std::set<std::string> folder, covered;
  for (const auto& entry : std::filesystem::directory_iterator(kSite + "/images")) folder.insert(entry.path().filename());
  for (const auto& [name, size] : expected) covered.insert(name);
  ASSERT_EQ(folder, covered);

  const auto dom = DumpDom(fx, browser, web.url("/gallery.js"));
  ASSERT_EQ(dom.status, 0) << vltest::TextOf(vltest::ReadBytes(fx.dir().file("browser.log")));
  // Each figure's caption names its image and, once the page has loaded, the size the browser
  // decoded ("not available" for a thumbnail that did not arrive as an image).
  const std::regex figure(R"re(<figure><img src="gallery\.js\?image=([^"]*)" alt="([^"]*)">)re"
                          R"re(<figcaption>[^<]* <span class="size">([^<]*)</span></figcaption></figure>)re");
  std::map<std::string, std::string> shown;
  for (auto it = std::sregex_iterator(dom.output.begin(), dom.output.end(), figure); it != std::sregex_iterator(); ++it) {
    EXPECT_EQ((*it)[1].str(), (*it)[2].str());  // none of these names needs an escape
    shown[(*it)[2].str()] = (*it)[3].str();
  }
  EXPECT_EQ(shown, expected) << dom.output;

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

}  // namespace
