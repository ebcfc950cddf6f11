#include "platform/core/files.h"
#include "platform/core/memory.h"

#include <dirent.h>
#include <linux/magic.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// The error for a path that names no file.
int RefusedPathError(const WideString& path) { return path.empty() ? ENOENT : EINVAL; }

// The descriptor a name of /proc/self/fd stands for, read as the system reads it: decimal digits
// without a leading zero, at most INT_MAX. -1 for any other text, which names no descriptor there.
int DescriptorNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return -1;
  int64_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n <= INT_MAX ? int(n) : -1;
}

// As many symbolic links as the system follows in one path.
constexpr int kSymbolicLinkHops = 40;

// The text of a symbolic link, read from its folder; empty when it cannot be read whole.
std::string LinkText(int folder, const char* name) {
  std::string text(size_t(PATH_MAX), '\0');
  const ssize_t n = ::readlinkat(folder, name, text.data(), text.size());
  if (n <= 0 || size_t(n) >= text.size()) return {};
  text.resize(size_t(n));
  return text;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether a folder of /proc, held open, is one where /proc lists this process's descriptors:
// <proc>/<pid>/fd or <proc>/<pid>/task/<tid>/fd, <pid> being this process or one of its threads
// as that /proc numbers them (/proc/<tid> of a thread lists the same descriptors). The threads
// of a process share its descriptors: nothing here gives a thread a table of its own. Which folder
// it is the system says, in the path it gives for the descriptor held on it, however the caller's
// path reached it; whose it is, the same /proc says ("self"), so a /proc of another pid namespace
// counts too.
bool IsOwnDescriptorFolder(int folder) {
  const std::string text = LinkText(AT_FDCWD, FormatA("/proc/self/fd/%d", folder).c_str());
  std::string_view path = text;
  if (!path.ends_with("/fd")) return false;
  path.remove_suffix(3);
  auto lastPart = [&path]() -> std::string_view {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view part = path.substr(slash + 1);
    path = path.substr(0, slash);
    return part;
  };
  std::string_view process = lastPart();
  if (path.ends_with("/task")) {
    if (!AllDigits(process)) return false;
    path.remove_suffix(5);
    process = lastPart();
  }
  if (!AllDigits(process)) return false;
  // The root of that /proc: its "self" lists this process's threads.
  const std::string thread = std::string(path) + "/self/task/" + std::string(process);
  struct stat64 st;
  return ::stat64(thread.c_str(), &st) == 0;
}

// One write of what is left: the count written, or -1 with the system's error. A write a signal
// cut short is made again; a descriptor that would not wait is waited for, as a plain write waits.
ssize_t WriteSome(int fd, const void* data, size_t count) {
  for (;;) {
    const ssize_t n = ::write(fd, data, count);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    struct pollfd ready = {fd, POLLOUT, 0};
    if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
  }
}

}  // namespace

std::string PathToNative(const WideString& path) {
  if (path.find(u'\0') != WideString::npos) return {};
  return WideToUtf8(path);
}

// The 64-bit stat calls throughout: in a 32-bit process the plain ones fail with EOVERFLOW for
// files with large inode numbers or sizes, which would make existing files look missing.
bool FileExists(const WideString& path) {
  const std::string native = PathToNative(path);
  struct stat64 st;
  return !native.empty() && ::stat64(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const WideString& path) {
  const std::string native = PathToNative(path);
  struct stat64 st;
  return !native.empty() && ::stat64(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int FileDescriptor::Close() noexcept {
  if (fd_ < 0) return 0;
  // The descriptor is gone after close whatever it answers; it is never closed twice.
  return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
}

void FileDescriptor::Reset() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

FileDescriptor OpenFile(const WideString& path, int flags, unsigned mode) {
  const std::string native = PathToNative(path);
  if (native.empty()) {
    errno = RefusedPathError(path);
    return FileDescriptor();
  }
  return FileDescriptor(::open(native.c_str(), flags | O_CLOEXEC, mode_t(mode)));
}

int OwnDescriptorReached(const std::string& native) {
  // The names every process has for its descriptors, whatever /proc holds (a chroot without it).
  if (native == "/dev/stdout") return STDOUT_FILENO;
  if (native == "/dev/stderr") return STDERR_FILENO;
  for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!native.starts_with(folder)) continue;
    if (const int fd = DescriptorNumber(std::string_view(native).substr(folder.size())); fd >= 0) return fd;
  }
  // The system's own checks on the way come first: a path it will not follow (a link another
  // account planted in a sticky folder, where the system protects links; a folder the account may
  // not search; a loop of links) reaches no descriptor, and is refused as any path is. A
  // descriptor that is not open leaves a name that names nothing, which still reaches its number.
  if (const FileDescriptor reached(::open(native.c_str(), O_PATH | O_CLOEXEC)); !reached.valid() && errno != ENOENT)
    return -1;
  // The folder of the last name is left to the system to reach, as an open reaches it (the links,
  // ".", ".." and slashes of the way, /proc/self and /proc/thread-self); a last name that is a
  // symbolic link is read and followed from its own folder, as the system follows it, until the
  // name is no link. Only the path decides, never what the file is: another descriptor open on
  // the same file, or another process's descriptor, is not this one. A link of /proc other than
  // the descriptors' own (another process's descriptor, /proc/self/cwd) is not followed by its
  // text, which need not name what it stands for ("pipe:[1234]", a deleted file).
  std::string path = native;
  FileDescriptor from;
  for (int links = 0; links <= kSymbolicLinkHops; ++links) {
    // A path that ends in "/" asks for a folder.
    if (path.empty() || path.back() == '/') return -1;
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string folderPath = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    FileDescriptor folder(
        ::openat(from.valid() ? from.get() : AT_FDCWD, folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return -1;
    struct statfs fs;
    if (::fstatfs(folder.get(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC)
      return IsOwnDescriptorFolder(folder.get()) ? DescriptorNumber(name) : -1;
    struct stat64 st;
    if (::fstatat64(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return -1;
    path = LinkText(folder.get(), name.c_str());
    from = std::move(folder);
  }
  return -1;
}

bool NamesSpecialFile(const WideString& path) {
  const std::string native = PathToNative(path);
  if (native.empty()) return false;
  if (OwnDescriptorReached(native) >= 0) return true;
  struct stat64 st;
  return ::stat64(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

FileDescriptor DuplicateForWriting(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || (flags & O_PATH) != 0) {
    errno = EBADF;
    return FileDescriptor();
  }
  return FileDescriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

size_t ReadFully(int fd, void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, static_cast<uint8_t*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EReadError(msg::kStreamRead);
    if (n == 0) break;
    done += size_t(n);
  }
  return done;
}

int ReserveRoom(int fd, uint64_t count) {
  struct stat64 st;
  if (count == 0 || ::fstat64(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  const int flags = ::fcntl(fd, F_GETFL);
  const off_t at = flags >= 0 && (flags & O_APPEND) != 0 ? off_t(st.st_size) : ::lseek(fd, 0, SEEK_CUR);
  if (at < 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, at, off_t(count)) == 0) return 0;
  return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? errno : 0;
}

int WriteFully(int fd, const void* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = WriteSome(fd, static_cast<const uint8_t*>(data) + done, count - done);
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += size_t(n);
  }
  return 0;
}

std::vector<uint8_t> ReadFileBytes(const WideString& path) {
  const FileDescriptor fd = OpenFile(path, O_RDONLY);
  if (!fd.valid()) RaiseFileOpenError(path, errno);
  struct stat64 st;
  if (::fstat64(fd.get(), &st) != 0) RaiseFileOpenError(path, errno);
  if (S_ISDIR(st.st_mode)) RaiseFileOpenError(path, EISDIR);
  // A bound on what one read may cost in address space, not a decoding cap: scripts and other
  // files go through here too, so an operator's lower caps do not apply.
  if (uint64_t(st.st_size) > kDefaultMaxDecodedBytes * 2) throw EReadError(msg::kStreamRead);
  std::vector<uint8_t> bytes;
  ReserveLarge(bytes, size_t(st.st_size));
  bytes.resize(size_t(st.st_size));
  // A file that shrank since fstat gives what it still holds.
  bytes.resize(ReadFully(fd.get(), bytes.data(), bytes.size()));
  return bytes;
}

namespace {

// Appends every byte at the end of an open file: 0, or the system's error. What a failed write
// added to a regular file is cut away again, unless another writer has appended since.
int AppendWhole(int fd, std::span<const uint8_t> bytes) {
  struct stat64 st;
  const bool regular = ::fstat64(fd, &st) == 0 && S_ISREG(st.st_mode);
  // The room first, so that a full disk refuses the line before any of it is written.
  if (const int err = ReserveRoom(fd, bytes.size()); err != 0) return err;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = WriteSome(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    const int err = n < 0 ? errno : EIO;
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (regular && done > 0 && end >= off_t(done) && ::fstat64(fd, &st) == 0 && st.st_size == end)
      (void)::ftruncate(fd, end - off_t(done));
    return err;
  }
  return 0;
}

}  // namespace

void AppendToFile(const WideString& path, std::span<const uint8_t> bytes) {
  const int own = OwnDescriptorReached(PathToNative(path));
  FileDescriptor fd = own >= 0 ? DuplicateForWriting(own) : OpenFile(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (!fd.valid()) throw EInOutError(FileCreateErrorText(path, errno));
  int err = AppendWhole(fd.get(), bytes);
  const int closeErr = fd.Close();
  if (err == 0) err = closeErr;
  if (err != 0) throw EInOutError(FileWriteErrorText(path, err));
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
  if (native.empty() && !folder.empty()) return files;  // a folder no path can name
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

WideString StripLeadingDot(const WideString& text) {
  if (text.size() >= 2 && text[0] == u'.') return text.substr(1);
  return text;
}

}  // namespace vl
