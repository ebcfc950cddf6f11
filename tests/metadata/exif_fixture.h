// A small builder of TIFF-structured EXIF blocks for the reader and writer tests: directories of
// entries whose values are given as file bytes, laid out header first, then each directory followed
// by its long values, then free blobs (such as a thumbnail).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace exiftest {

using Bytes = std::vector<uint8_t>;

struct E {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  Bytes value;           // the value bytes in file order; more than 4 go to the data area
  int dir = -1;          // when set: the value is the offset of that directory
  int blob = -1;         // when set: the value is the offset of that blob
  bool raw = false;      // when set: the value field holds `offset` as it is
  uint32_t offset = 0;
};

struct Dir {
  std::vector<E> entries;
  int next = -1;          // the directory the next-directory field points at
  uint32_t nextRaw = 0;   // else this value
  bool dropNext = false;  // leave the next-directory field out (a directory cut off)
};

class Builder {
 public:
  explicit Builder(bool bigEndian) : big_(bigEndian) {}

  Bytes U16(uint32_t v) const { return big_ ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)}; }
  Bytes U32(uint32_t v) const {
    return big_ ? Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}
                : Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  }
  Bytes Shorts(std::initializer_list<uint32_t> vs) const {
    Bytes b;
    for (uint32_t v : vs) Append(b, U16(v));
    return b;
  }
  Bytes Longs(std::initializer_list<uint32_t> vs) const {
    Bytes b;
    for (uint32_t v : vs) Append(b, U32(v));
    return b;
  }
  Bytes Rationals(std::initializer_list<std::pair<uint32_t, uint32_t>> vs) const {
    Bytes b;
    for (auto [n, d] : vs) {
      Append(b, U32(n));
      Append(b, U32(d));
    }
    return b;
  }
  static Bytes Text(const std::string& s) {
    Bytes b(s.size() + 1, 0);
    for (size_t i = 0; i < s.size(); ++i) b[i] = uint8_t(s[i]);
    return b;
  }

  // Header ("II"/"MM", 42, IFD0 offset) and the directories; ifd0Offset overrides the header's
  // offset (which otherwise points at the first directory, at 8).
  Bytes Tiff(const std::vector<Dir>& dirs, const std::vector<Bytes>& blobs = {}, int64_t ifd0Offset = -1) const {
    std::vector<uint32_t> dirAt, blobAt;
    uint32_t pos = 8;
    for (const Dir& d : dirs) {
      dirAt.push_back(pos);
      pos += 2 + 12 * uint32_t(d.entries.size()) + (d.dropNext ? 0 : 4);
      for (const E& e : d.entries)
        if (e.dir < 0 && e.blob < 0 && !e.raw && e.value.size() > 4) pos += uint32_t(e.value.size());
    }
    for (const Bytes& b : blobs) {
      blobAt.push_back(pos);
      pos += uint32_t(b.size());
    }
    Bytes out = big_ ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    Append(out, U16(42));
    Append(out, U32(ifd0Offset >= 0 ? uint32_t(ifd0Offset) : 8));
    for (size_t k = 0; k < dirs.size(); ++k) {
      const Dir& d = dirs[k];
      Append(out, U16(uint32_t(d.entries.size())));
      uint32_t data = dirAt[k] + 2 + 12 * uint32_t(d.entries.size()) + (d.dropNext ? 0 : 4);
      Bytes values;
      for (const E& e : d.entries) {
        Append(out, U16(e.tag));
        Append(out, U16(e.type));
        Append(out, U32(e.count));
        if (e.dir >= 0) {
          Append(out, U32(dirAt[size_t(e.dir)]));
        } else if (e.blob >= 0) {
          Append(out, U32(blobAt[size_t(e.blob)]));
        } else if (e.raw) {
          Append(out, U32(e.offset));
        } else if (e.value.size() <= 4) {
          Bytes v = e.value;
          v.resize(4, 0);
          Append(out, v);
        } else {
          Append(out, U32(data));
          Append(values, e.value);
          data += uint32_t(e.value.size());
        }
      }
      if (!d.dropNext) Append(out, U32(d.next >= 0 ? dirAt[size_t(d.next)] : d.nextRaw));
      Append(out, values);
    }
    for (const Bytes& b : blobs) Append(out, b);
    return out;
  }

  static Bytes Jpeg(const Bytes& tiff) {
    Bytes out{'E', 'x', 'i', 'f', 0, 0};
    Append(out, tiff);
    return out;
  }

  static void Append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }

 private:
  bool big_;
};

}  // namespace exiftest
