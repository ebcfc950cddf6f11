/*
 * Checks that CurrentServer and CurrentResponse read the intrinsic objects from the object context
 * installed on the current thread, and throw when there is none. FakeServer is a minimal IServer
 * that only counts references, and FakeContext hands it out under the property name "Server"
 * alone. The test calls CurrentServer with no context and expects an EOleSysError with
 * CONTEXT_E_NOCONTEXT and kNoObjectContext. It then installs the context for one scope and
 * afterwards checks that every reference was returned and the context removed.
 */
#include "platform/asp/object_context.h"

#include <gtest/gtest.h>

#include "platform/com/errors.h"

namespace vl::asp {
namespace {

// A context that supplies only a Server (any object answering IServer will do here).
class FakeServer final : public IServer {
 public:
  // Each of IUnknown, IDispatch and IServer yields the same IServer pointer plus one reference, as
  // a successful query must add one; any other IID gives null and E_NOINTERFACE.
  com::HRESULT QueryInterface(const com::Guid& iid, void** out) override {
    if (iid == com::IUnknown::kIid || iid == com::IDispatch::kIid || iid == IServer::kIid) {
      *out = static_cast<IServer*>(this);
      AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++refs; }
  // Release never deletes, since the object lives on the stack; refs only records the balance,
  // which starts at 1 for that owner.
  uint32_t Release() override { return --refs; }
  com::HRESULT GetTypeInfoCount(uint32_t*) override { return com::E_NOTIMPL; }
  com::HRESULT GetTypeInfo(uint32_t, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
  com::HRESULT GetIDsOfNames(const com::Guid&, const char16_t* const*, uint32_t, com::LCID, com::DISPID*) override {
    return com::E_NOTIMPL;
  }
  com::HRESULT Invoke(com::DISPID, const com::Guid&, com::LCID, uint16_t, com::DISPPARAMS*, com::VARIANT*,
                      com::EXCEPINFO*, uint32_t*) override {
    return com::E_NOTIMPL;
  }
  com::HRESULT MapPath(com::BSTR, com::BSTR*) override { return com::E_NOTIMPL; }
  com::HRESULT CreateObject(com::BSTR, com::IDispatch**) override { return com::E_NOTIMPL; }
  uint32_t refs = 1;
};

class FakeContext final : public IObjectContext {
 public:
  explicit FakeContext(IServer* server) : server_(server) {}
  com::HRESULT QueryInterface(const com::Guid& iid, void** out) override {
    *out = iid == IObjectContext::kIid || iid == com::IUnknown::kIid ? static_cast<IObjectContext*>(this) : nullptr;
    return *out ? com::S_OK : com::E_NOINTERFACE;
  }
  // Fixed counts and no state: the context lives on the stack and outlives every use in the test.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  com::HRESULT GetProperty(const char16_t* name, com::IUnknown** value) override {
    *value = nullptr;
    if (std::u16string_view(name) != u"Server") return com::E_INVALIDARG;
    // The caller receives an owned reference and must release it; the final count check depends on
    // that.
    server_->AddRef();
    *value = server_;
    return com::S_OK;
  }

 private:
  IServer* server_;
};

TEST(ObjectContext, IntrinsicsComeFromTheThreadsContextOnly) {
  try {
    CurrentServer();
    FAIL() << "a thread without context has no Server";
  } catch (const com::EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), com::CONTEXT_E_NOCONTEXT);
    EXPECT_EQ(e.Message(), kNoObjectContext);
  }
  FakeServer server;
  FakeContext context(&server);
  {
    ScopedObjectContext scope(&context);
    EXPECT_EQ(CurrentServer().get(), &server);
    EXPECT_THROW(CurrentResponse(), com::EOleSysError);  // this context has no Response
  }
  // Once the scope and the temporaries returned by CurrentServer are gone, every reference handed
  // out by GetProperty has been released, leaving the initial 1.
  EXPECT_EQ(server.refs, 1u);
  EXPECT_THROW(CurrentServer(), com::EOleSysError);
}

}  // namespace
}  // namespace vl::asp
