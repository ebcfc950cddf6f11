// Finding and creating objects the way automation clients do: a ProgID leads through the
// registry to a class identifier, the class identifier to the in-process server library, and
// the library's DllGetClassObject to the class factory. Libraries stay loaded for the life of
// the process.
#pragma once

#include <string>

#include "platform/com/interfaces.h"

namespace vl::com {

// The four entry points of an in-process server library.
using DllGetClassObjectFn = HRESULT (*)(const Guid& clsid, const Guid& iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

struct ServerLibrary {
  void* handle = nullptr;
  DllGetClassObjectFn getClassObject = nullptr;
  DllCanUnloadNowFn canUnloadNow = nullptr;
  DllRegisterServerFn registerServer = nullptr;
  DllUnregisterServerFn unregisterServer = nullptr;
};

// Loads a server library (once per path). CO_E_DLLNOTFOUND when it cannot be loaded and
// CO_E_ERRORINDLL when it lacks an entry point; `detail` then says why.
HRESULT LoadServerLibrary(const std::string& path, ServerLibrary& library, std::string* detail = nullptr);

// CO_E_CLASSSTRING when the ProgID is not registered, and `detail` then names the registry read
// and how a library is registered; REGDB_E_READREGDB when the registry cannot be read, and
// `detail` then names the file and the reason.
HRESULT ClsidFromProgId(std::u16string_view progId, Guid& clsid, std::string* detail = nullptr);
// REGDB_E_CLASSNOTREG when the class has no registered library; the library must be named by an
// absolute path.
HRESULT GetClassObject(const Guid& clsid, const Guid& iid, void** out, std::string* detail = nullptr);
HRESULT CreateInstance(const Guid& clsid, const Guid& iid, void** out, std::string* detail = nullptr);

}  // namespace vl::com
