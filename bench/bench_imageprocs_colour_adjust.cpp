// bench-links: velmora_imageprocs
// Brightness and contrast of a 5000 x 5000 photograph-sized 24-bit image, the colour members a
// script calls most, plus hue/lightness/saturation and inversion for scale.
//
// Also a single-operation mode for bench/compare.sh, which times the same operations through
// other tools: bench_imageprocs_colour_adjust --op OPERATION IN.bmp OUT.bmp, with OPERATION one of
//   brightness:A   brightness with amount A (0-100, 50 unchanged), as the Brightness member
//   contrast:A     contrast with amount A (0-100, 50 unchanged), as the Contrast member
//   copy           read and write only
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_op_mode.h"
#include "imageprocs/colour_adjust.h"
#include "platform/graphics/bitmap.h"

using namespace vl;

namespace {

const TBitmap& Source() {
  static const TBitmap source = [] {
    TBitmap b(5000, 5000, pf24bit);
    for (int y = 0; y < b.Height(); ++y) {
      uint8_t* p = b.ScanLine(y);
      for (int x = 0; x < b.Width(); ++x, p += 3) {
        p[0] = uint8_t(x * 7 + y);
        p[1] = uint8_t(x ^ y);
        p[2] = uint8_t(x + y * 3);
      }
    }
    return b;
  }();
  return source;
}

void Run(benchmark::State& state, TAdjustMethod method, int amount) {
  TBitmap b = Source();
  for (auto _ : state) {
    AdjustColours(b, amount, true, true, true, method, 0, 0, 0, 0, false);
    benchmark::DoNotOptimize(b.Bits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.Stride()) * b.Height());
}

void BM_Brightness(benchmark::State& state) { Run(state, amBright, 75); }
void BM_Contrast(benchmark::State& state) { Run(state, amContrast, 70); }
void BM_ContrastFast(benchmark::State& state) { Run(state, amContrastFast, 70); }

void BM_AdjustHLS(benchmark::State& state) {
  TBitmap b = Source();
  for (auto _ : state) {
    AdjustHLSAll(b, 10, 5, 5);
    benchmark::DoNotOptimize(b.Bits());
  }
}

void BM_Invert(benchmark::State& state) {
  TBitmap b = Source();
  for (auto _ : state) {
    InvertBitmap(b, 0, 0, 0, 0, false);
    benchmark::DoNotOptimize(b.Bits());
  }
}

// The single-operation mode: one operation on one file, as another tool's command line does.
bool ApplyOperation(const std::string& op, TBitmap& b) {
  int amount = 0;
  if (std::sscanf(op.c_str(), "brightness:%d", &amount) == 1) {
    AdjustColours(b, amount, true, true, true, amBright, 0, 0, 0, 0, false);
  } else if (std::sscanf(op.c_str(), "contrast:%d", &amount) == 1) {
    AdjustColours(b, amount, true, true, true, amContrastFast, 0, 0, 0, 0, false);
  } else {
    return false;
  }
  return true;
}

}  // namespace

BENCHMARK(BM_Brightness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contrast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContrastFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjustHLS)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Invert)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return vlbench::BenchMain(argc, argv, ApplyOperation); }
