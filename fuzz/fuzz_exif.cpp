// fuzz-links: velmora_metadata
// The EXIF reader on arbitrary blocks. The first byte chooses the container (bits 0-1: JPEG, PNG,
// TIFF), thumbnail mode (bit 2) and, for TIFF, the byte order (bit 3); a TIFF page is read at the
// offset its header names. Whatever was read is checked, written in every form and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "metadata/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const uint8_t mode = data[0];
  const int container = mode & 3;
  vl::TExif exif;
  exif.ReadingThumbnail = (mode & 4) != 0;
  vl::TBEMemoryStream in(data + 1, size - 1);
  in.IsBigEndian = (mode & 8) != 0;
  if (container == 2 && size >= 9) {
    uint32_t first = 0;
    in.SetPosition(4);
    in.ReadLong(first);
    in.SetPosition(first);
  }
  vl::TEXIFThumbnail thumbnail;
  bool isExif = false;
  exif.ReadFromStream(in, isExif, container == 2, container == 1, thumbnail);
  exif.ReadUserComment();
  exif.ReadXPInfo(u"XPTitle");
  exif.VerifyExifData();

  vl::TBEMemoryStream jpeg, png, tiff;
  uint8_t n = 0;
  int64_t next = 0;
  exif.GetOutput(jpeg, false, 0, n, next, thumbnail);
  exif.GetOutput(png, true);
  tiff.WriteBytes(std::vector<uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0});
  exif.GetOutput(tiff, true, tiff.Position(), n, next);
  tiff.Memory()[8] = n;

  vl::TExif back;
  back.ReadingThumbnail = exif.ReadingThumbnail;
  back.ReadFromStream(jpeg, isExif, false, false, thumbnail);
  back.ReadFromStream(png, isExif, false, true, thumbnail);
  tiff.SetPosition(8);
  back.ReadFromStream(tiff, isExif, true, false, thumbnail);
  return 0;
}
