// The parts of writing a packet that a packet written from the record alone and one written back
// into the packet the record was read from share.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "metadata/xml/xml_document.h"
#include "metadata/xmp/xmp_properties.h"

namespace vl::xmp {

// A document set up for a packet: its header is the xpacket instruction (with a placeholder for
// the byte-order mark), and nothing is written between tags.
void PreparePacketDocument(TXmlVerySimple& doc);
// The document as packet bytes: UTF-8, the header's placeholder replaced by the byte-order mark.
std::vector<uint8_t> PacketBytes(TXmlVerySimple& doc);
// A document without a header, for pieces spliced into another packet.
void PrepareFragmentDocument(TXmlVerySimple& doc);

// "uuid:" and a new random identifier, for the rdf:about of a packet of our own.
WideString NewPacketAbout();

// Writes the properties into description: first a declaration of every namespace they use (in
// the order of the namespace table), then the properties themselves.
void WriteDescription(const TXMP& xmp, TXmlNode* description, std::span<const Member<TXMP>* const> properties);

}  // namespace vl::xmp
