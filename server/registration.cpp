/*
 * Writes and removes the registry entries that make the Manage class creatable: the class key with
 * its in-process server, the ProgID key and the versioned type library key, all built from one
 * BuildIdentity. OwnLibraryPath supplies the library path that the write step records.
 */
#include "server/registration.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl::server {

namespace {

const WideString kRoot = WideString(com::kClassesRoot) + u"\\";

// A major version of 2 and a minor version of 1 give "2.1"; this text is both the class's Version
// value and the name of the type library's version key.
WideString VersionText() { return Format("%u.%u", unsigned(kLibraryMajorVersion), unsigned(kLibraryMinorVersion)); }

WideString ClassKey(const BuildIdentity& id) { return kRoot + u"CLSID\\" + com::GuidToWide(id.manageClass); }
WideString LibraryKey(const BuildIdentity& id) { return kRoot + u"TypeLib\\" + com::GuidToWide(id.libraryId); }

}  // namespace

void WriteRegistration(com::RegistryData& r, const BuildIdentity& id, const WideString& libraryPath) {
  const WideString clsid = com::GuidToWide(id.manageClass);
  const WideString libid = com::GuidToWide(id.libraryId);
  const WideString cls = ClassKey(id);
  r.SetValue(cls, u"", kManageDescription);
  r.SetValue(cls + u"\\InprocServer32", u"", libraryPath);
  r.SetValue(cls + u"\\InprocServer32", u"ThreadingModel", u"Both");
  r.SetValue(cls + u"\\ProgID", u"", id.progId);
  r.SetValue(cls + u"\\Version", u"", VersionText());
  r.SetValue(cls + u"\\TypeLib", u"", libid);
  const WideString prog = kRoot + id.progId;
  r.SetValue(prog, u"", kManageDescription);
  r.SetValue(prog + u"\\Clsid", u"", clsid);
  // The type library, as registering it records: its name, where the library file is and the
  // folder of its help.
  const WideString lib = LibraryKey(id) + u"\\" + VersionText();
  // A library path of /opt/v/lib.so gives /opt/v as the help folder.
  const WideString folder = Utf8ToWide(std::filesystem::path(U8(libraryPath)).parent_path().string());
  r.SetValue(lib, u"", kLibraryHelpString);
  r.SetValue(lib + u"\\0\\" + id.platformKey, u"", libraryPath);
  r.SetValue(lib + u"\\FLAGS", u"", u"0");
  r.SetValue(lib + u"\\HELPDIR", u"", folder);
}

void RemoveRegistration(com::RegistryData& r, const BuildIdentity& id) {
  r.DeleteTree(ClassKey(id));
  r.DeleteTree(kRoot + id.progId);
  r.DeleteTree(LibraryKey(id) + u"\\" + VersionText());
  // The library's key goes too when no other version of it is registered.
  if (r.SubKeyNames(LibraryKey(id)).empty()) r.DeleteTree(LibraryKey(id));
}

std::string OwnLibraryPath() {
  Dl_info info{};
  // dladdr on this function's own address finds the shared object that contains it, whichever
  // process loaded it.
  if (!::dladdr(reinterpret_cast<const void*>(&OwnLibraryPath), &info) || !info.dli_fname)
    throw EVelmoraError(u"Cannot tell where the library was loaded from.");
  char resolved[PATH_MAX];
  // When realpath fails, the path is made absolute without resolving links, instead of raising.
  if (!::realpath(info.dli_fname, resolved)) return std::filesystem::absolute(info.dli_fname).string();
  return resolved;
}

}  // namespace vl::server
