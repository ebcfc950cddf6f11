// What a decode adds to libjpeg's own routines, kept in the progress manager it installs, which
// the library hands back to every routine it calls.
//
// The meter of arithmetic-coded scans (jpeg_work_meter.cpp). An arithmetic decoder decides a
// block's coefficients one binary decision at a time, and a well-predicted decision takes almost
// no data: past the end of a scan's bytes the decoder goes on deciding from zero bits, so a few
// bytes can decide every coefficient of every block, scan after scan (about 5 ns a decision, 0.3
// microseconds a block for the 63 of a full band). What a scan costs shows only in what it
// decodes: the meter stands in front of the library's MCU decoding and counts, for every block,
// the decisions its coefficients took at the most, against the work the data pays for
// (TScanAllowance::work). Huffman scans need no meter: each of their codes takes a bit of data,
// and the count before the decode bounds what they do.
//
// The coefficient buffer of a multi-scan file (jpeg_coefficient_memory.cpp): the arrays of blocks
// a progressive decode keeps for the whole image (128 bytes a block, as large as a 24-bit image
// of it) are large blocks of our own, on huge pages, rather than the library's, whose first touch
// takes a page fault for every 4 KiB.
#pragma once

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "platform/core/memory.h"

namespace vl {

struct TJpegDecodeHooks {
  jpeg_progress_mgr progress{};  // first member: the library's pointer to it leads back here

  // Work the decode may spend on the coefficients of arithmetic-coded scans, in sixteenths of a
  // block pass (TScanAllowance::work).
  uint64_t workLeft = 0;
  // Leaves the library by the decoder's own error road with "JPEG data is too short for the image
  // size" once the work is spent; it does not return.
  void (*overspent)(j_decompress_ptr cinfo) = nullptr;

  // The meter's state: the library's routines it stands in front of, and the scan's.
  struct Meter {
    void (*startPass)(j_decompress_ptr) = nullptr;
    boolean (*decodeMCU)(j_decompress_ptr, JBLOCKROW*) = nullptr;
    uint64_t spent = 0;
    uint64_t mcusInScan = 0;
    int lastDC[MAX_COMPS_IN_SCAN] = {};        // each component's DC as its last block left it
    bool dcSentAgain[MAX_COMPS_IN_SCAN] = {};  // the scan sends a component's DC a first time again
    uint32_t dcSent = 0;                       // the components whose DC a scan has sent, by index
  } meter;

  // The coefficient buffer's state: its arrays, and the library's routines it replaces.
  struct BlockArray {
    JDIMENSION blocksPerRow = 0;
    JDIMENSION rowCount = 0;
    JDIMENSION mostRowsAtOnce = 0;
    LargeBlock blocks;
    std::vector<JBLOCKROW> rows;
  };
  struct Coefficients {
    std::vector<std::unique_ptr<BlockArray>> arrays;
    void (*realize)(j_common_ptr) = nullptr;
    void (*freePool)(j_common_ptr, int) = nullptr;
    void (*selfDestruct)(j_common_ptr) = nullptr;
  } coefficients;
};

// Hangs the hooks on a decompressor the library has just created: its progress manager (whose
// monitor the caller sets, and which calls MeterArithmeticScans) and its coefficient buffer. The
// hooks must outlive the decompressor.
void HookDecoder(j_decompress_ptr cinfo, TJpegDecodeHooks& hooks);

// Meters the decode from here on when its file is arithmetic-coded and the library has set up its
// entropy decoder (jpeg_start_decompress does, before it reads any scan data); nothing for a
// Huffman-coded file, before the set-up, or when the meter is in place already. The decoder's
// progress monitor calls it, and so does a decoder before it reads input without the monitor.
void MeterArithmeticScans(j_decompress_ptr cinfo);

}  // namespace vl
