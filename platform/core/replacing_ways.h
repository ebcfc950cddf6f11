// The ways that replace a file, or make one under a name that names nothing yet, through a
// temporary file in its folder.
#pragma once

#include <memory>
#include <string>

#include "platform/core/types.h"
#include "platform/core/write_ways.h"

namespace vl {

// The way that replaces a regular file, or makes a file under a name that names nothing yet
// (exists false): a temporary file in its folder, unnamed where the file system allows, else
// named. Null with the system's error in errno when the folder refuses one.
std::unique_ptr<WriteWay> OpenReplacement(const std::string& file, bool exists);

// File systems without unnamed files answer an O_TMPFILE open with one of these.
bool NoUnnamedFiles(int err);

// Removes the named temporary files of writes to this target whose process is gone. A writer that
// replaces a file, and every writer where there are no unnamed files, does so itself first.
void RemoveStaleTemporaries(const WideString& target);

}  // namespace vl
