/*
 * Decides whether a write is a rewrite of the file that was read, and leaves a descriptor that the
 * written path reaches at the file's end once a rewrite ends. It also buffers a TFileWriter's
 * bytes before handing them to the WriteWay chosen for its target. Every method reaches the target
 * through fd(), which raises once way_ is null after Commit or a failure. Seek, Truncate and
 * Commit flush first, so the bytes already buffered land before the position or size changes.
 */
#include "platform/core/file_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/write_ways.h"

namespace vl {

namespace {

// Large enough that the system calls cost nothing beside the copying, small enough to stay in
// the cache between the copy into it and the write out of it.
constexpr size_t kWriteBufferBytes = size_t(1) << 20;

}  // namespace

WriteKind WriteKindFor(const WideString& read, const WideString& written) {
  if (read == written) return WriteKind::Rewrite;
  const int own = OwnDescriptorReached(PathToNative(written));
  const std::string source = PathToNative(read);
  struct stat64 target, file;
  // This is a rewrite only when the descriptor the written path reaches is on a regular file with
  // the same device and inode as the file the read path names. A pipe, another file, or a path
  // that reaches no descriptor gives Output.
  return own >= 0 && !source.empty() && ::fstat64(own, &target) == 0 && ::stat64(source.c_str(), &file) == 0 &&
                 S_ISREG(target.st_mode) && target.st_dev == file.st_dev && target.st_ino == file.st_ino
             ? WriteKind::Rewrite
             : WriteKind::Output;
}

RewriteScope::RewriteScope(const WideString& read, const WideString& written) : kind_(WriteKindFor(read, written)) {
  if (kind_ != WriteKind::Rewrite) return;
  const std::string native = PathToNative(written);
  const int own = native.empty() ? -1 : OwnDescriptorReached(native);
  if (own < 0) return;
  FileDescriptor copy = DuplicateForWriting(own);
  struct stat64 st;
  if (copy.valid() && ::fstat64(copy.get(), &st) == 0 && S_ISREG(st.st_mode)) descriptor_ = std::move(copy);
}

// The copy shares the descriptor's position, which this moves.
RewriteScope::~RewriteScope() {
  if (descriptor_.valid()) ::lseek(descriptor_.get(), 0, SEEK_END);
}

TFileWriter::TFileWriter(const WideString& path, WriteKind kind) : path_(path), way_(ChooseWriteWay(path, kind)) {}

TFileWriter::~TFileWriter() = default;

int TFileWriter::fd() const {
  enforce<EWriteError>(way_ != nullptr, msg::kStreamWrite);
  return way_->fd();
}

void TFileWriter::Fail(int err) {
  // way_ is dropped before raising, so the uncommitted pieces are discarded and any later call
  // raises through fd().
  const WideString cause = way_ ? way_->PiecesName(path_) : path_;
  way_.reset();
  RaiseFileWriteError(cause, err);
}

void TFileWriter::WriteThrough(const uint8_t* data, size_t count) {
  if (const int err = WriteFully(fd(), data, count); err != 0) Fail(err);
}

void TFileWriter::Flush() {
  if (buffer_.empty()) return;
  WriteThrough(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void TFileWriter::Write(std::span<const uint8_t> bytes) {
  // Checked first, so that a committed or failed writer raises before any byte is buffered.
  fd();
  // With 900 KiB buffered, a 200 KiB write flushes and then buffers. A write of 1 MiB or more
  // flushes and then goes straight through.
  if (buffer_.size() + bytes.size() > kWriteBufferBytes) Flush();
  if (bytes.size() >= kWriteBufferBytes) {
    WriteThrough(bytes.data(), bytes.size());
    return;
  }
  if (buffer_.capacity() == 0) buffer_.reserve(kWriteBufferBytes);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void TFileWriter::Seek(uint64_t offset) {
  Flush();
  if (::lseek(fd(), off_t(offset), SEEK_SET) < 0) Fail(errno);
}

void TFileWriter::Truncate(uint64_t size) {
  Flush();
  if (::ftruncate(fd(), off_t(size)) != 0) Fail(errno);
}

void TFileWriter::Commit() {
  Flush();
  // Raises on a second Commit even when the buffer was empty and Flush did nothing.
  fd();
  // way_ is null before the commit runs, so a Commit that throws still leaves the writer unusable.
  std::unique_ptr<WriteWay> way = std::move(way_);
  buffer_ = {};
  way->Commit(path_);
}

void WriteFileBytes(const WideString& path, std::span<const uint8_t> bytes, WriteKind kind) {
  TFileWriter file(path, kind);
  file.Write(bytes);
  file.Commit();
}

}  // namespace vl
