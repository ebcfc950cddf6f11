// Images put into the Manage object directly, for the tests of the colour, geometry and palette
// members.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "imageprocs/transparency/alpha.h"
#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"
#include "server/manage.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/com_testing.h"

namespace vl::server::testing {

using com::Variant;

// A bitmap whose pixel (x, y) is colour(x, y).
inline TBitmap Picture(int width, int height, const std::function<TColor(int, int)>& colour,
                       TPixelFormat pf = pf24bit) {
  TBitmap b(width, height, pf);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixelColor(x, y, colour(x, y));
  return b;
}

// Every pixel of a little test card differs from its neighbours.
inline TColor Card(int x, int y) {
  return RGBColor(uint8_t(x * 37 + y * 11), uint8_t(x * 5 + y * 53), uint8_t(x * y * 7 + 90));
}

// The Manage fixture with images put into the object directly, and calls that must succeed.
struct ImageMembers : vltest::ManageFixture {
  // The image as a read leaves it: ColorDepth in step with the pixel format.
  void Load(TBitmap image) {
    m().ReplaceImage(std::move(image));
    m().UpdateColourDepth();
  }
  const TBitmap& Image() { return *m().bmpMemory; }
  // An alpha channel of the image's size, opaque but for one fully transparent pixel.
  void GiveAlpha(int x, int y) {
    m().bmpMemory.EditAlpha().AlphaChannel() = GreyChannel(Image().Width(), Image().Height(), 255);
    m().bmpMemory.EditAlpha().SetAlphaPixel(x, y, 0);
    m().bmpMemory.EditAlpha().SetTransparencyType(ttAlpha);
  }

  vltest::CallResult Call(const char16_t* name, std::vector<Variant> args = {}) {
    return vltest::Method(object.get(), name, std::move(args));
  }
  // Calls a method that must succeed.
  Variant Do(const char16_t* name, std::vector<Variant> args = {}) {
    vltest::CallResult r = Call(name, std::move(args));
    EXPECT_EQ(r.hr, com::S_OK) << U8(name) << ": " << U8(r.description);
    return r.value;
  }
  Variant Get(const char16_t* name, std::vector<Variant> index = {}) {
    vltest::CallResult r = vltest::Get(object.get(), name, std::move(index));
    EXPECT_EQ(r.hr, com::S_OK) << U8(name) << ": " << U8(r.description);
    return r.value;
  }
  void Put(const char16_t* name, Variant value, std::vector<Variant> index = {}) {
    vltest::CallResult r = vltest::Put(object.get(), name, std::move(value), std::move(index));
    EXPECT_EQ(r.hr, com::S_OK) << U8(name) << ": " << U8(r.description);
  }
  // The error text a failing call gives the script.
  std::u16string Failure(const vltest::CallResult& r) {
    EXPECT_EQ(r.scode, com::E_UNEXPECTED);
    return r.description;
  }
  int32_t Int(const Variant& v) {
    int32_t i = 0;
    EXPECT_EQ(com::VariantToInt32(v.get(), i), com::S_OK);
    return i;
  }
  std::u16string Text(const Variant& v) { return vltest::Text(v); }
};

}  // namespace vl::server::testing
