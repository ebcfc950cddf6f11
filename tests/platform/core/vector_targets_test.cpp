// What the choice of instruction sets must show on every machine, whatever its processor offers
// and however its kernel names the features: a plain target that is always there, wider targets
// that come only with the narrower ones they build on, and a choice a test can narrow. That each
// vector kernel gives the bytes of its plain model on every target the machine runs is the image
// library's own test (tests/imageprocs/vector_targets_test.cpp).
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <vector>

namespace {

// The detection itself, not a choice a test left behind.
class VectorTargetChoice : public testing::Test {
 protected:
  void SetUp() override { hwy::SetSupportedTargetsForTest(0); }
  void TearDown() override { hwy::SetSupportedTargetsForTest(0); }
};

TEST_F(VectorTargetChoice, ThePlainTargetAndTheOneThisProgramWasBuiltForAreAlwaysThere) {
  const int64_t supported = hwy::SupportedTargets();
  EXPECT_TRUE(supported & HWY_SCALAR);
  // The code outside the dispatched kernels is compiled for this target: the program would not
  // have come this far on a processor without it.
  EXPECT_TRUE(supported & HWY_STATIC_TARGET) << hwy::TargetName(HWY_STATIC_TARGET);
  const std::vector<int64_t> usable = hwy::SupportedAndGeneratedTargets();
  ASSERT_FALSE(usable.empty());
  for (int64_t t : usable) EXPECT_TRUE(supported & t) << hwy::TargetName(t);
}

// Each x86 target needs every instruction of the one below it: a processor that runs AVX-512
// runs AVX2, and so on down to SSSE3.
TEST_F(VectorTargetChoice, WiderTargetsComeWithTheNarrowerOnes) {
  const int64_t supported = hwy::SupportedTargets();
  const struct {
    int64_t wider, narrower;
  } chain[] = {{HWY_AVX3_DL, HWY_AVX3}, {HWY_AVX3, HWY_AVX2}, {HWY_AVX2, HWY_SSE4}, {HWY_SSE4, HWY_SSSE3}};
  for (const auto& link : chain) {
    if (supported & link.wider) {
      EXPECT_TRUE(supported & link.narrower) << hwy::TargetName(link.wider) << " without "
                                             << hwy::TargetName(link.narrower);
    }
  }
}

TEST_F(VectorTargetChoice, ATestCanNarrowTheChoiceToAnyTargetTheMachineRuns) {
  for (int64_t t : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(t);
    EXPECT_EQ(hwy::SupportedTargets(), t) << hwy::TargetName(t);
    EXPECT_EQ(hwy::SupportedAndGeneratedTargets(), std::vector<int64_t>{t}) << hwy::TargetName(t);
  }
  hwy::SetSupportedTargetsForTest(HWY_SCALAR);
  EXPECT_EQ(hwy::SupportedTargets(), HWY_SCALAR);
  hwy::SetSupportedTargetsForTest(0);
  EXPECT_TRUE(hwy::SupportedTargets() & HWY_SCALAR);
}

}  // namespace
