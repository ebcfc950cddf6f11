// The TIFF compression of the output and input roads.
#include "server/format_codecs.h"

namespace vl::server {

namespace {

// These are values of the TIFF Compression tag as the TIFF specification defines them.
constexpr uint16_t kTiffNone = 1;
constexpr uint16_t kTiffGroup3 = 3;
constexpr uint16_t kTiffGroup4 = 4;
constexpr uint16_t kTiffLzw = 5;
constexpr uint16_t kTiffPackBits = 32773;

}  // namespace

// Any compression type not matched below is written uncompressed.
uint16_t TiffCompressionFor(TOleEnum compressionType) {
  switch (compressionType) {
    case ctPackbits:
    case ctLZW:
      return kTiffPackBits;
    case ctGroup4:
    case ctGroup3:
      return kTiffGroup4;
    default:
      return kTiffNone;
  }
}

TOleEnum CompressionTypeOfTiff(uint16_t code) {
  switch (code) {
    case kTiffGroup3: return ctGroup3;
    case kTiffGroup4: return ctGroup4;
    case kTiffLzw: return ctLZW;
    case kTiffPackBits: return ctPackbits;
    // Any code not listed above reads back as ctNone, and so does 1 itself.
    default: return ctNone;
  }
}

}  // namespace vl::server
