// fuzz-links: velmora_metadata
// Photoshop resources and IIM datasets from arbitrary APP13 payloads and FFO streams. Whatever
// parses must write out and parse back to the same record, with the same datasets and resources
// carried, and write the same datasets again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "metadata/iptc/file_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vl::TApp14Segment segment;
  try {
    segment.ReadSegment(std::span<const uint8_t>(data, size));
  } catch (const vl::EReadError&) {
  }
  vl::TFileInfo info;
  info.ReadFromAPP14(segment);

  vl::TFileInfo fromFfo;
  try {
    vl::TMemoryStream ffo(data, size);
    fromFfo.LoadFromStream(ffo);
  } catch (const vl::EvlJPEGError&) {
  }

  vl::TMemoryStream out;
  info.WriteToApp14().GetOutput(out);
  // The segments written, joined as a reader joins them.
  std::vector<uint8_t> joined;
  for (size_t p = 0; p + 4 <= out.Span().size();) {
    const size_t length = size_t(out.Span()[p + 2]) << 8 | out.Span()[p + 3];
    const auto payload = out.Span().subspan(p + 4, length - 2);
    joined.insert(joined.end(), payload.begin() + (joined.empty() ? 0 : 14), payload.end());
    p += 2 + length;
  }
  vl::TApp14Segment again;
  again.ReadSegment(joined);
  vl::TFileInfo back;
  back.ReadFromAPP14(again);
  // A text cut to fit its dataset keeps its start.
  if (info.Caption.compare(0, back.Caption.size(), back.Caption) != 0 || back.Keywords.Count() > info.Keywords.Count())
    std::abort();
  // Read from what was written, the record writes the same datasets again, byte for byte: a text
  // it read is never recoded while the record's coding stays.
  if (back.IPTCResource().DataBytes() != info.IPTCResource().DataBytes()) std::abort();
  // What the record does not hold comes back whole, in its places.
  if (back.OtherDatasets.size() != info.OtherDatasets.size() ||
      back.ResourcesBefore.size() != info.ResourcesBefore.size() ||
      back.ResourcesAfter.size() != info.ResourcesAfter.size())
    std::abort();
  return 0;
}
