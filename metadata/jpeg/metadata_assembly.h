// The one assembly of a JPEG's metadata segments, for saving and for a metadata rewrite in both
// JPEG classes. The classes differ in three things, which they give as parameters: the order in
// which the segments are made and where each goes, how a profile is cut into chunks, and what a
// record whose segment cannot be made does to the whole.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "metadata/exif.h"
#include "metadata/exif_thumbnail.h"
#include "metadata/icc_profile.h"
#include "metadata/iptc/file_info.h"
#include "metadata/jpeg/metadata_segments.h"
#include "metadata/xmp/xmp_record.h"

namespace vl::jpeg {

enum class Record : uint8_t { IPTC, Exif, XMP, ICC };

// The class's own way of laying out the segments.
struct MetadataLayout {
  // The records in the order their segments are made.
  std::array<Record, 4> made;
  // Append: each segment goes after those made before it, so the file holds them in `made`
  // order. InFront: each goes in front of them, so the file holds them the other way round.
  enum class Placement : uint8_t { Append, InFront } placement = Placement::Append;
  ICCChunking chunking = ICCChunking::RoundedUp;
};

// IPTC, EXIF, XMP, then the profile chunks, one after another.
inline constexpr MetadataLayout kAppendedLayout{{Record::IPTC, Record::Exif, Record::XMP, Record::ICC}};

// What one write puts into the file.
struct WrittenRecords {
  const TFileInfo& fileInfo;
  // Written when it has entries; it loses the lines it cannot write.
  TExif& exif;
  TEXIFThumbnail& thumbnail;
  // In: the thumbnail goes into the EXIF block; out: whether it went (a block too large for one
  // segment loses it).
  bool& hasThumbnail;
  // The packet, when it is written at all (KeepXMP); written when it has content.
  const TXMP* xmp = nullptr;
  // The profile, when it is to be written (KeepICCProfile): its chunks then take the place of the
  // source's, if it can be written and fits the image. None: the source's chunks stay.
  const TICCProfile* profile = nullptr;
  // A save: these segments follow the records' in place of the source's own, and the record's
  // thumbnail resources are written. None, a rewrite: the source's stay where they stand, and so
  // do its thumbnail resources and the thumbnails of its XMP packet, in place of the record's.
  const CarriedSegments* carried = nullptr;
  // The density a carried ResolutionInfo resource is made to say (0: left as it is).
  uint16_t xdpi = 0, ydpi = 0;
  // Run, when given, right before the EXIF segment is made (whether or not there is one): a save
  // makes its new thumbnail here.
  std::function<void()> makeThumbnail = nullptr;
  // Called with a record whose segment cannot be made (an EXIF block the writer cannot build, an
  // XMP packet too large for one segment); it may raise. When it returns, or there is none, the
  // segment is left out and the others are written.
  std::function<void(Record)> onFailure = nullptr;
};

struct MetadataRewrite {
  // Data that ends or breaks before its frame is not rewritten: the plan says how, and nothing
  // of the records was made.
  RewritePlan plan;
  Bytes bytes;
};

// The source with its record segments replaced by those of the records (and its profile chunks,
// and its carried segments, as `records` asks), after its last APP0 or else right after SOI.
MetadataRewrite AssembleMetadata(std::span<const uint8_t> source, WrittenRecords& records,
                                 const MetadataLayout& layout);

}  // namespace vl::jpeg
