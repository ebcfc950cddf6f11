// A libjpeg destination that writes the compressed data straight into a vector, for every binding
// to the codec. Whatever capacity the vector has reserved is used first (pages never written are
// never touched); it grows in doubling steps, so nothing the codec wrote is copied again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace vl {

struct TJpegVectorDestination {
  jpeg_destination_mgr mgr;  // first member: the codec's pointer to it leads back here
  std::vector<uint8_t>* out;
  // Called when the vector cannot grow; it must not return (it jumps back to its binding's
  // error trap).
  void (*outOfMemory)(j_compress_ptr cinfo);
};

// Makes the vector the compressor's destination; it is emptied when compression starts and holds
// exactly the compressed bytes when it ends.
void AttachVectorDestination(jpeg_compress_struct& cinfo, TJpegVectorDestination& destination,
                             std::vector<uint8_t>& out, void (*outOfMemory)(j_compress_ptr));

}  // namespace vl
