// fuzz-links: velmora_metadata
// The EXIF reader on arbitrary blocks. The first byte chooses the container (bits 0-1: JPEG, PNG,
// TIFF), thumbnail mode (bit 2) and, for TIFF, the byte order (bit 3); a TIFF page is read at the
// offset its header names. Whatever was read is checked and written in every form, and each
// form must be a fixed point: what a written block reads back as, written again, reads back the
// same (lines, carried entries, the maker note's data, and the thumbnail of the JPEG form).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "metadata/exif.h"

namespace {

enum Form { kJpeg, kPng, kTiff };

struct Read {
  std::vector<vl::WideString> lines;
  std::vector<uint8_t> thumbnail;
  std::vector<vl::TExifRawEntry> carried, thumbnailCarried;
  std::vector<vl::TExifBlockData> makerNoteData;
  bool operator==(const Read&) const = default;
};

// Writes the record in one form and reads the block back into `back`.
Read WriteAndReadBack(vl::TExif& exif, Form form, vl::TEXIFThumbnail& thumbnail, vl::TExif& back,
                      vl::TEXIFThumbnail& backThumbnail) {
  vl::TBEMemoryStream block;
  uint8_t n = 0;
  int64_t next = 0;
  bool isExif = false;
  if (form == kJpeg) {
    exif.GetOutput(block, false, 0, n, next, thumbnail);
    back.ReadingThumbnail = false;
    back.ReadFromStream(block, isExif, false, false, backThumbnail);
    if (thumbnail.ThumbnailImage().Size() > 0) {
      // The thumbnail is read on its own pass, as the JPEG class reads it.
      vl::TExif thumbnailPass;
      thumbnailPass.ReadingThumbnail = true;
      block.SetPosition(0);
      thumbnailPass.ReadFromStream(block, isExif, false, false, backThumbnail);
    }
  } else if (form == kPng) {
    exif.GetOutput(block, true);
    back.ReadFromStream(block, isExif, false, true, backThumbnail);
  } else {
    block.WriteBytes(std::vector<uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0});
    exif.GetOutput(block, true, block.Position(), n, next);
    block.Memory()[8] = n;
    block.SetPosition(8);
    back.ReadFromStream(block, isExif, true, false, backThumbnail);
  }
  Read r;
  for (int i = 0; i < back.Count(); ++i) r.lines.push_back(back.ExifData().GetItem(i));
  r.thumbnail = backThumbnail.ThumbnailImage().Bytes();
  r.carried = back.RawEntries();
  r.thumbnailCarried = backThumbnail.RawEntries;
  r.makerNoteData = back.MakerNoteData();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const uint8_t mode = data[0];
  const int container = mode & 3;
  vl::TExif exif;
  exif.ReadingThumbnail = (mode & 4) != 0;
  vl::TBEMemoryStream in(data + 1, size - 1);
  in.IsBigEndian = (mode & 8) != 0;
  if (container == 2 && size >= 9) {
    in.SetPosition(4);
    in.SetPosition(in.ReadLongExact());
  }
  vl::TEXIFThumbnail thumbnail;
  bool isExif = false;
  exif.ReadFromStream(in, isExif, container == 2, container == 1, thumbnail);
  exif.ReadUserComment();
  exif.ReadXPInfo(u"XPTitle");
  exif.VerifyExifData();

  for (const Form form : {kJpeg, kPng, kTiff}) {
    vl::TExif once, twice;
    vl::TEXIFThumbnail onceThumbnail, twiceThumbnail;
    const Read first = WriteAndReadBack(exif, form, thumbnail, once, onceThumbnail);
    const Read second = WriteAndReadBack(once, form, onceThumbnail, twice, twiceThumbnail);
    if (second != first) __builtin_trap();
  }
  return 0;
}
