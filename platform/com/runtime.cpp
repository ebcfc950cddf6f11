/*
 * Keeps each thread's error object and object context in thread-local slots and publishes the
 * functions that manage them as one ComRuntime table. The public functions never call those local
 * functions directly: they go through Runtime(). On its first call Runtime() looks up
 * VelmoraComRuntime among the process's global symbols and uses the table that returns, falling
 * back to this module's own. Every module that finds the same exported table therefore shares one
 * slot per thread. Error objects are ErrorObject instances, created holding one reference for the
 * creator.
 */
#include "platform/com/runtime.h"

#include <dlfcn.h>

#include <atomic>
#include <new>

namespace vl::com {

namespace {

// The count starts at one, owned by whoever called CreateErrorInfo; the Release that brings it to
// zero deletes the object.
class ErrorObject final : public IErrorInfo {
 public:
  ErrorObject(const Guid& iid, WideString source, WideString description, uint32_t helpContext)
      : iid_(iid), source_(std::move(source)), description_(std::move(description)), helpContext_(helpContext) {}

  HRESULT QueryInterface(const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IUnknown::kIid || iid == IErrorInfo::kIid) {
      *out = static_cast<IErrorInfo*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    const uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT GetGUID(Guid* iid) override {
    if (!iid) return E_POINTER;
    *iid = iid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return Copy(source_, source); }
  HRESULT GetDescription(BSTR* description) override { return Copy(description_, description); }
  // No help file is kept, so this is always an empty string.
  HRESULT GetHelpFile(BSTR* helpFile) override { return Copy(u"", helpFile); }
  HRESULT GetHelpContext(uint32_t* helpContext) override {
    if (!helpContext) return E_POINTER;
    *helpContext = helpContext_;
    return S_OK;
  }

 private:
  static HRESULT Copy(std::u16string_view text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = AllocBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  std::atomic<uint32_t> refs_{1};
  Guid iid_;
  WideString source_;
  WideString description_;
  uint32_t helpContext_;
};

// Holds one reference for the thread and drops it when the thread ends.
struct ThreadSlot {
  IUnknown* p = nullptr;
  // The thread's reference is dropped when the thread-local slot is destroyed at thread exit.
  ~ThreadSlot() { Set(nullptr); }
  // AddRef comes before Release so that setting the object already held keeps it alive, rather
  // than freeing it before it is stored again.
  void Set(IUnknown* next) {
    if (next) next->AddRef();
    if (p) p->Release();
    p = next;
  }
};

thread_local ThreadSlot tErrorInfo;
thread_local ThreadSlot tObjectContext;

HRESULT LocalSetErrorInfo(IErrorInfo* info) {
  tErrorInfo.Set(info);
  return S_OK;
}

HRESULT LocalGetErrorInfo(IErrorInfo** info) {
  if (!info) return E_POINTER;
  *info = static_cast<IErrorInfo*>(tErrorInfo.p);
  tErrorInfo.p = nullptr;  // the reference passes to the caller
  // The slot is now empty, so a second call returns S_FALSE with nullptr.
  return *info ? S_OK : S_FALSE;
}

HRESULT LocalCreateErrorInfo(const Guid* iid, const char16_t* source, uint32_t sourceLength,
                             const char16_t* description, uint32_t descriptionLength, uint32_t helpContext,
                             IErrorInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  // A null iid stands for kNullGuid. Running out of memory leaves *info null and returns
  // E_OUTOFMEMORY.
  try {
    *info = new ErrorObject(iid ? *iid : kNullGuid, WideString(source ? source : u"", sourceLength),
                            WideString(description ? description : u"", descriptionLength), helpContext);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT LocalSetObjectContext(IUnknown* context) {
  tObjectContext.Set(context);
  return S_OK;
}

HRESULT LocalGetObjectContext(IUnknown** context) {
  if (!context) return E_POINTER;
  *context = tObjectContext.p;
  // Unlike the error object, the context stays in the slot, and the caller gets a reference of its
  // own.
  if (*context) (*context)->AddRef();
  return *context ? S_OK : S_FALSE;
}

const ComRuntime kLocalRuntime{sizeof(ComRuntime), LocalSetErrorInfo, LocalGetErrorInfo, LocalCreateErrorInfo,
                               LocalSetObjectContext, LocalGetObjectContext};

const ComRuntime& FindRuntime() {
  using Provider = const ComRuntime* (*)();
  if (auto provider = reinterpret_cast<Provider>(::dlsym(RTLD_DEFAULT, "VelmoraComRuntime"))) {
    const ComRuntime* rt = provider();
    // A table smaller than this module's ComRuntime is refused, so each function pointer read from
    // it lies inside the provider's table.
    if (rt && rt->size >= sizeof(ComRuntime)) return *rt;
  }
  return kLocalRuntime;
}

}  // namespace

const ComRuntime& Runtime() {
  // Looked up once, on the first call; the same reference then serves every later call in the
  // process.
  static const ComRuntime& runtime = FindRuntime();
  return runtime;
}

HRESULT SetErrorInfo(IErrorInfo* info) { return Runtime().setErrorInfo(info); }
HRESULT GetErrorInfo(IErrorInfo** info) { return Runtime().getErrorInfo(info); }

HRESULT CreateErrorInfo(const Guid& iid, const WideString& source, const WideString& description,
                        uint32_t helpContext, IErrorInfo** info) {
  return Runtime().createErrorInfo(&iid, source.data(), uint32_t(source.size()), description.data(),
                                   uint32_t(description.size()), helpContext, info);
}

WideString TakeErrorDescription() {
  IErrorInfo* raw = nullptr;
  if (GetErrorInfo(&raw) != S_OK || !raw) return {};
  // Adopt takes over the reference that GetErrorInfo handed out, so it is released on every return
  // path below.
  ComPtr<IErrorInfo> info = ComPtr<IErrorInfo>::Adopt(raw);
  Bstr text;
  if (Failed(info->GetDescription(text.out()))) return {};
  return text.str();
}

HRESULT SetObjectContext(IUnknown* context) { return Runtime().setObjectContext(context); }
HRESULT GetObjectContext(IUnknown** context) { return Runtime().getObjectContext(context); }

}  // namespace vl::com

// Exported with default visibility and marked used, so the symbol stays in the linked module and
// dlsym can find it; it returns this module's local table.
extern "C" __attribute__((visibility("default"), used)) const vl::com::ComRuntime* VelmoraComRuntime() {
  return &vl::com::kLocalRuntime;
}
