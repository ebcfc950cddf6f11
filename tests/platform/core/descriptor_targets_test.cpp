// The names of the process's own descriptors (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N) are written through the descriptor the process holds, whoever opened it, and
// never opened again by name; /proc/<pid>/fd/N is a path like any other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Root's file (600, in a folder every account may search) and root's pipe, handed to a process
// that then becomes nobody, as a root shell's redirection hands them to `runuser -u nobody`: the
// account may open neither by name (the pipe's /proc link is root's 600 too), yet each name of the
// descriptor writes it, at the descriptor's own position and in its own append mode, between the
// bytes written through the descriptor itself before and after. The file stays the same file,
// root's, with its permissions, and no other name appears. Needs root, whose child process becomes
// nobody (uid and gid 65534); another account tries its own file and pipe.
TEST(DescriptorTargets, TheProcesssOwnDescriptorsAreWrittenWhoeverOpenedThem) {
  vltest::TempDir dir;
  const bool root = ::geteuid() == 0;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string file = dir.file("out.bin");
  const std::string earlier = "an earlier, longer text.";
  // Descriptors 105 and 107 lie far above the numbers the process holds (its pipe to the test
  // among them), so the child is free to give them out.
  const struct {
    int fd;
    const char* name;
    int flags;  // how the file is opened; 0 for a pipe
    const char* expected;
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatA("%s, %s", c.name, c.flags == 0 ? "a pipe" : FormatA("flags %x", unsigned(c.flags)).c_str()));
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
      if (root && !vltest::BecomeAccount(vltest::kNobody, vltest::kNobody)) return "unavailable: cannot become nobody";
      std::string r;
      if (WriteFully(c.fd, "before ", 7) != 0) return "the descriptor takes nothing";
      r += ErrorOf([&] { WriteFileBytes(W(c.name), vltest::BytesOf("new ")); }) + "\n";
      r += ErrorOf([&] { AppendToFile(W(c.name), vltest::BytesOf("line ")); }) + "\n";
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
    EXPECT_EQ(EntriesOf(dir.path().string()), std::vector<std::string>{"out.bin"});
  }
}

// A descriptor that is not open, or is open only for reading (as standard input is, or a
// descriptor of no access at all), is refused by the name the script gave, and nothing is opened
// in its place: the file the descriptor reads keeps its bytes and no file appears. Standard output
// and standard error are a child process's own, so that the test's are left alone.
TEST(DescriptorTargets, ADescriptorNotOpenForWritingIsRefusedByTheNameGiven) {
  vltest::TempDir dir;
  const std::string file = dir.file("in.txt");
  vltest::WriteBytes(file, vltest::BytesOf("kept"));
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
                               FormatA("/dev/fd/%d", noAccess)};
  const std::string report = InChildProcess([&]() -> std::string {
    if (::dup2(readOnly, 1) != 1) return "cannot hand the descriptor over";
    ::close(2);
    std::string r;
    for (const std::string& name : names) {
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
  ::close(readOnly);
  ::close(noAccess);
  std::string expected;
  for (const std::string& name : names) {
    const std::string refused = CreateError(name, "Bad file descriptor") + "\n";
    expected += refused + refused + refused;
  }
  EXPECT_EQ(report, expected);
  EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(file)), "kept");
  EXPECT_EQ(EntriesOf(dir.path().string()), std::vector<std::string>{"in.txt"});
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
