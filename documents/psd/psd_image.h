// TPSDImage, the Photoshop codec: reads the composite image of a PSD file (the merged image
// after the layers, which are skipped) in bitmap, grayscale, duotone, indexed, RGB and CMYK mode
// at 8 bits a channel (16 uncompressed, 1 in bitmap mode), raw or PackBits, with the IPTC, XMP,
// EXIF, ICC profile and resolution resources; writes one raw composite image without layers in
// bitmap, grayscale, indexed or RGB mode with the same resources. All fields of the file are
// big-endian.
//
// Every claim of the header is checked before anything is sized: the sides against the format's
// 30,000 and the caps of platform/core/limits.h, and the pixels against what the image data can
// hold (PackBits row counts must lie inside the file; raw data must reach at least half of a
// large image, the rest is read as zero).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codecs/bitmap_graphic.h"
#include "imageprocs/bmpimage.h"
#include "metadata/exif.h"
#include "metadata/icc_profile.h"
#include "metadata/iptc/file_info.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"

namespace vl {

// The colour modes of the header.
enum TPSDMode : uint16_t {
  psdBitmap = 0,
  psdGrayscale = 1,
  psdIndexed = 2,
  psdRGB = 3,
  psdCMYK = 4,
  psdMultichannel = 7,
  psdDuotone = 8,
  psdLab = 9,
};

// The longest side a PSD file of version 1 has.
inline constexpr uint32_t kMaxPSDSide = 30000;

// What the caller sets on the image, kept by a read whole: a setting added here reaches every
// read without another line.
struct TPSDSettings {
  bool XMPPriority = true;      // after a read, the XMP record's IPTC Core values go into FileInfo
  bool KeepXMP = true;          // the writer writes the XMP record
  bool KeepICCProfile = false;  // the ICC profile resource is read, and written, only then
};

class TPSDImage : public TBitmapGraphic<TBMPImage>, public TPSDSettings {
 public:
  TPSDImage() = default;
  const char* ClassName() const override { return "TPSDImage"; }

  // The settings as one value; each of them is also a field of the image (psd.XMPPriority).
  TPSDSettings& Settings() { return *this; }
  const TPSDSettings& Settings() const { return *this; }

  // The header of the last file read (the image's size is also the bitmap's). These hide the
  // graphic's size accessors, as the file's own names; the bitmap reports the decoded size.
  uint16_t Channels = 0;
  uint16_t Height = 0;
  uint16_t Width = 0;
  uint16_t Depth = 0;
  uint16_t Mode = 0;
  uint16_t Compression = 0;
  // The colour table of an indexed file, as palette entries (blue, green, red).
  std::array<TRGBQuad, 256> IndexedColors{};

  TFileInfo FileInfo;
  TXMP XMP;
  // The EXIF block resource, read and written as the EXIF record (a read keeps ConvertUTF8).
  TExif Exif;
  // The profile resource (under KeepICCProfile); written only with a mode of its colour space:
  // a grey profile with bitmap and grayscale, an RGB one with indexed and RGB.
  TICCProfile ICCProfile;
  int32_t XDPI = 0;  // dots per inch, 0 when unknown
  int32_t YDPI = 0;
  bool WasCMYK = false;

  // From a bitmap: a copy of its pixels and palette. No source or an empty one: an empty bitmap.
  // Any other class: nothing.
  void Assign(const TGraphic& source) override;
  // As Assign from a bitmap, but the image reads that bitmap's pixels in place, for a write: the
  // bitmap must outlive the image's use and stay unchanged.
  void AssignBorrowed(const TBitmap& bitmap);

  // Decodes the whole stream from its first byte. EInvalidGraphic with the unit's messages;
  // "Stream read error" when the image resources claim more bytes than follow them. The file is
  // decoded into a new image, which replaces this one (records, header and pixels) only when the
  // whole read succeeded: a failed read leaves the object as it was.
  void LoadFromStream(TStream& stream) override;
  void LoadFromBytes(std::span<const uint8_t> file);
  // Writes the bitmap (1, 4, 8 or 24 bits, sides 1 to 30,000) with the records as a PSD file at
  // the stream's position, its pixels row by row; EFileNotSaved "PSD file not saved" for any
  // other, writing nothing.
  void SaveToStream(TStream& stream) const override;

  // The header, the colour table and the IPTC, XMP, EXIF and ICC resources alone, into records
  // the caller has emptied; nothing after the image resources is read, and the bitmap, the
  // resolution and WasCMYK are left alone.
  void LoadMetaDataFromStream(TStream& stream);
  void LoadMetaDataFromBytes(std::span<const uint8_t> file);
  void LoadMetaDataFromFile(const WideString& fileName);

 private:
  struct Layout;
  // The header and the sections up to the image resources, with the records read from them.
  Layout ReadUpToResources(std::span<const uint8_t> file);
  void Decode(std::span<const uint8_t> file);
  void DecodeImage(std::span<const uint8_t> file, uint64_t dataStart);
  const TBitmap& Pixels() const { return FBorrowed ? *FBorrowed : FBitmap; }

  const TBitmap* FBorrowed = nullptr;  // the bitmap of AssignBorrowed
};

// The size and resolution of a PSD without decoding it, from the stream's first byte. Fails
// "File is not PSD format" for a signature, version or reserved bytes of no PSD (and for a stream
// shorter than the header), "Invalid Height in PSD File" or "Invalid Width in PSD File" for a side
// outside 1 to 30,000. Depth and mode are not checked. Resolution 0 when the file names none.
void GetPSDInfo(uint32_t& width, uint32_t& height, int32_t& xdpi, int32_t& ydpi, TStream& stream);
void GetPSDInfoFromBytes(uint32_t& width, uint32_t& height, int32_t& xdpi, int32_t& ydpi,
                         std::span<const uint8_t> file);

}  // namespace vl
