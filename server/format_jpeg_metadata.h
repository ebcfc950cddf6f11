// The JPEG class's metadata operations that members use without decoding an image: rewriting the
// metadata segments of a JPEG file or of JPEG bytes, cutting what follows the image, reading the
// metadata and size of a JPEG, and the side files of the IPTC and XMP records. They reach the
// JPEG class of the build through this one place only.
#pragma once

#include "metadata/exif.h"
#include "metadata/iptc/file_info.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"

namespace vl {
struct ReadSettings;
}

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

// Cuts the bytes that follow the end of the JPEG's image (the EOI after its last scan; markers
// inside metadata segments or an embedded thumbnail never count), unless that would remove more
// than a fifth of the data; anything that is no JPEG stays as it is. The stream is left at
// position 0. The file form rewrites the file (through a temporary file and a rename) only when
// something was cut, and says whether it was.
void DeleteJpegTrailingData(TMemoryStream& jpeg);
bool DeleteJpegTrailingData(const WideString& fileName);

// What a JPEG's header and metadata segments tell, read without decoding its image. Of the
// reading settings, the EXIF record takes the text switch, and with xmpPriority the XMP values that
// mirror IPTC fields win over the IPTC block; the others do not bear on it. The ICC profile is not
// read.
struct JpegFileMetadata {
  TFileInfo fileInfo;
  TExif exif;
  TXMP xmp;
  int32_t xdpi = 0;  // the density in dots per inch, 0 when the file names none
  int32_t ydpi = 0;
  int32_t width = 0;
  int32_t height = 0;
};
// Raises what the JPEG class raises for data it cannot read.
void ReadJpegMetadata(TMemoryStream& jpeg, const ReadSettings& settings, JpegFileMetadata& out);

// Side files: a name ending ".xmp" (any case) holds an XMP packet, any other the FFO stream of the
// IPTC record. Saving writes the XMP record (an empty packet without one) or the IPTC record,
// replacing the file through a temporary file. Loading fills both records, the one the file holds
// and the values it mirrors in the other; it changes nothing when it fails (a missing file, an
// ".xmp" file without a packet, a damaged FFO stream).
void SaveMetadataSideFile(const WideString& fileName, const TFileInfo& fileInfo, const TXMP* xmp);
void LoadMetadataSideFile(const WideString& fileName, TFileInfo& fileInfo, TXMP& xmp);

}  // namespace vl::server
