// The ways a file named by a path is written, each for what the path names; TFileWriter takes
// the one its target chooses.
#pragma once

#include <memory>

#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/types.h"

namespace vl {

// Where the pieces of a write wait until Commit, and how Commit puts them in place. A way given
// up before Commit (destroyed) leaves its target as it was.
class WriteWay {
 public:
  virtual ~WriteWay() = default;
  // The file the pieces are written into, and seeked and cut in, before Commit.
  int fd() const { return pieces_.get(); }
  // Puts the pieces in place, or raises the file error naming path (the path as the script gave
  // it). Called once; the way holds no file afterwards.
  virtual void Commit(const WideString& path) = 0;
  // Lets go of every file the way holds, without putting anything in place.
  virtual void Abandon() noexcept { pieces_.Reset(); }
  // What a failure to write the pieces names: the target, whose folder holds them, or the
  // temporary folder where they wait.
  virtual WideString PiecesName(const WideString& path) const { return path; }

 protected:
  FileDescriptor pieces_;
};

// Chooses the way for the target a path names, opening what that way writes into. A path that
// reaches a descriptor of this process, however it is spelt (OwnDescriptorReached: /dev/stdout,
// /dev/fd/N, a link to one of them, /proc/thread-self/fd/N, ...), is written through that
// descriptor, at its own position, whoever opened it, and is never opened by name. Any other path
// the system opens, following every link of the path with its own checks: a regular file the
// account may write, or a name that names nothing yet, is replaced through a temporary file of its
// folder (or written in place where the folder refuses one); anything else is written as it is.
// A rewrite through a descriptor on a regular file is written in place from the file's start.
// EFCreateError, naming path, when the target can be written no way ("Bad file descriptor" for a
// descriptor not open for writing; a rewrite through a descriptor in append mode).
std::unique_ptr<WriteWay> ChooseWriteWay(const WideString& path, WriteKind kind);

}  // namespace vl
