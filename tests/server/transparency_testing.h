// What the transparency tests of the object share: pictures made by Pillow in the test, and what
// ImageMagick and gifsicle read of a file, its alpha above all.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vltest::transparency {

inline const char* const kPython = "/usr/bin/python3";

inline void RunOk(const std::string& command) {
  const auto r = Run(command);
  ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
}

// Runs a Pillow script with the folder as its one argument.
inline void Pillow(const TempDir& dir, const std::string& script) {
  const std::string path = dir.file("make.py");
  WriteBytes(path, BytesOf(script));
  RunOk(std::string(kPython) + " " + Quote(path) + " " + Quote(dir.path().string()));
}

// One byte a pixel as ImageMagick reads the image (after the options given): its alpha, or its
// colours (rgb, three bytes a pixel).
inline std::string Magick(const std::string& image, const std::string& what) {
  const auto r = Run(
      "convert " + Quote(image) + " " + what + " -depth 8 " + (what.ends_with("-alpha extract") ? "gray:-" : "rgb:-"),
      false);
  EXPECT_EQ(r.status, 0) << image;
  return r.output;
}
inline std::string AlphaOf(const std::string& image) { return Magick(image, "-alpha extract"); }

// The number of fully clear pixels of an alpha.
inline size_t Clear(const std::string& alpha) { return size_t(std::count(alpha.begin(), alpha.end(), '\0')); }

// Nothing when two alphas are the same; else how they differ, in a few words: how many pixels,
// the first of them, and how many fully clear pixels each has.
inline std::string AlphaDifference(const std::string& actual, const std::string& expected) {
  if (actual == expected) return {};
  if (actual.size() != expected.size())
    return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size());
  size_t count = 0, first = actual.size();
  for (size_t p = 0; p < actual.size(); ++p)
    if (actual[p] != expected[p]) {
      ++count;
      first = std::min(first, p);
    }
  return std::to_string(count) + " pixels differ, the first at " + std::to_string(first) + " (" +
         std::to_string(uint8_t(actual[first])) + " for " + std::to_string(uint8_t(expected[first])) + "); " +
         std::to_string(Clear(actual)) + " clear for " + std::to_string(Clear(expected));
}

// The transparent index gifsicle reads in the first image, -1 when it has none.
inline int GifsicleTransparentIndex(const std::string& gif) {
  const auto r = Run("gifsicle --info " + Quote(gif));
  EXPECT_EQ(r.status, 0) << r.output;
  const size_t at = r.output.find("transparent ");
  return at == std::string::npos ? -1 : std::atoi(r.output.c_str() + at + 12);
}

inline void Read(ManageFixture& t, const std::string& file) {
  ASSERT_EQ(t.call(u"ReadFile", {vl::com::Variant::String(vl::W(file))}).hr, vl::com::S_OK) << file;
}
inline void Write(ManageFixture& t, const std::string& file) {
  ASSERT_EQ(t.call(u"WriteFile", {vl::com::Variant::String(vl::W(file))}).hr, vl::com::S_OK) << file;
}

}  // namespace vltest::transparency
