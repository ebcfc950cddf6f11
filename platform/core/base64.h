// Base64 (RFC 4648 alphabet, "=" padding) as the component exchanges it with scripts: written in
// lines of 76 characters, each ended by CR LF, and read back whatever line breaks or blanks the
// text carries.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// A CR LF follows every 76 characters, so a text of exactly 76 x k characters ends with one and
// any other ends with its last group.
std::string EncodeBase64Lines(std::span<const uint8_t> bytes);
// The same written into a text of Base64LinesLength(bytes.size()) characters that the caller
// made; returns the end of what it wrote. Bytes encoded piece by piece, each piece but the last
// a whole number of lines (kBase64LineBytes x k), give the text of the whole.
inline constexpr size_t kBase64LineBytes = 57;
size_t Base64LinesLength(size_t bytes);
char16_t* EncodeBase64Lines(std::span<const uint8_t> bytes, char16_t* out);

// Characters outside the alphabet (line breaks, blanks, the padding) are skipped; bits left over
// after the last whole byte are dropped.
std::vector<uint8_t> DecodeBase64(std::string_view text);

}  // namespace vl
