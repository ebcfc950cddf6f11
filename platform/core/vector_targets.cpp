// The part of Highway's runtime that its dynamic dispatch needs: which instruction sets this
// processor runs, and the one chosen for the kernels. Highway's shared library holds the same,
// but it also times the processor's clock while it is being loaded, which costs every process
// several milliseconds before it has done anything; the kernels are header code and need only
// these three functions.
#include <hwy/targets.h>

#include <atomic>
#include <cstdint>

#if HWY_ARCH_X86
#include <cpuid.h>
#endif

namespace hwy {

namespace {

#if HWY_ARCH_X86

bool Bit(uint32_t word, int bit) { return (word >> bit) & 1; }

// The instruction sets whose every instruction the processor runs and the system saves
// across task switches, with the groups of features the kernels of each are compiled for.
int64_t DetectTargets() {
  int64_t targets = HWY_SCALAR | HWY_EMU128;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0, &a, &b, &c, &d)) return targets;
  const unsigned maxLeaf = a;
  __get_cpuid(1, &a, &b, &c, &d);
  const bool sse = Bit(d, 25) && Bit(d, 26) && Bit(c, 0);
  const bool ssse3 = sse && Bit(c, 9);
  const bool sse4 = ssse3 && Bit(c, 19) && Bit(c, 20) && Bit(c, 1) && Bit(c, 25);  // SSE4.1, 4.2, CLMUL, AES
  const bool avxBase = Bit(c, 28) && Bit(c, 12) && Bit(c, 29);                     // AVX, FMA, F16C
  const bool osSaves = Bit(c, 27);
  unsigned b7 = 0, c7 = 0;
  if (maxLeaf >= 7) {
    unsigned a7 = 0, d7 = 0;
    __cpuid_count(7, 0, a7, b7, c7, d7);
  }
  unsigned ea = 0, eb = 0, ec = 0, ed = 0;
  const bool lzcnt = __get_cpuid(0x80000001u, &ea, &eb, &ec, &ed) && Bit(ec, 5);
  const bool avx2 = sse4 && avxBase && lzcnt && Bit(b7, 5) && Bit(b7, 3) && Bit(b7, 8);  // AVX2, BMI, BMI2
  const bool avx3 = avx2 && Bit(b7, 16) && Bit(b7, 17) && Bit(b7, 30) && Bit(b7, 31);   // F, DQ, BW, VL
  // VBMI, VBMI2, VAES, VPCLMULQDQ, VNNI, BITALG, VPOPCNTDQ
  const bool avx3dl = avx3 && Bit(c7, 1) && Bit(c7, 6) && Bit(c7, 9) && Bit(c7, 10) && Bit(c7, 11) &&
                      Bit(c7, 12) && Bit(c7, 14);
  if (ssse3) targets |= HWY_SSSE3;
  if (sse4) targets |= HWY_SSE4;
  if (avx2) targets |= HWY_AVX2;
  if (avx3) targets |= HWY_AVX3;
  if (avx3dl) targets |= HWY_AVX3_DL;
  // Registers the system does not save across task switches must not be used.
  uint32_t xcr0 = 0;
  if (osSaves) {
    uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
  }
  if (!osSaves || !Bit(xcr0, 1)) targets &= ~(HWY_SSSE3 | HWY_SSE4 | HWY_AVX2 | HWY_AVX3 | HWY_AVX3_DL);
  if (!osSaves || !Bit(xcr0, 2)) targets &= ~(HWY_AVX2 | HWY_AVX3 | HWY_AVX3_DL);
  if (!osSaves || (xcr0 & 0xE0) != 0xE0) targets &= ~(HWY_AVX3 | HWY_AVX3_DL);
  return targets;
}

#else

int64_t DetectTargets() { return HWY_STATIC_TARGET; }

#endif

int64_t Detected() {
  static const int64_t targets = DetectTargets();
  return targets;
}

std::atomic<int64_t> targetsForTest{0};

}  // namespace

int64_t SupportedTargets() {
  const int64_t forTest = targetsForTest.load();
  return forTest != 0 ? forTest : Detected();
}

void SetSupportedTargetsForTest(int64_t targets) {
  targetsForTest.store(targets);
  GetChosenTarget().Update(SupportedTargets());
}

ChosenTarget& GetChosenTarget() {
  static ChosenTarget chosen;
  return chosen;
}

}  // namespace hwy
