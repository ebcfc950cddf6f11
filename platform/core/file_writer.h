// Writing a file by name, piece by piece, in the way its target allows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/types.h"

namespace vl {

class WriteWay;

// What the bytes of a write are to its target. The two differ only for a target that is a
// descriptor of this process on a regular file (/dev/stdout opened by `1<>photo.jpg`).
enum class WriteKind {
  // Output, as a shell's redirection takes it: written at the descriptor's own position and in its
  // own append mode, and what the file held elsewhere stays.
  Output,
  // The whole new content of the file that was read to make it (a metadata rewrite, trailing data
  // cut, pages deleted): the file behind the descriptor is left exactly these bytes, written from
  // its start and cut where they end. A descriptor that only appends cannot do that, and is
  // refused with EFCreateError before anything is written.
  Rewrite,
};

// The kind of a write of `written` made from what was read from `read`: a rewrite when both name
// the same file, as the same name or as a descriptor of this process open on the file `read`
// names; any other write is output.
WriteKind WriteKindFor(const WideString& read, const WideString& written);

// A member's rewrite of the file `read` as `written`, from before it reads the file until it
// returns: where `written` reaches a descriptor of this process open for writing on a regular file
// (`1<>photo.jpg`) and the write is a rewrite (WriteKindFor), the descriptor stands at the file's
// end when the scope ends, however it ends: the new bytes written, nothing to change, or a failure
// that left the file as it was. What the script writes next through the descriptor (an echo) then
// follows the file rather than overwriting its start, where a descriptor opened on the file stood
// until something moved it. A descriptor on anything else, or not open for writing, stays where it
// is.
class RewriteScope {
 public:
  RewriteScope(const WideString& read, const WideString& written);
  ~RewriteScope();
  RewriteScope(const RewriteScope&) = delete;
  RewriteScope& operator=(const RewriteScope&) = delete;

  // What the write to `written` is (WriteKindFor).
  WriteKind kind() const { return kind_; }

 private:
  WriteKind kind_;
  FileDescriptor descriptor_;  // a copy of the descriptor rewritten through; invalid when none is
};

// A file written piece by piece, without the whole of it in memory, that changes its target only
// at Commit. A path that reaches a descriptor of this process, however it is spelt (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N, a link to one of them, /proc/thread-self/fd/N, /proc/<this
// process>/fd/N; not another process's /proc/<pid>/fd/N), is never opened by name: it is written
// through the descriptor the process holds, whoever opened it (root's shell redirecting a run as
// another account, a pipe), at the descriptor's own position and in its own append mode, and never
// renamed over (nor cut, but by a rewrite: below); a descriptor not open for writing raises
// EFCreateError ("Bad file descriptor"), and the file behind it stays as it was.
// Any other target the system opens first, following every symbolic link of the path with its own
// checks (a link another account planted in a sticky folder is refused where the system protects
// links) and checking that the account may write it: only "no such file" leaves a name to create,
// and any other failure to reach the target (a path longer than the system takes, a folder the
// account may not search, a loop of links, a file it may not write) raises EFCreateError with the
// system's reason. What the target is then chooses the way (write_ways.h):
// - A regular file, or a name that names nothing yet, is replaced through a temporary file in the
//   target's folder (replacing_ways.h). The new file keeps a replaced file's owner and group, where
//   the account may set them, its permissions, its access control list and its other extended
//   attributes, and while it is written gives no one but the account more access than the old file
//   does. An attribute that cannot be carried (the access control list refused, say) fails Commit
//   with EFCreateError naming the file, and the old file stays: a replace never widens access. A
//   second hard link of the old file keeps the old bytes. The temporary file is unnamed (O_TMPFILE)
//   and linked into place by Commit, so a process killed meanwhile leaves nothing behind; it has a
//   name, "<target>.vltmp-<process>-<random>", between the link and the rename that replaces an
//   existing target, and all along where the file system has no unnamed files (renamed into place).
//   The target's name is cut short in it where the whole would be longer than the folder takes, so
//   any name the folder holds can be rewritten. A writer that replaces a file, and every writer
//   where there are no unnamed files, first removes the named temporaries of its own target whose
//   process is gone.
// - A file the account may not open for writing is never replaced, whatever its folder allows:
//   EFCreateError with the system's reason ("Permission denied").
// - A target that is a symbolic link is followed: the file the system opened through it is
//   replaced and the link stays. A link that names nothing yet names the file to create, which the
//   system makes through the link.
// - Any other name that exists (a FIFO, a device, another process's /proc links that stand for an
//   open file) is written by Commit as the system opened it, never renamed over. So is a regular
//   file that may be written in a folder that refuses the temporary file (written in place: a
//   process killed while Commit writes it leaves it part written). Until Commit the pieces of such
//   a target wait in an unnamed file of the system's temporary folder ($TMPDIR, else /tmp), as
//   those of a descriptor do: a failure to make or to fill that file names the folder, not the
//   target. A regular file, written in place or through a descriptor, is given the room for them
//   before Commit writes any, so a full disk changes none of its bytes where the file system
//   reserves room; a pipe or a terminal keeps what it took before a write failed.
// - A rewrite (WriteKind::Rewrite) through a descriptor on a regular file leaves the file exactly
//   the bytes written, from its start; a descriptor in append mode refuses it ("Cannot create file
//   "name". Open for appending only: the file cannot be rewritten through it").
//
// A writer destroyed before Commit, a failed write included, leaves the target as it was. A
// target that cannot be created or opened raises EFCreateError, bytes that cannot be written
// EWriteError, both as "Cannot create file "name". reason"; a target opened as it is that does
// not take the bytes (a full device, a pipe whose reader went away) EWriteError as "Cannot write
// file "name". reason".
class TFileWriter {
 public:
  explicit TFileWriter(const WideString& path, WriteKind kind = WriteKind::Output);
  ~TFileWriter();
  TFileWriter(const TFileWriter&) = delete;
  TFileWriter& operator=(const TFileWriter&) = delete;

  void Write(std::span<const uint8_t> bytes);
  // The bytes written from now on go to this offset of the file (after what the buffer holds):
  // a writer that lays out a file whose head refers to what follows fills the head in last.
  void Seek(uint64_t offset);
  // Cuts the file written so far to `size` bytes (a longer size adds zeros).
  void Truncate(uint64_t size);
  void Commit();

 private:
  void Flush();
  void WriteThrough(const uint8_t* data, size_t count);
  [[noreturn]] void Fail(int err);
  int fd() const;

  WideString path_;
  std::unique_ptr<WriteWay> way_;  // null once committed or failed
  std::vector<uint8_t> buffer_;
};

// The whole file at once, through a TFileWriter; EFCreateError or EWriteError.
void WriteFileBytes(const WideString& path, std::span<const uint8_t> bytes, WriteKind kind = WriteKind::Output);

}  // namespace vl
