#include "platform/text/fontconfig_lock.h"

#include <fontconfig/fontconfig.h>

namespace vl {

namespace {

std::mutex& FontconfigMutex() {
  // Never destroyed: fonts may be looked up from static destructors at exit.
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

}  // namespace

TFontconfigLock::TFontconfigLock() : lock_(FontconfigMutex()) {
  // Under the lock, so the start-up is ordered before every later call of any thread.
  static const bool started = FcInit() != FcFalse;
  (void)started;
}

}  // namespace vl
