// Builders of small JPEG files for the JPEG class tests: an encoded picture, and segments spliced
// into it where a test needs them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "codecs/jpeg/vl_jpeg.h"
#include "metadata/exif.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg/jpeg_image.h"
#include "tests/documents/psd/psd_builder.h"
#include "tests/metadata/exif_fixture.h"

namespace jpegtest {

using Bytes = std::vector<uint8_t>;

// A picture of gradients, 24 bits per pixel.
inline vl::TBitmap Picture(int width, int height) {
  vl::TBitmap b(width, height, vl::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.SetPixelColor(x, y, vl::RGBColor(uint8_t(x * 255 / width), uint8_t(y * 255 / height), uint8_t((x + y) * 3)));
  return b;
}

// The platform encoder's file: SOI, the JFIF APP0 (units 0, 1 x 1), tables, frame, scans.
inline Bytes Encoded(int width = 16, int height = 8, int quality = 90, bool grey = false, bool progressive = false) {
  vl::TJPEGImage j;
  j.Assign(Picture(width, height));
  j.SetCompressionQuality(quality);
  j.SetGrayscale(grey);
  j.SetProgressiveEncoding(progressive);
  vl::TMemoryStream s;
  j.SaveToStream(s);
  return s.Bytes();
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes Segment(uint8_t marker, const Bytes& payload) {
  const size_t length = payload.size() + 2;
  Bytes b = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

inline Bytes App0(uint8_t units, uint16_t x, uint16_t y, const char* id = "JFIF") {
  Bytes p(id, id + 5);
  p.insert(p.end(), {1, 1, units, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y), 0, 0});
  return Segment(0xE0, p);
}

inline Bytes IccChunk(uint8_t sequence, uint8_t count, const Bytes& data) {
  Bytes p = Text(std::string("ICC_PROFILE") + '\0');
  p.push_back(sequence);
  p.push_back(count);
  p.insert(p.end(), data.begin(), data.end());
  return Segment(0xE2, p);
}

inline Bytes XmpSegment(const std::string& packet) {
  Bytes p = Text(std::string("http://ns.adobe.com/xap/1.0/") + '\0' + packet);
  return Segment(0xE1, p);
}

// One part of extended XMP: the identifier, the GUID (32 characters), the full length of the
// extended packet and the part's offset in it, then the part.
inline Bytes ExtendedXmpPart(const std::string& guid, size_t fullLength, size_t offset, const std::string& part) {
  Bytes p = Text(std::string("http://ns.adobe.com/xmp/extension/") + '\0' + guid);
  for (const size_t n : {fullLength, offset})
    p.insert(p.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
  p.insert(p.end(), part.begin(), part.end());
  return Segment(0xE1, p);
}

// The APP1 segment of an EXIF record holding the lines given (Name=Value).
inline Bytes ExifSegment(const std::vector<std::pair<const char16_t*, const char16_t*>>& lines) {
  vl::TExif exif;
  for (const auto& [name, value] : lines) EXPECT_TRUE(exif.SetValue(name, value)) << std::string(name, name + 3);
  vl::TMemoryStream block;
  EXPECT_GT(exif.GetOutput(block, false), 0);
  return Segment(0xE1, block.Bytes());
}

// The file with the encoder's APP0 replaced by `head` (the segments given, in order).
inline Bytes Replacing(const Bytes& jpeg, const std::vector<Bytes>& head) {
  const size_t afterApp0 = 4 + ((jpeg[4] << 8) | jpeg[5]);
  Bytes out = {0xFF, 0xD8};
  for (const Bytes& s : head) out.insert(out.end(), s.begin(), s.end());
  out.insert(out.end(), jpeg.begin() + ptrdiff_t(afterApp0), jpeg.end());
  return out;
}

// A JPEG whose XMP packet (a caption) points at extended XMP whose one description is the one
// given, with the packet between the extension's two parts (in the wrong order) and a part of
// another GUID after them; `parts` receives the two parts as they stand.
inline Bytes WithExtendedXmp(const Bytes& jpeg, const std::string& extendedDescription, std::vector<Bytes>& parts) {
  const std::string guid = "0F6845FF7BC7AE414C61D9D67E49745C";
  const std::string packet =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:xmpNote='http://ns.adobe.com/xmp/note/' xmpNote:HasExtendedXMP='" +
      guid +
      "'/><rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:description><rdf:Alt>"
      "<rdf:li xml:lang='x-default'>Old</rdf:li></rdf:Alt></dc:description></rdf:Description></rdf:RDF>"
      "</x:xmpmeta><?xpacket end='w'?>";
  const std::string extended =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>" +
      extendedDescription + "</rdf:RDF></x:xmpmeta>";
  const size_t half = extended.size() / 2;
  parts = {ExtendedXmpPart(guid, extended.size(), half, extended.substr(half)),
           ExtendedXmpPart(guid, extended.size(), 0, extended.substr(0, half))};
  return Replacing(jpeg, {App0(1, 72, 72), parts[0], XmpSegment(packet), parts[1],
                          ExtendedXmpPart(std::string(32, '1'), 3, 0, "abc")});
}
inline const char* const kExtendedLabel =
    "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Label='extended'/>";
inline const char* const kExtendedTitle =
    "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt>"
    "<rdf:li xml:lang='x-default'>Extended</rdf:li></rdf:Alt></dc:title></rdf:Description>";

// The markers up to and including the first SOS, with their payloads.
struct Marker {
  uint8_t marker;
  Bytes payload;
};
inline std::vector<Marker> Markers(const Bytes& b) {
  std::vector<Marker> out;
  size_t p = 2;
  out.push_back({0xD8, {}});
  while (p + 4 <= b.size() && b[p] == 0xFF) {
    const size_t length = (b[p + 2] << 8) | b[p + 3];
    if (p + 2 + length > b.size()) break;
    out.push_back({b[p + 1], Bytes(b.begin() + ptrdiff_t(p + 4), b.begin() + ptrdiff_t(p + 2 + length))});
    if (b[p + 1] == 0xDA) break;
    p += 2 + length;
  }
  return out;
}
inline std::string MarkerList(const Bytes& b) {
  std::string s;
  char buf[4];
  for (const Marker& m : Markers(b)) {
    std::snprintf(buf, sizeof buf, "%02X", m.marker);
    s += (s.empty() ? "" : " ") + std::string(buf);
  }
  return s;
}

// Records for a metadata rewrite whose XMP packet is too large for one segment, beside an IPTC
// headline and an EXIF artist that fit.
struct OversizedXmpRecords {
  vl::TFileInfo f;
  vl::TExif e;
  vl::TXMP x;
  OversizedXmpRecords() {
    f.HasFileInfo = true;
    f.Headline = u"headline";
    e.SetValue(u"Artist", u"Ann");
    x.IPTCDescription = vl::WideString(70000, u'x');
  }
};

// Finds the EXIF thumbnail of a JPEG the way a metadata rewrite with KeepThumbnail does, into
// `reader` (its EXIFThumbnail); true when the file has one. Returns the rewritten bytes in
// `rewritten` when asked.
inline bool FindThumbnail(const Bytes& jpeg, vl::TvlJpeg& reader, Bytes* rewritten = nullptr) {
  reader.KeepThumbnail = true;
  vl::TFileInfo f;
  vl::TExif e;
  e.SetValue(u"Artist", u"thumbnail reader");
  vl::TXMP x;
  vl::TMemoryStream s(jpeg);
  reader.OverwriteMetaDataStream(s, f, e, x);
  if (rewritten) *rewritten = s.Bytes();
  return reader.HasThumbnail;
}

// An APP13 segment of Photoshop resources: the identification and the blocks given.
inline Bytes PhotoshopSegment(const std::vector<Bytes>& blocks) {
  Bytes p = Text(std::string("Photoshop 3.0") + '\0');
  for (const Bytes& b : blocks) p.insert(p.end(), b.begin(), b.end());
  return Segment(0xED, p);
}

// A JPEG class reads an EXIF block (the lines Make=Cam, GPSLatitudeRef=S and GPSLatitude) and a
// profile among its Photoshop resources into its EXIF and ICC records (the profile only under
// KeepICCProfile), after its own APP1 and APP2 segments, wherever these stand: a record they filled
// keeps what they gave. The IPTC record keeps neither resource.
template <class Jpeg, class ReadFn>
void ExpectPhotoshopRecordsRead(ReadFn read) {
  const Bytes app13 = PhotoshopSegment({vltest::Resource(0x0422, "", exiftest::ResourceExifBlock()),
                                        vltest::Resource(0x040F, "", {7, 8, 9})});
  const Bytes app1 = ExifSegment({{u"GPSLatitudeRef", u"N"}}), app2 = IccChunk(1, 1, {1, 2});
  struct Case {
    const char* name;
    std::vector<Bytes> head;
    bool keep;
    const char16_t* latitudeRef;
    Bytes profile;
  };
  const Case cases[] = {
      {"the resources alone", {app13}, true, u"S", {7, 8, 9}},
      {"the profile not kept", {app13}, false, u"S", {}},
      {"the file's own first", {app1, app2, app13}, true, u"N", {1, 2}},
      {"the file's own after them", {app13, app1, app2}, true, u"N", {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Jpeg j;
    j.KeepICCProfile = c.keep;
    read(j, Replacing(Encoded(), c.head));
    EXPECT_EQ(j.Exif.ValueOf(u"GPSLatitudeRef"), c.latitudeRef);
    EXPECT_EQ(j.Exif.ValueOf(u"Make"), c.latitudeRef == std::u16string(u"S") ? u"Cam" : u"");
    EXPECT_EQ(j.ICCProfile.ICCStream.Bytes(), c.profile);
    EXPECT_EQ(j.FileInfo.PhotoshopResources().BIMCount(), 0);
  }
}

// A small ICC profile: a 128-byte header with its size, signature and data colour space, one
// copyright tag, then filler up to the size asked for (at least 160 bytes).
inline Bytes IccProfile(size_t size, const char* colourSpace = "RGB ") {
  Bytes p(size, 0);
  for (size_t i = 160; i < size; ++i) p[i] = uint8_t(i * 7);
  const uint8_t tags[] = {0, 0, 0, 1, 'c', 'p', 'r', 't', 0, 0, 0, 144, 0, 0, 0, 12, 't', 'e', 'x', 't', 0, 0, 0, 0, 'o', 'k', 0, 0};
  std::memcpy(&p[128], tags, sizeof tags);
  p[0] = uint8_t(size >> 24);
  p[1] = uint8_t(size >> 16);
  p[2] = uint8_t(size >> 8);
  p[3] = uint8_t(size);
  std::memcpy(&p[4], "none", 4);
  p[8] = 2;
  p[9] = 0x10;
  std::memcpy(&p[12], "mntrRGB XYZ ", 12);
  std::memcpy(&p[16], colourSpace, 4);
  std::memcpy(&p[36], "acsp", 4);
  return p;
}

}  // namespace jpegtest
