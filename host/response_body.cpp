/*
 * Holds a response body in memory until it would pass kSpillBytes, then moves it to an unnamed
 * temporary file where later bytes go on; Drain reads it back in order and Clear empties it. Once
 * file_ is open, memory_ is empty and size_ counts the bytes in the file.
 */
#include "host/response_body.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vl::host {

namespace {

constexpr size_t kPiece = size_t(1) << 20;

std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  return dir && *dir ? dir : "/tmp";
}

// An unnamed file: it goes with its descriptor, however the run ends.
int OpenUnnamedFile() {
  const std::string dir = TempFolder();
#ifdef O_TMPFILE
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string name = dir + "/velmora-response-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  // The fallback file gets a name, which is unlinked at once so that only the descriptor keeps the
  // file.
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes also counts as failure, so the loop cannot spin without progress.
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

ResponseBody::~ResponseBody() {
  if (file_ >= 0) ::close(file_);
}

bool ResponseBody::Spill() {
  const int fd = OpenUnnamedFile();
  if (fd < 0) return false;
  if (!WriteAll(fd, reinterpret_cast<const uint8_t*>(memory_.data()), memory_.size())) {
    ::close(fd);
    return false;
  }
  file_ = fd;
  // Swapping with an empty string frees the buffer's capacity, not only its contents.
  std::string().swap(memory_);
  return true;
}

void ResponseBody::Append(const uint8_t* data, size_t size) {
  if (!size) return;
  // With kSpillBytes of 1,048,576, a body of 1,048,000 bytes plus 1,000 more comes to 1,049,000
  // and spills first; if no file can be made, the bytes stay in memory.
  if (file_ < 0 && size_ + size > kSpillBytes) Spill();
  if (file_ >= 0) {
    if (!WriteAll(file_, data, size)) throw std::runtime_error("The response could not be held: the temporary folder is full.");
  } else {
    memory_.append(reinterpret_cast<const char*>(data), size);
  }
  size_ += size;
}

void ResponseBody::Drain(const std::function<bool(std::span<const uint8_t>)>& sink) {
  if (file_ < 0) {
    if (!memory_.empty()) sink(std::span(reinterpret_cast<const uint8_t*>(memory_.data()), memory_.size()));
    Clear();
    return;
  }
  std::vector<uint8_t> piece(std::min(kPiece, size_));
  for (size_t at = 0; at < size_;) {
    const ssize_t n = ::pread(file_, piece.data(), std::min(piece.size(), size_ - at), off_t(at));
    // An interrupted read is retried at the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("The response could not be read back from its temporary file.");
    if (!sink(std::span(piece.data(), size_t(n)))) break;
    at += size_t(n);
  }
  // Reached also when the sink stops early, so any bytes it did not take are dropped.
  Clear();
}

void ResponseBody::Clear() {
  std::string().swap(memory_);
  if (file_ >= 0) ::close(file_);
  file_ = -1;
  size_ = 0;
}

}  // namespace vl::host
