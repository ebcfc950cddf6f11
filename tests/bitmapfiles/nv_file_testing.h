// Helpers the tests of the general-purpose bitmap's roads share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bitmapfiles/nv_bitmap_file.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "tests/support/testing.h"

namespace vltest {

// The message of what the call raises, or empty when it raises nothing; `kind` receives the
// exception's class name.
inline std::u16string RaisedBy(const std::function<void()>& call, std::string* kind = nullptr) {
  try {
    call();
  } catch (const vl::EFOpenError& e) {
    if (kind) *kind = "EFOpenError";
    return e.Message();
  } catch (const vl::EInvalidFormat& e) {
    if (kind) *kind = "EInvalidFormat";
    return e.Message();
  } catch (const vl::EInvalidGraphic& e) {
    if (kind) *kind = "EInvalidGraphic";
    return e.Message();
  } catch (const vl::Exception& e) {
    if (kind) *kind = "Exception";
    return e.Message();
  }
  return {};
}

// Every pixel of a bitmap as red, green, blue bytes, rows from the top.
inline std::vector<uint8_t> RGBOf(const vl::TBitmap& b) {
  std::vector<uint8_t> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const vl::TColor c = b.PixelColor(x, y);
      out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    }
  return out;
}

// A 24-bit test picture of w x h with a different colour in every pixel.
inline void FillPicture(vl::TnvBitmapFile& b, int w, int h) {
  b.SetPixelFormat(vl::pf24bit);
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixelColor(x, y, vl::TColor(((x * 40) & 0xFF) | (((y * 60) & 0xFF) << 8) | (((x * 20 + y * 30) & 0xFF) << 16)));
  b.InitColorFormat();
}

// An alpha channel over a 2 x 1 image: the left pixel opaque, the right one fully clear.
inline void ClearRightPixel(vl::TnvBitmapFile& b) {
  vl::TAlpha& a = b.Alpha();
  a.SetWidth(2);
  a.SetHeight(1);
  a.AlphaChannel().ScanLine(0)[0] = 255;
  a.AlphaChannel().ScanLine(0)[1] = 0;
  a.SetTransparencyType(vl::ttAlpha);
}

// ImageMagick's reading of a file as red, green, blue bytes (frame or page 0).
inline std::vector<uint8_t> MagickRGB(const std::string& path) {
  const CommandResult r = Run("convert " + Quote(path + "[0]") + " -depth 8 rgb:-", false);
  EXPECT_EQ(r.status, 0) << r.output;
  return {r.output.begin(), r.output.end()};
}

// identify's answer for a file in the given format (e.g. "%m %w %h").
inline std::string Identify(const std::string& path, const std::string& format) {
  const CommandResult r = Run("identify -format " + Quote(format) + " " + Quote(path + "[0]"), false);
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

}  // namespace vltest
