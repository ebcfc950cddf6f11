#include "metadata/icc_profile.h"

namespace vl {

void TICCProfile::Assign(const TICCProfile& source) {
  if (this != &source) source.CopyTo(ICCStream);
}

void TICCProfile::CopyTo(TMemoryStream& stream) const {
  stream.Clear();
  stream.WriteBytes(ICCStream.Span());
}

void TICCProfile::CopyFrom(const TMemoryStream& stream) {
  const std::vector<uint8_t> bytes = stream.Bytes();
  ICCStream.Clear();
  ICCStream.WriteBytes(bytes);
}

}  // namespace vl
