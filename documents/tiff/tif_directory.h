// A directory as a list of entries, the one form in which the writer lays a page out: the entries
// a page encoded from a bitmap collects, and the entries of a page copied from a file exactly as
// the file held them. Offsets are what a copy must change, so an entry that holds offsets keeps
// what they point at instead (the data blocks of strips and tiles, the sub-directories of the
// EXIF, GPS, Interop and SubIFD pointers), and the layout gives them their new offsets. Values
// are kept in the byte order of the directory they came from and turned round, value by value as
// their field type says, when the file written has the other order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/byte_reader.h"
#include "platform/core/streams.h"

namespace vl::tiff {

using Bytes = std::vector<uint8_t>;

struct TIFDirectory;

// What the layout does with an entry.
enum class EntryRole : uint8_t {
  Values,       // the values as they stand
  PageStrips,   // offsets of the page's strips, made when the strips are placed
  StripCounts,  // lengths of the page's strips as kept
  Blocks,       // offsets of `blocks`, made when they are placed
  Directories,  // offsets of `children`, made when they are placed
};

struct TIFEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  Bytes values;  // count values of the type, in the directory's byte order
  EntryRole role = EntryRole::Values;
  bool pad = true;  // a zero byte after the deferred value when it ends on an odd offset
  // Where the deferred value must stand when the layout has not yet passed it (0: anywhere): a
  // maker note keeps its offset, since makers count offsets inside it from the file's start.
  uint32_t fixedAt = 0;
  std::vector<Bytes> blocks;
  std::vector<TIFDirectory> children;
};

struct TIFDirectory {
  bool bigEndian = false;  // byte order of the values and blocks
  std::vector<TIFEntry> entries;
  // Bytes placed right behind the directory's next-directory field, whose offsets the entries
  // already hold (the EXIF writer's sub-directories, in the byte order of the file written).
  Bytes trailer;
  uint64_t captured = 0;  // bytes of the file a captured directory holds (entries, values and blocks)
};

// Reads every entry of the page directory at `ifd`, with its values, sub-directories and data
// blocks, for a copy of the page. The page's own strips are not read here (the page holds them):
// its StripOffsets and StripByteCounts entries become PageStrips and StripCounts. What a copy
// cannot carry is left out or refused:
// - FreeOffsets and FreeByteCounts are left out: they describe unused space of the old file;
// - an entry of a field type of unknown size, or whose values lie outside the file, is left out:
//   nothing of it can be copied; so is a pointer to a sub-directory that cannot be read, or a
//   block entry without its lengths;
// - old-style JPEG tables (offsets to tables of no stated size) refuse the page;
// - entries, values and blocks that together claim more than the file holds refuse it as corrupt.
// A maker note (tag 37500) is bytes whose inside only its maker knows: it is kept at the offset it
// had (fixedAt) where the copy can still place it there, else it moves with the rest.
TIFDirectory CaptureDirectory(std::span<const uint8_t> file, bool bigEndian, uint64_t ifd);

// How the data of a page or sub-directory turns round with the byte order: 0 when its bytes do
// not depend on it (samples of 8 bits or less), else the bytes of one sample (uncompressed 16-,
// 32- or 64-bit samples); EInvalidGraphic when it cannot be turned (compressed samples wider than
// a byte, samples of mixed or odd widths).
uint32_t SampleSwapWidth(const std::vector<uint16_t>& bitsPerSample, uint16_t compression);
// The same from a directory's own BitsPerSample and Compression entries.
uint32_t SampleSwapWidth(const TIFDirectory& dir);

// The 8 bytes that begin a file: "II", 42 and 8 little-endian, or "MM" and the same big-endian.
Bytes TiffHeader(bool bigEndian);

// A TIFF file written into a stream as it is laid out, from the stream's position on (file offset
// 0): the bytes pass through a buffer, large data goes straight to the stream, and an offset field
// already written is filled in once what it points at has been placed (in the buffer while it is
// there, else by seeking back when the file is finished). So a page costs its pieces in flight,
// not the whole file.
class TIFFOutput {
 public:
  explicit TIFFOutput(TStream& stream);
  // The same where the stream's position is file offset `fileOffset` (a page appended to a file).
  TIFFOutput(TStream& stream, uint64_t fileOffset);
  TIFFOutput(const TIFFOutput&) = delete;
  TIFFOutput& operator=(const TIFFOutput&) = delete;

  // The file offset of the next byte.
  uint64_t Pos() const { return flushed_ + buffer_.size(); }
  void Put(std::span<const uint8_t> bytes);
  void PutByte(uint8_t b) { buffer_.push_back(b); }
  void Zeros(size_t count) { buffer_.resize(buffer_.size() + count, 0); }
  // Sets the 32-bit field at file offset `at` in the byte order given.
  void Patch32(uint64_t at, uint32_t value, bool bigEndian);
  // Writes what is buffered, fills in the fields left to fill, and leaves the stream after the
  // file's last byte.
  void Finish();

 private:
  void Flush();

  TStream& stream_;
  int64_t origin_;
  uint64_t flushed_ = 0;  // file bytes passed to the stream
  uint64_t end_ = 0;      // the furthest file offset written
  Bytes buffer_;
  struct Patch {
    uint64_t at;
    uint8_t bytes[4];
  };
  std::vector<Patch> patches_;
};

// The strips of a page as the layout places them.
class TIFStrips {
 public:
  virtual ~TIFStrips() = default;
  virtual size_t Count() const = 0;
  // The length of strip i when it is known before the strip is written; nothing for a strip that
  // is coded as it is written (its length is filled in afterwards, which a page of one strip with
  // LONG byte counts allows).
  virtual std::optional<uint64_t> Length(size_t i) const = 0;
  // Writes strip i at the output's position, its numbers `swap` bytes wide turned round (0: as
  // they are); returns its length.
  virtual uint64_t Write(size_t i, TIFFOutput& out, uint32_t swap) const = 0;
};

// Strips held in memory.
class TIFKeptStrips : public TIFStrips {
 public:
  explicit TIFKeptStrips(std::vector<std::span<const uint8_t>> strips) : strips_(std::move(strips)) {}
  size_t Count() const override { return strips_.size(); }
  std::optional<uint64_t> Length(size_t i) const override { return strips_[i].size(); }
  uint64_t Write(size_t i, TIFFOutput& out, uint32_t swap) const override;

 private:
  std::vector<std::span<const uint8_t>> strips_;
};

// Lays the directory out at the output's position, in the byte order `bigEndian`: the entries in
// ascending tag order, the trailer, the sub-directories, then the deferred values and the data in
// a fixed order, each starting on a word boundary (a maker note kept at its offset aside).
// `strips` are the page's strips (in their order `stripsBigEndian`). Returns the file offset of
// the next-directory field. EInvalidGraphic when an offset would pass 4 GB, or when data cannot be
// turned to the byte order.
uint64_t LayOutDirectory(const TIFDirectory& dir, const TIFStrips& strips, bool stripsBigEndian, bool bigEndian,
                         TIFFOutput& out);

}  // namespace vl::tiff
