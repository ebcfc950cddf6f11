#include "metadata/jpeg/metadata_assembly.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace vl::jpeg {
namespace {

void Failed(const WrittenRecords& records, Record record) {
  if (records.onFailure) records.onFailure(record);
}

// What a rewrite gives a file in place of the records' pictures of their pixels: the file's own.
struct SourcePreviews {
  std::optional<std::vector<TBIMSegment>> photoshop;
  std::optional<TXMP> xmp;  // the record's packet with the file's thumbnails
};

// The segments of one record, appended to `out`.
void Make(Record record, Bytes& out, WrittenRecords& r, bool writeICC, ICCChunking chunking,
          const SourcePreviews& previews) {
  switch (record) {
    case Record::IPTC:
      AppendIPTCSegments(out, r.fileInfo, r.xdpi, r.ydpi, previews.photoshop ? &*previews.photoshop : nullptr);
      break;
    case Record::ICC:
      if (writeICC) AppendICCChunks(out, *r.profile, chunking);
      break;
    case Record::XMP: {
      const TXMP* xmp = previews.xmp ? &*previews.xmp : r.xmp;
      if (xmp && xmp->HasPacketContent() && !AppendXMPSegment(out, *xmp)) Failed(r, Record::XMP);
      break;
    }
    case Record::Exif:
      if (r.makeThumbnail) r.makeThumbnail();
      // A block that is empty, or too large for one segment even without its values, is no
      // failure: nothing is left to write.
      if (r.exif.HasEntries() && AppendExifSegment(out, r.exif, r.thumbnail, r.hasThumbnail) == ExifOutcome::Failed)
        Failed(r, Record::Exif);
      break;
  }
}

}  // namespace

MetadataRewrite AssembleMetadata(std::span<const uint8_t> source, WrittenRecords& records,
                                 const MetadataLayout& layout) {
  MetadataRewrite result;
  // One set of chunks, in place of the source's, whether or not the source has an APP0.
  const bool writeICC = records.profile && ProfileWritable(*records.profile, source, layout.chunking);
  result.plan = PlanMetadataRewrite(source, writeICC, records.carried != nullptr);
  if (result.plan.failure != RewritePlan::Failure::None) return result;

  // A rewrite leaves the file its own pictures of its pixels, which it does not change, and never
  // gives it those of the records, which show whatever file they were read from. (A save writes
  // the records' with the carried segments: whoever hands them over has checked that they still
  // show the image.)
  SourcePreviews sourcePreviews;
  if (!records.carried) {
    sourcePreviews.photoshop = PhotoshopPreviews(source);
    if (records.xmp) {
      sourcePreviews.xmp = *records.xmp;
      sourcePreviews.xmp->UseFilePreviews(XMPPacket(source));
    }
  }
  std::array<Bytes, 4> made;
  for (size_t i = 0; i < made.size(); ++i)
    Make(layout.made[i], made[i], records, writeICC, layout.chunking, sourcePreviews);
  Bytes added;
  size_t total = records.carried ? records.carried->size() : 0;
  for (const Bytes& segments : made) total += segments.size();
  added.reserve(total);
  const bool inFront = layout.placement == MetadataLayout::Placement::InFront;
  for (size_t i = 0; i < made.size(); ++i) {
    const Bytes& segments = made[inFront ? made.size() - 1 - i : i];
    added.insert(added.end(), segments.begin(), segments.end());
  }
  if (records.carried) added.insert(added.end(), records.carried->begin(), records.carried->end());
  result.bytes = AssembleRewrite(source, result.plan, added);
  return result;
}

}  // namespace vl::jpeg
