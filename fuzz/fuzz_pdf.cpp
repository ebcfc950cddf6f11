// fuzz-links: velmora_documents
// The PDF reader on arbitrary bytes: the cross references, the image scan and the decoding of
// every image it finds (under tight caps, see fuzz_caps.h), then a page inserted into the bytes
// as a file, which must read again and show the new page's image.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "documents/pdf/pdf_images.h"
#include "documents/pdf/pdf_read.h"
#include "documents/pdf/pdf_writer.h"
#include "fuzz/fuzz_caps.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vlfuzz::TightenCaps();
  vl::TPDFRead reader;
  try {
    reader.LoadFromBytes(std::vector<uint8_t>(data, data + size));
  } catch (const vl::Exception&) {
    return 0;
  }
  for (int i = 1; i <= reader.ImageCount(); ++i) {
    try {
      vl::DecodePDFImage(reader, reader.GetImageData(i));
    } catch (const vl::Exception&) {
    }
  }
  // Insertion reads the same structure with its own rules; what it writes must read again.
  char name[64];
  std::snprintf(name, sizeof name, "/tmp/fuzz-pdf-%d.pdf", int(getpid()));
  const vl::WideString file = vl::W(name);
  vl::WriteFileBytes(file, std::span<const uint8_t>(data, size));
  vl::TnvPDF page;
  vl::TBMPImage b(8, 2, vl::pf1bit);
  page.AddTIFFGroup4(b, 0);
  bool inserted = false;
  try {
    page.InsertInFile(file, file, 1);
    inserted = true;
  } catch (const vl::Exception&) {
  }
  if (inserted) {
    vl::TPDFRead again;
    again.LoadFromBytes(vl::ReadFileBytes(file));
    if (again.ImageCount() < 1) __builtin_trap();
  }
  std::remove(name);
  return 0;
}
