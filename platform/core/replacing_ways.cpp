#include "platform/core/replacing_ways.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>
#include <string_view>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/file_attributes.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

constexpr const char* kTempMark = ".vltmp-";

// The longest a temporary file's name adds to its stem: the mark, a process number and a random
// number, each of at most eight hexadecimal digits, and the dash between them.
constexpr size_t kTempSuffixBytes = 7 + 8 + 1 + 8;

// The stem of the entry's temporary names: its name, cut where the suffix would make a name longer
// than the folder takes, so that a file whose own name fits has temporary files whose names fit
// too. The cut falls between characters of UTF-8 text.
std::string TempStemOf(const FolderEntry& e) {
  const long longest = ::fpathconf(e.folder.get(), _PC_NAME_MAX);
  const size_t most = longest > 0 ? size_t(longest) : size_t(NAME_MAX);
  if (e.name.size() + kTempSuffixBytes <= most || most <= kTempSuffixBytes) return e.name;
  size_t cut = most - kTempSuffixBytes;
  while (cut > 0 && (uint8_t(e.name[cut]) & 0xC0) == 0x80) --cut;
  return e.name.substr(0, cut);
}

// A name beside the entry for a temporary file of this process.
std::string TempNameFor(const FolderEntry& e) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  return TempStemOf(e) + kTempMark + FormatA("%x-%08x", unsigned(::getpid()), unsigned(rd()) ^ counter++);
}

// Renames a complete temporary file over the entry; one that cannot be renamed is removed and the
// file error raised.
void RenameIntoPlace(const WideString& path, const FolderEntry& e, const std::string& temp) {
  if (::renameat(e.folder.get(), temp.c_str(), e.folder.get(), e.name.c_str()) != 0) {
    const int err = errno;
    ::unlinkat(e.folder.get(), temp.c_str(), 0);
    RaiseFileCreateError(path, err);
  }
}

// What both temporary-file ways share: the entry they put their file in place of, and the file it
// names now (none for a new name), whose owner, group and permissions the new file takes.
class Replacement : public WriteWay {
 public:
  Replacement(FileDescriptor fd, FolderEntry target, FileDescriptor replaced)
      : target_(std::move(target)), replaced_(std::move(replaced)) {
    pieces_ = std::move(fd);
  }

  void Abandon() noexcept override {
    pieces_.Reset();
    replaced_.Reset();
  }

 protected:
  // The owner and group first, where the account may set them (root may; another account may
  // keep a group it belongs to): a rewrite by root leaves a web server's file its own. Then the
  // attributes of its content, while the account may still write the new file. Then the attributes
  // that say who may use it, while the permissions still give only the owner anything: the old
  // file's access control list, which sets the permissions to its own entries, or none, where the
  // folder's default list gave the new file one. Last the permissions, which a change of owner
  // clears of their set-user and set-group bits: under a list their group's part is its mask,
  // and the list already says whom the mask lets in, so the file never grants more than the old
  // one. Permissions first would open the file, for that moment, to the owning group the list
  // shuts out, or to the users the folder's list names. An attribute that cannot be carried fails
  // the write, naming the file, and the old file stays: a file without its access control list
  // could give the owning group what the list withheld.
  void KeepWhatTheReplacedFileWas(const WideString& path) {
    struct stat64 st;
    if (replaced_.valid() && ::fstat64(replaced_.get(), &st) == 0) {
      if (::fchown(fd(), st.st_uid, st.st_gid) != 0) (void)::fchown(fd(), uid_t(-1), st.st_gid);
      int err = CopyAttributes(replaced_.get(), fd(), AttributeKind::Content);
      if (err == 0) err = CopyAttributes(replaced_.get(), fd(), AttributeKind::Access);
      if (err == 0) ::fchmod(fd(), st.st_mode & 07777);
      if (err != 0) {
        Abandon();
        RaiseFileCreateError(path, err);
      }
    }
    replaced_.Reset();
  }

  FolderEntry target_;

 private:
  FileDescriptor replaced_;
};

// A temporary file without a name in the target's folder (O_TMPFILE): a process killed before
// Commit leaves nothing. Commit links it under the target's name when nothing has that name;
// otherwise under a temporary name, renamed over the target at once.
class LinkedTemporary final : public Replacement {
 public:
  using Replacement::Replacement;

  void Commit(const WideString& path) override {
    KeepWhatTheReplacedFileWas(path);
    const std::string procPath = FormatA("/proc/self/fd/%d", fd());
    if (LinkAs(procPath, target_.name)) {
      if (const int err = pieces_.Close(); err != 0) {
        ::unlinkat(target_.folder.get(), target_.name.c_str(), 0);
        RaiseFileWriteError(path, err);
      }
      return;
    }
    // A file to replace needs a name to rename from, which exists only between the link and the
    // rename.
    std::string temp;
    for (int attempt = 0; attempt < 8 && temp.empty(); ++attempt) {
      const std::string name = TempNameFor(target_);
      if (LinkAs(procPath, name)) temp = name;
      else if (errno != EEXIST) break;
    }
    if (temp.empty()) {
      const int err = errno;
      Abandon();
      RaiseFileCreateError(path, err);
    }
    if (const int err = pieces_.Close(); err != 0) {
      ::unlinkat(target_.folder.get(), temp.c_str(), 0);
      RaiseFileWriteError(path, err);
    }
    RenameIntoPlace(path, target_, temp);
  }

 private:
  // Linking the descriptor itself needs a privilege; its /proc entry does not.
  bool LinkAs(const std::string& procPath, const std::string& name) {
    return ::linkat(fd(), "", target_.folder.get(), name.c_str(), AT_EMPTY_PATH) == 0 ||
           ::linkat(AT_FDCWD, procPath.c_str(), target_.folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
};

// A temporary file named "<target>.vltmp-<process>-<random>" beside the target, renamed over it
// by Commit: where the file system has no unnamed files. A process killed before Commit leaves
// the name, which the next write of the target removes.
class RenamedTemporary final : public Replacement {
 public:
  RenamedTemporary(FileDescriptor fd, std::string temp, FolderEntry target, FileDescriptor replaced)
      : Replacement(std::move(fd), std::move(target), std::move(replaced)), temp_(std::move(temp)) {}
  ~RenamedTemporary() override { Abandon(); }

  void Commit(const WideString& path) override {
    KeepWhatTheReplacedFileWas(path);
    if (const int err = pieces_.Close(); err != 0) {
      Abandon();
      RaiseFileWriteError(path, err);
    }
    RenameIntoPlace(path, target_, std::exchange(temp_, std::string()));
  }

  void Abandon() noexcept override {
    Replacement::Abandon();
    if (!temp_.empty()) ::unlinkat(target_.folder.get(), temp_.c_str(), 0);
    temp_.clear();
  }

 private:
  std::string temp_;
};

}  // namespace

FolderEntry EntryOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  return {FileDescriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), name};
}

std::unique_ptr<WriteWay> OpenReplacement(FolderEntry e, FileDescriptor& replaced) {
  if (!e.folder.valid()) return nullptr;
  const bool exists = replaced.valid();
  // A writer killed while its file had a name left that name behind: between the link and the
  // rename that replace an existing target, or at any time where the file system has no unnamed
  // files. Looking costs a pass over the folder, so a write that creates a new file beside
  // unnamed ones does not look; the next write that replaces it does.
  if (exists) RemoveStaleTemporaries(e);
  // While it is written, the new file gives no one more access than the old one does: only its
  // owner's part of it, for the account that writes. Commit gives it the old file's permissions.
  struct stat64 st;
  const mode_t mode = !exists ? 0644 : ::fstat64(replaced.get(), &st) == 0 ? st.st_mode & 0600 : 0600;
  FileDescriptor fd(::openat(e.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (fd.valid()) return std::make_unique<LinkedTemporary>(std::move(fd), std::move(e), std::move(replaced));
  if (!NoUnnamedFiles(errno)) return nullptr;
  if (!exists) RemoveStaleTemporaries(e);
  std::string temp = TempNameFor(e);
  fd = FileDescriptor(::openat(e.folder.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!fd.valid()) return nullptr;
  return std::make_unique<RenamedTemporary>(std::move(fd), std::move(temp), std::move(e), std::move(replaced));
}

void RemoveStaleTemporaries(const FolderEntry& e) {
  const std::string prefix = TempStemOf(e) + kTempMark;
  const int fd = ::openat(e.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  while (const dirent64* d = ::readdir64(dir)) {
    const std::string_view name(d->d_name);
    if (name.substr(0, prefix.size()) != prefix) continue;
    unsigned pid = 0, random = 0;
    char end = 0;
    if (std::sscanf(d->d_name + prefix.size(), "%x-%x%c", &pid, &random, &end) != 2 || pid == 0) continue;
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(dir), d->d_name, 0);
  }
  ::closedir(dir);
}

bool NoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

void RemoveStaleTemporaries(const WideString& target) {
  const std::string native = PathToNative(target);
  if (native.empty()) return;
  const FolderEntry e = EntryOf(native);
  if (e.folder.valid()) RemoveStaleTemporaries(e);
}

}  // namespace vl
