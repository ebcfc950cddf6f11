// The class's binding to libjpeg: one context record per decode, header read or compression,
// holding the error manager, the progress monitor, the settings a progressive display restores
// for its last pass, and the codec's object.
//
// libjpeg is C: nothing may unwind through its frames. Every call into it runs as a step behind a
// setjmp; a codec error (and any exception of our own callbacks, the progress handler's EAbort
// among them) jumps back there, and is raised only once the codec's frames are gone. A step
// therefore holds no object with a destructor: whatever needs one lives with its caller.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include <jpeglib.h>

#include "platform/graphics/jpeg/jpeg_destination.h"
#include "platform/graphics/jpeg/jpeg_decode_hooks.h"

namespace vl::jpeg32 {

class TvlJpeg;

struct TJpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  const char16_t* ownMessage;  // a reason of our own to stop the codec
  std::exception_ptr pending;  // an exception of one of our callbacks
};

struct TJpegContext {
  TJpegErrorManager err;
  // The progress manager; a decode's also meters arithmetic-coded scans and holds the coefficients.
  TJpegDecodeHooks hooks;
  const TvlJpeg* instance = nullptr;  // the object whose progress handler hears of the work
  // The progress monitor's memory: when it last reported, and what.
  uint32_t lastTick = 0;
  bool clockStarted = false;
  int lastPercent = -1;
  int lastRow = 0;
  // What the last pass of a progressive display decodes with.
  J_DCT_METHOD finalDctMethod = JDCT_ISLOW;
  boolean finalTwoPassQuantize = FALSE;
  J_DITHER_MODE finalDitherMode = JDITHER_NONE;
  union {
    jpeg_common_struct common;
    jpeg_decompress_struct d;
    jpeg_compress_struct c;
  };
  bool created = false;
  TJpegVectorDestination destination{};

  TJpegContext();
  // Destroys the codec's object (FreeJpegContext), whatever state it is in.
  ~TJpegContext();
  TJpegContext(const TJpegContext&) = delete;
  TJpegContext& operator=(const TJpegContext&) = delete;

  // Runs one step of codec work. A failure inside is raised here: the pending exception of a
  // callback as it was, a reason of our own as EJPEG with its text, a codec error as EJPEG
  // "JPEG error #n" with the codec's message code.
  void Run(void (*step)(TJpegContext& ctx, void* arg), void* arg = nullptr);
  // As Run, but a failure is dropped; false when there was one.
  bool TryRun(void (*step)(TJpegContext& ctx, void* arg), void* arg = nullptr);

  // Creates the decompress or compress object, with the progress monitor when `instance` is set.
  void CreateDecompress(const TvlJpeg* progressTo);
  void CreateCompress(const TvlJpeg* progressTo, std::vector<uint8_t>& out);
};

// One row of the codec's CMYK output (four bytes a pixel, the inks inverted as Adobe stores them)
// as blue, green, red.
void JpegCMYKToRGB(const uint8_t* cmyk, uint8_t* bgr, int width);

}  // namespace vl::jpeg32
