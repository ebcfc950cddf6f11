// How EXIF value text becomes the bytes of a directory entry. The writer encodes every line with
// it before it writes anything, and the record's check drops the lines it cannot encode, so the two
// always agree on what is writable.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "metadata/exif.h"

namespace vl::exif {

// The parts of a value text between commas (1 + the number of commas).
std::vector<std::u16string_view> SplitItems(std::u16string_view value);

// An integer item as the writer reads it: decimal, or hexadecimal after "$" or "0x".
bool ItemToInt(std::u16string_view item, int64_t& value, bool wide);
// An UNDEFINED item: its hexadecimal digits up to the first character that is none (empty: 0).
uint8_t HexItemToByte(std::u16string_view item);

struct EncodedValue {
  uint16_t fieldType = 0;
  uint32_t count = 0;
  std::vector<uint8_t> bytes;  // count values, least significant byte first
};

// The entry value of one line for the tag's row; nullopt when an item is no number of the type,
// a SHORT or SSHORT item holds "/" or a RATIONAL or SRATIONAL item lacks it, or a LONG value has
// more than one item. GainControl, RATIONAL in the table but SHORT in the standard, is written as
// SHORT when its items are plain integers, so a value read from a standard file goes back as it
// came; an image size (SHORT in the table) that needs more than 16 bits is written LONG. An ASCII
// text shorter than the row's fixed count is filled with zero bytes up to that count.
std::optional<EncodedValue> EncodeValue(const TExifLookupRecord& row, std::u16string_view value);

}  // namespace vl::exif
