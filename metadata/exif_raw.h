// EXIF entries the tag table does not hold (maker notes, the Interop directory, lens and
// time-zone tags, PrintIM, whatever a camera adds). They have no Name=Value line: they are kept
// as the file had them and written back as they were, so a rewrite loses nothing it was not asked
// to change.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vl {

// The directories of an EXIF block.
enum class TExifDirectory : uint8_t {
  Primary,    // IFD0
  Exif,       // the Exif sub-directory
  GPS,        // the GPS sub-directory
  Interop,    // the interoperability directory, linked from the Exif directory
  Thumbnail,  // IFD1
};

// One entry as read: its tag, field type and count, and its value bytes in little-endian order
// (the order the writer writes; a big-endian block's values are turned round element by element
// when they are read), but for the maker note, whose bytes stay as the block had them (see
// exif::IsMakerNote). The maker note alone keeps the offset from the TIFF header it stood at,
// since most makers count the offsets inside their notes from there: the writer puts it back at
// the same place.
struct TExifRawEntry {
  TExifDirectory Directory = TExifDirectory::Primary;
  uint16_t Tag = 0;
  uint16_t FieldType = 0;
  uint32_t Count = 0;
  std::vector<uint8_t> Value;
  int64_t Offset = -1;  // the maker note's offset from the TIFF header; -1 for every other entry

  bool operator==(const TExifRawEntry&) const = default;
};

// Bytes of the block read that no entry of the directories points at, kept beside a maker note:
// makers store data their notes point at there (a preview image after the thumbnail), so they go
// back to the same offset from the TIFF header as the note. All-zero gaps are not kept.
struct TExifBlockData {
  int64_t Offset = 0;
  std::vector<uint8_t> Bytes;

  bool operator==(const TExifBlockData&) const = default;
};

namespace exif {

// Tags whose values are offsets of data elsewhere in the block (strips, tiles, sub-directories,
// the thumbnail): carried as they were they would point at the wrong bytes once the block is laid
// out anew, so they are not carried.
bool HoldsOffsets(uint16_t tag, uint16_t fieldType);

// The maker note is the maker's own structure, whatever field type the camera gave its entry
// (UNDEFINED mostly, SHORT or LONG in some): its readers tell its byte order from the note itself,
// so it is carried byte for byte, in any container and either byte order, and never turned round
// as the numbers of a type would be.
bool IsMakerNote(uint16_t tag);


// The UNDEFINED tags whose text opens with an 8-byte character code (UserComment,
// GPSProcessingMethod, GPSAreaInformation): "UNICODE" text is UTF-16 in the block's byte order.
bool IsCodedText(uint16_t tag);
// True for such a text in UNICODE.
bool IsUnicodeText(std::span<const uint8_t> bytes);
// Swaps the bytes of each UTF-16 code unit after the character code.
void SwapUnicodeText(std::span<uint8_t> bytes);

}  // namespace exif
}  // namespace vl
