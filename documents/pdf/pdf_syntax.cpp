/*
 * Reads the plain-text syntax of PDF: PdfLines splits bytes into lines, PdfTokens splits a line
 * into tokens, and PdfInteger reads numbers from them. ReadCrossReferences walks backwards to find
 * the last "%%EOF" and the trailer above it. It then follows startxref and each /Prev offset to a
 * classic "xref" table, filling the object table newest section first and merging the trailers.
 * PdfObjectIndex sorts the places of the objects in use, so a scan of one object can be cut where
 * the next begins.
 */
#include "documents/pdf/pdf_syntax.h"

#include <algorithm>
#include <set>

#include "platform/core/exceptions.h"

namespace vl {

namespace {

bool IsLineEnd(uint8_t c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\0'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The start of the line that ends just before `end` walking back from it, for each line whose
// test holds, latest first: the backward walk of the end marker and the trailer. Each line is
// read once. Returns the offset of the line, or none.
template <class Test>
bool FindLineBackwards(std::span<const uint8_t> data, uint64_t end, Test test, uint64_t& found) {
  // p walks from end-2 down to 1. A line starts at p+1 where p is a line end and p+1 is not, so
  // only lines starting at offsets 2 to end-1 are tested. A line may run past end to the next line
  // end in the data.
  if (end < 2) return false;
  for (uint64_t p = end - 1; p-- > 1;) {
    if (!IsLineEnd(data[size_t(p)]) || IsLineEnd(data[size_t(p + 1)])) continue;
    uint64_t q = p + 1;
    while (q < data.size() && !IsLineEnd(data[size_t(q)])) ++q;
    const std::string_view line(reinterpret_cast<const char*>(data.data()) + p + 1, size_t(q - p - 1));
    if (test(line)) {
      found = p + 1;
      return true;
    }
  }
  return false;
}

// A line "n g obj": an object, or a cross-reference stream where a table was expected.
bool IsObjectLine(std::string_view line) {
  // Only the first three tokens count, so "4 0 obj <<" is an object line.
  PdfTokens tokens(line);
  int64_t n = 0, g = 0;
  return PdfInteger(tokens.Next(), n) && PdfInteger(tokens.Next(), g) && tokens.Next() == "obj";
}

// Reads a trailer from the line at the reader's position to its "startxref" value, or to a line
// "%%EOF", "xref" or of an object, whichever comes first: each trailer of a chain reads only its
// own lines.
PdfTrailer ReadTrailer(PdfLines& lines, const PdfXRefMessages& messages) {
  PdfTrailer t;
  const auto number = [&](std::string_view token, int64_t& value) {
    enforce<EPDFError>(PdfInteger(token, value), messages.invalid);
  };
  while (!lines.AtEnd()) {
    const std::string_view line = lines.Read();
    // Stopping at "xref" or at an object line keeps one trailer from reading the keys of the next
    // section or object.
    if (PdfLineIs(line, "%%EOF") || PdfLineIs(line, "xref") || IsObjectLine(line)) break;
    if (PdfLineIs(line, "startxref")) {
      number(TrimBlanks(lines.Read()), t.StartXRef);
      break;
    }
    // /ID comes from the first line holding it, from its "[" to the first "]" after it, with both
    // brackets kept, and only when both are on that line.
    if (const size_t id = line.find("/ID"); id != std::string_view::npos && t.ID.empty()) {
      const size_t open = line.find('[', id), close = line.find(']', id);
      if (open != std::string_view::npos && close != std::string_view::npos && open < close)
        t.ID = std::string(line.substr(open, close - open + 1));
    }
    PdfTokens tokens(line);
    for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next()) {
      // For /Root and /Info only the object number of "n g R" is kept; /Encrypt counts by its
      // presence alone.
      if (token == "/Size" || token == "<</Size") {
        number(tokens.Next(), t.Size);
      } else if (token == "/Root") {
        number(tokens.Next(), t.Root);
      } else if (token == "/Prev") {
        number(tokens.Next(), t.Prev);
        t.HasPrev = true;
      } else if (token == "/Info") {
        number(tokens.Next(), t.Info);
        t.HasInfo = true;
      } else if (token == "/Encrypt") {
        t.Encrypted = true;
      }
    }
  }
  return t;
}

// The linearization test: "/Linearized" in the first object, whose "/L" is the data's size (a
// linearized file updated since is read as any other).
bool IsLinearized(std::span<const uint8_t> data) {
  PdfLines lines(data);
  bool linearized = false, sized = false;
  while (!lines.AtEnd()) {
    PdfTokens tokens(lines.Read());
    for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next()) {
      // Only the first object counts. A 51234-byte file needs "/L 51234"; an update appended later
      // makes the data longer, and the file is then read through its /Prev chain like any other.
      if (token == "endobj") return linearized && sized;
      if (token == "/Linearized") linearized = true;
      int64_t length = 0;
      if (token == "/L" && PdfInteger(tokens.Next(), length)) sized = uint64_t(length) == data.size();
    }
  }
  return linearized && sized;
}

}  // namespace

std::string_view PdfLines::Read() {
  while (pos_ < limit_ && IsLineEnd(data_[size_t(pos_)])) ++pos_;
  const uint64_t start = pos_;
  while (pos_ < limit_ && !IsLineEnd(data_[size_t(pos_)])) ++pos_;
  // lineEnd_ keeps where the text stopped, before the run of line ends is passed over, for use by
  // AfterOneLineEnd.
  lineEnd_ = pos_;
  const std::string_view line(reinterpret_cast<const char*>(data_.data()) + start, size_t(pos_ - start));
  while (pos_ < limit_ && IsLineEnd(data_[size_t(pos_)])) ++pos_;
  return line;
}

uint64_t PdfLines::AfterOneLineEnd() const {
  uint64_t p = lineEnd_;
  // At most one end of line is taken: "stream\r\n\n" stops before the second LF, which then
  // belongs to the data. The bound here is the data's size, not the limit.
  if (p < data_.size() && data_[size_t(p)] == '\r') ++p;
  if (p < data_.size() && data_[size_t(p)] == '\n' && (p == lineEnd_ || data_[size_t(p - 1)] == '\r')) ++p;
  return p;
}

std::string_view PdfTokens::Next() {
  // For example, "/Width 100/Height" yields "/Width", "100", "/Height", and "/Decode[1 0]" yields
  // "/Decode", "1", "0]", since a "[" that ends a token is consumed.
  size_t start = 0;
  bool gathered = false;
  while (pos_ < line_.size()) {
    const char c = line_[pos_];
    if (!gathered) {
      if (IsBlank(c) || c == '>') {
        ++pos_;
        continue;
      }
      start = pos_++;
      gathered = true;
      continue;
    }
    if (IsBlank(c) || c == '[') return line_.substr(start, pos_++ - start);
    if (c == '/' || c == '>') return line_.substr(start, pos_ - start);
    ++pos_;
  }
  return gathered ? line_.substr(start) : std::string_view();
}

bool StartsAsPdf(std::span<const uint8_t> data) {
  PdfLines lines(data);
  return lines.Read().starts_with("%PDF");
}

bool PdfInteger(std::string_view text, int64_t& value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // At most 18 digits fit in int64_t without overflow; a sign alone or any other character fails
  // and leaves value unchanged.
  if (text.empty() || text.size() > 18) return false;
  int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = negative ? -v : v;
  return true;
}

bool PdfLineIs(std::string_view line, std::string_view keyword) { return TrimBlanks(line) == keyword; }

bool PdfTrailerLine(std::string_view line) {
  line = TrimBlanks(line);
  // "trailer" counts alone or followed by a blank or "<", not as the start of a longer word.
  return line.starts_with("trailer") && (line.size() == 7 || IsBlank(line[7]) || line[7] == '<');
}

PdfObjectIndex::PdfObjectIndex(std::span<const uint8_t> data, const std::vector<TObjData>& objects)
    : data_(data), objects_(objects) {
  // Free entries, entries at 0 and places outside the data are left out; a place claimed by
  // several objects is kept once.
  for (const TObjData& o : objects)
    if (InUse(o)) starts_.push_back(uint64_t(o.Location));
  std::sort(starts_.begin(), starts_.end());
  starts_.erase(std::unique(starts_.begin(), starts_.end()), starts_.end());
}

PdfLines PdfObjectIndex::At(uint64_t location) const {
  PdfLines lines(data_);
  // The limit is the first known place above location, or else the data's end, so location itself
  // need not be a known place.
  const auto next = std::upper_bound(starts_.begin(), starts_.end(), location);
  lines.SetLimit(next == starts_.end() ? data_.size() : *next);
  lines.Seek(location);
  return lines;
}

std::string_view PdfObjectIndex::Text(int64_t number) const {
  if (!InUse(number)) return {};
  const uint64_t start = uint64_t(objects_[size_t(number)].Location);
  const auto next = std::upper_bound(starts_.begin(), starts_.end(), start);
  const uint64_t limit = next == starts_.end() ? data_.size() : *next;
  const std::string_view range(reinterpret_cast<const char*>(data_.data()) + start, size_t(limit - start));
  const size_t end = range.find("endobj");
  return end == std::string_view::npos ? std::string_view() : range.substr(0, end + 6);
}

PdfCrossReference ReadCrossReferences(std::span<const uint8_t> data, const PdfXRefMessages& messages) {
  PdfCrossReference x;
  x.Linearized = IsLinearized(data);

  // The last "%%EOF" and the trailer before it.
  uint64_t eof = 0, trailer = 0;
  enforce<EPDFError>(FindLineBackwards(data, data.size(), [](std::string_view l) { return PdfLineIs(l, "%%EOF"); }, eof),
                     messages.invalid);
  // With no trailer line above the last "%%EOF", the error says whether startxref points at an
  // object line, a cross-reference stream, or at nothing readable.
  if (!FindLineBackwards(data, eof, PdfTrailerLine, trailer)) {
    // No trailer: a file whose only cross references are streams is refused by name.
    uint64_t startxref = 0;
    int64_t section = 0;
    if (FindLineBackwards(data, eof, [](std::string_view l) { return PdfLineIs(l, "startxref"); }, startxref)) {
      PdfLines at(data);
      at.Seek(startxref);
      at.Read();
      if (PdfInteger(TrimBlanks(at.Read()), section) && section > 0 && uint64_t(section) < data.size()) {
        at.Seek(uint64_t(section));
        if (IsObjectLine(at.Read())) throw EPDFError(messages.xrefStream);
      }
    }
    throw EPDFError(messages.invalid);
  }
  PdfLines lines(data);
  lines.Seek(trailer);
  x.Trailer = ReadTrailer(lines, messages);
  x.LastSection = uint64_t(std::max<int64_t>(x.Trailer.StartXRef, 0));
  // The object table has one entry per object number, never more than the data has bytes.
  enforce<EPDFError>(x.Trailer.Size >= 0 && uint64_t(x.Trailer.Size) <= data.size(), messages.invalid);
  // A linearized file starts with an empty table, which its first section's subsections widen.
  if (!x.Linearized) x.Objects.assign(size_t(x.Trailer.Size), TObjData{});

  std::set<int64_t> visited;
  int64_t section = x.Trailer.StartXRef;
  for (int pass = 0;; ++pass) {
    if (!visited.insert(section).second) break;  // a /Prev chain that loops
    // An offset of 0 or outside the data is refused, a /Prev of 0 included.
    enforce<EPDFError>(section > 0 && uint64_t(section) < data.size(), messages.xref);
    lines.Seek(uint64_t(section));
    const std::string_view keyword = lines.Read();
    if (!PdfLineIs(keyword, "xref")) throw EPDFError(IsObjectLine(keyword) ? messages.xrefStream : messages.xref);
    uint64_t trailerAt = data.size();
    for (;;) {
      const uint64_t lineAt = lines.Pos();
      PdfTokens header(lines.Read());
      int64_t first = 0, count = 0;
      // A line that does not start with two integers ends the subsections, and the trailer is read
      // from its place.
      if (!PdfInteger(header.Next(), first) || !PdfInteger(header.Next(), count)) {
        trailerAt = lineAt;
        break;
      }
      enforce<EPDFError>(first >= 0 && count >= 0, messages.xref);
      if (x.Linearized && pass == 0) {
        // In a linearized file's first section, each subsection widens the table to first+count,
        // which may not exceed the data's size.
        enforce<EPDFError>(uint64_t(first) + uint64_t(count) <= data.size(), messages.invalid);
        if (uint64_t(first + count) > x.Objects.size()) x.Objects.resize(size_t(first + count));
      }
      for (int64_t n = first; n < first + count; ++n) {
        enforce<EPDFError>(!lines.AtEnd(), messages.xref);
        const std::string_view entry = lines.Read();
        TObjData* object = uint64_t(n) < x.Objects.size() ? &x.Objects[size_t(n)] : nullptr;
        // Sections are read newest first, so only an in-use entry with a place blocks older ones;
        // a free entry or one at 0 is overwritten by an older section's entry.
        if (object && object->Location != 0 && !object->IsFree) continue;  // a newer section's entry wins
        PdfTokens tokens(entry);
        int64_t location = 0, generation = 0;
        const bool numbers = PdfInteger(tokens.Next(), location) && PdfInteger(tokens.Next(), generation);
        const std::string_view type = tokens.Next();
        enforce<EPDFError>(numbers && (type == "f" || type == "n") && location >= 0 && generation >= 0, messages.xref);
        if (!object) continue;  // beyond the table: not stored
        object->Location = location;
        object->Generation = uint32_t(std::min<int64_t>(generation, UINT32_MAX));
        object->IsFree = type == "f";
      }
    }
    // A linearized file reads two sections: the first trailer's /Prev leads to the second, whose
    // trailer is not read.
    if (x.Linearized && pass > 0) break;  // a linearized file: its two sections
    lines.Seek(trailerAt);
    const PdfTrailer t = ReadTrailer(lines, messages);
    if (x.Linearized && uint64_t(t.Size) != x.Objects.size()) throw EPDFError(messages.linearized);
    // The document's catalogue, information and identity: from the newest trailer that has them.
    if (x.Trailer.Root == 0) x.Trailer.Root = t.Root;
    if (!x.Trailer.HasInfo && t.HasInfo) x.Trailer.Info = t.Info, x.Trailer.HasInfo = true;
    if (x.Trailer.ID.empty()) x.Trailer.ID = t.ID;
    x.Trailer.Encrypted = x.Trailer.Encrypted || t.Encrypted;
    if (!t.HasPrev) break;
    section = t.Prev;
  }
  return x;
}

}  // namespace vl
