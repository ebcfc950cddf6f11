// The EXIF reader: a TIFF header, IFD0 and the Exif and GPS sub-directories it points to become
// Name=Value lines; in thumbnail mode only IFD1 and the thumbnail JPEG are read.
//
// EXIF arrives from files and is read as hostile: every directory, entry, value and the thumbnail
// is checked against the block before it is read (offsets in 64 bits), a directory is read at most
// once, an entry whose value lies outside the block is dropped and the reading goes on.
#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "imageprocs/vl_utils.h"
#include "metadata/exif.h"
#include "platform/core/byte_reader.h"
#include "platform/core/checked.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// Values with more items than this are skipped outside IFD1.
constexpr uint64_t kMaxItems = 16384;

enum class Container { JPEG, PNG, TIFF };

struct Entry {
  TIFDDetailRecord detail;
  uint16_t fieldType = 0;
  uint8_t raw[4] = {0, 0, 0, 0};  // the value bytes of the entry, in file order
};

TIFDDataType MapType(uint16_t fieldType) {
  switch (fieldType) {
    case 1: return ifdByte;
    case 2: return ifdASCII;
    case 3: return ifdShort;
    case 4: return ifdLong;
    case 5: return ifdRational;
    case 8: return ifdSShort;
    case 10: return ifdSRational;
    default: return ifdUndefined;
  }
}

// Types without a reader of their own are read as bytes, each value whole: SLONG, FLOAT and IFD
// take 4 bytes, DOUBLE 8, everything else 1.
uint64_t BytesPerUndefinedValue(uint16_t fieldType) {
  switch (fieldType) {
    case 9: case 11: case 13: return 4;
    case 12: return 8;
    default: return 1;
  }
}

// The EXIF block: offsets count from base, values are in the block's byte order. Every read goes
// through the shared checked reader; a part that lies outside the block is answered by nullopt.
class Block {
 public:
  Block(std::span<const uint8_t> data, bool bigEndian, uint64_t base) : all_(data), big_(bigEndian), base_(base) {}

  uint64_t size() const { return all_.size(); }
  uint64_t base() const { return base_; }
  bool bigEndian() const { return big_; }
  bool has(uint64_t pos, uint64_t n) const { return in_bounds(pos, n, all_.size()); }
  // A reader over [pos, pos + n), or nullopt when that is not all inside the block.
  std::optional<ByteReader> At(uint64_t pos, uint64_t n) const {
    if (!has(pos, n)) return std::nullopt;
    return all_.at(pos, n);
  }

  // The n value bytes of an entry: in the entry when they fit into four bytes, else at
  // base + offset; nullopt when they lie outside the block.
  std::optional<ByteReader> Values(const Entry& e, uint64_t n) const {
    if (n <= 4) return ByteReader(e.raw, size_t(n));
    return At(base_ + e.detail.Offset, n);
  }

 private:
  ByteReader all_;
  bool big_;
  uint64_t base_;
};

struct Directory {
  std::vector<Entry> entries;
  bool complete = false;  // every entry was inside the block
  uint32_t next = 0;      // the next-directory offset, 0 when none or missing
};

// The directory at pos; nullopt when its count is outside the block or 0.
std::optional<Directory> ReadDirectory(const Block& b, uint64_t pos) {
  std::optional<ByteReader> head = b.At(pos, 2);
  if (!head) return std::nullopt;
  const bool big = b.bigEndian();
  const uint16_t count = head->u16(big);
  if (count == 0) return std::nullopt;
  Directory d;
  const uint64_t n = std::min<uint64_t>(count, (b.size() - pos - 2) / 12);
  d.complete = n == count;
  d.entries.resize(size_t(n));
  ByteReader r = *b.At(pos + 2, 12 * n);
  for (Entry& e : d.entries) {
    e.detail.Tag = r.u16(big);
    e.fieldType = r.u16(big);
    e.detail.DataType = MapType(e.fieldType);
    e.detail.Count = r.u32(big);
    r.read(e.raw, 4);
    e.detail.Offset = ByteReader(e.raw, 4).u32(big);
  }
  if (!d.complete) return d;
  if (std::optional<ByteReader> next = b.At(pos + 2 + 12 * uint64_t(count), 4)) d.next = next->u32(big);
  return d;
}

WideString Join(const std::vector<WideString>& items) {
  WideString out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += u',';
    out += items[i];
  }
  return out;
}

WideString AsciiText(std::span<const uint8_t> bytes) {
  TMemoryStream s(bytes.data(), bytes.size());
  WideString text = ReadUTF8OrAnsiText(s, int64_t(bytes.size()));
  std::erase(text, u'\0');
  return text;
}

// The value text of an entry, or nullopt when its value lies outside the block.
std::optional<WideString> ReadValue(const Block& b, const Entry& e) {
  const uint64_t count = e.detail.Count;
  const bool big = b.bigEndian();
  std::vector<WideString> items;
  switch (e.detail.DataType) {
    case ifdByte: {
      auto v = b.Values(e, count);
      if (!v) return std::nullopt;
      while (!v->eof()) items.push_back(IntToStr(v->u8()));
      break;
    }
    case ifdASCII: {
      if (count <= 4) {
        std::vector<uint8_t> kept;
        for (uint64_t i = 0; i < count; ++i)
          if (e.raw[i]) kept.push_back(e.raw[i]);
        return AsciiText(kept);
      }
      auto v = b.At(b.base() + e.detail.Offset, count - 1);
      if (!v) return std::nullopt;
      return AsciiText(v->span());
    }
    case ifdShort:
    case ifdSShort: {
      auto v = b.Values(e, count * 2);
      if (!v) return std::nullopt;
      for (uint64_t i = 0; i < count; ++i) {
        const uint16_t x = v->u16(big);
        items.push_back(e.detail.DataType == ifdShort ? IntToStr(x) : IntToStr(int16_t(x)));
      }
      break;
    }
    case ifdLong: {
      auto v = b.Values(e, count * 4);
      if (!v) return std::nullopt;
      for (uint64_t i = 0; i < count; ++i) items.push_back(IntToStr(v->u32(big)));
      break;
    }
    case ifdRational:
    case ifdSRational: {
      auto v = b.At(b.base() + e.detail.Offset, count * 8);  // always at the offset
      if (!v) return std::nullopt;
      for (uint64_t i = 0; i < count; ++i) {
        const uint32_t n = v->u32(big), d = v->u32(big);
        items.push_back((e.detail.DataType == ifdRational ? IntToStr(n) : IntToStr(int32_t(n))) + u"/" + IntToStr(d));
      }
      break;
    }
    case ifdUndefined: {
      auto v = b.Values(e, count * BytesPerUndefinedValue(e.fieldType));
      if (!v) return std::nullopt;
      while (!v->eof()) items.push_back(IntToHex(v->u8(), 2));
      break;
    }
  }
  return Join(items);
}

uint64_t FirstNumber(const WideString& value) {
  int64_t n = 0;
  TryStrToInt64(std::u16string_view(value).substr(0, value.find(u',')), n);
  return uint64_t(n) & 0xFFFFFFFF;
}

// IFD1 at pos into the thumbnail record: its entries, the values of the tags the table knows and
// the thumbnail bytes its two JPEG tags point to. False when the directory or the thumbnail lies
// outside the block; the thumbnail bytes are then left empty.
bool ReadIFD1(const Block& b, uint64_t pos, TEXIFThumbnail& thumbnail) {
  std::optional<Directory> dir = ReadDirectory(b, pos);
  if (!dir) return b.has(pos, 2);  // an empty IFD1 is no failure
  if (!dir->complete) return false;
  thumbnail.SetIFDCount(uint16_t(dir->entries.size()));
  thumbnail.IFDDetails.clear();
  uint64_t offset = 0, length = 0;
  for (const Entry& e : dir->entries) {
    thumbnail.IFDDetails.push_back(e.detail);
    const WideString name = TExif::GetTagName(e.detail.Tag);
    if (name.empty() || e.detail.Count == 0) continue;
    const auto value = ReadValue(b, e);
    if (!value) continue;
    thumbnail.TagData().Add(name + u"=" + *value);
    if (e.detail.Tag == kJpegInterchangeFormat) offset = FirstNumber(*value);
    if (e.detail.Tag == kJpegInterchangeFormatLength) length = FirstNumber(*value);
  }
  // The offset is only valid in this block; the writer fills in the new one.
  thumbnail.TagData().SetValues(u"JpegInterchangeFormat", u"0");
  if (length == 0) return true;
  const std::optional<ByteReader> image = b.At(b.base() + offset, length);
  if (!image) return false;
  thumbnail.ThumbnailImage().WriteBytes(image->span());
  thumbnail.ThumbnailImage().SetPosition(0);
  return true;
}

}  // namespace

void TExif::ReadFromStream(TBEMemoryStream& inStream, bool& isExif, bool readingTIFF) {
  TEXIFThumbnail thumbnail;
  ReadFromStream(inStream, isExif, readingTIFF, false, thumbnail);
}

void TExif::ReadFromStream(TBEMemoryStream& inStream, bool& isExif, bool readingTIFF, bool readingPNG) {
  TEXIFThumbnail thumbnail;
  ReadFromStream(inStream, isExif, readingTIFF, readingPNG, thumbnail);
}

void TExif::ReadFromStream(TBEMemoryStream& inStream, bool& isExif, bool readingTIFF, TEXIFThumbnail& thumbnail) {
  ReadFromStream(inStream, isExif, readingTIFF, false, thumbnail);
}

void TExif::ReadFromStream(TBEMemoryStream& inStream, bool& isExif, bool readingTIFF, bool readingPNG,
                           TEXIFThumbnail& thumbnail) {
  thumbnail.Clear();
  const std::span<const uint8_t> data = inStream.Span();
  if (data.size() < 20) return;
  const Container container = readingTIFF ? Container::TIFF : readingPNG ? Container::PNG : Container::JPEG;
  const uint64_t base = container == Container::JPEG ? 6 : 0;

  uint64_t pos;
  if (container == Container::TIFF) {
    const int64_t at = inStream.Position();
    if (at < 0) return;
    pos = uint64_t(at);
  } else {
    // Within the 20 bytes there are at least.
    static constexpr uint8_t kExifId[6] = {'E', 'x', 'i', 'f', 0, 0};
    ByteReader header(data);
    if (container == Container::JPEG && !std::ranges::equal(header.bytes(6), kExifId)) return;
    const uint8_t first = header.u8(), second = header.u8();
    if (first != second || (first != 'M' && first != 'I')) return;
    inStream.IsBigEndian = first == 'M';
    if (header.u16(inStream.IsBigEndian) != 42) return;
    pos = base + header.u32(inStream.IsBigEndian);
  }
  isExif = true;
  const Block b(data, inStream.IsBigEndian, base);
  TWideStringList& lines = FExifData;

  std::vector<uint64_t> visited;
  uint32_t exifPointer = 0, gpsPointer = 0;
  for (int index = 0;;) {
    const bool seen = std::find(visited.begin(), visited.end(), pos) != visited.end();
    visited.push_back(pos);
    std::optional<Directory> dir;
    if (!seen) dir = ReadDirectory(b, pos);
    if (dir) {
      if (dir->next != 0 && ReadingThumbnail && container == Container::JPEG) {
        HasThumbnail = true;
        if (!ReadIFD1(b, base + dir->next, thumbnail)) HasThumbnail = false;
      }
      if (ReadingThumbnail) return;
      for (const Entry& e : dir->entries) {
        const uint16_t tag = e.detail.Tag;
        if (tag == kExifIFDPointer) {
          exifPointer = e.detail.Offset;
          continue;
        }
        if (tag == kGPSIFDPointer) {
          gpsPointer = e.detail.Offset;
          continue;
        }
        const WideString name = GetTagName(tag);
        if (name.empty() || e.detail.Count == 0 || e.detail.Count > kMaxItems) continue;
        if (auto value = ReadValue(b, e)) lines.Add(name + u"=" + *value);
      }
      if (!dir->complete) return;
    }
    // IFD0, then the Exif directory, then the GPS directory; a missing or unreadable pointer
    // passes on to the next one.
    if (++index == 1) {
      if (exifPointer != 0 && b.has(base + exifPointer, 2)) {
        pos = base + exifPointer;
        continue;
      }
      ++index;
    }
    if (index == 2 && gpsPointer != 0 && b.has(base + gpsPointer, 2)) {
      pos = base + gpsPointer;
      continue;
    }
    return;
  }
}

}  // namespace vl
