// fuzz-links: velmora_jpeg32
// The 32-bit JPEG class's stream reader on arbitrary bytes: the header and the segment walk (the
// profile chunks kept), then the pixels, the last byte's low bits choosing the scale and whether
// multi-scan files are shown scan by scan. What decodes is saved with the records read and read
// again; the same bytes get their metadata rewritten.
#include <cstddef>
#include <cstdint>

#include "jpeg32/vl_jpeg32.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vl::jpeg32::TvlJpeg reader;
  reader.KeepICCProfile = true;
  if (size > 0) {
    const uint8_t last = data[size - 1];
    reader.SetScale(vl::jpeg32::TJPEGScale(last & 3));
    reader.SetProgressiveDisplay(last & 4);
    reader.SetPixelFormat(last & 8 ? vl::jf8Bit : vl::jf24Bit);
  }
  try {
    vl::TMemoryStream in(data, size);
    reader.LoadFromStream(in);
  } catch (const vl::Exception&) {
    return 0;
  }
  if (reader.ApproxCompression() < 0 || reader.ApproxCompression() > 100) __builtin_trap();

  vl::TBitmap pixels;
  try {
    reader.AssignTo(pixels);
  } catch (const vl::Exception&) {
    return 0;
  }
  vl::jpeg32::TvlJpeg writer;
  writer.Assign(pixels);
  writer.Assign(reader);  // shares the bytes, takes the records
  writer.KeepICCProfile = true;
  vl::TMemoryStream saved;
  try {
    writer.SaveToStream(saved);
  } catch (const vl::Exception&) {
    return 0;
  }
  vl::jpeg32::TvlJpeg again;
  again.LoadFromStream(saved);
  if (again.Width() != writer.Width() || again.Height() != writer.Height()) __builtin_trap();

  vl::TMemoryStream rewritten(data, size);
  try {
    again.OverwriteMetaDataStream(rewritten, reader.FileInfo, reader.Exif, reader.XMP);
  } catch (const vl::Exception&) {
  }
  return 0;
}
