// The ASP object context: for each thread that serves a page, the hosting program supplies the
// intrinsic objects of the request (Response, Server) by name. Objects reach them anew on every
// call through the context of the calling thread, never keeping them between calls.
#pragma once

#include "platform/com/auto_object.h"
#include "platform/com/interfaces.h"

namespace vl::asp {

using com::BSTR;
using com::HRESULT;
using com::VARIANT;
using com::VARIANT_BOOL;

// The response of the current request.
class IResponse : public com::IDispatch {
 public:
  static constexpr com::Guid kIid{0x4DB9A352, 0xEEBE, 0x4F20, {0xB2, 0xA3, 0x90, 0x34, 0xF0, 0x1B, 0x34, 0x7C}};
  virtual HRESULT AddHeader(BSTR name, BSTR value) = 0;
  // A byte array (any lower bound).
  virtual HRESULT BinaryWrite(const VARIANT& data) = 0;
  // Text, converted to UTF-8.
  virtual HRESULT Write(const VARIANT& text) = 0;
  virtual HRESULT GetBuffer(VARIANT_BOOL* buffered) = 0;
  virtual HRESULT PutBuffer(VARIANT_BOOL buffered) = 0;
  virtual HRESULT Flush() = 0;
  virtual HRESULT GetIsClientConnected(VARIANT_BOOL* connected) = 0;
  virtual HRESULT GetContentType(BSTR* type) = 0;
  virtual HRESULT PutContentType(BSTR type) = 0;

 protected:
  ~IResponse() = default;
};

// The server services of the current request.
class IServer : public com::IDispatch {
 public:
  static constexpr com::Guid kIid{0x69DFEBC4, 0x487C, 0x4478, {0x82, 0xC4, 0x4E, 0xF2, 0x62, 0xAF, 0xFB, 0x53}};
  // The physical path of a path of the site.
  virtual HRESULT MapPath(BSTR path, BSTR* physical) = 0;
  virtual HRESULT CreateObject(BSTR progId, com::IDispatch** object) = 0;

 protected:
  ~IServer() = default;
};

class IObjectContext : public com::IUnknown {
 public:
  static constexpr com::Guid kIid{0x0B62365A, 0xBE02, 0x4901, {0xBF, 0xA2, 0x6E, 0x1B, 0x56, 0x48, 0x1E, 0x33}};
  // The intrinsic object of that name ("Response", "Server"), referenced for the caller;
  // E_INVALIDARG for a name the context does not supply.
  virtual HRESULT GetProperty(const char16_t* name, com::IUnknown** value) = 0;

 protected:
  ~IObjectContext() = default;
};

inline constexpr const char16_t* kNoObjectContext =
    u"There is no ASP object context on this thread; the member can only run inside an ASP page.";

// The current thread's Response and Server; raise EOleSysError (CONTEXT_E_NOCONTEXT) when the
// thread serves no page or its context lacks the object.
com::ComPtr<IResponse> CurrentResponse();
com::ComPtr<IServer> CurrentServer();

// Sets the thread's object context for its lifetime (the hosting program's side).
class ScopedObjectContext {
 public:
  explicit ScopedObjectContext(IObjectContext* context);
  ~ScopedObjectContext();
  ScopedObjectContext(const ScopedObjectContext&) = delete;
  ScopedObjectContext& operator=(const ScopedObjectContext&) = delete;
};

// An automation object that reaches the intrinsic objects of the ASP request it serves.
class TASPMTSObject : public com::TAutoObject {
 protected:
  using TAutoObject::TAutoObject;
  com::ComPtr<IResponse> Response() const { return CurrentResponse(); }
  com::ComPtr<IServer> Server() const { return CurrentServer(); }
};

}  // namespace vl::asp
