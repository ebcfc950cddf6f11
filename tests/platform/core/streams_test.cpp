#include "platform/core/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/core/exceptions.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "tests/support/testing.h"

using namespace vl;

TEST(MemoryStream, ReadWriteSeek) {
  TMemoryStream m;
  m.WriteU16LE(42);
  m.WriteU32BE(0x01020304);
  EXPECT_EQ(m.Size(), 6);
  EXPECT_EQ(m.Bytes(), (std::vector<uint8_t>{0x2A, 0, 1, 2, 3, 4}));
  m.SetPosition(4);
  uint8_t buf[4];
  EXPECT_EQ(m.Read(buf, 4), 2);  // short read, nothing beyond the block
  m.SetPosition(5);
  EXPECT_THROW(m.ReadBuffer(buf, 2), EReadError);
  m.SetPosition(10);  // writing past the end zero-fills the gap
  m.WriteByte(9);
  EXPECT_EQ(m.Size(), 11);
  EXPECT_EQ(m.Bytes()[7], 0);
}

TEST(MemoryStream, CopyFromZeroCopiesWholeSource) {
  TMemoryStream src(std::vector<uint8_t>{1, 2, 3, 4});
  src.SetPosition(3);
  TMemoryStream dst;
  EXPECT_EQ(dst.CopyFrom(src, 0), 4);
  EXPECT_EQ(dst.Bytes(), src.Bytes());
  src.SetPosition(1);
  TMemoryStream part;
  EXPECT_EQ(part.CopyFrom(src, 2), 2);
  EXPECT_EQ(part.Bytes(), (std::vector<uint8_t>{2, 3}));
  EXPECT_THROW(part.CopyFrom(src, 5), EReadError);
}

TEST(FileStream, OpenErrorsNameTheFile) {
  vltest::TempDir dir;
  const WideString missing = W(dir.file("missing.bin"));
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message().rfind(u"Cannot open file \"" + missing + u"\".", 0), 0u);
  }
  EXPECT_THROW(TFileStream(W(dir.file("no/such/dir/x")), fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(W(dir.path().string()), fmOpenRead), EFOpenError);
}

TEST(Files, AtomicWriteReplacesAndKeepsOldOnFailure) {
  vltest::TempDir dir;
  const WideString p = W(dir.file("a.bin"));
  WriteFileBytes(p, std::vector<uint8_t>{1, 2, 3});
  EXPECT_EQ(ReadFileBytes(p), (std::vector<uint8_t>{1, 2, 3}));
  WriteFileBytes(p, std::vector<uint8_t>{4});
  EXPECT_EQ(ReadFileBytes(p), (std::vector<uint8_t>{4}));
  EXPECT_TRUE(FileExists(p));
  EXPECT_FALSE(FileExists(W(dir.path().string())));
  EXPECT_TRUE(DirectoryExists(W(dir.path().string())));
  EXPECT_FALSE(FileExists(u""));
  // Only the target remains: no temporary files left behind.
  int count = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++count;
  EXPECT_EQ(count, 1);
  EXPECT_THROW(WriteFileBytes(W(dir.file("nodir/x.bin")), std::vector<uint8_t>{1}), EFCreateError);
}

TEST(FileWriterStream, WritesSeeksBackAndReplacesTheTargetOnlyOnCommit) {
  vltest::TempDir dir;
  const WideString p = W(dir.file("a.bin"));
  WriteFileBytes(p, std::vector<uint8_t>{9, 9});
  {
    // More than the writer's buffer, so that the patch at the head lands in the file itself.
    TFileWriterStream file(p);
    const std::vector<uint8_t> head{0, 0, 0, 0}, body(3 << 20, 7);
    file.WriteBytes(head);
    file.WriteBytes(body);
    EXPECT_EQ(file.Position(), int64_t(4 + body.size()));
    EXPECT_EQ(file.Size(), int64_t(4 + body.size()));
    file.SetPosition(1);
    file.WriteU16LE(0x0201);
    EXPECT_EQ(file.Position(), 3);
    EXPECT_EQ(file.Seek(0, SeekOrigin::End), int64_t(4 + body.size()));
    file.WriteByte(5);
    uint8_t b = 0;
    EXPECT_EQ(file.Read(&b, 1), 0);  // a file being written is not read back
    // Not committed yet: the old file is still there.
    EXPECT_EQ(ReadFileBytes(p), (std::vector<uint8_t>{9, 9}));
    file.Commit();
  }
  const std::vector<uint8_t> bytes = ReadFileBytes(p);
  ASSERT_EQ(bytes.size(), size_t(4 + (3 << 20) + 1));
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5)), (std::vector<uint8_t>{0, 1, 2, 0, 7}));
  EXPECT_EQ(bytes.back(), 5);
  EXPECT_EQ(std::count(bytes.begin() + 4, bytes.end() - 1, uint8_t(7)), 3 << 20);

  {
    // Cut back, then abandoned: the target stays as the last commit left it.
    TFileWriterStream file(p);
    file.WriteBytes(std::vector<uint8_t>{1, 2, 3, 4});
    file.SetSize(2);
    EXPECT_EQ(file.Size(), 2);
    EXPECT_EQ(file.Position(), 2);
  }
  EXPECT_EQ(ReadFileBytes(p).size(), bytes.size());
  {
    TFileWriterStream file(p);
    file.WriteBytes(std::vector<uint8_t>{1, 2, 3, 4});
    file.SetSize(2);
    file.WriteByte(8);
    file.Commit();
  }
  EXPECT_EQ(ReadFileBytes(p), (std::vector<uint8_t>{1, 2, 8}));
  int count = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++count;
  EXPECT_EQ(count, 1);
}

// Offsets past 2 GiB in both builds. The file is sparse: it takes no room on the disk.
TEST(FileStream, OffsetsPastTwoGigabytes) {
  vltest::TempDir dir;
  const int64_t size = int64_t(3) << 30;
  {
    TFileStream f(W(dir.file("big.bin")), fmCreate);
    f.SetSize(size - 1);
    EXPECT_EQ(f.Seek(0, SeekOrigin::End), size - 1);
    f.WriteByte(0x5A);
    EXPECT_EQ(f.Size(), size);
  }
  TFileStream f(W(dir.file("big.bin")), fmOpenRead);
  EXPECT_EQ(f.Size(), size);
  f.SetPosition(size - 2);
  uint8_t bytes[4] = {9, 9, 9, 9};
  EXPECT_EQ(f.Read(bytes, 4), 2);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 0x5A);
  EXPECT_TRUE(FileExists(W(dir.file("big.bin"))));
}

// A file opened for writing only fails every read (EBADF), as a failing disk fails one (EIO):
// the read raises instead of ending the file there.
TEST(FileStream, AReadErrorRaisesInsteadOfEndingTheFile) {
  vltest::TempDir dir;
  vltest::WriteBytes(dir.file("data.bin"), vltest::BytesOf("12345678"));
  TFileStream f(W(dir.file("data.bin")), fmOpenWrite);
  uint8_t bytes[8];
  EXPECT_THROW(f.Read(bytes, 8), EReadError);
}

TEST(StreamBytes, TheRestOfAStreamAndWhereItIsLeft) {
  TMemoryStream memory(std::vector<uint8_t>{1, 2, 3, 4, 5});
  memory.SetPosition(2);
  {
    StreamBytes bytes(memory);
    // A memory stream's own bytes, not a copy of them.
    EXPECT_EQ(bytes.span().data(), memory.Memory() + 2);
    EXPECT_EQ(bytes.span().size(), 3u);
    EXPECT_EQ(memory.Position(), 2);
    bytes.finish(1);
    EXPECT_EQ(memory.Position(), 3);
  }
  memory.SetPosition(9);  // past the end: nothing left
  EXPECT_TRUE(StreamBytes(memory).span().empty());

  vltest::TempDir dir;
  const WideString p = W(dir.file("rest.bin"));
  WriteFileBytes(p, std::vector<uint8_t>{9, 8, 7, 6});
  TFileStream file(p, fmOpenRead);
  file.SetPosition(1);
  StreamBytes bytes(file);
  EXPECT_EQ(std::vector<uint8_t>(bytes.span().begin(), bytes.span().end()), (std::vector<uint8_t>{8, 7, 6}));
  bytes.finish(2);
  EXPECT_EQ(file.Position(), 3);
  // A limit on what may be copied, for a stream that is not in memory already.
  file.SetPosition(0);
  EXPECT_THROW(StreamBytes(file, 3, u"Too large"), EInvalidGraphic);
  EXPECT_EQ(StreamBytes(memory, 0, u"Too large").span().size(), 0u);
  memory.SetPosition(0);
  EXPECT_EQ(StreamBytes(memory, 0, u"Too large").span().size(), 5u);
}

TEST(StreamBytes, ExactlyCountBytesOrNothing) {
  TMemoryStream memory(std::vector<uint8_t>{1, 2, 3, 4, 5});
  memory.SetPosition(1);
  EXPECT_EQ(ReadStreamBytes(memory, 3), (std::vector<uint8_t>{2, 3, 4}));
  EXPECT_EQ(memory.Position(), 4);
  EXPECT_THROW(ReadStreamBytes(memory, 2), EReadError);
  EXPECT_THROW(ReadStreamBytes(memory, -1), EReadError);
  EXPECT_EQ(memory.Position(), 4);  // nothing read
  EXPECT_TRUE(ReadStreamBytes(memory, 0).empty());
}
