/*
 * Fetches the ASP intrinsic objects through the calling thread's object context. The hosting
 * program installs that context with ScopedObjectContext for as long as it serves a page.
 */
#include "platform/asp/object_context.h"

#include "platform/com/errors.h"
#include "platform/com/runtime.h"

namespace vl::asp {

namespace {

// Every failed step ends in the same CONTEXT_E_NOCONTEXT error: no context, no such property, or
// an object without interface T.
template <class T>
com::ComPtr<T> Intrinsic(const char16_t* name) {
  com::ComPtr<com::IUnknown> context;
  com::GetObjectContext(context.out());
  com::ComPtr<IObjectContext> objects = context.As<IObjectContext>();
  com::ComPtr<com::IUnknown> value;
  if (objects && com::Succeeded(objects->GetProperty(name, value.out()))) {
    if (auto typed = value.As<T>()) return typed;
  }
  throw com::EOleSysError(com::CONTEXT_E_NOCONTEXT, kNoObjectContext);
}

}  // namespace

com::ComPtr<IResponse> CurrentResponse() { return Intrinsic<IResponse>(u"Response"); }
com::ComPtr<IServer> CurrentServer() { return Intrinsic<IServer>(u"Server"); }

ScopedObjectContext::ScopedObjectContext(IObjectContext* context) { com::SetObjectContext(context); }
ScopedObjectContext::~ScopedObjectContext() { com::SetObjectContext(nullptr); }

}  // namespace vl::asp
