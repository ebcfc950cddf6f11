// One builder of crafted TIFF files for the tests: pages of tag fields and strips, in either byte
// order, with every value laid out as the format says (in the value field when it fits four
// bytes, else at an offset). Fields can lie: a count or a value field may be given as it should
// not be, to make the hostile files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/testing.h"

namespace vltest {

using TiffBytes = std::vector<uint8_t>;

struct TiffField {
  uint16_t tag = 0;
  uint16_t type = 3;
  std::vector<uint64_t> values;  // SHORT, LONG, RATIONAL (numerator, denominator pairs)
  TiffBytes raw;                 // BYTE, ASCII, UNDEFINED
  std::optional<uint32_t> count;  // written instead of the true count
  std::optional<uint32_t> field;  // written into the value field instead of the values
};

inline TiffField Short(uint16_t tag, std::vector<uint64_t> v) { return {tag, 3, std::move(v), {}, {}, {}}; }
inline TiffField Long(uint16_t tag, std::vector<uint64_t> v) { return {tag, 4, std::move(v), {}, {}, {}}; }
inline TiffField Rational(uint16_t tag, uint64_t n, uint64_t d) { return {tag, 5, {n, d}, {}, {}, {}}; }
inline TiffField Raw(uint16_t tag, uint16_t type, TiffBytes bytes) { return {tag, type, {}, std::move(bytes), {}, {}}; }

struct TiffPage {
  std::vector<TiffField> fields;
  std::vector<TiffBytes> strips;  // StripOffsets and StripByteCounts (LONG) are added for them
                                  // unless the fields have either tag
};

class TiffBuilder {
 public:
  explicit TiffBuilder(bool bigEndian = false) : be_(bigEndian) {}

  TiffBytes Build(const std::vector<TiffPage>& pages) {
    out_.clear();
    Put8(be_ ? 'M' : 'I');
    Put8(be_ ? 'M' : 'I');
    Put16(42);
    size_t link = out_.size();
    Put32(0);
    for (const TiffPage& page : pages) {
      std::vector<TiffField> fields = page.fields;
      const bool own = std::any_of(fields.begin(), fields.end(), [](const TiffField& f) { return f.tag == 273 || f.tag == 279; });
      if (!own && !page.strips.empty()) {
        TiffField offsets = Long(273, {}), counts = Long(279, {});
        for (const TiffBytes& s : page.strips) {
          offsets.values.push_back(out_.size());
          counts.values.push_back(s.size());
          out_.insert(out_.end(), s.begin(), s.end());
        }
        fields.push_back(offsets);
        fields.push_back(counts);
      } else {
        for (const TiffBytes& s : page.strips) out_.insert(out_.end(), s.begin(), s.end());
      }
      std::stable_sort(fields.begin(), fields.end(), [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
      // Values that do not fit a value field go before the directory.
      std::vector<TiffBytes> encoded;
      std::vector<uint32_t> where;
      for (const TiffField& f : fields) {
        encoded.push_back(Encode(f));
        where.push_back(0);
        if (encoded.back().size() > 4) {
          if (out_.size() % 2) Put8(0);
          where.back() = uint32_t(out_.size());
          out_.insert(out_.end(), encoded.back().begin(), encoded.back().end());
        }
      }
      if (out_.size() % 2) Put8(0);
      Patch32(link, uint32_t(out_.size()));
      Put16(uint16_t(fields.size()));
      for (size_t i = 0; i < fields.size(); ++i) {
        const TiffField& f = fields[i];
        Put16(f.tag);
        Put16(f.type);
        Put32(f.count ? *f.count : Count(f));
        if (f.field) {
          Put32(*f.field);
        } else if (encoded[i].size() > 4) {
          Put32(where[i]);
        } else {
          TiffBytes v = encoded[i];
          v.resize(4, 0);
          out_.insert(out_.end(), v.begin(), v.end());
        }
      }
      link = out_.size();
      Put32(0);
    }
    return out_;
  }

  // Bytes of a value in this builder's byte order, for tests that patch a file.
  TiffBytes U16(uint16_t v) const { return be_ ? TiffBytes{uint8_t(v >> 8), uint8_t(v)} : TiffBytes{uint8_t(v), uint8_t(v >> 8)}; }

 private:
  static uint32_t Count(const TiffField& f) {
    if (f.type == 5 || f.type == 10) return uint32_t(f.values.size() / 2);
    if (f.type == 3 || f.type == 4 || f.type == 8 || f.type == 9) return uint32_t(f.values.size());
    return uint32_t(f.raw.size());
  }
  TiffBytes Encode(const TiffField& f) const {
    TiffBytes b;
    auto put = [&](uint64_t v, int n) {
      for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * (be_ ? n - 1 - i : i))));
    };
    if (f.type == 3 || f.type == 8) {
      for (uint64_t v : f.values) put(v, 2);
    } else if (f.type == 4 || f.type == 9 || f.type == 5 || f.type == 10) {
      for (uint64_t v : f.values) put(v, 4);
    } else {
      b = f.raw;
    }
    return b;
  }
  void Put8(uint8_t v) { out_.push_back(v); }
  void Put16(uint16_t v) {
    const TiffBytes b = U16(v);
    out_.insert(out_.end(), b.begin(), b.end());
  }
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(v >> (8 * (be_ ? 3 - i : i))));
  }
  void Patch32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at + size_t(i)] = uint8_t(v >> (8 * (be_ ? 3 - i : i)));
  }

  bool be_;
  TiffBytes out_;
};

// The fields of a plain page: width, length, bits per sample, compression, photometric.
inline std::vector<TiffField> BasicFields(uint32_t width, uint32_t length, std::vector<uint64_t> bits, uint16_t compression,
                                          uint16_t photometric) {
  const uint64_t samples = bits.size();
  return {Long(256, {width}), Long(257, {length}), Short(258, std::move(bits)), Short(259, {compression}),
          Short(262, {photometric}), Short(277, {samples})};
}

}  // namespace vltest
