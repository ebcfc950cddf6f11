// Addresses: splitting an address into its parts, and the encodings an HTTP request needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/types.h"

namespace vl::net {

// The parts of an address. ExtraInfo is the query and the fragment, with their "?" and "#".
struct TURLParts {
  WideString Scheme;
  WideString Host;
  WideString UserName;
  WideString Password;
  WideString URLPath;
  WideString ExtraInfo;
  int32_t Port = 0;
};

// Longest part SplitURL accepts, in UTF-16 code units: a longer one makes the split fail.
inline constexpr size_t kMaxSchemeLength = 32;
inline constexpr size_t kMaxHostLength = 256;
inline constexpr size_t kMaxUserNameLength = 128;
inline constexpr size_t kMaxPasswordLength = 128;
inline constexpr size_t kMaxURLPathLength = 2048;
inline constexpr size_t kMaxExtraInfoLength = 2048;

// Splits an address into its parts; "http://" is put in front of an address without "://".
// With unescape, %xx sequences of the user name, password, path and extra information are
// decoded (the bytes read as UTF-8, or as Windows-1252 when they are not). The port is the address's own, else
// 80 for http and 443 for https (any case), else 0. False when the address cannot be split
// (no scheme, a bad port, a part longer than its maximum): every part is then left empty.
bool SplitURL(const WideString& url, bool unescape, TURLParts& parts);

// True when the scheme is http or https, in any case.
bool IsHTTPScheme(std::u16string_view scheme);

// The address an HTTP request is sent to, rebuilt from its parts: lower-case scheme, host,
// port, then path ("/" when empty) and extra information with every byte that may not stand in
// a request line percent-encoded (spaces, controls, non-ASCII ...). After an unescaping split a
// "%" is text and is encoded too; otherwise "%xx" sequences pass as they are. The user name and
// password of the parts are left out. Empty when the scheme is no HTTP scheme or the host is
// empty.
std::string RequestURL(const TURLParts& parts, bool unescaped);

// Form URL encoding of 8-bit text: letters, digits and ! $ ' ( ) * - . @ _ stay, a space
// becomes "+", every other byte "%" and two lower-case hexadecimal digits.
std::string FormURLEncode(std::string_view bytes);

}  // namespace vl::net
