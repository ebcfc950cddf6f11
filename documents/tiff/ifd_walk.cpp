#include "documents/tiff/ifd_walk.h"

#include <algorithm>
#include <unordered_set>

#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "platform/core/exceptions.h"

namespace vl::tiff {

bool ReadTiffHeader(ByteReader& r, const char16_t* message) {
  enforce<EInvalidGraphic>(r.has(8), message);
  const uint8_t b0 = r.u8(), b1 = r.u8();
  enforce<EInvalidGraphic>(b0 == b1 && (b0 == 'I' || b0 == 'M'), message);
  const bool bigEndian = b0 == 'M';
  enforce<EInvalidGraphic>(r.u16(bigEndian) == 42, message);
  return bigEndian;
}

uint64_t FindPage(ByteReader& r, bool bigEndian, uint64_t firstIfd, int32_t page) {
  if (page <= 1) return firstIfd;
  enforce<EInvalidGraphic>(uint32_t(page) <= kMaxPages, tiffmsg::kPageNotFound);
  // Each directory is passed once: a chain that loops back never reaches the page.
  std::unordered_set<uint64_t> visited{firstIfd};
  uint64_t ifd = firstIfd;
  try {
    for (int32_t p = 1; p < page; ++p) {
      r.seek(ifd);
      r.skip(r.u16(bigEndian) * kEntrySize);
      ifd = r.u32(bigEndian);
      enforce<EInvalidGraphic>(ifd != 0 && visited.insert(ifd).second, tiffmsg::kPageNotFound);
    }
  } catch (const Exception&) {
    throw EInvalidGraphic(tiffmsg::kPageNotFound);
  }
  return ifd;
}

uint64_t SumStripByteCounts(ByteReader& r, bool bigEndian, uint16_t type, uint32_t count, uint64_t field) {
  const uint32_t size = TypeSize(type);
  uint64_t pos = field;
  if (uint64_t(count) * size > 4) {
    r.seek(field);
    pos = r.u32(bigEndian);
  }
  if (pos >= r.size()) return 0;
  const uint64_t present = std::min<uint64_t>(count, (r.size() - pos) / size);
  uint64_t sum = 0;
  r.seek(pos);
  for (uint64_t i = 0; i < present; ++i) sum += type == kShort ? r.u16(bigEndian) : r.u32(bigEndian);
  return sum;
}

}  // namespace vl::tiff
