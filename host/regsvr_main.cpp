// velmora-regsvr: registers an in-process server library, unregisters it, or lists the members
// of its type library.
//
//   velmora-regsvr LIB           register (DllRegisterServer)
//   velmora-regsvr -u LIB        unregister (DllUnregisterServer)
//   velmora-regsvr --list LIB    print every interface with its members (name, dispid, kind and
//                                signature), every enumeration and every class
//
// The listing asks the library itself: it registers the library into a private, temporary
// registry to learn its classes, creates one object and walks the type library behind it.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/com/activation.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "platform/com/typeinfo.h"
#include "platform/core/strings.h"

namespace {

using namespace vl;
using namespace vl::com;

// Printed to standard error with exit status 2 whenever the arguments are not a library path,
// optionally preceded by exactly one of -u or --list.
constexpr const char* kUsage = "usage: velmora-regsvr [-u | --list] LIB\n";

// Prefers the error description the failing call left behind and falls back to the generic text
// for the result code; the code itself is always appended in hex so two failures with the same
// wording can still be told apart.
std::string FailureText(HRESULT hr) {
  WideString text = TakeErrorDescription();
  if (text.empty()) text = ResultText(hr);
  return U8(text) + " (" + ResultHex(hr) + ")";
}

// Negative dispids print as a minus sign and their magnitude, so -4 gives "-0x4"; the value is
// widened before negating so the most negative id does not overflow.
std::string DispidText(DISPID id) {
  return id < 0 ? FormatA("-0x%x", unsigned(-int64_t(id))) : FormatA("0x%x", unsigned(id));
}

// Builds "(types and names) -> result"; the last optionalCount parameters are the optional ones,
// and names appear only when the description carries them.
std::string Signature(const MemberDesc& d) {
  std::string s = "(";
  for (uint16_t i = 0; i < d.paramCount; ++i) {
    if (i) s += ", ";
    // For paramCount 3 and optionalCount 1 the bound is 2, so only the third parameter is marked
    // optional; the subtraction happens in int, so it cannot wrap.
    if (i >= d.paramCount - d.optionalCount) s += "[optional] ";
    s += ValueTypeName(d.paramTypes[i]);
    if (d.paramNames) s += " " + U8(d.paramNames[i]);
  }
  s += ")";
  if (d.resultType != ValueType::Void) s += std::string(" -> ") + ValueTypeName(d.resultType);
  // Flags are listed only for a put whose value is not plain input, which keeps ordinary put
  // members to the short form.
  if ((d.kinds & kMemberPut) && d.putValueFlags != kParamIn) {
    s += "; put value [";
    const char* sep = "";
    for (const auto& [flag, name] : {std::pair{kParamIn, "in"}, std::pair{kParamOut, "out"}, std::pair{kParamRetval, "retval"}})
      if (d.putValueFlags & flag) {
        s += sep;
        s += name;
        sep = ", ";
      }
    s += "]";
  }
  return s;
}

// A type whose attributes cannot be read prints nothing. A class prints one line naming its
// default interface and returns before the member loop.
void PrintType(ITypeInfo* info) {
  TypeAttr a;
  if (Failed(info->GetTypeAttr(&a))) return;
  const std::string name = U8(a.name);
  const std::string guid = GuidToString(a.guid);
  switch (a.kind) {
    case TypeKind::Enum:
      std::printf("enum %s %s\n", name.c_str(), guid.c_str());
      break;
    case TypeKind::Dispatch:
      std::printf("interface %s %s (%u members)\n", name.c_str(), guid.c_str(), unsigned(a.memberCount));
      break;
    case TypeKind::CoClass:
      std::printf("class %s %s%s, interface %s\n", name.c_str(), guid.c_str(),
                  (a.flags & kTypeCreatable) ? " creatable" : "", GuidToString(a.defaultInterface).c_str());
      return;
  }
  for (uint32_t i = 0; i < a.memberCount; ++i) {
    MemberDesc d;
    // A member whose description cannot be read is skipped and the rest still print.
    if (Failed(info->GetMemberDesc(i, &d))) continue;
    if (a.kind == TypeKind::Enum)
      std::printf("  %s\t%d\n", U8(d.name).c_str(), int(d.value));
    else
      std::printf("  %s\t%s\t%s\t%s\n", U8(d.name).c_str(), DispidText(d.dispid).c_str(), MemberKindName(d.kinds),
                  Signature(d).c_str());
  }
}

// The classes a registration names this library for.
std::vector<Guid> RegisteredClasses(const RegistryData& reg, const std::string& path) {
  // Keeps each CLSID subkey whose name parses as a GUID and whose InprocServer32 value equals the
  // path exactly, so the caller must pass the same resolved path the library registered under.
  std::vector<Guid> classes;
  const WideString root = WideString(kClassesRoot) + u"\\CLSID";
  for (const WideString& name : reg.SubKeyNames(root)) {
    const auto server = reg.GetValue(root + u"\\" + name + u"\\InprocServer32");
    const auto guid = ParseGuid(std::u16string_view(name));
    if (server && guid && U8(*server) == path) classes.push_back(*guid);
  }
  return classes;
}

int List(const ServerLibrary& lib, const std::string& path) {
  // mkdtemp rewrites the trailing XXXXXX in place, which is why this is a writable array and not a
  // literal pointer.
  char dir[] = "/tmp/velmora-regsvr-XXXXXX";
  if (!::mkdtemp(dir)) {
    std::perror("velmora-regsvr: temporary folder");
    return 1;
  }
  const std::string registry = std::string(dir) + "/registry";
  // The value is copied because setenv may invalidate the pointer getenv returned; it is put back
  // afterwards so the process environment ends as it began.
  const char* previous = std::getenv("VELMORA_REGISTRY");
  const std::string saved = previous ? previous : "";
  ::setenv("VELMORA_REGISTRY", registry.c_str(), 1);
  const HRESULT reg = lib.registerServer();
  std::vector<Guid> classes;
  if (Succeeded(reg)) {
    try {
      // A registry file that cannot be read leaves no classes, so nothing is listed and the exit
      // status is still 0.
      classes = RegisteredClasses(RegistryFile(registry).Read(), path);
    } catch (const std::exception&) {
    }
  }
  if (previous)
    ::setenv("VELMORA_REGISTRY", saved.c_str(), 1);
  else
    ::unsetenv("VELMORA_REGISTRY");
  std::error_code ec;
  // The temporary folder is removed before any failure is reported; removal errors are ignored.
  std::filesystem::remove_all(dir, ec);
  if (Failed(reg)) {
    std::fprintf(stderr, "velmora-regsvr: %s: %s\n", path.c_str(), FailureText(reg).c_str());
    return 1;
  }

  // Each class prints its whole type library, so two classes sharing one library print it twice;
  // hr carries the first failure through the chain below and stops the listing with status 1.
  for (const Guid& clsid : classes) {
    ComPtr<IClassFactory> factory;
    ComPtr<IDispatch> object;
    HRESULT hr = lib.getClassObject(clsid, IClassFactory::kIid, factory.outVoid());
    if (Succeeded(hr)) hr = factory->CreateInstance(nullptr, IDispatch::kIid, object.outVoid());
    ComPtr<ITypeInfo> info;
    if (Succeeded(hr)) hr = object->GetTypeInfo(0, 0, info.out());
    ITypeLib* library = nullptr;
    if (Succeeded(hr)) hr = info->GetContainingTypeLib(&library, nullptr);
    if (Failed(hr) || !library) {
      std::fprintf(stderr, "velmora-regsvr: %s: no type information for %s: %s\n", path.c_str(),
                   GuidToString(clsid).c_str(), FailureText(hr).c_str());
      return 1;
    }
    LibAttr la;
    library->GetLibAttr(&la);
    std::printf("library %s %s %u.%u \"%s\"\n", U8(la.name).c_str(), GuidToString(la.guid).c_str(),
                unsigned(la.majorVersion), unsigned(la.minorVersion), U8(la.doc).c_str());
    // Each type info is released as soon as it is printed, and the library after all its types.
    for (uint32_t i = 0; i < library->GetTypeInfoCount(); ++i) {
      ITypeInfo* t = nullptr;
      if (Succeeded(library->GetTypeInfo(i, &t)) && t) {
        PrintType(t);
        t->Release();
      }
    }
    library->Release();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = "register";
  std::string lib;
  if (argc == 2) {
    lib = argv[1];
  } else if (argc == 3 && (std::string(argv[1]) == "-u" || std::string(argv[1]) == "--list")) {
    mode = std::string(argv[1]) == "-u" ? "unregister" : "list";
    lib = argv[2];
  } else {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // A lone flag such as "-u" reaches here as the library name and is rejected with the usage text.
  if (lib.empty() || lib[0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  char resolved[PATH_MAX];
  // The absolute path without links is what registration records and what the listing compares
  // against.
  if (!::realpath(lib.c_str(), resolved)) {
    std::fprintf(stderr, "velmora-regsvr: %s: no such library\n", lib.c_str());
    return 1;
  }
  const std::string path = resolved;
  ServerLibrary server;
  std::string detail;
  if (Failed(LoadServerLibrary(path, server, &detail))) {
    std::fprintf(stderr, "velmora-regsvr: %s\n", detail.c_str());
    return 1;
  }
  if (mode == "list") return List(server, path);
  const HRESULT hr = mode == "register" ? server.registerServer() : server.unregisterServer();
  if (Failed(hr)) {
    std::fprintf(stderr, "velmora-regsvr: %s failed for %s: %s\n", mode == "register" ? "DllRegisterServer" : "DllUnregisterServer",
                 path.c_str(), FailureText(hr).c_str());
    return 1;
  }
  std::printf("%s: %s succeeded\n", path.c_str(), mode == "register" ? "DllRegisterServer" : "DllUnregisterServer");
  return 0;
}
