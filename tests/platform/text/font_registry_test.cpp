// Fonts a process adds for itself: counted additions, lookups before the system's fonts, and the
// system's list that never shows them.
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"
#include "platform/text/font_registry.h"
#include "platform/text/text_out.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

// Tests tell faces apart by the width this returns: a fixed sample measured at an em of 20 pixels,
// where DejaVu Serif and DejaVu Sans differ (asserted below).
int WidthIn(const WideString& face, const std::u16string& text = u"Registry sample text") {
  TLogFont f;
  f.Height = -20;
  f.SetFaceName(face);
  return TextExtent(f, text).Width;
}

}  // namespace

TEST(AddedFonts, AnAddedFileDrawsUntilItsLastAdditionIsTakenBack) {
  REQUIRE_FONTS();
  vltest::TempDir dir;
  const WideString path = W(vltest::RenamedFontFile(dir));
  const WideString family = W(vltest::kRenamedFamily);
  const int serif = WidthIn(u"DejaVu Serif"), sans = WidthIn(u"DejaVu Sans");
  ASSERT_NE(serif, sans);
  EXPECT_EQ(WidthIn(family), sans);  // unknown so far: the default face

  EXPECT_EQ(AddFontFile(path), 1);
  EXPECT_EQ(WidthIn(family), serif);
  // A second addition of the same file still returns 1, but the count of additions for the path
  // rises to 2, so two removals are needed.
  EXPECT_EQ(AddFontFile(path), 1);
  EXPECT_EQ(AddedFontCount(path), 2);
  // Added fonts stay with the process: the installed list from FontFamilies must not show the
  // renamed family, even with two additions standing.
  const std::vector<WideString> installed = FontFamilies();
  EXPECT_EQ(std::find(installed.begin(), installed.end(), family), installed.end());

  EXPECT_TRUE(RemoveFontFile(path));
  EXPECT_EQ(WidthIn(family), serif);  // one addition still stands
  EXPECT_TRUE(RemoveFontFile(path));
  // After both removals the count is zero and the family falls back to the default face; a third
  // removal returns false because nothing is left.
  EXPECT_EQ(AddedFontCount(path), 0);
  EXPECT_EQ(WidthIn(family), sans);
  EXPECT_FALSE(RemoveFontFile(path));
}

TEST(AddedFonts, AFontAddedOnOneThreadDrawsOnAnother) {
  REQUIRE_FONTS();
  vltest::TempDir dir;
  const WideString path = W(vltest::RenamedFontFile(dir, "threads.ttf"));
  const WideString family = W(vltest::kRenamedFamily);
  int before = 0, after = 0;
  // Each lookup runs on a fresh thread and sees the registry as it stands then: the default face
  // before the addition, the added serif file after it.
  std::thread([&] { before = WidthIn(family); }).join();
  ASSERT_EQ(AddFontFile(path), 1);
  std::thread([&] { after = WidthIn(family); }).join();
  EXPECT_TRUE(RemoveFontFile(path));
  EXPECT_EQ(before, WidthIn(u"DejaVu Sans"));
  EXPECT_EQ(after, WidthIn(u"DejaVu Serif"));
}

TEST(AddedFonts, FilesThatAreNoFontsAddNothing) {
  REQUIRE_FONTS();
  vltest::TempDir dir;
  const std::string text = dir.file("notes.ttf");
  vltest::WriteBytes(text, vltest::BytesOf("not a font at all"));
  WideString withNul = W(vltest::DejaVuFile("DejaVuSans.ttf"));
  // A real font path with a NUL inserted at index 5 is expected, like a non-font file, a missing
  // file and an empty path, to add nothing and to be refused on removal.
  withNul.insert(withNul.begin() + 5, u'\0');
  for (const WideString& path : {W(text), W(dir.file("missing.ttf")), WideString(), withNul}) {
    EXPECT_EQ(AddFontFile(path), 0);
    EXPECT_EQ(AddedFontCount(path), 0);
    EXPECT_FALSE(RemoveFontFile(path));
  }
}

TEST(AddedFonts, TheClosestStyleOfAnAddedFamilyIsChosen) {
  REQUIRE_FONTS("DejaVuSansMono-Oblique.ttf");
  // Three DejaVu Sans Mono files under their own family name: the lookups pick by weight and slant.
  const WideString regular = W(vltest::DejaVuFile("DejaVuSansMono.ttf"));
  const WideString bold = W(vltest::DejaVuFile("DejaVuSansMono-Bold.ttf"));
  const WideString oblique = W(vltest::DejaVuFile("DejaVuSansMono-Oblique.ttf"));
  for (const WideString& p : {regular, bold, oblique}) ASSERT_EQ(AddFontFile(p), 1);
  // Family names match in any case; weight 800 picks the Bold file and a slant picks the Oblique
  // one.
  const auto plain = FindAddedFace(u"dejavu sans mono", 400, false);
  const auto heavy = FindAddedFace(u"DejaVu Sans Mono", 800, false);
  const auto slanted = FindAddedFace(u"DejaVu Sans Mono", 400, true);
  // The files are removed before the ASSERT so that no addition outlives the test; the faces found
  // keep their paths, and after removal the lookup finds nothing.
  for (const WideString& p : {regular, bold, oblique}) EXPECT_TRUE(RemoveFontFile(p));
  ASSERT_TRUE(plain && heavy && slanted);
  EXPECT_EQ(plain->path, vltest::DejaVuFile("DejaVuSansMono.ttf"));
  EXPECT_EQ(heavy->path, vltest::DejaVuFile("DejaVuSansMono-Bold.ttf"));
  EXPECT_EQ(slanted->path, vltest::DejaVuFile("DejaVuSansMono-Oblique.ttf"));
  EXPECT_FALSE(FindAddedFace(u"DejaVu Sans Mono", 400, false));
}
