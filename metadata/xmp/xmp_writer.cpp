// Writing the record as one XMP packet: the tree is built with the XML document model, written on
// one line, and followed by padding and the trailer. A record read from a packet is written back
// into that packet (xmp_merge.cpp), so that what the record does not hold comes back as it was.
#include <algorithm>
#include <bitset>
#include <random>

#include "metadata/xml/xml_document.h"
#include "metadata/xmp/xmp_merge.h"
#include "metadata/xmp/xmp_packet.h"
#include "metadata/xmp/xmp_properties.h"
#include "metadata/xmp/xmp_record.h"
#include "metadata/xmp/xmp_writing.h"
#include "platform/core/strings.h"

namespace vl::xmp {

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

using NamespaceSet = std::bitset<size_t(Ns::Other) + 1>;

// The namespaces the names of node and its descendants use, by their usual prefixes.
void CollectNamespaces(const TXmlNode& node, NamespaceSet& used) {
  const auto note = [&](const WideString& name) {
    const size_t colon = name.find(u':');
    if (colon == WideString::npos) return;
    const std::string prefix = U8(std::u16string_view(name).substr(0, colon));
    if (prefix == "xmlns") return;
    if (const auto ns = NamespaceOfPrefix(prefix)) used.set(size_t(*ns));
  };
  note(node.Name);
  for (int i = 0; i < node.AttributeList.Count(); ++i) note(node.AttributeList.Get(i)->Name);
  for (int i = 0; i < node.ChildNodes.Count(); ++i) CollectNamespaces(*node.ChildNodes.Get(i), used);
}

// Header and body of a packet written from the record alone.
std::vector<uint8_t> RecordPacketBody(const TXMP& x) {
  TXmlVerySimple doc;
  PreparePacketDocument(doc);
  TXmlNode* rdf =
      doc.AddChild(u"x:xmpmeta")->SetAttribute(u"xmlns:x", kNsMeta)->AddChild(u"rdf:RDF")->SetAttribute(u"xmlns:rdf",
                                                                                                        kNsRdf);
  const WideString about = NewPacketAbout();
  TXmlNode* d = rdf->AddChild(u"rdf:Description")->SetAttribute(u"rdf:about", about);
  // The simple properties become attributes of the description, the others its children; the
  // regions follow in a description of their own.
  std::vector<const Member<TXMP>*> properties;
  for (const Member<TXMP>& m : Properties())
    if (m.written) properties.push_back(&m);
  WriteDescription(x, d, properties);
  std::vector<uint8_t> body = PacketBytes(doc);
  if (!x.FilePreviews().empty()) {
    // Another file's pictures, in a description of their own at the end of our rdf:RDF.
    const std::string previews = PreviewDescription(about, false, x.FilePreviews());
    const std::string_view close = "</rdf:RDF>";
    const auto at = std::find_end(body.begin(), body.end(), close.begin(), close.end());
    body.insert(at, previews.begin(), previews.end());
  }
  return body;
}

}  // namespace

void PreparePacketDocument(TXmlVerySimple& doc) {
  doc.Options = TXmlOptions{doXMPOutput};
  doc.NodeIndentStr.clear();
  doc.LineBreak.clear();
  TXmlNode* header = doc.Header();
  header->Name = u"xpacket";
  header->AttributeList.Delete(u"version");
  header->AttributeList.Delete(u"encoding");
  header->SetAttribute(u"begin", u"xxx");
  header->SetAttribute(u"id", kPacketId);
}

std::vector<uint8_t> PacketBytes(TXmlVerySimple& doc) {
  std::vector<uint8_t> bytes = doc.SaveToBytes();
  // The placeholder of "begin" becomes the UTF-8 byte-order mark.
  bytes[17] = 0xEF, bytes[18] = 0xBB, bytes[19] = 0xBF;
  return bytes;
}

void PrepareFragmentDocument(TXmlVerySimple& doc) {
  doc.Clear();
  doc.Options = TXmlOptions{doXMPOutput};
  doc.NodeIndentStr.clear();
  doc.LineBreak.clear();
}

WideString NewPacketAbout() { return u"uuid:" + NewGuidText(); }

void WriteDescription(const TXMP& xmp, TXmlNode* description, std::span<const Member<TXMP>* const> properties) {
  // A namespace is declared only when a property written uses it: the properties are written once
  // aside to find out which.
  TXmlVerySimple aside;
  TXmlNode* scratch = aside.AddChild(u"rdf:RDF")->AddChild(u"rdf:Description");
  for (const Member<TXMP>* m : properties) WriteProperty(xmp, scratch, *m);
  NamespaceSet used;
  CollectNamespaces(*scratch, used);
  for (Ns ns : Schemas())
    if (used.test(size_t(ns))) description->SetAttribute(u"xmlns:" + W(PrefixOf(ns)), UriOf(ns));
  for (const Member<TXMP>* m : properties) WriteProperty(xmp, description, *m);
}

}  // namespace vl::xmp

namespace vl {

std::string_view TXMP::ExtendedXMPGuid() const {
  return Kept() ? std::string_view(Kept()->extensionGuid) : std::string_view();
}

void TXMP::KeepExtendedXMP(std::vector<uint8_t> segments, std::span<const uint8_t> extendedPacket) {
  if (ExtendedXMPGuid().empty() || segments.empty()) return;
  read_.kept = xmp::WithExtension(*Kept(), std::move(segments), extendedPacket);
}

void TXMP::WriteXMPStream(TStream& stream) const { WritePacket(stream, false); }

void TXMP::WriteXMPStream(TStream& stream, std::vector<uint8_t>& extendedSegments) const {
  const xmp::KeptPacket* kept = Kept();
  const bool carried = kept && xmp::CarriesExtension(*this, *kept);
  // A packet written anew from the record has no pointer, and the extension goes.
  if (WritePacket(stream, carried) && carried)
    extendedSegments.insert(extendedSegments.end(), kept->extensionSegments.begin(), kept->extensionSegments.end());
}

bool TXMP::WritePacket(TStream& stream, bool keepExtension) const {
  std::vector<uint8_t> body;
  if (const xmp::KeptPacket* kept = Kept()) body = xmp::MergedPacketBody(*this, *kept, keepExtension);
  const bool merged = !body.empty();
  if (!merged) body = xmp::RecordPacketBody(*this);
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
  return merged;
}

}  // namespace vl
