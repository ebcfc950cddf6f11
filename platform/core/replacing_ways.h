// The ways that replace a file, or make one under a name that names nothing yet, through a
// temporary file in its folder.
#pragma once

#include <memory>
#include <string>

#include "platform/core/files.h"
#include "platform/core/types.h"
#include "platform/core/write_ways.h"

namespace vl {

// A file as an entry of its folder, the folder held open: the names beside the file are reached
// from it, so that a temporary name fits wherever the file's own path fits, however long that is.
struct FolderEntry {
  FileDescriptor folder;  // invalid, with the system's error in errno, when it cannot be reached
  std::string name;
};

// The entry of a path: its folder opened by the system, and its last part.
FolderEntry EntryOf(const std::string& file);

// The way that puts a file in the place of the entry: a temporary file in its folder, unnamed
// where the file system allows, else named. `replaced` is the file the entry names, open (for a
// name that names nothing yet, invalid): the new file keeps its owner and group, where the account
// may set them, its permissions, its access control list and its other extended attributes (or
// Commit fails, naming the file, and the old file stays: file_attributes.h), and at no instant
// grants more access than it, neither while it is written nor while Commit gives it those. The
// way takes `replaced` over; null, leaving `replaced` as it was, with the system's error in errno
// when the folder refuses a temporary file.
std::unique_ptr<WriteWay> OpenReplacement(FolderEntry entry, FileDescriptor& replaced);

// File systems without unnamed files answer an O_TMPFILE open with one of these.
bool NoUnnamedFiles(int err);

// Removes the named temporary files of writes to this target whose process is gone. A writer that
// replaces a file, and every writer where there are no unnamed files, does so itself first.
void RemoveStaleTemporaries(const WideString& target);
void RemoveStaleTemporaries(const FolderEntry& target);

}  // namespace vl
