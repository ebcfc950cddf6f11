// fuzz-links: velmora_documents
// Pages copied whole from arbitrary input: every page is read with its directory kept and written
// into a file of either byte order; a copy that is written must read back with the same size and
// the same strips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "documents/tiff/tif_directory.h"
#include "documents/tiff/tif_image.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  std::vector<uint64_t> pages;
  try {
    pages = vl::TIFPageOffsets(input, 4);
  } catch (const vl::Exception&) {
    return 0;
  }
  vl::TBEMemoryStream whole(data, size);
  for (uint64_t ifd : pages) {
    vl::TTIFList list;
    try {
      list.AddImagesFromDirectories(whole, {ifd});
    } catch (const vl::Exception&) {
      continue;
    }
    vl::TTIFImage& page = *list.GetTIF(1);
    for (bool bigEndian : {false, true}) {
      vl::TMemoryStream out;
      out.WriteBytes(vl::tiff::TiffHeader(bigEndian));
      int64_t next = 0;
      try {
        page.WriteToStream(out, next);
      } catch (const vl::Exception&) {
        continue;
      }
      vl::TTIFImage back;
      back.KeepDirectory = true;
      try {
        back.LoadFromBytes(out.Span());
      } catch (const vl::Exception&) {
        std::abort();  // what was written must read
      }
      if (back.ImageWidth != page.ImageWidth || back.ImageLength != page.ImageLength ||
          back.ImageDataStripSize.size() != page.ImageDataStripSize.size())
        std::abort();
      if (bigEndian == page.IsBigEndianCopy() && back.ImageData.Span().size() != page.ImageData.Span().size()) std::abort();
    }
  }
  return 0;
}
