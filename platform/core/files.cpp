#include "platform/core/files.h"
#include "platform/core/memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// The error for a path that names no file.
int RefusedPathError(const WideString& path) { return path.empty() ? ENOENT : EINVAL; }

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

int WriteFully(int fd, const void* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, static_cast<const uint8_t*>(data) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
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

void WriteFileAtomic(const WideString& path, std::span<const uint8_t> bytes) {
  TAtomicFileWriter file(path);
  file.Write(bytes);
  file.Commit();
}

namespace {

// Large enough that the system calls cost nothing beside the copying, small enough to stay in
// the cache between the copy into it and the write out of it.
constexpr size_t kWriteBufferBytes = size_t(1) << 20;

constexpr const char* kTempMark = ".vltmp-";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside the target for a temporary file of this process.
std::string TempNameFor(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  return target + kTempMark + FormatA("%x-%08x", unsigned(::getpid()), unsigned(rd()) ^ counter++);
}

// Whether a path lies in /proc, whose links (/proc/self/fd/1, which /dev/stdout names) stand for
// an open file rather than for a path: their text may name no file at all ("pipe:[1234]").
bool InProcFileSystem(const std::string& path) {
  struct statfs fs;
  return ::statfs(FolderOf(path).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The file a path names once the symbolic links at its end are followed: a rewrite replaces that
// file, so the link keeps pointing at it (renaming over the link would make it a plain file and
// leave its target as it was). A link that names nothing yet names the file to create. A link of
// /proc is not followed: openFile tells that the path stands for an open file. ELOOP for a chain
// of links longer than the system itself follows.
bool FollowSymbolicLinks(std::string& path, bool& openFile) {
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat64 st;
    if (::lstat64(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (InProcFileSystem(path)) {
      openFile = true;
      return true;
    }
    std::string link(size_t(PATH_MAX), '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || size_t(n) >= link.size()) return true;
    link.resize(size_t(n));
    path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

// File systems without unnamed files answer an O_TMPFILE open with one of these.
bool NoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

FileDescriptor OpenSpillFileIn(const std::string& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.valid() || !NoUnnamedFiles(errno)) return fd;
  std::string name = folder + "/velmora-XXXXXX";
  fd = FileDescriptor(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.valid()) ::unlink(name.c_str());
  return fd;
}

// An unnamed file of the system's temporary folder, readable and writable: $TMPDIR, or /tmp
// when that names no folder it can be made in.
FileDescriptor OpenSpillFile() {
  const char* tmp = ::getenv("TMPDIR");
  if (tmp && tmp[0] == '/') {
    FileDescriptor fd = OpenSpillFileIn(tmp);
    if (fd.valid()) return fd;
  }
  return OpenSpillFileIn("/tmp");
}

void RemoveStaleTemporariesOf(const std::string& target) {
  const std::string folder = FolderOf(target);
  const size_t slash = target.rfind('/');
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + kTempMark;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent64* e = ::readdir64(dir)) {
    const std::string_view name(e->d_name);
    if (name.substr(0, prefix.size()) != prefix) continue;
    unsigned pid = 0, random = 0;
    char end = 0;
    if (std::sscanf(e->d_name + prefix.size(), "%x-%x%c", &pid, &random, &end) != 2 || pid == 0) continue;
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(dir), e->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

void TAtomicFileWriter::RemoveStaleTemporaries(const WideString& path) {
  const std::string target = PathToNative(path);
  if (!target.empty()) RemoveStaleTemporariesOf(target);
}

TAtomicFileWriter::TAtomicFileWriter(const WideString& path) : path_(path), target_(PathToNative(path)) {
  if (target_.empty()) RaiseFileCreateError(path, RefusedPathError(path));
  const std::string named = target_;
  struct stat64 st;
  const bool exists = ::stat64(named.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) RaiseFileCreateError(path, EISDIR);
  bool openFile = false;
  if (!FollowSymbolicLinks(target_, openFile)) RaiseFileCreateError(path, errno);
  // Renaming over a FIFO or a device would put a plain file in its place (a system's device
  // node, run as root), and over /dev/stdout would miss the pipe it stands for.
  if (exists && (!S_ISREG(st.st_mode) || openFile)) {
    if (!OpenAsItIs(named)) RaiseFileCreateError(path, errno);
    return;
  }
  // A writer killed while its file had a name left that name behind: between the link and the
  // rename that replace an existing target, or at any time where the file system has no unnamed
  // files. Looking costs a pass over the folder, so a write that creates a new file beside
  // unnamed ones does not look; the next write that replaces it does.
  if (exists) RemoveStaleTemporariesOf(target_);
  const int err = OpenTemporary(exists);
  if (err == 0) return;
  // A folder the account may not write in (as a web server's account often meets) keeps no file
  // the account may write from being rewritten.
  if (exists && OpenAsItIs(named)) return;
  RaiseFileCreateError(path, err);
}

// 0, or the system's error for the folder.
int TAtomicFileWriter::OpenTemporary(bool replaces) {
  fd_ = FileDescriptor(::open(FolderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
  if (fd_.valid()) return 0;
  if (!NoUnnamedFiles(errno)) return errno;
  if (!replaces) RemoveStaleTemporariesOf(target_);
  temp_ = TempNameFor(target_);
  fd_ = FileDescriptor(::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd_.valid()) return 0;
  const int err = errno;
  temp_.clear();
  return err;
}

// The target is opened now, so that a name that cannot be written fails before anything is
// encoded; the pieces wait in a file of the temporary folder, so that a failure before Commit
// writes none of them (and Seek works on a pipe). False with the system's error in errno.
bool TAtomicFileWriter::OpenAsItIs(const std::string& name) {
  FileDescriptor target(::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (!target.valid()) return false;
  FileDescriptor spill = OpenSpillFile();
  if (!spill.valid()) return false;
  struct stat64 st;
  inPlace_ = ::fstat64(target.get(), &st) == 0 && S_ISREG(st.st_mode);
  asItIs_ = std::move(target);
  fd_ = std::move(spill);
  return true;
}

TAtomicFileWriter::~TAtomicFileWriter() { Abandon(); }

void TAtomicFileWriter::Abandon() noexcept {
  fd_.Reset();
  asItIs_.Reset();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

void TAtomicFileWriter::Fail(int err) {
  Abandon();
  RaiseFileWriteError(path_, err);
}

void TAtomicFileWriter::WriteThrough(const uint8_t* data, size_t count) {
  if (const int err = WriteFully(fd_.get(), data, count); err != 0) Fail(err);
}

void TAtomicFileWriter::Flush() {
  if (buffer_.empty()) return;
  WriteThrough(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void TAtomicFileWriter::Write(std::span<const uint8_t> bytes) {
  enforce<EWriteError>(fd_.valid(), msg::kStreamWrite);
  if (buffer_.size() + bytes.size() > kWriteBufferBytes) Flush();
  if (bytes.size() >= kWriteBufferBytes) {
    WriteThrough(bytes.data(), bytes.size());
    return;
  }
  if (buffer_.capacity() == 0) buffer_.reserve(kWriteBufferBytes);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void TAtomicFileWriter::Seek(uint64_t offset) {
  enforce<EWriteError>(fd_.valid(), msg::kStreamWrite);
  Flush();
  if (::lseek(fd_.get(), off_t(offset), SEEK_SET) < 0) Fail(errno);
}

void TAtomicFileWriter::Truncate(uint64_t size) {
  enforce<EWriteError>(fd_.valid(), msg::kStreamWrite);
  Flush();
  if (::ftruncate(fd_.get(), off_t(size)) != 0) Fail(errno);
}

// Gives the unnamed file a name beside the target. Linking the descriptor itself needs a
// privilege; its /proc entry does not.
void TAtomicFileWriter::LinkIntoPlace() {
  const std::string procPath = FormatA("/proc/self/fd/%d", fd_.get());
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string name = TempNameFor(target_);
    if (::linkat(fd_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
        ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp_ = name;
      return;
    }
    if (errno != EEXIST) break;
  }
  const int err = errno;
  Abandon();
  RaiseFileCreateError(path_, err);
}

// Writes what the temporary file holds into the target opened as it is. A regular file is given
// its room first, so that a full disk fails before any of its bytes changes, and is cut to its
// new length after.
void TAtomicFileWriter::CopyIntoTarget() {
  struct stat64 st;
  if (::fstat64(fd_.get(), &st) != 0) Fail(errno);
  const uint64_t size = uint64_t(st.st_size);
  if (inPlace_ && size > 0 && ::fallocate(asItIs_.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(size)) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
    Fail(errno);
  buffer_.resize(kWriteBufferBytes);
  for (uint64_t at = 0; at < size;) {
    const size_t count = size_t(std::min<uint64_t>(size - at, buffer_.size()));
    const ssize_t n = ::pread(fd_.get(), buffer_.data(), count, off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(n < 0 ? errno : EIO);
    if (const int err = WriteFully(asItIs_.get(), buffer_.data(), size_t(n)); err != 0) Fail(err);
    at += uint64_t(n);
  }
  buffer_.clear();
  if (inPlace_ && ::ftruncate(asItIs_.get(), off_t(size)) != 0) Fail(errno);
  if (const int err = asItIs_.Close(); err != 0) Fail(err);
  fd_.Reset();
}

void TAtomicFileWriter::Commit() {
  enforce<EWriteError>(fd_.valid(), msg::kStreamWrite);
  Flush();
  if (asItIs_.valid()) {
    CopyIntoTarget();
    return;
  }
  // Keep the permissions of a file we replace.
  struct stat64 st;
  if (::stat64(target_.c_str(), &st) == 0) ::fchmod(fd_.get(), st.st_mode & 07777);
  if (temp_.empty()) {
    // A new file takes its name at once; a file to replace needs a name to rename from, which
    // exists only between the link and the rename.
    const std::string procPath = FormatA("/proc/self/fd/%d", fd_.get());
    if (::linkat(fd_.get(), "", AT_FDCWD, target_.c_str(), AT_EMPTY_PATH) == 0 ||
        ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      if (const int err = fd_.Close(); err != 0) {
        ::unlink(target_.c_str());
        RaiseFileWriteError(path_, err);
      }
      return;
    }
    LinkIntoPlace();
  }
  if (const int err = fd_.Close(); err != 0) Fail(err);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    Abandon();
    RaiseFileCreateError(path_, err);
  }
  temp_.clear();
}

void AppendToFile(const WideString& path, std::span<const uint8_t> bytes) {
  FileDescriptor fd = OpenFile(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (!fd.valid()) throw EInOutError(FileCreateErrorText(path, errno));
  int err = WriteFully(fd.get(), bytes.data(), bytes.size());
  const int closeErr = fd.Close();
  if (err == 0) err = closeErr;
  if (err != 0) throw EInOutError(FileCreateErrorText(path, err));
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
