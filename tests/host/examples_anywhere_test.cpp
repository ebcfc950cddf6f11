// Every example of examples/ run as the README shows it, the file itself and not a copy: from the
// repository's root by its relative name (velmora-host examples/02-edit.js) and from another
// folder by its full name. Each finds its samples beside itself and writes what it makes into the
// working folder, and only there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "tests/host/host_fixture.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/local_web_server.h"

namespace {

namespace fs = std::filesystem;

const std::string kExamples = std::string(VELMORA_SOURCE_DIR) + "/examples";

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(HostExamples, EveryExampleRunsFromTheRootAndFromAnotherFolder) {
  if (VELMORA_BITS != 64) GTEST_SKIP() << "the examples create Velmora64.Manage, which the 32-bit build does not make";
  REQUIRE_FONTS();  // the caption example draws text
  const vltest::LocalWebServer web;
  REQUIRE_WEB_SERVER(web);
  web.Serve("sample-photo.jpg", vltest::ExampleBytes("sample-photo.jpg"), "image/jpeg");
  // What each example writes when it is given no names.
  const std::map<std::string, std::set<std::string>> written = {
      {"01-defaults.js", {"01-sample.bmp"}},
      {"02-edit.js", {"02-edit.bmp"}},
      {"03-roads.js", {"roads.bmp"}},
      {"04-jpeg-thumbnail.js", {"sample-thumbnail.jpg"}},
      {"05-tiff-pages.js", {"sample-page2.bmp"}},
      {"06-tiff-group4.js", {"pages-g4.tif"}},
      {"07-png-pcx-wbmp.js", {"disc.png", "disc.pcx", "disc.wbmp"}},
      {"08-metadata-in-place.js", {"sample-photo-tagged.jpg"}},
      {"09-caption.js", {"sample-caption.jpg"}},
      {"10-gif-animation.js", {"animation.gif", "animation-frame2.bmp"}},
      {"11-watermark.js", {"watermark.jpg", "watermark-tiled.jpg", "watermark-mask.bmp"}},
      {"12-pdf-pages.js", {"two-pages.pdf", "pdf-image2.png"}},
      {"13-read-url.js", {"from-url.jpg"}},
  };
  // The table covers every example, and each has a number of its own.
  std::set<std::string> scripts, covered, numbers;
  for (const std::string& name : NamesIn(kExamples))
    if (name.ends_with(".js")) {
      scripts.insert(name);
      EXPECT_TRUE(numbers.insert(name.substr(0, name.find('-'))).second) << "a second example numbered " << name;
    }
  for (const auto& [name, files] : written) covered.insert(name);
  ASSERT_EQ(scripts, covered);

  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::set<std::string> before = NamesIn(kExamples);
  for (const auto& [name, files] : written) {
    const std::string args = name == "13-read-url.js" ? " " + vltest::Quote(web.url("http", "/files/")) : "";
    // A folder laid out as the repository is (examples/ in it), and one with nothing in it.
    vltest::TempDir root, other;
    fs::create_directory_symlink(kExamples, root.path() / "examples");
    const struct {
      const char* how;
      const vltest::TempDir& folder;
      std::string script;
    } runs[] = {{"from the root", root, "examples/" + name}, {"from another folder", other, kExamples + "/" + name}};
    for (const auto& run : runs) {
      const auto r = vltest::Run("cd " + vltest::Quote(run.folder.path().string()) +
                                 " && VELMORA_REGISTRY=" + vltest::Quote(fx.registry()) + " " +
                                 vltest::OurProgram("host/velmora-host") + " " + vltest::Quote(run.script) + args);
      EXPECT_EQ(r.status, 0) << name << " " << run.how << ":\n" << r.output;
      std::set<std::string> made = NamesIn(run.folder.path().string());
      made.erase("examples");
      EXPECT_EQ(made, files) << name << " " << run.how;
    }
  }
  EXPECT_EQ(NamesIn(kExamples), before);
}

}  // namespace
