// What the transparency tests of the object share: pictures made by Pillow in the test, and what
// ImageMagick and gifsicle read of a file, its alpha above all.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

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

// ---- Pictures read as RGBA ------------------------------------------------------------------

// The size of the pictures the transparency tests make with Pillow.
inline constexpr int kW = 60, kH = 40;
inline constexpr size_t kPixels = size_t(kW) * kH;

// Four bytes a pixel, red, green, blue and alpha, as ImageMagick reads the file.
inline std::string Rgba(const std::string& image) {
  const auto r = Run("convert " + Quote(image) + " -depth 8 rgba:-", false);
  EXPECT_EQ(r.status, 0) << image;
  return r.output;
}

struct Pixel {
  uint8_t r, g, b, a;
  bool operator==(const Pixel&) const = default;
};
inline Pixel At(const std::string& rgba, int x, int y) {
  const size_t p = (size_t(y) * kW + size_t(x)) * 4;
  if (p + 4 > rgba.size()) return {0, 0, 0, 0};
  return {uint8_t(rgba[p]), uint8_t(rgba[p + 1]), uint8_t(rgba[p + 2]), uint8_t(rgba[p + 3])};
}
inline std::string Show(Pixel p) {
  return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," + std::to_string(p.a);
}

// The pixels of a read (of a kW x kH picture) that differ from what the check expects of (x, y),
// with the first of them; empty when there is none.
inline std::string Mismatches(const std::string& rgba, const std::function<bool(int, int, Pixel)>& ok) {
  if (rgba.size() != kPixels * 4) return "read " + std::to_string(rgba.size()) + " bytes";
  size_t count = 0;
  std::string first;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (!ok(x, y, At(rgba, x, y)) && count++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + Show(At(rgba, x, y));
  return count == 0 ? std::string() : std::to_string(count) + " pixels differ, the first " + first;
}

// ---- Driving the object ----------------------------------------------------------------------

inline void Do(ManageFixture& t, const std::u16string& member, std::vector<vl::com::Variant> args = {}) {
  ASSERT_EQ(t.call(member, std::move(args)).hr, vl::com::S_OK) << vl::U8(member);
}
// What a property reads, as text.
inline std::string Value(ManageFixture& t, const std::u16string& name, std::vector<vl::com::Variant> args = {}) {
  const auto r = t.get(name, std::move(args));
  EXPECT_EQ(r.hr, vl::com::S_OK) << vl::U8(name);
  return vl::U8(Text(r.value));
}
inline void PutPixel(ManageFixture& t, int x, int y, const std::u16string& colour) {
  ASSERT_EQ(Put(t.object.get(), u"Pixel", vl::com::Variant::String(colour),
                {vl::com::Variant::Int32(x), vl::com::Variant::Int32(y)})
                .hr,
            vl::com::S_OK);
}

inline void Read(ManageFixture& t, const std::string& file) {
  ASSERT_EQ(t.call(u"ReadFile", {vl::com::Variant::String(vl::W(file))}).hr, vl::com::S_OK) << file;
}
inline void Write(ManageFixture& t, const std::string& file) {
  ASSERT_EQ(t.call(u"WriteFile", {vl::com::Variant::String(vl::W(file))}).hr, vl::com::S_OK) << file;
}

}  // namespace vltest::transparency
