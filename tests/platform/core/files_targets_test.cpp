// What a written name stands for: a regular file is replaced through a temporary file, anything
// else that exists (a FIFO, a device, a /proc link of an open file) is written as it is, and a
// writable file in a folder that refuses the temporary file is written in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/core/exceptions.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/streams.h"
#include "platform/core/strings.h"
#include "tests/support/child_process_testing.h"
#include "tests/support/fifo_testing.h"
#include "tests/support/testing.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

std::string TextOfFile(const std::string& path) { return vltest::TextOf(ReadFileBytes(W(path))); }

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t KindOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 7 + i / 251);
  return bytes;
}

using vltest::CreateError;
using vltest::ErrorOf;
using vltest::InChildProcess;
using vltest::WriteError;

TEST(FileTargets, AFifoReceivesTheBytesAndStaysAFifo) {
  vltest::TempDir dir;
  const std::string fifo = dir.file("pipe.bin"), link = dir.file("link.bin");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("pipe.bin", link.c_str()), 0);
  // Within the writer's buffer and past it.
  for (const size_t size : {size_t(0), size_t(100), size_t(3 << 20) + 5}) {
    for (const std::string& name : {fifo, link}) {
      SCOPED_TRACE(name + " " + std::to_string(size));
      vltest::FifoDrain reader(fifo);
      WriteFileBytes(W(name), Pattern(size));
      EXPECT_EQ(reader.Bytes(), Pattern(size));
    }
  }
  {
    // A head filled in last arrives in its place: the pipe itself cannot seek.
    vltest::FifoDrain reader(fifo);
    TFileWriter file(W(link));
    file.Write(vltest::BytesOf("....body"));
    file.Seek(0);
    file.Write(vltest::BytesOf("HEAD"));
    file.Commit();
    EXPECT_EQ(vltest::TextOf(reader.Bytes()), "HEADbody");
  }
  {
    // A write given up before Commit sends nothing.
    vltest::FifoDrain reader(fifo);
    {
      TFileWriter file(W(fifo));
      file.Write(vltest::BytesOf("never sent"));
    }
    EXPECT_TRUE(reader.Bytes().empty());
  }
  {
    vltest::FifoDrain reader(fifo);
    AppendToFile(W(link), vltest::BytesOf("a line\r\n"));
    EXPECT_EQ(vltest::TextOf(reader.Bytes()), "a line\r\n");
  }
  EXPECT_EQ(KindOf(fifo), S_IFIFO);
  EXPECT_EQ(KindOf(link), S_IFLNK);
  EXPECT_EQ(NamesIn(dir.path().string()), (std::vector<std::string>{"link.bin", "pipe.bin"}));
}

// /dev/stdout is such a link: in a pipe its text names no file ("pipe:[1234]").
TEST(FileTargets, AProcLinkOfAnOpenFileIsWrittenThroughThatFile) {
  vltest::TempDir dir;
  int channel[2];
  ASSERT_EQ(::pipe2(channel, O_CLOEXEC), 0);
  const std::string end = FormatA("/proc/self/fd/%d", channel[1]);
  const std::string link = dir.file("stdout");  // as /dev/stdout names /proc/self/fd/1
  ASSERT_EQ(::symlink(end.c_str(), link.c_str()), 0);
  WriteFileBytes(W(end), vltest::BytesOf("through "));
  WriteFileBytes(W(link), vltest::BytesOf("the pipe"));
  ::close(channel[1]);
  char got[64] = {};
  EXPECT_EQ(::read(channel[0], got, sizeof got), 16);
  EXPECT_EQ(std::string(got), "through the pipe");
  ::close(channel[0]);

  // A regular file open in the process, as a shell's > and >> leave standard output, is written
  // through its descriptor: at the descriptor's own position and in its own append mode, so what
  // was written before and after through it stays. Its name keeps the same file, and no other
  // name appears.
  const std::string file = dir.file("out.txt");
  const struct {
    int flags;
    const char* name;  // the path written, with %d for the descriptor
    const char* expected;
  } cases[] = {
      {O_WRONLY | O_TRUNC, "/proc/self/fd/%d", "before new after"},
      {O_WRONLY | O_APPEND, "/proc/self/fd/%d", "an earlier, longer text.before new after"},
      {O_WRONLY | O_APPEND, "/dev/fd/%d", "an earlier, longer text.before new after"},
      // Opened without cutting, at offset 0: the bytes replace the old ones they cover, and the
      // rest stays.
      {O_WRONLY, "/proc/self/fd/%d", "before new afterer text."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatA("%s, flags %x", c.name, unsigned(c.flags)));
    vltest::WriteBytes(file, vltest::BytesOf("an earlier, longer text."));
    struct stat before, after;
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const int fd = ::open(file.c_str(), c.flags | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(WriteFully(fd, "before ", 7), 0);
    WriteFileBytes(W(FormatA(c.name, fd)), vltest::BytesOf("new "));
    ASSERT_EQ(WriteFully(fd, "after", 5), 0);
    ::close(fd);
    EXPECT_EQ(TextOfFile(file), c.expected);
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  EXPECT_EQ(NamesIn(dir.path().string()), (std::vector<std::string>{"out.txt", "stdout"}));
}

// Writing through a link of the test's own never changes /dev/null or /dev/full themselves; the
// same road is first shown to keep a FIFO of the test's own a FIFO.
TEST(FileTargets, ALinkToADeviceOpensTheDeviceAndNeverRenamesOverIt) {
  struct stat null0, full0;
  if (::stat("/dev/null", &null0) != 0 || !S_ISCHR(null0.st_mode) || ::stat("/dev/full", &full0) != 0 ||
      !S_ISCHR(full0.st_mode))
    GTEST_SKIP() << "devices: the machine has no /dev/null or /dev/full";
  vltest::TempDir dir;
  const std::string fifo = dir.file("pipe"), toFifo = dir.file("to-pipe.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(fifo.c_str(), toFifo.c_str()), 0);
  {
    vltest::FifoDrain reader(fifo);
    WriteFileBytes(W(toFifo), vltest::BytesOf("BM"));
    ASSERT_EQ(vltest::TextOf(reader.Bytes()), "BM");
  }
  ASSERT_EQ(KindOf(fifo), S_IFIFO);
  ASSERT_EQ(KindOf(toFifo), S_IFLNK);

  const std::string toNull = dir.file("null.bmp"), toFull = dir.file("full.bmp");
  ASSERT_EQ(::symlink("/dev/null", toNull.c_str()), 0);
  ASSERT_EQ(::symlink("/dev/full", toFull.c_str()), 0);
  WriteFileBytes(W(toNull), Pattern(3 << 20));
  EXPECT_EQ(ErrorOf([&] { WriteFileBytes(W(toFull), vltest::BytesOf("x")); }),
            WriteError(toFull, "No space left on device"));
  try {
    WriteFileBytes(W(toFull), Pattern(3 << 20));
    ADD_FAILURE() << "a full device took the bytes";
  } catch (const EWriteError&) {
  }
  try {
    AppendToFile(W(toFull), vltest::BytesOf("a line\r\n"));
    ADD_FAILURE() << "a full device took the line";
  } catch (const EInOutError& e) {
    EXPECT_EQ(U8(e.Message()), WriteError(toFull, "No space left on device"));
  }

  struct stat null1, full1;
  ASSERT_EQ(::stat("/dev/null", &null1), 0);
  ASSERT_EQ(::stat("/dev/full", &full1), 0);
  EXPECT_TRUE(S_ISCHR(null1.st_mode) && null1.st_ino == null0.st_ino && null1.st_rdev == null0.st_rdev);
  EXPECT_TRUE(S_ISCHR(full1.st_mode) && full1.st_ino == full0.st_ino && full1.st_rdev == full0.st_rdev);
  EXPECT_EQ(KindOf(toNull), S_IFLNK);
  EXPECT_EQ(KindOf(toFull), S_IFLNK);
  EXPECT_EQ(NamesIn(dir.path().string()), (std::vector<std::string>{"full.bmp", "null.bmp", "pipe", "to-pipe.bmp"}));
}

TEST(FileTargets, AFolderIsNoFileToWrite) {
  vltest::TempDir dir;
  ::mkdir(dir.file("sub").c_str(), 0755);
  EXPECT_EQ(ErrorOf([&] { WriteFileBytes(W(dir.file("sub")), vltest::BytesOf("x")); }),
            CreateError(dir.file("sub"), "Is a directory"));
  EXPECT_EQ(KindOf(dir.file("sub")), S_IFDIR);
}

// Needs either root (whose capabilities the child gives up) or an account without them.
TEST(FileTargets, AWritableFileInAFolderThatRefusesTemporariesIsWrittenInPlace) {
  vltest::TempDir dir;
  const std::string ro = dir.file("ro"), a = ro + "/a.txt", b = ro + "/b.txt", c = ro + "/c.txt";
  ASSERT_EQ(::mkdir(ro.c_str(), 0755), 0);
  vltest::WriteBytes(a, vltest::BytesOf("a longer old text"));
  vltest::WriteBytes(b, vltest::BytesOf("kept"));
  ::chmod(a.c_str(), 0666);
  ::chmod(b.c_str(), 0444);
  ::chmod(ro.c_str(), 0555);
  struct stat before;
  ASSERT_EQ(::stat(a.c_str(), &before), 0);
  const std::string report = InChildProcess([&]() -> std::string {
    if (!vltest::DropPrivileges()) return "cannot give up privileges";
    std::string r;
    WriteFileBytes(W(a), vltest::BytesOf("new"));
    struct stat st;
    ::stat(a.c_str(), &st);
    r += TextOfFile(a) + (st.st_ino == before.st_ino ? ", the same file" : ", another file") +
         FormatA(", mode %o\n", unsigned(st.st_mode & 0777));
    {
      TFileWriter file(W(a));
      file.Write(vltest::BytesOf("never written"));
    }
    r += "given up: " + TextOfFile(a) + "\n";
    {
      TFileWriter file(W(a));
      file.Write(vltest::BytesOf("....body"));
      file.Seek(0);
      file.Write(vltest::BytesOf("HEAD"));
      file.Commit();
    }
    r += "head last: " + TextOfFile(a) + "\n";
    AppendToFile(W(a), vltest::BytesOf("+line"));
    r += "appended: " + TextOfFile(a) + "\n";
    r += ErrorOf([&] { WriteFileBytes(W(b), vltest::BytesOf("x")); }) + "\n";
    r += ErrorOf([&] { AppendToFile(W(b), vltest::BytesOf("x")); }) + "\n";
    r += ErrorOf([&] { WriteFileBytes(W(c), vltest::BytesOf("x")); }) + "\n";
    return r;
  });
  ::chmod(ro.c_str(), 0755);
  EXPECT_EQ(report,
            "new, the same file, mode 666\n"
            "given up: new\n"
            "head last: HEADbody\n"
            "appended: HEADbody+line\n" +
                CreateError(b, "Permission denied") + "\n" + CreateError(b, "Permission denied") + "\n" +
                CreateError(c, "Permission denied") + "\n");
  EXPECT_EQ(TextOfFile(b), "kept");
  EXPECT_EQ(NamesIn(ro), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A full disk: a tmpfs of 256 KiB in a mount namespace of a child process's own.
TEST(FileTargets, AFullDiskNamesTheFileAndLeavesItWhole) {
  vltest::TempDir dir;
  const std::string disk = dir.file("disk"), keep = disk + "/keep.bin", ro = disk + "/ro", a = ro + "/a.bin";
  ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
  const std::string report = InChildProcess([&]() -> std::string {
    if (const std::string failed = vltest::MountPrivateDisk(disk, "256k"); !failed.empty())
      return "unavailable: " + failed;
    std::string r;
    vltest::WriteBytes(keep, std::vector<uint8_t>(64 << 10, 'k'));
    ::mkdir(ro.c_str(), 0755);
    vltest::WriteBytes(a, std::vector<uint8_t>(32 << 10, 'o'));
    ::chmod(a.c_str(), 0666);
    // Replaced through a temporary file: the disk fills before the rename.
    r += ErrorOf([&] { WriteFileBytes(W(keep), std::vector<uint8_t>(512 << 10, 'n')); }) + "\n";
    r += ReadFileBytes(W(keep)) == std::vector<uint8_t>(64 << 10, 'k') ? "whole\n" : "damaged\n";
    // Now full to the last page.
    vltest::FillDisk(disk + "/filler");
    ::chmod(ro.c_str(), 0555);
    if (!vltest::DropPrivileges()) return r + "cannot give up privileges";
    // In place: what does not fit is refused before a byte changes; what fits is written.
    r += ErrorOf([&] { WriteFileBytes(W(a), std::vector<uint8_t>(64 << 10, 'n')); }) + "\n";
    r += ReadFileBytes(W(a)) == std::vector<uint8_t>(32 << 10, 'o') ? "whole\n" : "damaged\n";
    WriteFileBytes(W(a), std::vector<uint8_t>(16 << 10, 'n'));
    r += ReadFileBytes(W(a)) == std::vector<uint8_t>(16 << 10, 'n') ? "written in place\n" : "not written\n";
    // A line goes in whole or not at all.
    r += ErrorOf([&] { AppendToFile(W(a), std::vector<uint8_t>(64 << 10, 'l')); }) + "\n";
    r += ReadFileBytes(W(a)) == std::vector<uint8_t>(16 << 10, 'n') ? "nothing appended\n" : "part appended\n";
    std::vector<std::string> names = NamesIn(disk), inRo = NamesIn(ro);
    names.insert(names.end(), inRo.begin(), inRo.end());
    for (const std::string& n : names) r += n + " ";
    return r;
  });
  if (report.rfind("unavailable: ", 0) == 0)
    GTEST_SKIP() << "a full disk: this machine lets no process mount a tmpfs of its own (" << report << ")";
  EXPECT_EQ(report, CreateError(keep, "No space left on device") + "\nwhole\n" +
                        WriteError(a, "No space left on device") + "\nwhole\nwritten in place\n" +
                        WriteError(a, "No space left on device") + "\nnothing appended\nfiller keep.bin ro a.bin ");
}

// Root's files, and the account's own read-only one, in a folder every account may write (777,
// not sticky): the folder would allow the rename, but a file the account may not open for writing
// is never replaced. Needs root, whose child process becomes nobody (uid and gid 65534); another
// account tries its own read-only file only.
TEST(FileTargets, AFileTheAccountMayNotWriteIsNeverReplaced) {
  vltest::TempDir dir;
  const bool root = ::geteuid() == 0;
  const std::string open = dir.file("open");
  ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  struct Case {
    std::string name;
    mode_t mode;
  };
  std::vector<Case> cases = {{"own.bin", 0444}};
  if (root) cases.insert(cases.begin(), {{"600.bin", 0600}, {"644.bin", 0644}, {"444.bin", 0444}});
  for (const Case& c : cases) {
    if (c.name == "own.bin") continue;
    vltest::WriteBytes(open + "/" + c.name, vltest::BytesOf("old " + c.name));
    ASSERT_EQ(::chmod((open + "/" + c.name).c_str(), c.mode), 0);
  }
  const unsigned account = root ? vltest::kNobody : ::geteuid();
  const std::string report = InChildProcess([&]() -> std::string {
    if (root && !vltest::BecomeAccount(vltest::kNobody, vltest::kNobody)) return "unavailable: cannot become nobody";
    if (::access(open.c_str(), W_OK | X_OK) != 0) return "unavailable: the folder is out of the account's reach";
    const std::string own = open + "/own.bin";
    vltest::WriteBytes(own, vltest::BytesOf("old own.bin"));
    ::chmod(own.c_str(), 0444);
    std::string r;
    for (const Case& c : cases) {
      const WideString path = W(open + "/" + c.name);
      r += ErrorOf([&] { WriteFileBytes(path, vltest::BytesOf("new")); }) + "\n";
      r += ErrorOf([&] {
             TFileWriterStream stream(path);
             stream.WriteBuffer("new", 3);
             stream.Commit();
           }) +
           "\n";
    }
    return r;
  });
  if (report.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "another account: " << report;
  std::string expected;
  for (const Case& c : cases) {
    const std::string refused = CreateError(open + "/" + c.name, "Permission denied") + "\n";
    expected += refused + refused;
  }
  EXPECT_EQ(report, expected);
  std::vector<std::string> names;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = open + "/" + c.name;
    names.push_back(c.name);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(st.st_uid, c.name == "own.bin" ? account : 0u);
    EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(path)), "old " + c.name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(NamesIn(open), names);
}

// Only "no such file" leaves a name to create: any other failure to reach the target stops the
// write with the system's reason, and nothing is made.
TEST(FileTargets, AFailureToReachTheTargetStopsTheWriteWithItsReason) {
  vltest::TempDir dir;
  const std::string top = dir.path().string();
  vltest::WriteBytes(dir.file("a.txt"), vltest::BytesOf("a"));
  ASSERT_EQ(::symlink("loop2", dir.file("loop1").c_str()), 0);
  ASSERT_EQ(::symlink("loop1", dir.file("loop2").c_str()), 0);
  // A link to a file through a folder reached by 40 more links: 41 in all, one more than the
  // system follows in one path, though each link on its own leads somewhere.
  ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0755), 0);
  vltest::WriteBytes(dir.file("real/f.txt"), vltest::BytesOf("kept"));
  ASSERT_EQ(::mkdir(dir.file("chain").c_str(), 0755), 0);
  for (int i = 0; i < 40; ++i) {
    const std::string next = i == 39 ? "../real" : FormatA("d%d", i + 1);
    ASSERT_EQ(::symlink(next.c_str(), dir.file(FormatA("chain/d%d", i)).c_str()), 0);
  }
  ASSERT_EQ(::symlink("chain/d0/f.txt", dir.file("far.txt").c_str()), 0);
  // A folder whose path the system takes, and a name that makes the whole longer than it takes.
  ASSERT_EQ(::mkdir(dir.file("long").c_str(), 0755), 0);
  const std::string folder = vltest::MakeDeepFolder(dir.file("long"), 4030);
  const std::string tooLong = folder + "/" + std::string(120, 'f');
  ASSERT_GT(tooLong.size(), size_t(PATH_MAX - 1));
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {tooLong, "File name too long"},
      {dir.file("a.txt/b.txt"), "Not a directory"},
      {dir.file("loop1"), "Too many levels of symbolic links"},
      {dir.file("far.txt"), "Too many levels of symbolic links"},
      {dir.file("missing/b.txt"), "No such file or directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { WriteFileBytes(W(c.path), vltest::BytesOf("new")); }), CreateError(c.path, c.reason));
  }
  EXPECT_EQ(NamesIn(top), (std::vector<std::string>{"a.txt", "chain", "far.txt", "long", "loop1", "loop2", "real"}));
  EXPECT_TRUE(NamesIn(folder).empty());
  EXPECT_EQ(NamesIn(dir.file("chain")).size(), 40u);
  EXPECT_EQ(NamesIn(dir.file("real")), std::vector<std::string>{"f.txt"});
  EXPECT_EQ(TextOfFile(dir.file("a.txt")), "a");
  EXPECT_EQ(TextOfFile(dir.file("real/f.txt")), "kept");
}

// Root's files, 444 and 600, in a folder every account may write (777, not sticky) whose path is
// about 4,030 bytes long, under names of 120 bytes: the whole path is longer than the system takes.
// The account meets them through the long path and, from the folder, through their names alone;
// neither replaces them. Needs root, whose child process becomes nobody.
TEST(FileTargets, NoPathReplacesAFileTheAccountMayNotWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "another account: only root can make files another account may not write";
  vltest::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string folder = vltest::MakeDeepFolder(dir.path().string(), 4030);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  // The files are made, read and removed from the folder held open: their own paths are too long.
  const FileDescriptor held(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(held.valid());
  const struct {
    std::string name;
    unsigned mode;
  } files[] = {{std::string(116, '4') + ".bin", 0444}, {std::string(116, '6') + ".bin", 0600}};
  std::vector<vltest::FileState> before;
  for (const auto& f : files) {
    ASSERT_TRUE(vltest::MakeFileAt(held.get(), f.name, f.mode, "root's"));
    before.push_back(vltest::FileStateAt(held.get(), f.name));
    ASSERT_EQ(before.back().owner, 0u);
    ASSERT_EQ(before.back().mode, f.mode);
  }
  const std::string report = InChildProcess([&]() -> std::string {
    if (!vltest::BecomeAccount(vltest::kNobody, vltest::kNobody)) return "unavailable: cannot become nobody";
    std::string r;
    for (const auto& f : files) {
      const std::string path = folder + "/" + f.name;
      r += ErrorOf([&] { WriteFileBytes(W(path), vltest::BytesOf("nobody's")); }) + "\n";
      r += ErrorOf([&] {
             TFileWriterStream stream(W(path));
             stream.WriteBuffer("nobody's", 8);
             stream.Commit();
           }) +
           "\n";
    }
    if (::chdir(folder.c_str()) != 0) return r + "cannot reach the folder";
    for (const auto& f : files) r += ErrorOf([&] { WriteFileBytes(W(f.name), vltest::BytesOf("nobody's")); }) + "\n";
    return r;
  });
  if (report.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "another account: " << report;
  std::string expected;
  for (const auto& f : files) {
    const std::string tooLong = CreateError(folder + "/" + f.name, "File name too long") + "\n";
    expected += tooLong + tooLong;
  }
  for (const auto& f : files) expected += CreateError(f.name, "Permission denied") + "\n";
  EXPECT_EQ(report, expected);
  for (size_t i = 0; i < std::size(files); ++i) EXPECT_EQ(vltest::FileStateAt(held.get(), files[i].name), before[i]);
  EXPECT_EQ(NamesIn(folder).size(), std::size(files));
  for (const auto& f : files) ::unlinkat(held.get(), f.name.c_str(), 0);
}

// Links another account planted in a folder every account may write (1777, as /tmp is), followed
// by root: to root's file, to a name in root's folder, and as a folder on the way. The write
// follows each only as the system follows it, which is what a plain open of the same path tells:
// where the system protects links (fs.protected_symlinks, as Debian sets it) it refuses them all,
// elsewhere it follows them and the write replaces or makes the file they name. A link of the
// account's own to a name in a folder it may not write in makes nothing. Needs root, whose child
// process becomes nobody to plant the links.
TEST(FileTargets, LinksAreFollowedOnlyAsTheSystemFollowsThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "another account: only root can plant links as another account";
  vltest::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string shared = dir.file("shared"), safe = dir.file("safe"), kept = safe + "/kept.txt";
  ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::mkdir(safe.c_str(), 0755), 0);
  const std::string planted = shared + "/planted.txt", dangling = shared + "/dangling.txt",
                    through = shared + "/folder/kept.txt", own = shared + "/own.txt";
  const std::string report = InChildProcess([&]() -> std::string {
    if (!vltest::BecomeAccount(vltest::kNobody, vltest::kNobody)) return "unavailable: cannot become nobody";
    if (::symlink("../safe/kept.txt", planted.c_str()) != 0 || ::symlink("../safe/made.txt", dangling.c_str()) != 0 ||
        ::symlink("../safe", (shared + "/folder").c_str()) != 0 || ::symlink("../safe/own.txt", own.c_str()) != 0)
      return "unavailable: cannot plant links";
    return ErrorOf([&] { WriteFileBytes(W(own), vltest::BytesOf("nobody's")); });
  });
  if (report.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "another account: " << report;
  EXPECT_EQ(report, CreateError(own, "Permission denied"));
  for (const std::string& path : {planted, dangling, through}) {
    SCOPED_TRACE(path);
    vltest::WriteBytes(kept, vltest::BytesOf("root's"));
    ::unlink((safe + "/made.txt").c_str());
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    const bool followed = fd >= 0 || errno != EACCES;
    if (fd >= 0) ::close(fd);
    const std::string error = ErrorOf([&] { WriteFileBytes(W(path), vltest::BytesOf("root's new")); });
    const std::string named = path == dangling ? safe + "/made.txt" : kept;
    if (followed) {
      EXPECT_EQ(error, "no error");
      EXPECT_EQ(TextOfFile(named), "root's new");
    } else {
      EXPECT_EQ(error, CreateError(path, "Permission denied"));
      EXPECT_EQ(TextOfFile(kept), "root's");
    }
    EXPECT_EQ(NamesIn(safe), followed && path == dangling ? (std::vector<std::string>{"kept.txt", "made.txt"})
                                                          : std::vector<std::string>{"kept.txt"});
  }
  for (const std::string& link : {planted, dangling, own, shared + "/folder"}) EXPECT_EQ(KindOf(link), S_IFLNK);
}

// The pieces for a FIFO or a descriptor wait in the temporary folder: when it is full, the error
// names it, not the target, and the target receives nothing. A tmpfs of 64 KiB in a mount
// namespace of a child process's own.
TEST(FileTargets, AFullTemporaryFolderIsNamedAsTheCause) {
  vltest::TempDir dir;
  const std::string tmp = dir.file("tmp"), fifo = dir.file("pipe.bin"), out = dir.file("out.txt");
  ASSERT_EQ(::mkdir(tmp.c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  vltest::WriteBytes(out, vltest::BytesOf("earlier"));
  const std::string report = InChildProcess([&]() -> std::string {
    if (const std::string failed = vltest::MountPrivateDisk(tmp, "64k"); !failed.empty())
      return "unavailable: " + failed;
    vltest::FillDisk(tmp + "/filler");
    ::setenv("TMPDIR", tmp.c_str(), 1);
    std::string r;
    {
      vltest::FifoDrain reader(fifo);
      r += ErrorOf([&] { WriteFileBytes(W(fifo), Pattern(256 << 10)); }) + "\n";
      r += FormatA("the pipe received %zu bytes\n", reader.Bytes().size());
    }
    const int fd = ::open(out.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    r += ErrorOf([&] { WriteFileBytes(W(FormatA("/proc/self/fd/%d", fd)), Pattern(256 << 10)); }) + "\n";
    ::close(fd);
    return r;
  });
  if (report.rfind("unavailable: ", 0) == 0)
    GTEST_SKIP() << "a full folder: this machine lets no process mount a tmpfs of its own (" << report << ")";
  const std::string full = CreateError(tmp, "No space left on device") + "\n";
  EXPECT_EQ(report, full + "the pipe received 0 bytes\n" + full);
  EXPECT_EQ(TextOfFile(out), "earlier");
  EXPECT_EQ(KindOf(fifo), S_IFIFO);
}

// A reader that closes its end early: what the writer could not hand over is a broken pipe,
// named as a write, not as a file that could not be created. More than a pipe holds is written,
// so the writer meets the closed end whenever the reader closes.
TEST(FileTargets, AReaderThatClosesEarlyIsABrokenPipe) {
  vltest::TempDir dir;
  const std::string fifo = dir.file("pipe.bin");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &old), 0);
  const std::function<void()> writes[] = {
      [&] { WriteFileBytes(W(fifo), Pattern(3 << 20)); },
      [&] { AppendToFile(W(fifo), Pattern(3 << 20)); },
  };
  for (const auto& write : writes) {
    std::thread reader([&] {
      const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
      char head[16];
      if (fd >= 0) (void)!::read(fd, head, sizeof head);
      if (fd >= 0) ::close(fd);
    });
    EXPECT_EQ(ErrorOf(write), WriteError(fifo, "Broken pipe"));
    reader.join();
  }
  ::sigaction(SIGPIPE, &old, nullptr);
  EXPECT_EQ(KindOf(fifo), S_IFIFO);
}

}  // namespace
}  // namespace vl
