// Writing the record as one XMP packet: the tree is built with the XML document model, written on
// one line, and followed by padding and the trailer.
#include <algorithm>
#include <random>

#include "metadata/xml/xml_document.h"
#include "metadata/xmp/xmp_properties.h"
#include "metadata/xmp/xmp_packet.h"
#include "metadata/xmp/xmp_record.h"
#include "metadata/xmp/xmp_values.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// A random (version 4) UUID in its 36-character lower-case form.
WideString NewGuidText() {
  std::random_device rd;
  uint8_t b[16];
  for (int i = 0; i < 16; i += 4) {
    const uint32_t r = rd();
    for (int k = 0; k < 4; ++k) b[i + k] = uint8_t(r >> (8 * k));
  }
  b[6] = uint8_t((b[6] & 0x0F) | 0x40);
  b[8] = uint8_t((b[8] & 0x3F) | 0x80);
  std::string s;
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += kHex[b[i] >> 4];
    s += kHex[b[i] & 15];
  }
  return W(s);
}

// A namespace is declared only when the record has a value in it.
void AddNamespaces(const TXMP& x, TXmlNode* d) {
  const std::pair<bool, xmp::Ns> groups[] = {
      {x.HasIPTCCoreValues(), xmp::Ns::IptcCore}, {x.HasPhotoshopValues(), xmp::Ns::Photoshop},
      {x.HasDCValues(), xmp::Ns::Dc},             {x.HasXMPRating(), xmp::Ns::Xmp},
      {x.HasRightsValues(), xmp::Ns::XmpRights},  {x.HasMSRating(), xmp::Ns::MicrosoftPhoto},
      {x.HasIPTCExtValues(), xmp::Ns::IptcExt},   {x.HasPLUSValues(), xmp::Ns::Plus},
  };
  for (const auto& [has, ns] : groups)
    if (has) d->SetAttribute(u"xmlns:" + W(xmp::PrefixOf(ns)), xmp::UriOf(ns));
}

// Header and body of the packet, the byte-order mark in place.
std::vector<uint8_t> BuildPacketBody(const TXMP& x) {
  TXmlVerySimple doc;
  doc.Options = TXmlOptions{doXMPOutput};
  doc.NodeIndentStr.clear();
  doc.LineBreak.clear();
  TXmlNode* header = doc.Header();
  header->Name = u"xpacket";
  header->AttributeList.Delete(u"version");
  header->AttributeList.Delete(u"encoding");
  header->SetAttribute(u"begin", u"xxx");
  header->SetAttribute(u"id", xmp::kPacketId);

  TXmlNode* rdf =
      doc.AddChild(u"x:xmpmeta")->SetAttribute(u"xmlns:x", xmp::kNsMeta)->AddChild(u"rdf:RDF")->SetAttribute(
          u"xmlns:rdf", xmp::kNsRdf);
  TXmlNode* d = rdf->AddChild(u"rdf:Description")->SetAttribute(u"rdf:about", u"uuid:" + NewGuidText());
  AddNamespaces(x, d);
  // The simple properties become attributes of the description, the others its children; the
  // regions follow in a description of their own.
  xmp::WriteMembers(x, d, xmp::Properties());

  std::vector<uint8_t> bytes = doc.SaveToBytes();
  // The placeholder of "begin" becomes the UTF-8 byte-order mark.
  bytes[17] = 0xEF, bytes[18] = 0xBB, bytes[19] = 0xBF;
  return bytes;
}

}  // namespace

void TXMP::WriteXMPStream(TStream& stream) const {
  const std::vector<uint8_t> body = BuildPacketBody(*this);
  // Half the stream's size after the body, at least kMinPadding; but never so much that the
  // packet outgrows one JPEG APP1 segment while the body alone still fits one.
  const uint64_t sizeAfterBody = uint64_t(std::max<int64_t>(stream.Size(), stream.Position() + int64_t(body.size())));
  uint64_t padding = std::max<uint64_t>(sizeAfterBody / 2, xmp::kMinPadding);
  const uint64_t fixed = body.size() + xmp::kTrailerSize;
  if (fixed + padding > xmp::kMaxJpegPacket) padding = fixed < xmp::kMaxJpegPacket ? xmp::kMaxJpegPacket - fixed : 0;

  std::vector<uint8_t> packet;
  packet.reserve(size_t(fixed + padding));
  packet.insert(packet.end(), body.begin(), body.end());
  for (uint64_t left = padding; left > 0;) {
    const size_t chunk = size_t(std::min<uint64_t>(left, 100));
    packet.insert(packet.end(), chunk - 1, ' ');
    packet.push_back('\n');
    left -= chunk;
  }
  const std::string_view trailer(xmp::kTrailer);
  packet.insert(packet.end(), trailer.begin(), trailer.end());
  stream.WriteBytes(packet);
}

}  // namespace vl
