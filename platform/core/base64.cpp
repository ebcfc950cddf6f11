/*
 * Encodes bytes as Base64 in CR LF-terminated lines of 76 characters, as narrow or 16-bit text,
 * and decodes such text back into bytes. Encoding uses tables built at compile time: each 12-bit
 * half of a three-byte group maps to a ready pair of characters, so a group takes two lookups and
 * two copies, and only a line's last partial group is padded with "=". Decoding uses a 256-entry
 * reverse table and rebuilds bytes from a running bit accumulator.
 */
#include "platform/core/base64.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vl {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineLength = 76;

// Every character outside the alphabet stays -1, including "=", CR, LF and blanks, and
// DecodeBase64 skips any -1 entry.
constexpr std::array<int8_t, 256> DecodeTable() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[uint8_t(kAlphabet[i])] = int8_t(i);
  return table;
}
constexpr std::array<int8_t, 256> kDecode = DecodeTable();

}  // namespace

namespace {

// The two characters of every 12 bits: a group of three bytes takes two looks.
struct CharPairs {
  char pair[4096][2];
};
constexpr CharPairs MakeCharPairs() {
  CharPairs t{};
  for (int v = 0; v < 4096; ++v) {
    t.pair[v][0] = kAlphabet[v >> 6];
    t.pair[v][1] = kAlphabet[v & 63];
  }
  return t;
}
constexpr CharPairs kPairs = MakeCharPairs();

// The same pairs as the text's own units, stored four bytes at a time.
struct WidePairs {
  char16_t pair[4096][2];
};
constexpr WidePairs MakeWidePairs() {
  WidePairs t{};
  for (int v = 0; v < 4096; ++v) {
    t.pair[v][0] = char16_t(kPairs.pair[v][0]);
    t.pair[v][1] = char16_t(kPairs.pair[v][1]);
  }
  return t;
}
constexpr WidePairs kWidePairs = MakeWidePairs();

template <class Char>
const Char* PairOf(uint32_t v) {
  if constexpr (sizeof(Char) == 1)
    return kPairs.pair[v];
  else
    return kWidePairs.pair[v];
}

// One line, or the last part of one: the groups of `bytes`, padded, then CR LF when it is whole.
template <class Char>
Char* EncodeLine(const uint8_t* bytes, size_t n, Char* out) {
  // Only a full 57-byte line gets CR LF, so a shorter last piece ends with its final group.
  const bool whole = n == kBase64LineBytes;
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    // Example: bytes 0x4D 0x61 0x6E give v = 0x4D616E, so v >> 12 = 0x4D6 selects the first pair
    // and v & 4095 = 0x16E the second.
    const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    std::memcpy(out, PairOf<Char>(v >> 12), 2 * sizeof(Char));
    std::memcpy(out + 2, PairOf<Char>(v & 4095), 2 * sizeof(Char));
    out += 4;
  }
  // One leftover byte gives two characters and "==", and two give three characters and "=". Since
  // 57 is a multiple of 3, only the final piece can have leftovers.
  if (const size_t rest = n - i) {
    const uint32_t v = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
    out[0] = Char(kAlphabet[v >> 18]);
    out[1] = Char(kAlphabet[(v >> 12) & 63]);
    out[2] = Char(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    out[3] = Char('=');
    out += 4;
  }
  if (whole) {
    out[0] = Char('\r');
    out[1] = Char('\n');
    out += 2;
  }
  return out;
}

template <class Char>
Char* EncodeLines(std::span<const uint8_t> bytes, Char* out) {
  // Line breaks are counted from the start of this span, so a piece that is not a whole number of
  // lines would shift the breaks of the pieces after it.
  for (size_t at = 0; at < bytes.size(); at += kBase64LineBytes)
    out = EncodeLine(bytes.data() + at, std::min(kBase64LineBytes, bytes.size() - at), out);
  return out;
}

}  // namespace

// 57 bytes make the 76 characters of a line.
static_assert(kBase64LineBytes / 3 * 4 == kLineLength);

// Example: 100 bytes give (102 / 3) x 4 = 136 characters plus 2 for the one whole line, 138 in
// all. Exactly 57 bytes give 76 + 2, and 0 bytes give 0.
size_t Base64LinesLength(size_t bytes) {
  const size_t lines = bytes / kBase64LineBytes;
  return (bytes + 2) / 3 * 4 + lines * 2;
}

std::string EncodeBase64Lines(std::span<const uint8_t> bytes) {
  std::string out(Base64LinesLength(bytes.size()), '\0');
  EncodeLines(bytes, out.data());
  return out;
}

char16_t* EncodeBase64Lines(std::span<const uint8_t> bytes, char16_t* out) { return EncodeLines(bytes, out); }

std::vector<uint8_t> DecodeBase64(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const int8_t v = kDecode[uint8_t(c)];
    if (v < 0) continue;
    // Masking after each byte keeps fewer than 8 bits pending, so the accumulator never holds more
    // than 13 bits.
    bits = (bits << 6) | uint32_t(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // Example: four characters make 24 bits and three bytes. Two characters make 12 bits, giving
      // one byte, and the 4 bits left over are dropped.
      out.push_back(uint8_t(bits >> count));
      bits &= (1u << count) - 1;
    }
  }
  return out;
}

}  // namespace vl
