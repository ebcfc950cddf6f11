// HTTP and HTTPS requests over libcurl, one connection per request, on the caller's thread.
//
// What every request gets, whatever its caller asks:
// - certificates, host names and dates are verified, against the system's trust store (or the
//   file SetCAFile names);
// - redirects are followed up to kMaxRedirects, never from HTTPS to HTTP, and only to http and
//   https addresses; 301, 302 and 303 turn a POST into a GET without body, as browsers do;
// - credentials go only to the scheme, host and port of the request's own address, and only as
//   Basic after a 401 from there that offers Basic; they are never written anywhere else;
// - the connect time-out and the longest silence while sending or receiving are both the
//   request's time-out, which is never unbounded;
// - proxies come from the usual environment variables (http_proxy, https_proxy, no_proxy ...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"

namespace vl::net {

VL_DECLARE_EXCEPTION(ENetError, Exception)

// The time-out a request gets when its caller gives none (0 or less).
inline constexpr int32_t kDefaultTimeoutSeconds = 30;
inline constexpr int kMaxRedirects = 10;

struct HttpRequest {
  std::string Method = "GET";
  std::string URL;                   // an absolute http:// or https:// address
  std::vector<std::string> Headers;  // "Name: value" lines
  TStream* Body = nullptr;           // sent whole from its start; nullptr sends none
  std::string UserName;              // credentials for the address's own origin
  std::string Password;
  int32_t TimeoutSeconds = kDefaultTimeoutSeconds;
  // The largest body a response may bring: the cap on one decoded buffer.
  int64_t MaxResponseBytes = int64_t(MaxDecodedBytes());
  // A longer body is cut to MaxResponseBytes instead of failing the request.
  bool TruncateResponse = false;
};

struct HttpResponse {
  int32_t Status = 0;          // of the last response; 0 when none came
  std::string ContentType;     // its Content-Type value, empty when absent
  int64_t ContentLength = -1;  // its Content-Length, -1 when absent
  bool BodySent = false;       // the whole request body went out
  bool Complete = false;       // the exchange ended without a transport or policy error
  std::string Error;           // why not, when not Complete
};

// Sends the request and fills `body` (emptied first) with the last response's body. A header
// line holding CR, LF or NUL raises ENetError before anything is sent; every other failure is
// reported in the result.
HttpResponse HttpSend(const HttpRequest& request, TMemoryStream& body);

// The file of trusted certificates for HTTPS, for the whole process; empty means the system's
// trust store. Tests name the authority they made.
void SetCAFile(const std::string& path);

namespace msg {
inline constexpr const char16_t* kLineBreakInHeader = u"A request header must not contain line breaks.";
}  // namespace msg

}  // namespace vl::net
