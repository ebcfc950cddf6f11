// The 32-bit JPEG class as a graphic: its defaults and settings, the shared compressed image,
// assigning to and from bitmaps and other JPEG objects, sizes, the filer form, palettes and its
// registration.
#include <gtest/gtest.h>

#include "imageprocs/bmpimage.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/jpeg/jpeg_image.h"
#include "platform/graphics/picture.h"
#include "tests/jpeg32/jpeg32_testing.h"

using namespace vl;
using namespace jpeg32test;

// A default object holds no image and no compressed data.
TEST(Jpeg32Class, NewObjectDefaults) {
  Jpeg32 j;
  EXPECT_EQ(j.CompressionQuality(), 90);
  EXPECT_TRUE(j.Smoothing());
  EXPECT_TRUE(j.KeepXMP);
  EXPECT_TRUE(j.XMPPriority);
  EXPECT_FALSE(j.KeepICCProfile);
  EXPECT_FALSE(j.KeepThumbnail);
  EXPECT_FALSE(j.HasThumbnail);
  EXPECT_EQ(j.ColorSpace(), jcsRGB);
  EXPECT_FALSE(j.Grayscale());
  EXPECT_EQ(j.Performance(), jpBestQuality);
  EXPECT_EQ(j.PixelFormat(), jf24Bit);
  EXPECT_FALSE(j.ProgressiveDisplay());
  EXPECT_FALSE(j.ProgressiveEncoding());
  EXPECT_EQ(j.Scale(), jsFullSize);
  EXPECT_EQ(j.ApproxCompression(), 0);
  EXPECT_EQ(j.ApproxCompressionError(), 0);
  EXPECT_EQ(j.XDPI(), 0);
  EXPECT_EQ(j.Width(), 0);
  EXPECT_EQ(j.Height(), 0);
  EXPECT_TRUE(j.Empty());
  EXPECT_EQ(j.ImageData(), nullptr);
  EXPECT_FALSE(j.FileInfo.HasFileInfo);
}

TEST(Jpeg32Class, DensityKeepsItsLow16Bits) {
  Jpeg32 j;
  // 70000 keeps its low 16 bits, 70000 - 65536 = 4464, and -1 becomes 65535.
  j.SetXDPI(70000);
  j.SetYDPI(-1);
  EXPECT_EQ(j.XDPI(), 4464);
  EXPECT_EQ(j.YDPI(), 65535);
}

TEST(Jpeg32Class, QualityStaysWithinOneToHundred) {
  Jpeg32 j;
  // Values below 1 become 1, values above 100 become 100, and values in range are kept.
  for (const auto& [given, kept] : std::vector<std::pair<int, int>>{{0, 1}, {-5, 1}, {1, 1}, {57, 57}, {100, 100}, {101, 100}}) {
    j.SetCompressionQuality(given);
    EXPECT_EQ(j.CompressionQuality(), kept) << given;
  }
}

TEST(Jpeg32Class, SizeOfTheImageCannotBeChanged) {
  Jpeg32 j;
  Read(j, jpegtest::Encoded(16, 8));
  for (const bool width : {true, false}) {
    try {
      // Each pass tries one setter, so both the width and the height are checked.
      width ? j.SetWidth(4) : j.SetHeight(4);
      FAIL() << "no error";
    } catch (const EInvalidGraphicOperation& e) {
      EXPECT_EQ(e.Message(), msg32::kCannotChangeSize);
    }
  }
  EXPECT_EQ(j.Width(), 16);
  // The decoded height shows that the image itself is unchanged, not only the header value.
  EXPECT_EQ(Decoded(j).Height(), 8);
}

TEST(Jpeg32Class, ScaledSizesRoundUp) {
  const Bytes file = jpegtest::Encoded(101, 51);
  struct Case {
    TJPEGScale scale;
    int width, height;
  };
  // Each division rounds up: 101/2 = 50.5 gives 51, 51/4 = 12.75 gives 13, 101/8 = 12.625 gives
  // 13, and 51/8 = 6.375 gives 7.
  for (const Case& c : {Case{jsFullSize, 101, 51}, Case{jsHalf, 51, 26}, Case{jsQuarter, 26, 13}, Case{jsEighth, 13, 7}}) {
    Jpeg32 j;
    Read(j, file);
    j.SetScale(c.scale);
    // From the header alone, and then from the decoded image.
    EXPECT_EQ(j.Width(), c.width) << int(c.scale);
    EXPECT_EQ(j.Height(), c.height) << int(c.scale);
    const TBitmap b = Decoded(j);
    EXPECT_EQ(b.Width(), c.width);
    EXPECT_EQ(b.Height(), c.height);
  }
}

TEST(Jpeg32Class, ChangingADecodingSettingDecodesAgain) {
  Jpeg32 j;
  Read(j, jpegtest::Encoded(40, 20));
  // The image is decoded before the handler is attached, so this first decode is not counted.
  j.DIBNeeded();
  int changes = 0;
  j.OnChange = [&](const TGraphic&) { ++changes; };
  EXPECT_EQ(j.Width(), 40);
  j.SetScale(jsQuarter);
  EXPECT_EQ(changes, 1);
  // 40 / 4 = 10, read after the decode that the change caused.
  EXPECT_EQ(j.Width(), 10);
  j.SetScale(jsQuarter);  // the same value: nothing happens
  EXPECT_EQ(changes, 1);
}

TEST(Jpeg32Class, AssignedBitmapIsTheImageAndSurvivesSettings) {
  TBMPImage picture;
  picture.Assign(jpegtest::Picture(30, 20));
  // 11811 pels per metre / 39.37 is about 300 dots per inch; 2835 gives 72.
  picture.SetXPelsPerMeter(11811);  // 300 dots per inch
  picture.SetYPelsPerMeter(2835);   // 72
  Jpeg32 j;
  j.Assign(picture);
  EXPECT_EQ(j.XDPI(), 300);
  EXPECT_EQ(j.YDPI(), 72);
  EXPECT_EQ(j.Width(), 30);
  EXPECT_FALSE(j.Empty());
  // No compressed bytes exist yet; the image is only the assigned pixels.
  EXPECT_EQ(j.ImageData(), nullptr);
  // Settings of decoding do not throw the only copy of the pixels away.
  j.SetPixelFormat(jf8Bit);
  j.SetScale(jsHalf);
  j.SetSmoothing(false);
  // The width is still 30, not the 15 that jsHalf would give, because the held pixels are not
  // decoded from bytes.
  EXPECT_EQ(j.Width(), 30);
  // The destination gets a copy: the object keeps its image.
  EXPECT_TRUE(vltest::NearBitmap(Decoded(j), picture, 0));
  EXPECT_TRUE(vltest::NearBitmap(Decoded(j), picture, 0));

  // A plain bitmap carries no density.
  Jpeg32 plain;
  // Set first, so that the test can show the plain assignment resets it to 0.
  plain.SetXDPI(96);
  plain.Assign(jpegtest::Picture(4, 4));
  EXPECT_EQ(plain.XDPI(), 0);
}

TEST(Jpeg32Class, AssignToHandsTheDecodedImageOverWithTheDensity) {
  Jpeg32 j;
  Read(j, jpegtest::Replacing(jpegtest::Encoded(24, 16), {jpegtest::App0(1, 300, 150)}));
  TBMPImage out;
  j.AssignTo(out);
  EXPECT_EQ(out.Width(), 24);
  EXPECT_EQ(out.XPelsPerMeter(), 11811u);  // Round(300 x 39.37007874)
  // 150 x 39.37007874 = 5905.5, which rounds to 5906.
  EXPECT_EQ(out.YPelsPerMeter(), 5906u);
  // The next use decodes again, to the same pixels.
  TBMPImage again;
  j.AssignTo(again);
  EXPECT_TRUE(vltest::NearBitmap(again, out, 0));
}

TEST(Jpeg32Class, ThroughTheGraphicBasePixelsAreDecodedForTheReadAlone) {
  Jpeg32 j;
  j.SetPixelFormat(jf8Bit);
  Read(j, jpegtest::Encoded(24, 16));
  // The flag is cleared so that the check at the end shows only the effect of the decode through
  // the base.
  j.SetPaletteModified(false);
  int reports = 0, changes = 0;
  j.OnProgress = [&](const TGraphic&, TProgressStage, uint8_t, bool, const TRect&) { ++reports; };
  j.OnChange = [&](const TGraphic&) { ++changes; };
  // A bitmap assigned from the JPEG asks through the base, which cannot change the JPEG: the
  // decode reports nothing, takes no palette into the object and keeps nothing.
  TBitmap viaBase;
  viaBase.Assign(j);
  EXPECT_EQ(viaBase.Width(), 24);
  EXPECT_EQ(viaBase.PixelFormat(), pf8bit);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(j.PaletteModified());
  // The object's own decode (so nothing was held) reports its start and end, takes the codec's
  // palette and signals the change, and its pixels are those the base got.
  j.DIBNeeded();
  // At least a start and an end report; more reports can come between them.
  EXPECT_GE(reports, 2);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(j.PaletteModified());
  EXPECT_TRUE(vltest::NearBitmap(Decoded(j), viaBase, 0));
}

TEST(Jpeg32Class, AScaledSizeLeavesTheCodingSettingAlone) {
  Jpeg32 j;
  // After Read, ProgressiveEncoding is true. The test then shows that a new scale does not set it
  // back from the header.
  Read(j, jpegtest::Encoded(48, 32, 90, false, true));
  ASSERT_TRUE(j.ProgressiveEncoding());
  j.SetProgressiveEncoding(false);
  j.SetScale(jsHalf);
  EXPECT_EQ(j.Width(), 24);
  EXPECT_EQ(j.Height(), 16);
  EXPECT_FALSE(j.ProgressiveEncoding());
}

TEST(Jpeg32Class, AssignFromAnotherJpegSharesItsImageAndCopiesTheRecords) {
  Jpeg32 source;
  Read(source, jpegtest::Replacing(jpegtest::Encoded(24, 16), {jpegtest::App0(1, 72, 72)}));
  source.FileInfo.HasFileInfo = true;
  source.FileInfo.Headline = u"shared";
  source.Exif.SetValue(u"Artist", u"someone");
  source.XMP.IPTCTitle = u"title";
  source.KeepThumbnail = true;

  // Without a bitmap in the source, the records come all the same.
  Jpeg32 copy;
  copy.Assign(source);
  // Equal pointers: the compressed image is shared, not copied.
  EXPECT_EQ(copy.ImageData(), source.ImageData());
  EXPECT_EQ(copy.XDPI(), 72);
  EXPECT_EQ(copy.FileInfo.Headline, u"shared");
  EXPECT_EQ(copy.Exif.ValueOf(u"Artist"), u"someone");
  EXPECT_EQ(copy.XMP.IPTCTitle, u"title");
  EXPECT_TRUE(copy.KeepThumbnail);
  EXPECT_TRUE(copy.SameGraphic(source));

  // A change of density on a shared image changes only the object that makes it.
  copy.SetXDPI(600);
  EXPECT_EQ(copy.XDPI(), 600);
  // Density belongs to each object, even while both objects hold the same compressed image.
  EXPECT_EQ(source.XDPI(), 72);
  EXPECT_EQ(copy.ImageData(), source.ImageData());
}

TEST(Jpeg32Class, AssignFromAJpegWithPixelsTakesTheirDensity) {
  TBMPImage picture;
  picture.Assign(jpegtest::Picture(20, 10));
  picture.SetXPelsPerMeter(3937);  // 100 dots per inch
  picture.SetYPelsPerMeter(3937);
  Jpeg32 source;
  source.Assign(picture);
  // Compress gives the source bytes; the later XDPI of 300 is set on the object, not on its
  // pixels.
  source.Compress();
  source.SetXDPI(300);
  Jpeg32 copy;
  copy.Assign(source);
  // The copy takes 100 from the pixels' 3937 pels per metre, not the source object's 300.
  EXPECT_EQ(copy.XDPI(), 100);
  EXPECT_EQ(copy.YDPI(), 100);
  EXPECT_EQ(source.XDPI(), 300);
  EXPECT_EQ(Held(copy), Held(source));
  EXPECT_TRUE(vltest::NearBitmap(Decoded(copy), picture, 0));
}

TEST(Jpeg32Class, OtherGraphicsAreRefusedWithTheConversionError) {
  Jpeg32 j;
  TJPEGImage other;
  try {
    // Both directions of assignment throw, with messages that name the two classes.
    j.Assign(other);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Cannot assign a TJPEGImage to a TvlJpeg.");
  }
  try {
    j.AssignTo(other);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Cannot assign a TvlJpeg to a TJPEGImage.");
  }
}

TEST(Jpeg32Class, SameGraphic) {
  const Bytes file = jpegtest::Encoded(16, 8);
  Jpeg32 a, b, c, d;
  Read(a, file);
  Read(b, file);
  Read(c, jpegtest::Encoded(16, 8, 50));
  EXPECT_TRUE(a.SameGraphic(b));
  // c holds different bytes because it was encoded at quality 50.
  EXPECT_FALSE(a.SameGraphic(c));
  EXPECT_FALSE(a.SameGraphic(TJPEGImage()));
  // Without bytes, only a shared image is the same.
  d.Assign(jpegtest::Picture(4, 4));
  Jpeg32 e;
  e.Assign(d);
  EXPECT_TRUE(e.SameGraphic(d));
  // Two objects without bytes or a shared image are never the same.
  EXPECT_FALSE(Jpeg32().SameGraphic(Jpeg32()));
}

TEST(Jpeg32Class, FilerFormRoundTrips) {
  Jpeg32 j;
  Read(j, jpegtest::Encoded(16, 8));
  TMemoryStream filer;
  j.WriteFilerData(filer);
  const Bytes held = Held(j);
  // The filer form is a 4-byte length followed by the held bytes.
  ASSERT_EQ(filer.Size(), int64_t(held.size()) + 4);
  const size_t n = held.size();
  EXPECT_EQ(Bytes(filer.Bytes().begin(), filer.Bytes().begin() + 4),
            (Bytes{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)}));
  filer.SetPosition(0);
  Jpeg32 back;
  back.ReadFilerData(filer);
  EXPECT_EQ(Held(back), held);
  EXPECT_EQ(back.Width(), 16);

  TMemoryStream none;
  Jpeg32().WriteFilerData(none);
  // An object without data writes a length of zero and nothing after it.
  EXPECT_EQ(none.Bytes(), (Bytes{0, 0, 0, 0}));
}

TEST(Jpeg32Class, FilerLengthIsCheckedAgainstTheBytesThatFollow) {
  const Bytes file = jpegtest::Encoded(16, 8);
  const uint32_t n = uint32_t(file.size());
  struct Case {
    const char* what;
    Bytes head;
  };
  // This head holds n + 1 only while the encoded file is under 65536 bytes, since its two high
  // bytes are 0.
  for (const Case& c : {Case{"one byte more than there is", {uint8_t(n + 1), uint8_t((n + 1) >> 8), 0, 0}},
                        Case{"negative", {0xFF, 0xFF, 0xFF, 0xFF}},
                        Case{"two gigabytes", {0, 0, 0, 0x7F}}}) {
    Jpeg32 j;
    Read(j, jpegtest::Encoded(8, 8));
    const Bytes before = Held(j);
    Bytes filer = c.head;
    filer.insert(filer.end(), file.begin(), file.end());
    TMemoryStream s(filer);
    try {
      j.ReadFilerData(s);
      FAIL() << c.what;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), vl::msg::kStreamRead) << c.what;
    }
    // A refused read leaves the earlier 8x8 image in place.
    EXPECT_EQ(Held(j), before) << c.what;
    EXPECT_EQ(j.Width(), 8) << c.what;
  }
  // Only two bytes, which is too short even for the length.
  TMemoryStream shortLength(Bytes{1, 0});
  Jpeg32 j;
  EXPECT_THROW(j.ReadFilerData(shortLength), EReadError);
}

TEST(Jpeg32Class, ReplacedPaletteIsTheColourMapOfAnEightBitDecode) {
  Jpeg32 j;
  Read(j, jpegtest::Encoded(32, 16));
  j.SetPixelFormat(jf8Bit);
  std::vector<TRGBQuad> palette;
  // The channels step by 17, so entry 15 reaches 255 and 0.
  for (int i = 0; i < 16; ++i) palette.push_back(RGBQuad(uint8_t(i * 17), uint8_t(255 - i * 17), uint8_t(i * 8)));
  j.DIBNeeded();
  ASSERT_NE(j.CurrentPalette(), nullptr);
  int changes = 0;
  j.OnChange = [&](const TGraphic&) { ++changes; };
  j.ReplacePalette(palette);
  // The handler is attached after the first decode, so only the replacement is counted.
  EXPECT_EQ(changes, 1);  // the decoded bitmap had another palette
  j.ReplacePalette(palette);
  // The same palette again is not a change.
  EXPECT_EQ(changes, 1);
  ASSERT_NE(j.CurrentPalette(), nullptr);
  EXPECT_EQ(*j.CurrentPalette(), palette);
  const TBitmap b = Decoded(j);
  ASSERT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_EQ(std::vector<TRGBQuad>(b.Palette().begin(), b.Palette().begin() + 16), palette);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) EXPECT_LT(b.ScanLine(y)[x], 16);

  // A 24-bit decode has no palette, and drops the one given.
  Jpeg32 colour;
  Read(colour, jpegtest::Encoded(8, 8));
  colour.ReplacePalette(palette);
  colour.DIBNeeded();
  // The palette given before the decode is gone after a 24-bit decode.
  EXPECT_EQ(colour.CurrentPalette(), nullptr);
}

TEST(Jpeg32Class, RegisteredForTheJpegExtensions) {
  // The mixed case shows that the lookup ignores case.
  for (const char16_t* extension : {u"jpg", u"JPEG"}) {
    const auto format = TPicture::FileFormat(extension);
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->Description, u"JPEG Image File");
    const std::unique_ptr<TGraphic> graphic = format->Factory();
    EXPECT_NE(dynamic_cast<Jpeg32*>(graphic.get()), nullptr);
  }
  // jpe is not among the registered extensions.
  EXPECT_FALSE(TPicture::FileFormat(u"jpe").has_value());
}
