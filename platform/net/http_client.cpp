#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <mutex>
#include <string_view>

#include "platform/core/memory.h"
#include "platform/core/strings.h"

namespace vl::net {

namespace {

std::mutex gCAMutex;
std::string gCAFile;

std::string CAFile() {
  std::lock_guard<std::mutex> lock(gCAMutex);
  return gCAFile;
}

void EnsureCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using CurlURL = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;
using CurlMulti = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;

// Scheme, host and port of an address, read by curl's own parser so that what is compared is
// what is contacted.
struct Origin {
  std::string Scheme, Host, Port;
  bool operator==(const Origin&) const = default;
};

bool OriginOf(const std::string& url, Origin& origin) {
  CurlURL u(curl_url(), curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  auto part = [&](CURLUPart which, unsigned flags, std::string& out) {
    char* text = nullptr;
    if (curl_url_get(u.get(), which, &text, flags) != CURLUE_OK) return false;
    out = LowerCaseA(text);
    curl_free(text);
    return true;
  };
  return part(CURLUPART_SCHEME, 0, origin.Scheme) && part(CURLUPART_HOST, 0, origin.Host) &&
         part(CURLUPART_PORT, CURLU_DEFAULT_PORT, origin.Port);
}

// True when a WWW-Authenticate value offers the Basic scheme among its challenges.
bool OffersBasic(std::string_view value) {
  const std::string text = LowerCaseA(value);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string_view piece = std::string_view(text).substr(start, end - start);
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    if (piece == "basic" || piece.starts_with("basic ")) return true;
    start = end + 1;
  }
  return false;
}

// What the callbacks of one exchange share.
struct Transfer {
  CURL* Handle = nullptr;
  TStream* Body = nullptr;
  TMemoryStream* Out = nullptr;
  int64_t Limit = 0;
  bool Truncate = false;
  bool Reserved = false;    // room for the body has been set aside
  bool OverLimit = false;   // an answer of 200 larger than Limit
  bool Cut = false;         // reading stopped once what is kept was complete
  bool BasicOffered = false;
  // The silence is counted from the moment the connection stands (before that the connect
  // time-out rules) to the last byte that went out or came in.
  bool Connected = false;
  Clock::time_point LastActivity{};
  Clock::duration Silence{};
  Clock::time_point Deadline{};
};

void Heard(Transfer& t) { t.LastActivity = Clock::now(); }

size_t OnReadBody(char* buffer, size_t size, size_t count, void* data) {
  auto* t = static_cast<Transfer*>(data);
  Heard(*t);
  try {
    const int64_t n = t->Body->Read(buffer, int64_t(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
  } catch (...) {
    return CURL_READFUNC_ABORT;
  }
}

int OnSeekBody(void* data, curl_off_t offset, int origin) {
  if (origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  try {
    static_cast<Transfer*>(data)->Body->SetPosition(offset);
    return CURL_SEEKFUNC_OK;
  } catch (...) {
    return CURL_SEEKFUNC_FAIL;
  }
}

int OnConnected(void* data, char*, char*, int, int) {
  auto* t = static_cast<Transfer*>(data);
  t->Connected = true;
  Heard(*t);
  return CURL_PREREQFUNC_OK;
}

// The answer's Content-Length, -1 when it gives none.
int64_t ClaimedLength(const Transfer& t) {
  curl_off_t length = -1;
  if (curl_easy_getinfo(t.Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return -1;
  return int64_t(length);
}

// Room for the whole body before its first byte: a buffer of hundreds of megabytes that grows
// step by step is copied as it grows, and holds its old and new block at once. Room not yet
// written costs address space only. Where even that is short the buffer grows as it goes.
void ReserveBody(Transfer& t, int64_t cap) {
  const int64_t claimed = ClaimedLength(t);
  const int64_t room = claimed >= 0 ? std::min(claimed, cap) : cap;
  try {
    ReserveLarge(t.Out->Bytes(), size_t(room));
  } catch (const std::bad_alloc&) {
  }
}

size_t OnWriteBody(char* bytes, size_t size, size_t count, void* data) {
  auto* t = static_cast<Transfer*>(data);
  const size_t n = size * count;
  Heard(*t);
  try {
    long status = 0;
    curl_easy_getinfo(t->Handle, CURLINFO_RESPONSE_CODE, &status);
    const bool wanted = status == 200;
    const int64_t cap = wanted ? t->Limit : std::min(t->Limit, kMaxOtherBodyBytes);
    const bool cut = t->Truncate || !wanted;
    if (!t->Reserved) {
      t->Reserved = true;
      if (!cut && ClaimedLength(*t) > cap) {
        t->OverLimit = true;  // refused before a byte of it is kept
        return 0;
      }
      ReserveBody(*t, cap);
    }
    const int64_t room = cap - t->Out->Size();
    if (int64_t(n) <= room) {
      t->Out->WriteBuffer(bytes, int64_t(n));
      return n;
    }
    if (!cut) {
      t->OverLimit = true;
      return 0;  // ends the transfer with a write error
    }
    if (room > 0) t->Out->WriteBuffer(bytes, room);
    t->Cut = true;
    return 0;  // ends the transfer: the rest is not wanted
  } catch (...) {
    return 0;
  }
}

size_t OnHeaderLine(char* bytes, size_t size, size_t count, void* data) {
  auto* t = static_cast<Transfer*>(data);
  Heard(*t);
  const std::string_view line(bytes, size * count);
  constexpr std::string_view kChallenge = "www-authenticate:";
  if (line.starts_with("HTTP/")) {
    t->BasicOffered = false;  // a new response begins
  } else if (line.size() > kChallenge.size() && LowerCaseA(line.substr(0, kChallenge.size())) == kChallenge) {
    if (OffersBasic(line.substr(kChallenge.size()))) t->BasicOffered = true;
  }
  return size * count;
}

enum class Stop { None, Silence, Deadline };

// Runs one transfer to its end, or stops it when nothing has gone out or come in for the
// silence allowed, or at the deadline. curl's own low-speed check averages over its window and
// fires late; this one counts from the last byte.
CURLcode RunTransfer(CURL* c, Transfer& t, Stop& stop) {
  CurlMulti multi(curl_multi_init(), curl_multi_cleanup);
  if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode code = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (const CURLMsg* m = curl_multi_info_read(multi.get(), &left))
        if (m->msg == CURLMSG_DONE) code = m->data.result;
      break;
    }
    const Clock::time_point now = Clock::now();
    Clock::time_point until = t.Deadline;
    if (t.Connected) until = std::min(until, t.LastActivity + t.Silence);
    if (now >= until) {
      stop = now >= t.Deadline ? Stop::Deadline : Stop::Silence;
      code = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    const int64_t wait = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    curl_multi_poll(multi.get(), nullptr, 0, int(std::min<int64_t>(wait, 1000)), nullptr);
  }
  curl_multi_remove_handle(multi.get(), c);
  return code;
}

}  // namespace

std::string WithoutCredentials(std::string_view text) {
  std::string out(text);
  for (size_t at = out.find("://"); at != std::string::npos; at = out.find("://", at + 3)) {
    // The authority runs to the path, query, fragment or the end of the quoted address; its
    // user information, when it has one, to its last "@".
    const size_t start = at + 3;
    const size_t end = std::min(out.find_first_of("/?#\\ \t\r\n\"'<>", start), out.size());
    const size_t userinfo = out.find_last_of('@', end - 1);
    if (userinfo != std::string::npos && userinfo >= start && userinfo < end) out.erase(start, userinfo + 1 - start);
  }
  return out;
}

namespace {

// One request and its response, redirects not followed.
struct Hop {
  CURLcode Code = CURLE_OK;
  int32_t Status = 0;
  std::string ContentType;
  int64_t ContentLength = -1;
  std::string Location;
  bool BodySent = false;
  std::string Error;
};

struct HopPlan {
  const std::string* URL;
  const std::string* Method;
  bool SendBody;
  bool WithCredentials;
};

void SetCommonOptions(CURL* c, const HttpRequest& request, curl_slist* headers, char* errorText) {
  const long timeout = long(RequestTimeout(request.TimeoutSeconds).count());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string ca = CAFile();
  if (!ca.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());  // copied by curl
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  // The receive (and send) time-out is RunTransfer's.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
}

// What the hop's answer said: status, content type and length, the address it redirects to.
void ReadAnswer(CURL* c, Hop& hop) {
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  hop.Status = int32_t(status);
  char* contentType = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) hop.ContentType = contentType;
  curl_off_t length = -1;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) hop.ContentLength = length;
  char* location = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) hop.Location = location;
}

Hop PerformHop(const HttpRequest& request, const HopPlan& plan, curl_slist* headers, Transfer& t) {
  Hop hop;
  CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    hop.Code = CURLE_FAILED_INIT;
    hop.Error = "the HTTP library could not start a request";
    return hop;
  }
  CURL* c = curl.get();
  char errorText[CURL_ERROR_SIZE] = "";
  SetCommonOptions(c, request, headers, errorText);
  curl_easy_setopt(c, CURLOPT_URL, plan.URL->c_str());
  t.Out->Clear();
  t.Handle = c;
  t.Reserved = t.OverLimit = t.Cut = t.BasicOffered = t.Connected = false;
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWriteBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, OnConnected);
  curl_easy_setopt(c, CURLOPT_PREREQDATA, &t);
  int64_t bodySize = 0;
  if (plan.SendBody) {
    t.Body->SetPosition(0);
    bodySize = t.Body->Size();
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, OnReadBody);
    curl_easy_setopt(c, CURLOPT_READDATA, &t);
    curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, OnSeekBody);
    curl_easy_setopt(c, CURLOPT_SEEKDATA, &t);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bodySize));
    if (*plan.Method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, plan.Method->c_str());
  } else if (*plan.Method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, plan.Method->c_str());
  }
  if (plan.WithCredentials) {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    curl_easy_setopt(c, CURLOPT_USERNAME, request.UserName.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, request.Password.c_str());
  }

  Stop stop = Stop::None;
  hop.Code = RunTransfer(c, t, stop);
  if (hop.Code == CURLE_WRITE_ERROR && t.Cut) hop.Code = CURLE_OK;
  ReadAnswer(c, hop);
  curl_off_t uploaded = 0;
  curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &uploaded);
  hop.BodySent = plan.SendBody && uploaded == bodySize;
  if (hop.Code != CURLE_OK) {
    if (t.OverLimit)
      hop.Error = msg::kResponseTooLarge;
    else if (stop == Stop::Deadline)
      hop.Error = msg::kDeadlinePassed;
    else if (stop == Stop::Silence)
      hop.Error = msg::kPeerSilent;
    else
      hop.Error = WithoutCredentials(errorText[0] ? errorText : curl_easy_strerror(hop.Code));
  }
  return hop;
}

bool IsRedirect(int32_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}


// The request and its redirects, each hop with credentials after a challenge from the request's
// own origin.
HttpResponse Exchange(const HttpRequest& request, curl_slist* headers, Transfer& t) {
  Origin owner;
  const bool ownerKnown = OriginOf(request.URL, owner);
  HttpResponse r;
  std::string url = request.URL;
  std::string method = request.Method;
  bool sendBody = request.Body != nullptr;
  for (int redirects = 0;; ++redirects) {
    Origin here;
    const bool hereKnown = OriginOf(url, here);
    Hop hop = PerformHop(request, {&url, &method, sendBody, false}, headers, t);
    if (hop.Code == CURLE_OK && hop.Status == 401 && t.BasicOffered && !request.UserName.empty() && ownerKnown &&
        hereKnown && here == owner)
      hop = PerformHop(request, {&url, &method, sendBody, true}, headers, t);
    r.Status = hop.Status;
    r.ContentType = hop.ContentType;
    r.ContentLength = hop.ContentLength;
    if (sendBody) r.BodySent = hop.BodySent;
    if (hop.Code != CURLE_OK) {
      r.Error = hop.Error;
      return r;
    }
    if (!IsRedirect(hop.Status) || hop.Location.empty()) {
      r.Complete = true;
      return r;
    }
    Origin next;
    if (redirects == kMaxRedirects) {
      r.Error = "too many redirects";
      return r;
    }
    if (!OriginOf(hop.Location, next) || (next.Scheme != "http" && next.Scheme != "https")) {
      r.Error = "a redirect to an address that is neither http nor https";
      return r;
    }
    if (here.Scheme == "https" && next.Scheme == "http") {
      r.Error = "a redirect from HTTPS to HTTP is refused";
      return r;
    }
    if ((hop.Status == 301 || hop.Status == 302 || hop.Status == 303) && method != "GET" && method != "HEAD") {
      method = "GET";
      sendBody = false;
    }
    url = hop.Location;
  }
}

// A body that is not the answer asked for keeps its head, for an error text, and gives back
// the rest; room set aside and not filled is given back too (copying what is kept costs no more
// than the room freed).
void ReleaseSpare(TMemoryStream& body, bool wanted) {
  std::vector<uint8_t>& bytes = body.Bytes();
  if (!wanted && int64_t(bytes.size()) > kMaxOtherBodyBytes) {
    std::vector<uint8_t>(bytes.begin(), bytes.begin() + kMaxOtherBodyBytes).swap(bytes);
  } else if (bytes.capacity() / 2 > bytes.size()) {
    bytes.shrink_to_fit();
  }
}

}  // namespace

std::chrono::seconds RequestTimeout(int32_t timeoutSeconds) {
  return std::chrono::seconds(timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds);
}

std::chrono::seconds RequestDeadline(int32_t timeoutSeconds) { return RequestTimeout(timeoutSeconds) * kDeadlineFactor; }

HttpResponse HttpSend(const HttpRequest& request, TMemoryStream& body) {
  for (const std::string& line : request.Headers)
    enforce<ENetError>(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
                       msg::kLineBreakInHeader);
  EnsureCurl();
  body.Clear();

  CurlList headers(nullptr, curl_slist_free_all);
  auto addHeader = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown) throw EOutOfMemory(vl::msg::kOutOfMemory);
    headers.release();
    headers.reset(grown);
  };
  for (const std::string& line : request.Headers) addHeader(line);
  // Bodies go out at once: no waiting for a "100 Continue" that older servers never send.
  if (request.Body) addHeader("Expect:");

  Transfer t;
  t.Body = request.Body;
  t.Out = &body;
  t.Limit = request.MaxResponseBytes;
  t.Truncate = request.TruncateResponse;
  t.Silence = RequestTimeout(request.TimeoutSeconds);
  t.Deadline = request.Deadline != Clock::time_point{} ? request.Deadline
                                                        : Clock::now() + RequestDeadline(request.TimeoutSeconds);
  const HttpResponse r = Exchange(request, headers.get(), t);
  ReleaseSpare(body, r.Complete && r.Status == 200);
  return r;
}

void SetCAFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(gCAMutex);
  gCAFile = path;
}

}  // namespace vl::net
