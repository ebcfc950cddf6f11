/*
 * Copies an embedded ICC profile's raw bytes between profiles and streams, and checks whether its
 * header's data colour space matches an image's component count.
 */
#include "metadata/icc_profile.h"

#include <string_view>

namespace vl {

void TICCProfile::Assign(const TICCProfile& source) {
  if (this != &source) source.CopyTo(ICCStream);
}

void TICCProfile::CopyTo(TMemoryStream& stream) const {
  stream.Clear();
  stream.WriteBytes(ICCStream.Span());
}

void TICCProfile::CopyFrom(const TMemoryStream& stream) {
  // The bytes are taken before clearing, so copying from this profile's own stream keeps its
  // content.
  const std::vector<uint8_t> bytes = stream.Bytes();
  ICCStream.Clear();
  ICCStream.WriteBytes(bytes);
}

bool ProfileFits(const TICCProfile& profile, int components) {
  const std::span<const uint8_t> p = profile.ICCStream.Span();
  // The data colour space sits at bytes 16 to 19 of the header, so a shorter profile never fits.
  if (p.size() < 20) return false;
  const std::string_view space(reinterpret_cast<const char*>(p.data() + 16), 4);
  return (space == "GRAY" && components == 1) || (space == "RGB " && components == 3) ||
         (space == "CMYK" && components == 4);
}

}  // namespace vl
