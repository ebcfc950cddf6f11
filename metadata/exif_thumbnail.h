// The thumbnail directory (IFD1) of a JPEG's EXIF block, held apart from the main tag list: its
// entries as read, its values as Name=Value lines and the embedded thumbnail JPEG.
#pragma once

#include <cstdint>
#include <vector>

#include "metadata/exif_raw.h"
#include "platform/core/streams.h"
#include "platform/core/wide_string_list.h"

namespace vl {

// Value types of the EXIF record; the ordinals are stored in the tag table.
enum TIFDDataType : uint8_t {
  ifdByte,       // TIFF type 1
  ifdASCII,      // 2
  ifdShort,      // 3
  ifdLong,       // 4
  ifdRational,   // 5
  ifdUndefined,  // 7, and every type code without a reader of its own
  ifdSRational,  // 10
  ifdSShort,     // 8
};

// One directory entry: the last four bytes are `Offset`, read as one 32-bit value in the byte order
// of the block.
struct TIFDDetailRecord {
  uint16_t Tag = 0;
  TIFDDataType DataType = ifdByte;
  uint32_t Count = 0;
  uint32_t Offset = 0;
};

// The writer relies on: the first IFDCount lines of TagData are the tags to write; the value of
// JpegInterchangeFormat is "0" while the thumbnail is held here (the writer fills in the real
// offset) and the thumbnail's length is the size of ThumbnailImage.
class TEXIFThumbnail {
 public:
  TEXIFThumbnail() = default;
  virtual ~TEXIFThumbnail() = default;

  uint16_t IFDCount() const { return FIFDCount; }
  void SetIFDCount(uint16_t value) { FIFDCount = value; }
  TWideStringList& TagData() { return FTagData; }
  const TWideStringList& TagData() const { return FTagData; }
  TMemoryStream& ThumbnailImage() { return FThumbnailImage; }
  const TMemoryStream& ThumbnailImage() const { return FThumbnailImage; }

  // IFDCount 0, TagData, RawEntries and ThumbnailImage emptied; IFDDetails is left (each read
  // sets it anew).
  void Clear() {
    FIFDCount = 0;
    FTagData.Clear();
    FThumbnailImage.Clear();
    RawEntries.clear();
  }

  // The IFD1 entries as read; used by nothing else.
  std::vector<TIFDDetailRecord> IFDDetails;
  // The IFD1 entries the tag table does not hold, written back beside the TagData lines.
  std::vector<TExifRawEntry> RawEntries;

 private:
  uint16_t FIFDCount = 0;
  TWideStringList FTagData;
  TMemoryStream FThumbnailImage;
};

}  // namespace vl
