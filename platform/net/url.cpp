#include "platform/net/url.h"

#include <algorithm>
#include <optional>

#include "platform/core/strings.h"

namespace vl::net {

namespace {

constexpr size_t npos = WideString::npos;

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsEscape(std::u16string_view s, size_t i) {
  return i + 2 < s.size() && s[i] == u'%' && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0;
}

// %xx sequences decoded; each run of them is one byte sequence, read as UTF-8 or else as
// Windows-1252, so literal characters around a run are never reinterpreted.
WideString Unescape(std::u16string_view s) {
  WideString out;
  size_t i = 0;
  while (i < s.size()) {
    if (!IsEscape(s, i)) {
      out.push_back(s[i++]);
      continue;
    }
    std::string run;
    while (IsEscape(s, i)) {
      run.push_back(char(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      i += 3;
    }
    out += Utf8OrAnsiToWide(run);
  }
  return out;
}

bool IsSchemeText(std::u16string_view s) {
  if (s.empty() || s.size() > kMaxSchemeLength) return false;
  auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (!letter(s[0])) return false;
  for (char16_t c : s)
    if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') return false;
  return true;
}

int32_t DefaultPort(std::u16string_view scheme) {
  if (SameText(scheme, u"http")) return 80;
  if (SameText(scheme, u"https")) return 443;
  return 0;
}

// A port of 1 to 65535 written in decimal digits.
std::optional<int32_t> PortNumber(std::u16string_view s) {
  if (s.empty() || s.size() > 5) return std::nullopt;
  int32_t port = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return std::nullopt;
    port = port * 10 + (c - u'0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// Host and port of an authority without its user information.
bool SplitHostPort(std::u16string_view authority, TURLParts& p) {
  std::u16string_view portText;
  bool hasPort = false;
  if (!authority.empty() && authority[0] == u'[') {  // an IPv6 literal
    const size_t close = authority.find(u']');
    if (close == npos) return false;
    p.Host = WideString(authority.substr(0, close + 1));
    const std::u16string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != u':') return false;
      portText = rest.substr(1);
      hasPort = true;
    }
  } else {
    const size_t colon = authority.find(u':');
    p.Host = WideString(authority.substr(0, colon));
    if (colon != npos) {
      portText = authority.substr(colon + 1);
      hasPort = true;
    }
  }
  p.Port = DefaultPort(p.Scheme);
  if (hasPort && !portText.empty()) {
    const std::optional<int32_t> port = PortNumber(portText);
    if (!port) return false;
    p.Port = *port;
  }
  return true;
}

bool SplitParts(const WideString& text, bool unescape, TURLParts& p) {
  const size_t sep = text.find(u"://");
  p.Scheme = text.substr(0, sep);
  if (!IsSchemeText(p.Scheme)) return false;
  const size_t start = sep + 3;
  const size_t end = std::min(text.find_first_of(u"/?#", start), text.size());
  std::u16string_view authority = std::u16string_view(text).substr(start, end - start);
  const size_t at = authority.rfind(u'@');
  if (at != npos) {
    const std::u16string_view userInfo = authority.substr(0, at);
    const size_t colon = userInfo.find(u':');
    p.UserName = WideString(userInfo.substr(0, colon));
    if (colon != npos) p.Password = WideString(userInfo.substr(colon + 1));
    authority = authority.substr(at + 1);
  }
  if (!SplitHostPort(authority, p)) return false;
  const std::u16string_view rest = std::u16string_view(text).substr(end);
  const size_t extra = std::min(rest.find_first_of(u"?#"), rest.size());
  p.URLPath = WideString(rest.substr(0, extra));
  p.ExtraInfo = WideString(rest.substr(extra));
  if (unescape) {
    // Credentials are written escaped where they hold "@", ":" or "/"; they are sent as meant.
    p.UserName = Unescape(p.UserName);
    p.Password = Unescape(p.Password);
    p.URLPath = Unescape(p.URLPath);
    p.ExtraInfo = Unescape(p.ExtraInfo);
  }
  return p.Host.size() <= kMaxHostLength && p.UserName.size() <= kMaxUserNameLength &&
         p.Password.size() <= kMaxPasswordLength && p.URLPath.size() <= kMaxURLPathLength &&
         p.ExtraInfo.size() <= kMaxExtraInfoLength;
}

// Bytes that may not stand as they are in a request line, percent-encoded.
std::string EncodeTarget(std::u16string_view text, bool percentIsText, bool inPath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : WideToUtf8(text)) {
    const uint8_t b = uint8_t(ch);
    const bool encode = b <= 0x20 || b >= 0x7F || std::string_view("\"<>\\^`{|}").find(char(b)) != std::string_view::npos ||
                        (b == '%' && percentIsText) || (inPath && (b == '?' || b == '#'));
    if (encode) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += char(b);
    }
  }
  return out;
}

}  // namespace

bool SplitURL(const WideString& url, bool unescape, TURLParts& parts) {
  parts = TURLParts{};
  TURLParts p;
  if (!SplitParts(url.find(u"://") == npos ? u"http://" + url : url, unescape, p)) return false;
  parts = std::move(p);
  return true;
}

bool IsHTTPScheme(std::u16string_view scheme) { return SameText(scheme, u"http") || SameText(scheme, u"https"); }

std::string RequestURL(const TURLParts& parts, bool unescaped) {
  if (!IsHTTPScheme(parts.Scheme) || parts.Host.empty()) return {};
  const int32_t port = parts.Port > 0 ? parts.Port : DefaultPort(parts.Scheme);
  return LowerCaseA(WideToUtf8(parts.Scheme)) + "://" + WideToUtf8(parts.Host) + ":" +
         std::to_string(port) + EncodeTarget(parts.URLPath.empty() ? u"/" : parts.URLPath, unescaped, true) +
         EncodeTarget(parts.ExtraInfo, unescaped, false);
}

std::string FormURLEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char ch : bytes) {
    const uint8_t b = uint8_t(ch);
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                       std::string_view("!$'()*-.@_").find(char(b)) != std::string_view::npos;
    if (plain) {
      out += char(b);
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace vl::net
