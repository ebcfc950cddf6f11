// A FIFO of the test's own, read to its end on a thread as another program would read it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace vltest {

class FifoDrain {
 public:
  explicit FifoDrain(std::string path) : path_(std::move(path)), thread_([this] { Drain(); }) {}
  ~FifoDrain() { Finish(); }
  FifoDrain(const FifoDrain&) = delete;
  FifoDrain& operator=(const FifoDrain&) = delete;

  // What arrived, once the writer closed its end.
  std::vector<uint8_t> Bytes() {
    Finish();
    return bytes_;
  }

 private:
  void Drain() {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    opened_ = true;
    if (fd < 0) return;
    uint8_t buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes_.insert(bytes_.end(), buffer, buffer + n);
    }
    ::close(fd);
  }
  void Finish() {
    if (!thread_.joinable()) return;
    // A writer that never opened the FIFO leaves the reader waiting in its open: let it go.
    while (!opened_) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      std::this_thread::yield();
    }
    thread_.join();
  }

  std::string path_;
  std::atomic<bool> opened_{false};
  std::vector<uint8_t> bytes_;
  std::thread thread_;
};

}  // namespace vltest
