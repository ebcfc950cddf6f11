/*
 * Exposes a script page's Response, Server and Request objects and the object context that hands
 * them out, with each object's members dispatched through a table built once and registered as a
 * type of the host library. HostResponse collects headers and body, then either streams to
 * standard output (a CGI header block first) or writes into a file committed only when Finish
 * reports success. Header, type and status setters work only until the first flush fixes the
 * headers. Each COM entry point wraps its Do method in Guard, so a thrown error becomes the call's
 * HRESULT and error object. HostServer maps site paths under its root and creates objects by
 * ProgID, and HostRequest decodes query string values.
 */
#include "host/asp_host.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/shown_name.h"
#include "platform/com/activation.h"
#include "platform/com/errors.h"
#include "platform/com/member_table.h"
#include "platform/com/typelib.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"

namespace vl::host {

namespace {

using com::HRESULT;

// Texts of the errors thrown by the Do methods; Guard passes each one on as the message of the
// error object.
constexpr const char16_t* kHeadersSent = u"The HTTP headers are already written to the client browser.";
constexpr const char16_t* kLineBreakInHeader = u"A header name or value must not contain a line break.";
constexpr const char16_t* kBadHeaderName =
    u"A header name is one or more letters, digits or characters of !#$%&'*+-.^_`|~, and nothing else.";
constexpr const char16_t* kControlInHeader = u"A header value must not contain a control character other than a tab.";
constexpr const char16_t* kNotBytes = u"BinaryWrite takes an array of bytes.";
constexpr const char16_t* kLeavesRoot = u"The path must not lead out of the site's root folder.";
constexpr const char16_t* kBadStatus = u"A status is three digits, a blank and a reason (\"404 Not Found\").";

// Interface id of the Request type, used both for its dispatch table and for its entry in the host
// library.
constexpr com::Guid kRequestIid{0x1D159F20, 0x7886, 0x4321, {0xAC, 0x97, 0xC7, 0x21, 0x8C, 0x3C, 0x85, 0xD3}};

// Built on first call: the lambda fills a function-local static table and the reference to it is
// cached, so every later call returns the same table. The numbers given here are the members'
// dispatch ids.
const com::DispatchTable& ResponseTable() {
  static const com::DispatchTable& table = []() -> const com::DispatchTable& {
    static com::DispatchTable t(asp::IResponse::kIid, u"Response");
    com::MemberTable<HostResponse> m(t);
    m.Method(u"AddHeader", 1, &HostResponse::DoAddHeader, {u"Name", u"Value"});
    m.Method(u"BinaryWrite", 2, &HostResponse::DoBinaryWrite, {u"Data"});
    m.Property(u"Buffer", 3, &HostResponse::DoGetBuffer, &HostResponse::DoPutBuffer);
    m.Method(u"Flush", 4, &HostResponse::DoFlush);
    m.Get(u"IsClientConnected", 5, &HostResponse::DoIsClientConnected);
    m.Method(u"Write", 6, &HostResponse::DoWrite, {u"Text"});
    m.Property(u"ContentType", 7, &HostResponse::DoGetContentType, &HostResponse::DoPutContentType);
    m.Property(u"Status", 8, &HostResponse::DoGetStatus, &HostResponse::DoPutStatus);
    return t;
  }();
  return table;
}

const com::DispatchTable& ServerTable() {
  static const com::DispatchTable& table = []() -> const com::DispatchTable& {
    static com::DispatchTable t(asp::IServer::kIid, u"Server");
    com::MemberTable<HostServer> m(t);
    m.Method(u"MapPath", 1, &HostServer::DoMapPath, {u"Path"});
    m.Method(u"CreateObject", 2, &HostServer::DoCreateObject, {u"ProgID"});
    return t;
  }();
  return table;
}

const com::DispatchTable& RequestTable() {
  static const com::DispatchTable& table = []() -> const com::DispatchTable& {
    static com::DispatchTable t(kRequestIid, u"Request");
    com::MemberTable<HostRequest> m(t);
    m.Method(u"QueryString", 1, &HostRequest::QueryString, {u"Name"});
    return t;
  }();
  return table;
}

// Each type points at the same table its object is built from, so a type found here by iid agrees
// with the object's own dispatch. Calling the table functions here also builds any table that no
// object has built yet.
com::TypeLibrary& HostLibrary() {
  static com::TypeLibrary library(
      com::LibraryDef{com::MakeGuid("{80EAF6C2-90B2-4C62-8854-C57635838B19}"), 1, 0, 0x409, u"VelmoraHost",
                      u"Velmora script host"},
      [] {
        std::vector<com::TypeDef> types(3);
        types[0].guid = asp::IResponse::kIid;
        types[0].name = u"IResponse";
        types[0].members = &ResponseTable();
        types[1].guid = asp::IServer::kIid;
        types[1].name = u"IServer";
        types[1].members = &ServerTable();
        types[2].guid = kRequestIid;
        types[2].name = u"IRequest";
        types[2].members = &RequestTable();
        return types;
      }());
  return library;
}

// Runs the body of an interface call: a failure becomes the call's result and error object.
template <class F>
HRESULT Guard(const com::Guid& iid, const char16_t* source, F body) {
  try {
    body();
    return com::S_OK;
  } catch (const com::EOleSysError& e) {
    return com::ReportFailure(iid, source, e.ErrorCode(), e.Message(), nullptr);
  } catch (const Exception& e) {
    return com::ReportFailure(iid, source, com::E_FAIL, e.Message(), nullptr);
  } catch (const std::exception& e) {
    return com::ReportFailure(iid, source, com::E_FAIL, Utf8ToWide(e.what()), nullptr);
  }
}

bool HasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

// A header's name as HTTP has it, a token: anything else (a blank, a colon, a letter beyond ASCII)
// makes a line that a web server refuses, or reads as another header than the page meant.
bool IsHeaderName(std::u16string_view s) {
  constexpr std::u16string_view kMarks = u"!#$%&'*+-.^_`|~";
  return !s.empty() && std::all_of(s.begin(), s.end(), [&](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           kMarks.find(c) != std::u16string_view::npos;
  });
}

// A control character in a header value, where HTTP allows the tab alone: a web server that meets
// one (a NUL, say) answers the page's visitor with an error of its own.
bool HasControl(std::u16string_view s) {
  // DEL (0x7F) counts as a control character along with 0x00 to 0x1F, and the tab (0x09) alone
  // passes.
  return std::any_of(s.begin(), s.end(), [](char16_t c) { return (c < 0x20 && c != u'\t') || c == 0x7F; });
}

// Gives the value of one hexadecimal digit of either case, or -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A name or value of a query string: "+" is a blank and "%XX" a byte of its UTF-8 text; a "%"
// without two hexadecimal digits stays as it is.
WideString DecodeQueryPart(std::string_view part) {
  std::string bytes;
  for (size_t i = 0; i < part.size(); ++i) {
    if (part[i] == '+') {
      bytes += ' ';
    } else if (part[i] == '%' && i + 2 < part.size() && HexDigit(part[i + 1]) >= 0 && HexDigit(part[i + 2]) >= 0) {
      bytes += char(HexDigit(part[i + 1]) * 16 + HexDigit(part[i + 2]));
      // Skips the two digits here, and the loop's ++i then moves past the second.
      i += 2;
    } else {
      bytes += part[i];
    }
  }
  // Decoding as UTF-8 only after every escape is joined means a character spread over several %XX
  // escapes comes out whole.
  return Utf8ToWide(bytes);
}

}  // namespace

// ---- Response -----------------------------------------------------------------------------

HostResponse::HostResponse(OutputSettings settings)
    : TAutoDualObject(ResponseTable(), HostLibrary().Find(asp::IResponse::kIid)), settings_(std::move(settings)) {}

HostResponse* HostResponse::Create(OutputSettings settings) { return new HostResponse(std::move(settings)); }

void HostResponse::DoAddHeader(const WideString& name, const WideString& value) {
  // A header is refused once the first flush has fixed the headers.
  if (headersSent_) throw com::EOleSysError(com::E_FAIL, kHeadersSent);
  // A line break would let the value start headers of its own.
  if (HasLineBreak(name) || HasLineBreak(value)) throw com::EOleSysError(com::E_INVALIDARG, kLineBreakInHeader);
  if (!IsHeaderName(name)) throw com::EOleSysError(com::E_INVALIDARG, kBadHeaderName);
  if (HasControl(value)) throw com::EOleSysError(com::E_INVALIDARG, kControlInHeader);
  // Pairs are kept as UTF-8 in call order, and a repeated name adds a second header line instead
  // of replacing the first.
  headers_.emplace_back(U8(name), U8(value));
}

void HostResponse::DoBinaryWrite(const com::VariantRef& data) {
  std::span<const uint8_t> bytes;
  if (!com::VariantBytes(data.value, bytes)) throw com::EOleSysError(com::DISP_E_TYPEMISMATCH, kNotBytes);
  Append(bytes.data(), bytes.size());
}

void HostResponse::DoWrite(const WideString& text) {
  const std::string bytes = U8(text);
  Append(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Turning buffering on only sets the flag, so nothing is sent until Flush or Finish.
void HostResponse::DoPutBuffer(bool buffered) {
  buffer_ = buffered;
  // What the page wrote so far goes out now. The headers wait for the body's first byte, so that a
  // page may turn buffering off and then set its type and status.
  if (!buffer_ && (!body_.empty() || outWritten_)) DoFlush();
}

void HostResponse::DoPutContentType(const WideString& type) {
  if (headersSent_) throw com::EOleSysError(com::E_FAIL, kHeadersSent);
  if (HasLineBreak(type)) throw com::EOleSysError(com::E_INVALIDARG, kLineBreakInHeader);
  if (HasControl(type)) throw com::EOleSysError(com::E_INVALIDARG, kControlInHeader);
  contentType_ = type;
}

void HostResponse::DoPutStatus(const WideString& status) {
  if (headersSent_) throw com::EOleSysError(com::E_FAIL, kHeadersSent);
  // Example: "404 Not Found" passes, but "404 " fails because at least one character of reason
  // must follow the blank.
  const bool wellFormed = status.size() > 4 && status[3] == u' ' && !HasControl(status) &&
                          std::all_of(status.begin(), status.begin() + 3, [](char16_t c) { return c >= u'0' && c <= u'9'; });
  if (!wellFormed) throw com::EOleSysError(com::E_INVALIDARG, kBadStatus);
  status_ = status;
}

// The writer is created on first use from the configured path, converted from UTF-8.
TFileWriter& HostResponse::OutFile() {
  if (!outFile_) outFile_ = std::make_unique<TFileWriter>(Utf8ToWide(settings_.outFile));
  return *outFile_;
}

// Output goes to the file or to the in-memory body. outWritten_ records that any non-empty write
// reached the file, which DoPutBuffer checks. When unbuffered, each write is followed by a flush,
// which in file mode only fixes the headers.
void HostResponse::Append(const uint8_t* data, size_t size) {
  if (IntoFile()) {
    if (size) OutFile().Write(std::span(data, size));
    outWritten_ = outWritten_ || size;
    if (!buffer_ && outWritten_) DoFlush();
    return;
  }
  body_.Append(data, size);
  if (!buffer_ && !body_.empty()) DoFlush();
}

bool HostResponse::Emit(std::span<const uint8_t> bytes) {
  size_t done = 0;
  // Writes until every byte is out or the output fails. An EINTR retries, and once connected_ is
  // false every later Emit writes nothing and returns false.
  while (done < bytes.size() && connected_) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      connected_ = false;  // the reader went away (EPIPE) or the output failed
      break;
    }
    done += size_t(n);
  }
  return connected_;
}

bool HostResponse::Emit(const std::string& bytes) {
  return Emit(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void HostResponse::DoFlush() {
  // Captured before the flag is set, so the CGI header block goes out on the first flush only.
  const bool headersNow = !headersSent_;
  // From here on the headers are fixed, wherever the output goes: a page tried from a shell
  // meets the same refusals as under a web server.
  headersSent_ = true;
  // A run into a file replaces it whole at the end.
  if (IntoFile()) return;
  // Without CGI no header block is written, only the body, and the status travels as a CGI
  // "Status:" line.
  if (settings_.cgi && headersNow) {
    std::string head = "Status: " + U8(status_) + "\r\nContent-Type: " + U8(contentType_) + "\r\n";
    for (const auto& [name, value] : headers_) head += name + ": " + value + "\r\n";
    head += "\r\n";
    Emit(head);
  }
  // Each drained piece goes through Emit, whose result is handed back to Drain.
  body_.Drain([this](std::span<const uint8_t> piece) { return Emit(piece); });
}

// On success a file run is committed and its writer released, and any other run flushes what
// remains. On failure the file writer is dropped without a commit.
void HostResponse::Finish(bool failed) {
  if (!failed) {
    if (IntoFile()) {
      OutFile().Commit();
      outFile_.reset();
      return;
    }
    DoFlush();
    return;
  }
  outFile_.reset();  // the target stays as it was
  // The generic 500 answer replaces the buffered body only while no header has gone out yet.
  if (settings_.cgi && !headersSent_) {
    headersSent_ = true;
    body_.Clear();
    Emit("Status: 500 Internal Server Error\r\nContent-Type: text/plain\r\n\r\nThe script failed.\r\n");
  } else if (settings_.outFile.empty()) {
    DoFlush();
  }
}

// The BSTRs are copied into WideStrings before the checks in DoAddHeader run.
HRESULT HostResponse::AddHeader(com::BSTR name, com::BSTR value) {
  return Guard(asp::IResponse::kIid, u"Response",
               [&] { DoAddHeader(WideString(com::BstrView(name)), WideString(com::BstrView(value))); });
}

HRESULT HostResponse::BinaryWrite(const com::VARIANT& data) {
  return Guard(asp::IResponse::kIid, u"Response", [&] {
    std::span<const uint8_t> bytes;
    if (!com::VariantBytes(data, bytes)) throw com::EOleSysError(com::DISP_E_TYPEMISMATCH, kNotBytes);
    Append(bytes.data(), bytes.size());
  });
}

HRESULT HostResponse::Write(const com::VARIANT& text) {
  return Guard(asp::IResponse::kIid, u"Response", [&] {
    WideString s;
    com::OleCheck(com::VariantToString(text, s));
    DoWrite(s);
  });
}

HRESULT HostResponse::GetBuffer(com::VARIANT_BOOL* buffered) {
  // The getters run outside Guard and return E_POINTER for a null out pointer.
  if (!buffered) return com::E_POINTER;
  *buffered = buffer_ ? com::VARIANT_TRUE : com::VARIANT_FALSE;
  return com::S_OK;
}

HRESULT HostResponse::PutBuffer(com::VARIANT_BOOL buffered) {
  return Guard(asp::IResponse::kIid, u"Response", [&] { DoPutBuffer(buffered != 0); });
}

HRESULT HostResponse::Flush() {
  return Guard(asp::IResponse::kIid, u"Response", [&] { DoFlush(); });
}

HRESULT HostResponse::GetIsClientConnected(com::VARIANT_BOOL* connected) {
  if (!connected) return com::E_POINTER;
  *connected = connected_ ? com::VARIANT_TRUE : com::VARIANT_FALSE;
  return com::S_OK;
}

HRESULT HostResponse::GetContentType(com::BSTR* type) {
  if (!type) return com::E_POINTER;
  *type = com::AllocBstr(contentType_);
  // A null from AllocBstr is reported as E_OUTOFMEMORY.
  return *type ? com::S_OK : com::E_OUTOFMEMORY;
}

HRESULT HostResponse::PutContentType(com::BSTR type) {
  return Guard(asp::IResponse::kIid, u"Response", [&] { DoPutContentType(WideString(com::BstrView(type))); });
}

// ---- Server -------------------------------------------------------------------------------

HostServer::HostServer(std::string root, std::string scriptFolder)
    : TAutoDualObject(ServerTable(), HostLibrary().Find(asp::IServer::kIid)),
      root_(std::move(root)),
      scriptFolder_(std::move(scriptFolder)) {}

HostServer* HostServer::Create(std::string root, std::string scriptFolder) {
  return new HostServer(std::move(root), std::move(scriptFolder));
}

// Backslashes become slashes, and a relative path is taken from the script folder. Example: root
// "/var/www/", folder "/pages", path "../img/a.png" gives "/var/www/img/a.png". An empty result
// means the path climbed above the root.
std::string MapSitePath(const std::string& root, const std::string& scriptFolder, const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  const std::string virtualPath = !p.empty() && p[0] == '/' ? p : scriptFolder + "/" + p;
  std::vector<std::string> parts;
  size_t start = 0;
  // Uses <= so the part after the final slash is read too, and start = end + 1 then steps past the
  // end.
  while (start <= virtualPath.size()) {
    const size_t end = std::min(virtualPath.find('/', start), virtualPath.size());
    const std::string part = virtualPath.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return {};
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = root;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  // When the root is "/", no second slash is added before the first part.
  for (const std::string& part : parts) out += (out == "/" ? "" : "/") + part;
  return out;
}

WideString HostServer::DoMapPath(const WideString& path) const {
  const std::string mapped = MapSitePath(root_, scriptFolder_, U8(path));
  if (mapped.empty()) throw com::EOleSysError(com::E_INVALIDARG, kLeavesRoot);
  return Utf8ToWide(mapped);
}

com::ComPtr<com::IDispatch> HostServer::DoCreateObject(const WideString& progId) const {
  com::Guid clsid;
  std::string detail;
  // detail collects extra text from either step for the error message.
  HRESULT hr = com::ClsidFromProgId(progId, clsid, &detail);
  com::ComPtr<com::IDispatch> object;
  if (com::Succeeded(hr)) hr = com::CreateInstance(clsid, com::IDispatch::kIid, object.outVoid(), &detail);
  if (com::Failed(hr)) {
    WideString text = u"Server.CreateObject failed for \"" + ShownName(progId) + u"\": " + com::ResultText(hr);
    if (!detail.empty()) text += u" (" + Utf8ToWide(detail) + u")";
    throw com::EOleSysError(hr, text);
  }
  return object;
}

HRESULT HostServer::MapPath(com::BSTR path, com::BSTR* physical) {
  if (!physical) return com::E_POINTER;
  *physical = nullptr;
  return Guard(asp::IServer::kIid, u"Server", [&] {
    *physical = com::AllocBstr(DoMapPath(WideString(com::BstrView(path))));
    // bad_alloc derives from std::exception, so Guard reports it as E_FAIL with its text.
    if (!*physical) throw std::bad_alloc();
  });
}

HRESULT HostServer::CreateObject(com::BSTR progId, com::IDispatch** object) {
  if (!object) return com::E_POINTER;
  *object = nullptr;
  return Guard(asp::IServer::kIid, u"Server",
               [&] { *object = DoCreateObject(WideString(com::BstrView(progId))).detach(); });
}

// ---- Request ------------------------------------------------------------------------------

HostRequest::HostRequest(std::string query)
    : TAutoObject(RequestTable(), HostLibrary().Find(kRequestIid)), query_(std::move(query)) {}

HostRequest* HostRequest::Create(std::string query) { return new HostRequest(std::move(query)); }

// With no name, the raw query is returned. Otherwise every pair whose decoded name matches by
// SameText adds its decoded value, joined by ", ". Example: "a=1&b=2&a=3" with name "a" gives "1,
// 3". A pair without "=" adds an empty value, empty pairs from "&&" are skipped, and no match
// gives an empty string.
WideString HostRequest::QueryString(const std::optional<WideString>& name) const {
  if (!name) return Utf8ToWide(query_);
  WideString values;
  bool found = false;
  size_t start = 0;
  while (start <= query_.size()) {
    const size_t end = std::min(query_.find('&', start), query_.size());
    const std::string_view pair = std::string_view(query_).substr(start, end - start);
    const size_t equals = std::min(pair.find('='), pair.size());
    if (!pair.empty() && SameText(DecodeQueryPart(pair.substr(0, equals)), *name)) {
      if (found) values += u", ";
      values += DecodeQueryPart(pair.substr(std::min(equals + 1, pair.size())));
      found = true;
    }
    start = end + 1;
  }
  return values;
}

// ---- Object context -----------------------------------------------------------------------

HRESULT HostContext::QueryInterface(const com::Guid& iid, void** out) {
  if (!out) return com::E_POINTER;
  // Only IUnknown and IObjectContext are answered, both with the same pointer.
  if (iid == com::IUnknown::kIid || iid == asp::IObjectContext::kIid) {
    *out = static_cast<asp::IObjectContext*>(this);
    return com::S_OK;
  }
  *out = nullptr;
  return com::E_NOINTERFACE;
}

// The name is matched by SameText against Response and Server. The object is AddRef'd before it is
// handed out. Any other name, or an object that is not set, gives E_INVALIDARG.
HRESULT HostContext::GetProperty(const char16_t* name, com::IUnknown** value) {
  if (!value || !name) return com::E_POINTER;
  *value = nullptr;
  const std::u16string_view n(name);
  com::IUnknown* p = nullptr;
  if (SameText(n, u"Response"))
    p = response_.get();
  else if (SameText(n, u"Server"))
    p = server_.get();
  if (!p) return com::E_INVALIDARG;
  p->AddRef();
  *value = p;
  return com::S_OK;
}

}  // namespace vl::host
