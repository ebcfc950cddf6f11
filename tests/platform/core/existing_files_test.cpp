/*
 * Checks that IsExistingFile is true for a file written into a temporary folder, and false for a
 * missing name, the folder itself and an empty path.
 */
#include "platform/core/existing_files.h"

#include <gtest/gtest.h>

#include "platform/core/strings.h"
#include "tests/support/testing.h"

using namespace vl;

TEST(ExistingFiles, IsExistingFile) {
  vltest::TempDir dir;
  vltest::WriteBytes(dir.file("a.txt"), {1});
  EXPECT_TRUE(IsExistingFile(W(dir.file("a.txt"))));
  EXPECT_FALSE(IsExistingFile(W(dir.file("b.txt"))));
  // The folder exists but is not a file, so the answer is still false.
  EXPECT_FALSE(IsExistingFile(W(dir.path().string())));
  EXPECT_FALSE(IsExistingFile(u""));
}
