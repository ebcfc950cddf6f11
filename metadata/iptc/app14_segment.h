// Photoshop image resources and the IPTC IIM datasets inside them. In a JPEG file the resources
// fill an APP13 segment that starts with "Photoshop 3.0"; in PSD and TIFF files they stand as plain
// resource blocks. Every resource is kept, in file order: IPTC-NAA (04 04) as its datasets, the
// copyright flag (04 0A) and the URL (04 0B) as their text, and any other as its bytes, so that a
// list read and written again loses nothing.
//
// Text is held as UTF-16. In the file a record-2 text is UTF-8 when the IPTC-NAA resource's
// dataset 1:90 (coded character set) says so, and otherwise one byte a character in the ANSI code
// page (Windows-1252, as the desktop tools that wrote such records meant it and as other readers
// show it; a character the code page lacks is written as its low 8 bits). The datasets of other
// records, the record-2 datasets that are no text (binary data such as the object preview of
// 2:200-2:202, numbers no table names, see IsTextDataset) where 1:90 does not say UTF-8, and
// bytes that are no UTF-8 where it does, are read through the code page too and go back as they
// were, whatever coding the record is written in. Names and resource texts are one byte a
// character, each byte the character of its code.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "metadata/iptc/resource_blocks.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"

namespace vl {

// The two bytes of a resource id, in file order.
struct TSegmentType {
  uint8_t Byte1 = 0;
  uint8_t Byte2 = 0;
  bool operator==(const TSegmentType&) const = default;
};

// The IIM record of the editorial texts (captions, keywords, dates ...).
inline constexpr uint8_t kApplicationRecord = 2;
// Its dataset 0, the record version: a binary number, no text.
inline constexpr uint8_t kRecordVersion = 0;

// One IIM dataset. Record 2 holds the editorial texts; its record version, its binary datasets
// and the datasets of the other records (the envelope, the object data) are held one character per
// byte, as are record-2 datasets whose bytes are no UTF-8 in a resource that says it is.
struct TSegmentData {
  uint8_t DataSetNumber = 0;
  WideString Text;
  uint8_t Record = kApplicationRecord;
  // Text holds the bytes one character per byte (as the ANSI code page reads them), and is written
  // back so, whatever the character set of the resource: binary data and text of another coding
  // are never transcoded.
  bool Bytewise = false;
  // Text was read one byte a character through the ANSI code page (a record-2 text of a resource
  // without UTF-8, of a dataset that is text, see IsTextDataset): written one
  // byte a character again it gives the bytes read, so it never makes a record turn to UTF-8,
  // whichever characters those bytes stand for (see FitsOneByte); recoded when the record does.
  bool ReadOneByte = false;
  // Datasets are the same when they write the same bytes in the same resource.
  bool operator==(const TSegmentData& o) const {
    return DataSetNumber == o.DataSetNumber && Text == o.Text && Record == o.Record && Bytewise == o.Bytewise;
  }
};
using TSegmentList = std::vector<TSegmentData>;

// The most a dataset's 16-bit length can count: its top bit marks an extended dataset. Texts are
// cut there; bytewise datasets longer than that are written as extended datasets.
inline constexpr uint32_t kMaxDatasetText = 32767;

// The three resources the IPTC record reads and writes.
inline bool IsFileInfoResource(uint16_t id) {
  return id == kIPTCResource || id == kCopyrightFlagResource || id == kURLResource;
}
// Whether a text written one byte a character reads back as itself: Latin-1, less the C1 controls
// whose bytes the ANSI code page gives other characters (0x80 reads as the euro sign).
bool FitsOneByte(std::u16string_view text);

// The value of dataset 1:90 that marks the record-2 texts as UTF-8: ESC % G.
inline constexpr const char16_t* kUTF8CharacterSet = u"\x1B%G";

// One Photoshop image resource.
class TBIMSegment {
 public:
  TSegmentType SegmentType;
  WideString IDString;     // the resource's name
  WideString SegmentText;  // copyright flag or URL resources
  // Dataset 1:90 of an IPTC-NAA resource, one character per byte; empty when there is none. With
  // kUTF8CharacterSet the dataset texts are read and written as UTF-8, otherwise one byte each in
  // the ANSI code page.
  // It is written back, before the record-2 datasets, whenever it is set.
  WideString CodedCharacterSet;
  bool IsUTF8() const { return CodedCharacterSet == kUTF8CharacterSet; }
  // The data of any other resource, as it stood.
  std::vector<uint8_t> Data;
  // Zero bytes after the datasets of an IPTC-NAA resource: TIFF keeps the IPTC data in whole
  // LONGs, and its Photoshop resource then holds the same bytes.
  uint32_t TrailingZeros = 0;

  uint16_t Id() const { return uint16_t(SegmentType.Byte1 << 8 | SegmentType.Byte2); }
  void SetId(uint16_t id) { SegmentType = {uint8_t(id >> 8), uint8_t(id)}; }

  int SegmentCount() const { return int(FSegmentList.size()); }
  TSegmentData& AddSegment();
  TSegmentData& GetItem(int index);  // EListError outside the list
  const TSegmentData& GetItem(int index) const;
  void SetItem(int index, const TSegmentData& item);
  const TSegmentList& Items() const { return FSegmentList; }

  // Bytes of the resource's data: the datasets (5 + the text's encoded length each, a text cut
  // at 32,767 bytes, an extended bytewise dataset 4 more, and dataset 1:90 when set) and the
  // trailing zeros for an IPTC-NAA resource, the text for a URL or copyright-flag resource, the
  // bytes of any other.
  uint32_t DataSize() const;

  // Takes the id, name and data of a block the walk found. A cut block, or a dataset that runs
  // past the data, raises EReadError after what could be read (the datasets before it, the text).
  void ReadBlock(const TResourceBlock& block);
  // Appends the datasets of the data of an IPTC-NAA resource, and takes dataset 1:90 apart.
  // EReadError when a dataset's length runs past the end; the datasets before it stay.
  void ReadIPTCData(std::span<const uint8_t> data);
  // Writes the size, the data and its pad byte. Dataset 1:90 goes before the first dataset of
  // record 2 or later, as readers need it before the texts it codes.
  void WriteData(TStream& out) const;
  // The data alone, as WriteData writes it.
  std::vector<uint8_t> DataBytes() const;

  bool operator==(const TBIMSegment&) const = default;

 private:
  TSegmentList FSegmentList;
};

class TApp14Segment {
 public:
  WideString IDString;  // "Photoshop 3.0" in an APP13 segment; empty for plain resource blocks

  int BIMCount() const { return int(FBIMList.size()); }
  // Appends an empty resource (id 00 00) and returns it.
  TBIMSegment& AddBIMSegment();
  TBIMSegment& GetBIMSegment(int index);  // EListError outside the list
  const TBIMSegment& GetBIMSegment(int index) const;
  void SetBIMSegment(int index, const TBIMSegment& segment);
  // Whether the list holds one of the resources the IPTC record reads.
  bool HasFileInfoResources() const;
  // A ResolutionInfo resource carried from another file says what the container now says in its
  // own fields: its two resolutions (16.16 pixels per inch) become xdpi and ydpi, unless they
  // already come to those whole numbers. A resolution of 0 (none written) leaves it as it is.
  void MatchResolution(uint32_t xdpi, uint32_t ydpi);

  // An APP13 payload (the bytes after the length field): the identification string up to its
  // zero byte, then the resource blocks. A block of another resource that does not hold together
  // is passed over. One of the three the IPTC record reads that is cut short (or a block cut in
  // its id) raises EReadError, after what it holds has joined the list with the resources before.
  void ReadSegment(TMemoryStream& data) { ReadSegment(data.Span()); }
  void ReadSegment(std::span<const uint8_t> data);
  // Plain resource blocks (PSD image resources, the TIFF tag).
  void ReadSegmentPSD(TMemoryStream& data) { ReadSegmentPSD(data.Span()); }
  void ReadSegmentPSD(std::span<const uint8_t> data);

  // The complete APP13 segment (marker and length included) into an empty stream, left at
  // position 0. Resources too long for one segment's 16-bit length are split over consecutive
  // APP13 segments, each opening with the identification string, which readers join again.
  void GetOutput(TMemoryStream& out) const;
  // The resource blocks alone, from the start of an empty stream, left at its end.
  void GetOutputPSD(TMemoryStream& out) const;

  bool operator==(const TApp14Segment&) const = default;

 private:
  void ReadBlocks(std::span<const uint8_t> blocks);
  std::vector<TBIMSegment> FBIMList;
};

// One character per byte: each byte becomes the character of the same code.
WideString BytesToText(std::span<const uint8_t> bytes);

}  // namespace vl
