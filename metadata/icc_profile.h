// An embedded ICC colour profile, held as the raw bytes of the file and never parsed.
#pragma once

#include <cstdint>

#include "platform/core/streams.h"

namespace vl {

class TICCProfile {
 public:
  // The profile's bytes exactly as embedded; empty when there is none.
  TMemoryStream ICCStream;

  int64_t Size() const { return int64_t(ICCStream.Bytes().size()); }
  int64_t GetSize() const { return Size(); }
  bool HasICCProfile() const { return Size() > 0; }

  void Assign(const TICCProfile& source);
  void Clear() { ICCStream.Clear(); }
  // Empties stream and copies the whole profile into it; the stream is left at its end.
  void CopyTo(TMemoryStream& stream) const;
  // The profile becomes the whole content of stream, whatever its position.
  void CopyFrom(const TMemoryStream& stream);
};

// A profile describes the colours of one colour space (its header's data colour space): it goes
// only with an image of that many components (1 grey, 3 RGB, 4 CMYK).
bool ProfileFits(const TICCProfile& profile, int components);

}  // namespace vl
