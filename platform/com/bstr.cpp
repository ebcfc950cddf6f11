#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/memory.h"

namespace vl::com {

namespace {
constexpr size_t kPrefix = sizeof(uint32_t);
// The byte count is a 32-bit field.
constexpr size_t kMaxChars = (UINT32_MAX - kPrefix - sizeof(char16_t)) / sizeof(char16_t);
}  // namespace

BSTR AllocBstrLength(size_t count) {
  if (count > kMaxChars) return nullptr;
  const size_t bytes = count * sizeof(char16_t);
  auto* block = static_cast<uint8_t*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
  if (!block) return nullptr;
  const uint32_t length = uint32_t(bytes);
  std::memcpy(block, &length, kPrefix);
  auto* chars = reinterpret_cast<char16_t*>(block + kPrefix);
  chars[count] = 0;
  // A long text made to be written whole (Base64Out of a large image) may be faulted in by huge
  // pages.
  AdviseHugePages(chars, bytes);
  return chars;
}

BSTR AllocBstr(std::u16string_view text) {
  BSTR chars = AllocBstrLength(text.size());
  if (chars && !text.empty()) std::memcpy(chars, text.data(), text.size() * sizeof(char16_t));
  return chars;
}

void FreeBstr(BSTR text) {
  if (text) std::free(reinterpret_cast<uint8_t*>(text) - kPrefix);
}

uint32_t BstrLength(const char16_t* text) {
  if (!text) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const uint8_t*>(text) - kPrefix, kPrefix);
  return bytes / sizeof(char16_t);
}

Bstr::Bstr(std::u16string_view text) : text_(AllocBstr(text)) {
  if (!text_) throw std::bad_alloc();
}

}  // namespace vl::com
