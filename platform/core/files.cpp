#include "platform/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/core/strings.h"

namespace vl {

std::string PathToNative(const WideString& path) { return WideToUtf8(path); }

bool FileExists(const WideString& path) {
  if (path.empty()) return false;
  struct stat st;
  return ::stat(PathToNative(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const WideString& path) {
  if (path.empty()) return false;
  struct stat st;
  return ::stat(PathToNative(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<uint8_t> ReadFileBytes(const WideString& path) {
  const int fd = ::open(PathToNative(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseFileOpenError(path, errno);
  struct stat st;
  const bool statOk = ::fstat(fd, &st) == 0;
  if (!statOk || S_ISDIR(st.st_mode)) {
    const int err = statOk ? EISDIR : errno;
    ::close(fd);
    RaiseFileOpenError(path, err);
  }
  if (uint64_t(st.st_size) > kMaxDecodedBytes * 2) {
    ::close(fd);
    throw EReadError(msg::kStreamRead);
  }
  std::vector<uint8_t> bytes(size_t(st.st_size));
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
  const std::string target = PathToNative(path);
  if (target.empty()) RaiseFileCreateError(path, ENOENT);
  std::random_device rd;
  const std::string temp = target + FormatA(".vltmp%08x", unsigned(rd()));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) RaiseFileCreateError(path, errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  const bool written = done == bytes.size();
  const bool ok = ::close(fd) == 0 && written;
  if (!ok) {
    ::unlink(temp.c_str());
    throw EWriteError(msg::kStreamWrite);
  }
  // Keep the permissions of a file we replace.
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) ::chmod(temp.c_str(), st.st_mode & 07777);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    RaiseFileCreateError(path, err);
  }
}

}  // namespace vl
