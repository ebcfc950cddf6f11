// The EXIF record of an image: the table of the 119 tags the system knows, and the image's values
// as text lines Name=Value in insertion order. Readers fill it from a JPEG APP1 segment, a PNG eXIf
// chunk or a TIFF page; scripts change it by tag name; the writer turns it back into directories.
//
// Value text by type: BYTE, SHORT, LONG decimal and SSHORT signed decimal items; RATIONAL and
// SRATIONAL items "n/d"; UNDEFINED two hexadecimal digits an item (upper case as read, lower case
// as set); ASCII the text itself. Items are joined by "," without blanks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "metadata/be_memory_stream.h"
#include "metadata/exif_raw.h"
#include "metadata/exif_thumbnail.h"
#include "metadata/tiff_tags.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"
#include "platform/core/wide_string_list.h"

namespace vl {

// The directory a tag belongs to.
enum TTagType : uint8_t {
  ttTIFF,       // IFD0, the primary image directory
  ttExif,       // the Exif sub-directory
  ttGPS,        // the GPS sub-directory
  ttThumbnail,  // IFD1, the thumbnail directory
};

struct TExifLookupRecord {
  const char16_t* TagName;
  uint16_t Code;
  TIFDDataType DataType;
  TTagType TagType;
  uint8_t Count;  // values the tag takes (ASCII: bytes with the terminating zero); 0 = any number
};

inline constexpr int kExifLookupSize = 119;
using TExifLookup = std::array<TExifLookupRecord, kExifLookupSize>;
const TExifLookup& ExifLookupTable();

// The TIFF field type written for a value type (1, 2, 3, 4, 5, 7, 10 or 8).
uint16_t FieldTypeOf(TIFDDataType type);

// Tags that link the sub-directories; they never become lines.
inline constexpr uint16_t kExifIFDPointer = tiff::kExifIFD;
inline constexpr uint16_t kGPSIFDPointer = tiff::kGPSIFD;

// The Exif and GPS sub-directories of a TIFF page, as its page writer takes them: the pointer
// entries for its directory (LONG, count 1, in ascending tag order), and the sub-directories with
// their values, which stand at file offset At, right behind the directory's next-directory field.
struct TExifPageDirectories {
  struct Pointer {
    uint16_t Tag;
    uint32_t Offset;
  };
  std::vector<Pointer> Pointers;
  uint64_t At = 0;
  std::vector<uint8_t> Bytes;  // in the byte order of the page
};

class TExif {
 public:
  TExif() = default;
  virtual ~TExif() = default;

  // The lines Name=Value. Names are the table's, compared without regard to case.
  TWideStringList& ExifData() { return FExifData; }
  const TWideStringList& ExifData() const { return FExifData; }
  int Count() const { return FExifData.Count(); }
  // Name and value of line index; EIndexError(msg::kExifIndexOutOfRange) outside 0..Count-1.
  WideString NameAt(int index) const;
  WideString ValueAt(int index) const;
  // The value of the first line of that name (any case); empty when there is none or the name is
  // empty.
  WideString ValueOf(const WideString& name) const;

  bool ConvertUTF8 = true;   // kept for the scripting layer; text is always read and written as UTF-8
  bool HasThumbnail = false;  // an IFD1 thumbnail was read or is to be written
  uint16_t App1Length = 0;    // the APP1 length field the JPEG marker walk handed over
  bool ReadingThumbnail = false;  // thumbnail mode of the reader: only IFD1 and the thumbnail are read
  // The byte order of the JPEG or PNG block read, which the writer keeps for those containers:
  // maker notes, and segments such as GoPro's, are read in the byte order of the block by common
  // readers, so a block turned round would show them byte-swapped. A record made anew is written
  // little-endian, as is the TIFF form (the page's own order).
  bool BigEndian = false;

  // The entries of the block read that the tag table does not hold, in directory order; the
  // writer puts them back beside the lines. Scripts do not see them: they are no lines.
  std::vector<TExifRawEntry>& RawEntries() { return FRawEntries; }
  const std::vector<TExifRawEntry>& RawEntries() const { return FRawEntries; }
  // The bytes beside a carried maker note that it may point at; empty without one.
  std::vector<TExifBlockData>& MakerNoteData() { return FMakerNoteData; }
  const std::vector<TExifBlockData>& MakerNoteData() const { return FMakerNoteData; }
  // Lines or carried entries: there is an EXIF block to write.
  bool HasEntries() const { return Count() > 0 || !FRawEntries.empty(); }

  // Removes every line and carried entry, and the byte order read; the other flags stay.
  void Clear() {
    FExifData.Clear();
    FRawEntries.clear();
    FMakerNoteData.clear();
    BigEndian = false;
  }
  // The lines, carried entries, byte order and ConvertUTF8 of the source; HasThumbnail is not
  // copied.
  void Assign(const TExif& source);

  // The name of the first row with this code; empty when none.
  static WideString GetTagName(uint16_t code);
  // The TIFF field type of the row of that name (any case); 0 when none or the name is empty.
  static uint8_t GetDataType(const WideString& tagName);
  // The row's Count; 0 when none or the name is empty.
  static int GetDataCount(const WideString& tagName);
  // The first row whose name equals tagName exactly, or nullptr.
  static const TExifLookupRecord* FindLookup(const WideString& tagName);

  // Validates and stores one tag (see exif_store.cpp): false, and the record unchanged, when the
  // name is no table tag or the value does not fit the tag. A stored tag's line becomes the last.
  bool SetValue(const WideString& attribute, const WideString& value);
  // Removes every line of that name when it has a value; false when there is none. Deleting the
  // last line empties the record, carried entries included.
  bool DeleteValue(const WideString& attribute);
  // Removes the lines whose value the writer could not encode (numbers that are none, rationals
  // without "/"); ASCII and UNDEFINED values and lines of unknown names are kept.
  void VerifyExifData();

  WideString ReadUserComment() const;
  void WriteUserComment(const WideString& inputString);
  // The five XP tags (XPTitle, XPComments, XPAuthor, XPKeywords, XPSubject): UTF-16 text held as
  // BYTE values, low byte first. Other names read as empty text and write nothing.
  WideString ReadXPInfo(const WideString& tagName) const;
  void WriteXPInfo(const WideString& tagName, const WideString& value);

  // The reader. JPEG: the APP1 payload from "Exif" on; PNG (readingPNG): the eXIf chunk data;
  // TIFF (readingTIFF): a whole file positioned at a page's directory, in the byte order the caller
  // set. Lines are appended; isExif becomes true once the container's header is accepted. The
  // thumbnail record is always cleared first and filled only in thumbnail mode. Nothing is
  // raised: damaged input ends the reading or drops the damaged entry, and the lines read so far
  // stay.
  void ReadFromStream(TBEMemoryStream& inStream, bool& isExif, bool readingTIFF);
  void ReadFromStream(TBEMemoryStream& inStream, bool& isExif, bool readingTIFF, bool readingPNG);
  void ReadFromStream(TBEMemoryStream& inStream, bool& isExif, bool readingTIFF, TEXIFThumbnail& thumbnail);
  void ReadFromStream(TBEMemoryStream& inStream, bool& isExif, bool readingTIFF, bool readingPNG,
                      TEXIFThumbnail& thumbnail);

  // The writer. JPEG and PNG write from the start of an emptied stream ("Exif" and two zero bytes
  // first for JPEG; IFD1 and the thumbnail only for JPEG with HasThumbnail), in the byte order
  // BigEndian names; the TIFF form is little-endian. The carried entries go back into their
  // directories (IFD0's not in the TIFF form, where the page writer writes IFD0), the maker note
  // and the data beside it at the offsets they had where the layout can reach them.
  // TIFF appends the Exif and GPS pointer entries at the stream's position (the file offset
  // startPos), sets nNewTIFFTags to their number and nextPos to the position of the 4-byte
  // next-directory field written after them, then the sub-directories and their values.
  // Lines whose value cannot be encoded are left out; nothing is written, and the out-values are
  // untouched, when no line remains to write. Returns the number of bytes written.
  // EExifError(msg::kExifData) when TIFF offsets would pass 4 GiB.
  int64_t GetOutput(TMemoryStream& aStream, bool writingTIFF, int64_t startPos, uint8_t& nNewTIFFTags,
                    int64_t& nextPos);
  int64_t GetOutput(TMemoryStream& aStream, bool writingTIFF, int64_t startPos, uint8_t& nNewTIFFTags,
                    int64_t& nextPos, TEXIFThumbnail& exifThumbnail);
  int64_t GetOutput(TMemoryStream& aStream, bool writingPNG);
  int64_t GetOutput(TMemoryStream& aStream, bool writingTIFF, bool writingPNG, int64_t startPos,
                    uint8_t& nNewTIFFTags, int64_t& nextPos, TEXIFThumbnail& exifThumbnail);
  // The TIFF form as entries for a page writer that lays its directory out itself: entriesEnd is
  // the file offset where the page's own entries end (the pointer entries come after them, then
  // the next-directory field, then At). The carried entries of IFD0 are left to the page, the
  // maker note goes back to its offset where the layout can reach it. Nothing when the record
  // holds no Exif or GPS tag. EExifError(msg::kExifData) when an offset would pass 4 GiB.
  TExifPageDirectories PageDirectories(uint64_t entriesEnd, bool bigEndian) const;
  // The JPEG form for a segment of at most maxSize bytes ("Exif" and its two zero bytes counted).
  // A block that would be larger loses the thumbnail first (HasThumbnail turns false), then values
  // that do not fit their entries, the largest first and each with its entry, until it fits; the
  // rest of the record is written. Nothing is written when no line or entry is left.
  int64_t GetOutputWithin(TMemoryStream& aStream, TEXIFThumbnail& exifThumbnail, size_t maxSize);

 private:
  // Puts Name=value in place of the first line of that name and removes the others; appends it
  // when there is none.
  void ReplaceValue(const WideString& name, const WideString& value);
  void RemoveAll(const WideString& name);

  TWideStringList FExifData;
  std::vector<TExifRawEntry> FRawEntries;
  std::vector<TExifBlockData> FMakerNoteData;
};

}  // namespace vl
