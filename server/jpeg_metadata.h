// The JPEG class's metadata operations that members use without decoding an image: rewriting the
// metadata segments of a JPEG file or of JPEG bytes, and the side files of the IPTC and XMP
// records. They reach the JPEG class of the build through this one place only.
#pragma once

#include "metadata/exif.h"
#include "metadata/iptc/file_info.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"

namespace vl::server {

// The records a rewrite writes, and its two switches. The EXIF record loses the lines that cannot
// be written (numbers that are none) before it is written.
struct JpegMetadata {
  const TFileInfo& fileInfo;  // written when HasFileInfo
  TExif& exif;                // written when it has lines
  const TXMP& xmp;            // written when it has values and keepXMP
  bool keepXMP;
  bool keepThumbnail;  // the thumbnail the JPEG already has stays; otherwise the new EXIF has none
};

// Every APP1 and APP13 segment of the JPEG is replaced by the records' segments (after APP0, or
// after SOI without one); everything else stays byte for byte. The file is replaced through a
// temporary file and a rename, so a failure leaves it whole. Failures raise as the JPEG class
// raises them (data that is no JPEG with a frame or scan, a file that cannot be read or written).
void OverwriteJpegMetadata(const WideString& fileName, const JpegMetadata& records);
void OverwriteJpegMetadataStream(TMemoryStream& jpeg, const JpegMetadata& records);

// Side files: a name ending ".xmp" (any case) holds an XMP packet, any other the FFO stream of the
// IPTC record. Saving writes the XMP record (an empty packet without one) or the IPTC record,
// replacing the file through a temporary file. Loading fills both records, the one the file holds
// and the values it mirrors in the other; it changes nothing when it fails (a missing file, an
// ".xmp" file without a packet, a damaged FFO stream).
void SaveMetadataSideFile(const WideString& fileName, const TFileInfo& fileInfo, const TXMP* xmp);
void LoadMetadataSideFile(const WideString& fileName, TFileInfo& fileInfo, TXMP& xmp);

}  // namespace vl::server
