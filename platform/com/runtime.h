// Services that belong to the process rather than to one module: the error object of each
// thread and the object context that a hosting program supplies for each thread (an ASP
// request's Response and Server). Every module links this layer, so each would otherwise keep
// its own copy; the hosting program exports its copy under the name VelmoraComRuntime and every
// module loaded into it finds and uses that one. Without a hosting program (a library loaded by a
// test, say) the module's own copy serves.
#pragma once

#include <cstdint>

#include "platform/com/interfaces.h"

namespace vl::com {

struct ComRuntime {
  uint32_t size;  // sizeof(ComRuntime) of the provider
  HRESULT (*setErrorInfo)(IErrorInfo* info);
  HRESULT (*getErrorInfo)(IErrorInfo** info);  // S_FALSE and nullptr when there is none
  HRESULT (*createErrorInfo)(const Guid* iid, const char16_t* source, uint32_t sourceLength,
                             const char16_t* description, uint32_t descriptionLength, uint32_t helpContext,
                             IErrorInfo** info);
  HRESULT (*setObjectContext)(IUnknown* context);
  HRESULT (*getObjectContext)(IUnknown** context);  // S_FALSE and nullptr when there is none
};

// The process's runtime (the hosting program's when it exports one).
const ComRuntime& Runtime();

// The thread's error object: set replaces it (nullptr clears it); get hands it over and clears
// it, as automation clients expect.
HRESULT SetErrorInfo(IErrorInfo* info);
HRESULT GetErrorInfo(IErrorInfo** info);
HRESULT CreateErrorInfo(const Guid& iid, const WideString& source, const WideString& description,
                        uint32_t helpContext, IErrorInfo** info);
// The description of the thread's error object, taken and cleared; empty when there is none.
WideString TakeErrorDescription();

// The thread's object context (referenced while set).
HRESULT SetObjectContext(IUnknown* context);
HRESULT GetObjectContext(IUnknown** context);

}  // namespace vl::com

extern "C" const vl::com::ComRuntime* VelmoraComRuntime();
