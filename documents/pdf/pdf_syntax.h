// The little of PDF's syntax that the image reader and page insertion understand: lines,
// blank-separated tokens, integers, and the classic cross-reference sections with their trailers.
// Every scan stops at the end of the data (or of the range it was given): the line reader then
// yields empty lines.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// The line reader: line-end bytes (CR, LF) before a line are skipped, the first one after it ends
// it, and the run of line ends after it is passed over, so the next line starts at the next other
// byte. Reading stops at `limit` (the end of the data unless set lower).
class PdfLines {
 public:
  explicit PdfLines(std::span<const uint8_t> data) : data_(data), limit_(data.size()) {}

  uint64_t Pos() const { return pos_; }
  void Seek(uint64_t pos) { pos_ = pos < limit_ ? pos : limit_; }
  bool AtEnd() const { return pos_ >= limit_; }
  void SetLimit(uint64_t limit) { limit_ = limit < data_.size() ? limit : data_.size(); }
  // The next line; empty at the end.
  std::string_view Read();
  // The offset just after the one end-of-line that follows the last line's text: CR LF, LF or CR.
  uint64_t AfterOneLineEnd() const;

 private:
  std::span<const uint8_t> data_;
  uint64_t limit_;
  uint64_t pos_ = 0;
  uint64_t lineEnd_ = 0;
};

// The token scanner over one line. Delimiters are blank, "/", "[" and ">": blanks and ">" before a
// token are skipped, "/" and "[" start one; after a character a blank or "[" ends the token and
// is consumed, a "/" or ">" ends it and is left for the next. So "<<" is a token, "3>>" reads as
// "3", and an empty line or its end gives the empty token.
class PdfTokens {
 public:
  explicit PdfTokens(std::string_view line) : line_(line) {}
  std::string_view Next();
  bool AtEnd() const { return pos_ >= line_.size(); }

 private:
  std::string_view line_;
  size_t pos_ = 0;
};

// Whether the first line of the data begins "%PDF" (data that does not holds no PDF).
bool StartsAsPdf(std::span<const uint8_t> data);

// A signed decimal integer that is the whole text.
bool PdfInteger(std::string_view text, int64_t& value);

// A line that is the keyword, alone or followed by blanks (and, for "trailer", by the dictionary
// some writers put on its line).
bool PdfLineIs(std::string_view line, std::string_view keyword);
bool PdfTrailerLine(std::string_view line);

// One entry of the object table.
struct TObjData {
  int64_t Location = 0;  // byte offset of the object; 0 = none
  uint32_t Generation = 0;
  bool IsFree = false;
  uint32_t Parent = 0;
  bool Replace = false;
};

// What a trailer says.
struct PdfTrailer {
  int64_t Size = 0;
  int64_t Prev = 0;
  int64_t Root = 0;
  int64_t Info = 0;
  int64_t StartXRef = 0;
  bool HasPrev = false;
  bool HasInfo = false;
  bool Encrypted = false;
  std::string ID;  // the /ID array as written, "" when there is none
};

// The failures of a reading of the cross references, by the reader's or the inserter's texts.
struct PdfXRefMessages {
  const char16_t* invalid;     // no %%EOF or trailer, a number error in a trailer, a table too big
  const char16_t* xref;       // a section that is no table, a bad entry
  const char16_t* linearized; // a linearized file whose first-page section does not end at /Size
  const char16_t* xrefStream; // cross references kept in a stream, which are not read
};

struct PdfCrossReference {
  bool Linearized = false;
  PdfTrailer Trailer;            // the last trailer of the file
  uint64_t LastSection = 0;      // the section that trailer names
  std::vector<TObjData> Objects; // indexed by object number; the trailer's /Size entries
};

// The places of the objects in use, for scans that must end where the next object begins: every
// byte of the data then lies in one object's range, however many objects claim one place.
class PdfObjectIndex {
 public:
  PdfObjectIndex(std::span<const uint8_t> data, const std::vector<TObjData>& objects);
  // An object in use whose place lies inside the data.
  bool InUse(const TObjData& o) const { return !o.IsFree && o.Location > 0 && uint64_t(o.Location) < data_.size(); }
  bool InUse(int64_t number) const {
    return number > 0 && uint64_t(number) < objects_.size() && InUse(objects_[size_t(number)]);
  }
  // A line reader over the object at the place, ending where the next object begins.
  PdfLines At(uint64_t location) const;
  // The text of an object in use from its first line to the end of its "endobj"; empty when it
  // has no "endobj" before the next object.
  std::string_view Text(int64_t number) const;
  const std::vector<TObjData>& Objects() const { return objects_; }

 private:
  std::span<const uint8_t> data_;
  const std::vector<TObjData>& objects_;
  std::vector<uint64_t> starts_;
};

// Reads every cross-reference section through the /Prev chain, newer entries winning; raises
// EPDFError with the given texts. /Prev offsets are each read once; the table is never larger
// than the data.
PdfCrossReference ReadCrossReferences(std::span<const uint8_t> data, const PdfXRefMessages& messages);

}  // namespace vl
