// The EXIF writer: the record's lines and carried entries become IFD0 and the Exif, GPS and
// Interop sub-directories (and IFD1 with the thumbnail for JPEG), in the layout the reader takes
// apart.
//
// The output is built in two phases: every line is encoded first (a line that cannot be encoded is
// left out), then the layout is computed and emitted in one go, so a bad value never leaves a
// half-written directory behind. The maker note, and the data beside it, go back to the offsets
// they had: most makers count the offsets inside their notes from the TIFF header, and a note
// moved elsewhere would point at the wrong bytes.
#include <algorithm>
#include <vector>

#include "metadata/exif.h"
#include "metadata/exif_messages.h"
#include "metadata/exif_values.h"
#include "metadata/tiff_ifd.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// The most zero bytes put in front of a maker note to bring it back to its offset; a note that
// would need more is laid out with the other values.
constexpr uint64_t kMaxMakerNotePad = 65536;

struct Tag {
  uint16_t code;
  exif::EncodedValue value;  // little-endian, as encoded and as carried; the maker note as read
  int64_t home = -1;         // the maker note's offset in the block it came from
  bool asRead = false;       // the bytes go out as they are, in either byte order (the maker note)
};

struct Plan {
  std::vector<Tag> ifd0, exif, gps, interop;
  const std::vector<TExifBlockData>* makerNoteData = nullptr;

  bool SubDirectories() const { return !exif.empty() || !gps.empty() || !interop.empty(); }
  bool Empty() const { return !SubDirectories() && ifd0.empty(); }
};

enum class Form { JPEG, PNG, TIFF };

const TExifLookupRecord* RowOf(std::u16string_view name) {
  if (name.empty()) return nullptr;
  for (const auto& row : ExifLookupTable())
    if (SameText(row.TagName, name)) return &row;
  return nullptr;
}

// The tags a directory holds, looked up without walking the directory (a block may hold thousands
// of entries).
class CodeSet {
 public:
  bool Has(uint16_t code) const { return seen_[code]; }
  bool Insert(uint16_t code) {
    if (seen_[code]) return false;
    seen_[code] = true;
    return true;
  }

 private:
  std::vector<bool> seen_ = std::vector<bool>(65536);
};

void SortByCode(std::vector<Tag>& dir) {
  std::stable_sort(dir.begin(), dir.end(), [](const Tag& a, const Tag& b) { return a.code < b.code; });
}

Tag RawTag(const TExifRawEntry& e) {
  return Tag{e.Tag, exif::EncodedValue{e.FieldType, e.Count, e.Value}, e.Offset, exif::IsMakerNote(e.Tag)};
}

// The index of a carried entry's directory among IFD0, Exif, GPS and Interop; -1 for none (IFD1,
// and IFD0 in the TIFF form, where the page writer writes IFD0).
int CarriedDirectory(TExifDirectory dir, Form form) {
  switch (dir) {
    case TExifDirectory::Primary: return form == Form::TIFF ? -1 : 0;
    case TExifDirectory::Exif: return 1;
    case TExifDirectory::GPS: return 2;
    case TExifDirectory::Interop: return 3;
    case TExifDirectory::Thumbnail: return -1;
  }
  return -1;
}

// Encodes every line into the list of its directory; the first encodable line of a tag wins.
// Thumbnail tags and names the table does not know are left out. The carried entries join their
// directories, unless a line holds the tag.
Plan Collect(const TExif& record, Form form) {
  Plan plan;
  std::vector<Tag>* const dirs[4] = {&plan.ifd0, &plan.exif, &plan.gps, &plan.interop};
  CodeSet seen[4];
  const TWideStringList& lines = record.ExifData();
  for (int i = 0; i < lines.Count(); ++i) {
    const WideString& line = lines.GetItem(i);
    const size_t eq = line.find(u'=');
    if (eq == WideString::npos) continue;
    const TExifLookupRecord* row = RowOf(std::u16string_view(line).substr(0, eq));
    if (!row || row->TagType == ttThumbnail) continue;
    const int d = row->TagType == ttTIFF ? 0 : row->TagType == ttExif ? 1 : 2;
    if (seen[d].Has(row->Code)) continue;
    auto value = exif::EncodeValue(*row, std::u16string_view(line).substr(eq + 1));
    if (!value) continue;
    seen[d].Insert(row->Code);
    dirs[d]->push_back(Tag{row->Code, std::move(*value)});
  }
  for (const TExifRawEntry& e : record.RawEntries())
    if (const int d = CarriedDirectory(e.Directory, form); d >= 0 && seen[d].Insert(e.Tag)) dirs[d]->push_back(RawTag(e));
  for (std::vector<Tag>* dir : dirs) SortByCode(*dir);
  plan.makerNoteData = &record.MakerNoteData();
  return plan;
}

exif::EncodedValue LongValue(uint32_t v) {
  return exif::EncodedValue{tiff::kLong, 1, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}};
}

// The block being written, addressed by offset, in its byte order; origin is the offset of its
// first byte (the TIFF header's 0, or a file offset for a TIFF page). Gaps stay zero.
class Canvas {
 public:
  Canvas(uint64_t origin, bool bigEndian) : origin_(origin), big_(bigEndian) {}

  void Put(uint64_t at, std::span<const uint8_t> b) {
    const size_t from = size_t(at - origin_);
    if (bytes.size() < from + b.size()) bytes.resize(from + b.size());
    std::copy(b.begin(), b.end(), bytes.begin() + ptrdiff_t(from));
  }
  void Put32(uint64_t at, uint64_t v) {
    uint8_t b[4];
    tiff::PutNumber(b, uint32_t(v), 4, big_);
    Put(at, b);
  }
  // A value of a tag, its elements in the block's byte order (the maker note's bytes as read).
  std::vector<uint8_t> Ordered(const Tag& t) const {
    const exif::EncodedValue& v = t.value;
    std::vector<uint8_t> b(v.bytes);
    if (!big_ || t.asRead) return b;
    tiff::SwapElements(v.fieldType, b, true);
    if (exif::IsCodedText(t.code) && exif::IsUnicodeText(b)) exif::SwapUnicodeText(b);
    return b;
  }
  uint64_t End() const { return origin_ + bytes.size(); }
  bool BigEndian() const { return big_; }

  std::vector<uint8_t> bytes;

 private:
  uint64_t origin_;
  bool big_;
};

// Values that do not fit an entry start on a word boundary: each is padded to an even size.
uint64_t PaddedSize(const exif::EncodedValue& v) { return tiff::WordAligned(v.bytes.size()); }

uint64_t DataSize(const std::vector<Tag>& tags, const Tag* placedNote = nullptr) {
  uint64_t n = 0;
  for (const Tag& t : tags)
    if (t.value.bytes.size() > 4 && &t != placedNote) n += PaddedSize(t.value);
  return n;
}

// A directory at `at` with the pointer entries among its tags in ascending code order (readers
// may insist on the order); values that do not fit go to data, which moves past them, except the
// placed maker note, which the caller puts at its offset. No next directory: IFD0's is patched
// when IFD1 follows.
void Directory(Canvas& out, uint64_t at, const std::vector<Tag>& tags, const std::vector<Tag>& pointers, uint64_t& data,
               const Tag* placedNote = nullptr) {
  std::vector<const Tag*> all;
  for (const Tag& t : tags) all.push_back(&t);
  for (const Tag& t : pointers) all.push_back(&t);
  std::stable_sort(all.begin(), all.end(), [](const Tag* a, const Tag* b) { return a->code < b->code; });
  tiff::IfdWriter dir(out.BigEndian(), all.size());
  for (const Tag* t : all) {
    const exif::EncodedValue& v = t->value;
    const std::vector<uint8_t> value = out.Ordered(*t);
    uint64_t offset = 0;
    if (value.size() <= 4) {
      // in the entry's own field
    } else if (t == placedNote) {
      offset = uint64_t(t->home);
    } else {
      offset = data;
      out.Put(data, value);
      data += PaddedSize(v);
    }
    dir.Add(t->code, v.fieldType, v.count, value, uint32_t(offset));
  }
  out.Put(at, dir.bytes());
}

// Where the sub-directories stand, in the order Exif, GPS, Interop.
struct SubLayout {
  uint64_t exifAt = 0, gpsAt = 0, interopAt = 0, end = 0;
};

size_t ExifEntries(const Plan& plan) { return plan.exif.size() + (plan.interop.empty() ? 0 : 1); }

std::vector<Tag> ExifPointers(const Plan& plan, const SubLayout& l) {
  std::vector<Tag> p;
  if (!plan.interop.empty()) p.push_back(Tag{tiff::kInteropIFD, LongValue(uint32_t(l.interopAt))});
  return p;
}

// The pointer entries of the main directory, in ascending tag order.
std::vector<TExifPageDirectories::Pointer> PointerOffsets(const Plan& plan, const SubLayout& l) {
  std::vector<TExifPageDirectories::Pointer> p;
  if (ExifEntries(plan) > 0) p.push_back({kExifIFDPointer, uint32_t(l.exifAt)});
  if (!plan.gps.empty()) p.push_back({kGPSIFDPointer, uint32_t(l.gpsAt)});
  return p;
}

std::vector<Tag> PagePointers(const Plan& plan, const SubLayout& l) {
  std::vector<Tag> p;
  for (const auto& [tag, offset] : PointerOffsets(plan, l)) p.push_back(Tag{tag, LongValue(offset)});
  return p;
}

// The sub-directories and their values laid out from `at`.
SubLayout LayOutSubDirectories(const Plan& plan, uint64_t at, const Tag* placedNote) {
  SubLayout l;
  if (ExifEntries(plan) > 0) {
    l.exifAt = at;
    at += tiff::DirectorySize(ExifEntries(plan));
  }
  if (!plan.gps.empty()) {
    l.gpsAt = at;
    at += tiff::DirectorySize(plan.gps.size());
  }
  if (!plan.interop.empty()) {
    l.interopAt = at;
    at += tiff::DirectorySize(plan.interop.size());
  }
  l.end = at + DataSize(plan.exif, placedNote) + DataSize(plan.gps) + DataSize(plan.interop);
  return l;
}

void WriteSubDirectories(Canvas& out, const Plan& plan, const SubLayout& l, const Tag* placedNote) {
  uint64_t data = l.interopAt ? l.interopAt + tiff::DirectorySize(plan.interop.size())
                  : l.gpsAt   ? l.gpsAt + tiff::DirectorySize(plan.gps.size())
                              : l.exifAt + tiff::DirectorySize(ExifEntries(plan));
  if (ExifEntries(plan) > 0) Directory(out, l.exifAt, plan.exif, ExifPointers(plan, l), data, placedNote);
  if (!plan.gps.empty()) Directory(out, l.gpsAt, plan.gps, {}, data);
  if (!plan.interop.empty()) Directory(out, l.interopAt, plan.interop, {}, data);
}

// The maker note and the data beside it at their offsets, and where the directories and values
// (the main part) go: in front of them when it fits there, else after them. No note is placed
// when it has no offset to go back to, or one the layout cannot reach; it is then laid out with
// the other values and the data beside it is left out (nothing points at it any more).
struct Placement {
  const Tag* note = nullptr;
  uint64_t mainAt = 0;
  uint64_t end = 0;  // the first offset after the note, its data and the main part
};

const Tag* FindMakerNote(const Plan& plan) {
  for (const Tag& t : plan.exif)
    if (t.code == tiff::kMakerNote && t.home >= 0 && t.value.bytes.size() > 4) return &t;
  return nullptr;
}

// mainSize gives the size of the main part with the given note left out of it (nullptr: none).
template <class MainSize>
Placement Place(const Plan& plan, uint64_t mainStart, MainSize mainSize) {
  const Tag* note = FindMakerNote(plan);
  if (!note) return {nullptr, mainStart, mainStart + mainSize(nullptr)};
  uint64_t low = uint64_t(note->home), high = low + note->value.bytes.size();
  for (const TExifBlockData& d : *plan.makerNoteData) {
    low = std::min(low, uint64_t(d.Offset));
    high = std::max(high, uint64_t(d.Offset) + d.Bytes.size());
  }
  const uint64_t size = mainSize(note);
  if (low >= mainStart + size && low - (mainStart + size) <= kMaxMakerNotePad) return {note, mainStart, high};
  if (low >= mainStart && low - mainStart <= kMaxMakerNotePad) return {note, tiff::WordAligned(high), tiff::WordAligned(high) + size};
  return {nullptr, mainStart, mainStart + mainSize(nullptr)};
}

void PutMakerNote(Canvas& out, const Plan& plan, const Placement& p) {
  if (!p.note) return;
  out.Put(uint64_t(p.note->home), p.note->value.bytes);
  for (const TExifBlockData& d : *plan.makerNoteData) out.Put(uint64_t(d.Offset), d.Bytes);
}

// IFD1 from the thumbnail record at `at`, then the thumbnail bytes; the two JPEG tags carry the
// thumbnail's real offset and size.
void ThumbnailDirectory(Canvas& out, uint64_t at, const TEXIFThumbnail& thumbnail) {
  const TWideStringList& lines = thumbnail.TagData();
  const int wanted = std::min<int>(thumbnail.IFDCount(), lines.Count());
  const std::vector<uint8_t>& image = thumbnail.ThumbnailImage().Bytes();
  std::vector<Tag> tags;
  CodeSet seen;
  for (int i = 0; i < wanted; ++i) {
    const WideString& line = lines.GetItem(i);
    const size_t eq = line.find(u'=');
    const TExifLookupRecord* row = RowOf(std::u16string_view(line).substr(0, eq == WideString::npos ? 0 : eq));
    if (!row || !seen.Insert(row->Code)) continue;
    if (row->Code == tiff::kJPEGInterchangeFormat || row->Code == tiff::kJPEGInterchangeFormatLength) {
      tags.push_back(Tag{row->Code, LongValue(row->Code == tiff::kJPEGInterchangeFormat ? 0 : uint32_t(image.size()))});
      continue;
    }
    if (auto v = exif::EncodeValue(*row, std::u16string_view(line).substr(eq + 1))) tags.push_back(Tag{row->Code, *v});
  }
  for (const TExifRawEntry& e : thumbnail.RawEntries)
    if (seen.Insert(e.Tag)) tags.push_back(RawTag(e));
  SortByCode(tags);
  const uint64_t imageAt = at + tiff::DirectorySize(tags.size()) + DataSize(tags);
  for (Tag& t : tags)
    if (t.code == tiff::kJPEGInterchangeFormat) t.value = LongValue(uint32_t(imageAt));
  uint64_t data = at + tiff::DirectorySize(tags.size());
  Directory(out, at, tags, {}, data);
  out.Put(imageAt, image);
}

// The JPEG and PNG block from the TIFF header on: header, IFD0 and its values, the
// sub-directories and their values, the maker note and its data at their offsets, IFD1 and the
// thumbnail.
std::vector<uint8_t> WriteBlock(const Plan& plan, bool bigEndian, const TEXIFThumbnail* thumbnail) {
  Canvas out(0, bigEndian);
  const uint8_t order = bigEndian ? 'M' : 'I';
  uint8_t head[4] = {order, order};
  tiff::PutNumber(head + 2, 42, 2, bigEndian);
  out.Put(0, head);
  const size_t ifd0Entries = plan.ifd0.size() + size_t(ExifEntries(plan) > 0) + size_t(!plan.gps.empty());
  const uint64_t ifd0Size = tiff::DirectorySize(ifd0Entries) + DataSize(plan.ifd0);
  const Placement p =
      Place(plan, 8, [&](const Tag* note) { return ifd0Size + LayOutSubDirectories(plan, 0, note).end; });
  uint64_t data = p.mainAt + tiff::DirectorySize(ifd0Entries);
  const SubLayout l = LayOutSubDirectories(plan, p.mainAt + ifd0Size, p.note);
  out.Put32(4, p.mainAt);
  Directory(out, p.mainAt, plan.ifd0, PagePointers(plan, l), data);
  WriteSubDirectories(out, plan, l, p.note);
  PutMakerNote(out, plan, p);
  if (thumbnail) {
    const uint64_t at = tiff::WordAligned(std::max(out.End(), p.end));
    out.Put32(p.mainAt + tiff::NextAt(ifd0Entries), at);
    ThumbnailDirectory(out, at, *thumbnail);
  }
  return std::move(out.bytes);
}

// The TIFF form: a page directory whose own entries end at entriesEnd takes the pointer entries
// after them, then its next-directory field; the sub-directories and their values follow that.
TExifPageDirectories WritePageForm(const Plan& plan, uint64_t entriesEnd, bool bigEndian) {
  const uint64_t pointers = uint64_t(ExifEntries(plan) > 0) + uint64_t(!plan.gps.empty());
  const uint64_t mainStart = entriesEnd + tiff::kEntrySize * pointers + 4;
  const Placement p = Place(plan, mainStart, [&](const Tag* note) { return LayOutSubDirectories(plan, 0, note).end; });
  const SubLayout l = LayOutSubDirectories(plan, p.mainAt, p.note);
  Canvas out(mainStart, bigEndian);
  WriteSubDirectories(out, plan, l, p.note);
  PutMakerNote(out, plan, p);
  if (out.End() > 0xFFFFFFFFull) throw EExifError(msg::kExifData);
  return TExifPageDirectories{PointerOffsets(plan, l), mainStart, std::move(out.bytes)};
}

// Leaves out values that do not fit their entry, the largest first, until at least `excess` bytes
// (value and entry) are freed; false when no such value is left.
bool LeaveOutLargest(Plan& plan, uint64_t excess) {
  struct Candidate {
    uint64_t size;
    int dir;
    uint16_t code;
  };
  std::vector<Tag>* const dirs[4] = {&plan.ifd0, &plan.exif, &plan.gps, &plan.interop};
  std::vector<Candidate> candidates;
  for (int d = 0; d < 4; ++d)
    for (const Tag& t : *dirs[d])
      if (t.value.bytes.size() > 4) candidates.push_back({PaddedSize(t.value) + tiff::kEntrySize, d, t.code});
  if (candidates.empty()) return false;
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.size > b.size; });
  CodeSet gone[4];
  uint64_t freed = 0;
  for (const Candidate& c : candidates) {
    if (freed >= excess) break;
    gone[c.dir].Insert(c.code);
    freed += c.size;
  }
  for (int d = 0; d < 4; ++d) std::erase_if(*dirs[d], [&](const Tag& t) { return gone[d].Has(t.code); });
  return true;
}

constexpr uint8_t kExifId[6] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

int64_t TExif::GetOutput(TMemoryStream& aStream, bool writingTIFF, int64_t startPos, uint8_t& nNewTIFFTags,
                         int64_t& nextPos) {
  TEXIFThumbnail thumbnail;
  return GetOutput(aStream, writingTIFF, false, startPos, nNewTIFFTags, nextPos, thumbnail);
}

int64_t TExif::GetOutput(TMemoryStream& aStream, bool writingTIFF, int64_t startPos, uint8_t& nNewTIFFTags,
                         int64_t& nextPos, TEXIFThumbnail& exifThumbnail) {
  return GetOutput(aStream, writingTIFF, false, startPos, nNewTIFFTags, nextPos, exifThumbnail);
}

int64_t TExif::GetOutput(TMemoryStream& aStream, bool writingPNG) {
  TEXIFThumbnail thumbnail;
  uint8_t tags = 0;
  int64_t next = 0;
  return GetOutput(aStream, false, writingPNG, 0, tags, next, thumbnail);
}

int64_t TExif::GetOutput(TMemoryStream& aStream, bool writingTIFF, bool writingPNG, int64_t startPos,
                         uint8_t& nNewTIFFTags, int64_t& nextPos, TEXIFThumbnail& exifThumbnail) {
  const Plan plan = Collect(*this, writingTIFF ? Form::TIFF : writingPNG ? Form::PNG : Form::JPEG);
  if (!plan.SubDirectories() && (plan.ifd0.empty() || writingTIFF)) return 0;

  if (writingTIFF) {
    // Pointer entries and the next-directory field continue the page directory at startPos; the
    // sub-directories follow them.
    if (startPos < 0) throw EExifError(msg::kExifData);
    const TExifPageDirectories page = WritePageForm(plan, uint64_t(startPos), false);
    const int64_t at = aStream.Position();
    for (const auto& [tag, offset] : page.Pointers) aStream.WriteBytes(tiff::IfdWriter::Entry(false, tag, tiff::kLong, 1, LongValue(offset).bytes));
    nNewTIFFTags = uint8_t(page.Pointers.size());
    nextPos = aStream.Position();
    aStream.WriteU32LE(0);
    aStream.WriteBytes(page.Bytes);
    return aStream.Position() - at;
  }

  const std::vector<uint8_t> block = WriteBlock(plan, BigEndian, HasThumbnail && !writingPNG ? &exifThumbnail : nullptr);
  aStream.Clear();
  if (!writingPNG) aStream.WriteBuffer(kExifId, sizeof kExifId);
  aStream.WriteBytes(block);
  return aStream.Size();
}

TExifPageDirectories TExif::PageDirectories(uint64_t entriesEnd, bool bigEndian) const {
  const Plan plan = Collect(*this, Form::TIFF);
  if (!plan.SubDirectories()) return {};
  return WritePageForm(plan, entriesEnd, bigEndian);
}

int64_t TExif::GetOutputWithin(TMemoryStream& aStream, TEXIFThumbnail& exifThumbnail, size_t maxSize) {
  Plan plan = Collect(*this, Form::JPEG);
  if (plan.Empty()) return 0;
  std::vector<uint8_t> block = WriteBlock(plan, BigEndian, HasThumbnail ? &exifThumbnail : nullptr);
  if (block.size() + sizeof kExifId > maxSize && HasThumbnail) {
    HasThumbnail = false;
    block = WriteBlock(plan, BigEndian, nullptr);
  }
  while (block.size() + sizeof kExifId > maxSize) {
    const size_t before = block.size();
    if (!LeaveOutLargest(plan, block.size() + sizeof kExifId - maxSize) || plan.Empty()) return 0;
    block = WriteBlock(plan, BigEndian, nullptr);
    // A maker note at its offset can hold the block's size where it is, whatever goes in front of
    // it; it goes next, so that every further round shrinks the block.
    if (block.size() >= before && FindMakerNote(plan)) {
      std::erase_if(plan.exif, [](const Tag& t) { return t.code == tiff::kMakerNote; });
      block = WriteBlock(plan, BigEndian, nullptr);
    }
  }
  aStream.Clear();
  aStream.WriteBuffer(kExifId, sizeof kExifId);
  aStream.WriteBytes(block);
  return aStream.Size();
}

}  // namespace vl
