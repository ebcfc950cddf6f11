// Multi-page files: the page list written as one chain of directories, and a page inserted into
// an existing file by appending it and re-linking the chain.
#include <optional>

#include "documents/tiff/ifd_walk.h"
#include "documents/tiff/tif_directory.h"
#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "metadata/tiff_ifd.h"
#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/streams.h"
#include "platform/core/strings.h"

namespace vl {

using namespace tiff;

namespace {

void Patch32(TMemoryStream& s, int64_t at, uint32_t v, bool bigEndian) {
  uint8_t* p = s.Memory() + at;
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * (bigEndian ? 3 - i : i)));
}

// Where a new page is linked into a chain: the pointer field that is re-pointed at it, and the
// directory its own next-directory field takes over (0: none).
struct ChainLink {
  uint64_t field = 4;
  uint64_t next = 0;
};

// Walks the chain from the header's first-directory field to its end and gives the link after
// page - 1 (after the last page for 0 or below, or past the end); EInvalidGraphic "Source
// file is corrupt" for a chain that loops back, a directory that starts past the end or is cut
// short, a StripByteCounts entry of another type than SHORT or LONG, strip lengths that add up
// to the file's size or more, or directories whose entries and strip lengths together take more
// than the file (those of a sound file do not overlap; the bound keeps a small file from costing
// much).
ChainLink WalkForInsertion(ByteReader& r, bool bigEndian, uint64_t size, int32_t page) {
  uint64_t field = 4, sum = 0;
  int64_t i = 0;
  std::optional<ChainLink> link;
  IfdWalker walk(r, bigEndian);
  try {
    const uint64_t first = r.u32(bigEndian);
    const uint64_t loop = walk.Follow(first, [&](uint64_t offset) -> uint64_t {
      if (!link && page > 0 && i == int64_t(page) - 1) link = ChainLink{field, offset};
      ++i;
      enforce<EInvalidGraphic>(offset < size, tiffmsg::kSourceCorrupt);
      const Ifd dir = walk.Open(offset);
      enforce<EInvalidGraphic>(walk.Charge(dir.count() * kEntrySize), tiffmsg::kSourceCorrupt);
      for (const IfdEntry& e : dir.Entries()) {
        if (e.tag != kStripByteCounts) continue;
        enforce<EInvalidGraphic>(e.type == kShort || e.type == kLong, tiffmsg::kSourceCorrupt);
        enforce<EInvalidGraphic>(walk.ChargeNumbers(e), tiffmsg::kSourceCorrupt);
        walk.ForEachNumber(e, [&](uint32_t n) { sum += n; });
        break;
      }
      enforce<EInvalidGraphic>(sum < size, tiffmsg::kSourceCorrupt);
      field = dir.NextField();
      return dir.Next();
    });
    enforce<EInvalidGraphic>(loop == 0, tiffmsg::kSourceCorrupt);
  } catch (const EReadError&) {
    throw EInvalidGraphic(tiffmsg::kSourceCorrupt);
  }
  return link.value_or(ChainLink{field, 0});
}

// Written through a temporary file and a rename, as it is laid out.
template <class Write>
void SaveFile(const WideString& fileName, Write write) {
  TFileWriterStream file(fileName);
  write(file);
  file.Commit();
}

}  // namespace

WideString TIFFileName(const WideString& name) {
  const WideString ext = LowerCase(ExtractFileExt(name));
  // A descriptor (/dev/stdout), a device or a FIFO is written as it is named: with ".tif" added
  // the name would make a file beside it (/dev/stdout.tif, as root) and the output would miss it.
  return ext == u".tif" || ext == u".tiff" || NamesSpecialFile(name) ? name : name + u".tif";
}

void WriteTIFPages(const std::vector<TTIFImage*>& pages, TStream& stream) {
  // Pages copied from one big-endian file keep its byte order, and with it their data as it was.
  const bool bigEndian = !pages.empty() && pages.front()->IsBigEndianCopy();
  TIFFOutput file(stream);
  file.Put(tiff::TiffHeader(bigEndian));
  std::optional<uint64_t> next;
  for (TTIFImage* page : pages) {
    // Every page ends on an even offset, so the next one starts where it ended.
    const std::optional<uint64_t> link = next;
    const uint64_t start = file.Pos();
    next = page->WriteToOutput(file, bigEndian);
    if (link) file.Patch32(*link, uint32_t(start), bigEndian);
  }
  file.Finish();
}

void TTIFList::Add(std::unique_ptr<TTIFImage> page, uint32_t index) {
  const size_t at = index == 0 || index > FPages.size() ? FPages.size() : size_t(index) - 1;
  FPages.insert(FPages.begin() + ptrdiff_t(at), std::move(page));
}

namespace {

// A page copied from a file keeps its directory whole, and its records as the file has them.
std::unique_ptr<TTIFImage> CopiedPage() {
  auto tif = std::make_unique<TTIFImage>();
  tif->KeepICCProfile = true;
  tif->XMPPriority = false;
  tif->KeepDirectory = true;
  return tif;
}

}  // namespace

void TTIFList::AddImageFromFile(const WideString& fileName, int32_t page) {
  auto tif = CopiedPage();
  tif->ImageNumber = page;
  tif->LoadFromFile(fileName);
  Add(std::move(tif), 0);
}

void TTIFList::AddImageFromDirectory(TBEMemoryStream& file, uint64_t ifd) {
  auto tif = CopiedPage();
  tif->LoadDirectory(file, ifd);
  Add(std::move(tif), 0);
}

void TTIFList::AddImagesFromDirectories(TBEMemoryStream& file, const std::vector<uint64_t>& ifds) {
  const size_t before = FPages.size();
  try {
    // The pages of a sound file hold different bytes of it; twice the file leaves room for
    // pages that share a block (a profile, say) and keeps a small file from costing much.
    const uint64_t budget = 2 * uint64_t(file.Size());
    uint64_t kept = 0;
    for (uint64_t ifd : ifds) {
      AddImageFromDirectory(file, ifd);
      kept += FPages.back()->KeptBytes();
      enforce<EInvalidGraphic>(kept <= budget, tiffmsg::kSourceCorrupt);
    }
  } catch (...) {
    FPages.resize(before);
    throw;
  }
}

TTIFImage* TTIFList::GetTIF(uint32_t index) const {
  return index == 0 || index > FPages.size() ? nullptr : FPages[index - 1].get();
}

void TTIFList::SaveToStream(TStream& stream) const {
  std::vector<TTIFImage*> pages;
  for (const auto& p : FPages) pages.push_back(p.get());
  WriteTIFPages(pages, stream);
}

void TTIFList::SaveToFile(const WideString& fileName) const {
  SaveFile(fileName, [&](TStream& file) { SaveToStream(file); });
}

void InsertTIFPage(const WideString& source, const WideString& dest, int32_t page, TTIFImage& image) {
  const WideString from = TIFFileName(Trim(source));
  WideString to = Trim(dest);
  to = TIFFileName(to.empty() ? from : to);
  const RewriteScope scope(from, to);
  if (!IsExistingFile(from)) {
    SaveFile(to, [&](TStream& file) { image.SaveToStream(file); });
    return;
  }
  TMemoryStream file(ReadFileBytes(from));
  ByteReader r(file.Span());
  const bool bigEndian = ReadTiffHeader(r, tiffmsg::kNotTiff);
  const uint64_t size = file.Span().size();

  // The whole chain is walked, whatever the position: a file that is refused when the page is
  // appended (a chain that loops back, a directory past the end, strips that claim more than the
  // file) is refused at every position, before anything is written.
  const ChainLink link = WalkForInsertion(r, bigEndian, size, page);
  // The new directory starts on a word boundary, and is written in the file's byte order: the
  // old pages' bytes stay as they are, whichever order they are in.
  file.Seek(0, SeekOrigin::End);
  if (file.Size() % 2) file.WriteByte(0);
  const int64_t start = file.Size();
  int64_t next = 0;
  image.WriteToStream(file, next);
  Patch32(file, int64_t(link.field), uint32_t(start), bigEndian);
  Patch32(file, next, uint32_t(link.next), bigEndian);
  WriteFileBytes(to, file.Span(), scope.kind());
}

}  // namespace vl
