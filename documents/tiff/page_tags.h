// The tags of a page directory that the page reader takes, in one table: for each, the field
// types and counts it accepts, what an entry of another form means (the read refused with the
// tag's own message, or the entry left unread), and where its value goes in the page. The reader
// walks the directory over this table, and the page probe reads its size and resolution through
// the same rows.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "metadata/tiff_ifd.h"

namespace vl {
class TTIFImage;
}

namespace vl::tiff {

// How a tag's values are taken.
enum class TagForm : uint8_t {
  One,       // one number of a SHORT or LONG type, from the value field
  Rational,  // one RATIONAL; a zero denominator is refused
  Samples,   // values a sample, taken by the row's own reader
  Values,    // values left where they stand: the page takes them later from their position
};

// Where the values of a tag of the form Values stand.
struct TagValues {
  uint16_t type = 0;
  uint32_t count = 0;
  uint64_t pos = 0;
  uint64_t Size() const { return uint64_t(count) * TypeSize(type); }
};

// What the walk over a directory took: the tags, and where the values of Values tags stand (of a
// tag given twice, the last).
struct PageTags {
  std::unordered_set<uint16_t> taken;
  std::unordered_map<uint16_t, TagValues> values;

  bool Has(uint16_t tag) const { return taken.count(tag) != 0; }
  // None (count 0 at 0) for a tag not taken.
  TagValues Values(uint16_t tag) const {
    const auto it = values.find(tag);
    return it == values.end() ? TagValues{} : it->second;
  }
};

struct PageTag {
  uint16_t tag;
  TagForm form;
  uint32_t types;  // the field types accepted, bit 1 << type for each
  uint32_t minCount, maxCount;
  const char16_t* refusal;  // the read's error for another type or count; nullptr: the entry is left unread
  // Where the value goes: a number (or, for Values, the count), a SHORT number, or a rational.
  uint32_t TTIFImage::*number = nullptr;
  uint16_t TTIFImage::*shortNumber = nullptr;
  double TTIFImage::*rational = nullptr;
  bool TTIFImage::*present = nullptr;  // Values: set when the tag is taken
  void (*read)(TTIFImage&, const IfdWalker&, const IfdEntry&) = nullptr;  // Samples
  bool nonZero = false;  // One: a value of 0 is refused too
};

// The row of a tag; nullptr for a tag the page reader passes over.
const PageTag* FindPageTag(uint16_t tag);

// Takes an entry into the page as its row says, after checking its type and count, and notes it
// in `tags`. EInvalidGraphic with the row's message for an entry of another form (an entry left
// unread is no error); a value outside the data fails with the reader's error.
void TakePageTag(TTIFImage& page, PageTags& tags, const IfdWalker& walk, const IfdEntry& e, const PageTag& row);

// The value of a tag of the form One or Rational, checked as TakePageTag checks it.
uint32_t OneNumber(const IfdWalker& walk, const IfdEntry& e, const PageTag& row);
double OneRational(const IfdWalker& walk, const IfdEntry& e, const PageTag& row);

}  // namespace vl::tiff
