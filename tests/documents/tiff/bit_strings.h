// Bit strings written as text ("0011 0101 ..."; blanks ignored) turned into bytes, most
// significant bit first, the last byte padded with zeros: coded data written by hand from the
// code tables of the standards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vltest {

inline std::vector<uint8_t> Bits(const std::string& text) {
  std::vector<uint8_t> out;
  int n = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= uint8_t(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

// Codes of the given widths packed most significant bit first.
inline std::vector<uint8_t> PackCodes(const std::vector<std::pair<uint32_t, int>>& codes) {
  std::string bits;
  for (const auto& [code, width] : codes)
    for (int b = width - 1; b >= 0; --b) bits += (code >> b) & 1 ? '1' : '0';
  return Bits(bits);
}

}  // namespace vltest
