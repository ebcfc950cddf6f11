// A rewrite of a file through a descriptor of this process (a member that rewrites the file it
// read, given /dev/stdout opened on it) leaves the regular file behind the descriptor exactly the
// new bytes, or fails; output through the same descriptor is written at its position, as ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/file_writer.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "tests/support/child_process_testing.h"
#include "tests/support/testing.h"

namespace vl {
namespace {

// A write of "new" of the kind given through a spelling of the name of a descriptor (printf's,
// of its number) opened with the flags given on a file holding "old content", standing at offset
// 4: the file's text then and where the descriptor stands, or the error's text (the descriptor's
// name in it as "{name}") and the file's text.
std::string AfterWriteThroughDescriptor(int flags, WriteKind kind, const char* spelling) {
  vltest::TempDir dir;
  const std::string file = dir.file("photo.jpg");
  vltest::WriteBytes(file, vltest::BytesOf("old content"));
  const int fd = ::open(file.c_str(), flags | O_CLOEXEC);
  if (fd < 0 || ::lseek(fd, 4, SEEK_SET) != 4) return "cannot open the file";
  const std::string name = FormatA(spelling, fd);
  std::string error = vltest::ErrorOf([&] { WriteFileBytes(W(name), vltest::BytesOf("new"), kind); });
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  ::close(fd);
  const std::string text = vltest::TextOf(vltest::ReadBytes(file));
  if (error == "no error") return text + FormatA(" / at %d", int(at));
  if (const size_t named = error.find(name); named != std::string::npos) error.replace(named, name.size(), "{name}");
  return error + " / " + text;
}

TEST(DescriptorRewrites, ARewriteLeavesTheFileExactlyTheNewBytesOrFails) {
  const std::string appendOnly = "Open for appending only: the file cannot be rewritten through it";
  const struct {
    int flags;
    WriteKind kind;
    std::string after;
  } cases[] = {
      // Output goes where the descriptor stands, in its append mode, and the rest of the file stays.
      {O_RDWR, WriteKind::Output, "old newtent / at 7"},
      {O_WRONLY | O_APPEND, WriteKind::Output, "old contentnew / at 14"},
      // A rewrite is the whole file, from its start; the descriptor then stands at its end.
      {O_RDWR, WriteKind::Rewrite, "new / at 3"},
      {O_WRONLY, WriteKind::Rewrite, "new / at 3"},
      // Through a descriptor that only appends the new bytes could only follow the old ones.
      {O_WRONLY | O_APPEND, WriteKind::Rewrite, "Cannot create file \"{name}\". " + appendOnly + " / old content"},
      {O_RDWR | O_APPEND, WriteKind::Rewrite, "Cannot create file \"{name}\". " + appendOnly + " / old content"},
  };
  for (const char* spelling : {"/dev/fd/%d", "/proc/self/fd/%d"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(FormatA("%s, flags %o, %s", spelling, unsigned(c.flags),
                           c.kind == WriteKind::Rewrite ? "rewrite" : "output"));
      EXPECT_EQ(AfterWriteThroughDescriptor(c.flags, c.kind, spelling), c.after);
    }
  }
  // A rewrite through a descriptor that is no regular file (a pipe) is output, as any write to it.
  int channel[2];
  ASSERT_EQ(::pipe2(channel, O_CLOEXEC), 0);
  const std::string error = vltest::ErrorOf([&] {
    WriteFileBytes(W(FormatA("/dev/fd/%d", channel[1])), vltest::BytesOf("new"), WriteKind::Rewrite);
  });
  ::close(channel[1]);
  char got[8] = {};
  const ssize_t n = ::read(channel[0], got, sizeof got);
  ::close(channel[0]);
  EXPECT_EQ(error, "no error");
  EXPECT_EQ(std::string(got, size_t(std::max<ssize_t>(n, 0))), "new");
}

// What a rewrite scope for the file "photo.jpg" (holding "old content") read and a descriptor
// written leaves: the descriptor opened with the flags given on the file, or on "other.jpg" (also
// "old content"), standing at offset 4; the work run in the scope with the scope's kind, what it
// raises caught. Where the descriptor stands then, and the file's text after a "!" written through
// it where it is open for writing.
std::string AfterRewriteScope(int flags, bool onOther, const std::function<void(const std::string&, WriteKind)>& work) {
  vltest::TempDir dir;
  const std::string file = dir.file("photo.jpg"), other = dir.file("other.jpg");
  vltest::WriteBytes(file, vltest::BytesOf("old content"));
  vltest::WriteBytes(other, vltest::BytesOf("old content"));
  const int fd = ::open((onOther ? other : file).c_str(), flags | O_CLOEXEC);
  if (fd < 0 || ::lseek(fd, 4, SEEK_SET) != 4) return "cannot open the file";
  const std::string name = FormatA("/dev/fd/%d", fd);
  const std::string error = vltest::ErrorOf([&] {
    const RewriteScope scope(W(file), W(name));
    work(name, scope.kind());
  });
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if ((flags & O_ACCMODE) != O_RDONLY && ::write(fd, "!", 1) != 1) return "cannot write";
  ::close(fd);
  return error + FormatA(" / at %d / ", int(at)) + vltest::TextOf(vltest::ReadBytes(onOther ? other : file));
}

// A member's rewrite of a file through a descriptor on it leaves the descriptor at the file's end
// however it ends: the new bytes written (the descriptor then stands past them), nothing to change,
// or a failure before anything was written; a write through the descriptor after it (an echo)
// follows the file rather than overwriting its start. A descriptor open on another file than the
// one read takes output, and one open only for reading takes no write: both stay where they stood.
TEST(DescriptorRewrites, ARewriteLeavesTheDescriptorAtTheFileEndHoweverItEnds) {
  const auto write = [](const std::string& name, WriteKind kind) {
    WriteFileBytes(W(name), vltest::BytesOf("new"), kind);
  };
  const auto nothing = [](const std::string&, WriteKind) {};
  const auto fail = [](const std::string&, WriteKind) { throw EReadError(u"Data is not in TIFF format"); };
  const struct {
    const char* name;
    int flags;
    bool onOther;
    std::function<void(const std::string&, WriteKind)> work;
    std::string after;
  } cases[] = {
      {"written", O_RDWR, false, write, "no error / at 3 / new!"},
      {"written, write only", O_WRONLY, false, write, "no error / at 3 / new!"},
      {"nothing to change", O_RDWR, false, nothing, "no error / at 11 / old content!"},
      {"nothing to change, write only", O_WRONLY, false, nothing, "no error / at 11 / old content!"},
      {"a failure", O_RDWR, false, fail, "Data is not in TIFF format / at 11 / old content!"},
      {"output to another file", O_RDWR, true, write, "no error / at 7 / old new!ent"},
      {"nothing to another file", O_RDWR, true, nothing, "no error / at 4 / old !ontent"},
      {"read only", O_RDONLY, false, nothing, "no error / at 4 / old content"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AfterRewriteScope(c.flags, c.onOther, c.work), c.after);
  }
}

// A rewrite through a descriptor that fails for want of room leaves the file as it was and the
// descriptor at its end. Needs a tmpfs of the test's own (a mount namespace: root, or user
// namespaces).
TEST(DescriptorRewrites, ARewriteThatFindsTheDiskFullLeavesTheDescriptorAtTheFileEnd) {
  vltest::TempDir dir;
  const std::string disk = dir.file("disk");
  ASSERT_TRUE(std::filesystem::create_directory(disk));
  const std::string report = vltest::InChildProcess([&]() -> std::string {
    if (const std::string failed = vltest::MountPrivateDisk(disk, "64k"); !failed.empty())
      return "unavailable: " + failed;
    const std::string file = disk + "/photo.jpg";
    vltest::WriteBytes(file, vltest::BytesOf("old content"));
    vltest::FillDisk(disk + "/full");
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::lseek(fd, 4, SEEK_SET) != 4) return "cannot open the file";
    const std::string name = FormatA("/dev/fd/%d", fd);
    std::string error = vltest::ErrorOf([&] {
      const RewriteScope scope(W(file), W(name));
      WriteFileBytes(W(name), std::vector<uint8_t>(1 << 20, 'n'), scope.kind());
    });
    if (const size_t named = error.find(name); named != std::string::npos) error.replace(named, name.size(), "{name}");
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    ::close(fd);
    return error + FormatA(" / at %d / ", int(at)) + vltest::TextOf(vltest::ReadBytes(file));
  });
  if (report.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "a disk of the test's own: " << report;
  EXPECT_EQ(report, "Cannot write file \"{name}\". No space left on device / at 11 / old content");
}

// A write is a rewrite when it goes to the file it was made from: the same name, or a descriptor of
// this process open on the very file the name read names; anything else is output.
TEST(DescriptorRewrites, AWriteToTheFileReadIsARewrite) {
  vltest::TempDir dir;
  const std::string file = dir.file("photo.jpg"), other = dir.file("other.jpg");
  vltest::WriteBytes(file, vltest::BytesOf("photo"));
  vltest::WriteBytes(other, vltest::BytesOf("other"));
  const int onFile = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  int channel[2];
  ASSERT_GE(onFile, 0);
  ASSERT_EQ(::pipe2(channel, O_CLOEXEC), 0);
  const std::string throughFile = FormatA("/proc/self/fd/%d", onFile);
  const struct {
    std::string read, written;
    WriteKind kind;
  } cases[] = {
      {file, file, WriteKind::Rewrite},
      {"/dev/stdout", "/dev/stdout", WriteKind::Rewrite},
      {file, throughFile, WriteKind::Rewrite},
      {throughFile, FormatA("/dev/fd/%d", onFile), WriteKind::Rewrite},
      {other, throughFile, WriteKind::Output},
      {file, other, WriteKind::Output},
      {file, FormatA("/dev/fd/%d", channel[1]), WriteKind::Output},
      {dir.file("missing.jpg"), throughFile, WriteKind::Output},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read + " -> " + c.written);
    EXPECT_EQ(WriteKindFor(W(c.read), W(c.written)), c.kind);
  }
  ::close(onFile);
  ::close(channel[0]);
  ::close(channel[1]);
}

// What a write takes as it is, not as a file of a name: a descriptor of this process however it is
// spelt (open or not), a device, a FIFO; a regular file, a folder or a name that names nothing is
// none of these.
TEST(DescriptorRewrites, ASpecialFileIsADescriptorADeviceOrAFifo) {
  vltest::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  vltest::WriteBytes(dir.file("plain"), vltest::BytesOf("plain"));
  ASSERT_EQ(::symlink("/dev/stdout", dir.file("to-stdout").c_str()), 0);
  ASSERT_EQ(::symlink("plain", dir.file("to-plain").c_str()), 0);
  const int closed = ::fcntl(0, F_DUPFD_CLOEXEC, 200);
  ASSERT_GE(closed, 200);
  ::close(closed);
  const struct {
    std::string path;
    bool special;
  } cases[] = {
      {"/dev/stdout", true},
      {"/dev/../dev/stdout", true},
      {"/proc/self/root/dev/stdout", true},
      {"/proc/self/fd/1", true},
      {"/dev/stdin", true},
      {FormatA("/dev/fd/%d", closed), true},
      {dir.file("to-stdout"), true},
      {"/dev/null", true},
      {"/dev/tty", true},
      {dir.file("pipe"), true},
      {dir.file("plain"), false},
      {dir.file("to-plain"), false},
      {dir.path().string(), false},
      {dir.file("missing"), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesSpecialFile(W(c.path)), c.special) << c.path;
}

}  // namespace
}  // namespace vl
