// The list of installed families beside fc-list's: every family name of each font, once, sorted
// without regard to case.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/core/strings.h"
#include "platform/text/text_out.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

// The names of an fc-list line of families: separated by commas, a backslash escaping the
// character after it.
std::vector<std::string> FcListFamilies(const std::string& line) {
  std::vector<std::string> names(1);
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      names.back() += line[++i];
    } else if (line[i] == ',') {
      names.emplace_back();
    } else {
      names.back() += line[i];
    }
  }
  return names;
}

}  // namespace

TEST(InteropFontFamilies, SameFamiliesAsFcList) {
  REQUIRE_FONTS("DejaVuSansCondensed.ttf", "DejaVuSans-ExtraLight.ttf", "DejaVuSerifCondensed.ttf");
  REQUIRE_TOOL("fc-list");
  const auto listed = vltest::Run("fc-list : family", false);
  ASSERT_EQ(listed.status, 0);
  std::set<WideString> theirs;  // by upper case
  std::istringstream lines(listed.output);
  std::string line;
  while (std::getline(lines, line))
    for (const std::string& name : FcListFamilies(line))
      if (!name.empty()) theirs.insert(UpperCase(W(name)));

  const std::vector<WideString> ours = FontFamilies();
  std::set<WideString> mine;
  for (const WideString& name : ours) mine.insert(UpperCase(name));
  EXPECT_EQ(mine, theirs);
  EXPECT_EQ(mine.size(), ours.size());  // each once
  EXPECT_TRUE(std::is_sorted(ours.begin(), ours.end(),
                             [](const WideString& a, const WideString& b) { return UpperCase(a) < UpperCase(b); }));
  for (const char16_t* name : {u"DejaVu Sans", u"DejaVu Sans Condensed", u"DejaVu Sans Light", u"DejaVu Serif Condensed"})
    EXPECT_NE(std::find(ours.begin(), ours.end(), name), ours.end()) << U8(name);
}
