// A page inserted into a file that tiffcp made, whose chain of directories we then make loop back:
// the file is refused at every position, before anything is written, as it is when the page is
// appended; the same file without the loop takes the page at every position, as libtiff reads it.
#include <gtest/gtest.h>

#include <filesystem>

#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_messages.h"
#include "tests/documents/tiff/tiff_testing.h"

using namespace vl;
using vltest::Quote;

// Helpers under a name of their own: test files of a folder are compiled together.
namespace chainloop {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The offsets of a little-endian file's directories, walked by hand from its header, and the
// place of each one's next-directory field.
struct Chain {
  std::vector<uint32_t> ifds, nextFields;
};
Chain Walk(const std::vector<uint8_t>& b) {
  Chain c;
  for (uint32_t ifd = Le32(b, 4); ifd != 0 && c.ifds.size() < 10;) {
    c.ifds.push_back(ifd);
    const uint32_t n = uint32_t(b[ifd]) | uint32_t(b[ifd + 1]) << 8;
    c.nextFields.push_back(ifd + 2 + 12 * n);
    ifd = Le32(b, c.nextFields.back());
  }
  return c;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace chainloop

TEST(InteropTiffList, InsertingIntoAChainThatLoopsBackIsRefusedAtEveryPosition) {
  using namespace chainloop;
  REQUIRE_TOOL("tiffcp");
  REQUIRE_TOOL("tiffinfo");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  std::string pages;
  for (const char* colour : {"red", "green", "blue"}) {
    const std::string page = dir.file(std::string(colour) + ".tif");
    ASSERT_EQ(vltest::Run("convert -size 6x4 xc:" + std::string(colour) + " " + Quote(page)).status, 0);
    pages += Quote(page) + " ";
  }
  const std::string made = dir.file("three.tif");
  ASSERT_EQ(vltest::Run("tiffcp " + pages + Quote(made)).status, 0);
  const std::vector<uint8_t> sound = vltest::ReadBytes(made);
  ASSERT_EQ(sound[0], 'I');
  const Chain chain = Walk(sound);
  ASSERT_EQ(chain.ifds.size(), 3u);

  TTIFImage page;
  page.Assign(TBitmap(5, 2, pf24bit));
  // The last directory pointing back at the first, and at the second.
  for (const size_t back : {size_t(0), size_t(1)}) {
    std::vector<uint8_t> looped = sound;
    Put32(looped, chain.nextFields[2], chain.ifds[back]);
    const std::string path = dir.file("looped.tif");
    vltest::WriteBytes(path, looped);
    for (const int32_t position : {1, 2, 3, 4, 9, 0, -1}) {
      SCOPED_TRACE(testing::Message() << "loop back to " << back + 1 << ", page " << position);
      try {
        InsertTIFPage(W(path), u"", position, page);
        ADD_FAILURE() << "inserted";
      } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), tiffmsg::kSourceCorrupt);
      }
      EXPECT_EQ(vltest::ReadBytes(path), looped);
      try {
        InsertTIFPage(W(path), W(dir.file("elsewhere.tif")), position, page);
        ADD_FAILURE() << "inserted";
      } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), tiffmsg::kSourceCorrupt);
      }
      EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere.tif")));
    }
  }

  // Without the loop the page goes where it is asked, as libtiff reads the result.
  for (const int32_t position : {1, 2, 3, 4, 0}) {
    SCOPED_TRACE(testing::Message() << "page " << position);
    const std::string out = dir.file("out.tif");
    InsertTIFPage(W(made), W(out), position, page);
    EXPECT_EQ(vltest::ReadBytes(made), sound);
    const std::string widths = vltest::Run("tiffinfo " + Quote(out) + " 2>&1 | grep -o 'Width: [0-9]*'", false).output;
    const int at = position == 0 ? 4 : position;
    std::string expected;
    for (int p = 1; p <= 4; ++p) expected += p == at ? "Width: 5\n" : "Width: 6\n";
    EXPECT_EQ(widths, expected);
  }
}
