// Globally unique identifiers of classes, interfaces and type libraries, with their registry
// text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/types.h"

namespace vl::com {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};

  friend bool operator==(const Guid& a, const Guid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.data4[i] != b.data4[i]) return false;
    return true;
  }
};
static_assert(sizeof(Guid) == 16);

inline constexpr Guid kNullGuid{};

// Parses the braced form (hex digits in either case); the braces may be left out.
std::optional<Guid> ParseGuid(std::string_view text);
std::optional<Guid> ParseGuid(std::u16string_view text);
// Parses a literal that is known to be well formed; anything else is a programming error and
// throws std::invalid_argument.
Guid MakeGuid(std::string_view text);
// Braced, upper-case hexadecimal digits.
std::string GuidToString(const Guid& guid);
WideString GuidToWide(const Guid& guid);

}  // namespace vl::com
