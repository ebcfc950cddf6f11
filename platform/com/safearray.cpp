/*
 * Builds and frees one-dimensional SAFEARRAY headers. Each array's data is one of three kinds: a
 * block of its own, a block it took over (from malloc, or mapped and marked kArrayMapped), or
 * bytes it only borrows (kArrayBorrowed). DestroyArray reads those feature bits to choose between
 * free, unmap and leaving the data alone.
 */
#include "platform/com/safearray.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/checked.h"
#include "platform/core/memory.h"

namespace vl::com {

namespace {

SAFEARRAY* NewArray(uint32_t elementSize, uint32_t elements, int32_t lowerBound) {
  uint64_t bytes;
  // The product is computed in 64 bits, and one that would not fit size_t is refused, so the
  // malloc size below is exact.
  if (!checked_mul(elementSize, elements, bytes) || bytes > SIZE_MAX) return nullptr;
  // calloc zeroes features, locks and data, so an array of zero bytes has no block and a null data
  // pointer.
  auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!array) return nullptr;
  array->dims = 1;
  array->elementSize = elementSize;
  array->bounds[0] = {elements, lowerBound};
  if (bytes) {
    array->data = std::malloc(size_t(bytes));
    if (!array->data) {
      std::free(array);
      return nullptr;
    }
  }
  return array;
}

}  // namespace

SAFEARRAY* CreateByteArray(std::span<const uint8_t> bytes, int32_t lowerBound) {
  if (bytes.size() > UINT32_MAX) return nullptr;
  SAFEARRAY* array = NewArray(1, uint32_t(bytes.size()), lowerBound);
  if (array && !bytes.empty()) std::memcpy(array->data, bytes.data(), bytes.size());
  return array;
}

SAFEARRAY* AdoptByteArray(uint8_t* block, size_t size, bool mapped, int32_t lowerBound) {
  if (size > UINT32_MAX || (size && !block)) return nullptr;
  SAFEARRAY* array = NewArray(1, 0, lowerBound);
  if (!array) return nullptr;
  // An empty block is released at once and the array keeps no data, so DestroyArray never gets a
  // block with zero elements.
  if (!size) {
    FreeArrayBlock(block, size, mapped);
    return array;
  }
  if (mapped) array->features = kArrayMapped;
  array->bounds[0].elements = uint32_t(size);
  array->data = block;
  return array;
}

void FreeArrayBlock(uint8_t* block, size_t size, bool mapped) {
  if (mapped)
    UnmapBlock(block, size);
  else
    std::free(block);
}

SAFEARRAY* BorrowByteArray(std::span<const uint8_t> bytes, int32_t lowerBound) {
  if (bytes.size() > UINT32_MAX) return nullptr;
  SAFEARRAY* array = NewArray(1, 0, lowerBound);
  if (!array) return nullptr;
  array->features = kArrayBorrowed;
  array->bounds[0].elements = uint32_t(bytes.size());
  array->data = const_cast<uint8_t*>(bytes.data());
  return array;
}

SAFEARRAY* CopyArray(const SAFEARRAY* source) {
  if (!source || source->dims != 1) return nullptr;
  const SafeArrayBound& b = source->bounds[0];
  SAFEARRAY* array = NewArray(source->elementSize, b.elements, b.lowerBound);
  // The copy gets a malloc block of its own with no feature bits, so a copy of a borrowed or
  // mapped array owns plain memory; NewArray has already checked this product.
  if (array && array->data) std::memcpy(array->data, source->data, size_t(source->elementSize) * b.elements);
  return array;
}

void DestroyArray(SAFEARRAY* array) {
  if (!array) return;
  if (!(array->features & kArrayBorrowed))
    FreeArrayBlock(static_cast<uint8_t*>(array->data), array->bounds[0].elements, array->features & kArrayMapped);
  std::free(array);
}

bool ArrayBytes(const SAFEARRAY* array, std::span<const uint8_t>& bytes) {
  if (!array || array->dims != 1 || array->elementSize != 1) return false;
  const uint32_t count = array->bounds[0].elements;
  // A zero-length array with no data yields an empty span.
  if (count && !array->data) return false;
  bytes = {static_cast<const uint8_t*>(array->data), count};
  return true;
}

}  // namespace vl::com
