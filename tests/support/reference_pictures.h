// Reference pictures for drawings that have no exact oracle (text above all): made once by our
// own code, looked at by eye, committed as small BMP files under tests/data/, and compared with
// a tolerance, so that a glyph rasterised a little differently by another FreeType release still
// passes while a misplaced line, a lost glyph or a wrong colour does not.
//
// Run a test program with VELMORA_WRITE_REFERENCES=1 to write the pictures afresh instead of
// comparing; look at every one before committing it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"
#include "tests/support/testing.h"

namespace vltest {

inline ::testing::AssertionResult MatchesReference(const vl::TBitmap& drawn, const std::string& relative,
                                                   double maxDifferentShare = 0.01) {
  const std::string path = DataPath(relative);
  const char* write = std::getenv("VELMORA_WRITE_REFERENCES");
  if (write && std::strcmp(write, "1") == 0) {
    vl::TBitmap copy(drawn);
    copy.SetPixelFormat(vl::pf24bit);
    copy.SaveToFile(vl::W(path));
    return ::testing::AssertionSuccess() << "written " << path;
  }
  vl::TBitmap reference;
  try {
    reference.LoadFromFile(vl::W(path));
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "cannot read " << path << ": " << e.what();
  }
  if (reference.Width() != drawn.Width() || reference.Height() != drawn.Height())
    return ::testing::AssertionFailure() << "size " << drawn.Width() << "x" << drawn.Height() << ", reference "
                                         << reference.Width() << "x" << reference.Height();
  // A pixel differs when a channel is off by more than a fifth of its range.
  int64_t differ = 0;
  for (int y = 0; y < drawn.Height(); ++y)
    for (int x = 0; x < drawn.Width(); ++x) {
      const vl::TColor a = drawn.PixelColor(x, y), b = reference.PixelColor(x, y);
      const int d = std::max({std::abs(int(vl::GetRValue(a)) - int(vl::GetRValue(b))),
                              std::abs(int(vl::GetGValue(a)) - int(vl::GetGValue(b))),
                              std::abs(int(vl::GetBValue(a)) - int(vl::GetBValue(b)))});
      differ += d > 51;
    }
  const int64_t allowed = int64_t(maxDifferentShare * double(drawn.Width()) * double(drawn.Height()));
  if (differ > allowed)
    return ::testing::AssertionFailure() << differ << " pixels differ from " << relative << " (at most " << allowed
                                         << " may)";
  return ::testing::AssertionSuccess();
}

}  // namespace vltest
