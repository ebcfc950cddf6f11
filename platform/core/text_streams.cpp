#include "platform/core/text_streams.h"

#include <string_view>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// Exactly count bytes from the source's position (none for a count of 0 or less); EReadError
// when fewer remain.
std::vector<uint8_t> TakeBytes(TStream& source, int64_t count) {
  if (count <= 0) return {};
  return ReadStreamBytes(source, count);
}

std::string_view AsText(const std::vector<uint8_t>& bytes, size_t from = 0) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()) + from, bytes.size() - from);
}

bool StartsWith(const std::vector<uint8_t>& b, std::initializer_list<uint8_t> mark) {
  if (b.size() < mark.size()) return false;
  size_t i = 0;
  for (uint8_t m : mark)
    if (b[i++] != m) return false;
  return true;
}

WideString Utf16Text(const std::vector<uint8_t>& b, size_t from, bool bigEndian) {
  WideString out;
  out.reserve((b.size() - from) / 2);
  for (size_t i = from; i + 1 < b.size(); i += 2)
    out.push_back(bigEndian ? char16_t((b[i] << 8) | b[i + 1]) : char16_t(b[i] | (b[i + 1] << 8)));
  return out;
}

}  // namespace

void WriteTextToStream(TStream& stream, const WideString& text) {
  const std::string utf8 = WideToUtf8(text);
  stream.WriteBuffer(utf8.data(), int64_t(utf8.size()));
}

WideString ReadTextFromStream(TStream& stream) {
  const std::vector<uint8_t> bytes = TakeBytes(stream, stream.Size() - stream.Position());
  if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) return Utf8ToWide(AsText(bytes, 3));
  if (StartsWith(bytes, {0xFF, 0xFE})) return Utf16Text(bytes, 2, false);
  if (StartsWith(bytes, {0xFE, 0xFF})) return Utf16Text(bytes, 2, true);
  return Utf8ToWide(AsText(bytes));
}

WideString ReadUTF8OrAnsiText(TStream& source, int64_t count) {
  return Utf8OrAnsiToWide(AsText(TakeBytes(source, count)));
}

std::string ReadAnsiTextA(TStream& source, int64_t count) {
  // Windows-1252 maps every byte to a character and back (its five holes map to themselves), so
  // the round trip through text gives the bytes unchanged.
  const std::vector<uint8_t> bytes = TakeBytes(source, count);
  return std::string(AsText(bytes));
}

}  // namespace vl
