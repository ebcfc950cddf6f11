// Laying a directory out: the entries in ascending tag order, then its sub-directories, then the
// values that do not fit their value fields and the data blocks, each given its offset as it is
// placed. Values and data are turned to the byte order written where theirs differs.
#include <algorithm>
#include <numeric>

#include "documents/tiff/tif_directory.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "metadata/tiff_ifd.h"
#include "platform/core/byte_reader.h"
#include "platform/core/exceptions.h"

namespace vl::tiff {

namespace {

// Where a deferred value goes among the others: a page encoded from a bitmap keeps one fixed
// order, and the tags it never writes follow.
int SlotOf(uint16_t tag) {
  switch (tag) {
    case kBitsPerSample: return 1;
    case kStripOffsets: return 2;  // the array, then the strips
    case kStripByteCounts: return 3;
    case kXResolution: return 4;
    case kYResolution: return 5;
    case kColorMap: return 6;
    case kXMP: return 7;
    case kPhotoshop: return 8;
    case kIPTC: return 9;
    case kImageDescription: case kMake: case kModel: case kSoftware: case kDateTime: case kArtist: return 10;
    case kWhitePoint: case kPrimaryChromaticities: case kYCbCrCoefficients: case kReferenceBlackWhite: return 11;
    case kCopyright: return 12;
    case kICCProfile: return 13;
    default: return 14;
  }
}
constexpr int kSlots = 14;

class Layout {
 public:
  Layout(const TIFStrips& strips, bool stripsBig, bool big, TIFFOutput& out)
      : strips_(strips), stripsBig_(stripsBig), big_(big), out_(out) {}

  // Places the directory at the next word boundary, which `start` receives; returns the file
  // offset of its next-directory field.
  uint64_t Place(const TIFDirectory& d, bool page, uint32_t& start) {
    Align();
    Room(DirectorySize(d.entries.size()));
    start = uint32_t(Pos());
    std::vector<size_t> order(d.entries.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return d.entries[a].tag < d.entries[b].tag; });
    IfdWriter dir(big_, order.size());
    std::vector<Bytes> values(d.entries.size());
    std::vector<uint64_t> field(d.entries.size());
    std::optional<uint64_t> countsField;
    for (size_t k = 0; k < order.size(); ++k) {
      const size_t i = order[k];
      const TIFEntry& e = d.entries[i];
      uint16_t type = e.type;
      values[i] = Values(d, e, page, type);
      dir.Add(e.tag, type, Count(e, page), values[i]);
      field[i] = start + FieldAt(k);
      if (page && e.role == EntryRole::StripCounts) countsField = field[i];
    }
    out_.Put(dir.bytes());
    const uint64_t next = start + NextAt(order.size());
    Room(d.trailer.size());
    out_.Put(d.trailer);

    // Sub-directories right behind; a single one is pointed at from the value field.
    std::vector<std::vector<uint32_t>> childAt(d.entries.size());
    for (size_t i : order) {
      for (const TIFDirectory& child : d.entries[i].children) {
        uint32_t at = 0;
        Place(child, false, at);
        childAt[i].push_back(at);
      }
      if (childAt[i].size() == 1) Patch32(field[i], childAt[i][0]);
    }
    for (int slot = 1; slot <= kSlots; ++slot)
      for (size_t i : order)
        if (SlotOf(d.entries[i].tag) == slot) Deferred(d, d.entries[i], page, values[i], field[i], childAt[i]);
    // A strip coded as it was written has its length now.
    if (page && countsField && strips_.Count() == 1 && !strips_.Length(0)) Patch32(*countsField, uint32_t(written_));
    return next;
  }

 private:
  uint64_t Pos() const { return out_.Pos(); }
  // Offsets are 32 bits: nothing may be placed past 4 GB.
  void Room(uint64_t n) const { enforce<EInvalidGraphic>(Pos() + n <= 0xFFFFFFFFull, tiffmsg::kTooLarge); }
  void Put32(uint32_t v) {
    uint8_t b[4];
    PutNumber(b, v, 4, big_);
    out_.Put(b);
  }
  void Patch32(uint64_t at, uint32_t v) { out_.Patch32(at, v, big_); }
  void Pad(bool pad) {
    if (pad) Align();
  }
  // Every value, array and block an offset points at starts on a word boundary.
  void Align() { out_.Zeros(size_t(WordAligned(Pos()) - Pos())); }

  uint32_t Count(const TIFEntry& e, bool page) const {
    switch (e.role) {
      case EntryRole::PageStrips:
      case EntryRole::StripCounts: return page ? uint32_t(strips_.Count()) : e.count;
      case EntryRole::Blocks: return uint32_t(e.blocks.size());
      case EntryRole::Directories: return uint32_t(e.children.size());
      default: return e.count;
    }
  }

  // The entry's values in the order written; offsets are zeros until their data is placed.
  // The IPTC entry is bytes whatever type it claims, and is never turned round.
  Bytes Values(const TIFDirectory& d, const TIFEntry& e, bool page, uint16_t& type) const {
    switch (e.role) {
      case EntryRole::StripCounts:
        if (page) return StripCounts(e, type);
        [[fallthrough]];
      case EntryRole::Values: {
        Bytes v = e.values;
        if (d.bigEndian != big_ && e.tag != kIPTC) SwapElements(e.type, v);
        return v;
      }
      case EntryRole::PageStrips:
        type = kLong;
        return Bytes(4 * size_t(Count(e, page)), 0);
      case EntryRole::Blocks:
        type = kLong;
        return Bytes(4 * e.blocks.size(), 0);
      case EntryRole::Directories:
        return Bytes(4 * e.children.size(), 0);
    }
    return {};
  }

  // The lengths of the page's strips as kept; SHORT lengths stay SHORT while every one fits. A
  // strip coded as it is written counts 0 until its length is filled in.
  Bytes StripCounts(const TIFEntry& e, uint16_t& type) const {
    const size_t n = strips_.Count();
    bool shorts = e.type == kShort;
    for (size_t i = 0; i < n; ++i) {
      const std::optional<uint64_t> length = strips_.Length(i);
      enforce<EInvalidGraphic>(length || (n == 1 && e.type == kLong), tiffmsg::kTooLarge);
      if (length && *length > 0xFFFF) shorts = false;
    }
    type = shorts ? kShort : kLong;
    const unsigned w = shorts ? 2 : 4;
    Bytes out(w * n);
    for (size_t s = 0; s < n; ++s) PutNumber(out.data() + w * s, uint32_t(strips_.Length(s).value_or(0)), w, big_);
    return out;
  }

  void Deferred(const TIFDirectory& d, const TIFEntry& e, bool page, const Bytes& v, uint64_t field,
                const std::vector<uint32_t>& childAt) {
    switch (e.role) {
      case EntryRole::Values:
      case EntryRole::StripCounts:
        if (v.size() <= 4) return;
        // A value that goes back to its own offset (a maker note) stays where its maker put it.
        if (e.fixedAt >= Pos()) {
          Room(e.fixedAt - Pos());
          out_.Zeros(size_t(e.fixedAt - Pos()));
        } else {
          Align();
        }
        Room(v.size() + 1);
        Patch32(field, uint32_t(Pos()));
        out_.Put(v);
        Pad(e.pad);
        return;
      case EntryRole::PageStrips:
        if (page) return PageStrips(field, stripsBig_ == big_ ? 0 : SampleSwapWidth(d), e.pad);
        return;
      case EntryRole::Blocks: {
        std::vector<std::span<const uint8_t>> blocks(e.blocks.begin(), e.blocks.end());
        Data(field, TIFKeptStrips(std::move(blocks)), d.bigEndian == big_ ? 0 : SampleSwapWidth(d), e.pad);
        return;
      }
      case EntryRole::Directories:
        if (childAt.size() <= 1) return;
        Align();
        Room(4 * childAt.size());
        Patch32(field, uint32_t(Pos()));
        for (uint32_t at : childAt) Put32(at);
        return;
    }
  }

  void PageStrips(uint64_t field, uint32_t swap, bool pad) { written_ = Data(field, strips_, swap, pad); }

  // Blocks of data after the array of their offsets (a single offset stands in the value field);
  // returns the length of the last one.
  uint64_t Data(uint64_t field, const TIFStrips& blocks, uint32_t swap, bool pad) {
    uint64_t array = field, length = 0;
    const size_t n = blocks.Count();
    if (n > 1) {
      Align();
      Room(4 * n);
      Patch32(field, uint32_t(Pos()));
      array = Pos();
      out_.Zeros(4 * n);
    }
    for (size_t i = 0; i < n; ++i) {
      Align();
      Room(blocks.Length(i).value_or(0) + 1);
      Patch32(array + 4 * i, uint32_t(Pos()));
      length = blocks.Write(i, out_, swap);
      Room(1);
      Pad(pad);
    }
    return length;
  }

  const TIFStrips& strips_;
  bool stripsBig_;
  bool big_;
  TIFFOutput& out_;
  uint64_t written_ = 0;  // the length of the page's last strip as written
};

}  // namespace

uint32_t SampleSwapWidth(const std::vector<uint16_t>& bits, uint16_t compression) {
  const uint16_t widest = bits.empty() ? 0 : *std::max_element(bits.begin(), bits.end());
  if (widest <= 8) return 0;
  const bool same = std::all_of(bits.begin(), bits.end(), [&](uint16_t b) { return b == widest; });
  enforce<EInvalidGraphic>(same && compression == kCompressionNone && (widest == 16 || widest == 32 || widest == 64),
                           tiffmsg::kByteOrder);
  return widest / 8;
}

uint32_t SampleSwapWidth(const TIFDirectory& d) {
  std::vector<uint16_t> bits{1};
  uint16_t compression = kCompressionNone;
  for (const TIFEntry& e : d.entries) {
    if (e.type != kShort || e.role != EntryRole::Values) continue;
    ByteReader values(e.values);
    if (e.tag == kBitsPerSample) {
      bits.clear();
      while (values.has(2)) bits.push_back(values.u16(d.bigEndian));
    } else if (e.tag == kCompression && values.has(2)) {
      compression = values.u16(d.bigEndian);
    }
  }
  return SampleSwapWidth(bits, compression);
}

Bytes TiffHeader(bool bigEndian) {
  return bigEndian ? Bytes{'M', 'M', 0, 42, 0, 0, 0, 8} : Bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
}

uint64_t LayOutDirectory(const TIFDirectory& dir, const TIFStrips& strips, bool stripsBigEndian, bool bigEndian,
                         TIFFOutput& out) {
  Layout layout(strips, stripsBigEndian, bigEndian, out);
  uint32_t start = 0;
  return layout.Place(dir, true, start);
}

TIFFOutput::TIFFOutput(TStream& stream) : TIFFOutput(stream, 0) {}

TIFFOutput::TIFFOutput(TStream& stream, uint64_t fileOffset)
    : stream_(stream), origin_(stream.Position() - int64_t(fileOffset)), flushed_(fileOffset), end_(fileOffset) {}

namespace {

// What the buffer gathers before it goes to the stream, and the size from which data passes it.
constexpr size_t kOutputBuffer = size_t(1) << 20;

}  // namespace

void TIFFOutput::Flush() {
  if (buffer_.empty()) return;
  stream_.WriteBuffer(buffer_.data(), int64_t(buffer_.size()));
  flushed_ += buffer_.size();
  end_ = std::max(end_, flushed_);
  buffer_.clear();
}

void TIFFOutput::Put(std::span<const uint8_t> bytes) {
  if (bytes.size() >= kOutputBuffer) {
    Flush();
    stream_.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    flushed_ += bytes.size();
    end_ = std::max(end_, flushed_);
    return;
  }
  if (buffer_.size() + bytes.size() > kOutputBuffer) Flush();
  if (buffer_.capacity() == 0) buffer_.reserve(kOutputBuffer);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void TIFFOutput::Patch32(uint64_t at, uint32_t value, bool bigEndian) {
  Patch patch{at, {}};
  PutNumber(patch.bytes, value, 4, bigEndian);
  if (at >= flushed_) {
    std::copy(patch.bytes, patch.bytes + 4, buffer_.begin() + ptrdiff_t(at - flushed_));
  } else {
    patches_.push_back(patch);
  }
}

void TIFFOutput::Finish() {
  Flush();
  for (const Patch& p : patches_) {
    stream_.SetPosition(origin_ + int64_t(p.at));
    stream_.WriteBuffer(p.bytes, 4);
  }
  patches_.clear();
  stream_.SetPosition(origin_ + int64_t(end_));
}

uint64_t TIFKeptStrips::Write(size_t i, TIFFOutput& out, uint32_t swap) const {
  const std::span<const uint8_t> strip = strips_[i];
  if (swap == 0) {
    out.Put(strip);
    return strip.size();
  }
  // Turned round a piece at a time; the pieces hold whole numbers.
  Bytes piece;
  for (size_t at = 0; at < strip.size(); at += 1 << 16) {
    const std::span<const uint8_t> part = strip.subspan(at, std::min<size_t>(1 << 16, strip.size() - at));
    piece.assign(part.begin(), part.end());
    SwapNumbers(piece, swap);
    out.Put(piece);
  }
  return strip.size();
}

}  // namespace vl::tiff
