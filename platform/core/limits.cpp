#include "platform/core/limits.h"

#include <algorithm>
#include <cstdlib>

namespace vl {

namespace {

// A positive decimal number, or 0 when the text is missing or anything else.
uint64_t ParseCap(const char* text) {
  if (!text || !*text) return 0;
  uint64_t value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    if (__builtin_mul_overflow(value, 10u, &value) || __builtin_add_overflow(value, uint64_t(*p - '0'), &value))
      return UINT64_MAX;  // past every default, so it keeps the default
  }
  return value;
}

// The lower of the default and the value asked for; the default when none was asked for.
uint64_t Lowered(uint64_t byDefault, uint64_t asked) { return asked == 0 ? byDefault : std::min(byDefault, asked); }

const char* ProcessVariable(const char* name) { return std::getenv(name); }

}  // namespace

ResourceLimits LimitsFromEnvironment(const char* (*getVariable)(const char* name)) {
  ResourceLimits limits;
  limits.maxPixels = Lowered(kDefaultMaxPixels, ParseCap(getVariable("VELMORA_MAX_PIXELS")));
  limits.maxDecodedBytes = Lowered(kDefaultMaxDecodedBytes, ParseCap(getVariable("VELMORA_MAX_DECODED_BYTES")));
  const uint64_t side = ParseCap(getVariable("VELMORA_MAX_SIDE"));
  limits.maxSide = uint32_t(Lowered(kDefaultMaxSide, side));
  if (side != 0) limits.operatorSide = uint32_t(std::min<uint64_t>(side, UINT32_MAX));
  return limits;
}

const ResourceLimits& CurrentLimits() {
  static const ResourceLimits limits = LimitsFromEnvironment(ProcessVariable);
  return limits;
}

}  // namespace vl
