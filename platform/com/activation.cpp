/*
 * Resolves ProgIDs and class identifiers through the registry file to in-process server libraries,
 * opens them with dlopen and asks them for class factories. CreateInstance calls GetClassObject,
 * which reads the library's path from the registry and passes it to LoadServerLibrary. Loaded
 * libraries are cached by path in a process-wide map, and nothing here ever removes an entry.
 * Failures come back as HRESULTs and, when the caller passes a string, as an explanation in
 * detail.
 */
#include "platform/com/activation.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/com/registry.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl::com {

namespace {

// Held across both the lookup and dlopen, so each path is opened at most once even when several
// threads load it together.
std::mutex gLibrariesMutex;
std::map<std::string, ServerLibrary>& Libraries() {
  static std::map<std::string, ServerLibrary> libraries;
  return libraries;
}

template <class F>
F Entry(void* handle, const char* name) {
  return reinterpret_cast<F>(::dlsym(handle, name));
}

void SetDetail(std::string* detail, std::string text) {
  if (detail) *detail = std::move(text);
}

// Why a ProgID was not found: the registry that was read (a new shell, or a scheduled job, may
// read another than the one the library was registered in) and how a library gets into one.
std::string NotRegisteredDetail(const std::string& path) {
  const char* named = std::getenv("VELMORA_REGISTRY");
  const std::string which = named && *named ? ", named by VELMORA_REGISTRY," : ", read when VELMORA_REGISTRY is not set,";
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  return "the registry " + path + which + (exists ? " holds no such class" : " does not exist") +
         "; a library is registered with \"velmora-regsvr <library>\", run with the same VELMORA_REGISTRY";
}

// The pointer width of this program, set against the class of a library that fails to load.
constexpr int kProgramBits = int(sizeof(void*) * 8);

// 32 or 64 for an ELF file of that class, 0 for anything else (or nothing readable).
int ElfLibraryBits(const std::string& path) {
  // The first four bytes are the ELF magic and the fifth is the class byte: 1 for 32-bit, 2 for
  // 64-bit.
  unsigned char ident[5] = {};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  const size_t got = std::fread(ident, 1, sizeof ident, f);
  std::fclose(f);
  if (got != sizeof ident || std::memcmp(ident, "\x7F" "ELF", 4) != 0) return 0;
  return ident[4] == 1 ? 32 : ident[4] == 2 ? 64 : 0;
}

// The loader says only "wrong ELF class": which programs load which library, and how the 32-bit
// ones run where the kernel runs no 32-bit programs.
std::string WrongBitnessDetail(const std::string& path, int bits) {
  return path + " is a " + std::to_string(bits) + "-bit library and this program is " + std::to_string(kProgramBits) +
         "-bit: libVelmora64.so loads into the 64-bit velmora-host and velmora-regsvr (make build64, build/x64/host), "
         "libVelmora32.so into the 32-bit ones (make build32, build/x86/host), which run under qemu-i386 where the "
         "kernel runs no 32-bit programs: qemu-i386 build/x86/host/velmora-regsvr build/x86/server/libVelmora32.so";
}

}  // namespace

HRESULT LoadServerLibrary(const std::string& path, ServerLibrary& library, std::string* detail) {
  std::lock_guard<std::mutex> lock(gLibrariesMutex);
  auto& libraries = Libraries();
  // A cached library is handed back without calling the loader again.
  if (auto it = libraries.find(path); it != libraries.end()) {
    library = it->second;
    return S_OK;
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    const int bits = ElfLibraryBits(path);
    // The bitness text replaces the loader's message only for an ELF file of the other class;
    // otherwise the loader's own message, or a generic one, is kept.
    if (bits != 0 && bits != kProgramBits)
      SetDetail(detail, WrongBitnessDetail(path, bits));
    else
      SetDetail(detail, why ? why : "cannot load " + path);
    return CO_E_DLLNOTFOUND;
  }
  ServerLibrary lib;
  lib.handle = handle;
  lib.getClassObject = Entry<DllGetClassObjectFn>(handle, "DllGetClassObject");
  lib.canUnloadNow = Entry<DllCanUnloadNowFn>(handle, "DllCanUnloadNow");
  lib.registerServer = Entry<DllRegisterServerFn>(handle, "DllRegisterServer");
  lib.unregisterServer = Entry<DllUnregisterServerFn>(handle, "DllUnregisterServer");
  // A library that lacks any of the four entry points is closed and not cached, so a later call
  // tries to load it again.
  if (!lib.getClassObject || !lib.canUnloadNow || !lib.registerServer || !lib.unregisterServer) {
    ::dlclose(handle);
    SetDetail(detail, path + " is not an in-process server (an entry point is missing)");
    return CO_E_ERRORINDLL;
  }
  libraries[path] = lib;
  library = lib;
  return S_OK;
}

HRESULT ClsidFromProgId(std::u16string_view progId, Guid& clsid, std::string* detail) {
  // A backslash would reach another key level, so it is rejected like an empty name. For "A.B" the
  // key read is A.B\Clsid under the classes root.
  if (progId.empty() || progId.find(u'\\') != std::u16string_view::npos) return CO_E_CLASSSTRING;
  try {
    const RegistryFile file;
    // The registry file is read again on every call; no lookup is cached.
    const RegistryData reg = file.Read();
    const WideString key = WideString(kClassesRoot) + u"\\" + WideString(progId) + u"\\Clsid";
    const auto text = reg.GetValue(key);
    const auto guid = text ? ParseGuid(std::u16string_view(*text)) : std::nullopt;
    // A value that does not parse as a GUID gets the same answer as a missing one.
    if (!guid) {
      SetDetail(detail, NotRegisteredDetail(file.path()));
      return CO_E_CLASSSTRING;
    }
    clsid = *guid;
    return S_OK;
  } catch (const Exception& e) {
    SetDetail(detail, e.what());
    return REGDB_E_READREGDB;
  }
}

HRESULT GetClassObject(const Guid& clsid, const Guid& iid, void** out, std::string* detail) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::string path;
  try {
    const RegistryData reg = RegistryFile().Read();
    // The library path is the value of CLSID\{class}\InprocServer32 under the classes root.
    const WideString key = WideString(kClassesRoot) + u"\\CLSID\\" + GuidToWide(clsid) + u"\\InprocServer32";
    const auto value = reg.GetValue(key);
    if (!value || value->empty()) {
      SetDetail(detail, "class " + GuidToString(clsid) + " is not registered");
      return REGDB_E_CLASSNOTREG;
    }
    path = U8(*value);
  } catch (const Exception& e) {
    SetDetail(detail, e.what());
    return REGDB_E_READREGDB;
  }
  // A relative name would be looked up along the loader's search path instead of naming one file.
  if (path.front() != '/') {
    SetDetail(detail, "the registered library " + path + " is not named by an absolute path");
    return CO_E_DLLNOTFOUND;
  }
  ServerLibrary lib;
  const HRESULT hr = LoadServerLibrary(path, lib, detail);
  if (Failed(hr)) return hr;
  return lib.getClassObject(clsid, iid, out);
}

HRESULT CreateInstance(const Guid& clsid, const Guid& iid, void** out, std::string* detail) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<IClassFactory> factory;
  const HRESULT hr = GetClassObject(clsid, IClassFactory::kIid, factory.outVoid(), detail);
  if (Failed(hr)) return hr;
  // No outer object is passed, and the factory is released when it leaves scope.
  return factory->CreateInstance(nullptr, iid, out);
}

}  // namespace vl::com
