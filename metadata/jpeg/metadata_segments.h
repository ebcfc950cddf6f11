// The metadata segments a JPEG is written with, and the rewrite of a JPEG's segments around
// them, shared by the JPEG classes of both libraries (which put the segments in orders of their
// own): the IPTC APP13 segments, the EXIF and XMP APP1 segments, the ICC APP2 chunks, the EXIF
// thumbnail, and the JFIF density.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "metadata/exif.h"
#include "metadata/exif_thumbnail.h"
#include "metadata/icc_profile.h"
#include "metadata/iptc/file_info.h"
#include "metadata/jpeg/segment_framing.h"
#include "metadata/xmp/xmp_record.h"
#include "platform/graphics/bitmap.h"

namespace vl::jpeg {

// The identifier that opens an XMP APP1 segment: the namespace and a zero byte.
inline constexpr size_t kXMPIdentifierSize = 29;
// The most profile bytes the ICC chunks can carry: 255 chunks of 65,519 bytes.
inline constexpr int64_t kMaxICCChunkData = 65519;
inline constexpr int64_t kMaxICCProfileSize = 255 * kMaxICCChunkData;

// Markers of the segments a file may carry besides the image: APP0 to APP15 and comments.
inline constexpr uint8_t kCOM = 0xFE;

// The Photoshop resources of the IPTC record as APP13 segments (several when they do not fit
// one): the IPTC datasets when HasFileInfo, and the other resources the file read held; nothing
// when there are none. A carried ResolutionInfo is made to say the density written (0: the
// file's density is not changed). With `previews`, these take the place of the record's
// thumbnails: where the first of them stood, else after the other resources.
void AppendIPTCSegments(Bytes& out, const TFileInfo& fileInfo, uint16_t xdpi = 0, uint16_t ydpi = 0,
                        const std::vector<TBIMSegment>* previews = nullptr);

// Photoshop resources too long for one segment come in consecutive APP13 segments, each opening
// with the identification "Photoshop 3.0" and its zero byte; their payloads are joined into one
// before they are read.
class TPhotoshopSegments {
 public:
  // Joins an APP13 payload that opens with the identification; false, and nothing joined, for
  // any other.
  bool Join(std::span<const uint8_t> payload);
  bool Empty() const { return joined_.empty(); }
  // The payload joined so far (the identification, then the resources), left empty for the next.
  std::vector<uint8_t> Take() { return std::move(joined_); }

 private:
  std::vector<uint8_t> joined_;
};

// The thumbnails among the Photoshop resources of the segments before the first scan: the
// pictures a JPEG holds of its own pixels, which a metadata rewrite leaves to it.
std::vector<TBIMSegment> PhotoshopPreviews(std::span<const uint8_t> data);

// The packet of the last XMP APP1 segment before the first scan, the one a read takes; empty
// without one.
std::span<const uint8_t> XMPPacket(std::span<const uint8_t> data);

// The XMP packet as an APP1 segment, followed by the segments of the extended XMP read with it
// while the record holds what they hold unchanged; false, and nothing appended, for a packet too
// large for one segment.
bool AppendXMPSegment(Bytes& out, const TXMP& xmp);

// Extended XMP: APP1 segments that open with this identifier (and its zero byte), then the
// extended packet's GUID (32 hexadecimal digits, the MD5 of the packet), its full length and the
// offset of the part that follows (4 bytes each, big-endian), then the part.
inline constexpr std::string_view kExtendedXMPId{"http://ns.adobe.com/xmp/extension/\0", 35};
inline constexpr size_t kExtendedXMPHeadSize = 35 + 32 + 4 + 4;
bool IsExtendedXMP(std::span<const uint8_t> payload);

enum class ExifOutcome { Written, Empty, TooLarge, Failed };
// The EXIF record as an APP1 segment, with the thumbnail when hasThumbnail. The record loses the
// lines that do not fit their tag first. A block too large for one segment loses the thumbnail
// (hasThumbnail turns false), then the largest values one by one, until it fits; the segment is
// left out only when nothing is left (TooLarge), the writer cannot build it (Failed) or it comes
// out empty.
ExifOutcome AppendExifSegment(Bytes& out, TExif& exif, TEXIFThumbnail& thumbnail, bool& hasThumbnail);

// "ICC_PROFILE" and its zero byte, sequence number and count, at least.
bool IsICCChunk(std::span<const uint8_t> payload);
// The components the frame header names; 0 without a frame before the first scan.
int FrameComponents(std::span<const uint8_t> data);
// How a profile is cut into APP2 chunks of at most 65,519 bytes, numbered 1 to N of N.
enum class ICCChunking : uint8_t {
  // N is the size divided by 65,519, rounded up: profiles of 1 byte to kMaxICCProfileSize.
  RoundedUp,
  // N is the size div 65,519 + 1, counted in one byte: a profile of a whole number of chunks ends
  // with an empty one, and one of 255 whole chunks (kMaxICCProfileSize) or more is not written.
  CountPlusOne,
};
// True when the profile can be written (at least 1 byte, and not too large for the chunking) and
// fits the image the data codes.
bool ProfileWritable(const TICCProfile& profile, std::span<const uint8_t> data,
                     ICCChunking chunking = ICCChunking::RoundedUp);
// The profile as APP2 chunks.
void AppendICCChunks(Bytes& out, const TICCProfile& profile, ICCChunking chunking = ICCChunking::RoundedUp);

// The density in dots per inch the EXIF resolution tag (XResolution or YResolution) gives with the
// record's ResolutionUnit; nullopt when the value is missing or unreadable, or the unit says the
// values are an aspect ratio only.
std::optional<uint16_t> ExifDensity(const TExif& exif, const char16_t* tag);

// The EXIF resolution made to say what the JFIF header says, when the record has one: the density
// in dots per inch, or no resolution at all when there is none. A file never claims two. Lines
// that already say it, in whichever unit and form, stay as they are.
void AlignExifResolution(TExif& exif, uint16_t xdpi, uint16_t ydpi);

// The units and densities of the JFIF APP0 segment (found among the segments before the frame):
// dots per inch, or units 0 and 1:1 when either density is 0. False when there is no JFIF APP0.
bool PatchJFIFDensity(std::span<uint8_t> data, uint16_t xdpi, uint16_t ydpi);

// A new thumbnail of the image (at most 160 pixels a side), its JPEG bytes and IFD1 tags; false,
// and nothing made, when a side would be 0.
bool MakeExifThumbnail(const TBitmap& image, TEXIFThumbnail& thumbnail);
// The thumbnail of the first APP1 segment before the first scan; true when there is one.
bool ReadExifThumbnail(std::span<const uint8_t> data, TEXIFThumbnail& thumbnail);

// The segments the records are read from and written to: EXIF and XMP APP1 segments (the
// extended XMP parts included) and APP13 segments (Photoshop resources). A metadata rewrite puts
// the records' own in their place.
bool IsRecordSegment(uint8_t marker, std::span<const uint8_t> payload);

// Segments no record holds and the writer makes none of: those of cameras and other software
// (FlashPix, GoPro's APP6, RMETA, other APP1 segments, comments), kept whole, marker and length
// included, one after another in file order (one run of bytes, so that many tiny segments cost
// no more than their bytes), from a read to the next save. Not among them: the record segments,
// JFIF and its thumbnail extension, the ICC chunks, a multi-picture index (which locates images
// after the first one, which a new coding does not keep) and Adobe's colour-transform segment (a
// setting of the coding).
using CarriedSegments = Bytes;
bool IsCarriedSegment(uint8_t marker, std::span<const uint8_t> payload);
// The carried segments that hold a picture of the pixels: FlashPix (APP2 "FPXR"), whose streams
// hold a camera's screen-sized preview. They are one set, kept or dropped together.
bool IsPreviewSegment(uint8_t marker, std::span<const uint8_t> payload);
bool HasPreviewSegments(const CarriedSegments& carried);
void DropPreviewSegments(CarriedSegments& carried);

// The segments of a JPEG that a metadata rewrite keeps: everything before the first scan but its
// record segments (its ICC chunks too when new ones take their place, and the carried segments
// when a carried list takes theirs), and from the first scan on everything unchanged. New segments
// go after the last APP0, or right after SOI.
struct RewritePlan {
  struct Piece {
    size_t from, to;
  };
  enum class Failure { None, Ended, DamagedSegment };
  std::vector<Piece> kept;
  size_t insertAt = 0;
  // Data that ends or breaks before its frame cannot be rewritten; a segment cut short says which.
  Failure failure = Failure::None;
  uint8_t damagedMarker = 0;
};
RewritePlan PlanMetadataRewrite(std::span<const uint8_t> source, bool dropICCChunks, bool dropCarried = false);
// The kept pieces with the new segments at the insertion point.
Bytes AssembleRewrite(std::span<const uint8_t> source, const RewritePlan& plan, std::span<const uint8_t> added);

}  // namespace vl::jpeg
