// The codecs of the formats built in, one FormatCodec each, defined in server/format_<type>.cpp
// and named in the rows of the format table (server/image_formats.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "metadata/exif.h"
#include "metadata/iptc/file_info.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/exceptions.h"
#include "server/image_formats.h"
#include "server/messages.h"
#include "server/typelib.h"

namespace vl::server {

extern const FormatCodec kBmpCodec;
extern const FormatCodec kJpegCodec;
extern const FormatCodec kTiffCodec;
extern const FormatCodec kPngCodec;
extern const FormatCodec kPcxCodec;
extern const FormatCodec kWbmpCodec;
extern const FormatCodec kGifCodec;
extern const FormatCodec kPsdCodec;
extern const FormatCodec kPdfCodec;

// What ReadMetaData takes from a file into the object. A record left null is emptied; without a
// resolution the object keeps its own.
struct FileMetadata {
  const TFileInfo* fileInfo = nullptr;
  const TExif* exif = nullptr;
  const TXMP* xmp = nullptr;
  std::optional<std::pair<int32_t, int32_t>> dpi;
  int32_t width = 0;
  int32_t height = 0;
};
void TakeFileMetadata(TManage& m, const FileMetadata& found);

// Runs the reading part of a ReadMetaData branch: whatever it raises reaches the script as
// EInvalidGraphic "Error reading file. It may be corrupt or not in the correct format.".
template <class F>
void ReadingMetadata(F&& read) {
  try {
    read();
  } catch (const Exception&) {
    throw EInvalidGraphic(msg::kReadMetaDataFailed);
  }
}

// The TIFF compression code written for a CompressionType: PackBits for ctPackbits and ctLZW,
// Group 4 for ctGroup4 and ctGroup3 (there is no LZW or Group 3 coder), none for ctNone and
// any other value.
uint16_t TiffCompressionFor(TOleEnum compressionType);
// The CompressionType a TIFF's compression code reads as: 3 ctGroup3, 4 ctGroup4, 5 ctLZW,
// 32773 ctPackbits, any other ctNone.
TOleEnum CompressionTypeOfTiff(uint16_t code);

}  // namespace vl::server
