#include "documents/tiff/page_tags.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "documents/tiff/tiff_structures.h"
#include "platform/core/exceptions.h"

namespace vl::tiff {

namespace {

constexpr uint32_t Bit(uint16_t type) { return uint32_t(1) << type; }
constexpr uint32_t kShortOrLong = Bit(kShort) | Bit(kLong);
constexpr uint32_t kAnyCount = 0xFFFFFFFF;
// Every type of a known size. The IPTC and Photoshop blocks are bytes whatever numbers their type
// claims: other software stores them as UNDEFINED or BYTE as often as SHORT or LONG.
constexpr uint32_t kAnySizedType = Bit(kByte) | Bit(kAscii) | Bit(kShort) | Bit(kLong) | Bit(kRational) | Bit(kSByte) |
                                   Bit(kUndefined) | Bit(kSShort) | Bit(kSLong) | Bit(kSRational) | Bit(kFloat) |
                                   Bit(kDouble) | Bit(kIFD);

// The values' position: in the value field when they fit four bytes, else at its offset.
uint64_t ValuePos(const IfdWalker& walk, const IfdEntry& e) { return walk.ValuePos(e, e.ValueSize()); }

// One value per sample; more samples than a pixel can have are not believed.
void ReadBitsPerSample(TTIFImage& page, const IfdWalker& walk, const IfdEntry& e) {
  page.BitsPerSampleCount = e.count;
  page.BitsPerSample.assign(size_t(e.count) + 1, 0);
  ByteReader values = walk.data();
  values.seek(ValuePos(walk, e));
  for (uint32_t k = 1; k <= e.count; ++k) page.BitsPerSample[k] = values.u16(walk.bigEndian());
}

// A page with any sample that is not an unsigned integer is not decoded as if it were. A tag whose
// values are not all in the file is left unread.
void ReadSampleFormat(TTIFImage& page, const IfdWalker& walk, const IfdEntry& e) {
  std::optional<ByteReader> values = walk.At(ValuePos(walk, e), uint64_t(e.count) * 2);
  if (!values) return;
  for (uint32_t k = 0; k < e.count && page.SampleFormat == 1; ++k) page.SampleFormat = values->u16(walk.bigEndian());
}

// Only the first extra sample can be the pixel's alpha. A tag whose values are not in the file is
// left unread.
void ReadExtraSample(TTIFImage& page, const IfdWalker& walk, const IfdEntry& e) {
  std::optional<ByteReader> first = walk.At(ValuePos(walk, e), 2);
  if (!first) return;
  page.ExtraSample = first->u16(walk.bigEndian());
}

PageTag Number(uint16_t tag, uint32_t TTIFImage::*to, const char16_t* refusal, bool nonZero = false) {
  PageTag row{tag, TagForm::One, kShortOrLong, 1, 1, refusal};
  row.number = to;
  row.nonZero = nonZero;
  return row;
}

PageTag Short(uint16_t tag, uint16_t TTIFImage::*to, const char16_t* refusal) {
  PageTag row{tag, TagForm::One, Bit(kShort), 1, 1, refusal};
  row.shortNumber = to;
  return row;
}

PageTag Rational(uint16_t tag, double TTIFImage::*to, const char16_t* refusal) {
  PageTag row{tag, TagForm::Rational, Bit(kRational), 1, 1, refusal};
  row.rational = to;
  return row;
}

PageTag Samples(uint16_t tag, uint32_t minCount, uint32_t maxCount, const char16_t* refusal,
                void (*read)(TTIFImage&, const IfdWalker&, const IfdEntry&)) {
  PageTag row{tag, TagForm::Samples, Bit(kShort), minCount, maxCount, refusal};
  row.read = read;
  return row;
}

PageTag Values(uint16_t tag, uint32_t types, uint32_t minCount, const char16_t* refusal, bool TTIFImage::*present = nullptr,
               uint32_t TTIFImage::*count = nullptr) {
  PageTag row{tag, TagForm::Values, types, minCount, kAnyCount, refusal};
  row.present = present;
  row.number = count;
  return row;
}

// The tags in ascending order. The strips, the colour map and the metadata blocks are taken from
// their positions once the whole directory is read.
const PageTag kPageTags[] = {
    Number(kImageWidth, &TTIFImage::ImageWidth, tiffmsg::kImageWidth),
    Number(kImageLength, &TTIFImage::ImageLength, tiffmsg::kImageLength),
    Samples(kBitsPerSample, 1, 65535, tiffmsg::kBitsPerSample, ReadBitsPerSample),
    Short(kCompression, &TTIFImage::Compression, tiffmsg::kCompression),
    Short(kPhotometric, &TTIFImage::PhotoInterp, tiffmsg::kPhotometric),
    Short(kFillOrder, &TTIFImage::FillOrder, tiffmsg::kFillOrder),
    Values(kStripOffsets, kShortOrLong, 0, tiffmsg::kStripOffsets),
    Short(kSamplesPerPixel, &TTIFImage::SamplesPerPixel, tiffmsg::kSamplesPerPixel),
    Number(kRowsPerStrip, &TTIFImage::RowsPerStrip, tiffmsg::kRowsPerStrip, true),
    Values(kStripByteCounts, kShortOrLong, 0, tiffmsg::kStripByteCounts),
    Rational(kXResolution, &TTIFImage::XResolution, tiffmsg::kXResolution),
    Rational(kYResolution, &TTIFImage::YResolution, tiffmsg::kYResolution),
    Short(kPlanarConfiguration, &TTIFImage::PlanarConfiguration, tiffmsg::kPlanarConfiguration),
    Number(kT4Options, &TTIFImage::T4Options, tiffmsg::kT4Options),
    Short(kResolutionUnit, &TTIFImage::ResolutionUnit, tiffmsg::kResolutionUnit),
    Short(kPredictor, &TTIFImage::Predictor, tiffmsg::kPredictor),
    Values(kColorMap, Bit(kShort), 0, tiffmsg::kColorMap, nullptr, &TTIFImage::ColorMapCount),
    Short(kInkSet, &TTIFImage::InkSet, tiffmsg::kInkSet),
    Short(kNumberOfInks, &TTIFImage::NumberOfInks, tiffmsg::kNumberOfInks),
    Samples(kExtraSamples, 1, kAnyCount, nullptr, ReadExtraSample),
    Samples(kSampleFormat, 0, kAnyCount, nullptr, ReadSampleFormat),
    Values(kXMP, Bit(kByte), 0, tiffmsg::kXMP, &TTIFImage::HasXMPData),
    Values(kIPTC, kAnySizedType, 2, nullptr, &TTIFImage::HasFileInfo),
    Values(kPhotoshop, kAnySizedType, 2, nullptr, &TTIFImage::HasPSFileInfo),
    Values(kICCProfile, Bit(kUndefined), 0, nullptr, &TTIFImage::HasICCProfile),
};

// Whether an entry has a type and count its row accepts.
bool OfForm(const IfdEntry& e, const PageTag& row) {
  return e.type < 32 && (row.types & Bit(e.type)) != 0 && e.count >= row.minCount && e.count <= row.maxCount;
}

// Refuses an entry of another form with the row's message.
void NeedForm(const IfdEntry& e, const PageTag& row) { enforce<EInvalidGraphic>(OfForm(e, row), row.refusal); }

}  // namespace

const PageTag* FindPageTag(uint16_t tag) {
  const auto row = std::find_if(std::begin(kPageTags), std::end(kPageTags), [&](const PageTag& r) { return r.tag == tag; });
  return row == std::end(kPageTags) ? nullptr : row;
}

uint32_t OneNumber(const IfdWalker& walk, const IfdEntry& e, const PageTag& row) {
  NeedForm(e, row);
  ByteReader field = Ifd::Field(e);
  const uint32_t v = walk.Number(field, e.type);
  enforce<EInvalidGraphic>(!row.nonZero || v != 0, row.refusal);
  return v;
}

double OneRational(const IfdWalker& walk, const IfdEntry& e, const PageTag& row) {
  NeedForm(e, row);
  ByteReader value = walk.data();
  value.seek(Ifd::Field(e).u32(walk.bigEndian()));
  const uint32_t numerator = value.u32(walk.bigEndian());
  const uint32_t denominator = value.u32(walk.bigEndian());
  enforce<EInvalidGraphic>(denominator != 0, row.refusal);
  return double(numerator) / double(denominator);
}

void TakePageTag(TTIFImage& page, PageTags& tags, const IfdWalker& walk, const IfdEntry& e, const PageTag& row) {
  if (!row.refusal && !OfForm(e, row)) return;
  switch (row.form) {
    case TagForm::One:
      if (row.number)
        page.*row.number = OneNumber(walk, e, row);
      else
        page.*row.shortNumber = uint16_t(OneNumber(walk, e, row));
      break;
    case TagForm::Rational:
      page.*row.rational = OneRational(walk, e, row);
      break;
    case TagForm::Samples:
      NeedForm(e, row);
      row.read(page, walk, e);
      break;
    case TagForm::Values:
      NeedForm(e, row);
      tags.values[e.tag] = TagValues{e.type, e.count, ValuePos(walk, e)};
      if (row.number) page.*row.number = e.count;
      if (row.present) page.*row.present = true;
      break;
  }
  tags.taken.insert(e.tag);
}

}  // namespace vl::tiff
