// The EXIF writer: the record's lines become IFD0 and the Exif and GPS sub-directories (and IFD1
// with the thumbnail for JPEG), little-endian, in the layout the reader takes apart.
//
// The output is built in two phases: every line is encoded first (a line that cannot be encoded is
// left out), then the layout is computed and emitted in one go, so a bad value never leaves a
// half-written directory behind.
#include <algorithm>
#include <vector>

#include "metadata/exif.h"
#include "metadata/exif_messages.h"
#include "metadata/exif_values.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

constexpr uint16_t kFieldLong = 4;

struct Tag {
  uint16_t code;
  exif::EncodedValue value;
};

struct Plan {
  std::vector<Tag> ifd0, exif, gps;
};

const TExifLookupRecord* RowOf(std::u16string_view name) {
  if (name.empty()) return nullptr;
  for (const auto& row : ExifLookupTable())
    if (SameText(row.TagName, name)) return &row;
  return nullptr;
}

// Encodes every line into the list of its directory, sorted by code; the first encodable line of
// a tag wins. Thumbnail tags and names the table does not know are left out.
Plan Collect(const TWideStringList& lines) {
  Plan plan;
  for (int i = 0; i < lines.Count(); ++i) {
    const WideString& line = lines.GetItem(i);
    const size_t eq = line.find(u'=');
    if (eq == WideString::npos) continue;
    const TExifLookupRecord* row = RowOf(std::u16string_view(line).substr(0, eq));
    if (!row || row->TagType == ttThumbnail) continue;
    std::vector<Tag>& dir = row->TagType == ttTIFF ? plan.ifd0 : row->TagType == ttExif ? plan.exif : plan.gps;
    if (std::any_of(dir.begin(), dir.end(), [&](const Tag& t) { return t.code == row->Code; })) continue;
    auto value = exif::EncodeValue(*row, std::u16string_view(line).substr(eq + 1));
    if (value) dir.push_back(Tag{row->Code, std::move(*value)});
  }
  for (auto* dir : {&plan.ifd0, &plan.exif, &plan.gps})
    std::stable_sort(dir->begin(), dir->end(), [](const Tag& a, const Tag& b) { return a.code < b.code; });
  return plan;
}

exif::EncodedValue LongValue(uint32_t v) {
  exif::EncodedValue e;
  e.fieldType = kFieldLong;
  e.count = 1;
  e.bytes = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return e;
}

class Output {
 public:
  std::vector<uint8_t> bytes;

  void U16(uint32_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  }
  void U32(uint64_t v) {
    U16(uint32_t(v) & 0xFFFF);
    U16(uint32_t(v) >> 16);
  }
  void Patch32(size_t at, uint64_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
  }
  void Append(const std::vector<uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
};

// Values that do not fit an entry start on a word boundary, as TIFF asks (readers such as
// exiftool's validation warn of an odd offset): each is padded to an even size.
uint64_t PaddedSize(const exif::EncodedValue& v) { return (uint64_t(v.bytes.size()) + 1) & ~uint64_t(1); }

uint64_t DataSize(const std::vector<Tag>& tags) {
  uint64_t n = 0;
  for (const Tag& t : tags)
    if (t.value.bytes.size() > 4) n += PaddedSize(t.value);
  return n;
}

uint64_t DirectorySize(size_t entries) { return 2 + 12 * uint64_t(entries) + 4; }

// One entry; a value of more than four bytes goes to data at dataOffset, which moves past it.
void Entry(Output& out, uint16_t code, const exif::EncodedValue& v, uint64_t& dataOffset, Output& data) {
  out.U16(code);
  out.U16(v.fieldType);
  out.U32(v.count);
  if (v.bytes.size() <= 4) {
    uint8_t inline4[4] = {0, 0, 0, 0};
    std::copy(v.bytes.begin(), v.bytes.end(), inline4);
    out.bytes.insert(out.bytes.end(), inline4, inline4 + 4);
  } else {
    out.U32(dataOffset);
    data.Append(v.bytes);
    if (v.bytes.size() % 2) data.bytes.push_back(0);
    dataOffset += PaddedSize(v);
  }
}

// A directory with the next-directory field 0 (its position, relative to out, goes to nextField);
// the values that do not fit go to data. The pointer entries take their places in ascending code
// order like every other entry: readers may insist on the order, and it puts the XP tags after
// them.
void Directory(Output& out, const std::vector<Tag>& tags, const std::vector<Tag>& pointers, uint64_t& dataOffset,
               Output& data, size_t* nextField = nullptr) {
  std::vector<const Tag*> all;
  for (const Tag& t : tags) all.push_back(&t);
  for (const Tag& t : pointers) all.push_back(&t);
  std::stable_sort(all.begin(), all.end(), [](const Tag* a, const Tag* b) { return a->code < b->code; });
  out.U16(uint32_t(all.size()));
  for (const Tag* t : all) Entry(out, t->code, t->value, dataOffset, data);
  if (nextField) *nextField = out.bytes.size();
  out.U32(0);
}

// Exif and GPS directories at dirStart (in the offsets of the output), their values after both.
void SubDirectories(Output& out, const Plan& plan, uint64_t dirStart) {
  uint64_t dataOffset = dirStart;
  if (!plan.exif.empty()) dataOffset += DirectorySize(plan.exif.size());
  if (!plan.gps.empty()) dataOffset += DirectorySize(plan.gps.size());
  Output data;
  if (!plan.exif.empty()) Directory(out, plan.exif, {}, dataOffset, data);
  if (!plan.gps.empty()) Directory(out, plan.gps, {}, dataOffset, data);
  out.Append(data.bytes);
}

std::vector<Tag> Pointers(const Plan& plan, uint64_t exifAt, uint64_t gpsAt) {
  std::vector<Tag> p;
  if (!plan.exif.empty()) p.push_back(Tag{kExifIFDPointer, LongValue(uint32_t(exifAt))});
  if (!plan.gps.empty()) p.push_back(Tag{kGPSIFDPointer, LongValue(uint32_t(gpsAt))});
  return p;
}

// IFD1 from the thumbnail record at the end of out, then the thumbnail bytes; the two JPEG tags
// carry the thumbnail's real offset and size.
void ThumbnailDirectory(Output& out, const TEXIFThumbnail& thumbnail) {
  const TWideStringList& lines = thumbnail.TagData();
  const int wanted = std::min<int>(thumbnail.IFDCount(), lines.Count());
  const std::vector<uint8_t>& image = thumbnail.ThumbnailImage().Bytes();
  std::vector<Tag> tags;
  for (int i = 0; i < wanted; ++i) {
    const WideString& line = lines.GetItem(i);
    const size_t eq = line.find(u'=');
    const TExifLookupRecord* row = RowOf(std::u16string_view(line).substr(0, eq == WideString::npos ? 0 : eq));
    if (!row) continue;
    if (row->Code == kJpegInterchangeFormat || row->Code == kJpegInterchangeFormatLength) {
      tags.push_back(Tag{row->Code, LongValue(row->Code == kJpegInterchangeFormat ? 0 : uint32_t(image.size()))});
      continue;
    }
    if (auto v = exif::EncodeValue(*row, std::u16string_view(line).substr(eq + 1))) tags.push_back(Tag{row->Code, *v});
  }
  const uint64_t start = out.bytes.size();
  uint64_t dataOffset = start + DirectorySize(tags.size());
  Output data;
  Directory(out, tags, {}, dataOffset, data);
  out.Append(data.bytes);
  for (size_t i = 0; i < tags.size(); ++i)
    if (tags[i].code == kJpegInterchangeFormat) out.Patch32(size_t(start) + 2 + 12 * i + 8, out.bytes.size());
  out.Append(image);
}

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
  const Plan plan = Collect(FExifData);
  const bool subDirectories = !plan.exif.empty() || !plan.gps.empty();
  if (!subDirectories && (plan.ifd0.empty() || writingTIFF)) return 0;

  Output out;
  if (writingTIFF) {
    // Pointer entries and the next-directory field continue the page directory at startPos; the
    // sub-directories follow them.
    if (startPos < 0) throw EExifError(msg::kExifData);
    const int n = int(!plan.exif.empty()) + int(!plan.gps.empty());
    const uint64_t dirStart = uint64_t(startPos) + 12 * uint64_t(n) + 4;
    const uint64_t gpsAt = dirStart + (plan.exif.empty() ? 0 : DirectorySize(plan.exif.size()));
    uint64_t noData = 0;
    Output unused;
    for (const Tag& t : Pointers(plan, dirStart, gpsAt)) Entry(out, t.code, t.value, noData, unused);
    const size_t nextField = out.bytes.size();
    out.U32(0);
    SubDirectories(out, plan, dirStart);
    if (uint64_t(startPos) + out.bytes.size() > 0xFFFFFFFFull) throw EExifError(msg::kExifData);
    const int64_t at = aStream.Position();
    aStream.WriteBytes(out.bytes);
    nNewTIFFTags = uint8_t(n);
    nextPos = at + int64_t(nextField);
    return int64_t(out.bytes.size());
  }

  // The TIFF header; offsets below count from its first byte.
  out.bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const size_t n = plan.ifd0.size() + size_t(!plan.exif.empty()) + size_t(!plan.gps.empty());
  uint64_t dataOffset = 8 + DirectorySize(n);
  const uint64_t exifAt = dataOffset + DataSize(plan.ifd0);
  const uint64_t gpsAt = exifAt + (plan.exif.empty() ? 0 : DirectorySize(plan.exif.size()));
  Output ifd0Data;
  size_t nextField = 0;
  Directory(out, plan.ifd0, Pointers(plan, exifAt, gpsAt), dataOffset, ifd0Data, &nextField);
  out.Append(ifd0Data.bytes);
  SubDirectories(out, plan, exifAt);
  if (HasThumbnail && !writingPNG) {
    out.Patch32(nextField, out.bytes.size());
    ThumbnailDirectory(out, exifThumbnail);
  }

  aStream.Clear();
  if (!writingPNG) aStream.WriteBytes(std::vector<uint8_t>{'E', 'x', 'i', 'f', 0, 0});
  aStream.WriteBytes(out.bytes);
  return aStream.Size();
}

}  // namespace vl
