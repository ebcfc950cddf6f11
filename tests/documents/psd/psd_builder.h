// Builds PSD files byte by byte for the PSD tests: the header, the three length-prefixed sections
// and the image data, every field big-endian as the format has it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vltest {

using Bytes = std::vector<uint8_t>;

inline void PutBE(Bytes& out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// The pieces one after the other.
template <class... More>
Bytes Cat(Bytes first, const More&... more) {
  (first.insert(first.end(), more.begin(), more.end()), ...);
  return first;
}

struct PsdSpec {
  uint16_t channels = 3;
  uint32_t height = 1;
  uint32_t width = 1;
  uint16_t depth = 8;
  uint16_t mode = 3;
  Bytes colourData;
  Bytes resources;
  Bytes layers;
  uint16_t compression = 0;
  Bytes data;  // the image data after the compression field
};

inline Bytes BuildPsd(const PsdSpec& s) {
  Bytes out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  PutBE(out, s.channels, 2);
  PutBE(out, s.height, 4);
  PutBE(out, s.width, 4);
  PutBE(out, s.depth, 2);
  PutBE(out, s.mode, 2);
  for (const Bytes* section : {&s.colourData, &s.resources, &s.layers}) {
    PutBE(out, section->size(), 4);
    out.insert(out.end(), section->begin(), section->end());
  }
  PutBE(out, s.compression, 2);
  out.insert(out.end(), s.data.begin(), s.data.end());
  return out;
}

// One image resource block: "8BIM", the id, the name (padded to an even total), the size and the
// data (padded to an even size).
inline Bytes Resource(uint16_t id, const std::string& name, const Bytes& data) {
  Bytes out = {'8', 'B', 'I', 'M'};
  PutBE(out, id, 2);
  out.push_back(uint8_t(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  if (name.size() % 2 == 0) out.push_back(0);
  PutBE(out, data.size(), 4);
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2) out.push_back(0);
  return out;
}

// ResolutionInfo's 16 bytes: each resolution as 16.16 fixed point with its two units.
inline Bytes ResolutionData(uint32_t x, uint32_t y) {
  Bytes out;
  for (const uint32_t r : {x, y}) {
    PutBE(out, r, 4);
    PutBE(out, 1, 2);
    PutBE(out, 2, 2);
  }
  return out;
}

// An IIM dataset of record 2.
inline Bytes Dataset(uint8_t number, const std::string& text) {
  Bytes out = {0x1C, 2, number};
  PutBE(out, text.size(), 2);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

inline Bytes BytesOfText(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace vltest
