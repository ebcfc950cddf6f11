#include "metadata/iptc/record_resources.h"

#include "metadata/be_memory_stream.h"

namespace vl {

namespace {

bool HasSubDirectoryLines(const TExif& exif) {
  for (int i = 0; i < exif.Count(); ++i) {
    const TExifLookupRecord* row = TExif::FindLookup(exif.NameAt(i));
    if (row && (row->TagType == ttExif || row->TagType == ttGPS)) return true;
  }
  return false;
}

}  // namespace

TRecordResources FindRecordResources(const TApp14Segment& resources) {
  TRecordResources found;
  for (int i = 0; i < resources.BIMCount(); ++i) {
    const TBIMSegment& r = resources.GetBIMSegment(i);
    if (r.Id() == kExifResource && !found.exif) found.exif = r.Data;
    if (r.Id() == kICCResource && !found.icc) found.icc = r.Data;
  }
  return found;
}

void TakeExifResource(TExif& record, std::span<const uint8_t> block) {
  if (HasSubDirectoryLines(record)) return;
  TExif read;
  TBEMemoryStream stream(block.data(), block.size());
  bool isExif = false;
  read.ReadFromStream(stream, isExif, false, true);
  if (!read.HasEntries()) return;
  if (!record.HasEntries()) {
    const bool convertUTF8 = record.ConvertUTF8;
    record.Assign(read);
    record.ConvertUTF8 = convertUTF8;
    return;
  }
  for (int i = 0; i < read.Count(); ++i)
    if (record.ValueOf(read.NameAt(i)).empty()) record.ExifData().Add(read.NameAt(i) + u"=" + read.ValueAt(i));
}

void TakeICCResource(TICCProfile& profile, std::span<const uint8_t> data) {
  if (profile.HasICCProfile() || data.empty()) return;
  profile.ICCStream.Clear();
  profile.ICCStream.WriteBytes(data);
}

}  // namespace vl
