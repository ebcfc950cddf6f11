// fuzz-links: velmora_metadata
// The XMP reader on arbitrary bytes; whatever it reads is written and must read back unchanged
// in the fields that survive a packet whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "metadata/xmp/xmp_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vl::TXMP x;
  x.ReadXMPBytes(std::span<const uint8_t>(data, size));
  vl::TMemoryStream packet;
  x.WriteXMPStream(packet);
  vl::TXMP back;
  back.ReadXMPStream(packet);
  if (back.XMPRating != x.XMPRating || back.IPTCUrgency != x.IPTCUrgency ||
      back.IPTCKeywords.Count() != x.IPTCKeywords.Count() || back.MPRegionCount() > x.MPRegionCount())
    std::abort();
  return 0;
}
