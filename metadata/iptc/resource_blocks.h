// Photoshop image resource blocks, the container of the IPTC datasets, the XMP packet, the
// resolution, the EXIF block, the ICC profile and the thumbnail in a JPEG APP13 segment, a PSD
// file's image resources and a TIFF file's Photoshop tag. A block is the four bytes "8BIM", a 16-bit id, a name (a length byte and the characters,
// padded to an even total), a 32-bit size and the data, padded to an even size. Every reader walks
// the blocks with TResourceBlocks, every writer opens a block with WriteResourceHead.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/core/streams.h"

namespace vl {

// Resource ids.
inline constexpr uint16_t kResolutionResource = 0x03ED;    // ResolutionInfo
inline constexpr uint16_t kIPTCResource = 0x0404;          // IPTC-NAA
inline constexpr uint16_t kOldThumbnailResource = 0x0409;  // the thumbnail of Photoshop 4 (rows in BGR order)
inline constexpr uint16_t kCopyrightFlagResource = 0x040A;
inline constexpr uint16_t kURLResource = 0x040B;
inline constexpr uint16_t kThumbnailResource = 0x040C;
inline constexpr uint16_t kICCResource = 0x040F;
inline constexpr uint16_t kExifResource = 0x0422;  // an EXIF block: a TIFF header and its directories
inline constexpr uint16_t kXMPResource = 0x0424;
inline constexpr uint16_t kIPTCDigestResource = 0x0425;

// Where a block that runs past the end of the data stops: in its id, its name (the length byte,
// the characters or the pad), its size or its data. Such a block is no resource to most readers;
// the IPTC reader keeps what a cut IPTC resource holds, since its datasets stand on their own.
enum class TBlockCut : uint8_t { None, Id, Name, Size, Data };

// One block as the walk found it.
struct TResourceBlock {
  uint16_t Id = 0;
  std::span<const uint8_t> Name;
  std::span<const uint8_t> Data;  // as much of the data as there is
  bool Padded = false;            // the pad byte after odd-sized data is there
  uint8_t Pad = 0;
  TBlockCut Cut = TBlockCut::None;

  bool Whole() const { return Cut == TBlockCut::None; }
};

// The blocks of resource data, in order. The walk looks for the signature byte by byte: bytes
// between blocks are passed over, and a byte that breaks a signature is looked at again as a
// possible start. A whole block is taken with its data, which is never searched for signatures;
// after a cut one the search goes on right after its id. The walk ends when fewer than two bytes
// are left to search.
class TResourceBlocks {
 public:
  explicit TResourceBlocks(std::span<const uint8_t> data) : data_(data) {}
  // The next block; false at the end.
  bool Next(TResourceBlock& block);

 private:
  bool SignatureAt(size_t at) const;
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// The most characters a name's length byte can count.
inline constexpr size_t kMaxResourceNameLength = 255;

// The head of a block up to its size field: signature, id and name (cut at
// kMaxResourceNameLength characters, each written as its low 8 bits, and padded). The size, the
// data and its pad byte are the caller's to write.
void WriteResourceHead(TStream& out, uint16_t id, std::u16string_view name);
// A whole block: the head, the size, the data and its pad byte.
void WriteResourceBlock(TStream& out, uint16_t id, std::u16string_view name, std::span<const uint8_t> data);

}  // namespace vl
