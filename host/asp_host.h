// The intrinsic objects the host supplies to a script and, through the object context, to the
// objects the script creates: Response (the output of the run) and Server (MapPath and
// CreateObject). Request (the query string of the run) is the script's alone.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/response_body.h"
#include "platform/asp/object_context.h"
#include "platform/com/auto_object.h"
#include "platform/com/member_table.h"
#include "platform/core/file_writer.h"

namespace vl::host {

// Where a run writes its output.
struct OutputSettings {
  bool cgi = false;         // a CGI response (status line and headers first) on standard output
  std::string outFile;      // from a shell: the body goes to this file when set, else to stdout
};

// The response of the run. The status and headers go out with the first byte of the body that
// leaves (at once when Buffer is false, else at Flush or at the end of the run), or at a Flush;
// after that, setting them fails with the text ASP pages know.
class HostResponse final : public com::TAutoDualObject<asp::IResponse> {
 public:
  static HostResponse* Create(OutputSettings settings);

  com::HRESULT AddHeader(com::BSTR name, com::BSTR value) override;
  com::HRESULT BinaryWrite(const com::VARIANT& data) override;
  com::HRESULT Write(const com::VARIANT& text) override;
  com::HRESULT GetBuffer(com::VARIANT_BOOL* buffered) override;
  com::HRESULT PutBuffer(com::VARIANT_BOOL buffered) override;
  com::HRESULT Flush() override;
  com::HRESULT GetIsClientConnected(com::VARIANT_BOOL* connected) override;
  com::HRESULT GetContentType(com::BSTR* type) override;
  com::HRESULT PutContentType(com::BSTR type) override;

  // The script's side (through the member table); these raise on failure.
  void DoAddHeader(const WideString& name, const WideString& value);
  void DoBinaryWrite(const com::VariantRef& data);
  void DoWrite(const WideString& text);
  bool DoGetBuffer() const { return buffer_; }
  void DoPutBuffer(bool buffered);
  void DoFlush();
  bool DoIsClientConnected() const { return connected_; }
  WideString DoGetContentType() const { return contentType_; }
  void DoPutContentType(const WideString& type);
  // The status line of a CGI response, "200 OK" unless the script sets another ("404 Not Found").
  WideString DoGetStatus() const { return status_; }
  void DoPutStatus(const WideString& status);

  // Ends the run: sends what is left. With a failure of the script, a CGI run whose headers are
  // not out yet answers "500 Internal Server Error" instead; a run from a shell writes no file.
  void Finish(bool failed);

 private:
  explicit HostResponse(OutputSettings settings);
  void Append(const uint8_t* data, size_t size);
  // A run into a file (--out): the body goes into the file's writer as it comes, and the file
  // replaces its target when the run has succeeded.
  bool IntoFile() const { return !settings_.cgi && !settings_.outFile.empty(); }
  TFileWriter& OutFile();
  // Writes to standard output while the reader is there; false once it is gone.
  bool Emit(std::span<const uint8_t> bytes);
  bool Emit(const std::string& bytes);

  OutputSettings settings_;
  std::vector<std::pair<std::string, std::string>> headers_;
  WideString contentType_ = u"text/html";
  WideString status_ = u"200 OK";
  ResponseBody body_;
  std::unique_ptr<TFileWriter> outFile_;
  bool outWritten_ = false;
  bool buffer_ = true;
  bool headersSent_ = false;
  bool connected_ = true;
};

class HostServer final : public com::TAutoDualObject<asp::IServer> {
 public:
  // root: the folder paths of the site start from; scriptFolder: the virtual folder of the script
  // below the root ("/" or "/dir/").
  static HostServer* Create(std::string root, std::string scriptFolder);

  com::HRESULT MapPath(com::BSTR path, com::BSTR* physical) override;
  com::HRESULT CreateObject(com::BSTR progId, com::IDispatch** object) override;

  WideString DoMapPath(const WideString& path) const;
  com::ComPtr<com::IDispatch> DoCreateObject(const WideString& progId) const;

 private:
  HostServer(std::string root, std::string scriptFolder);
  std::string root_;
  std::string scriptFolder_;
};

// The request a run answers: the query string of the address (QUERY_STRING), as a page's
// scripts read it with Request.QueryString.
class HostRequest final : public com::TAutoObject {
 public:
  static HostRequest* Create(std::string query);

  // The decoded values of the name (its case ignored), joined by ", " when it comes more than once,
  // empty when it does not come; without a name, the whole query string as it arrived.
  WideString QueryString(const std::optional<WideString>& name) const;

 private:
  explicit HostRequest(std::string query);
  std::string query_;
};

// Supplies Response and Server to the objects of the thread.
class HostContext final : public asp::IObjectContext {
 public:
  HostContext(asp::IResponse* response, asp::IServer* server) : response_(response), server_(server) {}
  com::HRESULT QueryInterface(const com::Guid& iid, void** out) override;
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  com::HRESULT GetProperty(const char16_t* name, com::IUnknown** value) override;

 private:
  com::ComPtr<asp::IResponse> response_;
  com::ComPtr<asp::IServer> server_;
};

// The physical path of a site path: "/a/b" from the root, "a/b" from the script's virtual
// folder; "." and ".." are resolved and may not climb above the root (the result is then
// empty). Backslashes count as slashes.
std::string MapSitePath(const std::string& root, const std::string& scriptFolder, const std::string& path);

}  // namespace vl::host
