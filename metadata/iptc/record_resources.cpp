/*
 * Pulls the EXIF block and ICC profile out of Photoshop resources and merges them into records.
 * FindRecordResources keeps the first resource of each kind. TakeExifResource and TakeICCResource
 * then fill a record only where it lacks data, so values the record already holds win over the
 * resource.
 */
#include "metadata/iptc/record_resources.h"

#include "metadata/be_memory_stream.h"

namespace vl {

namespace {

// The directory of a line: that of its tag, the primary directory for a name outside the table.
TTagType DirectoryOf(const std::u16string& name) {
  const TExifLookupRecord* row = TExif::FindLookup(name);
  return row ? row->TagType : ttTIFF;
}

}  // namespace

TRecordResources FindRecordResources(const TApp14Segment& resources) {
  TRecordResources found;
  for (int i = 0; i < resources.BIMCount(); ++i) {
    const TBIMSegment& r = resources.GetBIMSegment(i);
    // The first resource of each id wins; later repeats are ignored.
    if (r.Id() == kExifResource && !found.exif) found.exif = r.Data;
    if (r.Id() == kICCResource && !found.icc) found.icc = r.Data;
  }
  return found;
}

void TakeExifResource(TExif& record, std::span<const uint8_t> block) {
  TExif read;
  TBEMemoryStream stream(block.data(), block.size());
  bool isExif = false;
  read.ReadFromStream(stream, isExif, false, true);
  if (!read.HasEntries()) return;
  // An empty record takes the whole block, but keeps its own ConvertUTF8 setting across the
  // Assign.
  if (!record.HasEntries()) {
    const bool convertUTF8 = record.ConvertUTF8;
    record.Assign(read);
    record.ConvertUTF8 = convertUTF8;
    return;
  }
  bool holds[ttThumbnail + 1] = {};
  for (int i = 0; i < record.Count(); ++i) holds[DirectoryOf(record.NameAt(i))] = true;
  const bool holdsSubDirectory = holds[ttExif] || holds[ttGPS];
  for (int i = 0; i < read.Count(); ++i) {
    const std::u16string name = read.NameAt(i);
    const TTagType directory = DirectoryOf(name);
    const bool subDirectory = directory == ttExif || directory == ttGPS;
    // An Exif or GPS line is skipped when the record already has that directory, and any other
    // line is skipped when the record has any Exif or GPS line. For example, if the record holds
    // only GPS lines, read Exif lines are added, while read GPS and TIFF lines are not.
    if (subDirectory ? holds[directory] : holdsSubDirectory) continue;
    if (record.ValueOf(name).empty()) record.ExifData().Add(name + u"=" + read.ValueAt(i));
  }
}

void TakeICCResource(TICCProfile& profile, std::span<const uint8_t> data) {
  // A profile already held is kept, and an empty resource never clears it.
  if (profile.HasICCProfile() || data.empty()) return;
  profile.ICCStream.Clear();
  profile.ICCStream.WriteBytes(data);
}

}  // namespace vl
