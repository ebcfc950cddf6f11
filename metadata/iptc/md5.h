// MD5 (RFC 1321): the digest Photoshop keeps of the IPTC-NAA data in resource 0x0425, so that
// readers can tell whether the IPTC datasets were changed after the XMP packet was written.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vl {

std::array<uint8_t, 16> MD5(std::span<const uint8_t> data);

}  // namespace vl
