// The Manage object's branches of each format, one FormatCodec a row of the registry of formats
// (formats/image_formats.h), defined in server/format_<type>.cpp and named in CodecOf's table
// (server/format_codecs.cpp). The registry holds what the data alone decides (detection, names,
// decoding into a plain bitmap, probes, counts); these rows add what the object takes from a file
// and gives to one: its image, transparency, records and settings.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "formats/format_messages.h"
#include "formats/image_formats.h"
#include "metadata/exif.h"
#include "metadata/iptc/file_info.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "server/messages.h"
#include "server/typelib.h"

namespace vl {
struct ReadSettings;
struct ReadResult;
}  // namespace vl

namespace vl::server {

class TManage;

// The two ways the object encodes its image: chosen by a file extension (WriteFile and the data
// members such as BMPData) or by a type name (NewFileSize, StreamToBrowser, Base64Out). A few
// formats write a little differently on the second road.
enum class EncodeRoad { Extension, TypeName };

// The object's branches of one format. Streams are read from position 0. Any branch may be left
// empty when the format has no such road.
struct FormatCodec {
  // The common reader: decodes into m.bmpMemory and copies into the object what the format
  // carries (resolution, transparency, records, settings).
  void (*Read)(TManage& m, TMemoryStream& stream) = nullptr;
  // The encoder: writes the object's image (or the collection of pages or frames that takes
  // its place) with copies of its records and settings into `out`.
  void (*Write)(TManage& m, TStream& out, EncodeRoad road) = nullptr;
  // Every road but PNG's flattens the alpha channel before it encodes; a data member also
  // keeps it when this answers true (GIF, while an animation is collected). Empty: flattened.
  bool (*DataKeepsAlpha)(const TManage& m) = nullptr;
  // ReadMetaData's branch: takes into the object what the file tells of its metadata, resolution
  // and size, without decoding the image into the object (its image, ICC profile and settings
  // stay). The object changes only once the file has been read in full.
  void (*ReadMetadata)(TManage& m, TMemoryStream& stream) = nullptr;
  // True when the encoder flattens the alpha channel itself where the road asks for it, after
  // it has looked at it (GIF keeps what was fully clear as its transparent index). Empty: the
  // road flattens before it encodes.
  bool (*FlattensItself)(const TManage& m) = nullptr;
};

// The object's branches of a format of the registry.
const FormatCodec& CodecOf(const ImageFormat& format);

extern const FormatCodec kBmpCodec;
extern const FormatCodec kJpegCodec;
extern const FormatCodec kTiffCodec;
extern const FormatCodec kPngCodec;
extern const FormatCodec kPcxCodec;
extern const FormatCodec kWbmpCodec;
extern const FormatCodec kGifCodec;
extern const FormatCodec kPsdCodec;
extern const FormatCodec kPdfCodec;

// The settings the object hands every reader: ReadImageNumber, KeepICCProfile, XMPPriority,
// ExifConvertUTF8 and JpegHigherSpeed (UseLZW is a setting of the object's own that no reader
// takes: LZW data is always decoded).
ReadSettings ReadingSettings(const TManage& m);
// The same for ReadMetaData, which reads no ICC profile.
ReadSettings MetadataReadingSettings(const TManage& m);
// Takes into the object what the common reader's read found: the resolution, the records the
// format carries (the others stay as the reader left them, empty), WasCMYK, a TIFF's compression
// and a JPEG's coding, and a JPEG's carried segments, which move out of the reader.
void TakeReadResult(TManage& m, const ReadResult& found);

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
    throw EInvalidGraphic(formatmsg::kReadMetaDataFailed);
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
