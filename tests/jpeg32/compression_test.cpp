// Compressing a bitmap through the class's own binding to the codec: grey images made by the
// class, empty images, progressive coding, the settings the codec gets, an abort, and bitmaps
// compressed where they are (borrowed) rather than copied.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "metadata/jpeg/jpeg_messages.h"
#include "platform/core/exceptions.h"
#include "tests/jpeg32/jpeg32_testing.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;
using namespace jpeg32test;

namespace {

int CountScans(const Bytes& b) {
  int n = 0;
  for (size_t i = 0; i + 1 < b.size(); ++i) n += b[i] == 0xFF && b[i + 1] == 0xDA;
  return n;
}

}  // namespace

TEST(Jpeg32Compress, GreyIsTheMeanOfTheThreeChannels) {
  TBitmap picture(2, 1, pf24bit);
  picture.SetPixelColor(0, 0, RGBColor(30, 20, 10));  // blue 10, green 20, red 30: grey 20
  picture.SetPixelColor(1, 0, RGBColor(2, 1, 1));     // blue 1, green 1, red 2: grey 1
  Jpeg32 j;
  j.Assign(picture);
  j.SetGrayscale(true);
  j.Compress();
  EXPECT_TRUE(j.Grayscale());
  // The object's bitmap is the grey one now.
  const TBitmap grey = Decoded(j);
  ASSERT_EQ(grey.PixelFormat(), pf8bit);
  EXPECT_EQ(grey.ScanLine(0)[0], 20);
  EXPECT_EQ(grey.ScanLine(0)[1], 1);
  EXPECT_EQ(grey.Palette()[20], RGBQuad(20, 20, 20));
  EXPECT_EQ(grey.Palette()[255], RGBQuad(255, 255, 255));
  // The file holds one component.
  Jpeg32 back;
  Read(back, Held(j));
  EXPECT_TRUE(back.Grayscale());
  EXPECT_EQ(back.ColorSpace(), jcsGSCALE);
}

TEST(Jpeg32Compress, IndexedBitmapsAreCodedInTheirColours) {
  TBitmap picture(16, 16, pf8bit);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) picture.SetPixelColor(x, y, x < 8 ? RGBColor(255, 0, 0) : RGBColor(0, 0, 255));
  Jpeg32 j, back;
  j.Assign(picture);
  j.SetCompressionQuality(100);
  vltest::RoundTrip(j, back, picture, vltest::Within(6, pf24bit));
}

TEST(Jpeg32Compress, EmptyBitmapGivesEmptyDataAndNoError) {
  Jpeg32 j;
  j.Assign(TBitmap(0, 10, pf24bit));
  EXPECT_NO_THROW(j.Compress());
  ASSERT_NE(j.ImageData(), nullptr);
  EXPECT_EQ(j.ImageData()->Bytes().size(), 0u);
}

// Saving an image without pixels is refused with the other JPEG class's error, on both saves and
// whichever side is 0, and writes nothing that was never made.
TEST(Jpeg32Compress, EmptyBitmapCannotBeSaved) {
  struct Case {
    int width, height;
    bool throughTheGraphicBase;
  };
  const Case cases[] = {{0, 10, false}, {10, 0, false}, {0, 0, false}, {0, 10, true}, {10, 0, true}, {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.throughTheGraphicBase ? " const" : ""));
    Jpeg32 j;
    j.Assign(TBitmap(c.width, c.height, pf24bit));
    TMemoryStream s;
    try {
      if (c.throughTheGraphicBase)
        std::as_const(j).SaveToStream(s);
      else
        j.SaveToStream(s);
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), jpegmsg::kCannotSaveEmpty);
    }
    EXPECT_EQ(s.Size(), 0);
  }
  // Nor is an object that was never given an image.
  Jpeg32 none;
  TMemoryStream s;
  EXPECT_THROW(none.SaveToStream(s), EInvalidGraphic);
  EXPECT_EQ(s.Size(), 0);
}

TEST(Jpeg32Compress, ProgressiveAndBaselineCoding) {
  for (const bool progressive : {false, true}) {
    Jpeg32 j, back;
    j.Assign(vltest::SmoothBitmap(32, 32));
    j.SetProgressiveEncoding(progressive);
    const Bytes b = vltest::RoundTrip(j, back, vltest::SmoothBitmap(32, 32), vltest::Within(3, pf24bit));
    EXPECT_EQ(CountScans(b) > 1, progressive);
    // The round trip wrote through the graphic base, which keeps nothing; the object's own save
    // writes the same file and keeps its bytes.
    EXPECT_EQ(Save(j), b);
    EXPECT_EQ(CountScans(Held(j)), CountScans(b));
    EXPECT_EQ(back.ProgressiveEncoding(), progressive);
  }
}

TEST(Jpeg32Compress, TablesStayBaselineAtLowQuality) {
  // Quality 1 scales the tables to 5000 times; baseline tables are limited to 255, in 8 bits.
  Jpeg32 j;
  j.Assign(vltest::SmoothBitmap(16, 16));
  j.SetCompressionQuality(1);
  j.Compress();
  const std::vector<Bytes> tables = PayloadsOf(Held(j), 0xDB);
  ASSERT_FALSE(tables.empty());
  for (const Bytes& t : tables) {
    EXPECT_EQ(t[0] >> 4, 0);
    EXPECT_EQ(t.size(), 65u);
  }
}

TEST(Jpeg32Compress, CompressingAgainReplacesTheBytesButNotTheDensity) {
  Jpeg32 j;
  j.Assign(vltest::SmoothBitmap(16, 16));
  j.SetXDPI(150);
  j.SetYDPI(150);
  j.Compress();
  Jpeg32 sharer;
  sharer.Assign(j);
  const Bytes first = Held(j);
  j.SetCompressionQuality(20);
  j.Compress();
  EXPECT_NE(Held(j), first);
  EXPECT_EQ(j.XDPI(), 150);
  // What the sharer holds does not change under it.
  EXPECT_EQ(Held(sharer), first);
}

TEST(Jpeg32Compress, AbortThrowsTheOutputAway) {
  // Every row goes to the codec in one call; the passes over the scans of a progressive file
  // report as they go.
  Jpeg32 j;
  j.Assign(vltest::SmoothBitmap(64, 64));
  j.SetProgressiveEncoding(true);
  j.TickCount = [] {
    static uint32_t now = 0;
    return now += 600;
  };
  bool sawRunning = false;
  j.OnProgress = [&](const TGraphic&, TProgressStage stage, uint8_t, bool, const TRect& rect) {
    if (stage != psRunning) return;
    sawRunning = true;
    EXPECT_TRUE(rect.IsEmpty());
    throw EAbort(u"stop");
  };
  EXPECT_NO_THROW(j.Compress());
  EXPECT_TRUE(sawRunning);
  ASSERT_NE(j.ImageData(), nullptr);
  EXPECT_EQ(j.ImageData()->Bytes().size(), 0u);
}

TEST(Jpeg32Compress, BorrowedBitmapIsCompressedWhereItIsAsACopyWouldBe) {
  // The same file as from a copy of the pixels, and the borrowed bitmap as it was, for colour,
  // grey output (whose grey pixels are the object's own) and an indexed bitmap coded at 24 bits.
  TBMPImage colour;
  colour.Assign(vltest::SmoothBitmap(40, 24));
  colour.SetXPelsPerMeter(11811);  // 300 dots per inch
  colour.SetYPelsPerMeter(2835);   // 72
  TBitmap indexed(17, 9, pf8bit);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 17; ++x) indexed.SetPixelColor(x, y, x < 8 ? RGBColor(255, 0, 0) : RGBColor(0, 0, 255));
  const struct {
    const char* name;
    const TBitmap& bitmap;
    bool grey;
    int xdpi;
  } cases[] = {{"colour", colour, false, 300}, {"grey", colour, true, 300}, {"indexed", indexed, false, 0}};
  for (const auto& c : cases) {
    const TBitmap before = c.bitmap;
    const auto setUp = [&](Jpeg32& j) {
      j.SetGrayscale(c.grey);
      j.Exif.SetValue(u"Artist", u"a");
      j.KeepThumbnail = true;  // made from the pixels as compressed
    };
    Jpeg32 copied, borrowed;
    setUp(copied);
    copied.Assign(c.bitmap);
    setUp(borrowed);
    borrowed.AssignBorrowed(c.bitmap);
    EXPECT_EQ(borrowed.XDPI(), c.xdpi) << c.name;
    EXPECT_EQ(borrowed.Width(), c.bitmap.Width()) << c.name;
    EXPECT_FALSE(borrowed.Empty()) << c.name;
    EXPECT_EQ(Save(borrowed), Save(copied)) << c.name;
    EXPECT_TRUE(vltest::SameBitmap(c.bitmap, before)) << c.name;
    // Handed over, the image is a copy of the object's own: the borrowed bitmap stays.
    const TBitmap handed = Decoded(borrowed);
    EXPECT_TRUE(vltest::SameBitmap(handed, Decoded(copied))) << c.name;
    EXPECT_TRUE(vltest::SameBitmap(c.bitmap, before)) << c.name;
  }
}

TEST(Jpeg32Compress, CopiesOfABorrowingObjectOwnTheirPixels) {
  auto source = std::make_unique<TBitmap>(vltest::SmoothBitmap(24, 16));
  const TBitmap kept = *source;
  Jpeg32 j, copy;
  j.AssignBorrowed(*source);
  copy.Assign(j);
  // A new palette changes a copy of the pixels, never the borrowed ones.
  TBitmap indexed(4, 4, pf8bit);
  Jpeg32 k;
  k.AssignBorrowed(indexed);
  const TBitmap indexedBefore = indexed;
  std::vector<TRGBQuad> palette(256, RGBQuad(9, 9, 9));
  k.ReplacePalette(palette);
  EXPECT_TRUE(vltest::SameBitmap(indexed, indexedBefore));
  EXPECT_EQ(Decoded(k).Palette()[0], RGBQuad(9, 9, 9));
  // A new image ends the borrowing: the object no longer reads the bitmap.
  j.Assign(TBitmap(3, 3, pf24bit));
  source.reset();
  EXPECT_EQ(j.Width(), 3);
  EXPECT_TRUE(vltest::SameBitmap(Decoded(copy), kept));
}
