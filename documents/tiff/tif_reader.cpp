// Reading one page of a TIFF file into the page model: header, directory chain, tags, defaults,
// the strips as they are, and the page's metadata.
#include <cmath>
#include <optional>

#include "documents/tiff/ifd_walk.h"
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

// Where the arrays of a directory are, and which tags it had.
struct TTIFImage::Tags {
  bool width = false, length = false, photometric = false, stripOffsets = false, stripByteCounts = false;
  bool bitsPerSample = false, compression = false, samplesPerPixel = false, rowsPerStrip = false;
  bool resolutionUnit = false, predictor = false, inkSet = false, numberOfInks = false, fillOrder = false;
  bool colorMap = false;
  uint16_t stripOffsetsType = 0, stripByteCountsType = 0;
  uint32_t stripOffsetsCount = 0, stripByteCountsCount = 0;
  uint64_t stripOffsetsPos = 0, stripByteCountsPos = 0;
  uint64_t colorMapPos = 0;
  uint64_t fileInfoPos = 0, fileInfoCount = 0;
  uint64_t psFileInfoPos = 0, psFileInfoCount = 0;
  uint64_t xmpPos = 0, xmpCount = 0;
  uint64_t iccPos = 0, iccCount = 0;
};

namespace {

// A SHORT or LONG with count 1 from the value field.
uint32_t SingleValue(const IfdWalker& walk, const IfdEntry& e, const char16_t* message) {
  enforce<EInvalidGraphic>((e.type == kShort || e.type == kLong) && e.count == 1, message);
  ByteReader field = Ifd::Field(e);
  return walk.Number(field, e.type);
}

uint16_t SingleShort(const IfdWalker& walk, const IfdEntry& e, const char16_t* message) {
  enforce<EInvalidGraphic>(e.type == kShort && e.count == 1, message);
  return Ifd::Field(e).u16(walk.bigEndian());
}

// A RATIONAL with count 1: numerator / denominator. A zero denominator is refused.
double Rational(const IfdWalker& walk, const IfdEntry& e, const char16_t* message) {
  enforce<EInvalidGraphic>(e.type == kRational && e.count == 1, message);
  ByteReader value = walk.data();
  value.seek(e.offset);
  const uint32_t numerator = value.u32(walk.bigEndian());
  const uint32_t denominator = value.u32(walk.bigEndian());
  enforce<EInvalidGraphic>(denominator != 0, message);
  return double(numerator) / double(denominator);
}

// Where the values of an entry are: in its value field when they fit four bytes, else at the
// offset the field holds.
uint64_t ValuePos(const IfdWalker& walk, const IfdEntry& e) { return walk.ValuePos(e, e.ValueSize()); }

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
    switch (e.tag) {
      case kImageWidth:
        ImageWidth = SingleValue(walk, e, tiffmsg::kImageWidth);
        t.width = true;
        break;
      case kImageLength:
        ImageLength = SingleValue(walk, e, tiffmsg::kImageLength);
        t.length = true;
        break;
      case kBitsPerSample: {
        enforce<EInvalidGraphic>(e.type == kShort && e.count >= 1, tiffmsg::kBitsPerSample);
        // One value per sample; more samples than a pixel can have are not believed.
        enforce<EInvalidGraphic>(e.count <= 65535, tiffmsg::kBitsPerSample);
        BitsPerSampleCount = e.count;
        BitsPerSample.assign(size_t(e.count) + 1, 0);
        ByteReader values = walk.data();
        values.seek(ValuePos(walk, e));
        for (uint32_t k = 1; k <= e.count; ++k) BitsPerSample[k] = values.u16(walk.bigEndian());
        t.bitsPerSample = true;
        break;
      }
      case kCompression:
        Compression = SingleShort(walk, e, tiffmsg::kCompression);
        t.compression = true;
        break;
      case kPhotometric:
        PhotoInterp = SingleShort(walk, e, tiffmsg::kPhotometric);
        t.photometric = true;
        break;
      case kFillOrder:
        FillOrder = SingleShort(walk, e, tiffmsg::kFillOrder);
        t.fillOrder = FillOrder == 1 || FillOrder == 2;
        break;
      case kStripOffsets:
        enforce<EInvalidGraphic>(e.type == kShort || e.type == kLong, tiffmsg::kStripOffsets);
        t.stripOffsetsType = e.type;
        t.stripOffsetsCount = e.count;
        t.stripOffsetsPos = ValuePos(walk, e);
        t.stripOffsets = true;
        break;
      case kSamplesPerPixel:
        SamplesPerPixel = SingleShort(walk, e, tiffmsg::kSamplesPerPixel);
        t.samplesPerPixel = true;
        break;
      case kRowsPerStrip:
        RowsPerStrip = SingleValue(walk, e, tiffmsg::kRowsPerStrip);
        enforce<EInvalidGraphic>(RowsPerStrip != 0, tiffmsg::kRowsPerStrip);
        t.rowsPerStrip = true;
        break;
      case kStripByteCounts:
        enforce<EInvalidGraphic>(e.type == kShort || e.type == kLong, tiffmsg::kStripByteCounts);
        t.stripByteCountsType = e.type;
        t.stripByteCountsCount = e.count;
        t.stripByteCountsPos = ValuePos(walk, e);
        t.stripByteCounts = true;
        break;
      case kXResolution:
        XResolution = Rational(walk, e, tiffmsg::kXResolution);
        break;
      case kYResolution:
        YResolution = Rational(walk, e, tiffmsg::kYResolution);
        break;
      case kPlanarConfiguration:
        PlanarConfiguration = SingleShort(walk, e, tiffmsg::kPlanarConfiguration);
        break;
      case kT4Options:
        T4Options = SingleValue(walk, e, tiffmsg::kT4Options);
        break;
      case kResolutionUnit:
        ResolutionUnit = SingleShort(walk, e, tiffmsg::kResolutionUnit);
        t.resolutionUnit = true;
        break;
      case kPredictor:
        Predictor = SingleShort(walk, e, tiffmsg::kPredictor);
        t.predictor = true;
        break;
      case kColorMap:
        enforce<EInvalidGraphic>(e.type == kShort, tiffmsg::kColorMap);
        ColorMapCount = e.count;
        t.colorMapPos = ValuePos(walk, e);
        t.colorMap = true;
        break;
      case kSampleFormat:
        // One value a sample; a page with any sample that is not an unsigned integer is not
        // decoded as if it were. A tag of another type, or whose values are not all in the file,
        // is left unread.
        if (e.type == kShort) {
          std::optional<ByteReader> values = walk.At(ValuePos(walk, e), uint64_t(e.count) * 2);
          if (!values) break;
          for (uint32_t k = 0; k < e.count && SampleFormat == 1; ++k) SampleFormat = values->u16(walk.bigEndian());
        }
        break;
      case kExtraSamples:
        // Only the first extra sample can be the pixel's alpha. A tag of another type, or whose
        // values are not in the file, is left unread.
        if (e.type == kShort && e.count >= 1) {
          std::optional<ByteReader> first = walk.At(ValuePos(walk, e), 2);
          if (!first) break;
          ExtraSample = first->u16(walk.bigEndian());
        }
        break;
      case kInkSet:
        InkSet = SingleShort(walk, e, tiffmsg::kInkSet);
        t.inkSet = true;
        break;
      case kNumberOfInks:
        NumberOfInks = SingleShort(walk, e, tiffmsg::kNumberOfInks);
        t.numberOfInks = true;
        break;
      case kXMP:
        enforce<EInvalidGraphic>(e.type == kByte, tiffmsg::kXMP);
        t.xmpCount = e.count;
        t.xmpPos = ValuePos(walk, e);
        HasXMPData = true;
        break;
      case kIPTC:
        // Other types are not an error: the block is left unread.
        if ((e.type == kShort || e.type == kLong) && e.count > 1) {
          t.fileInfoCount = e.ValueSize();
          t.fileInfoPos = ValuePos(walk, e);
          HasFileInfo = true;
        }
        break;
      case kPhotoshop:
        if (e.type == kByte && e.count > 1) {
          t.psFileInfoCount = e.count;
          t.psFileInfoPos = ValuePos(walk, e);
          HasPSFileInfo = true;
        }
        break;
      case kICCProfile:
        if (e.type == kUndefined) {
          t.iccCount = e.count;
          t.iccPos = ValuePos(walk, e);
          HasICCProfile = true;
        }
        break;
      default:
        break;
    }
  }
}

void TTIFImage::ApplyDefaults(Tags& t) {
  enforce<EInvalidGraphic>(t.width && t.length, tiffmsg::kMissingSize);
  enforce<EInvalidGraphic>(ImageWidth != 0, tiffmsg::kImageWidth);
  enforce<EInvalidGraphic>(ImageLength != 0, tiffmsg::kImageLength);
  if (!t.photometric) {
    enforce<EInvalidGraphic>(!t.bitsPerSample || BitsPerSample[1] == 1, tiffmsg::kMissingPhotometric);
    PhotoInterp = kWhiteIsZero;
  }
  enforce<EInvalidGraphic>(t.stripOffsets, tiffmsg::kMissingStripOffsets);
  enforce<EInvalidGraphic>(t.stripByteCounts, tiffmsg::kMissingStripByteCounts);
  if (!t.compression) Compression = kCompressionNone;
  if (!t.bitsPerSample) {
    BitsPerSample.assign(2, 0);
    BitsPerSample[1] = 1;
    BitsPerSampleCount = 1;
  }
  if (!t.samplesPerPixel) SamplesPerPixel = 1;
  if (!t.rowsPerStrip) RowsPerStrip = 0xFFFFFFFF;

  FNStrips = RowsPerStrip < ImageLength ? uint32_t((uint64_t(ImageLength) + RowsPerStrip - 1) / RowsPerStrip) : 1;
  // Every strip needs an offset and a byte count of its own: values past an entry's end would
  // be whatever follows it in the file.
  const bool countsDisagree = FNStrips != t.stripByteCountsCount && FNStrips == t.stripOffsetsCount;
  enforce<EInvalidGraphic>(!countsDisagree && FNStrips <= t.stripOffsetsCount && FNStrips <= t.stripByteCountsCount &&
                               FNStrips <= kMaxStrips,
                           tiffmsg::kStripCounts);

  if (!t.resolutionUnit || ResolutionUnit == 0 || ResolutionUnit > 3) ResolutionUnit = 2;
  if (!t.predictor) Predictor = 1;
  if (PhotoInterp == kSeparated) {
    if (!t.inkSet) InkSet = 1;
    if (!t.numberOfInks) NumberOfInks = 4;
  }
  if (!t.fillOrder) FillOrder = 1;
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
  const uint32_t kept = planes > 1 && all <= t.stripOffsetsCount && all <= t.stripByteCountsCount ? uint32_t(all) : FNStrips;
  ImageDataStripSize.assign(size_t(kept) + 1, 0);

  std::span<const uint8_t> colorMap;
  if (PhotoInterp == kPalette) {
    colorMap = Block(file, t.colorMapPos, uint64_t(ColorMapCount) * 2);
    ImageDataStripSize[0] = int64_t(colorMap.size());
  }

  // Each strip's byte count is clamped to what the file holds from its offset, so the kept data
  // never claims more than the file has; strips that overlap cannot add up to more than the
  // file either.
  std::vector<uint64_t> offsets(kept);
  uint64_t total = colorMap.size();
  for (uint32_t i = 0; i < kept; ++i) {
    r.seek(t.stripOffsetsPos + uint64_t(i) * TypeSize(t.stripOffsetsType));
    offsets[i] = walk.Number(r, t.stripOffsetsType);
    r.seek(t.stripByteCountsPos + uint64_t(i) * TypeSize(t.stripByteCountsType));
    uint64_t count = walk.Number(r, t.stripByteCountsType);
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

  // IPTC: a whole Photoshop resource block, or the IPTC datasets under a resource header of
  // their own. A block past the end of the file fails the read; one that does not parse does not.
  TMemoryStream resources;
  if (HasPSFileInfo) {
    resources.WriteBytes(Block(file, t.psFileInfoPos, t.psFileInfoCount));
  } else if (HasFileInfo) {
    const auto block = Block(file, t.fileInfoPos, t.fileInfoCount);
    WriteResourceHead(resources, kIPTCResource, u"Caption");
    resources.WriteU32BE(uint32_t(block.size()));
    resources.WriteBytes(block);
  }
  TRecordResources found;
  if (HasPSFileInfo || HasFileInfo) {
    TApp14Segment segment;
    try {
      segment.ReadSegmentPSD(resources.Span());
    } catch (const Exception&) {
      // The resources read before the damage are still used.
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

  if (HasXMPData) XMP.ReadXMPBytes(Block(file, t.xmpPos, t.xmpCount));
  // XMP values replace the IPTC values they mirror, only where the XMP has one: a packet with
  // a single value leaves the rest of the IPTC record as the file had it.
  if (XMPPriority && XMP.HasValues()) CopyXMPValuesToFileInfo(XMP, FileInfo);

  if (HasICCProfile && KeepICCProfile) {
    const auto block = Block(file, t.iccPos, t.iccCount);
    ICCProfile.ICCStream.Clear();
    ICCProfile.ICCStream.WriteBuffer(block.data(), int64_t(block.size()));
  }
  if (found.icc && KeepICCProfile) TakeICCResource(ICCProfile, *found.icc);
}

}  // namespace vl
