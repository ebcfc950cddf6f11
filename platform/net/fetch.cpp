// Fetching an address into a stream: the GET of the input road (and the form POST beside it).
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "platform/net/webprocs.h"

namespace vl::net {

namespace {

// Content-Type values longer than this read as empty, as the system's header buffer has room
// for no more.
constexpr size_t kMaxContentTypeLength = 126;

// "name=value" entries, each side in the ANSI code page and form-URL-encoded, joined by "&".
std::string FormBody(const TStringList& fields) {
  std::string body;
  for (const WideString& entry : fields) {
    const size_t eq = entry.find(u'=');
    const WideString name = entry.substr(0, eq);
    const WideString value = eq == WideString::npos ? WideString() : entry.substr(eq + 1);
    if (!body.empty()) body += '&';
    body += FormURLEncode(WideToAnsi(name)) + "=" + FormURLEncode(WideToAnsi(value));
  }
  return body;
}

}  // namespace

bool FetchURL(const WideString& URL, const WideString& UserName, const WideString& Password, const WideString& UserAgent,
              TMemoryStream& Response, WideString& ContentType, int32_t& StatusCode, int32_t TimeoutSeconds,
              [[maybe_unused]] bool NoDialog, int32_t Method, const TStringList* Fields, bool Unescape,
              WideString* Failure) {
  ContentType.clear();
  StatusCode = 0;
  Response.Clear();
  if (Failure) Failure->clear();

  HttpRequest request;
  if (!UserAgent.empty()) request.Headers.push_back("User-Agent: " + WideToUtf8(UserAgent));
  TMemoryStream form;
  if (Method == kMethodPostForm) {
    request.Method = "POST";
    request.Headers.push_back("Content-Type: application/x-www-form-urlencoded");
    if (Fields) {
      const std::string body = FormBody(*Fields);
      form.WriteBuffer(body.data(), int64_t(body.size()));
    }
    request.Body = &form;
  }
  // A failed split leaves every part empty, and an address without a host is no request.
  TURLParts parts;
  SplitURL(URL, Unescape, parts);
  request.URL = RequestURL(parts, Unescape);
  if (request.URL.empty()) {
    if (Failure) *Failure = msg::kNoHttpAddress;
    return false;
  }
  request.UserName = WideToUtf8(UserName);
  request.Password = WideToUtf8(Password);
  request.TimeoutSeconds = TimeoutSeconds;

  const HttpResponse r = HttpSend(request, Response);
  Response.SetPosition(0);
  if (r.ContentType.size() <= kMaxContentTypeLength) ContentType = AnsiToWide(r.ContentType);
  StatusCode = r.Status;
  if (Failure && !r.Complete) *Failure = Utf8ToWide(r.Error);
  return r.Complete && r.Status == 200;
}

TFetched FetchAddress(const WideString& URL, const TFetchRequest& Request) {
  TFetched f;
  try {
    f.Ok = FetchURL(URL, Request.UserName, Request.Password, Request.UserAgent, f.Body, f.ContentType, f.Status,
                    Request.TimeoutSeconds, false, kMethodGet, nullptr, Request.Unescape, &f.Failure);
  } catch (const Exception& e) {
    f.Ok = false;
    f.Failure = e.Message();
    f.Error = std::current_exception();
  } catch (...) {
    f.Ok = false;
    f.Error = std::current_exception();
    f.Foreign = true;
  }
  return f;
}

}  // namespace vl::net
