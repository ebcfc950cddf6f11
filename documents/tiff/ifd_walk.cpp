/*
 * Checks a TIFF header's byte order and magic number, and finds a page's directory offset by
 * walking the directory chain from the first one.
 */
#include "documents/tiff/ifd_walk.h"

#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "metadata/tiff_ifd.h"
#include "platform/core/exceptions.h"

namespace vl::tiff {

bool ReadTiffHeader(ByteReader& r, const char16_t* message) {
  enforce<EInvalidGraphic>(r.has(8), message);
  const uint8_t b0 = r.u8(), b1 = r.u8();
  // Both order bytes must match: "II" is little-endian, "MM" is big-endian.
  enforce<EInvalidGraphic>(b0 == b1 && (b0 == 'I' || b0 == 'M'), message);
  const bool bigEndian = b0 == 'M';
  enforce<EInvalidGraphic>(r.u16(bigEndian) == 42, message);
  return bigEndian;
}

uint64_t FindPage(const ByteReader& r, bool bigEndian, uint64_t firstIfd, int32_t page) {
  if (page <= 1) return firstIfd;
  enforce<EInvalidGraphic>(uint32_t(page) <= kMaxPages, tiffmsg::kPageNotFound);
  // Each directory is passed once: a chain that loops back never reaches the page.
  IfdWalker walk(r, bigEndian);
  int32_t p = 0;
  uint64_t found = 0;
  try {
    walk.Follow(firstIfd, [&](uint64_t at) -> uint64_t {
      // For page 3, the first two directories hand back their next offsets, and the third is
      // recorded with 0 returned.
      if (++p < page) return walk.Open(at).Next();
      found = at;
      return 0;
    });
  } catch (const Exception&) {
    // Any failure while walking the chain is reported as a missing page.
    throw EInvalidGraphic(tiffmsg::kPageNotFound);
  }
  enforce<EInvalidGraphic>(found != 0, tiffmsg::kPageNotFound);
  return found;
}

}  // namespace vl::tiff
