/*
 * Implements the stream family declared in streams.h. TStream builds exact reads and writes,
 * fixed-width integers, sizing and copying on top of the four virtual primitives each subclass
 * supplies. TMemoryStream keeps its bytes in a vector with a separate position. TFileWriterStream
 * forwards writes and seeks to a TFileWriter while tracking position and size itself, and
 * TFileStream maps the primitives onto a file descriptor. CopyFrom and StreamBytes detect a memory
 * stream at run time and use its block directly instead of reading through a buffer.
 */
#include "platform/core/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/memory.h"

namespace vl {

// Measures by seeking to the end and then back to the saved position, so the caller's position is
// unchanged; subclasses that know their size override this.
int64_t TStream::Size() {
  const int64_t pos = Seek(0, SeekOrigin::Current);
  const int64_t end = Seek(0, SeekOrigin::End);
  Seek(pos, SeekOrigin::Beginning);
  return end;
}

// A count of 0 succeeds without calling Read; a negative count or any short read raises, so
// callers get exactly count bytes or an exception.
void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError(msg::kStreamRead);
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError(msg::kStreamWrite);
}

uint8_t TStream::ReadByte() {
  uint8_t b;
  ReadBuffer(&b, 1);
  return b;
}

// The LE writers emit the low byte first and the BE writers the high byte first: 0x1234 becomes 34
// 12 and 12 34 respectively.
void TStream::WriteU16LE(uint16_t v) {
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  WriteBuffer(b, 2);
}
void TStream::WriteU32LE(uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  WriteBuffer(b, 4);
}
void TStream::WriteU16BE(uint16_t v) {
  const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
  WriteBuffer(b, 2);
}
void TStream::WriteU32BE(uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  WriteBuffer(b, 4);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (auto* mem = dynamic_cast<TMemoryStream*>(&source)) {
    const int64_t pos = mem->Position();
    if (count > mem->Size() - pos) throw EReadError(msg::kStreamRead);
    WriteBuffer(mem->Memory() + pos, count);
    mem->SetPosition(pos + count);
    return count;
  }
  std::vector<uint8_t> buf(size_t(std::min<int64_t>(count, 1 << 20)));
  int64_t left = count;
  while (left > 0) {
    const int64_t n = std::min<int64_t>(left, int64_t(buf.size()));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= n;
  }
  return count;
}

TMemoryStream::TMemoryStream(const void* data, size_t size)
    : data_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

// Reading at or past the end, which Seek allows, yields 0 bytes rather than an error.
int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || pos_ >= int64_t(data_.size())) return 0;
  const int64_t n = std::min<int64_t>(count, int64_t(data_.size()) - pos_);
  std::memcpy(buffer, data_.data() + pos_, size_t(n));
  pos_ += n;
  return n;
}

// Writing after a Seek beyond the end grows the vector, and resize zero-fills the gap. Capacity
// grows to at least 1.5 times its old value: capacity 100 and an end of 120 reserve 150.
int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = pos_ + count;
  if (end > int64_t(data_.size())) {
    // A large fresh block asks for huge pages: an encoded image is written in one piece of tens
    // of megabytes, and faulting that in 4 KiB at a time costs more than the copy.
    if (end > int64_t(data_.capacity())) ReserveLarge(data_, std::max<size_t>(size_t(end), data_.capacity() * 3 / 2));
    data_.resize(size_t(end));
  }
  std::memcpy(data_.data() + pos_, buffer, size_t(count));
  pos_ = end;
  return count;
}

// A target before the start is ignored and the unchanged position returned; targets past the end
// are kept.
int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == SeekOrigin::Current) base = pos_;
  if (origin == SeekOrigin::End) base = int64_t(data_.size());
  const int64_t p = base + offset;
  if (p >= 0) pos_ = p;
  return pos_;
}

void TMemoryStream::SetSize(int64_t size) {
  ReserveLarge(data_, size_t(std::max<int64_t>(size, 0)));
  data_.resize(size_t(std::max<int64_t>(size, 0)));
  if (pos_ > size) pos_ = size;
}

// Reads the whole source from its start; an empty source skips the read and leaves this stream
// empty at position 0.
void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t n = source.Size();
  data_.resize(size_t(n));
  pos_ = 0;
  if (n) source.ReadBuffer(data_.data(), n);
}

void TMemoryStream::LoadFromFile(const WideString& fileName) {
  data_ = ReadFileBytes(fileName);
  pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const {
  if (!data_.empty()) dest.WriteBuffer(data_.data(), int64_t(data_.size()));
}

void TMemoryStream::SaveToFile(const WideString& fileName) const { WriteFileBytes(fileName, data_); }

StreamBytes::StreamBytes(TStream& stream) : StreamBytes(stream, UINT64_MAX, nullptr) {}

// A memory stream is viewed in place, its start clamped to the block so a position past the end
// gives an empty span. Any other stream is measured first, so the maxCopy check raises before
// allocating. A remainder too large for size_t leaves copy_ null and so raises EOutOfMemory. The
// span covers only the bytes Read actually delivered.
StreamBytes::StreamBytes(TStream& stream, uint64_t maxCopy, const char16_t* tooLarge)
    : stream_(stream), start_(stream.Position()) {
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    const std::span<const uint8_t> all = memory->Span();
    span_ = all.subspan(size_t(std::clamp<int64_t>(start_, 0, int64_t(all.size()))));
    return;
  }
  const uint64_t left = uint64_t(std::max<int64_t>(stream.Size() - start_, 0));
  if (left > maxCopy) throw EInvalidGraphic(WideString(tooLarge));
  // Filled by the read alone: zeroing the block first would touch every page twice.
  if (left <= SIZE_MAX) copy_.reset(AllocateLargeBlock(size_t(left)));
  if (!copy_) throw EOutOfMemory(msg::kOutOfMemory);
  span_ = std::span<const uint8_t>(copy_.get(), size_t(std::max<int64_t>(stream.Read(copy_.get(), int64_t(left)), 0)));
}

std::vector<uint8_t> ReadStreamBytes(TStream& stream, int64_t count) {
  enforce<EReadError>(count >= 0 && count <= stream.Remaining(), msg::kStreamRead);
  std::vector<uint8_t> bytes;
  ReserveLarge(bytes, size_t(count));
  bytes.resize(size_t(count));
  stream.ReadBuffer(bytes.data(), count);
  return bytes;
}

int64_t TFileWriterStream::Read(void*, int64_t) { return 0; }

// Size is the furthest byte ever written, so rewriting a head after seeking back leaves it
// unchanged.
int64_t TFileWriterStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  writer_.Write({static_cast<const uint8_t*>(buffer), size_t(count)});
  pos_ += count;
  size_ = std::max(size_, pos_);
  return count;
}

// The writer is told only when the position actually changes; a negative target is ignored. End is
// measured from size_, the furthest byte written.
int64_t TFileWriterStream::Seek(int64_t offset, SeekOrigin origin) {
  const int64_t base = origin == SeekOrigin::Current ? pos_ : origin == SeekOrigin::End ? size_ : 0;
  const int64_t p = base + offset;
  if (p >= 0 && p != pos_) {
    writer_.Seek(uint64_t(p));
    pos_ = p;
  }
  return pos_;
}

// A position past the new end is moved there through Seek, so the writer and pos_ stay in step.
void TFileWriterStream::SetSize(int64_t size) {
  size = std::max<int64_t>(size, 0);
  writer_.Truncate(uint64_t(size));
  size_ = size;
  if (pos_ > size) Seek(size, SeekOrigin::Beginning);
}

// Offsets and sizes of files past 2 GiB in the 32-bit build too.
static_assert(sizeof(off_t) == 8, "files are built with 64-bit offsets");

// Any mode whose high byte is all set creates: fmCreate | fmShareDenyWrite is 0xFF20, which
// creates or truncates. Otherwise only the low two bits choose access and share bits are ignored:
// fmOpenReadWrite | fmShareDenyNone is 0x42, low bits 2, so O_RDWR.
TFileStream::TFileStream(const WideString& fileName, uint16_t mode) : fileName_(fileName) {
  if (mode == fmCreate || (mode & 0xFF00) == fmCreate) {
    fd_ = OpenFile(fileName, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (!fd_.valid()) RaiseFileCreateError(fileName, errno);
    return;
  }
  int flags = O_RDONLY;
  if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  fd_ = OpenFile(fileName, flags);
  if (!fd_.valid()) RaiseFileOpenError(fileName, errno);
  struct stat st;
  // Opening a folder read-only can succeed, so this turns it into an open error with EISDIR after
  // closing the descriptor.
  if (::fstat(fd_.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    fd_.Reset();
    RaiseFileOpenError(fileName, EISDIR);
  }
}

// The request is capped at SSIZE_MAX, the most a single read can report.
int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  return int64_t(ReadFully(fd_.get(), buffer, size_t(std::min<int64_t>(count, SSIZE_MAX))));
}

// Loops over partial writes and retries calls interrupted by a signal. An error or zero-byte write
// stops the loop, and the short count returned makes WriteBuffer raise.
int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_.get(), static_cast<const uint8_t*>(buffer) + done, size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

// A failed lseek leaves the descriptor where it was, and that current position is reported
// instead.
int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Beginning ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_.get(), off_t(offset), whence);
  return r < 0 ? ::lseek(fd_.get(), 0, SEEK_CUR) : int64_t(r);
}

void TFileStream::SetSize(int64_t size) {
  if (::ftruncate(fd_.get(), off_t(size)) != 0) throw EWriteError(msg::kStreamWrite);
}

}  // namespace vl
