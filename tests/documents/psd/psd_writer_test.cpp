// The PSD writer, byte for byte: the mode each bitmap is written in, its planes and colour table,
// and the resources.
#include <gtest/gtest.h>

#include <string>

#include "documents/psd/psd_image.h"
#include "documents/psd/psd_messages.h"
#include "tests/documents/psd/psd_builder.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/support/round_trip_testing.h"

using namespace vl;
using vltest::Bytes;

namespace {

// Writes the image through SaveToStream into a fresh memory stream and returns every byte, so a
// test can compare whole files or search them.
Bytes Save(const TPSDImage& psd) {
  TMemoryStream out;
  psd.SaveToStream(out);
  return out.Bytes();
}

// Builds the image by Assign from the bitmap and nothing else, so resolution, records and Keep
// settings stay at their defaults unless a test sets them.
TPSDImage Holding(const TBitmap& b) {
  TPSDImage psd;
  psd.Assign(b);
  return psd;
}

// The offset just after the resources section of a file we wrote (no colour table unless
// indexed).
size_t AfterResources(const Bytes& f) {
  // The colour table's length is the big-endian 32-bit value at offsets 26 to 29, just after the
  // 26-byte header, and the resources' length follows the table. For the 2 by 1 RGB file at 72
  // dpi, colour is 0, at is 30 and a resources length of 38 gives 30 + 4 + 38 = 72.
  const size_t colour = (size_t(f[26]) << 24 | size_t(f[27]) << 16 | size_t(f[28]) << 8 | f[29]);
  const size_t at = 30 + colour;
  const size_t resources = (size_t(f[at]) << 24 | size_t(f[at + 1]) << 16 | size_t(f[at + 2]) << 8 | f[at + 3]);
  return at + 4 + resources;
}

// The image data: what follows the layer length and the compression.
Bytes ImageData(const Bytes& f) { return Bytes(f.begin() + long(AfterResources(f) + 6), f.end()); }

}  // namespace

// The 40 bytes before the samples are the 26-byte header, then the empty colour table, resources
// and layers at 4 bytes each, then compression 0. The samples follow as planes, red of both
// pixels, then green, then blue: 40 + 2 x 1 x 3 = 46.
TEST(PsdWriter, TwoByOneRGBIs46Bytes) {
  TBitmap b(2, 1, pf24bit);
  b.SetPixelColor(0, 0, RGBColor(1, 2, 3));
  b.SetPixelColor(1, 0, RGBColor(4, 5, 6));
  const Bytes expected = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 8, 0, 3,
                          0, 0, 0, 0, /*resources*/ 0, 0, 0, 0, /*layers*/ 0, 0, 0, 0, /*raw*/ 0, 0,
                          1, 4, 2, 5, 3, 6};
  EXPECT_EQ(Save(Holding(b)), expected);

  TPSDImage at72 = Holding(b);
  at72.XDPI = at72.YDPI = 72;
  const Bytes f = Save(at72);
  // The block counts 4 + 2 + 12 + 4 + 16 = 38. Its name is a Pascal string, the length 10 and ten
  // letters padded to 12. Each resolution is 16.16 fixed point, 0x00480000 being 72, and each is
  // followed by the 16-bit values 1 and 2 as written.
  const Bytes resources = {0, 0, 0, 38, '8', 'B', 'I', 'M', 0x03, 0xED, 10, 'R', 'e', 's', 'o', 'l', 'u', 't', 'i',
                           'o', 'n', 0, 0, 0, 0, 16, 0x00, 0x48, 0x00, 0x00, 0, 1, 0, 2, 0x00, 0x48, 0x00, 0x00,
                           0, 1, 0, 2};
  EXPECT_EQ(Bytes(f.begin() + 30, f.begin() + 30 + long(resources.size())), resources);
  EXPECT_EQ(f.size(), 46u + 38u);

  // None of these pairs writes a resolution block, so each file stays 46 bytes. A side of 0 or
  // below is refused, and 65536 has no room in the 16-bit integer part of 16.16.
  for (const auto& [x, y] : {std::pair{72, 0}, std::pair{65536, 72}, std::pair{0, 72}, std::pair{-72, 72}}) {
    TPSDImage psd = Holding(b);
    psd.XDPI = x;
    psd.YDPI = y;
    EXPECT_EQ(Save(psd).size(), 46u) << x << " " << y;
  }
}

TEST(PsdWriter, ModeByBitmap) {
  struct Case {
    const char* name;
    TBitmap bitmap;
    uint16_t mode, channels, depth;
    Bytes colourData;  // empty: none
    Bytes data;
  };
  // 10 pixels of 1 bit: 0 1 1 0 0 0 0 0 | 1 1
  TBitmap blackFirst(10, 1, pf1bit);
  // The new 1-bit bitmap's own palette is kept, and this case expects it to be read as black then
  // white, as the case name says.
  blackFirst.ScanLine(0)[0] = 0b01100000;
  blackFirst.ScanLine(0)[1] = 0b11000000;
  TBitmap whiteFirst = blackFirst;
  // With white at index 0 and black at 1, a set bit already means black, which is what the
  // expected bytes of bitmap mode take it to mean.
  const TRGBQuad wb[2] = {RGBQuad(255, 255, 255), RGBQuad(0, 0, 0)};
  whiteFirst.SetColorTable(wb);
  TBitmap redBlue = blackFirst;
  const TRGBQuad rb[2] = {RGBQuad(255, 0, 0), RGBQuad(0, 0, 255)};
  redBlue.SetColorTable(rb);
  // A palette that is not black and white is written indexed at 8 bits, one byte per pixel. The
  // 768-byte table is planar: 256 reds, then greens, then blues, so entry 1's blue sits at 512 +
  // 1.
  Bytes redBlueTable(768, 0);
  redBlueTable[0] = 255;
  redBlueTable[512 + 1] = 255;
  // Four pixels of 4 bits, a grey palette whose levels are not the indices.
  TBitmap grey4(3, 1, pf4bit);
  std::vector<TRGBQuad> greys;
  // Entry i has level 255 - 17i. The pixels 0x0F, 0x20 are indices 0, 15 and 2, so they are
  // written as the grey levels 255, 0 and 221, with no colour table.
  for (int i = 0; i < 16; ++i) greys.push_back(RGBQuad(uint8_t(255 - 17 * i), uint8_t(255 - 17 * i), uint8_t(255 - 17 * i)));
  grey4.SetColorTable(greys);
  grey4.ScanLine(0)[0] = 0x0F;
  grey4.ScanLine(0)[1] = 0x20;
  TBitmap colour8(2, 1, pf8bit);  // the halftone palette: indexed
  colour8.ScanLine(0)[0] = 5;
  colour8.ScanLine(0)[1] = 215;
  // The expected table is copied from colour8's own palette, whatever it holds, in the same planar
  // order.
  Bytes halftone(768, 0);
  for (int i = 0; i < 256; ++i) {
    halftone[size_t(i)] = colour8.Palette()[size_t(i)].Red;
    halftone[size_t(256 + i)] = colour8.Palette()[size_t(i)].Green;
    halftone[size_t(512 + i)] = colour8.Palette()[size_t(i)].Blue;
  }
  // Black first is inverted. 0b01100000 becomes 0b10011111, and the second byte's two real bits 11
  // become 00, with the six bits past the width of 10 written as 0, not inverted to 1.
  Case cases[] = {
      {"1 bit black, white: bytes inverted", blackFirst, 0, 1, 1, {}, {0b10011111, 0b00000000}},
      {"1 bit white, black: bytes as stored", whiteFirst, 0, 1, 1, {}, {0b01100000, 0b11000000}},
      {"1 bit red, blue: indexed", redBlue, 2, 1, 8, redBlueTable, {0, 1, 1, 0, 0, 0, 0, 0, 1, 1}},
      {"4 bit grey: grey levels", grey4, 1, 1, 8, {}, {255, 0, 221}},
      {"8 bit colour: indexed", colour8, 2, 1, 8, halftone, {5, 215}},
  };
  for (const Case& c : cases) {
    const Bytes f = Save(Holding(c.bitmap));
    EXPECT_EQ(f[13], c.channels) << c.name;
    EXPECT_EQ(f[23], c.depth) << c.name;
    EXPECT_EQ(f[25], c.mode) << c.name;
    // Only the low 16 bits of the 32-bit table length are read, which is enough for 0 or 768.
    const size_t colour = (size_t(f[28]) << 8) | f[29];
    EXPECT_EQ(Bytes(f.begin() + 30, f.begin() + 30 + long(colour)), c.colourData) << c.name;
    EXPECT_EQ(ImageData(f), c.data) << c.name;
  }
}

TEST(PsdWriter, RoundTripInEveryModeWithResolutionAndRecords) {
  std::vector<TRGBQuad> ramp, levels;
  for (int i = 0; i < 256; ++i) ramp.push_back(RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i)));
  for (int i = 0; i < 16; ++i) levels.push_back(RGBQuad(uint8_t(255 - 17 * i), uint8_t(255 - 17 * i), uint8_t(255 - 17 * i)));
  TBitmap grey8 = vltest::PatternBitmap(13, 5, pf8bit), grey4 = vltest::PatternBitmap(13, 5, pf4bit);
  grey8.SetColorTable(ramp);
  grey4.SetColorTable(levels);
  TBitmap whiteFirst = vltest::PatternBitmap(13, 5, pf1bit), redBlue = whiteFirst;
  whiteFirst.SetColorTable(std::vector<TRGBQuad>{RGBQuad(255, 255, 255), RGBQuad(0, 0, 0)});
  redBlue.SetColorTable(std::vector<TRGBQuad>{RGBQuad(255, 0, 0), RGBQuad(0, 0, 255)});
  // The mode of each is worked out in ModeByBitmap; what it reads back as follows from the mode:
  // bitmap mode 1 bit black and white, grey and indexed 8 bits, RGB 24 bits.
  const struct {
    const char* name;
    TBitmap bitmap;
    uint16_t mode;
    // How the read-back bitmap must match the original. AtDepth(pf8bit) is used where a 1- or
    // 4-bit bitmap comes back at 8 bits.
    vltest::PictureMatch match;
  } cases[] = {
      {"rgb", vltest::PatternBitmap(13, 5, pf24bit), psdRGB, vltest::Exactly()},
      {"1 bit black, white", vltest::PatternBitmap(13, 5, pf1bit), psdBitmap, vltest::Exactly()},
      {"1 bit white, black", whiteFirst, psdBitmap, {}},
      {"1 bit red, blue", redBlue, psdIndexed, vltest::AtDepth(pf8bit)},
      {"4 bit colours", vltest::PatternBitmap(13, 5, pf4bit), psdIndexed, vltest::AtDepth(pf8bit)},
      {"4 bit grey levels", grey4, psdGrayscale, vltest::AtDepth(pf8bit)},
      {"8 bit halftone", vltest::PatternBitmap(13, 5, pf8bit), psdIndexed, vltest::Exactly()},
      {"8 bit grey ramp", grey8, psdGrayscale, vltest::Exactly()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPSDImage psd = Holding(c.bitmap), back;
    psd.XDPI = 300;
    psd.YDPI = 72;
    psd.FileInfo.HasFileInfo = true;
    psd.FileInfo.Headline = u"Head";
    psd.XMP.IPTCTitle = u"Title";
    vltest::RoundTrip(psd, back, c.bitmap, c.match);
    EXPECT_EQ(back.Mode, c.mode);
    EXPECT_EQ(back.Width, 13);
    EXPECT_EQ(back.Height, 5);
    EXPECT_EQ(back.XDPI, 300);
    EXPECT_EQ(back.YDPI, 72);
    EXPECT_EQ(back.FileInfo.Headline, u"Head");
    EXPECT_EQ(back.XMP.IPTCTitle, u"Title");
  }
}

TEST(PsdWriter, WhatTheFileCannotHoldIsNotSaved) {
  // Each bitmap is one the writer refuses: a side of 30001, 32-bit pixels, or an empty bitmap.
  const TBitmap cases[] = {TBitmap(30001, 10, pf24bit), TBitmap(10, 30001, pf8bit), TBitmap(4, 4, pf32bit), TBitmap()};
  for (const TBitmap& b : cases) {
    TMemoryStream out;
    out.WriteByte(9);
    const TPSDImage psd = Holding(b);
    EXPECT_THROW(
        try { psd.SaveToStream(out); } catch (const EFileNotSaved& e) {
          EXPECT_EQ(e.Message(), psdmsg::kNotSaved);
          throw;
        },
        EFileNotSaved);
    // The stream was given one byte before the save, and it still holds just that one, so a
    // refused save writes nothing at all.
    EXPECT_EQ(out.Size(), 1);
  }
}

TEST(PsdWriter, IptcAndXmpResources) {
  TPSDImage psd = Holding(TBitmap(1, 1, pf24bit));
  psd.FileInfo.HasFileInfo = true;
  psd.FileInfo.Headline = u"Head";
  // Looks for "8BIM" followed by the two-byte resource id anywhere in the file: 0x0404 for the
  // IPTC block, 0x0424 for XMP.
  const auto hasResource = [](const Bytes& f, uint8_t b1, uint8_t b2) {
    const std::string text(f.begin(), f.end());
    return text.find(std::string("8BIM") + char(b1) + char(b2)) != std::string::npos;
  };
  Bytes f = Save(psd);
  EXPECT_TRUE(hasResource(f, 0x04, 0x04));
  // With only the IPTC record filled, no XMP block appears.
  EXPECT_FALSE(hasResource(f, 0x04, 0x24));

  // An XMP packet of either parity: the block's size is even, and an odd packet ends " ?>".
  psd.FileInfo.HasFileInfo = false;
  for (const std::u16string& title : {std::u16string(u"T"), std::u16string(u"Tt")}) {
    psd.XMP.IPTCHeadline = title;
    psd.KeepXMP = true;
    f = Save(psd);
    ASSERT_TRUE(hasResource(f, 0x04, 0x24));
    const std::string text(f.begin(), f.end());
    const size_t at = text.find("8BIM\x04\x24");
    // The 32-bit big-endian size comes after the signature, the id and the empty name's two bytes
    // (a zero length padded to even), hence at + 8.
    const size_t size = (size_t(f[at + 8]) << 24) | (size_t(f[at + 9]) << 16) | (size_t(f[at + 10]) << 8) | f[at + 11];
    EXPECT_EQ(size % 2, 0u);
    const std::string packet = text.substr(at + 12, size);
    EXPECT_EQ(packet.substr(packet.size() - 2), "?>");
    // The packet ends exactly where the resources end, so no pad byte follows it; an even size
    // needs none.
    EXPECT_EQ(at + 12 + size, AfterResources(f));
    // Our reader reads the packet back whole.
    TPSDImage back;
    vltest::RoundTrip(psd, back, psd.Bitmap());
    EXPECT_EQ(back.XMP.IPTCHeadline, title);

    psd.KeepXMP = false;
    // With KeepXMP off the block is dropped, even though the XMP record still holds the headline.
    EXPECT_FALSE(hasResource(Save(psd), 0x04, 0x24));
  }
}

// The profile resource is written under KeepICCProfile, and only with the colour space of the
// samples written: a grey profile with bitmap and grayscale modes, an RGB one with indexed and RGB.
TEST(PsdWriter, AProfileGoesOnlyWithTheModeOfItsColourSpace) {
  TBitmap blackWhite(8, 1, pf1bit);
  TBitmap grey(2, 1, pf8bit);
  std::vector<TRGBQuad> greys;
  for (int i = 0; i < 256; ++i) greys.push_back(RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i)));
  // With the ramp palette this bitmap is written in grayscale mode. indexed keeps a new bitmap's
  // default palette and is written indexed.
  grey.SetColorTable(greys);
  const TBitmap indexed(2, 1, pf8bit), rgb(2, 1, pf24bit);
  struct Case {
    const char* name;
    const TBitmap* bitmap;
    const char* space;
    bool keep;
    bool written;
  };
  const Case cases[] = {
      {"RGB profile, RGB", &rgb, "RGB ", true, true},         {"RGB profile, indexed", &indexed, "RGB ", true, true},
      {"RGB profile, grayscale", &grey, "RGB ", true, false}, {"RGB profile, bitmap", &blackWhite, "RGB ", true, false},
      {"grey profile, grayscale", &grey, "GRAY", true, true}, {"grey profile, bitmap", &blackWhite, "GRAY", true, true},
      {"grey profile, RGB", &rgb, "GRAY", true, false},       {"CMYK profile, RGB", &rgb, "CMYK", true, false},
      {"not kept", &rgb, "RGB ", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPSDImage psd = Holding(*c.bitmap);
    // The profile is 200 zero bytes, with the case's four-letter colour space at offset 16. The
    // block is then searched by its full 12-byte head: id 0x040F, empty name, size 0xC8 (200).
    Bytes profile(200, 0);
    std::copy(c.space, c.space + 4, profile.begin() + 16);
    psd.ICCProfile.ICCStream.WriteBytes(profile);
    psd.KeepICCProfile = c.keep;
    const Bytes f = Save(psd);
    const std::string text(f.begin(), f.end()), block = std::string("8BIM\x04\x0F\0\0\0\0\0\xC8", 12);
    const size_t at = text.find(block);
    EXPECT_EQ(at != std::string::npos, c.written);
    if (at != std::string::npos) {
      // The profile's bytes are written unchanged right after the block head.
      EXPECT_EQ(Bytes(f.begin() + long(at + 12), f.begin() + long(at + 212)), profile);
    }
  }
}

// The EXIF record goes into an EXIF block resource: a TIFF header and its directories.
TEST(PsdWriter, ExifRecordAsItsResource) {
  TPSDImage psd = Holding(TBitmap(1, 1, pf24bit));
  // Searches for the EXIF id 0x0422 followed by the empty name's two zero bytes.
  const auto exifAt = [](const Bytes& f) { return std::string(f.begin(), f.end()).find("8BIM\x04\x22\0\0"); };
  EXPECT_EQ(exifAt(Save(psd)), std::string::npos);
  ASSERT_TRUE(psd.Exif.SetValue(u"Make", u"Cam"));
  const Bytes f = Save(psd);
  const size_t at = exifAt(f);
  ASSERT_NE(at, std::string::npos);
  // The block's data opens with a little-endian TIFF header, "II" and 42.
  EXPECT_EQ(Bytes(f.begin() + long(at + 12), f.begin() + long(at + 16)), Bytes({'I', 'I', 42, 0}));
}

TEST(PsdWriter, OddPacketsGainABlank) {
  // Headlines of n and n + 1 letters give packets of both parities; the odd one is made even by
  // " ?>" at its end.
  int found = 0;
  for (int n = 1; n <= 2; ++n) {
    TPSDImage psd = Holding(TBitmap(1, 1, pf24bit));
    psd.XMP.IPTCHeadline = std::u16string(size_t(n), u'H');
    TMemoryStream plain;
    // WriteXMPStream gives the packet's length on its own, before anything the resource adds to
    // it.
    psd.XMP.WriteXMPStream(plain);
    if (plain.Size() % 2 == 0) continue;
    ++found;
    const Bytes f = Save(psd);
    const std::string text(f.begin(), f.end());
    const size_t at = text.find("8BIM\x04\x24");
    // Only the low 16 bits of the size are read, which is enough for these short packets.
    const size_t size = (size_t(f[at + 10]) << 8) | f[at + 11];
    EXPECT_EQ(size, size_t(plain.Size()) + 1);
    // The odd packet grows by one byte, and its last three bytes are " ?>".
    EXPECT_EQ(text.substr(at + 12 + size - 3, 3), " ?>");
  }
  // Exactly one of the two headline lengths must give an odd packet, so these checks ran exactly
  // once.
  EXPECT_EQ(found, 1);
}
