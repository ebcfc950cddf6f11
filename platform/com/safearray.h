// Arrays that cross the object interfaces. The component passes binary data as one-dimensional
// arrays of unsigned bytes; it makes them with the lower bound 1 and accepts any lower bound.
#pragma once

#include <cstdint>
#include <span>

namespace vl::com {

struct SafeArrayBound {
  uint32_t elements;
  int32_t lowerBound;
};

struct SAFEARRAY {
  uint16_t dims;
  uint16_t features;
  uint32_t elementSize;
  uint32_t locks;
  void* data;
  SafeArrayBound bounds[1];
};

// The array's data belongs to someone else: destroying the array leaves it alone.
inline constexpr uint16_t kArrayBorrowed = 0x0002;
// The array's data is a block mapped from the system (platform/core/memory.h), unmapped with it.
inline constexpr uint16_t kArrayMapped = 0x4000;

// A new one-dimensional byte array holding a copy of the bytes, or nullptr when memory runs out.
SAFEARRAY* CreateByteArray(std::span<const uint8_t> bytes, int32_t lowerBound = 1);
// A byte array over a block of malloc, or a mapped block, that it takes over (and frees), without
// a copy; nullptr, with the block still the caller's, when the array cannot be made.
SAFEARRAY* AdoptByteArray(uint8_t* block, size_t size, bool mapped, int32_t lowerBound = 1);
// Frees a block as an array that took it over would.
void FreeArrayBlock(uint8_t* block, size_t size, bool mapped);
// A byte array that reads the bytes where they are, for a call that ends before they go; a copy
// of it (CopyArray) holds bytes of its own.
SAFEARRAY* BorrowByteArray(std::span<const uint8_t> bytes, int32_t lowerBound = 0);
// A deep copy of a one-dimensional array of plain elements, or nullptr.
SAFEARRAY* CopyArray(const SAFEARRAY* array);
void DestroyArray(SAFEARRAY* array);
// The bytes of a one-dimensional array of one-byte elements; false for any other array.
bool ArrayBytes(const SAFEARRAY* array, std::span<const uint8_t>& bytes);

}  // namespace vl::com
