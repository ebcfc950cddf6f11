// RMETA payloads for the tests, laid out byte by byte as the parser reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rmetatest {

using Bytes = std::vector<uint8_t>;

// An RMETA payload with the entries given: the 16-bit values most significant first under "II".
inline Bytes Payload(const std::string& mark, const std::vector<std::string>& entries, uint16_t h = 6) {
  const bool bigEndian = mark == "II";
  auto u16 = [&](Bytes& b, uint16_t v) {
    b.push_back(uint8_t(bigEndian ? v >> 8 : v));
    b.push_back(uint8_t(bigEndian ? v : v >> 8));
  };
  Bytes b = {'R', 'M', 'E', 'T', 'A', 0};
  b.insert(b.end(), mark.begin(), mark.end());
  b.insert(b.end(), 7, 0);
  u16(b, h);
  b.push_back(5);
  for (char c : std::string("ASCII")) b.push_back(uint8_t(c));
  b.insert(b.end(), h >= 6 ? h - 6u : 0u, 0);
  for (const std::string& e : entries) {
    u16(b, 0x1234);
    b.push_back(uint8_t(e.size() + 1));
    b.insert(b.end(), e.begin(), e.end());
  }
  u16(b, 0);
  b.push_back(0);
  return b;
}

}  // namespace rmetatest
