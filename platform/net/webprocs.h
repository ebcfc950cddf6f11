// The HTTP routines the image classes and the scripting object share: fetching an address into
// a stream, and uploading a file with form fields as a multipart/form-data POST.
//
// There is no windowing toolkit here, so neither the error dialog after a response nor the
// password dialog of an upload exists: a request is sent once, and credentials stay as given.
// The NoDialog and ShowDialog arguments are kept so that callers state what they would allow.
#pragma once

#include <cstdint>
#include <exception>

#include "platform/core/streams.h"
#include "platform/core/string_list.h"
#include "platform/core/types.h"
#include "platform/net/http_client.h"
#include "platform/net/url.h"

namespace vl::net {

inline constexpr int32_t kMethodGet = 0;
inline constexpr int32_t kMethodPostForm = 1;

// Fetches an address into Response (emptied first, left at position 0): a GET (method 0), or a
// POST of Fields ("name=value" entries, form-URL-encoded in the ANSI code page; method 1). The
// address is split with SplitURL(Unescape); UserName and Password (never those inside the
// address) go to its origin as Basic after a 401; UserAgent is sent when not empty.
// ContentType is the last response's Content-Type value (empty when longer than 126
// characters), StatusCode its status (0 when none came). True exactly when the status is 200
// and the whole body arrived, within the cap on a decoded buffer. Any other answer leaves at
// most its first kMaxOtherBodyBytes in Response. The time-out is the longest silence, the
// request's deadline kDeadlineFactor times it. A CR, LF or NUL in the user agent raises
// ENetError. When the exchange did not end (no connection, no such host, a certificate that
// proves nothing, a time-out, an address that is no http or https address ...), Failure, when
// given, receives why: the HTTP library's text or ours, without credentials; it is emptied
// otherwise.
bool FetchURL(const WideString& URL, const WideString& UserName, const WideString& Password, const WideString& UserAgent,
              TMemoryStream& Response, WideString& ContentType, int32_t& StatusCode, int32_t TimeoutSeconds, bool NoDialog,
              int32_t Method, const TStringList* Fields, bool Unescape, WideString* Failure = nullptr);

// Who asks for an address, for FetchAddress: the credentials, the user agent and the time-out of
// FetchURL, and whether the address is unescaped when it is split.
struct TFetchRequest {
  WideString UserName;
  WideString Password;
  WideString UserAgent;
  int32_t TimeoutSeconds = 0;
  bool Unescape = false;
};

// What FetchAddress brought back.
struct TFetched {
  bool Ok = false;  // FetchURL's answer: status 200 and the whole body
  TMemoryStream Body;
  WideString ContentType;
  int32_t Status = 0;
  // Why no whole answer came, for the caller who reports it: FetchURL's Failure, or the text of
  // the error it raised.
  WideString Failure;
  // The error FetchURL raised, if it raised one; Foreign when it is none of the system's own (out
  // of memory, say), which the members never turned into their own message.
  std::exception_ptr Error;
  bool Foreign = false;

  void Rethrow() const {
    if (Error) std::rethrow_exception(Error);
  }
};

// A GET of `URL` by FetchURL (no dialog, no form) that raises nothing: every read of an image
// from an address goes through here, so that the cause of a failure is kept in one way for
// whoever reports it, and each caller decides what a failure means to it.
TFetched FetchAddress(const WideString& URL, const TFetchRequest& Request);

// The kind of an uploaded file, which gives its part's content type.
enum TFileType : int32_t {
  ftBMP = 0,
  ftGIF = 1,
  ftJPG = 2,
  ftPCX = 3,
  ftTIF = 4,
  ftPNG = 5,
  ftPSD = 6,
  ftWBMP = 7,
  ftPDF = 8,
  ftCSV = 9,
  ftOther = 10,
};

inline constexpr const char16_t* kBoundaryPrefix = u"---------------------------";  // 27 hyphens
inline constexpr const char16_t* kFixedBoundaryDigits = u"a27dd43b872682";

// The content type of a file extension ("." put in front when missing) from the system's
// mime.types, in any case; "application/octet-stream" for an extension of one character or
// fewer, or one the table does not know.
WideString GetMIMEType(const WideString& Extension);
// The boundary prefix followed by 14 lower-case hexadecimal digits from the system's random
// source.
WideString NewBoundary();

// Builds a multipart/form-data body into Body (emptied first, left at position 0): one part per
// "name=value" entry of Fields, then the file part when FileStream is not empty, then the
// closing delimiter. ContentTypeHeader is the request header line naming the boundary, random or
// the fixed one. Field names, FieldName and FileName with CR, LF or NUL raise ENetError; a
// double quote in them is sent as %22.
void BuildMultipartBody(TMemoryStream& Body, TStream& FileStream, WideString& ContentTypeHeader, const TStringList* Fields,
                        const WideString& FileName, const WideString& FieldName, TFileType FileType, bool RandomBoundary);

// Posts the body of BuildMultipartBody to URL, at most three times while the answer is 401. The
// user name and password inside the address take precedence over UserName and Password. True
// when the whole body went out and the final status is 200. StatusCode and ResponseText are
// those of the last response: its body up to its Content-Length (at most 51,200 bytes; 2,000
// when it gives none), read as UTF-8 or else as Windows-1252. A time-out of 0 seconds or less
// gets the default one; the attempts together have one request's deadline.
bool PostMultipart(const WideString& URL, const TStringList* Fields, TStream& FileStream, const WideString& FileName,
                   const WideString& FieldName, TFileType FileType, int32_t& StatusCode, WideString& ResponseText,
                   WideString& UserName, WideString& Password, bool ShowDialog, const WideString& UserAgent,
                   bool RandomBoundary, int32_t TimeoutSeconds);
// PostMultipart with a random boundary and the default time-out.
bool UploadFile(const WideString& URL, const TStringList* Fields, TStream& FileStream, const WideString& FileName,
                const WideString& FieldName, TFileType FileType, int32_t& StatusCode, WideString& ResponseText,
                WideString& UserName, WideString& Password, bool ShowDialog, const WideString& UserAgent);

namespace msg {
inline constexpr const char16_t* kLineBreakInName = u"A form field or file name must not contain line breaks.";
// FetchURL's Failure for an address it sends no request to.
inline constexpr const char16_t* kNoHttpAddress = u"the address is not an http or https address with a host";
}  // namespace msg

}  // namespace vl::net
