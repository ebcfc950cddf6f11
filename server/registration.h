// What registering a deliverable writes under HKEY_CLASSES_ROOT: the class key of Manage with its
// in-process server, threading model, ProgID, version and type library, the ProgID key, and the
// type library key.
#pragma once

#include <string>

#include "platform/com/registry.h"
#include "server/typelib.h"

namespace vl::server {

void WriteRegistration(com::RegistryData& registry, const BuildIdentity& id, const WideString& libraryPath);
void RemoveRegistration(com::RegistryData& registry, const BuildIdentity& id);

// The full path of the library this code was loaded from.
std::string OwnLibraryPath();

}  // namespace vl::server
