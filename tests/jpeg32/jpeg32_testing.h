// Helpers the tests of the 32-bit JPEG class share: reading and saving through the class, and a
// picture with one value in each metadata record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg32/jpeg32_messages.h"
#include "jpeg32/vl_jpeg32.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/platform/graphics/jpeg_testing.h"
#include "tests/support/round_trip_testing.h"

namespace jpeg32test {

using jpegtest::Bytes;

inline void Read(vl::jpeg32::TvlJpeg& j, const Bytes& bytes) {
  vl::TMemoryStream s(bytes);
  j.LoadFromStream(s);
}

// Saving as the object's writers do: the bytes compressed for it are kept.
inline Bytes Save(vl::jpeg32::TvlJpeg& j) {
  vl::TMemoryStream s;
  j.SaveToStream(s);
  EXPECT_EQ(s.Position(), 0);
  return s.Bytes();
}

// The bytes the object holds (empty when none).
inline Bytes Held(const vl::jpeg32::TvlJpeg& j) { return j.ImageData() ? j.ImageData()->Bytes() : Bytes(); }

// The decoded image, handed over as the object's readers take it.
inline vl::TBitmap Decoded(vl::jpeg32::TvlJpeg& j) {
  vl::TBitmap b;
  j.AssignTo(b);
  return b;
}

// A picture with a value in each of the IPTC, EXIF and XMP records.
inline void FillRecords(vl::jpeg32::TvlJpeg& j, int width = 32, int height = 24) {
  j.Assign(jpegtest::Picture(width, height));
  j.FileInfo.HasFileInfo = true;
  j.FileInfo.Headline = u"headline";
  j.Exif.SetValue(u"Artist", u"artist");
  j.XMP.IPTCTitle = u"title";
}

// The payloads of the segments with this marker, before the first scan, in order.
inline std::vector<Bytes> PayloadsOf(const Bytes& b, uint8_t marker) {
  std::vector<Bytes> out;
  for (const jpegtest::Marker& m : jpegtest::Markers(b))
    if (m.marker == marker) out.push_back(m.payload);
  return out;
}

inline bool StartsWith(const Bytes& b, const std::string& prefix) {
  return b.size() >= prefix.size() && std::memcmp(b.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace jpeg32test

// The class under test beside the 64-bit class of the same name, and the names of its unit.
using Jpeg32 = vl::jpeg32::TvlJpeg;
namespace msg32 = vl::jpeg32::msg;
using vl::jpeg32::jsEighth;
using vl::jpeg32::jsFullSize;
using vl::jpeg32::jsHalf;
using vl::jpeg32::jsQuarter;
using vl::jpeg32::psEnding;
using vl::jpeg32::psRunning;
using vl::jpeg32::psStarting;
using vl::jpeg32::TJPEGScale;
using vl::jpeg32::TProgressStage;
