// A small builder of TIFF-structured EXIF blocks for the reader and writer tests: directories of
// entries whose values are given as file bytes, laid out header first, then each directory followed
// by its long values, then free blobs (such as a thumbnail).
#pragma once

#include <cstdint>
#include <map>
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

// An EXIF block as a Photoshop resource holds it (no "Exif" head): a big-endian TIFF header, IFD0
// with Make "Cam" and the GPS pointer, and a GPS directory with the latitude 33° 30' 0" S, which
// a reader gives as the lines Make=Cam, GPSLatitudeRef=S and GPSLatitude=33/1,30/1,0/1.
inline Bytes ResourceExifBlock() {
  const Builder b(true);
  return b.Tiff({{{{0x010F, 2, 4, Builder::Text("Cam")}, {0x8825, 4, 1, {}, 1}}},
                 {{{0x0001, 2, 2, Builder::Text("S")}, {0x0002, 5, 3, b.Rationals({{33, 1}, {30, 1}, {0, 1}})}}}});
}

// A written block taken apart the plain way, for checking what a writer wrote: the entries of
// IFD0, IFD1 and the Exif, GPS and Interop directories with their value bytes as they stand in the
// block (in its byte order). `tiff` starts at the TIFF header.
struct Parsed {
  struct Entry {
    uint16_t tag = 0, type = 0;
    uint32_t count = 0;
    uint32_t field = 0;  // the last four bytes of the entry as a number: the offset of a long value
    Bytes value;
  };
  bool big = false;
  std::map<std::string, std::vector<Entry>> dirs;  // "IFD0", "Exif", "GPS", "Interop", "IFD1"

  const Entry* Find(const std::string& dir, uint16_t tag) const {
    const auto d = dirs.find(dir);
    if (d == dirs.end()) return nullptr;
    for (const Entry& e : d->second)
      if (e.tag == tag) return &e;
    return nullptr;
  }
};

inline Parsed Parse(const Bytes& tiff) {
  Parsed p;
  p.big = tiff.at(0) == 'M';
  const auto u16 = [&](size_t at) {
    return p.big ? uint32_t(tiff.at(at) << 8 | tiff.at(at + 1)) : uint32_t(tiff.at(at) | tiff.at(at + 1) << 8);
  };
  const auto u32 = [&](size_t at) { return p.big ? u16(at) << 16 | u16(at + 2) : u16(at) | u16(at + 2) << 16; };
  const auto size = [](uint16_t type) -> uint32_t {
    static const std::map<uint16_t, uint32_t> sizes = {{1, 1}, {2, 1}, {3, 2}, {4, 4}, {5, 8},  {6, 1},
                                                       {7, 1}, {8, 2}, {9, 4}, {10, 8}, {11, 4}, {12, 8}};
    const auto it = sizes.find(type);
    return it == sizes.end() ? 1 : it->second;
  };
  std::vector<std::pair<std::string, uint32_t>> todo = {{"IFD0", u32(4)}};
  for (size_t k = 0; k < todo.size(); ++k) {
    const auto [name, at] = todo[k];
    std::vector<Parsed::Entry>& entries = p.dirs[name];
    const uint32_t n = u16(at);
    for (uint32_t i = 0; i < n; ++i) {
      const size_t e = at + 2 + 12 * i;
      Parsed::Entry entry{uint16_t(u16(e)), uint16_t(u16(e + 2)), u32(e + 4), u32(e + 8), {}};
      const size_t bytes = size_t(entry.count) * size(entry.type);
      const size_t from = bytes <= 4 ? e + 8 : entry.field;
      entry.value.assign(tiff.begin() + long(from), tiff.begin() + long(from + bytes));
      if (entry.tag == 34665) todo.push_back({"Exif", entry.field});
      if (entry.tag == 34853) todo.push_back({"GPS", entry.field});
      if (entry.tag == 40965) todo.push_back({"Interop", entry.field});
      entries.push_back(std::move(entry));
    }
    const uint32_t next = u32(at + 2 + 12 * n);
    if (name == "IFD0" && next != 0) todo.push_back({"IFD1", next});
  }
  return p;
}

}  // namespace exiftest
