// fuzz-links: velmora_net
// Address splitting and the request address rebuilt from the parts, on arbitrary text: every
// part that a split gives stays within its maximum, and what a request line would carry after
// the host holds no byte that may not stand there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/strings.h"
#include "platform/net/url.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const vl::WideString url = vl::Utf8ToWide(bytes);
  for (bool unescape : {false, true}) {
    vl::net::TURLParts parts;
    if (!vl::net::SplitURL(url, unescape, parts)) {
      Check(parts.Scheme.empty() && parts.Host.empty() && parts.URLPath.empty() && parts.Port == 0);
      continue;
    }
    Check(!parts.Scheme.empty() && parts.Scheme.size() <= vl::net::kMaxSchemeLength);
    Check(parts.Host.size() <= vl::net::kMaxHostLength && parts.URLPath.size() <= vl::net::kMaxURLPathLength &&
          parts.ExtraInfo.size() <= vl::net::kMaxExtraInfoLength);
    Check(parts.Port >= 0 && parts.Port <= 65535);
    const std::string request = vl::net::RequestURL(parts, unescape);
    if (request.empty()) continue;
    Check(request.starts_with("http://") || request.starts_with("https://"));
    const size_t target = request.find('/', request.find("://") + 3 + vl::WideToUtf8(parts.Host).size());
    Check(target != std::string::npos);
    for (size_t i = target; i < request.size(); ++i) {
      const uint8_t b = uint8_t(request[i]);
      Check(b > 0x20 && b < 0x7F && b != '"');
    }
  }
  for (char c : vl::net::FormURLEncode(bytes))
    Check(std::string_view("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!$'()*-.@_+%").find(c) !=
          std::string_view::npos);
  return 0;
}
