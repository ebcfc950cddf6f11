/*
 * Sorts EXIF tags for carrying unknown entries: which values hold offsets and cannot be carried,
 * which tag is the maker note and which are coded text; it also detects UNICODE text and
 * byte-swaps it after its 8-byte character code.
 */
#include "metadata/exif_raw.h"

#include <algorithm>

#include "metadata/tiff_tags.h"

namespace vl::exif {

bool HoldsOffsets(uint16_t tag, uint16_t fieldType) {
  using namespace tiff;
  // An IFD or IFD8 field holds directory offsets whatever its tag.
  if (fieldType == kIFD || fieldType == kIFD8) return true;
  switch (tag) {
    case kStripOffsets:  // and their byte counts
    case kStripByteCounts:
    case kFreeOffsets:
    case kFreeByteCounts:
    case kTileOffsets:
    case kTileByteCounts:
    case kSubIFDs:
    case kGlobalParametersIFD:
    case kJPEGInterchangeFormat:  // and its length, outside the thumbnail directory
    case kJPEGInterchangeFormatLength:
    case kJPEGQTables:
    case kJPEGDCTables:
    case kJPEGACTables:
    case kKodakIFD:
    case kExifIFD:  // the Exif, GPS and Interop pointers, which the writer makes anew
    case kGPSIFD:
    case kInteropIFD:
      return true;
    default:
      return false;
  }
}

bool IsMakerNote(uint16_t tag) { return tag == tiff::kMakerNote; }

bool IsCodedText(uint16_t tag) {
  return tag == tiff::kUserComment || tag == tiff::kGPSProcessingMethod || tag == tiff::kGPSAreaInformation;
}

bool IsUnicodeText(std::span<const uint8_t> bytes) {
  static constexpr uint8_t kUnicode[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
  return bytes.size() >= 8 && std::equal(kUnicode, kUnicode + 8, bytes.begin());
}

void SwapUnicodeText(std::span<uint8_t> bytes) {
  // Swapping starts after the 8-byte code, and an odd trailing byte stays in place: 13 bytes swap
  // pairs 8-9 and 10-11 and leave byte 12.
  for (size_t i = 8; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

}  // namespace vl::exif
