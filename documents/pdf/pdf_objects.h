// Writing the objects of a PDF file: lines ended by CR, numbered objects whose offsets are kept
// for the cross-reference section, streams, and the four objects of one image page. Shared by the
// writer and by page insertion, which appends objects after an existing file.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "documents/pdf/pdf_writer.h"

namespace vl {

class PdfObjectWriter {
 public:
  // base: the offset in the file of the first byte written here.
  explicit PdfObjectWriter(uint64_t base = 0) : base_(base) {}

  uint64_t Offset() const { return base_ + bytes_.size(); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  void Line(std::string_view text);
  void Lines(std::initializer_list<std::string_view> lines);
  void Raw(std::span<const uint8_t> data);
  // Keeps the object's offset and writes its first line, the number followed by " 0 obj".
  void BeginObject(uint32_t number);
  // Keeps the offset of an object whose text the caller writes, first line included.
  void MarkObject(uint32_t number, uint32_t generation);
  // "stream", then one line feed (a lone CR there is no end of line for every reader), the data,
  // a CR, and "endstream".
  void Stream(std::span<const uint8_t> data);
  // The page object `first`, its image first + 1 named `imageName`, its content stream first + 2
  // and that stream's length first + 3, under the page-tree node `parent`.
  void Page(const TPDFImage& page, uint32_t first, uint32_t parent, const std::string& imageName);
  // The cross-reference section of every object begun here, in number order, and returns its
  // offset: "xref", the free head of the list and a subsection per run of consecutive numbers.
  // With joinFreeHead, a run from object 1 shares the free head's subsection ("0 n").
  uint64_t CrossReference(bool joinFreeHead);

 private:
  uint64_t base_;
  std::vector<uint8_t> bytes_;
  struct Entry {
    uint64_t offset;
    uint32_t generation;
  };
  std::map<uint32_t, Entry> offsets_;
};

}  // namespace vl
