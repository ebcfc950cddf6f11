// The page count and the page probe: questions about a TIFF file answered from its directories
// without reading the page.
#include <unordered_set>

#include "documents/tiff/ifd_walk.h"
#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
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
  uint64_t ifd = r.u32(bigEndian);
  int32_t pages = 0;
  uint64_t sum = 0;
  // Directories of a sound file do not overlap, so together their entries fit in the data; a
  // chain that reads more entries than that is damaged and ends there.
  uint64_t entryBytes = 0;
  std::unordered_set<uint64_t> visited;
  while (ifd != 0 && visited.insert(ifd).second) {
    uint64_t next = 0;
    bool badType = false;
    try {
      r.seek(ifd);
      const uint16_t n = r.u16(bigEndian);
      entryBytes += uint64_t(n) * kEntrySize;
      if (entryBytes > data.size()) break;
      for (uint32_t i = 0; i < n; ++i) {
        const uint64_t at = ifd + 2 + i * kEntrySize;
        r.seek(at);
        if (r.u16(bigEndian) != kStripByteCounts) continue;
        const uint16_t type = r.u16(bigEndian);
        const uint32_t count = r.u32(bigEndian);
        if (type != kShort && type != kLong)
          badType = true;
        else
          sum += SumStripByteCounts(r, bigEndian, type, count, at + 8);
        break;
      }
      r.seek(ifd + 2 + uint64_t(n) * kEntrySize);
      next = r.u32(bigEndian);
    } catch (const EReadError&) {
      next = 0;
    }
    if (next >= data.size()) next = 0;
    ++pages;
    if (next != 0 && (badType || sum >= data.size())) {
      // The walk stops with a page pending: the last page counted is taken back.
      --pages;
      break;
    }
    ifd = next;
  }
  return pages;
}

std::vector<uint64_t> TIFPageOffsets(std::span<const uint8_t> data, int32_t pages) {
  ByteReader r(data);
  const bool bigEndian = ReadTiffHeader(r, tiffmsg::kDataNotTiff);
  std::vector<uint64_t> offsets;
  std::unordered_set<uint64_t> visited;
  uint64_t ifd = r.u32(bigEndian);
  try {
    while (ifd != 0 && int32_t(offsets.size()) < pages && visited.insert(ifd).second) {
      offsets.push_back(ifd);
      r.seek(ifd);
      r.skip(r.u16(bigEndian) * kEntrySize);
      ifd = r.u32(bigEndian);
    }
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
    TMemoryStream data;
    WideString contentType;
    int32_t status = 0;
    bool fetched = false;
    try {
      fetched = net::FetchURL(source, userName, password, userAgent, data, contentType, status, timeoutSeconds, false,
                              net::kMethodGet, nullptr, false);
    } catch (const Exception&) {
      fetched = false;
    }
    enforce<EInvalidGraphic>(fetched, tiffmsg::kCannotAccessURL);
    return TIFImageCountFromBytes(data.Span());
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
  r.seek(ifd);
  const uint16_t n = r.u16(bigEndian);
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t at = ifd + 2 + i * kEntrySize;
    r.seek(at);
    const uint16_t tag = r.u16(bigEndian), type = r.u16(bigEndian);
    const uint32_t count = r.u32(bigEndian);
    auto single = [&](const char16_t* message) {
      enforce<EInvalidGraphic>((type == kShort || type == kLong) && count == 1, message);
      return type == kShort ? uint32_t(r.u16(bigEndian)) : r.u32(bigEndian);
    };
    auto rational = [&](const char16_t* message) {
      enforce<EInvalidGraphic>(type == kRational && count == 1, message);
      r.seek(r.u32(bigEndian));
      const uint32_t numerator = r.u32(bigEndian), denominator = r.u32(bigEndian);
      enforce<EInvalidGraphic>(denominator != 0, message);
      return double(numerator) / double(denominator);
    };
    switch (tag) {
      case kImageWidth:
        width = single(tiffmsg::kImageWidth);
        break;
      case kImageLength:
        height = single(tiffmsg::kImageLength);
        break;
      case kXResolution:
        xRes = rational(tiffmsg::kXResolution);
        break;
      case kYResolution:
        yRes = rational(tiffmsg::kYResolution);
        break;
      case kResolutionUnit:
        enforce<EInvalidGraphic>(type == kShort && count == 1, tiffmsg::kResolutionUnit);
        resolutionUnit = r.u16(bigEndian);
        break;
      default:
        break;
    }
  }
}

}  // namespace vl
