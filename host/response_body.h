// The body a buffered response holds back until it is sent. A small body stays in memory; past
// kSpillBytes it goes on in an unnamed temporary file, so that an image a page hands to the
// response (Response.BinaryWrite of a byte array, StreamToBrowser) is held once, by the page,
// and not a second time here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace vl::host {

class ResponseBody {
 public:
  static constexpr size_t kSpillBytes = size_t(1) << 20;

  ResponseBody() = default;
  ResponseBody(const ResponseBody&) = delete;
  ResponseBody& operator=(const ResponseBody&) = delete;
  ~ResponseBody();

  void Append(const uint8_t* data, size_t size);
  bool empty() const { return size_ == 0; }
  // Hands everything held to the sink piece by piece, in order, and empties the body. A sink that
  // answers false takes nothing more.
  void Drain(const std::function<bool(std::span<const uint8_t>)>& sink);
  void Clear();

 private:
  // Moves what memory holds into a new temporary file; false (the body stays in memory) where
  // no temporary file can be made.
  bool Spill();

  std::string memory_;
  int file_ = -1;
  size_t size_ = 0;
};

}  // namespace vl::host
