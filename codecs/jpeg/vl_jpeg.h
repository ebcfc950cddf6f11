// The JPEG image class of the system: the platform's JPEG image (the pixel coding) with
// everything around the coded image: the IPTC, EXIF (with its thumbnail), XMP, ICC and RMETA
// records, the density in dots per inch, the file's colour space and an estimate of the quality
// it was compressed with.
//
// Reading walks the segments before the first scan and fills the records; metadata that does not
// parse is skipped, so a JPEG whose pixels decode is always read. Writing compresses the image and
// rewrites its segments: SOI, the JFIF APP0, then APP13 (IPTC), APP1 (EXIF), APP1 (XMP) and the
// APP2 ICC chunks, then the encoder's tables and scans.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "metadata/exif.h"
#include "metadata/exif_thumbnail.h"
#include "metadata/icc_profile.h"
#include "metadata/iptc/file_info.h"
#include "metadata/jpeg/jpeg_records.h"
#include "metadata/jpeg/metadata_segments.h"
#include "metadata/rmeta.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/streams.h"
#include "platform/graphics/jpeg/jpeg_image.h"

namespace vl {

enum TJPEGColourSpace : uint8_t { jcsRGB, jcsCMYK, jcsGSCALE, jcsYUV, jcsUNKNOWN };

using jpeg::kMaxICCChunkData;
using jpeg::kMaxICCProfileSize;
using jpeg::kXMPIdentifierSize;

class TvlJpeg : public TJPEGImage, public jpeg::TJpegRecords {
 public:
  TvlJpeg();
  ~TvlJpeg() override;

  const char* ClassName() const override { return "TvlJpeg"; }

  // The records and their switches are those of TJpegRecords.
  // Density in dots per inch; 0 = none.
  uint16_t XDPI = 0;
  uint16_t YDPI = 0;

  // What the last read found.
  int ApproxCompression() const { return FApproxCompression; }
  double ApproxCompressionError() const { return FApproxCompressionError; }
  TJPEGColourSpace ColourSpace() const { return FColourSpace; }
  bool WasCMYK() const { return FColourSpace == jcsCMYK; }

  // From another TvlJpeg: the image, the densities, the EXIF, IPTC, ICC and XMP records, the
  // carried segments and KeepThumbnail. From a bitmap: its pixels, and the densities from a TBMPImage's resolution.
  // From anything else: the inherited assign, densities 0.
  void Assign(const TGraphic& source) override;
  // To a bitmap (a TBMPImage also takes the densities as its resolution, in pixels per metre), or
  // another TvlJpeg.
  void AssignTo(TGraphic& dest) const override;

  // Reads the JPEG from the stream's position to its end; errors of the decoder (no JPEG, a
  // damaged header) pass out and leave the object as it was. An image beyond the caps reads, and
  // fails when it is decoded.
  void LoadFromStream(TStream& stream) override;
  // Takes size bytes from the stream's position, reads the header and walks the segments; the
  // stream is left at position 0.
  void ReadJPEGStream(int64_t size, TStream& stream);
  // The same on bytes the object takes over.
  void LoadFromBytes(std::vector<uint8_t> bytes) override;
  // The segment walk alone: fills the records, densities, colour space and quality estimate
  // from a JPEG held in memory. Never raises.
  void ReadSegments(std::span<const uint8_t> data);

  // Compresses the image (keeping the data) and writes it, with the metadata segments and the
  // density, at the stream's position. EInvalidGraphic kCannotSaveEmpty for an empty image.
  // Errors while the metadata is added are dropped: the file is then written with the encoder's
  // segments alone.
  void SaveToStream(TStream& stream);
  // The same file, written through the graphic base, whose image cannot change: data compressed
  // for the write is not kept.
  void SaveToStream(TStream& stream) const override;

  // Replace the metadata segments of an existing JPEG without decoding it (an existing EXIF
  // thumbnail is kept when KeepThumbnail). The EXIF record given loses the lines it cannot
  // write. EInvalidGraphic kError for data whose segments end or break before the frame; the
  // file or stream is then unchanged. The file is replaced through a temporary file.
  void OverwriteMetaData(const WideString& fileName, const TFileInfo& fileInfo, TExif& exif, const TXMP& xmp);
  void OverwriteMetaDataStream(TMemoryStream& jpgStream, const TFileInfo& fileInfo, TExif& exif, const TXMP& xmp);

  // Loads a side file (TJpegRecords saves one) into the records: EvlJPEGError kFileNotFound + name
  // for a missing file, kInvalidXMPFile for an ".xmp" file without a packet and "Invalid File
  // Info." for a damaged FFO stream; the records are then unchanged.
  void LoadMetaDataFromFile(const WideString& fileName);

 private:
  // The rewritten file: source's segments without its record segments (and its ICC chunks when
  // ours are written), with the new segments after the last APP0; when saving, the carried
  // segments follow them in place of any the source has. Raises kError.
  std::vector<uint8_t> WriteMetaData(std::span<const uint8_t> source, const TFileInfo& fileInfo, TExif& exif,
                                     const TXMP& xmp, bool saving, TEXIFThumbnail& thumbnail, bool& hasThumbnail) const;
  // The XMP packet of an APP1 payload into the XMP record; false when the payload is no XMP.

  TJPEGColourSpace FColourSpace = jcsUNKNOWN;
  int FApproxCompression = 0;
  double FApproxCompressionError = 0;
};

}  // namespace vl
