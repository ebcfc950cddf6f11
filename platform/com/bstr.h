// Length-prefixed UTF-16 strings as they cross the object interfaces: a 32-bit byte count sits
// just before the first character and a terminating zero follows the last. A null string is an
// empty string. The memory comes from malloc, so any module of the process may free it.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/core/types.h"

namespace vl::com {

using BSTR = char16_t*;

// A new string with the given text, or nullptr when memory runs out.
BSTR AllocBstr(std::u16string_view text);
// A new string of `chars` characters for the caller to write (only its terminator is set), or
// nullptr when memory runs out.
BSTR AllocBstrLength(size_t chars);
void FreeBstr(BSTR text);
uint32_t BstrLength(const char16_t* text);  // characters; 0 for nullptr
inline std::u16string_view BstrView(const char16_t* text) { return {text ? text : u"", BstrLength(text)}; }

// Owns one string.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text);
  // Takes over a string.
  static Bstr Adopt(BSTR text) {
    Bstr b;
    b.text_ = text;
    return b;
  }
  ~Bstr() { FreeBstr(text_); }
  Bstr(Bstr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  Bstr& operator=(Bstr&& other) noexcept {
    if (this != &other) {
      FreeBstr(text_);
      text_ = std::exchange(other.text_, nullptr);
    }
    return *this;
  }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;

  BSTR get() const { return text_; }
  BSTR* out() {  // for an out parameter: frees the old text first
    FreeBstr(std::exchange(text_, nullptr));
    return &text_;
  }
  BSTR release() { return std::exchange(text_, nullptr); }
  std::u16string_view view() const { return BstrView(text_); }
  WideString str() const { return WideString(view()); }

 private:
  BSTR text_ = nullptr;
};

}  // namespace vl::com
