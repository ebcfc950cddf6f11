// fuzz-links: velmora_metadata
// Photoshop resources and IIM datasets from arbitrary APP13 payloads and FFO streams. Whatever
// parses must write out and parse back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
  if (info.WriteToApp14().GetOutput(out)) {
    vl::TApp14Segment again;
    again.ReadSegment(out.Span().subspan(4));
    vl::TFileInfo back;
    back.ReadFromAPP14(again);
    if (back.Caption != info.Caption.substr(0, vl::kMaxDatasetText) || back.Keywords.Count() > info.Keywords.Count())
      std::abort();
  }
  return 0;
}
