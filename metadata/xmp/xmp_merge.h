// Writing a record back into the packet it was read from. The properties of the table whose value
// the record no longer holds as it was read are taken out of the packet and written from the
// record; everything else (other schemas, unknown namespaces, the other languages of a language
// alternative whose default the record holds, values in forms the record cannot write) stays byte
// for byte as it was, so untouched properties never make a packet larger.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "metadata/xmp/xmp_properties.h"
#include "metadata/xmp/xmp_reader.h"
#include "metadata/xmp/xmp_record.h"

namespace vl::xmp {

using PropertyNames = std::vector<std::pair<Ns, std::string>>;

// What a record keeps of the packet it was read from. It never changes once read, so copies of
// the record share it.
struct KeptPacket {
  std::vector<uint8_t> text;  // the packet as read, in UTF-8
  TXMP read;                  // the record as the packet filled it
  PropertyNames properties;   // the properties of its descriptions
  std::string extensionGuid;  // its xmpNote:HasExtendedXMP, empty without one
  // The extended XMP of a JPEG file that the pointer names: its APP1 segments as they stood
  // (marker and length included, in file order), and the properties of the packet they hold.
  std::vector<uint8_t> extensionSegments;
  PropertyNames extensionProperties;
};

std::shared_ptr<const KeptPacket> KeepPacket(std::vector<uint8_t> text, const TXMP& read, const Node& properties);
// The kept packet with the extension its pointer names: its segments, and the extended packet
// they hold put together (nothing when the parts do not make a whole one).
std::shared_ptr<const KeptPacket> WithExtension(const KeptPacket& kept, std::vector<uint8_t> segments,
                                                std::span<const uint8_t> extendedPacket);

// Whether a write can give back the kept packet's extended XMP with the pointer to it: there is
// one, and the record has changed no property that it holds.
bool CarriesExtension(const TXMP& now, const KeptPacket& kept);

// The header and body of the packet (without padding and trailer): the kept packet with the
// record's changes made in it, and without its pointer to an extension the write does not carry
// (keepExtension false). Empty when the kept text cannot be edited; the caller then writes the
// record alone.
std::vector<uint8_t> MergedPacketBody(const TXMP& now, const KeptPacket& kept, bool keepExtension);

// The first xmp:Thumbnails of the packet's descriptions as the packet holds it, made to declare
// the namespaces its names use, so that it can stand in a description of another packet; empty
// when there is none (or the packet does not parse, or is not UTF-8, as a JPEG's always is).
std::string PreviewElement(std::span<const uint8_t> packet);
// A description about `about` that holds such an element; rdf is declared on it with declareRdf.
std::string PreviewDescription(const WideString& about, bool declareRdf, std::string_view previews);

// Whether a write gives back a property of the kept packet that the record has not replaced.
bool KeepsProperties(const TXMP& now, const KeptPacket& kept);

}  // namespace vl::xmp
