// Writing a page: its directory in ascending tag order, the EXIF and GPS sub-directories, the
// values that do not fit their value fields in a fixed order, and the strips as kept. Always
// little-endian.
#include <algorithm>
#include <optional>

#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "metadata/iptc/app14_segment.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl {

using namespace tiff;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Patch32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// One directory entry: its values, written into the value field when they fit, else deferred.
struct WriteEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  Bytes values;
  int slot = 0;        // place among the deferred values (see kOrder)
  bool pad = false;    // a deferred value followed by a zero byte when it ends on an odd offset
};

// The deferred values in the order they follow the directory.
enum Slot {
  sBitsPerSample = 1, sStripOffsets, sStrips, sStripByteCounts, sXResolution, sYResolution, sColorMap, sXMP,
  sPhotoshop, sIPTC, sTexts, sRationals, sCopyright, sICC
};

WriteEntry Shorts(uint16_t tag, const std::vector<uint16_t>& v, int slot = 0) {
  WriteEntry e{tag, kShort, uint32_t(v.size()), {}, slot};
  for (uint16_t x : v) Put16(e.values, x);
  return e;
}
WriteEntry Longs(uint16_t tag, const std::vector<uint32_t>& v, int slot = 0) {
  WriteEntry e{tag, kLong, uint32_t(v.size()), {}, slot};
  for (uint32_t x : v) Put32(e.values, x);
  return e;
}
WriteEntry Rationals(uint16_t tag, const std::vector<uint32_t>& v, int slot) {
  WriteEntry e{tag, kRational, uint32_t(v.size() / 2), {}, slot};
  for (uint32_t x : v) Put32(e.values, x);
  e.pad = true;
  return e;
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


}  // namespace

void TTIFImage::WriteToStream(TMemoryStream& stream, int64_t& nextPos) {
  Exif.VerifyExifData();
  WritePage(stream, nextPos);
}

void TTIFImage::WritePage(TMemoryStream& stream, int64_t& nextPos) const {
  TExif exif;
  exif.Assign(Exif);
  exif.VerifyExifData();

  // The kept data in little-endian order: a page read from a big-endian file has its colour map
  // and uncompressed 16-bit samples turned round; coded 16-bit strips cannot be.
  const std::span<const uint8_t> kept = ImageData.Span();
  const size_t mapBytes = size_t(std::min<int64_t>(ImageDataStripSize.empty() ? 0 : ImageDataStripSize[0], int64_t(kept.size())));
  Bytes swapped;
  std::span<const uint8_t> source = kept;
  if (ImageData.IsBigEndian) {
    const bool sixteen = std::any_of(BitsPerSample.begin() + 1, BitsPerSample.end(), [](uint16_t v) { return v == 16; });
    enforce<EInvalidGraphic>(!sixteen || Compression == kCompressionNone, tiffmsg::kUnknownFormat);
    if (sixteen || mapBytes > 0) {
      swapped.assign(kept.begin(), kept.end());
      const size_t end = sixteen ? swapped.size() : mapBytes;
      for (size_t i = 0; i + 1 < end; i += 2) std::swap(swapped[i], swapped[i + 1]);
      source = swapped;
    }
  }

  // The strips as kept, after the colour map block.
  std::vector<std::span<const uint8_t>> strips;
  uint64_t pos = mapBytes;
  for (size_t i = 1; i < ImageDataStripSize.size(); ++i) {
    const uint64_t start = std::min<uint64_t>(pos, source.size());
    const uint64_t n = std::min<uint64_t>(uint64_t(ImageDataStripSize[i]), source.size() - start);
    strips.push_back(source.subspan(size_t(start), size_t(n)));
    pos += uint64_t(ImageDataStripSize[i]);
  }

  std::vector<WriteEntry> entries;
  entries.push_back(Longs(kImageWidth, {ImageWidth}));
  entries.push_back(Longs(kImageLength, {ImageLength}));
  std::vector<uint16_t> bits(BitsPerSample.begin() + 1, BitsPerSample.begin() + 1 + std::min<size_t>(BitsPerSampleCount, BitsPerSample.size() - 1));
  entries.push_back(Shorts(kBitsPerSample, bits, sBitsPerSample));
  entries.push_back(Shorts(kCompression, {Compression}));
  entries.push_back(Shorts(kPhotometric, {PhotoInterp}));
  entries.push_back(Shorts(kFillOrder, {FillOrder}));
  auto text = [&](uint16_t tag, const char16_t* name, int slot, bool dateTime = false) {
    const WideString v = exif.ValueOf(name);
    if (v.empty()) return;
    std::string ansi = WideToAnsi(v);
    // DateTime is "yyyy:mm:dd hh:mm:ss" and its zero: 20 bytes.
    if (dateTime) ansi.resize(19, ' ');
    WriteEntry e{tag, kAscii, uint32_t(ansi.size() + 1), Bytes(ansi.begin(), ansi.end()), slot, true};
    e.values.push_back(0);
    entries.push_back(std::move(e));
  };
  auto integer = [&](uint16_t tag, const char16_t* name) {
    if (auto v = Integer(exif.ValueOf(name))) entries.push_back(Shorts(tag, {uint16_t(*v)}));
  };
  auto rationals = [&](uint16_t tag, const char16_t* name) {
    const auto v = RationalList(exif.ValueOf(name));
    if (!v.empty()) entries.push_back(Rationals(tag, v, sRationals));
  };
  text(kImageDescription, u"ImageDescription", sTexts);
  text(kMake, u"Make", sTexts);
  text(kModel, u"Model", sTexts);
  const uint32_t nStrips = uint32_t(strips.size());
  entries.push_back(Longs(kStripOffsets, std::vector<uint32_t>(nStrips, 0), sStripOffsets));
  integer(kOrientation, u"Orientation");
  entries.push_back(Shorts(kSamplesPerPixel, {SamplesPerPixel}));
  entries.push_back(Longs(kRowsPerStrip, {RowsPerStrip}));
  std::vector<uint32_t> counts;
  for (const auto& s : strips) counts.push_back(uint32_t(s.size()));
  entries.push_back(Longs(kStripByteCounts, counts, sStripByteCounts));
  entries.push_back(Rationals(kXResolution, {uint32_t(XDPI) * 1000u, 1000u}, sXResolution));
  entries.push_back(Rationals(kYResolution, {uint32_t(YDPI) * 1000u, 1000u}, sYResolution));
  entries.back().pad = entries[entries.size() - 2].pad = false;
  integer(kPlanarConfiguration, u"PlanarConfiguration");
  entries.push_back(Shorts(kResolutionUnit, {2}));
  text(kSoftware, u"Software", sTexts);
  text(kDateTime, u"DateTime", sTexts, true);
  text(kArtist, u"Artist", sTexts);
  rationals(kWhitePoint, u"WhitePoint");
  rationals(kPrimaryChromaticities, u"PrimaryChromaticities");
  // Strips coded with horizontal differencing need the Predictor to be read back.
  if (Predictor > 1) entries.push_back(Shorts(kPredictor, {Predictor}));
  if (Mode == 2 && mapBytes > 0) {
    WriteEntry map{kColorMap, kShort, uint32_t(mapBytes / 2), Bytes(source.begin(), source.begin() + ptrdiff_t(mapBytes)), sColorMap};
    entries.push_back(std::move(map));
  }
  rationals(kYCbCrCoefficients, u"YCbCrCoefficients");
  {
    const std::string sub = WideToAnsi(exif.ValueOf(u"YCbCrSubSampling"));
    if (!sub.empty()) {
      const size_t comma = sub.find(',');
      const uint16_t h = uint16_t(std::strtol(sub.substr(0, comma).c_str(), nullptr, 10));
      const uint16_t v = comma == std::string::npos ? 0 : uint16_t(std::strtol(sub.substr(comma + 1).c_str(), nullptr, 10));
      entries.push_back(Shorts(kYCbCrSubSampling, {h, v}));
    }
  }
  integer(kYCbCrPositioning, u"YCbCrPositioning");
  rationals(kReferenceBlackWhite, u"ReferenceBlackWhite");
  if (XMP.HasPacketContent() && KeepXMP) {
    TMemoryStream packet;
    XMP.WriteXMPStream(packet);
    entries.push_back(WriteEntry{kXMP, kByte, uint32_t(packet.Size()), packet.Bytes(), sXMP, true});
  }
  text(kCopyright, u"Copyright", sCopyright);
  {
    // Tag 33723 holds the IPTC datasets alone, in whole LONGs; the resources (those datasets, with
    // the same padding so that one digest fits both, and the others the file read held) go to
    // 34377.
    TApp14Segment resources = FileInfo.PhotoshopResources({}, 4);
    resources.MatchResolution(XDPI, YDPI);
    for (int i = 0; i < resources.BIMCount(); ++i)
      if (resources.GetBIMSegment(i).Id() == kIPTCResource) {
        Bytes iptc = resources.GetBIMSegment(i).DataBytes();
        entries.push_back(WriteEntry{kIPTC, kLong, uint32_t(iptc.size() / 4), std::move(iptc), sIPTC, true});
        break;
      }
    if (resources.BIMCount() > 0) {
      TMemoryStream blocks;
      resources.GetOutputPSD(blocks);
      entries.push_back(WriteEntry{kPhotoshop, kByte, uint32_t(blocks.Size()), blocks.Bytes(), sPhotoshop, true});
    }
  }
  if (ICCProfile.HasICCProfile() && KeepICCProfile)
    entries.push_back(WriteEntry{kICCProfile, kUndefined, uint32_t(ICCProfile.Size()), ICCProfile.ICCStream.Bytes(), sICC});

  // The EXIF and GPS pointer entries come from the EXIF writer; asked once to learn how many
  // there are, and once more to lay the sub-directories out behind this directory.
  uint8_t pointers = 0;
  int64_t scratchNext = 0;
  {
    TMemoryStream probe;
    exif.GetOutput(probe, true, 0, pointers, scratchNext);
  }
  const size_t count = entries.size() + pointers;
  const uint64_t start = uint64_t(stream.Size());
  const uint64_t subDirs = start + 2 + 12 * count + 4;
  Bytes exifBytes;
  std::vector<WriteEntry> pointerEntries;
  if (pointers > 0) {
    TMemoryStream scratch;
    uint8_t n = 0;
    int64_t next = 0;
    exif.GetOutput(scratch, true, int64_t(subDirs) - 12 * pointers - 4, n, next);
    const Bytes& all = scratch.Bytes();
    for (uint8_t i = 0; i < n; ++i) {
      const size_t at = size_t(i) * 12;
      WriteEntry e{uint16_t(all[at] | all[at + 1] << 8), kLong, 1, Bytes(all.begin() + ptrdiff_t(at + 8), all.begin() + ptrdiff_t(at + 12))};
      pointerEntries.push_back(std::move(e));
    }
    exifBytes.assign(all.begin() + ptrdiff_t(12 * n + 4), all.end());
  }
  for (WriteEntry& e : pointerEntries) entries.push_back(std::move(e));
  std::stable_sort(entries.begin(), entries.end(), [](const WriteEntry& a, const WriteEntry& b) { return a.tag < b.tag; });

  Bytes page;
  Put16(page, uint16_t(entries.size()));
  std::vector<size_t> fieldAt(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const WriteEntry& e = entries[i];
    Put16(page, e.tag);
    Put16(page, e.type);
    Put32(page, e.count);
    fieldAt[i] = page.size();
    if (e.values.size() <= 4 && e.tag != kStripOffsets) {
      Bytes v = e.values;
      v.resize(4, 0);
      page.insert(page.end(), v.begin(), v.end());
    } else {
      Put32(page, 0);
    }
  }
  const size_t nextField = page.size();
  Put32(page, 0);
  page.insert(page.end(), exifBytes.begin(), exifBytes.end());

  auto offset = [&]() { return uint32_t(start + page.size()); };
  auto place = [&](size_t i) {
    WriteEntry& e = entries[i];
    Patch32(page, fieldAt[i], offset());
    page.insert(page.end(), e.values.begin(), e.values.end());
    if (e.pad && page.size() % 2) page.push_back(0);
  };
  const size_t stripOffsetsIndex =
      size_t(std::find_if(entries.begin(), entries.end(), [](const WriteEntry& e) { return e.tag == kStripOffsets; }) - entries.begin());
  for (int slot = sBitsPerSample; slot <= sICC; ++slot) {
    if (slot == sStripOffsets) {
      if (nStrips > 1) {
        // The array, then the strips, each padded to an even length.
        Patch32(page, fieldAt[stripOffsetsIndex], offset());
        const size_t arrayAt = page.size();
        page.resize(page.size() + 4 * size_t(nStrips), 0);
        for (uint32_t s = 0; s < nStrips; ++s) {
          Patch32(page, arrayAt + 4 * s, offset());
          page.insert(page.end(), strips[s].begin(), strips[s].end());
          if (page.size() % 2) page.push_back(0);
        }
      } else if (nStrips == 1) {
        Patch32(page, fieldAt[stripOffsetsIndex], offset());
        page.insert(page.end(), strips[0].begin(), strips[0].end());
      }
      continue;
    }
    if (slot == sStrips) continue;
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].slot == slot && (entries[i].values.size() > 4)) place(i);
  }
  if (page.size() % 2) page.push_back(0);
  stream.Seek(0, SeekOrigin::End);
  stream.WriteBuffer(page.data(), int64_t(page.size()));
  nextPos = int64_t(start + nextField);
}

void TTIFImage::SaveToStream(TStream& stream) const {
  TMemoryStream file;
  const uint8_t header[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};
  file.WriteBuffer(header, 8);
  int64_t next = 0;
  WritePage(file, next);
  stream.WriteBuffer(file.Memory(), file.Size());
}

}  // namespace vl
