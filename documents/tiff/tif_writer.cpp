// Writing a page: the entries of a page encoded from a bitmap collected from its fields and
// records, or those of a page copied from a file as it held them, then laid out as one directory
// with its sub-directories, values and strips, in the byte order of the file written.
#include <algorithm>
#include <optional>

#include "documents/tiff/tif_directory.h"
#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "metadata/iptc/app14_segment.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl {

using namespace tiff;

namespace {

void Put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Entries of a page encoded from a bitmap are collected little-endian; the count follows from
// the values.
TIFEntry Entry(uint16_t tag, uint16_t type, Bytes values, bool pad = false) {
  TIFEntry e;
  e.tag = tag;
  e.type = type;
  e.count = uint32_t(values.size() / TypeSize(type));
  e.values = std::move(values);
  e.pad = pad;
  return e;
}
TIFEntry Shorts(uint16_t tag, const std::vector<uint16_t>& v) {
  Bytes b;
  for (uint16_t x : v) Put16(b, x);
  return Entry(tag, kShort, std::move(b));
}
TIFEntry Longs(uint16_t tag, const std::vector<uint32_t>& v) {
  Bytes b;
  for (uint32_t x : v) Put32(b, x);
  return Entry(tag, kLong, std::move(b));
}
TIFEntry Rationals(uint16_t tag, const std::vector<uint32_t>& v, bool pad = true) {
  Bytes b;
  for (uint32_t x : v) Put32(b, x);
  return Entry(tag, kRational, std::move(b), pad);
}

// A text tag's bytes: plain ASCII as it is, anything else as UTF-8, which is what readers of
// these tags take text that is not ASCII to be (a code page would lose what it cannot hold).
std::string TagText(const WideString& text) {
  const bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
  return ascii ? std::string(text.begin(), text.end()) : WideToUtf8(text);
}

// A text of a fixed count (DateTime, "yyyy:mm:dd hh:mm:ss" and its zero): longer text is cut
// where a whole character ends, shorter padded with blanks.
std::string FixedText(const WideString& text, size_t length) {
  std::string s = TagText(text);
  if (s.size() > length) {
    size_t end = length;
    while (end > 0 && (uint8_t(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
  }
  s.resize(length, ' ');
  return s;
}

// An integer as the EXIF record holds it: decimal, or hexadecimal after "$".
std::optional<int64_t> Integer(const WideString& text) {
  const std::string s = WideToAnsi(Trim(text));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const long long v = s[0] == '$' ? std::strtoll(s.c_str() + 1, &end, 16) : std::strtoll(s.c_str(), &end, 10);
  if (!end || *end != 0 || (s[0] == '$' && s.size() == 1)) return std::nullopt;
  return v;
}

// count items of a list read leniently: the number each item begins with, 0 for an item that is
// missing.
std::vector<uint16_t> LenientShorts(const WideString& text, size_t count) {
  const std::string s = WideToAnsi(text);
  std::vector<uint16_t> out(count, 0);
  size_t p = 0;
  for (size_t i = 0; i < count && p != std::string::npos; ++i) {
    out[i] = uint16_t(std::strtol(s.c_str() + p, nullptr, 10));
    const size_t comma = s.find(',', p);
    p = comma == std::string::npos ? comma : comma + 1;
  }
  return out;
}

// "n/d,n/d,..." as LONG pairs; the list holds as many rationals as the text.
std::vector<uint32_t> RationalList(const WideString& text) {
  std::vector<uint32_t> out;
  const std::string s = WideToAnsi(text);
  size_t p = 0;
  while (p < s.size()) {
    const size_t comma = std::min(s.find(',', p), s.size());
    const std::string item = s.substr(p, comma - p);
    const size_t slash = item.find('/');
    if (slash != std::string::npos) {
      out.push_back(uint32_t(std::strtoul(item.substr(0, slash).c_str(), nullptr, 10)));
      out.push_back(uint32_t(std::strtoul(item.substr(slash + 1).c_str(), nullptr, 10)));
    }
    p = comma + 1;
  }
  return out;
}

// The EXIF and GPS sub-directories, as the EXIF writer lays them out right behind this
// directory's next-directory field, in the byte order of the file; the pointer entries join the
// directory's own.
void AddExifDirectories(TIFDirectory& dir, const TExif& exif, uint64_t start, bool bigEndian) {
  TExifPageDirectories sub = exif.PageDirectories(start + 2 + kEntrySize * dir.entries.size(), bigEndian);
  for (const auto& [tag, offset] : sub.Pointers) dir.entries.push_back(Longs(tag, {offset}));
  dir.trailer = std::move(sub.Bytes);
}

// The tags of the EXIF record that a page carries in its own directory. The record's other IFD0
// tags describe the image, which the page's own entries do, or have no place in a TIFF file (the
// Windows XP tags).
constexpr uint16_t kDescriptiveTags[] = {
    kImageDescription,    kMake,              kModel,           kOrientation,      kSoftware,
    kDateTime,            kArtist,            kWhitePoint,      kPrimaryChromaticities,
    kPlanarConfiguration, kYCbCrCoefficients, kYCbCrSubSampling, kYCbCrPositioning, kReferenceBlackWhite,
    kCopyright};

const TExifLookupRecord& DescriptiveRow(uint16_t tag) {
  const TExifLookup& table = ExifLookupTable();
  return *std::find_if(table.begin(), table.end(), [&](const TExifLookupRecord& r) { return r.Code == tag && r.TagType == ttTIFF; });
}

// The entry of one descriptive tag in the form of its table row, or nothing when the record holds
// no value for it (a single SHORT: no whole number).
std::optional<TIFEntry> DescriptiveEntry(const TExifLookupRecord& row, const WideString& value) {
  if (value.empty()) return std::nullopt;
  switch (row.DataType) {
    case ifdASCII: {
      const std::string text = row.Count > 0 ? FixedText(value, row.Count - 1u) : TagText(value);
      Bytes b(text.begin(), text.end());
      b.push_back(0);
      return Entry(row.Code, kAscii, std::move(b), true);
    }
    case ifdShort:
      if (row.Count != 1) return Shorts(row.Code, LenientShorts(value, row.Count));
      if (const auto v = Integer(value)) return Shorts(row.Code, {uint16_t(*v)});
      return std::nullopt;
    case ifdRational:
      if (const auto v = RationalList(value); !v.empty()) return Rationals(row.Code, v);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void AddDescriptiveEntries(std::vector<TIFEntry>& entries, const TExif& exif) {
  for (const uint16_t tag : kDescriptiveTags) {
    const TExifLookupRecord& row = DescriptiveRow(tag);
    if (auto e = DescriptiveEntry(row, exif.ValueOf(row.TagName))) entries.push_back(std::move(*e));
  }
}

}  // namespace

bool TTIFImage::IsBigEndianCopy() const { return FDirectory && FDirectory->bigEndian; }

uint64_t TTIFImage::KeptBytes() const { return uint64_t(ImageData.Span().size()) + (FDirectory ? FDirectory->captured : 0); }

// The page's strips as kept, after the colour map block.
std::vector<std::span<const uint8_t>> TTIFImage::KeptStrips() const {
  const std::span<const uint8_t> kept = ImageData.Span();
  std::vector<std::span<const uint8_t>> strips;
  uint64_t pos = uint64_t(std::max<int64_t>(ImageDataStripSize.empty() ? 0 : ImageDataStripSize[0], 0));
  for (size_t i = 1; i < ImageDataStripSize.size(); ++i) {
    const uint64_t start = std::min<uint64_t>(pos, kept.size());
    const uint64_t n = std::min<uint64_t>(uint64_t(ImageDataStripSize[i]), kept.size() - start);
    strips.push_back(kept.subspan(size_t(start), size_t(n)));
    pos += uint64_t(ImageDataStripSize[i]);
  }
  return strips;
}

TIFDirectory TTIFImage::CollectEntries(uint64_t start, bool bigEndian) const {
  TExif exif;
  exif.Assign(Exif);
  exif.VerifyExifData();
  TIFDirectory dir;
  CollectImageEntries(dir.entries);
  AddDescriptiveEntries(dir.entries, exif);
  CollectRecordEntries(dir.entries);
  AddExifDirectories(dir, exif, start, bigEndian);
  return dir;
}

void TTIFImage::CollectImageEntries(std::vector<TIFEntry>& entries) const {
  entries.push_back(Longs(kImageWidth, {ImageWidth}));
  entries.push_back(Longs(kImageLength, {ImageLength}));
  std::vector<uint16_t> bits(BitsPerSample.begin() + 1, BitsPerSample.begin() + 1 + std::min<size_t>(BitsPerSampleCount, BitsPerSample.size() - 1));
  entries.push_back(Shorts(kBitsPerSample, bits));
  entries.push_back(Shorts(kCompression, {Compression}));
  entries.push_back(Shorts(kPhotometric, {PhotoInterp}));
  entries.push_back(Shorts(kFillOrder, {FillOrder}));
  TIFEntry offsets = Entry(kStripOffsets, kLong, {});
  offsets.role = EntryRole::PageStrips;
  // Several strips are each padded to an even length; a single one is not.
  offsets.pad = ImageDataStripSize.size() > 2;
  entries.push_back(std::move(offsets));
  entries.push_back(Shorts(kSamplesPerPixel, {SamplesPerPixel}));
  entries.push_back(Longs(kRowsPerStrip, {RowsPerStrip}));
  TIFEntry counts = Entry(kStripByteCounts, kLong, {});
  counts.role = EntryRole::StripCounts;
  entries.push_back(std::move(counts));
  entries.push_back(Rationals(kXResolution, {uint32_t(XDPI) * 1000u, 1000u}, false));
  entries.push_back(Rationals(kYResolution, {uint32_t(YDPI) * 1000u, 1000u}, false));
  entries.push_back(Shorts(kResolutionUnit, {2}));
  // Strips coded with horizontal differencing need the Predictor to be read back.
  if (Predictor > 1) entries.push_back(Shorts(kPredictor, {Predictor}));
  const std::span<const uint8_t> kept = ImageData.Span();
  const size_t mapBytes = size_t(std::clamp<int64_t>(ImageDataStripSize.empty() ? 0 : ImageDataStripSize[0], 0, int64_t(kept.size())));
  if (Mode == pmPalette && mapBytes > 0) {
    // The colour map as kept is in the byte order of the file it came from.
    Bytes map(kept.begin(), kept.begin() + ptrdiff_t(mapBytes & ~size_t(1)));
    if (ImageData.IsBigEndian) SwapElements(kShort, map);
    entries.push_back(Entry(kColorMap, kShort, std::move(map)));
  }
}

void TTIFImage::CollectRecordEntries(std::vector<TIFEntry>& entries) const {
  if (XMP.HasPacketContent() && KeepXMP) {
    TMemoryStream packet;
    XMP.WriteXMPStream(packet);
    entries.push_back(Entry(kXMP, kByte, packet.Bytes(), true));
  }
  // Tag 33723 holds the IPTC datasets alone, in whole LONGs; the resources (those datasets, with
  // the same padding so that one digest fits both, and the others the file read held) go to
  // 34377.
  TApp14Segment resources = FileInfo.PhotoshopResources({}, 4);
  resources.MatchResolution(XDPI, YDPI);
  for (int i = 0; i < resources.BIMCount(); ++i)
    if (resources.GetBIMSegment(i).Id() == kIPTCResource) {
      entries.push_back(Entry(kIPTC, kLong, resources.GetBIMSegment(i).DataBytes(), true));
      break;
    }
  if (resources.BIMCount() > 0) {
    TMemoryStream blocks;
    resources.GetOutputPSD(blocks);
    entries.push_back(Entry(kPhotoshop, kByte, blocks.Bytes(), true));
  }
  // A profile describes one colour space: the one of the samples written (a palette's are RGB).
  if (KeepICCProfile && ProfileFits(ICCProfile, Mode == pmRGB || Mode == pmPalette ? 3 : 1))
    entries.push_back(Entry(kICCProfile, kUndefined, ICCProfile.ICCStream.Bytes()));
}

void TTIFImage::WriteToStream(TMemoryStream& stream, int64_t& nextPos) {
  const std::span<const uint8_t> head = stream.Span();
  const bool bigEndian = head.size() >= 2 && head[0] == 'M' && head[1] == 'M';
  stream.Seek(0, SeekOrigin::End);
  TIFFOutput out(stream, uint64_t(stream.Size()));
  nextPos = int64_t(WriteToOutput(out, bigEndian));
  out.Finish();
}

uint64_t TTIFImage::WriteToOutput(TIFFOutput& out, bool bigEndian) {
  Exif.VerifyExifData();
  return WritePage(out, bigEndian);
}

uint64_t TTIFImage::WritePage(TIFFOutput& out, bool bigEndian) const {
  if (out.Pos() % 2) out.PutByte(0);
  const uint64_t start = out.Pos();
  const std::unique_ptr<TIFStrips> strips = PageStrips();
  const uint64_t next =
      FDirectory ? LayOutDirectory(*FDirectory, *strips, ImageData.IsBigEndian, bigEndian, out)
                 : LayOutDirectory(CollectEntries(start, bigEndian), *strips, ImageData.IsBigEndian, bigEndian, out);
  if (out.Pos() % 2) out.PutByte(0);
  return next;
}

void TTIFImage::SaveToStream(TStream& stream) const {
  TIFFOutput out(stream);
  out.Put(TiffHeader(IsBigEndianCopy()));
  WritePage(out, IsBigEndianCopy());
  out.Finish();
}

}  // namespace vl
