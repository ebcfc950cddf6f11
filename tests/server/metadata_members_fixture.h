// Helpers of the metadata member tests: JPEG files with hand-made IPTC and XMP segments, and the
// results of members read as plain values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/strings.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/server/manage_fixture.h"

namespace metatest {

using jpegtest::Bytes;

// An APP13 segment "Photoshop 3.0" with one IPTC-NAA resource (8BIM 0x0404, no name) holding the
// record-2 datasets given, their texts as bytes.
inline Bytes IptcSegment(const std::vector<std::pair<uint8_t, std::string>>& datasets) {
  Bytes iim;
  for (const auto& [number, text] : datasets) {
    iim.insert(iim.end(), {0x1C, 2, number, uint8_t(text.size() >> 8), uint8_t(text.size())});
    iim.insert(iim.end(), text.begin(), text.end());
  }
  Bytes p = jpegtest::Text(std::string("Photoshop 3.0") + '\0' + "8BIM");
  p.insert(p.end(), {0x04, 0x04, 0, 0});  // resource number, empty name padded to two bytes
  const size_t size = iim.size();
  p.insert(p.end(), {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)});
  p.insert(p.end(), iim.begin(), iim.end());
  if (size % 2) p.push_back(0);
  return jpegtest::Segment(0xED, p);
}

// An XMP packet whose one description holds the given XML (elements with their prefixes: dc,
// photoshop, xmpRights and Iptc4xmpCore are declared).
inline std::string XmpPacket(const std::string& properties) {
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
         "xmlns:xmpRights=\"http://ns.adobe.com/xap/1.0/rights/\" "
         "xmlns:Iptc4xmpCore=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\">" +
         properties + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// A small JPEG whose metadata segments are the ones given, right after SOI.
inline Bytes JpegWith(const std::vector<Bytes>& segments) { return jpegtest::Replacing(jpegtest::Encoded(), segments); }

// The entropy-coded data of a JPEG: everything from its first SOS on.
inline Bytes ScanData(const Bytes& jpeg) {
  size_t p = 2;
  while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF && jpeg[p + 1] != 0xDA) p += 2 + ((jpeg[p + 2] << 8) | jpeg[p + 3]);
  return Bytes(jpeg.begin() + ptrdiff_t(std::min(p, jpeg.size())), jpeg.end());
}

// The payloads of the segments with this marker before the first scan, in order.
inline std::vector<Bytes> Payloads(const Bytes& jpeg, uint8_t marker) {
  std::vector<Bytes> out;
  for (const jpegtest::Marker& m : jpegtest::Markers(jpeg))
    if (m.marker == marker) out.push_back(m.payload);
  return out;
}

struct MetadataMembers : vltest::ManageFixture {
  // A get's value as text; the test fails when the get fails.
  std::u16string Text(const std::u16string& name, std::vector<vl::com::Variant> args = {}) {
    const vltest::CallResult r = get(name, std::move(args));
    EXPECT_EQ(r.hr, vl::com::S_OK) << vl::U8(name) << ": " << vl::U8(r.description);
    return vltest::Text(r.value);
  }
  // A VARIANT_BOOL result: -1 or 0 (anything else fails the test).
  int Bool(const vltest::CallResult& r) {
    EXPECT_EQ(r.hr, vl::com::S_OK) << vl::U8(r.description);
    EXPECT_EQ(r.value.get().vt, vl::com::VT_BOOL);
    return r.value.get().boolean == vl::com::VARIANT_TRUE ? -1 : r.value.get().boolean == 0 ? 0 : 99;
  }
  int Bool(const std::u16string& name) { return Bool(get(name)); }
  // The error text of a call that must fail.
  std::u16string Error(const vltest::CallResult& r) {
    EXPECT_NE(r.hr, vl::com::S_OK);
    return r.description;
  }
  void ReadJpeg(const Bytes& jpeg) {
    ASSERT_EQ(call(u"ReadVariant", {vl::com::Variant::Bytes(jpeg)}).hr, vl::com::S_OK);
  }
};

}  // namespace metatest
