// Reading one page of a TIFF file into the page model: header, directory chain, tags, defaults,
// the strips as they are, and the page's metadata.
#include <cmath>
#include <optional>

#include "documents/tiff/ifd_walk.h"
#include "documents/tiff/page_tags.h"
#include "documents/tiff/tif_directory.h"
#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "metadata/iptc/app14_segment.h"
#include "metadata/iptc/record_resources.h"
#include "metadata/iptc/xmp_mirror.h"
#include "metadata/tiff_ifd.h"
#include "platform/core/byte_reader.h"
#include "platform/core/checked.h"
#include "platform/core/exceptions.h"

namespace vl {

using namespace tiff;

// Which tags a directory had, and where the values stand that the page takes from their position.
struct TTIFImage::Tags : PageTags {};

namespace {

// Dots per inch from a resolution: + 0.5 truncated, 0 when it does not fit.
int32_t ToDPI(double dpi) {
  const double v = std::trunc(dpi + 0.5);
  return v >= 0 && v <= 2147483647.0 ? int32_t(v) : 0;
}

// Copies count bytes from pos of the file; a block past the end fails with the stream's error.
std::span<const uint8_t> Block(std::span<const uint8_t> file, uint64_t pos, uint64_t count) {
  if (!in_bounds(pos, count, file.size())) throw EReadError(msg::kStreamRead);
  return file.subspan(size_t(pos), size_t(count));
}

// Plain resource blocks; those read before any damage are kept.
TApp14Segment ReadResources(std::span<const uint8_t> blocks) {
  TApp14Segment segment;
  try {
    segment.ReadSegmentPSD(blocks);
  } catch (const Exception&) {
  }
  return segment;
}

bool HoldsIPTCDatasets(const TApp14Segment& segment) {
  for (int i = 0; i < segment.BIMCount(); ++i)
    if (segment.GetBIMSegment(i).Id() == kIPTCResource && segment.GetBIMSegment(i).SegmentCount() > 0) return true;
  return false;
}

// The IPTC resource of `iptc` first, then the other resources of `others` in their order (an
// IPTC resource without datasets among them would end the reading of the fields).
TApp14Segment WithIPTCOf(const TApp14Segment& iptc, const TApp14Segment& others) {
  TApp14Segment merged;
  for (int i = 0; i < iptc.BIMCount(); ++i) merged.AddBIMSegment() = iptc.GetBIMSegment(i);
  for (int i = 0; i < others.BIMCount(); ++i)
    if (others.GetBIMSegment(i).Id() != kIPTCResource) merged.AddBIMSegment() = others.GetBIMSegment(i);
  return merged;
}

}  // namespace

TTIFImage::TTIFImage() { ImageDataStripSize.assign(1, 0); }
TTIFImage::~TTIFImage() = default;
TTIFImage& TTIFImage::operator=(TTIFImage&&) = default;

void TTIFImage::ResetPage() {
  ImageWidth = ImageLength = 0;
  BitsPerSample.assign(4, 0);
  BitsPerSampleCount = 0;
  PhotoInterp = 0;
  SamplesPerPixel = 0;
  RowsPerStrip = 0;
  FillOrder = 1;
  ReverseBits = false;
  XResolution = YResolution = 0;
  ResolutionUnit = 0;
  PlanarConfiguration = 0;
  Predictor = 0;
  T4Options = 0;
  SampleFormat = 1;
  InkSet = NumberOfInks = 0;
  ExtraSample = 0;
  ColorMapCount = 0;
  FNStrips = 0;
  Compression = kCompressionNone;
  XDPI = YDPI = 0;
  WasCMYK = false;
  HasFileInfo = HasPSFileInfo = HasXMPData = HasICCProfile = false;
  ImageData.Clear();
  ImageDataStripSize.assign(1, 0);
  FileInfo.Clear();
  Exif.Clear();
  XMP.Clear();
  ICCProfile.Clear();
  FDirectory.reset();
}

void TTIFImage::LoadFromStream(TStream& stream) {
  // The whole input from its first byte, held privately: the EXIF reader walks it too.
  TBEMemoryStream copy;
  copy.LoadFromStream(stream);
  LoadPage(copy, std::nullopt);
}

void TTIFImage::LoadFromBytes(std::span<const uint8_t> file) {
  TBEMemoryStream copy(file.data(), file.size());
  LoadPage(copy, std::nullopt);
}

void TTIFImage::LoadDirectory(TBEMemoryStream& file, uint64_t ifd) { LoadPage(file, ifd); }

void TTIFImage::LoadPage(TBEMemoryStream& whole, std::optional<uint64_t> directory) {
  TTIFImage read;
  read.Settings() = Settings();
  // The records, which the read empties; and the page class, which a page of a class the reader
  // does not name keeps.
  read.FileInfo = FileInfo;
  read.Exif = Exif;
  read.XMP = XMP;
  read.ICCProfile = ICCProfile;
  read.Mode = Mode;
  read.FOrigFormat = FOrigFormat;
  read.ReadPage(whole, directory);
  *this = std::move(read);
}

void TTIFImage::ReadPage(TBEMemoryStream& whole, std::optional<uint64_t> directory) {
  ResetPage();
  ByteReader r(whole.Span());
  const bool bigEndian = ReadTiffHeader(r, tiffmsg::kNotTiff);
  uint64_t ifd = r.u32(bigEndian);
  ifd = directory ? *directory : FindPage(r, bigEndian, ifd, ImageNumber);

  Tags tags;
  const IfdWalker walk(r, bigEndian);
  ReadDirectory(walk, ifd, tags);
  ApplyDefaults(tags);
  GatherStrips(walk, tags);
  if (KeepDirectory) FDirectory = std::make_unique<TIFDirectory>(CaptureDirectory(whole.Span(), bigEndian, ifd));
  SetPageClass();
  ReadMetadata(whole, bigEndian, ifd, tags);
}

void TTIFImage::ReadDirectory(const IfdWalker& walk, uint64_t ifd, Tags& t) {
  const Ifd dir = walk.Open(ifd);
  for (const IfdEntry& e : dir.Entries()) {
    // The entries are taken in turn, each whole: the first one the file cuts short fails the read.
    dir.NeedField(e);
    if (const PageTag* row = FindPageTag(e.tag)) TakePageTag(*this, t, walk, e, *row);
  }
}

void TTIFImage::ApplyDefaults(Tags& t) {
  enforce<EInvalidGraphic>(t.Has(kImageWidth) && t.Has(kImageLength), tiffmsg::kMissingSize);
  enforce<EInvalidGraphic>(ImageWidth != 0, tiffmsg::kImageWidth);
  enforce<EInvalidGraphic>(ImageLength != 0, tiffmsg::kImageLength);
  if (!t.Has(kPhotometric)) {
    enforce<EInvalidGraphic>(!t.Has(kBitsPerSample) || BitsPerSample[1] == 1, tiffmsg::kMissingPhotometric);
    PhotoInterp = kWhiteIsZero;
  }
  enforce<EInvalidGraphic>(t.Has(kStripOffsets), tiffmsg::kMissingStripOffsets);
  enforce<EInvalidGraphic>(t.Has(kStripByteCounts), tiffmsg::kMissingStripByteCounts);
  if (!t.Has(kCompression)) Compression = kCompressionNone;
  if (!t.Has(kBitsPerSample)) {
    BitsPerSample.assign(2, 0);
    BitsPerSample[1] = 1;
    BitsPerSampleCount = 1;
  }
  if (!t.Has(kSamplesPerPixel)) SamplesPerPixel = 1;
  if (!t.Has(kRowsPerStrip)) RowsPerStrip = 0xFFFFFFFF;

  FNStrips = RowsPerStrip < ImageLength ? uint32_t((uint64_t(ImageLength) + RowsPerStrip - 1) / RowsPerStrip) : 1;
  // Every strip needs an offset and a byte count of its own: values past an entry's end would
  // be whatever follows it in the file.
  const uint32_t offsets = t.Values(kStripOffsets).count, counts = t.Values(kStripByteCounts).count;
  const bool countsDisagree = FNStrips != counts && FNStrips == offsets;
  enforce<EInvalidGraphic>(!countsDisagree && FNStrips <= offsets && FNStrips <= counts &&
                               FNStrips <= kMaxStrips,
                           tiffmsg::kStripCounts);

  if (!t.Has(kResolutionUnit) || ResolutionUnit == 0 || ResolutionUnit > 3) ResolutionUnit = 2;
  if (!t.Has(kPredictor)) Predictor = 1;
  if (PhotoInterp == kSeparated) {
    if (!t.Has(kInkSet)) InkSet = 1;
    if (!t.Has(kNumberOfInks)) NumberOfInks = 4;
  }
  // Bits are first the most significant (1) or the least (2); any other value counts as 1.
  if (FillOrder != 1 && FillOrder != 2) FillOrder = 1;
  ReverseBits = FillOrder != 1;
}

void TTIFImage::GatherStrips(const IfdWalker& walk, const Tags& t) {
  ByteReader r = walk.data();
  const std::span<const uint8_t> file = r.span();
  ImageData.Clear();
  ImageData.IsBigEndian = walk.bigEndian();
  // Planes stored one after the other have strips of their own, plane after plane; all of them
  // are kept when the entries name them all, so that a copy of the page loses none.
  const uint64_t planes = PlanarConfiguration == 2 ? SamplesPerPixel : 1;
  const uint64_t all = uint64_t(FNStrips) * planes;
  const TagValues offsetsAt = t.Values(kStripOffsets), countsAt = t.Values(kStripByteCounts);
  const uint32_t kept = planes > 1 && all <= offsetsAt.count && all <= countsAt.count ? uint32_t(all) : FNStrips;
  ImageDataStripSize.assign(size_t(kept) + 1, 0);

  std::span<const uint8_t> colorMap;
  if (PhotoInterp == kPalette) {
    colorMap = Block(file, t.Values(kColorMap).pos, uint64_t(ColorMapCount) * 2);
    ImageDataStripSize[0] = int64_t(colorMap.size());
  }

  // Each strip's byte count is clamped to what the file holds from its offset, so the kept data
  // never claims more than the file has; strips that overlap cannot add up to more than the
  // file either.
  std::vector<uint64_t> offsets(kept);
  uint64_t total = colorMap.size();
  for (uint32_t i = 0; i < kept; ++i) {
    r.seek(offsetsAt.pos + uint64_t(i) * TypeSize(offsetsAt.type));
    offsets[i] = walk.Number(r, offsetsAt.type);
    r.seek(countsAt.pos + uint64_t(i) * TypeSize(countsAt.type));
    uint64_t count = walk.Number(r, countsAt.type);
    if (count > 0 && offsets[i] > file.size()) throw EReadError(msg::kStreamRead);
    if (count > file.size() - std::min<uint64_t>(offsets[i], file.size())) count = file.size() - offsets[i];
    ImageDataStripSize[i + 1] = int64_t(count);
    total += count;
  }
  enforce<EInvalidGraphic>(total <= colorMap.size() + file.size(), tiffmsg::kStripCounts);

  std::vector<uint8_t>& data = ImageData.Bytes();
  data.reserve(size_t(total));
  data.insert(data.end(), colorMap.begin(), colorMap.end());
  for (uint32_t i = 0; i < kept; ++i) {
    const auto strip = file.subspan(size_t(offsets[i]), size_t(ImageDataStripSize[i + 1]));
    data.insert(data.end(), strip.begin(), strip.end());
  }
  ImageData.SetPosition(0);
}

void TTIFImage::SetPageClass() {
  const uint16_t width = BitsPerSample[1];
  switch (PhotoInterp) {
    case kWhiteIsZero:
    case kBlackIsZero:
      if (width == 1) {
        FOrigFormat = ofBilevel;
        Mode = pmBilevel;
      } else if (width == 4 || width == 8) {
        FOrigFormat = ofGreyscale;
        Mode = pmGreyscale;
      }
      break;
    case kRGB:
      FOrigFormat = ofRGB;
      Mode = pmRGB;
      break;
    case kPalette:
      FOrigFormat = ofPalette;
      Mode = pmPalette;
      break;
    case kSeparated:
      FOrigFormat = ofCMYK;
      break;
    default:
      break;
  }
  WasCMYK = PhotoInterp == kSeparated;
  switch (ResolutionUnit) {
    case 1:
      XDPI = YDPI = 0;
      break;
    case 3:
      XDPI = ToDPI(XResolution * 2.54);
      YDPI = ToDPI(YResolution * 2.54);
      break;
    default:
      XDPI = ToDPI(XResolution);
      YDPI = ToDPI(YResolution);
      break;
  }
}

void TTIFImage::ReadMetadata(TBEMemoryStream& whole, bool bigEndian, uint64_t ifd, const Tags& t) {
  // EXIF: the directory itself with its Exif and GPS sub-directories.
  whole.IsBigEndian = bigEndian;
  whole.SetPosition(int64_t(ifd));
  bool isExif = false;
  Exif.ReadFromStream(whole, isExif, true);
  const std::span<const uint8_t> file = whole.Span();

  // IPTC: the Photoshop resource block, and the IPTC datasets of tag 33723 under a resource header
  // of their own when the block holds none (exiftool keeps the IPTC in 33723 and puts only the
  // other resources, a copyright flag say, into the block). A block past the end of the file fails
  // the read; one that does not parse does not.
  TRecordResources found;
  if (HasPSFileInfo || HasFileInfo) {
    TApp14Segment segment;
    if (HasPSFileInfo)
      segment = ReadResources(Block(file, t.Values(kPhotoshop).pos, t.Values(kPhotoshop).Size()));
    if (HasFileInfo && !HoldsIPTCDatasets(segment)) {
      const auto block = Block(file, t.Values(kIPTC).pos, t.Values(kIPTC).Size());
      TMemoryStream resources;
      WriteResourceHead(resources, kIPTCResource, u"Caption");
      resources.WriteU32BE(uint32_t(block.size()));
      resources.WriteBytes(block);
      segment = WithIPTCOf(ReadResources(resources.Span()), segment);
    }
    try {
      FileInfo.ReadFromAPP14(segment);
    } catch (const Exception&) {
    }
    if (segment.HasFileInfoResources()) FileInfo.HasFileInfo = true;
    found = FindRecordResources(segment);
  }
  // The page's own directories and profile tag come first; the copies among the Photoshop
  // resources fill in only what they left empty.
  if (found.exif) TakeExifResource(Exif, *found.exif);

  if (HasXMPData) XMP.ReadXMPBytes(Block(file, t.Values(kXMP).pos, t.Values(kXMP).Size()));
  // XMP values replace the IPTC values they mirror, only where the XMP has one: a packet with
  // a single value leaves the rest of the IPTC record as the file had it.
  if (XMPPriority && XMP.HasValues()) CopyXMPValuesToFileInfo(XMP, FileInfo);

  if (HasICCProfile && KeepICCProfile) {
    const auto block = Block(file, t.Values(kICCProfile).pos, t.Values(kICCProfile).Size());
    ICCProfile.ICCStream.Clear();
    ICCProfile.ICCStream.WriteBuffer(block.data(), int64_t(block.size()));
  }
  if (found.icc && KeepICCProfile) TakeICCResource(ICCProfile, *found.icc);
}

}  // namespace vl
