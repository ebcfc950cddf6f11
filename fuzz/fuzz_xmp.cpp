// fuzz-links: velmora_metadata
// The XMP reader on arbitrary bytes; whatever it reads is written (back into the packet it came
// from) and must read back unchanged in the fields that survive a packet whole; a title and a
// keyword set afterwards must read back too.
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

  x.IPTCTitle = u"fuzz";
  x.IPTCKeywords.Add(u"k");
  vl::TMemoryStream changed;
  x.WriteXMPStream(changed);
  vl::TXMP again;
  again.ReadXMPStream(changed);
  if (again.IPTCTitle != u"fuzz" || again.IPTCKeywords.Count() != x.IPTCKeywords.Count() ||
      again.XMPRating != x.XMPRating)
    std::abort();
  return 0;
}
