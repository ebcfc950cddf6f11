// What both JPEG classes do with files beside their images: the side files of the IPTC and XMP
// records, and cutting the data that follows an image.
#pragma once

#include <functional>

#include "metadata/iptc/file_info.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"

namespace vl::jpeg {

// A name whose extension is ".xmp" (any case) holds an XMP packet, any other the FFO stream of
// the IPTC record. Loading copies the values into the other record.
bool IsXMPSideFile(const WideString& fileName);
// Reads an existing side file into its record and copies what it mirrors into the other.
// EvlJPEGError kInvalidXMPFile for an ".xmp" file without a packet and "Invalid File Info." for a
// damaged FFO stream; the records are then unchanged.
void LoadSideFile(const WideString& fileName, TFileInfo& fileInfo, TXMP& xmp);
// Writes the record the name asks for, replacing the file through a temporary file.
void SaveSideFile(const WideString& fileName, const TFileInfo& fileInfo, const TXMP& xmp);

// Cuts whatever follows the end of the image, unless that would remove more than a fifth of the
// data. The stream is read from its position and left at position 0; the file is written back
// (through a temporary file) also when nothing was cut.
void CutTrailingData(TMemoryStream& jpgStream);
void CutTrailingData(const WideString& fileName);

// Reads the whole file, lets `rewrite` change its bytes, and puts the result in the file's place
// through a temporary file; when `rewrite` raises, the file stays as it was.
void RewriteFile(const WideString& fileName, const std::function<void(TMemoryStream&)>& rewrite);

}  // namespace vl::jpeg
