// File-system primitives over POSIX. Paths arrive as UTF-16 and are handed to the system as UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

namespace vl {

// The path as the system takes it (UTF-8). Empty for a path that names no file: an empty one, or
// one with an embedded NUL, which the system would read only up to the NUL ("a.bmp\0.jpg" would
// open a.bmp, past a script's own check of the extension). Every primitive below refuses such a
// path: it does not exist, and opening or creating it fails.
std::string PathToNative(const WideString& path);
bool FileExists(const WideString& path);       // an existing path that is not a directory
bool DirectoryExists(const WideString& path);

// An open file descriptor, closed with its owner.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  ~FileDescriptor() { Reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now: 0, or the system's error (a write the system held back can fail only here).
  int Close() noexcept;
  void Reset() noexcept;

 private:
  int fd_ = -1;
};

// Opens (close-on-exec); invalid with the system's error in errno on failure, EINVAL for a path
// with an embedded NUL.
FileDescriptor OpenFile(const WideString& path, int flags, unsigned mode = 0644);
// The descriptor of this process that a path (as the system takes it) reaches, however it is
// spelt; -1 for a path that reaches none. The names the system gives a process for its own
// descriptors (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) are taken as they are. Any
// other path is followed as the system follows it (symbolic links, ".", "..", repeated slashes,
// /proc/thread-self, the process's own number), and reaches descriptor N when it ends in the
// entry N of a folder where /proc lists this process's descriptors: <proc>/<pid>/fd or
// <proc>/<pid>/task/<tid>/fd, for this process or one of its threads. Such a path is written
// through the descriptor the process holds, never opened again: what a parent opened for the
// process (a shell's redirection, a pipe) may be a file the process's own account could not open
// by name, and a new open would start at offset 0, without the descriptor's append mode. Another
// process's /proc/<pid>/fd/N, and any path that ends elsewhere, is a path like any other. The
// descriptor need not be open: whoever writes through it finds that out (DuplicateForWriting).
int OwnDescriptorReached(const std::string& native);
// Whether a path names what a write takes as it is, not a file by its name: a descriptor of this
// process, however it is spelt (OwnDescriptorReached, open or not), or an existing file that is
// neither a regular file nor a folder (a device such as /dev/tty, a FIFO, a socket), the links of
// the path followed. False for a path that names no file.
bool NamesSpecialFile(const WideString& path);
// A copy (close-on-exec) of a descriptor of this process, to write through at its own position
// and in its own append mode; invalid, with EBADF in errno, when it is not open, or not open for
// writing.
FileDescriptor DuplicateForWriting(int fd);
// Reads up to count bytes, stopping early only at the end of the file. A read error (a failing
// disk, EIO) raises EReadError: it is no end of the file.
size_t ReadFully(int fd, void* buffer, size_t count);
// Gives a regular file the room for count more bytes where the descriptor writes next (its end in
// append mode), so that a full disk refuses them before any is written: 0, or ENOSPC, EDQUOT or
// EFBIG. Anything else (a pipe, a terminal, a file system that reserves no room) is given none,
// and 0.
int ReserveRoom(int fd, uint64_t count);
// Writes every byte: 0, or the system's error (EIO when the system wrote nothing). A descriptor
// that would not wait (a pipe its owner made non-blocking) is waited for until it takes more.
int WriteFully(int fd, const void* data, size_t count);

// The whole file, or EFOpenError / EReadError.
std::vector<uint8_t> ReadFileBytes(const WideString& path);
// Adds the bytes at the end of the file, which is created when missing, whole or not at all;
// a path that reaches a descriptor of this process (OwnDescriptorReached) takes them at the
// descriptor's own position, which moves past them. EInOutError, "Cannot create file "name".
// reason" when it cannot be opened (a descriptor not open for writing: "Bad file descriptor"),
// "Cannot write file "name". reason" when the bytes cannot be written.
void AppendToFile(const WideString& path, std::span<const uint8_t> bytes);
// Moves a file or folder to a new name (another folder on the same volume included). An
// existing target is never replaced. False when the system refuses.
bool RenameNoReplace(const WideString& from, const WideString& to);
// Removes a file (never a folder). False when the system refuses.
bool DeleteFile(const WideString& path);

// One entry of a folder listing.
struct FolderFile {
  WideString name;       // without the folder
  int64_t modified = 0;  // last write, seconds since 1970-01-01 UTC
};
// The entries of a folder that are not folders themselves (hidden ones included), in the order
// the file system keeps them; empty when the folder cannot be read.
std::vector<FolderFile> ListFolderFiles(const WideString& folder);

// Path parts. Scripts write paths with "/" or "\", and "C:name" names a file of a drive, so all
// three of "/", "\" and ":" end a folder part.
bool IsPathDelimiter(char16_t c);
// The text after the last delimiter; the whole path when it has none.
WideString ExtractFileName(std::u16string_view path);
// From the last "." of the name part on, dot included; empty when the name part has no dot.
WideString ExtractFileExt(std::u16string_view path);
// A file extension as a type name: text without its leading "." when it has two or more
// characters and begins with "."; otherwise the text unchanged.
WideString StripLeadingDot(const WideString& text);

}  // namespace vl
