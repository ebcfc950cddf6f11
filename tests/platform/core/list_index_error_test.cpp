// The one text every list gives for an index outside it, raised as the class each list names.
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"

using namespace vl;

namespace {

TEST(ListIndexError, TextAndClassOfEachList) {
  EXPECT_EQ(ListIndexErrorText(-1), u"List index out of bounds (-1)");
  EXPECT_EQ(ListIndexErrorText(2147483648LL), u"List index out of bounds (2147483648)");
  try {
    RaiseListIndexError(7);
    FAIL();
  } catch (const EStringListError&) {
    FAIL() << "a list's error is not a string list's";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (7)");
  }
  try {
    RaiseListIndexError<EStringListError>(0);
    FAIL();
  } catch (const EListError&) {
    FAIL() << "a string list's error is not a list's";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (0)");
  }
}

}  // namespace
