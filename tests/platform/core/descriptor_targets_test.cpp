// A path that reaches one of the process's own descriptors, however it is spelt (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N, a link to one of them, /proc/thread-self/fd/N, the process's own
// number), is written through the descriptor the process holds, whoever opened it, and never
// opened again by name; another process's /proc/<pid>/fd/N is a path like any other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/core/exceptions.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "tests/support/child_process_testing.h"
#include "tests/support/testing.h"

namespace vl {
namespace {

using vltest::CreateError;
using vltest::ErrorOf;
using vltest::InChildProcess;

std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What is left to read from a descriptor until its writers close it.
std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, size_t(n));
  }
}

// Moves a descriptor to the number given, which it then alone holds; above standard error, only to
// a number the process does not hold already.
bool MoveDescriptor(int fd, int to) {
  if (fd == to) return true;
  if ((to > 2 && ::fcntl(to, F_GETFD) >= 0) || ::dup2(fd, to) != to) return false;
  ::close(fd);
  return true;
}

// A spelling of a descriptor's name as a test writes it: "{dir}" stands for the test's folder,
// "{pid}" for the process that writes and "{tid}" for the thread that writes.
std::string Spelt(std::string name, const std::string& dir, int pid, int tid) {
  const std::pair<std::string, std::string> parts[] = {
      {"{dir}", dir}, {"{pid}", std::to_string(pid)}, {"{tid}", std::to_string(tid)}};
  for (const auto& [from, to] : parts) {
    for (size_t at = 0; (at = name.find(from, at)) != std::string::npos; at += to.size())
      name.replace(at, from.size(), to);
  }
  return name;
}

// The test's links to descriptor names, as a script's folder may hold them: one to /dev/stdout;
// one to /dev/./stderr, and a chain of two relative links to it; one in a folder below, back up
// through "..".
void MakeDescriptorLinks(const vltest::TempDir& dir) {
  ASSERT_EQ(::symlink("/dev/stdout", dir.file("to-stdout").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/./stderr", dir.file("to-stderr").c_str()), 0);
  ASSERT_EQ(::symlink("to-stderr", dir.file("chain").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("../to-stdout", dir.file("sub/up").c_str()), 0);
}

// Root's file (600, in a folder every account may search) and root's pipe, handed to a process
// that then stays root or becomes nobody, as a root shell's redirection hands them to
// `runuser -u nobody`: nobody may open neither by name (the pipe's /proc link is root's 600 too),
// yet every spelling of the descriptor's name (links, ".", "..", repeated slashes, the process's
// own number, /proc/thread-self, a thread's number, from the thread itself) writes it, at the
// descriptor's own position and in its own append mode, between the bytes written through the
// descriptor itself before and after; the line AppendToFile adds moves the descriptor past it. The
// file stays the same file, root's, with its permissions, and no other name appears. Needs root,
// whose child process becomes nobody (uid and gid 65534); another account tries its own file and
// pipe.
TEST(DescriptorTargets, TheProcesssOwnDescriptorsAreWrittenWhoeverOpenedThem) {
  vltest::TempDir dir;
  const bool root = ::geteuid() == 0;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  MakeDescriptorLinks(dir);
  const std::string file = dir.file("out.bin");
  const std::string earlier = "an earlier, longer text.";
  const std::vector<std::string> entries = {"chain", "out.bin", "sub", "to-stderr", "to-stdout"};
  // Descriptors 105 and 107 lie far above the numbers the process holds (its pipe to the test
  // among them), so the child is free to give them out.
  const struct {
    int fd;
    const char* name;
    int flags;  // how the file is opened; 0 for a pipe
    const char* expected;
    bool otherThread = false;  // written from a thread of the process's own
  } cases[] = {
      {1, "/dev/stdout", O_WRONLY | O_TRUNC, "before new line after"},
      {1, "/dev/stdout", O_WRONLY | O_APPEND, "an earlier, longer text.before new line after"},
      {1, "/dev/stdout", 0, "before new line after"},
      {2, "/dev/stderr", O_WRONLY | O_APPEND, "an earlier, longer text.before new line after"},
      {2, "/dev/stderr", 0, "before new line after"},
      // Opened without cutting, at offset 0: the bytes cover the old ones, and the rest stays.
      {105, "/dev/fd/105", O_WRONLY, "before new line afterxt."},
      {105, "/dev/fd/105", 0, "before new line after"},
      {107, "/proc/self/fd/107", O_WRONLY | O_TRUNC, "before new line after"},
      {107, "/proc/self/fd/107", 0, "before new line after"},
      {1, "/dev/./stdout", O_WRONLY | O_TRUNC, "before new line after"},
      {1, "//dev//stdout", 0, "before new line after"},
      {1, "{dir}/to-stdout", O_WRONLY | O_APPEND, "an earlier, longer text.before new line after"},
      {1, "{dir}/to-stdout", O_WRONLY, "before new line afterxt."},
      {1, "{dir}/sub/up", 0, "before new line after"},
      {2, "{dir}/chain", O_WRONLY | O_APPEND, "an earlier, longer text.before new line after"},
      {2, "/dev/../dev/stderr", 0, "before new line after"},
      {105, "/dev/fd//105", O_WRONLY, "before new line afterxt."},
      {105, "/proc/thread-self/fd/105", 0, "before new line after"},
      {107, "/proc/{pid}/fd/107", O_WRONLY | O_TRUNC, "before new line after"},
      {107, "/proc/self/task/{pid}/fd/107", 0, "before new line after"},
      {107, "/proc/./self/../self/fd/107", O_WRONLY | O_APPEND, "an earlier, longer text.before new line after"},
      {107, "/proc/thread-self/fd/107", O_WRONLY | O_TRUNC, "before new line after", true},
      {107, "/proc/{tid}/fd/107", 0, "before new line after", true},
      {105, "/proc/{pid}/task/{tid}/fd/105", O_WRONLY, "before new line afterxt.", true},
  };
  std::vector<bool> asNobody = {false};
  if (root) asNobody.push_back(true);
  for (const bool nobody : asNobody) {
    for (const auto& c : cases) {
      SCOPED_TRACE(FormatA("%s, %s%s", c.name, c.flags == 0 ? "a pipe" : FormatA("flags %x", unsigned(c.flags)).c_str(),
                           nobody ? ", as nobody" : ""));
      vltest::WriteBytes(file, vltest::BytesOf(earlier));
      ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
      struct stat before;
      ASSERT_EQ(::stat(file.c_str(), &before), 0);
      const std::string report = InChildProcess([&]() -> std::string {
        int reader = -1, fd = -1;
        if (c.flags == 0) {
          int ends[2];
          if (::pipe(ends) != 0) return "no pipe";
          // The reading end out of the way of the numbers the cases use.
          reader = ::fcntl(ends[0], F_DUPFD_CLOEXEC, 200);
          ::close(ends[0]);
          fd = ends[1];
        } else {
          fd = ::open(file.c_str(), c.flags);
        }
        if (fd < 0 || !MoveDescriptor(fd, c.fd)) return "cannot hand the descriptor over";
        if (nobody && !vltest::BecomeAccount(vltest::kNobody, vltest::kNobody))
          return "unavailable: cannot become nobody";
        std::string r;
        if (WriteFully(c.fd, "before ", 7) != 0) return "the descriptor takes nothing";
        auto write = [&] {
          const std::string name = Spelt(c.name, dir.path().string(), int(::getpid()), int(::gettid()));
          r += ErrorOf([&] { WriteFileBytes(W(name), vltest::BytesOf("new ")); }) + "\n";
          r += ErrorOf([&] { AppendToFile(W(name), vltest::BytesOf("line ")); }) + "\n";
        };
        if (c.otherThread) {
          std::thread(write).join();
        } else {
          write();
        }
        if (WriteFully(c.fd, "after", 5) != 0) return r + "the descriptor takes no more";
        if (reader >= 0) {
          ::close(c.fd);
          r += "the pipe: " + ReadToEnd(reader);
        }
        return r;
      });
      if (report.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "another account: " << report;
      EXPECT_EQ(report, "no error\nno error\n" + (c.flags == 0 ? "the pipe: " + std::string(c.expected) : ""));
      EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(file)), c.flags == 0 ? earlier : c.expected);
      struct stat after;
      ASSERT_EQ(::stat(file.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_mode & 07777, 0600u);
      EXPECT_EQ(EntriesOf(dir.path().string()), entries);
    }
  }
}

// A descriptor that is not open, or is open only for reading (as standard input is, or a
// descriptor of no access at all), is refused by the name the script gave, however it is spelt,
// and nothing is opened in its place: the file the descriptor reads keeps its bytes, although the
// account may write it (666), and no file appears. Standard output and standard error are a child
// process's own, so that the test's are left alone. Needs root, whose child process becomes
// nobody as well; another account tries as itself.
TEST(DescriptorTargets, ADescriptorNotOpenForWritingIsRefusedByTheNameGiven) {
  vltest::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  MakeDescriptorLinks(dir);
  ASSERT_EQ(::symlink("/dev/stdin", dir.file("to-stdin").c_str()), 0);
  const std::string file = dir.file("in.txt");
  vltest::WriteBytes(file, vltest::BytesOf("kept"));
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  const int readOnly = ::open(file.c_str(), O_RDONLY | O_CLOEXEC), noAccess = ::open(file.c_str(), O_PATH | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  ASSERT_GE(noAccess, 0);
  // A number far above those the process holds, which the child's pipe to the test does not take.
  const int closed = ::fcntl(readOnly, F_DUPFD_CLOEXEC, 200);
  ASSERT_GE(closed, 200);
  ::close(closed);
  const std::string names[] = {"/dev/stdout",
                               "/dev/stderr",
                               FormatA("/dev/fd/%d", closed),
                               FormatA("/proc/self/fd/%d", closed),
                               FormatA("/proc/self/fd/%d", readOnly),
                               FormatA("/dev/fd/%d", noAccess),
                               "/dev/stdin",
                               "/dev/fd//0",
                               "/proc/thread-self/fd/0",
                               "{dir}/to-stdin",
                               "/dev/./stdout",
                               "{dir}/sub/up",
                               "{dir}/chain",
                               "/proc/{pid}/fd/1",
                               FormatA("/dev/../dev/fd/%d", readOnly),
                               FormatA("/proc/self/task/{pid}/fd/%d", closed),
                               FormatA("/proc/thread-self/fd/%d", noAccess)};
  std::vector<bool> asNobody = {false};
  if (::geteuid() == 0) asNobody.push_back(true);
  for (const bool nobody : asNobody) {
    SCOPED_TRACE(nobody ? "as nobody" : "as the test's account");
    const std::string report = InChildProcess([&]() -> std::string {
      if (::dup2(readOnly, 0) != 0 || ::dup2(readOnly, 1) != 1 || ::dup2(readOnly, 2) != 2)
        return "cannot hand the descriptors over";
      if (nobody && !vltest::BecomeAccount(vltest::kNobody, vltest::kNobody))
        return "unavailable: cannot become nobody";
      std::string r = FormatA("%d\n", int(::getpid()));
      for (const std::string& spelling : names) {
        const std::string name = Spelt(spelling, dir.path().string(), int(::getpid()), 0);
        r += ErrorOf([&] { WriteFileBytes(W(name), vltest::BytesOf("new")); }) + "\n";
        r += ErrorOf([&] {
               TFileWriter writer(W(name));
               writer.Write(vltest::BytesOf("new"));
               writer.Commit();
             }) +
             "\n";
        r += ErrorOf([&] { AppendToFile(W(name), vltest::BytesOf("line")); }) + "\n";
      }
      return r;
    });
    if (report.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "another account: " << report;
    // The child's number, which some of the names hold, comes first.
    const size_t newline = report.find('\n');
    ASSERT_NE(newline, std::string::npos) << report;
    const int child = std::atoi(report.substr(0, newline).c_str());
    std::string expected;
    for (const std::string& spelling : names) {
      const std::string name = Spelt(spelling, dir.path().string(), child, 0);
      const std::string refused = CreateError(name, "Bad file descriptor") + "\n";
      expected += refused + refused + refused;
    }
    EXPECT_EQ(report.substr(newline + 1), expected);
    EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(file)), "kept");
    EXPECT_EQ(EntriesOf(dir.path().string()),
              (std::vector<std::string>{"chain", "in.txt", "sub", "to-stderr", "to-stdin", "to-stdout"}));
  }
  ::close(readOnly);
  ::close(noAccess);
}

// A link to a descriptor's name that another account planted in a folder every account may write
// (1777, as /tmp is) is followed only as the system follows it, which is what a plain open of the
// same path tells: where the system protects links (fs.protected_symlinks, as Debian sets it) the
// write is refused and the descriptor takes nothing; elsewhere the descriptor takes it. Needs
// root, whose child process becomes nobody to plant the link.
TEST(DescriptorTargets, ALinkToADescriptorIsFollowedOnlyAsTheSystemFollowsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "another account: only root can plant links as another account";
  vltest::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string shared = dir.file("shared"), planted = shared + "/planted.bin", file = dir.file("out.bin");
  ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string planting = InChildProcess([&]() -> std::string {
    if (!vltest::BecomeAccount(vltest::kNobody, vltest::kNobody)) return "unavailable: cannot become nobody";
    return ::symlink("/dev/fd/105", planted.c_str()) == 0 ? "planted" : "unavailable: cannot plant the link";
  });
  if (planting.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "another account: " << planting;
  // Descriptor 105 is not open here: the system reaches the link's target, or refuses the link.
  const int fd = ::open(planted.c_str(), O_PATH | O_CLOEXEC);
  const bool followed = fd >= 0 || errno != EACCES;
  if (fd >= 0) ::close(fd);
  const std::string report = InChildProcess([&]() -> std::string {
    const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || !MoveDescriptor(out, 105)) return "cannot hand the descriptor over";
    std::string r;
    if (WriteFully(105, "before ", 7) != 0) return "the descriptor takes nothing";
    r += ErrorOf([&] { WriteFileBytes(W(planted), vltest::BytesOf("new ")); }) + "\n";
    r += ErrorOf([&] { AppendToFile(W(planted), vltest::BytesOf("line ")); }) + "\n";
    if (WriteFully(105, "after", 5) != 0) return r + "the descriptor takes no more";
    return r;
  });
  if (followed) {
    EXPECT_EQ(report, "no error\nno error\n");
    EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(file)), "before new line after");
  } else {
    const std::string refused = CreateError(planted, "Permission denied") + "\n";
    EXPECT_EQ(report, refused + refused);
    EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(file)), "before after");
  }
  EXPECT_EQ(EntriesOf(shared), std::vector<std::string>{"planted.bin"});
}

// A regular file behind a descriptor, on a disk of 1 MiB (a tmpfs in a mount namespace of a child
// process's own), opened in append mode and not: 600,000 bytes written through a spelling of the
// descriptor fit once; the same again does not, and is refused whole, so the file holds what the
// descriptor wrote before, the first write, and what it writes after, and nothing between. Needs a
// process that may mount a tmpfs of its own; root's child process also becomes nobody, which may
// not open root's file (600) by name.
TEST(DescriptorTargets, AFullDiskRefusesAWriteThroughADescriptorWhole) {
  vltest::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string disk = dir.file("disk"), file = disk + "/out.bin";
  ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
  ASSERT_EQ(::symlink("/proc/self/fd/110", dir.file("to-110").c_str()), 0);
  const struct {
    int fd;
    const char* name;
  } cases[] = {
      {110, "/dev/fd/110"}, {111, "/proc/thread-self/fd/111"}, {110, "{dir}/to-110"}, {111, "/proc/{pid}/fd/111"}};
  const std::vector<uint8_t> first(600000, 'a'), second(600000, 'b');
  std::vector<bool> asNobody = {false};
  if (::geteuid() == 0) asNobody.push_back(true);
  for (const bool nobody : asNobody) {
    SCOPED_TRACE(nobody ? "as nobody" : "as the test's account");
    const std::string report = InChildProcess([&]() -> std::string {
      if (const std::string failed = vltest::MountPrivateDisk(disk, "1m"); !failed.empty())
        return "unavailable: " + failed;
      // Descriptor 110 opened without append mode, 111 with it, and one to read the file back.
      const int plain = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
      const int appending = ::open(file.c_str(), O_WRONLY | O_APPEND);
      const int reader = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (plain < 0 || appending < 0 || reader < 0 || !MoveDescriptor(plain, 110) || !MoveDescriptor(appending, 111))
        return "cannot open the file";
      if (nobody && !vltest::BecomeAccount(vltest::kNobody, vltest::kNobody))
        return "unavailable: cannot become nobody";
      std::string r = FormatA("%d\n", int(::getpid()));
      for (const auto& c : cases) {
        const std::string name = Spelt(c.name, dir.path().string(), int(::getpid()), 0);
        if (::ftruncate(c.fd, 0) != 0 || ::lseek(c.fd, 0, SEEK_SET) != 0 || WriteFully(c.fd, "head", 4) != 0)
          return r + "cannot empty the file";
        r += name + ": " + ErrorOf([&] { WriteFileBytes(W(name), first); }) + "; ";
        r += ErrorOf([&] { WriteFileBytes(W(name), second); }) + "; ";
        if (WriteFully(c.fd, "tail", 4) != 0) r += "no room for the tail; ";
        std::vector<uint8_t> got(2 << 20);
        got.resize(size_t(std::max<ssize_t>(::pread(reader, got.data(), got.size(), 0), 0)));
        std::vector<uint8_t> expected = vltest::BytesOf("head");
        expected.insert(expected.end(), first.begin(), first.end());
        expected.insert(expected.end(), {'t', 'a', 'i', 'l'});
        r += got == expected ? "head, first, tail\n" : FormatA("%zu bytes\n", got.size());
      }
      return r;
    });
    if (report.rfind("unavailable: ", 0) == 0)
      GTEST_SKIP() << "a full disk: this machine lets no process mount a tmpfs of its own (" << report << ")";
    // The child's number, which a name holds, comes first.
    const size_t newline = report.find('\n');
    ASSERT_NE(newline, std::string::npos) << report;
    const int child = std::atoi(report.substr(0, newline).c_str());
    std::string expected;
    for (const auto& c : cases) {
      const std::string name = Spelt(c.name, dir.path().string(), child, 0);
      expected += name + ": no error; " + vltest::WriteError(name, "No space left on device") + "; head, first, tail\n";
    }
    EXPECT_EQ(report.substr(newline + 1), expected);
  }
}

// /proc/<pid>/fd/N names another process's descriptor (here the parent's, root's file): it is a
// path like any other, opened by name with the system's checks, which refuse nobody. The same file,
// which nobody holds as its own descriptor N, is written through /proc/self/fd/N. Needs root, whose
// child process becomes nobody.
TEST(DescriptorTargets, AnotherProcesssDescriptorIsAPathLikeAnyOther) {
  if (::geteuid() != 0) GTEST_SKIP() << "another account: only root's child process can become nobody";
  vltest::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string file = dir.file("out.bin");
  vltest::WriteBytes(file, vltest::BytesOf("root's"));
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  // Inherited by the child, which writes through it.
  const int held = ::open(file.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(held, 0);
  const std::string parents = FormatA("/proc/%d/fd/%d", int(::getpid()), held);
  const std::string report = InChildProcess([&]() -> std::string {
    if (!vltest::BecomeAccount(vltest::kNobody, vltest::kNobody)) return "unavailable: cannot become nobody";
    return ErrorOf([&] { WriteFileBytes(W(parents), vltest::BytesOf(" through the parent's")); }) + "\n" +
           ErrorOf([&] { WriteFileBytes(W(FormatA("/proc/self/fd/%d", held)), vltest::BytesOf(" own")); }) + "\n";
  });
  ::close(held);
  if (report.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "another account: " << report;
  EXPECT_EQ(report, CreateError(parents, "Permission denied") + "\nno error\n");
  EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(file)), "root's own");
  EXPECT_EQ(EntriesOf(dir.path().string()), std::vector<std::string>{"out.bin"});
}

// A pipe its owner made non-blocking, as some programs leave a pipe or a terminal they share with
// the process, is waited for as a plain write waits. The reader takes nothing until the pipe is
// full, so that the write meets a full pipe.
TEST(DescriptorTargets, ADescriptorThatWouldNotWaitIsWaitedFor) {
  const std::function<void(const WideString&, const std::vector<uint8_t>&)> writes[] = {
      [](const WideString& name, const std::vector<uint8_t>& bytes) { WriteFileBytes(name, bytes); },
      [](const WideString& name, const std::vector<uint8_t>& bytes) { AppendToFile(name, bytes); },
  };
  for (size_t road = 0; road < std::size(writes); ++road) {
    SCOPED_TRACE(road == 0 ? "WriteFileBytes" : "AppendToFile");
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
    const int capacity = ::fcntl(ends[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    std::atomic<bool> written{false};
    std::string got;
    std::thread reader([&] {
      int queued = 0;
      while (!written && ::ioctl(ends[0], FIONREAD, &queued) == 0 && queued < capacity) std::this_thread::yield();
      got = ReadToEnd(ends[0]);
    });
    // Several times what the pipe holds, each byte telling where it is.
    std::vector<uint8_t> bytes(size_t(capacity) * 5 + 7);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i % 251);
    const std::string error = ErrorOf([&] { writes[road](W(FormatA("/proc/self/fd/%d", ends[1])), bytes); });
    written = true;
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(error, "no error");
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == vltest::TextOf(bytes));
  }
}

}  // namespace
}  // namespace vl
