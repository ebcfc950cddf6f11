// File-system primitives over POSIX. Paths arrive as UTF-16 and are handed to the system as UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/types.h"

namespace vl {

std::string PathToNative(const WideString& path);
bool FileExists(const WideString& path);       // an existing path that is not a directory
bool DirectoryExists(const WideString& path);
// The whole file, or EFOpenError / EReadError.
std::vector<uint8_t> ReadFileBytes(const WideString& path);
// Writes through a temporary file in the same folder and a rename; EFCreateError or EWriteError.
void WriteFileAtomic(const WideString& path, std::span<const uint8_t> bytes);

}  // namespace vl
