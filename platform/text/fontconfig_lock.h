// The one way into fontconfig. It is started once for the process, and every call into it is
// made under one lock: fontconfig makes its own locks and caches lazily, on first use, in ways
// that threads meeting there do not see in order (ThreadSanitizer reports them as races).
#pragma once

#include <mutex>

namespace vl {

class TFontconfigLock {
 public:
  TFontconfigLock();
  TFontconfigLock(const TFontconfigLock&) = delete;
  TFontconfigLock& operator=(const TFontconfigLock&) = delete;

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace vl
