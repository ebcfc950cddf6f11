// The list of installed families beside fc-list's: each font's first family name, once, sorted
// without regard to case.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/core/strings.h"
#include "platform/text/text_out.h"
#include "tests/support/testing.h"

using namespace vl;

TEST(InteropFontFamilies, SameFamiliesAsFcList) {
  REQUIRE_TOOL("fc-list");
  const auto listed = vltest::Run("fc-list --format '%{family[0]}\\n'", false);
  ASSERT_EQ(listed.status, 0);
  std::set<WideString> theirs;  // by upper case
  std::istringstream lines(listed.output);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty()) theirs.insert(UpperCase(W(line)));

  const std::vector<WideString> ours = FontFamilies();
  std::set<WideString> mine;
  for (const WideString& name : ours) mine.insert(UpperCase(name));
  EXPECT_EQ(mine, theirs);
  EXPECT_EQ(mine.size(), ours.size());  // each once
  EXPECT_TRUE(std::is_sorted(ours.begin(), ours.end(),
                             [](const WideString& a, const WideString& b) { return UpperCase(a) < UpperCase(b); }));
  EXPECT_NE(std::find(ours.begin(), ours.end(), u"DejaVu Sans"), ours.end());
}
