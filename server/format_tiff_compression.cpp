// The TIFF compression of the output and input roads.
#include "documents/tiff/tiff_structures.h"
#include "server/format_codecs.h"

namespace vl::server {

using namespace tiff;

// Writing has two codes besides none: LZW is written as PackBits and Group 3 as Group 4, so an
// image read with ctLZW saves as PackBits.
uint16_t TiffCompressionFor(TOleEnum compressionType) {
  switch (compressionType) {
    case ctPackbits:
    case ctLZW:
      return kCompressionPackBits;
    case ctGroup4:
    case ctGroup3:
      return kCompressionGroup4;
    default:
      return kCompressionNone;
  }
}

// Reading keeps the four codes apart; any other code gives ctNone.
TOleEnum CompressionTypeOfTiff(uint16_t code) {
  switch (code) {
    case kCompressionGroup3: return ctGroup3;
    case kCompressionGroup4: return ctGroup4;
    case kCompressionLZW: return ctLZW;
    case kCompressionPackBits: return ctPackbits;
    default: return ctNone;
  }
}

}  // namespace vl::server
