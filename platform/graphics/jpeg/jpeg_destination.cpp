/*
 * Routes the library's compressed output into a vector: InitDestination empties it and gives it a
 * first 64 KiB, EmptyOutput grows it once the library has filled all of it, and TermDestination
 * trims it to the bytes written. Each growth points the library's cursor just past what is already
 * written, so earlier bytes stay where they are in the vector.
 */
#include "platform/graphics/jpeg/jpeg_destination.h"

#include <algorithm>

namespace vl {
namespace {

TJpegVectorDestination& DestinationOf(j_compress_ptr cinfo) {
  return *reinterpret_cast<TJpegVectorDestination*>(cinfo->dest);
}

// Makes room after the bytes written so far; false when no memory is left.
bool GrowOutput(TJpegVectorDestination& d, size_t written) noexcept {
  try {
    // The first call, on an emptied vector, gives 65536 bytes; each later one doubles the size,
    // 65536 to 131072 and so on. resize keeps the written bytes in front.
    d.out->resize(std::max<size_t>(65536, d.out->size() * 2));
  } catch (...) {
    return false;
  }
  d.mgr.next_output_byte = d.out->data() + written;
  d.mgr.free_in_buffer = d.out->size() - written;
  return true;
}

void InitDestination(j_compress_ptr cinfo) {
  TJpegVectorDestination& d = DestinationOf(cinfo);
  d.out->clear();
  if (!GrowOutput(d, 0)) d.outOfMemory(cinfo);
}

// Called when the whole buffer is full.
boolean EmptyOutput(j_compress_ptr cinfo) {
  TJpegVectorDestination& d = DestinationOf(cinfo);
  if (!GrowOutput(d, d.out->size())) d.outOfMemory(cinfo);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  TJpegVectorDestination& d = DestinationOf(cinfo);
  // free_in_buffer is the unwritten tail left by the last growth.
  d.out->resize(d.out->size() - d.mgr.free_in_buffer);
}

}  // namespace

void AttachVectorDestination(jpeg_compress_struct& cinfo, TJpegVectorDestination& destination,
                             std::vector<uint8_t>& out, void (*outOfMemory)(j_compress_ptr)) {
  destination.mgr.init_destination = InitDestination;
  destination.mgr.empty_output_buffer = EmptyOutput;
  destination.mgr.term_destination = TermDestination;
  destination.out = &out;
  destination.outOfMemory = outOfMemory;
  cinfo.dest = &destination.mgr;
}

}  // namespace vl
