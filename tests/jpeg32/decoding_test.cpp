// Decoding through the class's own binding to the codec: CMYK conversion, the resolution of the
// decoded bitmap, the codec's errors, the caps, progress and its abort, and scan-by-scan display.
#include <gtest/gtest.h>

#include <jerror.h>

#include "imageprocs/bmpimage.h"
#include "jpeg32/codec_binding.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_messages.h"
#include "tests/jpeg32/jpeg32_testing.h"

using namespace vl;
using namespace jpeg32test;

namespace {

WideString CodecError(int code) { return WideString(msg32::kJpegError) + IntToStr(code); }

// A fake clock: every look at it is 600 ms after the last one, so every progress call reports.
uint32_t FastClock() {
  static uint32_t now = 0;
  return now += 600;
}

struct ProgressLog {
  struct Entry {
    TProgressStage stage;
    int percent;
    bool redraw;
    TRect rect;
  };
  std::vector<Entry> entries;
};

}  // namespace

TEST(Jpeg32Decode, CmykSamplesBecomeColours) {
  // The codec hands over Adobe's inverted inks (255 = no ink); each of C, M and Y gives
  // 255 - Round(x / 255 x (255 - K) + K) for red, green and blue.
  struct Case {
    uint8_t cmyk[4];
    uint8_t blue, green, red;
  };
  for (const Case& c : {
           Case{{255, 255, 255, 255}, 255, 255, 255},  // no ink: white
           Case{{0, 255, 255, 255}, 255, 255, 0},      // full cyan
           Case{{255, 255, 255, 0}, 0, 0, 0},          // full black
           // C 127, M 191, Y 223, K 55: 255 - Round(154.61), 255 - Round(204.80), 255 - Round(229.90)
           Case{{128, 64, 32, 200}, 25, 50, 100},
           // C 255, M 0, Y 0, K 128: cyan over half black gives red 0, green and blue 127
           Case{{0, 255, 255, 127}, 127, 127, 0},
       }) {
    uint8_t bgr[3];
    vl::jpeg32::JpegCMYKToRGB(c.cmyk, bgr, 1);
    EXPECT_EQ(bgr[0], c.blue) << int(c.cmyk[0]) << "," << int(c.cmyk[3]);
    EXPECT_EQ(bgr[1], c.green);
    EXPECT_EQ(bgr[2], c.red);
  }
}

TEST(Jpeg32Decode, CmykFilesDecodeTo24Bits) {
  const uint8_t cyan[4] = {0, 255, 255, 255};
  Jpeg32 j;
  Read(j, vltest::EncodeCMYK(16, 16, cyan, true));
  EXPECT_EQ(j.ColorSpace(), jcsCMYK);
  EXPECT_TRUE(j.WasCMYK());
  const TBitmap b = Decoded(j);
  ASSERT_EQ(b.PixelFormat(), pf24bit);
  const TColor c = b.PixelColor(7, 7);
  EXPECT_LE(GetRValue(c), 1);
  EXPECT_GE(GetGValue(c), 254);
  EXPECT_GE(GetBValue(c), 254);

  // Grey output is a conversion the codec does not offer for CMYK.
  Jpeg32 grey;
  grey.SetGrayscale(true);
  Read(grey, vltest::EncodeCMYK(16, 16, cyan, true));
  try {
    grey.DIBNeeded();
    FAIL() << "no error";
  } catch (const EJPEG& e) {
    EXPECT_EQ(e.Message(), CodecError(JERR_CONVERSION_NOTIMPL));
  }
}

TEST(Jpeg32Decode, BitmapResolutionComesFromTheJfifDensity) {
  struct Case {
    uint8_t unit;
    uint16_t density;
    uint32_t pelsPerMetre;
  };
  // Dots per inch times 39.37007874, rounded; dots per centimetre times 100; other units none.
  for (const Case& c : {Case{1, 72, 2835}, Case{1, 300, 11811}, Case{2, 100, 10000}, Case{0, 300, 0}, Case{3, 300, 0}}) {
    Jpeg32 j;
    Read(j, jpegtest::Replacing(jpegtest::Encoded(16, 8), {jpegtest::App0(c.unit, c.density, c.density)}));
    TBMPImage b;
    j.AssignTo(b);
    EXPECT_EQ(b.XPelsPerMeter(), c.pelsPerMetre) << int(c.unit) << " " << c.density;
    EXPECT_EQ(b.YPelsPerMeter(), c.pelsPerMetre);
  }
}

TEST(Jpeg32Decode, HeaderTheCodecCannotReadIsItsError) {
  struct Case {
    const char* what;
    Bytes data;
    int code;
  };
  const Bytes good = jpegtest::Encoded(16, 8);
  for (const Case& c : {Case{"no start of image", {0x00, 0x01, 0x02, 0x03}, JERR_NO_SOI},
                        Case{"no image", {0xFF, 0xD8, 0xFF, 0xD9}, JERR_NO_IMAGE}}) {
    Jpeg32 j;
    try {
      Read(j, c.data);
      FAIL() << c.what;
    } catch (const EJPEG& e) {
      EXPECT_EQ(e.Message(), CodecError(c.code)) << c.what;
    }
    // The object holds the bytes it could not read, and no picture; it reads the next file.
    EXPECT_EQ(Held(j), c.data);
    EXPECT_THROW(j.DIBNeeded(), EJPEG);
    Read(j, good);
    EXPECT_EQ(Decoded(j).Width(), 16);
  }
}

TEST(Jpeg32Decode, LargeClaimsOfSmallFilesAreRefusedBeforeAnythingIsAllocated) {
  struct Case {
    uint16_t side;
    const char16_t* message;
  };
  // A frame header claiming a square of this side in a file of a few hundred bytes: beyond the
  // caps, or beyond what its data can reach.
  for (const Case& c : {Case{60000, vl::msg::kJpegTooLarge}, Case{2000, vl::msg::kJpegDataTooShort}}) {
    Bytes file = jpegtest::Encoded(16, 16);
    for (size_t i = 2; i + 9 < file.size(); ++i)
      if (file[i] == 0xFF && file[i + 1] == 0xC0) {
        file[i + 5] = uint8_t(c.side >> 8);
        file[i + 6] = uint8_t(c.side);
        file[i + 7] = uint8_t(c.side >> 8);
        file[i + 8] = uint8_t(c.side);
        break;
      }
    Jpeg32 j;
    Read(j, file);
    EXPECT_EQ(j.Width(), c.side);
    try {
      j.DIBNeeded();
      FAIL() << "no error";
    } catch (const EJPEG& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(Jpeg32Decode, ProgressiveStreamWithHundredsOfScansIsRefused) {
  const Bytes bytes = jpegtest::Encoded(16, 16, 90, false, true);
  size_t sos = 0;
  while (sos + 1 < bytes.size() && !(bytes[sos] == 0xFF && bytes[sos + 1] == 0xDA)) ++sos;
  // The first scan (its header and its entropy-coded data up to the next marker), repeated.
  size_t end = sos + 2 + ((bytes[sos + 2] << 8) | bytes[sos + 3]);
  while (end + 1 < bytes.size() &&
         !(bytes[end] == 0xFF && bytes[end + 1] != 0 && (bytes[end + 1] < 0xD0 || bytes[end + 1] > 0xD7)))
    ++end;
  Bytes hostile(bytes.begin(), bytes.begin() + ptrdiff_t(end));
  for (int i = 0; i < 600; ++i) hostile.insert(hostile.end(), bytes.begin() + ptrdiff_t(sos), bytes.begin() + ptrdiff_t(end));
  hostile.insert(hostile.end(), bytes.begin() + ptrdiff_t(end), bytes.end());
  for (const bool display : {false, true}) {
    Jpeg32 j;
    j.SetProgressiveDisplay(display);
    Read(j, hostile);
    try {
      j.DIBNeeded();
      FAIL() << "no error";
    } catch (const EJPEG& e) {
      EXPECT_EQ(e.Message(), vl::msg::kJpegTooManyScans);
    }
  }
}

TEST(Jpeg32Decode, TruncatedDataDecodesAsFarAsItGoes) {
  const TBitmap source = vltest::SmoothBitmap(64, 64);
  Jpeg32 writer;
  writer.Assign(source);
  Bytes bytes = Save(writer);
  bytes.resize(bytes.size() * 2 / 3);
  Jpeg32 j;
  Read(j, bytes);
  const TBitmap b = Decoded(j);
  ASSERT_EQ(b.Height(), 64);
  TBitmap top(64, 8, pf24bit), want(64, 8, pf24bit);
  for (int y = 0; y < 8; ++y) {
    std::memcpy(top.ScanLine(y), b.ScanLine(y), 64 * 3);
    std::memcpy(want.ScanLine(y), source.ScanLine(y), 64 * 3);
  }
  EXPECT_LT(vltest::MeanDifference(top, want), 3);
}

TEST(Jpeg32Decode, ProgressIsReportedFromStartToEnd) {
  Jpeg32 j;
  Read(j, jpegtest::Encoded(64, 64));
  j.TickCount = FastClock;
  ProgressLog log;
  j.OnProgress = [&](const TGraphic&, TProgressStage stage, uint8_t percent, bool redraw, const TRect& rect) {
    log.entries.push_back({stage, percent, redraw, rect});
  };
  j.DIBNeeded();
  ASSERT_GE(log.entries.size(), 3u);
  EXPECT_EQ(log.entries.front().stage, psStarting);
  EXPECT_EQ(log.entries.back().stage, psEnding);
  EXPECT_EQ(log.entries.back().percent, 100);
  int last = -1;
  int lastRow = 0;
  for (size_t i = 1; i + 1 < log.entries.size(); ++i) {
    const auto& e = log.entries[i];
    EXPECT_EQ(e.stage, psRunning);
    EXPECT_GT(e.percent, last);  // an unchanged percentage is not reported
    last = e.percent;
    // The rows since the last report, across the whole width.
    EXPECT_EQ(e.rect.Left, 0);
    EXPECT_EQ(e.rect.Right, 64);
    EXPECT_EQ(e.rect.Top, lastRow);
    EXPECT_EQ(e.redraw, e.rect.Height() >= 4);
    lastRow = e.rect.Bottom;
  }
}

TEST(Jpeg32Decode, AProgressHandlerCanDrawTheRowsDone) {
  Jpeg32 whole;
  Read(whole, jpegtest::Encoded(64, 64));
  const TBitmap full = Decoded(whole);

  Jpeg32 j;
  Read(j, jpegtest::Encoded(64, 64));
  j.TickCount = FastClock;
  // The bitmap being filled is the object's, so drawing the sender shows it and decodes nothing.
  TBitmap shown(64, 64, pf24bit);
  int draws = 0, starts = 0, lastRow = 0;
  j.OnProgress = [&](const TGraphic& sender, TProgressStage stage, uint8_t, bool, const TRect& rect) {
    starts += stage == psStarting;
    if (stage != psRunning) return;
    TCanvas(shown).StretchDraw(Rect(0, 0, 64, 64), sender);
    ++draws;
    lastRow = int(rect.Bottom);
  };
  j.DIBNeeded();
  ASSERT_GT(draws, 0);
  EXPECT_EQ(starts, 1);
  ASSERT_GT(lastRow, 0);
  for (int y = 0; y < lastRow; ++y) EXPECT_EQ(std::memcmp(shown.ScanLine(y), full.ScanLine(y), 64 * 3), 0) << y;
  // The rows still to come were not there when last drawn: the drawing was of this decode's bitmap.
  ASSERT_LT(lastRow, 64);
  EXPECT_NE(shown.PixelColor(0, 63), full.PixelColor(0, 63));
}

TEST(Jpeg32Decode, ReportsComeAtMostTwiceASecond) {
  Jpeg32 j;
  Read(j, jpegtest::Encoded(64, 64));
  j.TickCount = [] { return uint32_t(1000); };  // the clock stands still
  int running = 0;
  j.OnProgress = [&](const TGraphic&, TProgressStage stage, uint8_t, bool, const TRect&) { running += stage == psRunning; };
  j.DIBNeeded();
  EXPECT_EQ(running, 0);
}

TEST(Jpeg32Decode, AbortKeepsTheRowsDecodedSoFar) {
  const TBitmap source = vltest::SmoothBitmap(64, 64);
  Jpeg32 writer;
  writer.Assign(source);
  const Bytes file = Save(writer);
  Jpeg32 whole;
  Read(whole, file);
  const TBitmap full = Decoded(whole);

  Jpeg32 j;
  Read(j, file);
  j.TickCount = FastClock;
  int abortRow = -1;
  int endPercent = -1;
  j.OnProgress = [&](const TGraphic&, TProgressStage stage, uint8_t percent, bool, const TRect& rect) {
    if (stage == psEnding) endPercent = percent;
    if (stage == psRunning && rect.Bottom >= 16 && abortRow < 0) {
      abortRow = rect.Bottom;
      throw EAbort(u"stop");
    }
  };
  EXPECT_NO_THROW(j.DIBNeeded());
  ASSERT_GT(abortRow, 0);
  EXPECT_EQ(endPercent, 0);
  const TBitmap partial = Decoded(j);
  ASSERT_EQ(partial.Height(), 64);
  for (int y = 0; y < abortRow; ++y)
    EXPECT_EQ(std::memcmp(partial.ScanLine(y), full.ScanLine(y), 64 * 3), 0) << y;
}

TEST(Jpeg32Decode, OtherExceptionsOfTheProgressHandlerPassThrough) {
  Jpeg32 j;
  Read(j, jpegtest::Encoded(64, 64));
  j.TickCount = FastClock;
  j.OnProgress = [&](const TGraphic&, TProgressStage stage, uint8_t, bool, const TRect&) {
    if (stage == psRunning) throw EVelmoraError(u"handler failed");
  };
  try {
    j.DIBNeeded();
    FAIL() << "no error";
  } catch (const EVelmoraError& e) {
    EXPECT_EQ(e.Message(), u"handler failed");
  }
  // Nothing half-made stays behind: without the handler the image decodes whole.
  j.OnProgress = nullptr;
  EXPECT_EQ(Decoded(j).Height(), 64);
}

TEST(Jpeg32Decode, ScanByScanDisplayEndsWithTheWholeImage) {
  const Bytes file = jpegtest::Encoded(48, 32, 90, false, true);
  Jpeg32 plain;
  Read(plain, file);
  EXPECT_TRUE(plain.ProgressiveEncoding());
  const TBitmap want = Decoded(plain);
  for (const TJPEGPixelFormat format : {jf24Bit, jf8Bit}) {
    Jpeg32 j;
    j.SetProgressiveDisplay(true);
    j.SetPixelFormat(format);
    Read(j, file);
    j.TickCount = FastClock;
    int passes = 0;
    j.OnProgress = [&](const TGraphic&, TProgressStage stage, uint8_t, bool, const TRect& rect) {
      // A new pass starts from the top.
      if (stage == psRunning && rect.Top == 0) ++passes;
    };
    const TBitmap b = Decoded(j);
    EXPECT_GT(passes, 1) << int(format);
    if (format == jf24Bit)
      EXPECT_TRUE(vltest::NearBitmap(b, want, 0));
    else
      EXPECT_LT(vltest::MeanDifference(b, want), 4);
  }
}
