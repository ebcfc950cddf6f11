// The Photoshop resources that are not the IPTC record's to carry through a rewrite. The EXIF
// block (0x0422) and the ICC profile (0x040F) say again what the EXIF and ICC records hold: a
// reader takes them into those records, and every writer writes the records in its own place
// (APP1 and APP2 segments, TIFF directories and tags, PSD resources), so a file never holds two
// positions or two profiles and the members that clear or change a record reach what it wrote.
// The thumbnails (0x0409, 0x040C) are pictures of the pixels: they go where the pixels go.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "metadata/exif.h"
#include "metadata/icc_profile.h"
#include "metadata/iptc/app14_segment.h"

namespace vl {

// The EXIF block and the ICC profile.
inline bool RestatesARecord(uint16_t id) { return id == kExifResource || id == kICCResource; }
// The thumbnails.
inline bool IsPreviewResource(uint16_t id) { return id == kThumbnailResource || id == kOldThumbnailResource; }
inline constexpr uint16_t kPreviewResources[] = {kOldThumbnailResource, kThumbnailResource};

// The data of the first EXIF and the first ICC resource of a list, when it has them.
struct TRecordResources {
  std::optional<std::vector<uint8_t>> exif;
  std::optional<std::vector<uint8_t>> icc;
};
TRecordResources FindRecordResources(const TApp14Segment& resources);

// The EXIF block of a resource (a TIFF header and its directories, as a PNG eXIf chunk holds them)
// into the record, after the container's own EXIF: a record that is empty takes all of it; else
// it takes what it does not hold itself. The Exif and the GPS directory are each taken when the
// record has no line of that directory (a line of one it has is the file's own beside an older
// copy); lines of the primary directory, whose names the record does not have, only while the
// record has neither (a TIFF page's own tags, say). The record's ConvertUTF8 stays. A block that
// does not read adds nothing.
void TakeExifResource(TExif& record, std::span<const uint8_t> block);
// The profile of a resource, when the record has none of the container's own.
void TakeICCResource(TICCProfile& profile, std::span<const uint8_t> data);

}  // namespace vl
