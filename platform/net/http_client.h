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
//   request's time-out, which is never unbounded, and the whole request (redirects and the
//   retry with credentials included) has a deadline of kDeadlineFactor time-outs, so a peer that
//   trickles a byte now and then holds the thread no longer than that;
// - the body of an answer of 200 is kept up to the request's cap; of any other answer only the
//   first kMaxOtherBodyBytes are kept, and reading stops there;
// - proxies come from the usual environment variables (http_proxy, https_proxy, no_proxy ...).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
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
// How much of an answer other than 200 (an error page, a redirect, a challenge) is kept: enough
// for any error text, and no more, however much the peer sends.
inline constexpr int64_t kMaxOtherBodyBytes = 51200;
// A request ends at the latest this many of its time-outs after it began (two minutes at the
// default): room for a connection, a redirect or a challenge and a body that keeps flowing,
// while a peer that trickles cannot hold the caller indefinitely. A caller that allows a longer
// silence allows a longer request in proportion.
inline constexpr int kDeadlineFactor = 4;

using Clock = std::chrono::steady_clock;

// The time-out a request with this setting gets (the default for 0 or less), and its deadline.
std::chrono::seconds RequestTimeout(int32_t timeoutSeconds);
std::chrono::seconds RequestDeadline(int32_t timeoutSeconds);

struct HttpRequest {
  std::string Method = "GET";
  std::string URL;                   // an absolute http:// or https:// address
  std::vector<std::string> Headers;  // "Name: value" lines
  TStream* Body = nullptr;           // sent whole from its start; nullptr sends none
  std::string UserName;              // credentials for the address's own origin
  std::string Password;
  int32_t TimeoutSeconds = kDefaultTimeoutSeconds;
  // When the request must have ended; unset (the clock's epoch), RequestDeadline after it starts.
  // Callers that send several requests for one task give them one deadline.
  Clock::time_point Deadline{};
  // The largest body an answer of 200 may bring: the cap on one decoded buffer.
  int64_t MaxResponseBytes = int64_t(MaxDecodedBytes());
  // A longer body is cut to MaxResponseBytes, and reading stops there, instead of failing the
  // request.
  bool TruncateResponse = false;
};

struct HttpResponse {
  int32_t Status = 0;          // of the last response; 0 when none came
  std::string ContentType;     // its Content-Type value, empty when absent
  int64_t ContentLength = -1;  // its Content-Length, -1 when absent
  bool BodySent = false;       // the whole request body went out
  bool Complete = false;       // the exchange ended without a transport or policy error
  // Why not, when not Complete: libcurl's own text or one of ours, without the user name and
  // password of any address it quotes, so that it may be shown.
  std::string Error;
};

// Sends the request and fills `body` (emptied first) with the last response's body. Unless the
// exchange is complete with status 200, the body keeps at most its first kMaxOtherBodyBytes and
// the memory of the rest is given back. A header line holding CR, LF or NUL raises ENetError
// before anything is sent; every other failure is reported in the result.
HttpResponse HttpSend(const HttpRequest& request, TMemoryStream& body);

// The text with the user name and password left out of every address it quotes:
// "http://user:secret@host/a" reads "http://host/a".
std::string WithoutCredentials(std::string_view text);

// The file of trusted certificates for HTTPS, for the whole process; empty means the system's
// trust store. Tests name the authority they made.
void SetCAFile(const std::string& path);

namespace msg {
inline constexpr const char16_t* kLineBreakInHeader = u"A request header must not contain line breaks.";
// HttpResponse::Error of the failures of our own limits.
inline constexpr const char* kResponseTooLarge = "the response is larger than a request may keep";
inline constexpr const char* kPeerSilent = "nothing arrived within the time-out";
inline constexpr const char* kDeadlinePassed = "the request did not end by its deadline";
}  // namespace msg

}  // namespace vl::net
