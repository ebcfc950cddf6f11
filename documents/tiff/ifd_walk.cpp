#include "documents/tiff/ifd_walk.h"

#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "metadata/tiff_ifd.h"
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

uint64_t FindPage(const ByteReader& r, bool bigEndian, uint64_t firstIfd, int32_t page) {
  if (page <= 1) return firstIfd;
  enforce<EInvalidGraphic>(uint32_t(page) <= kMaxPages, tiffmsg::kPageNotFound);
  // Each directory is passed once: a chain that loops back never reaches the page.
  IfdWalker walk(r, bigEndian);
  walk.Visit(firstIfd);
  uint64_t ifd = firstIfd;
  try {
    for (int32_t p = 1; p < page; ++p) {
      ifd = walk.Open(ifd).Next();
      enforce<EInvalidGraphic>(ifd != 0 && walk.Visit(ifd), tiffmsg::kPageNotFound);
    }
  } catch (const Exception&) {
    throw EInvalidGraphic(tiffmsg::kPageNotFound);
  }
  return ifd;
}

}  // namespace vl::tiff
