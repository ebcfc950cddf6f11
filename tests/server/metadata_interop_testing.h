// What the metadata interop tests share: files made by ImageMagick and tagged by exiftool, and
// exiftool's reading of a file's tags and validation warnings.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/testing.h"

namespace metatest {

// exiftool's reading of the groups our records write, "[Group] Tag" to its value (-n: numbers
// unconverted). -a keeps the tags that two groups share.
inline std::map<std::string, std::string> ExiftoolTags(const std::string& path) {
  const auto r = vltest::Run("exiftool -a -G1 -s -n -IPTC:all -XMP:all -EXIF:all -Photoshop:all " + vltest::Quote(path),
                             false);
  EXPECT_EQ(r.status, 0) << r.output;
  std::map<std::string, std::string> tags;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    const size_t close = line.find(']'), colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
    std::string tag = line.substr(close + 1, colon - close - 1);
    tag.erase(0, tag.find_first_not_of(' '));
    tag.erase(tag.find_last_not_of(' ') + 1);
    tags[line.substr(0, close + 1) + " " + tag] = line.substr(colon + 3);
  }
  return tags;
}

// The validation warnings exiftool reports for a file.
inline std::set<std::string> ValidationWarnings(const std::string& path) {
  const auto r = vltest::Run("exiftool -validate -warning -a -s3 " + vltest::Quote(path), false);
  std::set<std::string> warnings;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);)
    // The first line counts the warnings (or says OK); each warning follows on a line of its own.
    if (!line.empty() && line != "OK" && line.find("Warning") == std::string::npos) warnings.insert(line);
  return warnings;
}

// A file made by ImageMagick (`convert` with the arguments given, then the file) and given its
// metadata by exiftool (one argument a line; none when empty).
inline std::string ToolMadeFile(const vltest::TempDir& dir, const std::string& name, const std::string& convertArgs,
                                const std::string& exiftoolArgs) {
  const std::string path = dir.file(name), args = dir.file(name + ".args");
  EXPECT_EQ(vltest::Run("convert " + convertArgs + " " + vltest::Quote(path)).status, 0);
  if (exiftoolArgs.empty()) return path;
  vltest::WriteBytes(args, vltest::BytesOf(exiftoolArgs));
  const auto made =
      vltest::Run("exiftool -q -overwrite_original -@ " + vltest::Quote(args) + " " + vltest::Quote(path));
  EXPECT_EQ(made.status, 0) << made.output;
  return path;
}

// A small JPEG made by ImageMagick and given its metadata by exiftool.
inline std::string ToolMadeJpeg(const vltest::TempDir& dir, const std::string& name, const std::string& exiftoolArgs) {
  return ToolMadeFile(dir, name, "-size 48x32 gradient:navy-orange", exiftoolArgs);
}

}  // namespace metatest
