#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The feature flags the kernel lists for the first processor (it leaves out what the system does
// not save across task switches); empty where there is no such list.
std::set<std::string> CpuFlags() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    std::set<std::string> flags;
    for (std::string w; words >> w;) flags.insert(w);
    return flags;
  }
  return {};
}

}  // namespace

TEST(VectorTargets, DetectedAsTheKernelListsTheFeatures) {
  if (std::string(VELMORA_EMULATOR).size()) GTEST_SKIP() << "the emulator's processor is not the one listed";
  const std::set<std::string> f = CpuFlags();
  if (f.empty() || !f.count("sse2")) GTEST_SKIP() << "no list of x86 features";
  const auto all = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (!f.count(n)) return false;
    return true;
  };
  const bool ssse3 = all({"sse", "sse2", "pni", "ssse3"});
  const bool sse4 = ssse3 && all({"sse4_1", "sse4_2", "pclmulqdq", "aes"});
  const bool avx2 = sse4 && all({"avx", "avx2", "fma", "f16c", "bmi1", "bmi2", "abm"});
  const bool avx3 = avx2 && all({"avx512f", "avx512dq", "avx512bw", "avx512vl"});
  const bool avx3dl = avx3 && all({"avx512vbmi", "avx512_vbmi2", "vaes", "vpclmulqdq", "avx512_vnni",
                                   "avx512_bitalg", "avx512_vpopcntdq"});
  hwy::SetSupportedTargetsForTest(0);
  const int64_t t = hwy::SupportedTargets();
  EXPECT_TRUE(t & HWY_SCALAR);
  EXPECT_EQ(bool(t & HWY_SSSE3), ssse3);
  EXPECT_EQ(bool(t & HWY_SSE4), sse4);
  EXPECT_EQ(bool(t & HWY_AVX2), avx2);
  EXPECT_EQ(bool(t & HWY_AVX3), avx3);
  EXPECT_EQ(bool(t & HWY_AVX3_DL), avx3dl);
}

TEST(VectorTargets, ATestCanNarrowTheChoice) {
  hwy::SetSupportedTargetsForTest(HWY_SCALAR);
  EXPECT_EQ(hwy::SupportedTargets(), HWY_SCALAR);
  EXPECT_EQ(hwy::SupportedAndGeneratedTargets().size(), 1u);
  hwy::SetSupportedTargetsForTest(0);
  EXPECT_TRUE(hwy::SupportedTargets() & HWY_SCALAR);
}
