#include "server/format_codecs.h"

namespace vl::server {

namespace {

struct CodecRow {
  TGraphicsFormat code;
  const FormatCodec* codec;
};

// One row for every row of the registry, in type-code order.
constexpr CodecRow kCodecs[] = {
    {gfBMP, &kBmpCodec}, {gfGIF, &kGifCodec},   {gfJPG, &kJpegCodec}, {gfPCX, &kPcxCodec}, {gfPNG, &kPngCodec},
    {gfWBMP, &kWbmpCodec}, {gfPSD, &kPsdCodec}, {gfTIF, &kTiffCodec}, {gfPDF, &kPdfCodec},
};
static_assert(RowsInCodeOrder(kCodecs, &CodecRow::code), "CodecOf indexes the rows by the format's code");

}  // namespace

const FormatCodec& CodecOf(const ImageFormat& format) { return *kCodecs[size_t(format.Code)].codec; }

}  // namespace vl::server
