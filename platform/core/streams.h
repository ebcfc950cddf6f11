// Byte streams: the abstract stream, a growable memory stream and a file stream.
// Reads past the end deliver fewer bytes (Read) or raise EReadError (ReadBuffer); nothing ever
// touches memory outside a stream's own block. A file's read error (a failing disk) raises
// EReadError from Read too: it is no end of the file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/memory.h"
#include "platform/core/types.h"

namespace vl {

enum class SeekOrigin { Beginning, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to count bytes; returns how many were read.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes count bytes; returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t size) = 0;

  int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(int64_t pos) { Seek(pos, SeekOrigin::Beginning); }
  int64_t Remaining() { return Size() - Position(); }

  // Exactly count bytes or EReadError / EWriteError.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  void WriteBytes(std::span<const uint8_t> bytes) { WriteBuffer(bytes.data(), int64_t(bytes.size())); }
  uint8_t ReadByte();
  void WriteByte(uint8_t b) { WriteBuffer(&b, 1); }
  void WriteU16LE(uint16_t v);
  void WriteU32LE(uint32_t v);
  void WriteU16BE(uint16_t v);
  void WriteU32BE(uint32_t v);

  // Copies count bytes from source's position; count 0 copies the whole source from its start.
  // Returns the number of bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
  TMemoryStream(const void* data, size_t size);

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return int64_t(data_.size()); }
  void SetSize(int64_t size) override;

  void Clear() {
    data_.clear();
    pos_ = 0;
  }
  uint8_t* Memory() { return data_.data(); }
  const uint8_t* Memory() const { return data_.data(); }
  const std::vector<uint8_t>& Bytes() const { return data_; }
  std::vector<uint8_t>& Bytes() { return data_; }
  std::span<const uint8_t> Span() const { return data_; }

  void LoadFromStream(TStream& source);  // the whole source from its start; position 0
  void LoadFromFile(const WideString& fileName);
  void SaveToStream(TStream& dest) const;
  // Writes through a temporary file in the same folder and a rename, so a failure leaves the
  // old file whole.
  void SaveToFile(const WideString& fileName) const;

 private:
  std::vector<uint8_t> data_;
  int64_t pos_ = 0;
};

// The bytes of a stream from its position to its end, for a reader that works on them as a span:
// a memory stream's own block, without a copy; any other stream read into a block of its own.
// The stream is left where it was until finish() says how far the reader got.
class StreamBytes {
 public:
  explicit StreamBytes(TStream& stream);
  // The same, except that a stream other than a memory stream with more than maxCopy bytes left
  // raises EInvalidGraphic(tooLarge) before anything is read or allocated.
  StreamBytes(TStream& stream, uint64_t maxCopy, const char16_t* tooLarge);
  StreamBytes(const StreamBytes&) = delete;
  StreamBytes& operator=(const StreamBytes&) = delete;

  std::span<const uint8_t> span() const { return span_; }
  // Leaves the stream `consumed` bytes after where these bytes begin.
  void finish(uint64_t consumed) { stream_.SetPosition(start_ + int64_t(consumed)); }

 private:
  TStream& stream_;
  int64_t start_;
  LargeBlock copy_;
  std::span<const uint8_t> span_;
};

// Exactly count bytes from the stream's position, in a block of their own (reserved at once, so a
// large one asks for huge pages). EReadError when fewer remain or count is negative, before
// anything is read or allocated.
std::vector<uint8_t> ReadStreamBytes(TStream& stream, int64_t count);

// A file written as a stream through a TFileWriter: the encoders write its pieces as they go, so
// a write costs the pieces in flight rather than the whole file, and the target changes only at
// Commit (a stream destroyed before it leaves the target as it was).
// Seeking back is allowed, for formats whose head is filled in once what follows is written;
// the stream cannot be read.
class TFileWriterStream : public TStream {
 public:
  explicit TFileWriterStream(const WideString& fileName, WriteKind kind = WriteKind::Output)
      : writer_(fileName, kind) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return size_; }
  void SetSize(int64_t size) override;
  void Commit() { writer_.Commit(); }

 private:
  TFileWriter writer_;
  int64_t pos_ = 0;
  int64_t size_ = 0;
};

// Open modes, as the system combines them (an open mode or'ed with a share mode).
inline constexpr uint16_t fmCreate = 0xFF00;
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

class TFileStream : public TStream {
 public:
  // Raises EFOpenError (open modes) or EFCreateError (fmCreate) with the platform's message.
  TFileStream(const WideString& fileName, uint16_t mode);
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  void SetSize(int64_t size) override;
  const WideString& FileName() const { return fileName_; }

 private:
  FileDescriptor fd_;
  WideString fileName_;
};

}  // namespace vl
