// A stream that collects what an encoder writes in one block that its reader takes over whole.
//
// The bytes an encoder makes for a script or a response are handed on, not written to a file:
// the block they are written into is the block that leaves. It is grown by the memory system's
// pages (a large block grows by remapping them, which copies nothing), it is never filled with
// zeros before it is written, and Release gives it away without a copy.
#pragma once

#include <cstdint>

#include "platform/core/streams.h"

namespace vl {

// A block handed over: of malloc (freed with free), or mapped (freed with UnmapBlock(data, size)).
struct TReleasedBlock {
  uint8_t* data = nullptr;
  size_t size = 0;
  bool mapped = false;
};

class TOutputBlockStream : public TStream {
 public:
  TOutputBlockStream() = default;
  TOutputBlockStream(const TOutputBlockStream&) = delete;
  TOutputBlockStream& operator=(const TOutputBlockStream&) = delete;
  ~TOutputBlockStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return int64_t(size_); }
  void SetSize(int64_t size) override;

  std::span<const uint8_t> Span() const { return {data_, size_}; }
  // Hands the block over (data nullptr when nothing was written) and leaves the stream empty.
  TReleasedBlock Release();

 private:
  // Room for at least n bytes; what is written so far keeps its place in the block.
  void Reserve(size_t n);

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t pos_ = 0;
  bool mapped_ = false;
};

}  // namespace vl
