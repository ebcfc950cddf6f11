// Laying a directory out: the entries in ascending tag order, then its sub-directories, then the
// values that do not fit their value fields and the data blocks, each given its offset as it is
// placed. Values and data are turned to the byte order written where theirs differs.
#include <algorithm>
#include <numeric>

#include "documents/tiff/tif_directory.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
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
  Layout(std::span<const std::span<const uint8_t>> strips, bool stripsBig, bool big, uint64_t base, Bytes& out)
      : strips_(strips), stripsBig_(stripsBig), big_(big), base_(base), out_(out) {}

  // Places the directory at the next word boundary, which `start` receives; returns the index of
  // its next-directory field in `out`.
  size_t Place(const TIFDirectory& d, bool page, uint32_t& start) {
    if (Pos() % 2) out_.push_back(0);
    Room(6 + kEntrySize * d.entries.size());
    start = uint32_t(Pos());
    std::vector<size_t> order(d.entries.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return d.entries[a].tag < d.entries[b].tag; });
    Put16(uint16_t(order.size()));
    std::vector<Bytes> values(d.entries.size());
    std::vector<size_t> field(d.entries.size());
    for (size_t i : order) {
      const TIFEntry& e = d.entries[i];
      uint16_t type = e.type;
      values[i] = Values(d, e, page, type);
      Put16(e.tag);
      Put16(type);
      Put32(Count(e, page));
      field[i] = out_.size();
      Bytes inline4 = values[i].size() <= 4 ? values[i] : Bytes();
      inline4.resize(4, 0);
      out_.insert(out_.end(), inline4.begin(), inline4.end());
    }
    const size_t next = out_.size();
    Put32(0);
    Room(d.trailer.size());
    out_.insert(out_.end(), d.trailer.begin(), d.trailer.end());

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
    return next;
  }

 private:
  uint64_t Pos() const { return base_ + out_.size(); }
  // Offsets are 32 bits: nothing may be placed past 4 GB.
  void Room(uint64_t n) const { enforce<EInvalidGraphic>(Pos() + n <= 0xFFFFFFFFull, tiffmsg::kTooLarge); }
  void Put16(uint16_t v) {
    out_.push_back(uint8_t(big_ ? v >> 8 : v));
    out_.push_back(uint8_t(big_ ? v : v >> 8));
  }
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(v >> (8 * (big_ ? 3 - i : i))));
  }
  void Patch32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at + size_t(i)] = uint8_t(v >> (8 * (big_ ? 3 - i : i)));
  }
  void Pad(bool pad) {
    if (pad && Pos() % 2) out_.push_back(0);
  }
  // Every value, array and block an offset points at starts on a word boundary, as TIFF asks
  // (readers such as exiftool's validation warn of an odd offset).
  void Align() {
    if (Pos() % 2) out_.push_back(0);
  }

  uint32_t Count(const TIFEntry& e, bool page) const {
    switch (e.role) {
      case EntryRole::PageStrips:
      case EntryRole::StripCounts: return page ? uint32_t(strips_.size()) : e.count;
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

  // The lengths of the page's strips as kept; SHORT lengths stay SHORT while every one fits.
  Bytes StripCounts(const TIFEntry& e, uint16_t& type) const {
    const bool shorts =
        e.type == kShort && std::all_of(strips_.begin(), strips_.end(), [](auto s) { return s.size() <= 0xFFFF; });
    type = shorts ? kShort : kLong;
    const int w = shorts ? 2 : 4;
    Bytes out;
    for (const auto& s : strips_)
      for (int i = 0; i < w; ++i) out.push_back(uint8_t(uint32_t(s.size()) >> (8 * (big_ ? w - 1 - i : i))));
    return out;
  }

  void Deferred(const TIFDirectory& d, const TIFEntry& e, bool page, const Bytes& v, size_t field,
                const std::vector<uint32_t>& childAt) {
    switch (e.role) {
      case EntryRole::Values:
      case EntryRole::StripCounts:
        if (v.size() <= 4) return;
        // A value that goes back to its own offset (a maker note) stays where its maker put it.
        if (e.fixedAt >= Pos()) {
          Room(e.fixedAt - Pos());
          out_.resize(out_.size() + size_t(e.fixedAt - Pos()), 0);
        } else {
          Align();
        }
        Room(v.size() + 1);
        Patch32(field, uint32_t(Pos()));
        out_.insert(out_.end(), v.begin(), v.end());
        Pad(e.pad);
        return;
      case EntryRole::PageStrips:
        if (page) return Data(field, strips_, stripsBig_ == big_ ? 0 : SampleSwapWidth(d), e.pad);
        return;
      case EntryRole::Blocks: {
        std::vector<std::span<const uint8_t>> blocks(e.blocks.begin(), e.blocks.end());
        return Data(field, blocks, d.bigEndian == big_ ? 0 : SampleSwapWidth(d), e.pad);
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

  // Blocks of data after the array of their offsets (a single offset stands in the value field).
  void Data(size_t field, std::span<const std::span<const uint8_t>> blocks, uint32_t swap, bool pad) {
    size_t array = field;
    if (blocks.size() > 1) {
      Align();
      Room(4 * blocks.size());
      Patch32(field, uint32_t(Pos()));
      array = out_.size();
      out_.resize(out_.size() + 4 * blocks.size(), 0);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
      Align();
      Room(blocks[i].size() + 1);
      Patch32(array + 4 * i, uint32_t(Pos()));
      const size_t at = out_.size();
      out_.insert(out_.end(), blocks[i].begin(), blocks[i].end());
      SwapNumbers(std::span(out_).subspan(at), swap);
      Pad(pad);
    }
  }

  std::span<const std::span<const uint8_t>> strips_;
  bool stripsBig_;
  bool big_;
  uint64_t base_;
  Bytes& out_;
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

size_t LayOutDirectory(const TIFDirectory& dir, std::span<const std::span<const uint8_t>> strips, bool stripsBigEndian,
                       bool bigEndian, uint64_t base, Bytes& out) {
  Layout layout(strips, stripsBigEndian, bigEndian, base, out);
  uint32_t start = 0;
  return layout.Place(dir, true, start);
}

}  // namespace vl::tiff
