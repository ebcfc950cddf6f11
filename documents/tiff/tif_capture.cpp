// Reading a directory whole, for a copy of its page into another file: every entry with its
// values, and in place of offsets the blocks and sub-directories they point at.
#include <algorithm>
#include <optional>
#include <unordered_set>

#include "documents/tiff/tif_directory.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "metadata/tiff_ifd.h"
#include "platform/core/checked.h"
#include "platform/core/exceptions.h"

namespace vl::tiff {

namespace {

// EXIF leads to Interop, SubIFDs may have their own; no file goes deeper than this.
constexpr int kMaxDepth = 4;

bool IsPointer(uint16_t tag) {
  return tag == kExifIFD || tag == kGPSIFD || tag == kInteropIFD || tag == kSubIFDs || tag == kGlobalParametersIFD;
}

// The entry that gives the lengths of an offset entry's blocks; 0 for other tags.
uint16_t LengthsTag(uint16_t tag) {
  switch (tag) {
    case kStripOffsets: return kStripByteCounts;
    case kTileOffsets: return kTileByteCounts;
    case kJPEGInterchangeFormat: return kJPEGInterchangeFormatLength;
    default: return 0;
  }
}

class Capture {
 public:
  Capture(std::span<const uint8_t> file, bool bigEndian) : file_(file), big_(bigEndian), walk_(file, bigEndian) {}

  // The page's directory; sub-directories that lead back to it are not read again.
  TIFDirectory Page(uint64_t ifd) {
    walk_.Visit(ifd);
    return Directory(ifd, 0);
  }

  TIFDirectory Directory(uint64_t ifd, int depth) {
    const Ifd d = walk_.Open(ifd);
    d.NeedAll();
    // The entries are bytes of the file like any value: sub-directories that start inside one
    // run of entries would otherwise read and copy it once for each of them.
    Take(uint64_t(d.count()) * kEntrySize);
    TIFDirectory dir;
    dir.bigEndian = big_;
    for (const IfdEntry& entry : d.Entries())
      if (auto e = ReadEntry(entry)) dir.entries.push_back(std::move(*e));
    Resolve(dir, depth);
    return dir;
  }

  // A pointer entry's sub-directories; false when one of them cannot be read.
  bool Children(TIFEntry& e, int depth) {
    if ((e.type != kLong && e.type != kIFD) || depth >= kMaxDepth) return false;
    for (uint32_t offset : Numbers(e)) {
      // Each pointer leads to one directory: the chain behind it is not the page's to copy. A
      // directory met before, or none (offset 0), cannot be carried.
      bool read = false;
      try {
        walk_.Follow(offset, [&](uint64_t at) -> uint64_t {
          e.children.push_back(Directory(at, depth + 1));
          read = true;
          return 0;
        });
      } catch (const EReadError&) {
        return false;
      }
      if (!read) return false;
    }
    e.role = EntryRole::Directories;
    return true;
  }

  std::optional<TIFEntry> ReadEntry(const IfdEntry& entry) {
    TIFEntry e;
    e.tag = entry.tag;
    e.type = entry.type;
    e.count = entry.count;
    const uint64_t size = entry.ValueSize();
    if (TypeSize(e.type) == 0) return std::nullopt;
    const std::optional<ByteReader> v = walk_.Values(entry, size);
    if (!v) return std::nullopt;
    if (size > 4) {
      Take(size);
      if (e.tag == kMakerNote) e.fixedAt = entry.offset;
    }
    e.values.assign(v->span().begin(), v->span().end());
    return e;
  }

  uint64_t Taken() const { return walk_.Charged(); }

 private:
  // Roles of the entries that hold offsets, and what cannot be carried.
  void Resolve(TIFDirectory& dir, int depth) {
    // A tag stands once in a directory; of repeats the last counts, as it did for the page read.
    std::vector<bool> drop(dir.entries.size(), false);
    std::unordered_set<uint16_t> seen;
    for (size_t i = dir.entries.size(); i-- > 0;) drop[i] = !seen.insert(dir.entries[i].tag).second;
    Compact(dir, drop);
    auto find = [&](uint16_t tag) {
      for (size_t i = 0; i < dir.entries.size(); ++i)
        if (dir.entries[i].tag == tag) return i;
      return dir.entries.size();
    };
    for (size_t i = 0; i < dir.entries.size(); ++i) {
      TIFEntry& e = dir.entries[i];
      if (e.tag == kJPEGQTables || e.tag == kJPEGDCTables || e.tag == kJPEGACTables)
        throw EInvalidGraphic(tiffmsg::kOldJPEGTables);
      if (e.tag == kFreeOffsets || e.tag == kFreeByteCounts) {
        drop[i] = true;
      } else if (IsPointer(e.tag)) {
        drop[i] = !Children(e, depth);
      } else if (depth == 0 && e.tag == kStripOffsets) {
        // The page's own strips: below.
      } else if (const uint16_t lengthsTag = LengthsTag(e.tag)) {
        const size_t j = find(lengthsTag);
        if (j == drop.size() || !Blocks(e, dir.entries[j])) {
          drop[i] = true;
          if (j < drop.size()) drop[j] = true;
        }
      }
    }
    Compact(dir, drop);
    // The page keeps its own strips: they are written whatever became of the entries that
    // located them (values past the end of the file are left out above, while the page read the
    // strips it has).
    if (depth == 0) {
      for (auto [tag, role] : {std::pair{kStripOffsets, EntryRole::PageStrips}, std::pair{kStripByteCounts, EntryRole::StripCounts}}) {
        const size_t i = find(tag);
        if (i == dir.entries.size()) {
          dir.entries.emplace_back();
          dir.entries.back().tag = tag;
          dir.entries.back().type = kLong;
        }
        dir.entries[std::min(i, dir.entries.size() - 1)].role = role;
      }
    }
  }

  // Leaves out the entries marked; the marks are cleared for the entries that stay.
  static void Compact(TIFDirectory& dir, std::vector<bool>& drop) {
    std::vector<TIFEntry> kept;
    for (size_t i = 0; i < dir.entries.size(); ++i)
      if (!drop[i]) kept.push_back(std::move(dir.entries[i]));
    dir.entries = std::move(kept);
    drop.assign(dir.entries.size(), false);
  }

  // The blocks an offset entry points at, each cut to what the file holds, and their lengths
  // lowered to match; false when the two entries do not pair up.
  bool Blocks(TIFEntry& offsets, TIFEntry& lengths) {
    const std::vector<uint32_t> at = Numbers(offsets), size = Numbers(lengths);
    if (at.size() != offsets.count || size.size() != lengths.count || at.size() != size.size()) return false;
    Bytes kept;
    for (size_t i = 0; i < at.size(); ++i) {
      const uint64_t n = at[i] < file_.size() ? std::min<uint64_t>(size[i], file_.size() - at[i]) : 0;
      Take(n);
      const auto block = file_.subspan(std::min<size_t>(at[i], file_.size()), size_t(n));
      offsets.blocks.emplace_back(block.begin(), block.end());
      Put(kept, lengths.type, uint32_t(n));
    }
    lengths.values = std::move(kept);
    offsets.role = EntryRole::Blocks;
    return true;
  }

  // The values of a SHORT, LONG or IFD entry; none for other types.
  std::vector<uint32_t> Numbers(const TIFEntry& e) const {
    std::vector<uint32_t> out;
    if (e.type != kShort && e.type != kLong && e.type != kIFD) return out;
    ByteReader v(e.values);
    while (!v.eof()) out.push_back(walk_.Number(v, e.type));
    return out;
  }

  void Put(Bytes& b, uint16_t type, uint32_t v) const {
    const int n = type == kShort ? 2 : 4;
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * (big_ ? n - 1 - i : i))));
  }

  // Values and blocks together claim at most the file: a small file never costs much.
  void Take(uint64_t n) { enforce<EInvalidGraphic>(walk_.Charge(n), tiffmsg::kSourceCorrupt); }

  std::span<const uint8_t> file_;
  bool big_;
  IfdWalker walk_;
};

}  // namespace

TIFDirectory CaptureDirectory(std::span<const uint8_t> file, bool bigEndian, uint64_t ifd) {
  Capture c(file, bigEndian);
  TIFDirectory dir = c.Page(ifd);
  dir.captured = c.Taken();
  return dir;
}

}  // namespace vl::tiff
