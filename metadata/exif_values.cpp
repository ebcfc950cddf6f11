#include "metadata/exif_values.h"

#include <algorithm>

#include "platform/core/strings.h"

namespace vl::exif {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool EncodeIntegers(const std::vector<std::u16string_view>& items, int bytesEach, EncodedValue& v) {
  for (auto item : items) {
    int64_t n;
    if (!ItemToInt(item, n, false)) return false;
    if (bytesEach == 1)
      v.bytes.push_back(uint8_t(n));
    else
      Put16(v.bytes, uint32_t(n) & 0xFFFF);
  }
  v.count = uint32_t(items.size());
  return true;
}

bool EncodeRationals(const std::vector<std::u16string_view>& items, EncodedValue& v) {
  for (auto item : items) {
    const size_t slash = item.find(u'/');
    if (slash == std::u16string_view::npos) return false;
    int64_t n, d;
    if (!TryStrToInt64(item.substr(0, slash), n) || !TryStrToInt64(item.substr(slash + 1), d)) return false;
    Put32(v.bytes, uint32_t(uint64_t(n)));
    Put32(v.bytes, uint32_t(uint64_t(d)));
  }
  v.count = uint32_t(items.size());
  return true;
}

// The image sizes (ImageWidth and ImageLength of a TIFF directory, PixelXDimension and
// PixelYDimension of the Exif one) are SHORT rows of the table, but the standards let them be LONG,
// as cameras and programs write them for wide images: a size past 65,535 goes back LONG, as it
// came, rather than cut to its low 16 bits.
bool MayBeLong(const TExifLookupRecord& row) {
  using namespace tiff;
  return row.TagType != ttGPS && (row.Code == kImageWidth || row.Code == kImageLength || row.Code == kPixelXDimension ||
                                  row.Code == kPixelYDimension);
}

// Integers all, at least one of them too large for 16 bits.
bool NeedsLong(const std::vector<std::u16string_view>& items) {
  bool wide = false;
  for (auto item : items) {
    int64_t n;
    if (!ItemToInt(item, n, true) || n < 0 || n > 0xFFFFFFFF) return false;
    wide = wide || n > 0xFFFF;
  }
  return wide;
}

void EncodeLongs(const std::vector<std::u16string_view>& items, EncodedValue& v) {
  for (auto item : items) {
    int64_t n = 0;
    ItemToInt(item, n, true);
    Put32(v.bytes, uint32_t(n));
  }
  v.count = uint32_t(items.size());
}

bool IsPlainIntegerList(const std::vector<std::u16string_view>& items) {
  int64_t n;
  for (auto item : items)
    if (!ItemToInt(item, n, false)) return false;
  return true;
}

}  // namespace

std::vector<std::u16string_view> SplitItems(std::u16string_view value) {
  std::vector<std::u16string_view> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = value.find(u',', start);
    if (comma == std::u16string_view::npos) {
      items.push_back(value.substr(start));
      return items;
    }
    items.push_back(value.substr(start, comma - start));
    start = comma + 1;
  }
}

bool ItemToInt(std::u16string_view item, int64_t& value, bool wide) {
  if (wide) return TryStrToInt64(item, value);
  int32_t v;
  if (!TryStrToInt(item, v)) return false;
  value = v;
  return true;
}

uint8_t HexItemToByte(std::u16string_view item) {
  uint32_t v = 0;
  for (char16_t c : item) {
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      break;
    v = (v << 4) | uint32_t(d);
  }
  return uint8_t(v);
}

std::optional<EncodedValue> EncodeValue(const TExifLookupRecord& row, std::u16string_view value) {
  EncodedValue v;
  TIFDDataType type = row.DataType;
  if (type == ifdASCII) {
    const std::string text = WideToUtf8(value);
    v.bytes.assign(text.begin(), text.end());
    // A tag of fixed count keeps it when its text is shorter (an empty GPS reference is two zero
    // bytes, as readers expect), the rest being zero bytes.
    v.bytes.resize(std::max<size_t>(text.size() + 1, row.Count), 0);
    v.count = uint32_t(v.bytes.size());
    v.fieldType = FieldTypeOf(type);
    return v;
  }
  const auto items = SplitItems(value);
  if (row.Code == tiff::kGainControl && type == ifdRational && IsPlainIntegerList(items)) type = ifdShort;
  if (type == ifdShort && MayBeLong(row) && NeedsLong(items)) {
    v.fieldType = tiff::kLong;
    EncodeLongs(items, v);
    return v;
  }
  v.fieldType = FieldTypeOf(type);
  bool ok = false;
  switch (type) {
    case ifdByte:
      ok = EncodeIntegers(items, 1, v);
      break;
    case ifdUndefined:
      for (auto item : items) v.bytes.push_back(HexItemToByte(item));
      v.count = uint32_t(items.size());
      ok = true;
      break;
    case ifdShort:
    case ifdSShort:
      ok = EncodeIntegers(items, 2, v);
      break;
    case ifdLong: {
      int64_t n;
      ok = items.size() == 1 && ItemToInt(items[0], n, true);
      if (ok) {
        Put32(v.bytes, uint32_t(uint64_t(n)));
        v.count = 1;
      }
      break;
    }
    case ifdRational:
    case ifdSRational:
      ok = EncodeRationals(items, v);
      break;
    case ifdASCII:
      break;
  }
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace vl::exif
