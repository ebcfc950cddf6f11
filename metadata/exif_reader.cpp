// The EXIF reader: a TIFF header, IFD0 and the Exif and GPS sub-directories it points to become
// Name=Value lines; in thumbnail mode only IFD1 and the thumbnail JPEG are read.
//
// EXIF arrives from files and is read as hostile: every directory, entry, value and the thumbnail
// is checked against the block before it is read (offsets in 64 bits), a directory is read at most
// once, an entry whose value lies outside the block is dropped and the reading goes on.
#include <algorithm>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "metadata/exif.h"
#include "metadata/tiff_ifd.h"
#include "platform/core/byte_reader.h"
#include "platform/core/checked.h"
#include "platform/core/strings.h"
#include "platform/core/text_streams.h"

namespace vl {

namespace {

enum class Container { JPEG, PNG, TIFF };

struct Entry {
  TIFDDetailRecord detail;
  tiff::IfdEntry ifd;  // the entry as the directory holds it: field type and value field in file order
};

// The value type of a field type: the one the writer writes it as, UNDEFINED for the others.
TIFDDataType MapType(uint16_t fieldType) {
  for (const TIFDDataType type : {ifdByte, ifdASCII, ifdShort, ifdLong, ifdRational, ifdSRational, ifdSShort})
    if (FieldTypeOf(type) == fieldType) return type;
  return ifdUndefined;
}

// Types without a reader of their own are read as bytes, each value whole (SLONG, FLOAT and IFD
// take 4 bytes, DOUBLE 8); one byte each for a type of unknown size.
uint64_t BytesPerUndefinedValue(uint16_t fieldType) { return std::max<uint64_t>(tiff::TypeSize(fieldType), 1); }

// The EXIF block: offsets count from base, values are in the block's byte order. Every read goes
// through the shared checked reader; a part that lies outside the block is answered by nullopt.
//
// The values of a block's entries, read together, are never larger than the block in a file any
// camera or program writes: values do not overlap. A hostile block can point thousands of entries
// at the same bytes, and each would be copied and turned into text again; so the values read
// from outside the entries share a budget of the block's size, and a value past it is dropped as
// one outside the block is.
class Block {
 public:
  Block(std::span<const uint8_t> data, bool bigEndian, uint64_t base) : walk_(data, bigEndian), base_(base) {}

  uint64_t size() const { return walk_.size(); }
  uint64_t base() const { return base_; }
  bool bigEndian() const { return walk_.bigEndian(); }
  bool has(uint64_t pos, uint64_t n) const { return walk_.has(pos, n); }
  // A reader over [pos, pos + n), or nullopt when that is not all inside the block.
  std::optional<ByteReader> At(uint64_t pos, uint64_t n) const { return walk_.At(pos, n); }
  // Reads the directories from `first` on, each once: step(pos) reads the one at pos and gives
  // where the next stands, 0 when the reading ends.
  template <class Step>
  void Follow(uint64_t first, Step step) {
    walk_.Follow(first, step);
  }
  // True when the directory at pos was read before.
  bool Seen(uint64_t pos) const { return walk_.Seen(pos); }
  tiff::Ifd Open(uint64_t pos) const { return walk_.Open(pos); }

  // The n value bytes of an entry: in the entry when they fit into four bytes, else at
  // base + offset; nullopt when they lie outside the block or past the budget.
  std::optional<ByteReader> Values(const Entry& e, uint64_t n) { return walk_.Values(e.ifd, n, base_, true); }
  // The n bytes of a value at pos, charged to the budget; nullopt as for Values.
  std::optional<ByteReader> ValueAt(uint64_t pos, uint64_t n) { return walk_.Fetch(pos, n); }

 private:
  tiff::IfdWalker walk_;  // byte order, the directories met and the budget of value bytes
  uint64_t base_;
};

struct Directory {
  std::vector<Entry> entries;
  bool complete = false;  // every entry was inside the block
  uint32_t next = 0;      // the next-directory offset, 0 when none or missing
};

// The directory at pos; nullopt when its count is outside the block or 0.
std::optional<Directory> ReadDirectory(const Block& b, uint64_t pos) {
  if (!b.has(pos, 2)) return std::nullopt;
  const tiff::Ifd ifd = b.Open(pos);
  if (ifd.count() == 0) return std::nullopt;
  Directory d;
  d.complete = ifd.complete();
  d.entries.reserve(ifd.held());
  for (const tiff::IfdEntry& x : ifd.HeldEntries()) {
    Entry& e = d.entries.emplace_back();
    e.ifd = x;
    e.detail.Tag = x.tag;
    e.detail.DataType = MapType(x.type);
    e.detail.Count = x.count;
    e.detail.Offset = x.offset;
  }
  if (!d.complete) return d;
  if (b.has(ifd.NextField(), 4)) d.next = ifd.Next();
  return d;
}

// A value's items joined by commas as they are read, without a string kept per item.
class ItemText {
 public:
  void push_back(const WideString& item) {
    if (any_) text_ += u',';
    text_ += item;
    any_ = true;
  }
  WideString take() { return std::move(text_); }

 private:
  WideString text_;
  bool any_ = false;
};

WideString AsciiText(std::span<const uint8_t> bytes) {
  TMemoryStream s(bytes.data(), bytes.size());
  WideString text = ReadUTF8OrAnsiText(s, int64_t(bytes.size()));
  std::erase(text, u'\0');
  return text;
}

// The table row an entry of this directory stands for, or nullptr. Tag numbers of the GPS
// directory mean other things elsewhere (0x000B is ProcessingSoftware in IFD0, 0x0001 the
// interoperability index), and the interoperability directory holds no tag of the table.
const TExifLookupRecord* RowFor(uint16_t code, TExifDirectory dir) {
  if (dir == TExifDirectory::Interop) return nullptr;
  for (const auto& row : ExifLookupTable())
    if (row.Code == code && *row.TagName && (row.TagType == ttGPS) == (dir == TExifDirectory::GPS)) return &row;
  return nullptr;
}

// UNICODE text in the byte order the record keeps it in (low byte first, as it is encoded).
// Most writers use the block's byte order, some always little-endian (Microsoft's), so the order
// is told from the text where it can be: Latin text has its zero bytes all on one side.
void UnicodeTextToLittleEndian(std::vector<uint8_t>& bytes, bool blockBigEndian) {
  if (bytes.size() < 10 || !exif::IsUnicodeText(bytes)) return;
  size_t evenZeros = 0, oddZeros = 0;
  for (size_t i = 8; i + 1 < bytes.size(); i += 2) {
    evenZeros += bytes[i] == 0;
    oddZeros += bytes[i + 1] == 0;
  }
  const bool bigEndian = evenZeros != oddZeros ? evenZeros > oddZeros : blockBigEndian;
  if (bigEndian) exif::SwapUnicodeText(bytes);
}

// The value text of an entry, or nullopt when its value lies outside the block.
std::optional<WideString> ReadValue(Block& b, const Entry& e) {
  const uint64_t count = e.detail.Count;
  const bool big = b.bigEndian();
  ItemText items;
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
          if (e.ifd.field[i]) kept.push_back(e.ifd.field[i]);
        return AsciiText(kept);
      }
      auto v = b.ValueAt(b.base() + e.detail.Offset, count - 1);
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
      auto v = b.ValueAt(b.base() + e.detail.Offset, count * 8);  // always at the offset
      if (!v) return std::nullopt;
      for (uint64_t i = 0; i < count; ++i) {
        const uint32_t n = v->u32(big), d = v->u32(big);
        items.push_back((e.detail.DataType == ifdRational ? IntToStr(n) : IntToStr(int32_t(n))) + u"/" + IntToStr(d));
      }
      break;
    }
    case ifdUndefined: {
      auto v = b.Values(e, count * BytesPerUndefinedValue(e.ifd.type));
      if (!v) return std::nullopt;
      std::vector<uint8_t> bytes(v->span().begin(), v->span().end());
      if (exif::IsCodedText(e.detail.Tag)) UnicodeTextToLittleEndian(bytes, big);
      for (uint8_t byte : bytes) items.push_back(IntToHex(byte, 2));
      break;
    }
  }
  return items.take();
}

uint64_t FirstNumber(const WideString& value) {
  int64_t n = 0;
  TryStrToInt64(std::u16string_view(value).substr(0, value.find(u',')), n);
  return uint64_t(n) & 0xFFFFFFFF;
}

// An entry the table does not hold, as the writer puts it back: its value in little-endian
// order (the maker note's as the block has it). nullopt for what cannot be carried: a value outside the block, a field type of unknown
// size, a tag that holds offsets into the block.
std::optional<TExifRawEntry> ReadRaw(Block& b, const Entry& e, TExifDirectory dir) {
  const uint32_t size = tiff::TypeSize(e.ifd.type, true);
  if (size == 0 || e.detail.Count == 0 || exif::HoldsOffsets(e.detail.Tag, e.ifd.type)) return std::nullopt;
  const uint64_t n = uint64_t(e.detail.Count) * size;
  const std::optional<ByteReader> v = b.Values(e, n);
  if (!v) return std::nullopt;
  TExifRawEntry raw{dir, e.detail.Tag, e.ifd.type, e.detail.Count, {v->span().begin(), v->span().end()}};
  if (b.bigEndian() && !exif::IsMakerNote(e.detail.Tag)) tiff::SwapElements(e.ifd.type, raw.Value, true);
  if (e.detail.Tag == tiff::kMakerNote && dir == TExifDirectory::Exif && n > 4) raw.Offset = e.detail.Offset;
  return raw;
}

// IFD1 at pos into the thumbnail record: its entries, the values of the tags the table knows, the
// entries it does not and the thumbnail bytes its two JPEG tags point to. False when the directory
// or the thumbnail lies outside the block; the thumbnail bytes are then left empty.
bool ReadIFD1(Block& b, uint64_t pos, TEXIFThumbnail& thumbnail) {
  std::optional<Directory> dir = ReadDirectory(b, pos);
  if (!dir) return b.has(pos, 2);  // an empty IFD1 is no failure
  if (!dir->complete) return false;
  thumbnail.SetIFDCount(uint16_t(dir->entries.size()));
  thumbnail.IFDDetails.clear();
  uint64_t offset = 0, length = 0;
  for (const Entry& e : dir->entries) {
    thumbnail.IFDDetails.push_back(e.detail);
    const TExifLookupRecord* row = RowFor(e.detail.Tag, TExifDirectory::Thumbnail);
    const bool jpegTag = e.detail.Tag == tiff::kJPEGInterchangeFormat || e.detail.Tag == tiff::kJPEGInterchangeFormatLength;
    if (!row && !jpegTag) {
      if (auto raw = ReadRaw(b, e, TExifDirectory::Thumbnail)) thumbnail.RawEntries.push_back(std::move(*raw));
      continue;
    }
    if (!row || e.detail.Count == 0) continue;
    const auto value = ReadValue(b, e);
    if (!value) continue;
    thumbnail.TagData().Add(WideString(row->TagName) + u"=" + *value);
    if (e.detail.Tag == tiff::kJPEGInterchangeFormat) offset = FirstNumber(*value);
    if (e.detail.Tag == tiff::kJPEGInterchangeFormatLength) length = FirstNumber(*value);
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

// The parts of the block the directories account for: the header, each directory, the values
// its entries point at and the thumbnail. What is left is what a maker note may point at.
class Coverage {
 public:
  void Add(uint64_t pos, uint64_t n) {
    if (n > 0) spans_.push_back({pos, pos + n});
  }
  void AddDirectory(const Block& b, uint64_t pos, const Directory& d) {
    const uint64_t entries = d.entries.size();
    Add(pos, d.complete ? tiff::DirectorySize(entries) : tiff::NextAt(entries));
    for (const Entry& e : d.entries) {
      const uint64_t n = uint64_t(e.detail.Count) * tiff::TypeSize(e.ifd.type, true);
      if (n > 4) Add(b.base() + e.detail.Offset, n);
    }
  }
  // IFD1 and the thumbnail it points at: never kept beside a maker note, since the thumbnail is
  // kept (or not) on its own terms.
  void AddThumbnailDirectory(const Block& b, uint64_t pos) {
    const std::optional<Directory> d = ReadDirectory(b, pos);
    if (!d) return;
    AddDirectory(b, pos, *d);
    uint64_t offset = 0, length = 0;
    for (const Entry& e : d->entries) {
      if (e.detail.Tag == tiff::kJPEGInterchangeFormat) offset = e.detail.Offset;
      if (e.detail.Tag == tiff::kJPEGInterchangeFormatLength) length = e.detail.Offset;
    }
    Add(b.base() + offset, length);
  }
  // The stretches of the block after base that nothing covers, without the zero bytes at their
  // ends; all-zero stretches (padding) are left out. Offsets count from base.
  std::vector<TExifBlockData> Uncovered(std::span<const uint8_t> data, uint64_t base) {
    std::sort(spans_.begin(), spans_.end());
    std::vector<TExifBlockData> out;
    uint64_t at = base;
    const auto gap = [&](uint64_t from, uint64_t to) {
      while (from < to && data[from] == 0) ++from;
      while (to > from && data[to - 1] == 0) --to;
      if (from < to) out.push_back({int64_t(from - base), {data.begin() + ptrdiff_t(from), data.begin() + ptrdiff_t(to)}});
    };
    for (const auto& [from, to] : spans_) {
      if (from > at) gap(at, std::min<uint64_t>(from, data.size()));
      at = std::max(at, to);
      if (at >= data.size()) return out;
    }
    gap(at, data.size());
    return out;
  }

 private:
  std::vector<std::pair<uint64_t, uint64_t>> spans_;
};

// Where the sub-directories stand, as the directories read so far point at them (the last
// pointer seen wins); 0 for none.
struct Pointers {
  uint32_t exif = 0, gps = 0, interop = 0;
};

// The entries of one directory: the pointers to the sub-directories, lines for the tags the table
// holds and carried entries for the others. A TIFF page's own directory carries nothing: its
// entries are the page's, which the page writer writes.
void ReadEntries(Block& b, const Directory& dir, TExifDirectory kind, bool tiffPage, Pointers& pointers,
                 TWideStringList& lines, std::vector<TExifRawEntry>& raw) {
  for (const Entry& e : dir.entries) {
    const uint16_t tag = e.detail.Tag;
    if (tag == kExifIFDPointer) {
      pointers.exif = e.detail.Offset;
    } else if (tag == kGPSIFDPointer) {
      pointers.gps = e.detail.Offset;
    } else if (tag == tiff::kInteropIFD && kind != TExifDirectory::GPS) {
      pointers.interop = e.detail.Offset;
    } else if (const TExifLookupRecord* row = RowFor(tag, kind)) {
      if (e.detail.Count == 0) continue;
      if (auto value = ReadValue(b, e)) lines.Add(WideString(row->TagName) + u"=" + *value);
    } else if (!(tiffPage && kind == TExifDirectory::Primary)) {
      if (auto entry = ReadRaw(b, e, kind)) raw.push_back(std::move(*entry));
    }
  }
}

// The directory after `dir`, or nullopt when the reading ends: IFD0, then the Exif, GPS and Interop
// directories; a missing or unreadable pointer passes on to the next one.
std::optional<std::pair<TExifDirectory, uint64_t>> NextDirectory(const Block& b, TExifDirectory dir, const Pointers& p) {
  const std::pair<TExifDirectory, uint32_t> order[] = {
      {TExifDirectory::Exif, p.exif}, {TExifDirectory::GPS, p.gps}, {TExifDirectory::Interop, p.interop}};
  bool after = dir == TExifDirectory::Primary;
  for (const auto& [next, pointer] : order) {
    if (after && pointer != 0 && b.has(b.base() + pointer, 2)) return std::pair{next, b.base() + pointer};
    after = after || next == dir;
  }
  return std::nullopt;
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
  if (container != Container::TIFF) BigEndian = inStream.IsBigEndian;
  Block b(data, inStream.IsBigEndian, base);
  const size_t rawBefore = FRawEntries.size();

  Pointers pointers;
  Coverage coverage;
  coverage.Add(base, 8);
  TExifDirectory kind = TExifDirectory::Primary;
  b.Follow(pos, [&](uint64_t at) -> uint64_t {
    if (std::optional<Directory> dir = ReadDirectory(b, at)) {
      if (dir->next != 0 && ReadingThumbnail && container == Container::JPEG && kind == TExifDirectory::Primary) {
        HasThumbnail = true;
        if (!ReadIFD1(b, base + dir->next, thumbnail)) HasThumbnail = false;
      }
      if (ReadingThumbnail) return 0;
      coverage.AddDirectory(b, at, *dir);
      if (dir->next != 0 && kind == TExifDirectory::Primary) coverage.AddThumbnailDirectory(b, base + dir->next);
      ReadEntries(b, *dir, kind, container == Container::TIFF, pointers, FExifData, FRawEntries);
      if (!dir->complete) return 0;
    }
    // A directory read before (a pointer that leads back, or two pointers at one place) is passed
    // over, and the reading goes on with the one after it.
    for (auto next = NextDirectory(b, kind, pointers); next; next = NextDirectory(b, next->first, pointers)) {
      if (!b.Seen(next->second)) {
        kind = next->first;
        return next->second;
      }
    }
    return 0;
  });
  if (ReadingThumbnail) return;
  // A maker note of this block takes the bytes nothing else accounts for with it (not in a TIFF
  // file, where they are the page's image data).
  const bool makerNote = std::any_of(FRawEntries.begin() + ptrdiff_t(rawBefore), FRawEntries.end(),
                                     [](const TExifRawEntry& e) { return e.Offset >= 0; });
  if (makerNote && container != Container::TIFF) FMakerNoteData = coverage.Uncovered(data, base);
}

}  // namespace vl
