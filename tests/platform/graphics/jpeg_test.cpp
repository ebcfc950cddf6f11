// The platform JPEG image over libjpeg-turbo: coding round trips in every setting, CMYK decoding,
// the lazy data/bitmap pair, and damaged or hostile input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/graphics/jpeg/jpeg_codec.h"
#include "platform/graphics/jpeg/jpeg_image.h"
#include "platform/graphics/stretch.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/platform/graphics/jpeg_testing.h"
#include "tests/support/round_trip_testing.h"

using namespace vl;
using Bytes = std::vector<uint8_t>;

namespace {

TJPEGImage Coder(const TBitmap& b, int quality = 90, bool grey = false, bool progressive = false) {
  TJPEGImage j;
  j.Assign(b);
  j.SetCompressionQuality(quality);
  j.SetGrayscale(grey);
  j.SetProgressiveEncoding(progressive);
  return j;
}

Bytes Encode(const TBitmap& b, int quality = 90, bool grey = false, bool progressive = false) {
  TMemoryStream s;
  Coder(b, quality, grey, progressive).SaveToStream(s);
  return s.Bytes();
}

// The grey a colour is coded as: the luminance of its channels, rounded.
TBitmap GreyOf(const TBitmap& source) {
  TBitmap grey(source);
  for (int y = 0; y < grey.Height(); ++y)
    for (int x = 0; x < grey.Width(); ++x) {
      const TColor c = source.PixelColor(x, y);
      const uint8_t l = uint8_t((GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114 + 500) / 1000);
      grey.SetPixelColor(x, y, RGBColor(l, l, l));
    }
  return grey;
}

TJPEGImage Load(const Bytes& bytes) {
  TJPEGImage j;
  TMemoryStream s(bytes);
  j.LoadFromStream(s);
  return j;
}

// Offset of the first marker FF m, segment by segment from SOI; npos when none comes before SOS.
size_t FindMarker(const Bytes& b, uint8_t marker) {
  size_t p = 2;
  while (p + 4 <= b.size() && b[p] == 0xFF) {
    if (b[p + 1] == marker) return p;
    if (b[p + 1] == 0xDA) break;
    p += 2 + ((b[p + 2] << 8) | b[p + 3]);
  }
  return std::string::npos;
}

}  // namespace

struct CodingCase {
  const char* name;
  int quality;
  bool grey;
  bool progressive;
  double meanTolerance;
};

class JpegCoding : public ::testing::TestWithParam<CodingCase> {};

TEST_P(JpegCoding, RoundTripKeepsSizeSettingsAndPixels) {
  const CodingCase& k = GetParam();
  const TBitmap source = vltest::SmoothBitmap(67, 45);
  TJPEGImage j;
  const Bytes bytes = vltest::RoundTrip(Coder(source, k.quality, k.grey, k.progressive), j,
                                        k.grey ? GreyOf(source) : source,
                                        vltest::Within(k.meanTolerance, k.grey ? pf8bit : pf24bit));
  ASSERT_GT(bytes.size(), 20u);
  // SOI, then the 18-byte JFIF APP0 whose units byte stands at offset 13.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  EXPECT_EQ(bytes[2], 0xFF);
  EXPECT_EQ(bytes[3], 0xE0);
  EXPECT_EQ((bytes[4] << 8) | bytes[5], 16);
  EXPECT_EQ(std::memcmp(&bytes[6], "JFIF", 5), 0);

  EXPECT_EQ(j.Width(), 67);
  EXPECT_EQ(j.Height(), 45);
  EXPECT_EQ(j.Grayscale(), k.grey);
  EXPECT_EQ(j.ProgressiveEncoding(), k.progressive);
  if (k.grey) {
    const TBitmap& decoded = j.Bitmap();
    ASSERT_EQ(decoded.PixelFormat(), pf8bit);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(decoded.Palette()[size_t(i)], RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i)));
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, JpegCoding,
                         ::testing::Values(CodingCase{"q90", 90, false, false, 3},
                                           CodingCase{"q100", 100, false, false, 2},
                                           CodingCase{"grey", 95, true, false, 1.5},
                                           CodingCase{"progressive", 100, false, true, 2},
                                           CodingCase{"greyProgressive", 95, true, true, 1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegImage, QualityChangesTheDataOfAnAssignedBitmapOnly) {
  const TBitmap source = vltest::SmoothBitmap(64, 64);
  const Bytes q20 = Encode(source, 20), q95 = Encode(source, 95);
  EXPECT_LT(q20.size(), q95.size());

  // Data read from a stream is written back exactly as read, whatever the settings say.
  TJPEGImage j = Load(q95);
  j.SetCompressionQuality(20);
  TMemoryStream out;
  j.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), q95);
  // Compress makes it anew with them.
  j.Compress();
  EXPECT_LT(j.Data().size(), q95.size());
}

TEST(JpegImage, EveryPixelFormatEncodes) {
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(int(pf));
    // Flat 8 x 8 blocks of every colour the format has, which JPEG keeps well.
    const TBitmap pattern = vltest::PatternBitmap(5, 4, pf);
    TBitmap source(40, 32, pf);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 40; ++x) source.SetPixelColor(x, y, pattern.PixelColor(x / 8, y / 8));
    TJPEGImage j;
    vltest::RoundTrip(Coder(source, 100), j, source, vltest::Within(16, pf24bit));  // chroma is shared by 2 x 2 pixels
  }
}

TEST(JpegImage, GreyEncodingOfAGreyBitmapAndGreyDecodingOfAColourFile) {
  TBitmap grey(32, 32, pf8bit);
  std::vector<TRGBQuad> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[size_t(i)] = RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i));
  grey.SetColorTable(ramp);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) grey.ScanLine(y)[x] = uint8_t(x * 8);
  TJPEGImage fromGrey = Load(Encode(grey, 100, true));
  EXPECT_TRUE(fromGrey.Grayscale());
  EXPECT_TRUE(vltest::NearBitmap(fromGrey.Bitmap(), grey, 2));

  TJPEGImage colour = Load(Encode(vltest::SmoothBitmap(32, 32), 100));
  EXPECT_EQ(colour.Bitmap().PixelFormat(), pf24bit);
  colour.SetGrayscale(true);
  EXPECT_EQ(colour.Bitmap().PixelFormat(), pf8bit);
}

TEST(JpegImage, FastDecodingStaysCloseAndEightBitOutputHasAPalette) {
  const Bytes bytes = Encode(vltest::SmoothBitmap(80, 60), 95);
  TJPEGImage accurate = Load(bytes), fast = Load(bytes), eight = Load(bytes);
  fast.SetPerformance(jpBestSpeed);
  EXPECT_LT(vltest::MeanDifference(fast.Bitmap(), accurate.Bitmap()), 2);
  eight.SetPixelFormat(jf8Bit);
  EXPECT_EQ(eight.Bitmap().PixelFormat(), pf8bit);
  EXPECT_LT(vltest::MeanDifference(eight.Bitmap(), accurate.Bitmap()), 12);
}

struct CmykCase {
  const char* name;
  uint8_t stored[4];
  bool adobe;
  TColor expected;
};

class JpegCmyk : public ::testing::TestWithParam<CmykCase> {};

TEST_P(JpegCmyk, DecodesToRgb) {
  const CmykCase& k = GetParam();
  TJPEGImage j = Load(vltest::EncodeCMYK(16, 16, k.stored, k.adobe));
  const TBitmap& b = j.Bitmap();
  ASSERT_EQ(b.PixelFormat(), pf24bit);
  TBitmap expected(16, 16, pf24bit);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) expected.SetPixelColor(x, y, k.expected);
  EXPECT_TRUE(vltest::NearBitmap(b, expected, 3));
}

INSTANTIATE_TEST_SUITE_P(
    Inks, JpegCmyk,
    ::testing::Values(CmykCase{"plainRed", {0, 255, 255, 0}, false, RGBColor(255, 0, 0)},
                      CmykCase{"plainHalfBlack", {0, 0, 0, 128}, false, RGBColor(127, 127, 127)},
                      CmykCase{"adobeRed", {255, 0, 0, 255}, true, RGBColor(255, 0, 0)},
                      CmykCase{"adobeCyanOnHalfBlack", {0, 255, 255, 128}, true, RGBColor(0, 128, 128)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegImage, CmykDecodesToGreyOnRequest) {
  const uint8_t red[4] = {0, 255, 255, 0};
  TJPEGImage j = Load(vltest::EncodeCMYK(8, 8, red, false));
  j.SetGrayscale(true);
  ASSERT_EQ(j.Bitmap().PixelFormat(), pf8bit);
  EXPECT_NEAR(int(GetRValue(j.Bitmap().PixelColor(3, 3))), 76, 3);
}

TEST(JpegImage, AssignCopiesBetweenJpegImagesAndToBitmaps) {
  const TBitmap source = vltest::SmoothBitmap(20, 10);
  TJPEGImage a;
  a.Assign(source);
  a.SetCompressionQuality(100);
  TJPEGImage b;
  b.Assign(a);
  EXPECT_EQ(b.CompressionQuality(), 100);
  TBitmap out;
  b.AssignTo(out);
  EXPECT_TRUE(vltest::SameBitmap(out, source));  // still the assigned pixels, not a decode

  TJPEGImage loaded = Load(Encode(source, 100));
  TBitmap released = loaded.ReleaseBitmap();
  EXPECT_LT(vltest::MeanDifference(released, source), 5);
  EXPECT_TRUE(vltest::SameBitmap(loaded.Bitmap(), released));  // decoded again on demand
}

TEST(JpegImage, EmptyImageWritesNothing) {
  TJPEGImage j;
  TMemoryStream s;
  j.SaveToStream(s);
  EXPECT_EQ(s.Size(), 0);
  j.Assign(TBitmap());
  j.SaveToStream(s);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_TRUE(j.Empty());
}

TEST(JpegImage, WhatAConstUseMakesIsNotKept) {
  const TBitmap source = vltest::SmoothBitmap(20, 10);
  TJPEGImage assigned;
  assigned.Assign(source);
  // Written through the graphic base: the same bytes, and the data is not kept.
  TMemoryStream viaBase;
  static_cast<const TGraphic&>(assigned).SaveToStream(viaBase);
  EXPECT_TRUE(assigned.Data().empty());
  TMemoryStream own;
  assigned.SaveToStream(own);
  EXPECT_EQ(own.Bytes(), viaBase.Bytes());
  EXPECT_EQ(Bytes(assigned.Data().begin(), assigned.Data().end()), own.Bytes());

  // A loaded image read through a const reference is decoded for the read alone, and the same
  // pixels as its own decode give.
  TJPEGImage loaded = Load(own.Bytes());
  TBitmap scratch, viaAssign;
  const TBitmap& pixels = std::as_const(loaded).PixelsFor(scratch);
  EXPECT_EQ(&pixels, &scratch);
  std::as_const(loaded).AssignTo(viaAssign);
  EXPECT_TRUE(vltest::SameBitmap(viaAssign, scratch));
  EXPECT_TRUE(vltest::SameBitmap(loaded.Bitmap(), scratch));
  TBitmap unused;
  EXPECT_EQ(&std::as_const(loaded).PixelsFor(unused), &loaded.Bitmap());  // now kept
}

TEST(JpegImage, BadInputFailsAndLeavesTheImageWhole) {
  const Bytes good = Encode(vltest::SmoothBitmap(12, 9), 90);
  struct Bad {
    const char* name;
    Bytes bytes;
    const char16_t* message;  // nullptr: libjpeg's own text
  };
  const std::vector<Bad> cases = {
      {"empty", {}, nullptr},
      {"notJpeg", {'B', 'M', 0, 0, 0, 0}, nullptr},
      {"headerOnly", Bytes(good.begin(), good.begin() + 30), nullptr},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    TJPEGImage j = Load(good);
    TMemoryStream s(c.bytes);
    try {
      j.LoadFromStream(s);
      ADD_FAILURE() << "no error";
    } catch (const EJPEG& e) {
      if (c.message) {
        EXPECT_EQ(e.Message(), c.message);
      }
      EXPECT_FALSE(e.Message().empty());
    }
    EXPECT_EQ(j.Width(), 12);
    EXPECT_EQ(j.Bitmap().Height(), 9);
  }

  TJPEGImage j;
  TMemoryStream s(good);
  EXPECT_THROW(j.ReadData(s, int64_t(good.size()) + 1), EReadError);
}

// The header tells the size the file claims (what a size probe and a metadata read want); the
// caps hold when the image is decoded.
TEST(JpegImage, AFrameBeyondTheCapsLoadsItsSizeAndRefusesToDecode) {
  Bytes bigFrame = Encode(vltest::SmoothBitmap(12, 9), 90);
  const size_t sof = FindMarker(bigFrame, 0xC0);
  ASSERT_NE(sof, std::string::npos);
  // Height and width of 60,000: 3.6e9 pixels, far beyond the cap.
  bigFrame[sof + 5] = 0xEA;
  bigFrame[sof + 6] = 0x60;
  bigFrame[sof + 7] = 0xEA;
  bigFrame[sof + 8] = 0x60;
  TJPEGImage j;
  TMemoryStream s(bigFrame);
  j.LoadFromStream(s);
  EXPECT_EQ(j.Width(), 60000);
  EXPECT_EQ(j.Height(), 60000);
  try {
    j.Bitmap();
    ADD_FAILURE() << "decoded";
  } catch (const EJPEG& e) {
    EXPECT_EQ(e.Message(), msg::kJpegTooLarge);
  }
}

TEST(JpegImage, TruncatedScanDecodesAsFarAsItGoes) {
  const TBitmap source = vltest::SmoothBitmap(64, 64);
  Bytes bytes = Encode(source, 90);
  bytes.resize(bytes.size() * 2 / 3);
  TJPEGImage j = Load(bytes);
  const TBitmap& b = j.Bitmap();
  ASSERT_EQ(b.Height(), 64);
  // The top rows are whole.
  TBitmap top(64, 8, pf24bit), want(64, 8, pf24bit);
  BlockCopy(top, 0, 0, b);
  BlockCopy(want, 0, 0, source);
  EXPECT_LT(vltest::MeanDifference(top, want), 3);
}

// The file with its frame claiming another size.
Bytes WithFrameSize(Bytes bytes, uint16_t width, uint16_t height) {
  size_t sof = FindMarker(bytes, 0xC0);
  if (sof == std::string::npos) sof = FindMarker(bytes, 0xC2);
  EXPECT_NE(sof, std::string::npos);
  bytes[sof + 5] = uint8_t(height >> 8);
  bytes[sof + 6] = uint8_t(height);
  bytes[sof + 7] = uint8_t(width >> 8);
  bytes[sof + 8] = uint8_t(width);
  return bytes;
}

// Small files whose frame claims 16384 x 16384 pixels (decoded, 805 MB and two seconds): their
// scan data cannot hold a bit for each 8 x 8 block of that.
TEST(JpegImage, SmallFilesThatClaimAHugeImageAreRefusedBeforeDecoding) {
  const TBitmap picture = vltest::SmoothBitmap(64, 64);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"baseline", WithFrameSize(Encode(picture, 95), 16384, 16384)},
      {"progressive", WithFrameSize(Encode(picture, 95, false, true), 16384, 16384)},
      {"grey", WithFrameSize(Encode(picture, 95, true), 16384, 16384)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(c.bytes.size(), 8000u);
    TJPEGImage j = Load(c.bytes);
    EXPECT_EQ(j.Width(), 16384);
    try {
      j.Bitmap();
      ADD_FAILURE() << "no error";
    } catch (const EJPEG& e) {
      EXPECT_EQ(e.Message(), msg::kJpegDataTooShort);
    }
  }
}

// A grey frame of 2048 x 1024 pixels has 32,768 blocks of 64 pixels, and needs 4,096 bytes of
// scan data, a bit a block; in colour at 4:2:0 it has 16,384 blocks more (two 1024 x 512 planes),
// 6,144 bytes. Up to 2^20 pixels a frame is decoded whatever its data.
TEST(JpegImage, ScanDataMustHoldABitForEveryBlockOfALargeImage) {
  const Bytes grey = Encode(vltest::SmoothBitmap(8, 8), 90, true);
  const Bytes colour = Encode(vltest::SmoothBitmap(16, 16), 90);
  struct Case {
    const Bytes* file;
    uint16_t width, height;
    size_t scanBytes;  // everything after the scan header
    bool decoded;
  } cases[] = {
      {&grey, 2048, 1024, 4095, false},   {&grey, 2048, 1024, 4096, true},  {&grey, 2048, 1024, 2048, false},
      {&grey, 1024, 1024, 1, true},       {&grey, 1025, 1024, 1, false},    {&colour, 2048, 1024, 6143, false},
      {&colour, 2048, 1024, 6144, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.file == &grey ? "grey " : "colour ") << c.width << " x " << c.height << ", "
                                    << c.scanBytes << " bytes");
    const Bytes& file = *c.file;
    const size_t sos = FindMarker(file, 0xDA);
    ASSERT_NE(sos, std::string::npos);
    const size_t scan = sos + 2 + ((file[sos + 2] << 8) | file[sos + 3]);
    Bytes bytes = WithFrameSize(Bytes(file.begin(), file.begin() + ptrdiff_t(scan)), c.width, c.height);
    bytes.resize(scan + c.scanBytes, 0);
    TJPEGImage j = Load(bytes);
    try {
      const TBitmap& b = j.Bitmap();
      EXPECT_TRUE(c.decoded);
      EXPECT_EQ(b.Width(), c.width);
      EXPECT_EQ(b.Height(), c.height);
    } catch (const EJPEG& e) {
      EXPECT_FALSE(c.decoded);
      EXPECT_EQ(e.Message(), msg::kJpegDataTooShort);
    }
  }
}

// The encoder reserves what the data is likely to take (half a byte a pixel at quality 90, and
// 64 KiB), not the size of the pixels, which a host process may not have to spare; data that
// takes more grows and comes out whole.
TEST(JpegImage, TheEncoderReservesWhatTheDataIsLikelyToTake) {
  const TBitmap smooth = vltest::SmoothBitmap(1000, 1000);
  TJPEGEncodeOptions options;
  options.Quality = 90;
  const std::vector<uint8_t> data = EncodeJPEG(smooth, options);
  EXPECT_LE(data.capacity(), 1000u * 1000u / 2 + 65536);
  EXPECT_LT(vltest::MeanDifference(DecodeJPEG(data, {}), smooth), 2);

  // Noise at quality 100 takes about two bytes a pixel.
  TBitmap noise(600, 600, pf24bit);
  uint32_t seed = 1;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 1800; ++x) noise.ScanLine(y)[x] = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
  options.Quality = 100;
  const std::vector<uint8_t> big = EncodeJPEG(noise, options);
  EXPECT_GT(big.size(), 600u * 600u * 3 / 2 + 65536);  // past the reservation for quality 100
  ASSERT_GE(big.size(), 2u);
  EXPECT_EQ(big[big.size() - 2], 0xFF);
  EXPECT_EQ(big.back(), 0xD9);  // the end of the image
  const TBitmap back = DecodeJPEG(big, {});
  EXPECT_EQ(back.Width(), 600);
  EXPECT_EQ(back.Height(), 600);
}

TEST(JpegImage, ProgressiveStreamWithThousandsOfScansIsRefused) {
  const Bytes bytes = Encode(vltest::SmoothBitmap(16, 16), 90, true, true);
  const size_t sos = FindMarker(bytes, 0xDA);
  ASSERT_NE(sos, std::string::npos);
  // The first scan (its header and its entropy-coded data up to the next marker), repeated.
  size_t end = sos + 2 + ((bytes[sos + 2] << 8) | bytes[sos + 3]);
  while (end + 1 < bytes.size() && !(bytes[end] == 0xFF && bytes[end + 1] != 0 && (bytes[end + 1] < 0xD0 || bytes[end + 1] > 0xD7)))
    ++end;
  Bytes hostile(bytes.begin(), bytes.begin() + ptrdiff_t(end));
  for (int i = 0; i < 600; ++i) hostile.insert(hostile.end(), bytes.begin() + ptrdiff_t(sos), bytes.begin() + ptrdiff_t(end));
  hostile.insert(hostile.end(), bytes.begin() + ptrdiff_t(end), bytes.end());
  TJPEGImage j = Load(hostile);
  try {
    j.Bitmap();
    FAIL() << "no error";
  } catch (const EJPEG& e) {
    EXPECT_EQ(e.Message(), msg::kJpegTooManyScans);
  }
}

TEST(JpegImage, BorrowedBitmapIsEncodedWithoutACopyAndCopiedWhenAssigned) {
  TBitmap source = vltest::SmoothBitmap(24, 16);
  TJPEGImage j;
  j.AssignBorrowed(source);
  EXPECT_EQ(&j.Bitmap(), &source);
  EXPECT_EQ(j.Width(), 24);
  j.SetCompressionQuality(100);
  TMemoryStream s;
  j.SaveToStream(s);
  EXPECT_LT(vltest::MeanDifference(Load(s.Bytes()).Bitmap(), source), 5);
  // A copy owns its pixels: it outlives the borrowed bitmap.
  TJPEGImage copy;
  copy.Assign(j);
  EXPECT_NE(&copy.Bitmap(), &source);
  EXPECT_TRUE(vltest::SameBitmap(copy.Bitmap(), source));
  // A new image ends the borrowing.
  j.Assign(TBitmap(3, 3));
  EXPECT_NE(&j.Bitmap(), &source);
}
