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

// A new one-dimensional byte array holding a copy of the bytes, or nullptr when memory runs out.
SAFEARRAY* CreateByteArray(std::span<const uint8_t> bytes, int32_t lowerBound = 1);
// A deep copy of a one-dimensional array of plain elements, or nullptr.
SAFEARRAY* CopyArray(const SAFEARRAY* array);
void DestroyArray(SAFEARRAY* array);
// The bytes of a one-dimensional array of one-byte elements; false for any other array.
bool ArrayBytes(const SAFEARRAY* array, std::span<const uint8_t>& bytes);

}  // namespace vl::com
