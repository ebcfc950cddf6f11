#include "platform/core/files.h"
#include "platform/core/memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/core/strings.h"

namespace vl {

std::string PathToNative(const WideString& path) { return WideToUtf8(path); }

// The 64-bit stat calls throughout: in a 32-bit process the plain ones fail with EOVERFLOW for
// files with large inode numbers or sizes, which would make existing files look missing.
bool FileExists(const WideString& path) {
  if (path.empty()) return false;
  struct stat64 st;
  return ::stat64(PathToNative(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const WideString& path) {
  if (path.empty()) return false;
  struct stat64 st;
  return ::stat64(PathToNative(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<uint8_t> ReadFileBytes(const WideString& path) {
  const int fd = ::open(PathToNative(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseFileOpenError(path, errno);
  struct stat64 st;
  const bool statOk = ::fstat64(fd, &st) == 0;
  if (!statOk || S_ISDIR(st.st_mode)) {
    const int err = statOk ? EISDIR : errno;
    ::close(fd);
    RaiseFileOpenError(path, err);
  }
  // A bound on what one read may cost in address space, not a decoding cap: scripts and other
  // files go through here too, so an operator's lower caps do not apply.
  if (uint64_t(st.st_size) > kDefaultMaxDecodedBytes * 2) {
    ::close(fd);
    throw EReadError(msg::kStreamRead);
  }
  std::vector<uint8_t> bytes;
  ReserveLarge(bytes, size_t(st.st_size));
  bytes.resize(size_t(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

void WriteFileAtomic(const WideString& path, std::span<const uint8_t> bytes) {
  TAtomicFileWriter file(path);
  file.Write(bytes);
  file.Commit();
}

namespace {
// Large enough that the system calls cost nothing beside the copying, small enough to stay in
// the cache between the copy into it and the write out of it.
constexpr size_t kWriteBufferBytes = size_t(1) << 20;
}  // namespace

TAtomicFileWriter::TAtomicFileWriter(const WideString& path) : path_(path), target_(PathToNative(path)) {
  if (target_.empty()) RaiseFileCreateError(path, ENOENT);
  std::random_device rd;
  temp_ = target_ + FormatA(".vltmp%08x", unsigned(rd()));
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_LARGEFILE, 0644);
  if (fd_ < 0) RaiseFileCreateError(path, errno);
}

TAtomicFileWriter::~TAtomicFileWriter() { Abandon(); }

void TAtomicFileWriter::Abandon() noexcept {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
}

void TAtomicFileWriter::WriteThrough(const uint8_t* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Abandon();
      throw EWriteError(msg::kStreamWrite);
    }
    done += size_t(n);
  }
}

void TAtomicFileWriter::Flush() {
  if (buffer_.empty()) return;
  WriteThrough(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void TAtomicFileWriter::Write(std::span<const uint8_t> bytes) {
  enforce<EWriteError>(fd_ >= 0, msg::kStreamWrite);
  if (buffer_.size() + bytes.size() > kWriteBufferBytes) Flush();
  if (bytes.size() >= kWriteBufferBytes) {
    WriteThrough(bytes.data(), bytes.size());
    return;
  }
  if (buffer_.capacity() == 0) buffer_.reserve(kWriteBufferBytes);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void TAtomicFileWriter::Commit() {
  enforce<EWriteError>(fd_ >= 0, msg::kStreamWrite);
  Flush();
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    ::unlink(temp_.c_str());
    throw EWriteError(msg::kStreamWrite);
  }
  // Keep the permissions of a file we replace.
  struct stat64 st;
  if (::stat64(target_.c_str(), &st) == 0) ::chmod(temp_.c_str(), st.st_mode & 07777);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    RaiseFileCreateError(path_, err);
  }
}

void AppendToFile(const WideString& path, std::span<const uint8_t> bytes) {
  const std::string native = PathToNative(path);
  if (native.empty()) RaiseInOutError(ENOENT);
  const int fd = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_LARGEFILE, 0644);
  if (fd < 0) RaiseInOutError(errno);
  size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    done += size_t(n);
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) RaiseInOutError(err);
}

bool RenameNoReplace(const WideString& from, const WideString& to) {
  const std::string source = PathToNative(from), target = PathToNative(to);
  if (source.empty() || target.empty()) return false;
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link refuses an existing target as
  // surely; folders, which cannot be linked, are checked first.
  struct stat64 st;
  if (::lstat64(source.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(source.c_str(), target.c_str()) != 0) return false;
    ::unlink(source.c_str());
    return true;
  }
  if (::lstat64(target.c_str(), &st) == 0 || errno != ENOENT) return false;
  return ::rename(source.c_str(), target.c_str()) == 0;
}

bool DeleteFile(const WideString& path) {
  const std::string native = PathToNative(path);
  return !native.empty() && ::unlink(native.c_str()) == 0;
}

std::vector<FolderFile> ListFolderFiles(const WideString& folder) {
  std::vector<FolderFile> files;
  const std::string native = PathToNative(folder);
  DIR* dir = ::opendir(native.empty() ? "." : native.c_str());
  if (!dir) return files;
  const int dirFd = ::dirfd(dir);
  while (const dirent64* e = ::readdir64(dir)) {
    struct stat64 st;
    // A link counts as what it points to; a broken one is left out.
    if (::fstatat64(dirFd, e->d_name, &st, 0) != 0 || S_ISDIR(st.st_mode)) continue;
    files.push_back({Utf8ToWide(e->d_name), int64_t(st.st_mtime)});
  }
  ::closedir(dir);
  return files;
}

bool IsPathDelimiter(char16_t c) { return c == u'/' || c == u'\\' || c == u':'; }

WideString ExtractFileName(std::u16string_view path) {
  size_t i = path.size();
  while (i > 0 && !IsPathDelimiter(path[i - 1])) --i;
  return WideString(path.substr(i));
}

WideString ExtractFileExt(std::u16string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    const char16_t c = path[i - 1];
    if (IsPathDelimiter(c)) break;
    if (c == u'.') return WideString(path.substr(i - 1));
  }
  return {};
}

}  // namespace vl
