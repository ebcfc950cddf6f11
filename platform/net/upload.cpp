// Uploading a file with form fields as a multipart/form-data POST.
#include <algorithm>
#include <string>

#include "platform/core/strings.h"
#include "platform/net/webprocs.h"

namespace vl::net {

namespace {

constexpr int kUploadAttempts = 3;
// How much of the answer becomes the response text: its Content-Length up to the first (as much
// as the client keeps of any answer that is not the one asked for), the second when it gives none.
constexpr int64_t kMaxResponseText = kMaxOtherBodyBytes;
constexpr int64_t kResponseTextWithoutLength = 2000;

WideString ReplyText(const HttpResponse& r, const TMemoryStream& reply) {
  const int64_t wanted = r.ContentLength > 0 ? std::min(r.ContentLength, kMaxResponseText) : kResponseTextWithoutLength;
  const int64_t n = std::min(wanted, int64_t(reply.Bytes().size()));
  return Utf8OrAnsiToWide(std::string_view(reinterpret_cast<const char*>(reply.Memory()), size_t(n)));
}

}  // namespace

bool PostMultipart(const WideString& URL, const TStringList* Fields, TStream& FileStream, const WideString& FileName,
                   const WideString& FieldName, TFileType FileType, int32_t& StatusCode, WideString& ResponseText,
                   WideString& UserName, WideString& Password, [[maybe_unused]] bool ShowDialog,
                   const WideString& UserAgent, bool RandomBoundary, int32_t TimeoutSeconds) {
  StatusCode = 0;
  ResponseText.clear();
  FileStream.SetPosition(0);
  TURLParts parts;
  SplitURL(URL, true, parts);
  // Without a password dialog the credentials stay as given, unless the address names its own.
  const WideString& user = parts.UserName.empty() ? UserName : parts.UserName;
  const WideString& password = parts.Password.empty() ? Password : parts.Password;

  HttpRequest request;
  request.Method = "POST";
  request.URL = RequestURL(parts, true);
  if (request.URL.empty()) return false;
  TMemoryStream body;
  WideString contentTypeHeader;
  BuildMultipartBody(body, FileStream, contentTypeHeader, Fields, FileName, FieldName, FileType, RandomBoundary);
  request.Headers.push_back(WideToUtf8(contentTypeHeader));
  if (!UserAgent.empty()) request.Headers.push_back("User-Agent: " + WideToUtf8(UserAgent));
  request.Body = &body;
  request.UserName = WideToUtf8(user);
  request.Password = WideToUtf8(password);
  request.TimeoutSeconds = TimeoutSeconds;
  // The attempts are one request to the caller: they share one deadline.
  request.Deadline = Clock::now() + RequestDeadline(TimeoutSeconds);
  request.MaxResponseBytes = kMaxResponseText;
  request.TruncateResponse = true;

  TMemoryStream reply;
  HttpResponse r;
  for (int attempt = 0; attempt < kUploadAttempts; ++attempt) {
    r = HttpSend(request, reply);
    if (r.Status != 401) break;
  }
  StatusCode = r.Status;
  if (r.Status != 0) ResponseText = ReplyText(r, reply);
  return r.Complete && r.BodySent && r.Status == 200;
}

bool UploadFile(const WideString& URL, const TStringList* Fields, TStream& FileStream, const WideString& FileName,
                const WideString& FieldName, TFileType FileType, int32_t& StatusCode, WideString& ResponseText,
                WideString& UserName, WideString& Password, bool ShowDialog, const WideString& UserAgent) {
  // No time-out of its own: the default one bounds it.
  return PostMultipart(URL, Fields, FileStream, FileName, FieldName, FileType, StatusCode, ResponseText, UserName,
                       Password, ShowDialog, UserAgent, true, 0);
}

}  // namespace vl::net
