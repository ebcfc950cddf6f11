/*
 * Tests the path helpers, the file functions (append, rename without replacing, delete, folder
 * listing, open, read) and TFileWriter, which writes a new version of a file without touching the
 * old one until Commit. A writer's data goes to a temporary file that has no name in the folder
 * while writing. On Commit it replaces the target, or the file that a chain of links names, and
 * keeps the old mode. Leftover temporaries are named target + ".vltmp-<pid in hex>-<8 hex
 * digits>". The writer, or RemoveStaleTemporaries, deletes them only once that process is gone,
 * including when long names or paths force the name to be cut.
 */
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/replacing_ways.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "tests/support/testing.h"

namespace vl {
namespace {

// Turns bytes into a string so a failed EXPECT_EQ prints readable text; the iterator range keeps
// any zero bytes.
std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The name starts after the last '\\', '/' or ':' (so "C:b.txt" gives "b.txt"), and a trailing
// delimiter leaves it empty. The extension starts at the last dot of the name only, so the dot in
// "a.dir" is ignored, and it keeps the dot. A name that starts with its only dot is its own
// extension.
TEST(FilePaths, NameAndExtensionAfterAnyDelimiter) {
  const struct {
    const char16_t* path;
    const char16_t* name;
    const char16_t* ext;
  } cases[] = {
      {u"C:\\a\\b.txt", u"b.txt", u".txt"}, {u"/srv/a.dir/b", u"b", u""},   {u"C:b.txt", u"b.txt", u".txt"},
      {u"b.tar.gz", u"b.tar.gz", u".gz"},   {u"/srv/www/", u"", u""},       {u".htaccess", u".htaccess", u".htaccess"},
      {u"", u"", u""},                       {u"a\\b/c.JPG", u"c.JPG", u".JPG"},
  };
  for (const auto& c : cases) {
    // Streaming the path labels whichever case fails.
    EXPECT_EQ(ExtractFileName(c.path), c.name) << U8(c.path);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << U8(c.path);
  }
}

TEST(FilePaths, StripLeadingDot) {
  EXPECT_EQ(StripLeadingDot(u".png"), u"png");
  // A lone dot is kept: one is removed only when text follows it.
  EXPECT_EQ(StripLeadingDot(u"."), u".");
  EXPECT_EQ(StripLeadingDot(u"png"), u"png");
  EXPECT_EQ(StripLeadingDot(u""), u"");
}

// Append creates an absent file and adds to an existing one. A failure becomes EInOutError, whose
// message joins "Cannot create file", the quoted path and the system's error text.
TEST(Files, AppendCreatesThenAddsAndReportsTheSystemsError) {
  vltest::TempDir dir;
  const WideString path = W(dir.file("log.txt"));
  AppendToFile(path, vltest::BytesOf("one\r\n"));
  AppendToFile(path, vltest::BytesOf("two\r\n"));
  EXPECT_EQ(Text(ReadFileBytes(path)), "one\r\ntwo\r\n");
  try {
    // The folder is absent, so the system reports that no such file or directory exists.
    AppendToFile(W(dir.file("missing/log.txt")), vltest::BytesOf("x"));
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), u"Cannot create file \"" + W(dir.file("missing/log.txt")) + u"\". No such file or directory");
  }
  try {
    AppendToFile(W(dir.path().string()), vltest::BytesOf("x"));  // a folder
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), u"Cannot create file \"" + W(dir.path().string()) + u"\". Is a directory");
  }
}

// RenameNoReplace and DeleteFile report failure by returning false rather than throwing. A refused
// rename leaves both files as they were.
TEST(Files, RenameNeverReplacesAndDeleteLeavesFolders) {
  vltest::TempDir dir;
  const WideString a = W(dir.file("a")), b = W(dir.file("b")), c = W(dir.file("c"));
  WriteFileBytes(a, vltest::BytesOf("A"));
  WriteFileBytes(b, vltest::BytesOf("B"));
  EXPECT_FALSE(RenameNoReplace(a, b));
  EXPECT_EQ(Text(ReadFileBytes(a)), "A");
  EXPECT_EQ(Text(ReadFileBytes(b)), "B");
  EXPECT_TRUE(RenameNoReplace(a, c));
  EXPECT_FALSE(FileExists(a));
  EXPECT_EQ(Text(ReadFileBytes(c)), "A");
  EXPECT_FALSE(RenameNoReplace(a, W(dir.file("d"))));  // gone already

  ::mkdir(dir.file("sub").c_str(), 0755);
  // Deleting a folder is refused and the folder survives.
  EXPECT_FALSE(DeleteFile(W(dir.file("sub"))));
  EXPECT_TRUE(DirectoryExists(W(dir.file("sub"))));
  EXPECT_TRUE(DeleteFile(c));
  EXPECT_FALSE(FileExists(c));
  EXPECT_FALSE(DeleteFile(c));
}

// Sorted UTF-8 names of the folder's files, sorted because the listing order is not fixed. The
// tests compare it with the expected names to prove that no temporary file is left.
std::vector<std::string> FolderNames(const vltest::TempDir& dir) {
  std::vector<std::string> names;
  for (const FolderFile& f : ListFolderFiles(W(dir.path().string()))) names.push_back(U8(f.name));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Files, AtomicWriterReplacesTheTargetOnlyOnCommit) {
  // Pieces below, across and above the writer's buffer.
  const std::vector<std::vector<size_t>> cases = {{}, {0, 5, 3}, {(1 << 20) + 7}, {100, 3 << 20, 9}, {700000, 700000}};
  // The piece sizes total 0 bytes, 8, just over 1 MiB, just over 3 MiB and 1,400,000. These lie
  // below, across and above the writer's buffer.
  for (const auto& pieces : cases) {
    SCOPED_TRACE(pieces.size());
    vltest::TempDir dir;
    const WideString path = W(dir.file("out.bin"));
    WriteFileBytes(path, vltest::BytesOf("old"));
    ::chmod(dir.file("out.bin").c_str(), 0600);
    std::vector<uint8_t> expected;
    {
      TFileWriter file(path);
      for (size_t n : pieces) {
        std::vector<uint8_t> piece(n);
        // Each byte is the running total plus seven times its index, cut to 8 bits, so misplaced
        // pieces show. For {0, 5, 3} the second piece is 0, 7, 14, 21, 28 and the third starts at
        // 5: 5, 12, 19.
        for (size_t i = 0; i < n; ++i) piece[i] = uint8_t(expected.size() + i * 7);
        file.Write(piece);
        expected.insert(expected.end(), piece.begin(), piece.end());
      }
      // Even with megabytes written, the target is unchanged until Commit.
      EXPECT_EQ(Text(ReadFileBytes(path)), "old");
      file.Commit();
    }
    EXPECT_EQ(ReadFileBytes(path), expected);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("out.bin").c_str(), &st), 0);
    // The replacement takes the mode 0600 that the old target had.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The temporary file was renamed onto the target, so nothing else is in the folder.
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"out.bin"});
  }
}

TEST(Files, AFailedOrAbandonedWriteLeavesTheOldFileWhole) {
  vltest::TempDir dir;
  const WideString path = W(dir.file("out.bin"));
  WriteFileBytes(path, vltest::BytesOf("old"));
  {
    // Destroyed without Commit, the writer discards its data.
    TFileWriter file(path);
    file.Write(vltest::BytesOf("never committed"));
  }
  {
    // Per the expected errors, the limit makes the system refuse writes past 64 KiB while it
    // lives.
    const vltest::FileSizeLimit full(64 << 10);
    TFileWriter file(path);
    // 40 KiB stays in the buffer, so the limit is not reached until the next write pushes data to
    // disk.
    file.Write(std::vector<uint8_t>(40 << 10, 1));  // still in the buffer
    try {
      file.Write(std::vector<uint8_t>(2 << 20, 2));
      FAIL();
    } catch (const EWriteError& e) {
      // A write failure still uses the "Cannot create file" wording, with the system's text
      // appended.
      EXPECT_EQ(e.Message(), u"Cannot create file \"" + path + u"\". File too large");
    }
    // After a failed write there is no complete file, so Commit throws instead of replacing the
    // target.
    EXPECT_THROW(file.Commit(), EWriteError);  // nothing left to commit
    EXPECT_THROW(WriteFileBytes(path, std::vector<uint8_t>(1 << 20, 3)), EWriteError);
  }
  EXPECT_EQ(Text(ReadFileBytes(path)), "old");
  EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"out.bin"});
  // The constructor itself throws when the folder is missing, before any write.
  EXPECT_THROW(TFileWriter{W(dir.file("missing/out.bin"))}, EFCreateError);
}

TEST(Files, AtomicWriterReplacesTheFileALinkNamesAndKeepsTheLink) {
  vltest::TempDir dir;
  const std::string real = dir.file("real.bin");
  WriteFileBytes(W(real), vltest::BytesOf("old"));
  ::chmod(real.c_str(), 0640);
  ASSERT_EQ(::symlink("real.bin", dir.file("link1").c_str()), 0);
  // link2 -> link1 -> real.bin: the writer must follow every link in the chain, relative or
  // absolute.
  ASSERT_EQ(::symlink(dir.file("link1").c_str(), dir.file("link2").c_str()), 0);  // a chain, absolute
  ASSERT_EQ(::symlink("absent.bin", dir.file("dangling").c_str()), 0);
  ASSERT_EQ(::symlink("loop2", dir.file("loop1").c_str()), 0);
  ASSERT_EQ(::symlink("loop1", dir.file("loop2").c_str()), 0);

  WriteFileBytes(W(dir.file("link2")), vltest::BytesOf("new"));
  // The file at the end of the chain gets the data, while both links remain links.
  EXPECT_EQ(Text(ReadFileBytes(W(real))), "new");
  struct stat st;
  ASSERT_EQ(::lstat(dir.file("link2").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat(dir.file("link1").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  // The replaced file keeps its mode 0640.
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A link to nothing yet creates the file it names.
  WriteFileBytes(W(dir.file("dangling")), vltest::BytesOf("made"));
  // The dangling link's target is created with the new data.
  EXPECT_EQ(Text(ReadFileBytes(W(dir.file("absent.bin")))), "made");
  ASSERT_EQ(::lstat(dir.file("dangling").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // A loop names no file: nothing is written and both links stay.
  EXPECT_THROW(WriteFileBytes(W(dir.file("loop1")), vltest::BytesOf("x")), EFCreateError);
  ASSERT_EQ(::lstat(dir.file("loop1").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::vector<std::string> names;  // links to nothing included, and no temporary file
  // directory_iterator lists every entry, including links that point at nothing. A leftover
  // temporary of any kind would therefore show here.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"absent.bin", "dangling", "link1", "link2", "loop1", "loop2", "real.bin"}));
}

// Dot files are listed and folders are not. A missing folder gives an empty list, not an
// exception.
TEST(Files, FolderListingHoldsFilesOnly) {
  vltest::TempDir dir;
  WriteFileBytes(W(dir.file("x.bmp")), vltest::BytesOf("x"));
  WriteFileBytes(W(dir.file(".hidden")), vltest::BytesOf("h"));
  ::mkdir(dir.file("sub").c_str(), 0755);
  std::vector<WideString> names;
  for (const FolderFile& f : ListFolderFiles(W(dir.path().string()))) names.push_back(f.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<WideString>{u".hidden", u"x.bmp"}));
  EXPECT_TRUE(ListFolderFiles(W(dir.file("missing"))).empty());
}

// The system would read a path only up to an embedded NUL: "a.bmp\0.jpg" would name a.bmp.
TEST(Files, APathWithAnEmbeddedNulNamesNoFile) {
  vltest::TempDir dir;
  const WideString real = W(dir.file("a.bmp"));
  WriteFileBytes(real, vltest::BytesOf("BM"));
  // The path is the real file's path, then a NUL, then ".jpg". Every call below must reject it
  // with the system's "Invalid argument" text instead of acting on a.bmp.
  const WideString cut = real + WideString(1, u'\0') + u".jpg";
  EXPECT_FALSE(FileExists(cut));
  EXPECT_FALSE(DirectoryExists(W(dir.path().string()) + WideString(1, u'\0')));
  try {
    ReadFileBytes(cut);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), u"Cannot open file \"" + cut + u"\". Invalid argument");
  }
  try {
    WriteFileBytes(cut, vltest::BytesOf("x"));
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), u"Cannot create file \"" + cut + u"\". Invalid argument");
  }
  try {
    AppendToFile(cut, vltest::BytesOf("x"));
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), u"Cannot create file \"" + cut + u"\". Invalid argument");
  }
  EXPECT_FALSE(DeleteFile(cut));
  EXPECT_FALSE(RenameNoReplace(cut, W(dir.file("b.bmp"))));
  EXPECT_FALSE(RenameNoReplace(real, W(dir.file("b.bmp")) + WideString(1, u'\0')));
  EXPECT_TRUE(ListFolderFiles(W(dir.path().string()) + WideString(1, u'\0') + u"x").empty());
  // OpenFile reports failure through an invalid descriptor rather than an exception.
  EXPECT_FALSE(OpenFile(cut, O_RDONLY).valid());
  EXPECT_EQ(Text(ReadFileBytes(real)), "BM");
  EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"a.bmp"});
}

// A descriptor open for writing only fails every read (EBADF), as a failing disk fails one (EIO).
TEST(Files, AReadErrorIsNoEndOfFile) {
  vltest::TempDir dir;
  vltest::WriteBytes(dir.file("data.bin"), std::vector<uint8_t>(16, 7));
  const FileDescriptor fd = OpenFile(W(dir.file("data.bin")), O_WRONLY);
  ASSERT_TRUE(fd.valid());
  uint8_t buffer[16];
  // ReadFully must throw EReadError when read fails, rather than returning as if the file had
  // ended.
  EXPECT_THROW(ReadFully(fd.get(), buffer, sizeof buffer), EReadError);
}

// FileDescriptor is a move-only owner. The descriptor closes once when its last owner ends, and
// Close can be called twice safely.
TEST(Files, TheOwnedDescriptorClosesOnceWithItsOwner) {
  vltest::TempDir dir;
  WriteFileBytes(W(dir.file("a")), vltest::BytesOf("a"));
  int raw = -1;
  {
    FileDescriptor fd = OpenFile(W(dir.file("a")), O_RDONLY);
    raw = fd.get();
    FileDescriptor moved = std::move(fd);
    // Moving leaves the source empty, so only the new owner closes the descriptor.
    EXPECT_FALSE(fd.valid());
    EXPECT_EQ(moved.get(), raw);
    // Descriptors from OpenFile are marked close-on-exec.
    EXPECT_EQ(::fcntl(raw, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  }
  // Once the owner's scope ends, fcntl fails on the raw number, so it was closed.
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
  FileDescriptor fd = OpenFile(W(dir.file("a")), O_RDONLY);
  EXPECT_EQ(fd.Close(), 0);
  EXPECT_FALSE(fd.valid());
  // A second Close does nothing and still returns 0.
  EXPECT_EQ(fd.Close(), 0);
}

TEST(Files, AWriteInProgressHasNoNameInTheFolder) {
  vltest::TempDir dir;
  const WideString path = W(dir.file("out.bin"));
  {
    TFileWriter file(path);
    // 3 MiB passes the buffer, so data is on disk while the folder still shows no name.
    file.Write(std::vector<uint8_t>(3 << 20, 7));  // past the buffer: on disk already
    EXPECT_TRUE(FolderNames(dir).empty());
    file.Commit();
  }
  EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>(3 << 20, 7));
  struct stat st;
  ASSERT_EQ(::stat(dir.file("out.bin").c_str(), &st), 0);
  // Reading the umask means setting it and setting it back, since umask returns the old value.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A new target gets 0644 less the umask.
  EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
  {
    TFileWriter file(path);
    file.Write(std::vector<uint8_t>(3 << 20, 8));
    // With an existing target, the unfinished write still adds no name.
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"out.bin"});
    file.Commit();
  }
  EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>(3 << 20, 8));
  EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"out.bin"});
}

// Runs `work` in a child process that is then killed, as a crash would end it; the child's id.
template <class Work>
pid_t RunKilled(Work work) {
  const pid_t child = ::fork();
  if (child == 0) {
    // SIGKILL ends the child without destructors or exit handlers, so the writer gets no chance to
    // clean up.
    work();
    ::raise(SIGKILL);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  // A child that exits on its own instead of dying by the signal fails this check.
  EXPECT_TRUE(WIFSIGNALED(status));
  return child;
}

TEST(Files, AWriterKilledMidwayLeavesTheOldFileAndNothingElse) {
  vltest::TempDir dir;
  const WideString path = W(dir.file("out.bin"));
  WriteFileBytes(path, vltest::BytesOf("old"));
  RunKilled([&] {
    TFileWriter file(path);
    // The writer is neither committed nor destroyed before the kill.
    file.Write(std::vector<uint8_t>(3 << 20, 1));
  });
  EXPECT_EQ(Text(ReadFileBytes(path)), "old");
  // The temporary file had no name, so the killed writer leaves nothing behind.
  EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"out.bin"});
}

TEST(Files, NamedTemporariesOfProcessesThatAreGoneAreRemoved) {
  vltest::TempDir dir;
  // A forked child that has exited and been reaped gives the id of a process that is gone.
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  auto name = [](const char* target, unsigned pid) { return std::string(target) + FormatA(".vltmp-%x-0badcafe", pid); };
  // These names are kept: this live process's id, another target's name, a non-hex id ("zz") and
  // id 0.
  const std::vector<std::string> kept = {"out.bin", name("out.bin", unsigned(::getpid())), name("other.bin", unsigned(gone)),
                                         "out.bin.vltmp-zz-1", "out.bin.vltmp-0-1"};
  for (const std::string& n : kept) WriteFileBytes(W(dir.file(n)), vltest::BytesOf("x"));
  // Only this name, for the same target and a gone process, may be removed.
  WriteFileBytes(W(dir.file(name("out.bin", unsigned(gone)))), vltest::BytesOf("x"));
  RemoveStaleTemporaries(W(dir.file("out.bin")));
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderNames(dir), expected);
}

// A temporary file's name adds 24 bytes at most (".vltmp-", eight hexadecimal digits, "-",
// eight more) to the target's name, cut where the whole would pass the longest name the folder
// takes, between characters of UTF-8 text.
TEST(Files, ANameAsLongAsTheFolderTakesIsRewritten) {
  vltest::TempDir dir;
  // NAME_MAX of the file system that holds the folder.
  const long most = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
  if (most < 64) GTEST_SKIP() << "long names: the temporary folder takes names of " << most << " bytes only";
  const size_t n = size_t(most);
  // Two-byte characters are added while t stays within n - 9. With n = 255, t reaches 248 bytes
  // and the name is 2 + 248 + 4 = 254 bytes.
  const std::string accents = "xy" + [&] {
    std::string t;
    while (t.size() + 2 + 2 + 4 <= n - 1) t += "\xC3\xA9";  // U+00E9 in two bytes
    return t;
  }() + ".bmp";
  // The first name is one byte too long to take the 24-byte suffix whole (232 bytes for n = 255).
  // The second is exactly n bytes.
  const std::vector<std::string> names = {std::string(n - 24 + 1 - 4, 'a') + ".bmp", std::string(n - 4, 'b') + ".bmp",
                                          accents};
  for (const std::string& name : names) {
    SCOPED_TRACE(std::to_string(name.size()) + " bytes");
    const WideString path = W(dir.file(name));
    WriteFileBytes(path, vltest::BytesOf("old"));
    WriteFileBytes(path, vltest::BytesOf("new"));
    EXPECT_EQ(Text(ReadFileBytes(path)), "new");
    {
      TFileWriter file(path);
      file.Write(vltest::BytesOf("....body"));
      // Seeking back to 0 overwrites the first four bytes, giving "HEADbody".
      file.Seek(0);
      file.Write(vltest::BytesOf("HEAD"));
      file.Commit();
    }
    EXPECT_EQ(Text(ReadFileBytes(path)), "HEADbody");
  }
  // A name one byte longer than the folder takes is no name the folder has.
  try {
    // A name of n + 1 bytes fails with the system's "File name too long".
    WriteFileBytes(W(dir.file(std::string(n + 1, 'c'))), vltest::BytesOf("x"));
    ADD_FAILURE() << "a name past the longest was written";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(U8(e.Message()), "Cannot create file \"" + dir.file(std::string(n + 1, 'c')) + "\". File name too long");
  }

  // What a killed writer left of the accented name: its first bytes up to a character's start at
  // most n - 24 bytes in, and the suffix.
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  // Steps back past UTF-8 continuation bytes (10xxxxxx) to a character start. With n = 255, offset
  // 231 is the second byte of a pair, so the cut is 230.
  size_t cut = n - 24;
  while ((uint8_t(accents[cut]) & 0xC0) == 0x80) --cut;
  const std::string left = accents.substr(0, cut) + FormatA(".vltmp-%x-0badcafe", unsigned(gone));
  vltest::WriteBytes(dir.file(left), vltest::BytesOf("x"));
  ASSERT_EQ(FolderNames(dir).size(), names.size() + 1);
  // Writing the accented target removes the dead process's leftover, so the writer cuts names at
  // the same point.
  WriteFileBytes(W(dir.file(accents)), vltest::BytesOf("again"));
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderNames(dir), expected);
}

// A path as long as the system takes (PATH_MAX less its closing NUL): the temporary file beside
// the target would make it longer.
TEST(Files, APathAsLongAsTheSystemTakesIsRewritten) {
  vltest::TempDir dir;
  std::string folder = dir.path().string();
  // Folders of 50 bytes until a name of 200 to 250 bytes ends the path.
  while (folder.size() + 1 + 50 + 1 + 200 <= size_t(PATH_MAX - 1)) {
    folder += "/" + std::string(50, 'd');
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  }
  // The last name fills the path to exactly PATH_MAX - 1 bytes.
  const std::string path = folder + "/" + std::string(size_t(PATH_MAX - 1) - folder.size() - 1, 'f');
  ASSERT_EQ(path.size(), size_t(PATH_MAX - 1));
  WriteFileBytes(W(path), vltest::BytesOf("old"));
  WriteFileBytes(W(path), vltest::BytesOf("new"));
  EXPECT_EQ(Text(ReadFileBytes(W(path))), "new");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++entries;
  // Only the target is in its folder, so no temporary file remains.
  EXPECT_EQ(entries, 1u);
}

TEST(Files, TheNextWriteOfATargetRemovesWhatAKilledWriterLeftOfIt) {
  vltest::TempDir dir;
  const WideString path = W(dir.file("out.bin"));
  WriteFileBytes(path, vltest::BytesOf("old"));
  // A writer killed after it gave its file a name and before the rename: that name stays.
  const pid_t child = RunKilled([&] {
    // In the child, getpid gives the child's own id, which matches the name built after it dies.
    const std::string left = dir.file("out.bin") + FormatA(".vltmp-%x-12345678", unsigned(::getpid()));
    const int fd = ::open(left.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    // Exiting instead of being killed fails RunKilled's signal check.
    if (fd < 0 || ::write(fd, "new", 3) != 3) ::_exit(1);
  });
  const std::string left = FormatA("out.bin.vltmp-%x-12345678", unsigned(child));
  // Those of a live process, of another target and of a name that merely begins alike stay.
  const std::vector<std::string> others = {FormatA("out.bin.vltmp-%x-0badcafe", unsigned(::getpid())),
                                           FormatA("other.bin.vltmp-%x-0badcafe", unsigned(child)),
                                           FormatA("out.bin2.vltmp-%x-0badcafe", unsigned(child))};
  for (const std::string& n : others) vltest::WriteBytes(dir.file(n), vltest::BytesOf("x"));
  std::vector<std::string> before = others;
  before.push_back("out.bin");
  before.push_back(left);
  std::sort(before.begin(), before.end());
  // Before the write, the folder holds the dead child's leftover along with the names that must
  // stay.
  ASSERT_EQ(FolderNames(dir), before);

  // An ordinary write of out.bin removes only the leftover of its own target from a process that
  // is gone.
  WriteFileBytes(path, vltest::BytesOf("newer"));
  std::vector<std::string> after = others;
  after.push_back("out.bin");
  std::sort(after.begin(), after.end());
  EXPECT_EQ(FolderNames(dir), after);
  EXPECT_EQ(Text(ReadFileBytes(path)), "newer");
}

}  // namespace
}  // namespace vl
