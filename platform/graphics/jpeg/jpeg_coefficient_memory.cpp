// The arrays of blocks a multi-scan decode keeps for the whole image, as large blocks of our own.
// The library asks for such arrays (request_virt_barray), has them made once the decode is set up
// (realize_virt_arrays), reaches rows of them (access_virt_barray) and gives them up with the
// image's pool (free_pool) or with itself (self_destruct); these four routines of its memory
// manager are ours for block arrays, the rest stay the library's.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jerror.h>

#include "platform/graphics/jpeg/jpeg_decode_hooks.h"

namespace vl {
namespace {

TJpegDecodeHooks::Coefficients& CoefficientsOf(j_common_ptr cinfo) {
  return reinterpret_cast<TJpegDecodeHooks*>(cinfo->progress)->coefficients;
}

// Stops the library with one of its own errors. Nothing with a destructor may be alive in the
// caller's frame: the error road leaves by a jump.
[[noreturn]] void Fail(j_common_ptr cinfo, int code) {
  cinfo->err->msg_code = code;
  cinfo->err->msg_parm.i[0] = 0;
  (*cinfo->err->error_exit)(cinfo);
  std::abort();  // error_exit does not return
}

jvirt_barray_ptr RequestBlocks(j_common_ptr cinfo, int pool, boolean /*preZero: ours always are*/, JDIMENSION blocksPerRow,
                               JDIMENSION rowCount, JDIMENSION mostRowsAtOnce) {
  // The library keeps its arrays in the image's pool only.
  if (pool != JPOOL_IMAGE) Fail(cinfo, JERR_BAD_POOL_ID);
  TJpegDecodeHooks::BlockArray* array = nullptr;
  try {
    auto& arrays = CoefficientsOf(cinfo).arrays;
    arrays.push_back(std::make_unique<TJpegDecodeHooks::BlockArray>());
    array = arrays.back().get();
  } catch (const std::bad_alloc&) {
  }
  if (!array) Fail(cinfo, JERR_OUT_OF_MEMORY);
  array->blocksPerRow = blocksPerRow;
  array->rowCount = rowCount;
  array->mostRowsAtOnce = mostRowsAtOnce;
  return reinterpret_cast<jvirt_barray_ptr>(array);
}

// Every array, zeroed, at once: the decoder reads every block of the image, and as the library's
// own arrays are held in memory, no more than the memory the decode may take is asked for.
bool MakeArrays(TJpegDecodeHooks::Coefficients& coefficients, uint64_t mostBytes) {
  uint64_t bytes = 0;
  for (const auto& a : coefficients.arrays) bytes += uint64_t(a->blocksPerRow) * a->rowCount * sizeof(JBLOCK);
  if (mostBytes != 0 && bytes > mostBytes) return false;
  for (const auto& a : coefficients.arrays) {
    if (a->blocks) continue;
    const uint64_t size = uint64_t(a->blocksPerRow) * a->rowCount * sizeof(JBLOCK);
    if (size > SIZE_MAX) return false;
    a->blocks.reset(AllocateLargeBlock(size_t(size)));
    if (!a->blocks) return false;
    std::memset(a->blocks.get(), 0, size_t(size));
    a->rows.resize(a->rowCount);
    auto* first = reinterpret_cast<JBLOCKROW>(a->blocks.get());
    for (JDIMENSION y = 0; y < a->rowCount; ++y) a->rows[y] = first + size_t(y) * a->blocksPerRow;
  }
  return true;
}

void RealizeArrays(j_common_ptr cinfo) {
  auto& coefficients = CoefficientsOf(cinfo);
  coefficients.realize(cinfo);  // the library's own, of sample arrays
  bool made = false;
  try {
    made = MakeArrays(coefficients, uint64_t(std::max(cinfo->mem->max_memory_to_use, 0L)));
  } catch (const std::bad_alloc&) {
  }
  // Past the memory the decode may take the library would need a backing store, which it has not.
  if (!made) Fail(cinfo, JERR_NO_BACKING_STORE);
}

JBLOCKARRAY AccessBlocks(j_common_ptr cinfo, jvirt_barray_ptr handle, JDIMENSION firstRow, JDIMENSION rowCount,
                         boolean /*writable*/) {
  auto* array = reinterpret_cast<TJpegDecodeHooks::BlockArray*>(handle);
  if (!array->blocks || firstRow > array->rowCount || rowCount > array->rowCount - firstRow ||
      rowCount > array->mostRowsAtOnce)
    Fail(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  return array->rows.data() + firstRow;
}

void FreePool(j_common_ptr cinfo, int pool) {
  auto& coefficients = CoefficientsOf(cinfo);
  if (pool == JPOOL_IMAGE) coefficients.arrays.clear();
  coefficients.freePool(cinfo, pool);
}

void SelfDestruct(j_common_ptr cinfo) {
  auto& coefficients = CoefficientsOf(cinfo);
  coefficients.arrays.clear();
  coefficients.selfDestruct(cinfo);
}

}  // namespace

void HookDecoder(j_decompress_ptr cinfo, TJpegDecodeHooks& hooks) {
  cinfo->progress = &hooks.progress;
  jpeg_memory_mgr& mem = *cinfo->mem;
  auto& coefficients = hooks.coefficients;
  coefficients.realize = mem.realize_virt_arrays;
  coefficients.freePool = mem.free_pool;
  coefficients.selfDestruct = mem.self_destruct;
  mem.request_virt_barray = RequestBlocks;
  mem.realize_virt_arrays = RealizeArrays;
  mem.access_virt_barray = AccessBlocks;
  mem.free_pool = FreePool;
  mem.self_destruct = SelfDestruct;
}

}  // namespace vl
