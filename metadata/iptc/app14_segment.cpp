#include "metadata/iptc/app14_segment.h"

#include <algorithm>

#include "metadata/iptc/file_info.h"
#include "metadata/jpeg/segment_framing.h"
#include "platform/core/byte_reader.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

constexpr uint8_t kTagMarker = 0x1C;

void WriteText(TStream& out, std::u16string_view text) {
  std::vector<uint8_t> bytes(text.size());
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = uint8_t(text[i]);
  out.WriteBytes(bytes);
}

// One byte a character: the ANSI code page's byte where it has the character, else its low 8
// bits. A text read through the code page gives back the bytes it was read from.
std::vector<uint8_t> OneByteText(std::u16string_view text) {
  std::vector<uint8_t> bytes(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const int b = WideCharToAnsi(text[i]);
    bytes[i] = uint8_t(b >= 0 ? b : text[i]);
  }
  return bytes;
}

// The bytes of a dataset text: one byte per character, or UTF-8. Cut at kMaxDatasetText bytes, a
// UTF-8 text at the start of the character that would cross it, rather than let the 16-bit length
// wrap or turn into an extended length.
std::vector<uint8_t> DatasetBytes(std::u16string_view text, bool utf8) {
  if (!utf8) return OneByteText(text.substr(0, kMaxDatasetText));
  const std::string u = WideToUtf8(text);
  size_t n = std::min<size_t>(u.size(), kMaxDatasetText);
  if (n < u.size())
    while (n > 0 && (uint8_t(u[n]) & 0xC0) == 0x80) --n;
  return std::vector<uint8_t>(u.begin(), u.begin() + std::ptrdiff_t(n));
}

// The bytes of a dataset as written: its text coded, or one byte per character, uncut, when it
// is held bytewise.
std::vector<uint8_t> ItemBytes(const TSegmentData& d, bool utf8) {
  return d.Bytewise ? OneByteText(d.Text) : DatasetBytes(d.Text, utf8);
}

// Dataset head: marker, record, number and a 16-bit length, or for longer data an extended
// length (the top bit, then the count of length bytes) and the length in four bytes.
uint64_t DatasetHeadSize(size_t length) { return length > kMaxDatasetText ? 9 : 5; }

// A dataset as read. A record-2 dataset is UTF-8 when the resource says so and the bytes are
// valid UTF-8 (a record that says UTF-8 is written so again, so it goes back as the bytes read);
// otherwise, and for the record version and the datasets of other records, each byte is the
// character the ANSI code page gives it. Of a resource without UTF-8, the text datasets are
// recoded when the record turns to UTF-8; every other dataset (binary data such as an object
// preview, a number no table names) goes back as the bytes it was.
void DecodeDataset(TSegmentData& item, std::span<const uint8_t> bytes, bool utf8) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const bool record2 = item.Record == kApplicationRecord && item.DataSetNumber != kRecordVersion;
  if (record2 && utf8 && TryUtf8ToWideStrict(text, item.Text)) return;
  item.Text = AnsiToWide(text);
  item.ReadOneByte = !utf8 && IsTextDataset(item.Record, item.DataSetNumber);
  item.Bytewise = !item.ReadOneByte;
}

constexpr uint8_t kEnvelopeRecord = 1;
constexpr uint8_t kCodedCharacterSet = 90;

// IIM datasets of an IPTC-NAA resource. Every dataset is passed over by its own length, so
// datasets of other records never shift the walk; all are kept in file order, and 1:90 tells how
// the texts of record 2 are coded. The texts are decoded once the walk is over, so 1:90 applies
// wherever it stands.
void ReadDatasets(ByteReader d, TBIMSegment& resource) {
  struct Raw {
    uint8_t record;
    uint8_t number;
    std::span<const uint8_t> text;
  };
  std::vector<Raw> found;
  bool complete = true;
  try {
    while (d.pos() + 1 < d.size()) {
      if (d.peek() != kTagMarker) {
        d.skip(1);
        continue;
      }
      d.skip(1);
      const uint8_t record = d.u8();
      const uint8_t number = d.u8();
      uint64_t length = d.u16be();
      if (length & 0x8000) {
        // An extended dataset: the low 15 bits count the bytes that hold the length.
        const uint64_t lengthBytes = length & 0x7FFF;
        if (lengthBytes == 0 || lengthBytes > 8) d.fail();
        length = 0;
        for (uint64_t i = 0; i < lengthBytes; ++i) length = (length << 8) | d.u8();
      }
      const auto text = d.bytes(length);
      if (record == kEnvelopeRecord && number == kCodedCharacterSet)
        resource.CodedCharacterSet = BytesToText(text);
      else
        found.push_back({record, number, text});
    }
  } catch (const EReadError&) {
    complete = false;
  }
  const bool utf8 = resource.IsUTF8();
  for (const Raw& r : found) {
    TSegmentData& item = resource.AddSegment();
    item.Record = r.record;
    item.DataSetNumber = r.number;
    DecodeDataset(item, r.text, utf8);
  }
  if (!complete) d.fail();
}

void WriteDataset(TStream& out, uint8_t record, uint8_t number, std::span<const uint8_t> text) {
  const uint8_t head[3] = {kTagMarker, record, number};
  out.WriteBuffer(head, 3);
  if (text.size() > kMaxDatasetText) {
    out.WriteU16BE(0x8004);
    out.WriteU32BE(uint32_t(text.size()));
  } else {
    out.WriteU16BE(uint16_t(text.size()));
  }
  out.WriteBytes(text);
}

// 1:90 is written before the first dataset past it: after the envelope datasets that precede it,
// before every text it codes.
bool StandsAfterCharacterSet(const TSegmentData& d) {
  return d.Record > kEnvelopeRecord || (d.Record == kEnvelopeRecord && d.DataSetNumber > kCodedCharacterSet);
}

}  // namespace

bool FitsOneByte(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 0xFF && WideCharToAnsi(c) == c; });
}

WideString BytesToText(std::span<const uint8_t> bytes) {
  WideString s(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) s[i] = char16_t(bytes[i]);
  return s;
}

// ---- TBIMSegment ----

TSegmentData& TBIMSegment::AddSegment() {
  FSegmentList.emplace_back();
  return FSegmentList.back();
}

TSegmentData& TBIMSegment::GetItem(int index) {
  if (index < 0 || index >= SegmentCount()) RaiseListIndexError(index);
  return FSegmentList[size_t(index)];
}

const TSegmentData& TBIMSegment::GetItem(int index) const { return const_cast<TBIMSegment*>(this)->GetItem(index); }

void TBIMSegment::SetItem(int index, const TSegmentData& item) { GetItem(index) = item; }

uint32_t TBIMSegment::DataSize() const {
  switch (Id()) {
    case kIPTCResource: {
      const bool utf8 = IsUTF8();
      uint64_t size = CodedCharacterSet.empty() ? 0 : 5 + std::min<uint64_t>(CodedCharacterSet.size(), kMaxDatasetText);
      for (const TSegmentData& d : FSegmentList) {
        const uint64_t n = d.Bytewise ? d.Text.size() : ItemBytes(d, utf8).size();
        size += DatasetHeadSize(n) + n;
      }
      return uint32_t(std::min<uint64_t>(size + TrailingZeros, UINT32_MAX));
    }
    case kCopyrightFlagResource:
    case kURLResource:
      return uint32_t(std::min<uint64_t>(SegmentText.size(), UINT32_MAX));
    default:
      return uint32_t(std::min<uint64_t>(Data.size(), UINT32_MAX));
  }
}

void TBIMSegment::ReadIPTCData(std::span<const uint8_t> data) { ReadDatasets(ByteReader(data), *this); }

void TBIMSegment::ReadBlock(const TResourceBlock& block) {
  SetId(block.Id);
  IDString = BytesToText(block.Name);
  switch (Id()) {
    case kIPTCResource:
      ReadDatasets(ByteReader(block.Data), *this);
      break;
    case kCopyrightFlagResource:
      // The pad byte after odd-sized data belongs to the resource, when the data holds it.
      SegmentText += BytesToText(block.Data);
      if (block.Padded) SegmentText += char16_t(block.Pad);
      break;
    case kURLResource:
      for (uint8_t b : block.Data)
        if (b != 0) SegmentText += char16_t(b);
      break;
    default:
      Data.assign(block.Data.begin(), block.Data.end());
      break;
  }
  if (!block.Whole()) throw EReadError(msg::kStreamRead);
}

void TBIMSegment::WriteData(TStream& out) const {
  const uint32_t size = DataSize();
  out.WriteU32BE(size);
  switch (Id()) {
    case kIPTCResource: {
      const bool utf8 = IsUTF8();
      bool characterSetWritten = CodedCharacterSet.empty();
      const auto writeCharacterSet = [&] {
        WriteDataset(out, kEnvelopeRecord, kCodedCharacterSet, DatasetBytes(CodedCharacterSet, false));
        characterSetWritten = true;
      };
      for (const TSegmentData& d : FSegmentList) {
        if (!characterSetWritten && StandsAfterCharacterSet(d)) writeCharacterSet();
        WriteDataset(out, d.Record, d.DataSetNumber, ItemBytes(d, utf8));
      }
      if (!characterSetWritten) writeCharacterSet();
      for (uint32_t i = 0; i < TrailingZeros; ++i) out.WriteByte(0);
      break;
    }
    case kCopyrightFlagResource:
    case kURLResource:
      WriteText(out, SegmentText);
      break;
    default:
      out.WriteBytes(Data);
      break;
  }
  if (size % 2 == 1) out.WriteByte(0);
}

std::vector<uint8_t> TBIMSegment::DataBytes() const {
  TMemoryStream out;
  WriteData(out);
  const auto bytes = out.Span();
  return std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 4 + std::ptrdiff_t(DataSize()));
}

// ---- TApp14Segment ----

TBIMSegment& TApp14Segment::AddBIMSegment() {
  FBIMList.emplace_back();
  return FBIMList.back();
}

TBIMSegment& TApp14Segment::GetBIMSegment(int index) {
  if (index < 0 || index >= BIMCount()) RaiseListIndexError(index);
  return FBIMList[size_t(index)];
}

const TBIMSegment& TApp14Segment::GetBIMSegment(int index) const {
  return const_cast<TApp14Segment*>(this)->GetBIMSegment(index);
}

void TApp14Segment::SetBIMSegment(int index, const TBIMSegment& segment) { GetBIMSegment(index) = segment; }

bool TApp14Segment::HasFileInfoResources() const {
  return std::any_of(FBIMList.begin(), FBIMList.end(), [](const TBIMSegment& s) { return IsFileInfoResource(s.Id()); });
}

void TApp14Segment::ReadBlocks(std::span<const uint8_t> blocks) {
  TResourceBlock block;
  for (TResourceBlocks walk(blocks); walk.Next(block);) {
    if (block.Cut == TBlockCut::Id) throw EReadError(msg::kStreamRead);
    // Another resource that runs past the end is no resource: the walk goes on after its id.
    if (!block.Whole() && !IsFileInfoResource(block.Id)) continue;
    TBIMSegment& resource = AddBIMSegment();
    try {
      resource.ReadBlock(block);
    } catch (const EReadError&) {
      // A resource cut off before any of its content leaves nothing behind.
      if (resource.SegmentCount() == 0 && resource.SegmentText.empty()) FBIMList.pop_back();
      throw;
    }
  }
}

void TApp14Segment::MatchResolution(uint32_t xdpi, uint32_t ydpi) {
  if (xdpi == 0 || ydpi == 0 || xdpi > 0xFFFF || ydpi > 0xFFFF) return;
  // Horizontal resolution at 0, its unit and the width unit, vertical resolution at 8.
  constexpr size_t kAt[2] = {0, 8};
  const uint32_t dpi[2] = {xdpi, ydpi};
  for (TBIMSegment& s : FBIMList) {
    if (s.Id() != kResolutionResource || s.Data.size() != 16) continue;
    for (int i = 0; i < 2; ++i) {
      uint8_t* v = s.Data.data() + kAt[i];
      // Whole dots as readers take them: the integer part, plus one from a half up.
      const uint32_t read = (uint32_t(v[0]) << 8 | v[1]) + (v[2] >= 0x80 ? 1 : 0);
      if (read == dpi[i]) continue;
      v[0] = uint8_t(dpi[i] >> 8);
      v[1] = uint8_t(dpi[i]);
      v[2] = v[3] = 0;
    }
  }
}

void TApp14Segment::ReadSegment(std::span<const uint8_t> data) {
  IDString.clear();
  size_t at = 0;
  while (at < data.size() && data[at] != 0) IDString += char16_t(data[at++]);
  ReadBlocks(data.subspan(std::min(at + 1, data.size())));
}

void TApp14Segment::ReadSegmentPSD(std::span<const uint8_t> data) { ReadBlocks(data); }

void TApp14Segment::GetOutputPSD(TMemoryStream& out) const {
  for (const TBIMSegment& s : FBIMList) {
    WriteResourceHead(out, s.Id(), s.IDString);
    s.WriteData(out);
  }
}

void TApp14Segment::GetOutput(TMemoryStream& out) const {
  TMemoryStream blocks;
  GetOutputPSD(blocks);
  // The identification opens every segment; a name this long is no identification, and is cut
  // so that each segment keeps room for the resources.
  const size_t idLength = std::min(IDString.size(), kMaxResourceNameLength);
  std::vector<uint8_t> id(idLength + 1, 0);
  for (size_t i = 0; i < idLength; ++i) id[i] = uint8_t(IDString[i]);
  jpeg::Bytes segments;
  jpeg::AppendPhotoshopSegments(segments, id, blocks.Span());
  out.WriteBytes(segments);
  out.SetPosition(0);
}

}  // namespace vl
