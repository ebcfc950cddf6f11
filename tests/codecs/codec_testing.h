// Shared by the codec tests: a codec loads bytes, and the test gets the failure's message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"

namespace vltest {

// Loads the bytes into the codec; the message of the failure, or empty when it loaded.
template <class Codec>
std::u16string LoadMessage(Codec& codec, const std::vector<uint8_t>& bytes) {
  vl::TMemoryStream in(bytes);
  try {
    codec.LoadFromStream(in);
  } catch (const vl::Exception& e) {
    return e.Message();
  }
  return {};
}

}  // namespace vltest
