// The walk over a JPEG's segments that fills the metadata records, shared by the JPEG classes of
// both libraries: IPTC from APP13 (consecutive Photoshop segments joined), EXIF with its
// thumbnail from APP1 (its resolution filling a density still 0) or else XMP, the ICC profile from
// the APP2 chunks, RMETA from APP5, and the quality estimate from the DQT tables. An EXIF block or
// a profile among the Photoshop resources fills what the APP1 and APP2 segments left empty (see
// record_resources.h). Metadata that does not parse is skipped: the walk never raises.
#pragma once

#include <cstdint>
#include <span>

#include "metadata/exif.h"
#include "metadata/exif_thumbnail.h"
#include "metadata/icc_profile.h"
#include "metadata/iptc/file_info.h"
#include "metadata/jpeg/metadata_segments.h"
#include "metadata/rmeta.h"
#include "metadata/xmp/xmp_record.h"

namespace vl::jpeg {

// What a walk fills. The densities are dots per inch, 0 for none.
struct MetadataRecords {
  TFileInfo& fileInfo;
  TExif& exif;
  TXMP& xmp;
  TICCProfile& iccProfile;
  TRMETA& rmeta;
  TEXIFThumbnail& thumbnail;
  uint16_t& xdpi;
  uint16_t& ydpi;
  bool keepICCProfile;  // the APP2 chunks are read only then
  bool readJFIFDensity;  // the JFIF APP0 sets the densities (else they are the caller's)
  CarriedSegments* carried = nullptr;  // takes the segments no record holds, when given
};

struct WalkResult {
  int frameComponents = -1;  // as the first frame header names them; -1 without one
  int scanComponents = -1;   // as the first scan header names them
  bool qualityEstimated = false;  // the data has quantisation tables, and the two values below
  int approxCompression = 0;      // 0 to 100
  double approxCompressionError = 0;
};

// From the start of the data to the first scan (or the end of the data, or a segment whose
// length runs past it). Records are added to, not emptied first.
WalkResult WalkMetadataSegments(std::span<const uint8_t> data, const MetadataRecords& records);

// The XMP packet of an APP1 payload (the namespace identifier and its zero byte, then the
// packet) into the record; false when the payload is no XMP. A packet that does not parse is
// skipped.
bool ReadXMPPayload(std::span<const uint8_t> payload, TXMP& xmp);

}  // namespace vl::jpeg
