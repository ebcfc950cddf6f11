#include "metadata/exif_raw.h"

#include <algorithm>

namespace vl::exif {

uint32_t FieldTypeSize(uint16_t fieldType) {
  switch (fieldType) {
    case 1:   // BYTE
    case 2:   // ASCII
    case 6:   // SBYTE
    case 7:   // UNDEFINED
      return 1;
    case 3:   // SHORT
    case 8:   // SSHORT
      return 2;
    case 4:   // LONG
    case 9:   // SLONG
    case 11:  // FLOAT
    case 13:  // IFD
      return 4;
    case 5:   // RATIONAL
    case 10:  // SRATIONAL
    case 12:  // DOUBLE
    case 16:  // LONG8
    case 17:  // SLONG8
    case 18:  // IFD8
      return 8;
    default:
      return 0;
  }
}

bool HoldsOffsets(uint16_t tag, uint16_t fieldType) {
  if (fieldType == 13 || fieldType == 18) return true;
  switch (tag) {
    case 0x0111:  // StripOffsets, and their byte counts
    case 0x0117:
    case 0x0120:  // FreeOffsets, FreeByteCounts
    case 0x0121:
    case 0x0144:  // TileOffsets, TileByteCounts
    case 0x0145:
    case 0x014A:  // SubIFDs
    case 0x0190:  // GlobalParametersIFD
    case 0x0201:  // JPEGInterchangeFormat and its length, outside the thumbnail directory
    case 0x0202:
    case 0x0207:  // JPEGQTables, JPEGDCTables, JPEGACTables
    case 0x0208:
    case 0x0209:
    case 0x8290:  // KodakIFD
    case 0x8769:  // the Exif, GPS and Interop pointers, which the writer makes anew
    case 0x8825:
    case kInteropIFDPointer:
      return true;
    default:
      return false;
  }
}

void SwapToLittleEndian(uint16_t fieldType, std::span<uint8_t> bytes) {
  // Rationals are two 4-byte numbers; DOUBLE and the 8-byte integers one 8-byte number.
  const uint32_t size = fieldType == 5 || fieldType == 10 ? 4 : FieldTypeSize(fieldType);
  if (size <= 1) return;
  for (size_t i = 0; i + size <= bytes.size(); i += size) std::reverse(bytes.begin() + ptrdiff_t(i), bytes.begin() + ptrdiff_t(i + size));
}

bool IsCodedText(uint16_t tag) { return tag == 37510 || tag == 27 || tag == 28; }

bool IsUnicodeText(std::span<const uint8_t> bytes) {
  static constexpr uint8_t kUnicode[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
  return bytes.size() >= 8 && std::equal(kUnicode, kUnicode + 8, bytes.begin());
}

void SwapUnicodeText(std::span<uint8_t> bytes) {
  for (size_t i = 8; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

}  // namespace vl::exif
