#include "platform/core/files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "tests/support/testing.h"

namespace vl {
namespace {

std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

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
    EXPECT_EQ(ExtractFileName(c.path), c.name) << U8(c.path);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << U8(c.path);
  }
}

TEST(Files, AppendCreatesThenAddsAndReportsTheSystemsError) {
  vltest::TempDir dir;
  const WideString path = W(dir.file("log.txt"));
  AppendToFile(path, vltest::BytesOf("one\r\n"));
  AppendToFile(path, vltest::BytesOf("two\r\n"));
  EXPECT_EQ(Text(ReadFileBytes(path)), "one\r\ntwo\r\n");
  try {
    AppendToFile(W(dir.file("missing/log.txt")), vltest::BytesOf("x"));
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), u"No such file or directory");
  }
  EXPECT_THROW(AppendToFile(W(dir.path().string()), vltest::BytesOf("x")), EInOutError);  // a folder
}

TEST(Files, RenameNeverReplacesAndDeleteLeavesFolders) {
  vltest::TempDir dir;
  const WideString a = W(dir.file("a")), b = W(dir.file("b")), c = W(dir.file("c"));
  WriteFileAtomic(a, vltest::BytesOf("A"));
  WriteFileAtomic(b, vltest::BytesOf("B"));
  EXPECT_FALSE(RenameNoReplace(a, b));
  EXPECT_EQ(Text(ReadFileBytes(a)), "A");
  EXPECT_EQ(Text(ReadFileBytes(b)), "B");
  EXPECT_TRUE(RenameNoReplace(a, c));
  EXPECT_FALSE(FileExists(a));
  EXPECT_EQ(Text(ReadFileBytes(c)), "A");
  EXPECT_FALSE(RenameNoReplace(a, W(dir.file("d"))));  // gone already

  ::mkdir(dir.file("sub").c_str(), 0755);
  EXPECT_FALSE(DeleteFile(W(dir.file("sub"))));
  EXPECT_TRUE(DirectoryExists(W(dir.file("sub"))));
  EXPECT_TRUE(DeleteFile(c));
  EXPECT_FALSE(FileExists(c));
  EXPECT_FALSE(DeleteFile(c));
}

std::vector<std::string> FolderNames(const vltest::TempDir& dir) {
  std::vector<std::string> names;
  for (const FolderFile& f : ListFolderFiles(W(dir.path().string()))) names.push_back(U8(f.name));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Files, AtomicWriterReplacesTheTargetOnlyOnCommit) {
  // Pieces below, across and above the writer's buffer.
  const std::vector<std::vector<size_t>> cases = {{}, {0, 5, 3}, {(1 << 20) + 7}, {100, 3 << 20, 9}, {700000, 700000}};
  for (const auto& pieces : cases) {
    SCOPED_TRACE(pieces.size());
    vltest::TempDir dir;
    const WideString path = W(dir.file("out.bin"));
    WriteFileAtomic(path, vltest::BytesOf("old"));
    ::chmod(dir.file("out.bin").c_str(), 0600);
    std::vector<uint8_t> expected;
    {
      TAtomicFileWriter file(path);
      for (size_t n : pieces) {
        std::vector<uint8_t> piece(n);
        for (size_t i = 0; i < n; ++i) piece[i] = uint8_t(expected.size() + i * 7);
        file.Write(piece);
        expected.insert(expected.end(), piece.begin(), piece.end());
      }
      EXPECT_EQ(Text(ReadFileBytes(path)), "old");
      file.Commit();
    }
    EXPECT_EQ(ReadFileBytes(path), expected);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("out.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"out.bin"});
  }
}

TEST(Files, AFailedOrAbandonedWriteLeavesTheOldFileWhole) {
  vltest::TempDir dir;
  const WideString path = W(dir.file("out.bin"));
  WriteFileAtomic(path, vltest::BytesOf("old"));
  {
    TAtomicFileWriter file(path);
    file.Write(vltest::BytesOf("never committed"));
  }
  {
    const vltest::FileSizeLimit full(64 << 10);
    TAtomicFileWriter file(path);
    file.Write(std::vector<uint8_t>(40 << 10, 1));  // still in the buffer
    EXPECT_THROW(file.Write(std::vector<uint8_t>(2 << 20, 2)), EWriteError);
    EXPECT_THROW(file.Commit(), EWriteError);  // nothing left to commit
    EXPECT_THROW(WriteFileAtomic(path, std::vector<uint8_t>(1 << 20, 3)), EWriteError);
  }
  EXPECT_EQ(Text(ReadFileBytes(path)), "old");
  EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"out.bin"});
  EXPECT_THROW(TAtomicFileWriter{W(dir.file("missing/out.bin"))}, EFCreateError);
}

TEST(Files, FolderListingHoldsFilesOnly) {
  vltest::TempDir dir;
  WriteFileAtomic(W(dir.file("x.bmp")), vltest::BytesOf("x"));
  WriteFileAtomic(W(dir.file(".hidden")), vltest::BytesOf("h"));
  ::mkdir(dir.file("sub").c_str(), 0755);
  std::vector<WideString> names;
  for (const FolderFile& f : ListFolderFiles(W(dir.path().string()))) names.push_back(f.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<WideString>{u".hidden", u"x.bmp"}));
  EXPECT_TRUE(ListFolderFiles(W(dir.file("missing"))).empty());
}

}  // namespace
}  // namespace vl
