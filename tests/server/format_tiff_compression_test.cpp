// The TIFF compression codes the object writes for a CompressionType, and reads back as one.
#include <gtest/gtest.h>

#include "server/format_codecs.h"

namespace vl::server {
namespace {

TEST(TiffCompression, BothWays) {
  const std::pair<TOleEnum, uint16_t> written[] = {{ctNone, 1},     {ctPackbits, 32773}, {ctGroup4, 4}, {ctGroup3, 4},
                                                   {ctLZW, 32773}, {5, 1},              {-1, 1}};
  for (const auto& [type, code] : written) EXPECT_EQ(TiffCompressionFor(type), code) << type;
  const std::pair<uint16_t, TOleEnum> read[] = {{1, ctNone},     {2, ctNone},         {3, ctGroup3}, {4, ctGroup4},
                                                {5, ctLZW},      {32773, ctPackbits}, {8, ctNone},   {32946, ctNone}};
  for (const auto& [code, type] : read) EXPECT_EQ(CompressionTypeOfTiff(code), type) << code;
}

}  // namespace
}  // namespace vl::server
