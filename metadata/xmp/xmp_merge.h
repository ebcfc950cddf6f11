// Writing a record back into the packet it was read from. The properties of the table whose value
// the record no longer holds as it was read are taken out of the packet and written from the
// record; everything else (other schemas, unknown namespaces, the other items of an array whose
// first item the record holds, values in forms the record cannot write) stays byte for byte as
// it was, so untouched properties never make a packet larger.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "metadata/xmp/xmp_properties.h"
#include "metadata/xmp/xmp_reader.h"
#include "metadata/xmp/xmp_record.h"

namespace vl::xmp {

// What a record keeps of the packet it was read from. It never changes once read, so copies of
// the record share it.
struct KeptPacket {
  std::vector<uint8_t> text;                          // the packet as read, in UTF-8
  TXMP read;                                          // the record as the packet filled it
  std::vector<std::pair<Ns, std::string>> properties;  // the properties of its descriptions
};

std::shared_ptr<const KeptPacket> KeepPacket(std::vector<uint8_t> text, const TXMP& read, const Node& properties);

// The header and body of the packet (without padding and trailer): the kept packet with the
// record's changes made in it. Empty when the kept text cannot be edited; the caller then writes
// the record alone.
std::vector<uint8_t> MergedPacketBody(const TXMP& now, const KeptPacket& kept);

// Whether a write gives back a property of the kept packet that the record has not replaced.
bool KeepsProperties(const TXMP& now, const KeptPacket& kept);

}  // namespace vl::xmp
