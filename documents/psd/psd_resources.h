// The image resources of a PSD file that the codec reads and writes besides the IPTC blocks:
// the XMP packet, the EXIF block, the ICC profile and ResolutionInfo, in the resource blocks of
// metadata/iptc/resource_blocks.h (which tells how the blocks are walked).
#pragma once

#include <cstdint>
#include <span>

#include "metadata/exif.h"
#include "metadata/icc_profile.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/streams.h"

namespace vl {

// The first whole ResolutionInfo block decides: with a size of 16, each resolution's integer
// part, plus one when its fraction is a half or more. 0 and 0 when there is none or it is not 16
// bytes.
void ReadResolution(std::span<const uint8_t> resources, int32_t& xdpi, int32_t& ydpi);
// Every whole XMP block is read into the record, the last one winning.
void ReadXMPResources(std::span<const uint8_t> resources, TXMP& xmp);

// The XMP block of a packet (an odd packet ending "?>" gains a blank before it, so its size is
// even).
void WriteXMPResource(TStream& out, const TXMP& xmp);
// The EXIF record as an EXIF block (a TIFF header and its directories) whose resolution, when it
// has one, says the resolution written (none when xdpi or ydpi is 0); nothing when the record
// writes no block or the EXIF writer cannot build it.
void WriteExifResource(TStream& out, const TExif& exif, int32_t xdpi, int32_t ydpi);
// The profile's bytes as they are.
void WriteICCResource(TStream& out, const TICCProfile& profile);
// The 38-byte ResolutionInfo block: both resolutions in pixels per inch, sizes in inches.
inline constexpr uint32_t kResolutionBlockSize = 38;
void WriteResolutionResource(TStream& out, int32_t xdpi, int32_t ydpi);

}  // namespace vl
