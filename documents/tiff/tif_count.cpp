// The page count and the page probe: questions about a TIFF file answered from its directories
// without reading the page.
#include "documents/tiff/ifd_walk.h"
#include "documents/tiff/page_tags.h"
#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "metadata/tiff_ifd.h"
#include "platform/core/byte_reader.h"
#include "platform/core/checked.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "platform/net/webprocs.h"

namespace vl {

using namespace tiff;

int32_t TIFImageCountFromBytes(std::span<const uint8_t> data) {
  ByteReader r(data);
  const bool bigEndian = ReadTiffHeader(r, tiffmsg::kDataNotTiff);
  const uint64_t first = r.u32(bigEndian);
  int32_t pages = 0;
  uint64_t sum = 0;
  // Directories of a sound file and their strip lengths do not overlap, so together they fit in the
  // data; a chain that reads more than that is damaged and ends there (many directories sharing
  // one long array of lengths would otherwise read it again for each).
  IfdWalker walk(r, bigEndian);
  walk.Follow(first, [&](uint64_t ifd) -> uint64_t {
    uint64_t next = 0;
    bool badType = false;
    try {
      const Ifd dir = walk.Open(ifd);
      if (!walk.Charge(dir.count() * kEntrySize)) return 0;
      for (const IfdEntry& e : dir.Entries()) {
        if (e.tag != kStripByteCounts) continue;
        if (e.type != kShort && e.type != kLong)
          badType = true;
        else if (!walk.ChargeNumbers(e))
          return 0;
        else
          walk.ForEachNumber(e, [&](uint32_t n) { sum += n; });
        break;
      }
      next = dir.Next();
    } catch (const EReadError&) {
      next = 0;
    }
    if (next >= data.size()) next = 0;
    ++pages;
    if (next != 0 && (badType || sum >= data.size())) {
      // The walk stops with a page pending: the last page counted is taken back.
      --pages;
      return 0;
    }
    return next;
  });
  return pages;
}

std::vector<uint64_t> TIFPageOffsets(std::span<const uint8_t> data, int32_t pages) {
  ByteReader r(data);
  const bool bigEndian = ReadTiffHeader(r, tiffmsg::kDataNotTiff);
  std::vector<uint64_t> offsets;
  IfdWalker walk(r, bigEndian);
  const uint64_t first = r.u32(bigEndian);
  if (pages <= 0) return offsets;
  try {
    walk.Follow(first, [&](uint64_t at) -> uint64_t {
      offsets.push_back(at);
      return int32_t(offsets.size()) < pages ? walk.Open(at).Next() : 0;
    });
  } catch (const EReadError&) {
  }
  return offsets;
}

int32_t TIFImageCountFromStream(TBEMemoryStream& stream) {
  const int32_t pages = TIFImageCountFromBytes(stream.Span());
  stream.IsBigEndian = stream.Span()[0] == 'M';
  return pages;
}

int32_t TIFImageCount(const WideString& source, const WideString& userName, const WideString& password,
                      const WideString& userAgent, int32_t timeoutSeconds) {
  if (LowerCase(std::u16string_view(source).substr(0, 7)) == u"http://") {
    const net::TFetched fetched = net::FetchAddress(source, {userName, password, userAgent, timeoutSeconds, false});
    if (fetched.Foreign) fetched.Rethrow();
    enforce<EInvalidGraphic>(fetched.Ok, tiffmsg::kCannotAccessURL);
    return TIFImageCountFromBytes(fetched.Body.Span());
  }
  const std::vector<uint8_t> data = ReadFileBytes(source);
  return TIFImageCountFromBytes(data);
}

void GetTIFInfo(uint32_t& width, uint32_t& height, double& xRes, double& yRes, uint16_t& resolutionUnit,
                TStream& stream, int32_t page) {
  width = height = 0;
  TMemoryStream copy;
  copy.LoadFromStream(stream);
  ByteReader r(copy.Span());
  const bool bigEndian = ReadTiffHeader(r, tiffmsg::kDataNotTiff);
  uint64_t ifd = r.u32(bigEndian);
  ifd = FindPage(r, bigEndian, ifd, page);
  const IfdWalker walk(r, bigEndian);
  const Ifd dir = walk.Open(ifd);
  // The page reader's own rows: each tag is checked and read as the page read checks and reads it.
  for (const IfdEntry& e : dir.Entries()) {
    const PageTag* row = FindPageTag(e.tag);
    switch (e.tag) {
      case kImageWidth: width = OneNumber(walk, e, *row); break;
      case kImageLength: height = OneNumber(walk, e, *row); break;
      case kXResolution: xRes = OneRational(walk, e, *row); break;
      case kYResolution: yRes = OneRational(walk, e, *row); break;
      case kResolutionUnit: resolutionUnit = uint16_t(OneNumber(walk, e, *row)); break;
      default: break;
    }
  }
}

}  // namespace vl
