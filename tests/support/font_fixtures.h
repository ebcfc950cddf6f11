// Font files for tests, from the fonts of the fonts-dejavu-core package.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/testing.h"

namespace vltest {

inline std::string DejaVuFile(const std::string& name) { return "/usr/share/fonts/truetype/dejavu/" + name; }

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
