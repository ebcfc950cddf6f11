// Font files for tests, from the fonts of the fonts-dejavu-core package.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/testing.h"

namespace vltest {

inline std::string DejaVuFile(const std::string& name) { return "/usr/share/fonts/truetype/dejavu/" + name; }

// The faces of fonts-dejavu-core: DejaVu Sans (the default face), Sans Mono and Serif, regular and
// bold. The other faces the tests draw with (oblique and italic, condensed, light) are in
// fonts-dejavu-extra; the set-up script installs both packages.
inline const std::vector<std::string>& DejaVuCoreFiles() {
  static const std::vector<std::string> files = {"DejaVuSans.ttf",     "DejaVuSans-Bold.ttf",
                                                 "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
                                                 "DejaVuSerif.ttf",    "DejaVuSerif-Bold.ttf"};
  return files;
}

// The first of the font files (of the DejaVu folder) that is not there, named with its package;
// empty when all are. A test that draws with a face says so first, so that a machine without it
// names the file instead of failing on pixels drawn in a substitute.
inline std::string MissingFont(const std::vector<std::string>& files) {
  const std::vector<std::string>& core = DejaVuCoreFiles();
  for (const std::string& file : files) {
    if (::access(DejaVuFile(file).c_str(), R_OK) == 0) continue;
    const bool inCore = std::find(core.begin(), core.end(), file) != core.end();
    return DejaVuFile(file) + " (package " + (inCore ? "fonts-dejavu-core" : "fonts-dejavu-extra") + ")";
  }
  return {};
}

// For suites whose every test draws with the faces of fonts-dejavu-core.
class DejaVuTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace vltest

// The faces of fonts-dejavu-core and the files named: with CI=true a missing one fails the test,
// otherwise the test is skipped; either way the line names the file and its package.
#define REQUIRE_FONTS(...)                                                                     \
  do {                                                                                         \
    std::vector<std::string> needed_ = ::vltest::DejaVuCoreFiles();                            \
    for (const char* file_ : std::initializer_list<const char*>{__VA_ARGS__}) needed_.push_back(file_); \
    const std::string missing_ = ::vltest::MissingFont(needed_);                               \
    if (!missing_.empty()) {                                                                   \
      if (::vltest::InCI()) FAIL() << "font missing: " << missing_;                            \
      GTEST_SKIP() << "font not installed: " << missing_;                                      \
    }                                                                                          \
  } while (0)

namespace vltest {

inline void DejaVuTest::SetUp() { REQUIRE_FONTS(); }

// The family name of the copy RenamedFontFile makes: installed nowhere, so only an added copy
// can draw with it.
inline constexpr const char* kRenamedFamily = "Velmora Test";

// A copy of DejaVu Serif whose name table calls its family "Velmora Test" (a name of the same
// length, so no offset in the file moves), written into the folder.
inline std::string RenamedFontFile(const TempDir& dir, const std::string& fileName = "velmora-test.ttf") {
  std::vector<uint8_t> bytes = ReadBytes(DejaVuFile("DejaVuSerif.ttf"));
  const std::string from = "DejaVu Serif", to = kRenamedFamily;
  auto replaceAll = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (auto it = std::search(bytes.begin(), bytes.end(), a.begin(), a.end()); it != bytes.end();
         it = std::search(it + long(b.size()), bytes.end(), a.begin(), a.end()))
      std::copy(b.begin(), b.end(), it);
  };
  // One byte a character in the Macintosh entries, two (big-endian) in the Unicode ones.
  replaceAll(std::vector<uint8_t>(from.begin(), from.end()), std::vector<uint8_t>(to.begin(), to.end()));
  std::vector<uint8_t> wideFrom, wideTo;
  for (char c : from) wideFrom.insert(wideFrom.end(), {0, uint8_t(c)});
  for (char c : to) wideTo.insert(wideTo.end(), {0, uint8_t(c)});
  replaceAll(wideFrom, wideTo);
  const std::string path = dir.file(fileName);
  WriteBytes(path, bytes);
  return path;
}

}  // namespace vltest
