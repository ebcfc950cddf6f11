#include "platform/core/output_block.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/memory.h"

namespace vl {

namespace {

constexpr size_t kFirstBlock = size_t(64) << 10;
// From this size on the block is mapped page by page; below it, copying it costs nothing.
constexpr size_t kMapFrom = size_t(1) << 20;

}  // namespace

TOutputBlockStream::~TOutputBlockStream() {
  if (mapped_)
    UnmapBlock(data_, capacity_);
  else
    std::free(data_);
}

void TOutputBlockStream::Reserve(size_t n) {
  if (n <= capacity_) return;
  // Doubling keeps the moves few; past the size of a mapped block they cost no copy at all.
  const size_t capacity = std::max(n, capacity_ ? capacity_ * 2 : kFirstBlock);
  uint8_t* grown = nullptr;
  if (mapped_) {
    grown = RemapBlock(data_, capacity_, capacity);
  } else if (capacity < kMapFrom) {
    grown = static_cast<uint8_t*>(std::realloc(data_, capacity));
  } else if ((grown = MapBlock(capacity))) {
    if (size_) std::memcpy(grown, data_, size_);
    std::free(data_);
    mapped_ = true;
  }
  if (!grown) throw std::bad_alloc();
  data_ = grown;
  capacity_ = capacity;
}

int64_t TOutputBlockStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || pos_ >= size_) return 0;
  const size_t n = std::min(size_t(count), size_ - pos_);
  std::memcpy(buffer, data_ + pos_, n);
  pos_ += n;
  return int64_t(n);
}

int64_t TOutputBlockStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (uint64_t(count) > SIZE_MAX - pos_) throw std::bad_alloc();
  const size_t end = pos_ + size_t(count);
  Reserve(end);
  // A write that starts past the end leaves the gap zero, as a memory stream's does.
  if (pos_ > size_) std::memset(data_ + size_, 0, pos_ - size_);
  std::memcpy(data_ + pos_, buffer, size_t(count));
  pos_ = end;
  size_ = std::max(size_, end);
  return count;
}

int64_t TOutputBlockStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == SeekOrigin::Current) base = int64_t(pos_);
  if (origin == SeekOrigin::End) base = int64_t(size_);
  const int64_t p = base + offset;
  if (p >= 0) pos_ = size_t(p);
  return int64_t(pos_);
}

void TOutputBlockStream::SetSize(int64_t size) {
  const size_t n = size_t(std::max<int64_t>(size, 0));
  Reserve(n);
  if (n > size_) std::memset(data_ + size_, 0, n - size_);
  size_ = n;
  if (pos_ > size_) pos_ = size_;
}

TReleasedBlock TOutputBlockStream::Release() {
  TReleasedBlock block{data_, size_, mapped_};
  // A mapped block leaves with the pages its bytes take, the rest of its room given back.
  if (mapped_ && capacity_ > size_) {
    if (size_ == 0) {
      UnmapBlock(data_, capacity_);
      block.data = nullptr;
      block.mapped = false;
    } else if (uint8_t* shrunk = RemapBlock(data_, capacity_, size_)) {
      block.data = shrunk;
    } else {
      throw std::bad_alloc();  // the stream keeps its block
    }
  }
  data_ = nullptr;
  size_ = capacity_ = pos_ = 0;
  mapped_ = false;
  return block;
}

}  // namespace vl
