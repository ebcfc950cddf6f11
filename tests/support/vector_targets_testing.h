// The tests of vector kernels run once for each instruction set that this machine runs and the
// build carries: while a test of a fixture derived from VectorTargetTest runs, the dispatch points
// at its target (instantiate it with the targets and TargetNameOf).
#pragma once

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <string>

namespace vltest {

class VectorTargetTest : public testing::TestWithParam<int64_t> {
 protected:
  void SetUp() override { hwy::SetSupportedTargetsForTest(GetParam()); }
  void TearDown() override { hwy::SetSupportedTargetsForTest(0); }
};

inline std::string TargetNameOf(const testing::TestParamInfo<int64_t>& info) { return hwy::TargetName(info.param); }

}  // namespace vltest
