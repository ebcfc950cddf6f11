#include "platform/core/write_ways.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/replacing_ways.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

// Large enough that the system calls cost nothing beside the copying.
constexpr size_t kCopyBufferBytes = size_t(1) << 20;

constexpr const char16_t* kAppendOnly = u"Open for appending only: the file cannot be rewritten through it";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a path lies in /proc, whose links (/proc/self/fd/1, which /dev/stdout names) stand for
// an open file rather than for a path: their text may name no file at all ("pipe:[1234]").
bool InProcFileSystem(const std::string& path) {
  struct statfs fs;
  return ::statfs(FolderOf(path).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Where the symbolic links at the end of a path lead, read link by link: the entry a rewrite
// replaces, so that the link keeps pointing at it (renaming over the link would make it a plain
// file and leave its target as it was). The system has followed the links already, with its own
// checks, when it opened the target or made the file a link to nothing names: this only finds
// that file's entry, which must then name the very file the system opened. A link of /proc is not
// followed: openFile tells that the path stands for an open file. ELOOP for a chain of links
// longer than the system itself follows.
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

FileDescriptor OpenSpillFileIn(const std::string& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.valid() || !NoUnnamedFiles(errno)) return fd;
  std::string name = folder + "/velmora-XXXXXX";
  fd = FileDescriptor(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.valid()) ::unlink(name.c_str());
  return fd;
}

// An unnamed file of the system's temporary folder, and that folder, which a failure to make or
// to fill the file names: it is not the target's.
struct SpillFile {
  FileDescriptor fd;  // invalid, with the system's error in errno, when no file could be made
  std::string folder;
};

// In $TMPDIR, or in /tmp when that names no folder it can be made in.
SpillFile OpenSpillFile() {
  SpillFile spill;
  const char* tmp = ::getenv("TMPDIR");
  if (tmp && tmp[0] == '/') {
    spill.folder = tmp;
    spill.fd = OpenSpillFileIn(spill.folder);
    if (spill.fd.valid()) return spill;
  }
  spill.folder = "/tmp";
  spill.fd = OpenSpillFileIn(spill.folder);
  return spill;
}

// The target opened as it is (a FIFO, a device, a /proc link of an open file, a descriptor of this
// process): the pieces wait in an unnamed file of the system's temporary folder, so that a failure
// before Commit writes none of them (and a head filled in last works on a pipe), and Commit copies
// them into the target. A regular file is given the room for them first, where it will take
// them, so that a full disk refuses them before any is written; a pipe or a terminal cannot be
// asked, and one whose reader goes away keeps what it took.
class WriteAsItIs : public WriteWay {
 public:
  WriteAsItIs(FileDescriptor target, SpillFile spill)
      : target_(std::move(target)), spillFolder_(std::move(spill.folder)) {
    pieces_ = std::move(spill.fd);
  }

  void Commit(const WideString& path) override {
    struct stat64 st;
    if (::fstat64(fd(), &st) != 0) Fail(path, errno);
    const uint64_t size = uint64_t(st.st_size);
    if (const int err = ReserveRoom(target_.get(), size); err != 0) Fail(path, err);
    std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(size, kCopyBufferBytes)));
    for (uint64_t at = 0; at < size;) {
      const size_t count = size_t(std::min<uint64_t>(size - at, buffer.size()));
      const ssize_t n = ::pread(fd(), buffer.data(), count, off_t(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail(path, n < 0 ? errno : EIO);
      if (const int err = WriteFully(target_.get(), buffer.data(), size_t(n)); err != 0) Fail(path, err);
      at += uint64_t(n);
    }
    AfterCopy(path, size);
    if (const int err = target_.Close(); err != 0) Fail(path, err);
    pieces_.Reset();
  }

  void Abandon() noexcept override {
    pieces_.Reset();
    target_.Reset();
  }

  WideString PiecesName(const WideString&) const override { return Utf8ToWide(spillFolder_); }

 protected:
  virtual void AfterCopy(const WideString&, uint64_t) {}

  [[noreturn]] void Fail(const WideString& path, int err) {
    Abandon();
    RaiseOpenFileWriteError(path, err);
  }

  FileDescriptor target_;

 private:
  std::string spillFolder_;
};

// A regular file the account may write, in a folder that refuses a temporary file, or rewritten
// through a descriptor of this process: written in place from its start (the descriptor's
// position then stands at the end of the new bytes). It is given its room first, as any regular
// target is, so that a full disk fails before any of its bytes changes, and is cut to its new
// length after. A process killed while Commit writes leaves it part written.
class WriteInPlace final : public WriteAsItIs {
 public:
  using WriteAsItIs::WriteAsItIs;

  void Commit(const WideString& path) override {
    if (::lseek(target_.get(), 0, SEEK_SET) < 0) Fail(path, errno);
    WriteAsItIs::Commit(path);
  }

 private:
  void AfterCopy(const WideString& path, uint64_t size) override {
    if (::ftruncate(target_.get(), off_t(size)) != 0) Fail(path, errno);
  }
};

// The way for a target open for writing; EFCreateError naming the temporary folder when it can
// hold no file.
template <class Way>
std::unique_ptr<WriteWay> ThroughSpillFile(FileDescriptor target) {
  SpillFile spill = OpenSpillFile();
  if (!spill.fd.valid()) {
    const int err = errno;
    RaiseFileCreateError(Utf8ToWide(spill.folder), err);
  }
  return std::make_unique<Way>(std::move(target), std::move(spill));
}

// A descriptor of this process, written through a copy of it; EFCreateError naming path ("Bad file
// descriptor") when it is not open for writing. A rewrite of the regular file behind it leaves the
// file exactly the new bytes: written at the descriptor's position it would leave the old file's
// tail after them (or, in append mode, the new file after the old one). A descriptor in append
// mode is refused for it: its opener asked that nothing it holds be written over.
std::unique_ptr<WriteWay> ThroughDescriptor(const WideString& path, int own, WriteKind kind) {
  FileDescriptor descriptor = DuplicateForWriting(own);
  if (!descriptor.valid()) RaiseFileCreateError(path, errno);
  struct stat64 st;
  if (kind == WriteKind::Rewrite && ::fstat64(descriptor.get(), &st) == 0 && S_ISREG(st.st_mode)) {
    if ((::fcntl(descriptor.get(), F_GETFL) & O_APPEND) != 0)
      throw EFCreateError(u"Cannot create file \"" + path + u"\". " + kAppendOnly);
    return ThroughSpillFile<WriteInPlace>(std::move(descriptor));
  }
  return ThroughSpillFile<WriteAsItIs>(std::move(descriptor));
}

// Whether the entry names the file the system opened.
bool Names(const FolderEntry& e, const struct stat64& opened) {
  struct stat64 st;
  return ::fstatat64(e.folder.get(), e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == opened.st_dev &&
         st.st_ino == opened.st_ino;
}

bool EndsInSymbolicLink(const std::string& path) {
  struct stat64 st;
  return ::lstat64(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::unique_ptr<WriteWay> NewFile(const WideString& path, FolderEntry e) {
  FileDescriptor none;
  if (auto way = OpenReplacement(std::move(e), none)) return way;
  RaiseFileCreateError(path, errno);
}

}  // namespace

std::unique_ptr<WriteWay> ChooseWriteWay(const WideString& path, WriteKind kind) {
  const std::string named = PathToNative(path);
  if (named.empty()) RaiseFileCreateError(path, path.empty() ? ENOENT : EINVAL);
  // /dev/stdout, and any path that reaches one of the process's own descriptors, stands for what
  // the process was given, whoever opened it: root's shell redirecting a run as another account,
  // a pipe. The system would check a new open of it against the account, which may not open it by
  // name; a descriptor open only for reading would be opened anew for writing, and its file
  // replaced; and a new open would not write at the descriptor's position.
  if (const int own = OwnDescriptorReached(named); own >= 0) return ThroughDescriptor(path, own, kind);
  // The system opens the target, following every link of the path with its own checks (a link
  // another account planted in a sticky folder is refused where the system protects links), and
  // checking that the account may write it: a file the account may not write is never replaced,
  // whatever its folder allows, as renaming over it would hand the account a file it was refused,
  // and a read-only file is meant to stay. Only "no such file" leaves a name to create: any other
  // failure to reach the target (a path longer than the system takes, a loop of links, a folder
  // the account may not search, a file it may not write, a folder) stops the write with its reason.
  FileDescriptor target(::open(named.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  bool made = false;
  if (!target.valid()) {
    if (errno != ENOENT) RaiseFileCreateError(path, errno);
    if (!EndsInSymbolicLink(named)) return NewFile(path, EntryOf(named));
    // A link to nothing yet names the file to create. The system makes it, through the link, so
    // that its checks on following the link and on making the file hold; the file's entry is
    // then the new name, and the empty file gives way to the new one at once (below).
    target = FileDescriptor(::open(named.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0600));
    if (!target.valid()) RaiseFileCreateError(path, errno);
    made = true;
  }
  struct stat64 st;
  if (::fstat64(target.get(), &st) != 0) RaiseFileCreateError(path, errno);
  std::string file = named;
  bool openFile = false;
  if (!FollowSymbolicLinks(file, openFile)) RaiseFileCreateError(path, errno);
  // Renaming over a FIFO or a device would put a plain file in its place (a system's device
  // node, run as root), and over a /proc link would miss the pipe it stands for; a regular file
  // that a /proc link stands for is another process's open file, written in place.
  if (!S_ISREG(st.st_mode)) return ThroughSpillFile<WriteAsItIs>(std::move(target));
  if (openFile) return ThroughSpillFile<WriteInPlace>(std::move(target));
  // The entry replaced must name the file the system opened: where the path has changed since, and
  // names another, nothing is replaced.
  FolderEntry e = EntryOf(file);
  if (e.folder.valid() && !Names(e, st)) RaiseFileCreateError(path, EAGAIN);
  if (made && st.st_size == 0 && ::unlinkat(e.folder.get(), e.name.c_str(), 0) == 0) return NewFile(path, std::move(e));
  if (auto way = OpenReplacement(std::move(e), target)) return way;
  // A folder the account may not write in (as a web server's account often meets) keeps no file
  // the account may write from being rewritten.
  return ThroughSpillFile<WriteInPlace>(std::move(target));
}

}  // namespace vl
