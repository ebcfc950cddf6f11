// Field type sizes as TIFF 6.0 (types 1 to 12), the IFD type of its technical notes and BigTIFF
// (types 16 to 18) give them.
#include "metadata/tiff_tags.h"

#include <gtest/gtest.h>

TEST(TiffTags, FieldTypeSizes) {
  using vl::tiff::ElementSize;
  using vl::tiff::TypeSize;
  struct Case {
    uint16_t type;
    uint32_t classic, bigTiff, element;
  } cases[] = {
      {1, 1, 1, 1},  {2, 1, 1, 1},  {3, 2, 2, 2},  {4, 4, 4, 4},  {5, 8, 8, 4},  {6, 1, 1, 1},
      {7, 1, 1, 1},  {8, 2, 2, 2},  {9, 4, 4, 4},  {10, 8, 8, 4}, {11, 4, 4, 4}, {12, 8, 8, 8},
      {13, 4, 4, 4}, {16, 0, 8, 0}, {17, 0, 8, 0}, {18, 0, 8, 0}, {0, 0, 0, 0},  {14, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypeSize(c.type), c.classic) << c.type;
    EXPECT_EQ(TypeSize(c.type, true), c.bigTiff) << c.type;
    EXPECT_EQ(ElementSize(c.type), c.element) << c.type;
  }
}
