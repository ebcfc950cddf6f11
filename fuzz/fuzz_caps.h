// Caps for a fuzz run, as an operator may set them: pages of at most 65,536 pixels and decoded
// buffers of at most 1 MiB. The caps are read once, so a target calls this before its first
// read; large images then cost a refusal, not a decode, and the run's time goes to exploring.
#pragma once

#include <cstdlib>

namespace vlfuzz {

inline void TightenCaps() {
  static const bool done = [] {
    setenv("VELMORA_MAX_PIXELS", "65536", 1);
    setenv("VELMORA_MAX_DECODED_BYTES", "1048576", 1);
    return true;
  }();
  (void)done;
}

}  // namespace vlfuzz
