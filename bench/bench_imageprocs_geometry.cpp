// bench-links: velmora_imageprocs
// Resampling, rotation and sharpening of a 5000 x 5000 24-bit image.
//
// Also a single-operation mode for bench/compare.sh, which times the same operations through
// other tools: bench_imageprocs_geometry --op OPERATION IN.bmp OUT.bmp, with OPERATION one of
//   resample:K:WxH   resample with kernel K (0-6) to W x H
//   rotate:A         rotate by A degrees (bilinear, white background)
//   sharpen:N        sharpen the whole image with amount N
//   copy             read and write only
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/bench_op_mode.h"
#include "imageprocs/convolution.h"
#include "imageprocs/resample.h"
#include "imageprocs/rotate.h"
#include "platform/graphics/bitmap.h"

using namespace vl;

namespace {

// A photo-like 24-bit image: smooth gradients with grain and a few hard edges.
const TBitmap& Photo() {
  static const TBitmap photo = [] {
    TBitmap b(5000, 5000, pf24bit);
    uint32_t state = 12345;
    for (int y = 0; y < b.Height(); ++y) {
      uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < b.Width(); ++x) {
        state = state * 1103515245u + 12345u;
        const int grain = int((state >> 16) & 15) - 8;
        const bool box = (x / 625 + y / 625) % 3 == 0;
        row[3 * x] = uint8_t(std::clamp((x * 255) / 5000 + grain + (box ? 60 : 0), 0, 255));
        row[3 * x + 1] = uint8_t(std::clamp((y * 255) / 5000 + grain, 0, 255));
        row[3 * x + 2] = uint8_t(std::clamp(((x + y) * 255) / 10000 - grain + (box ? -40 : 0), 0, 255));
      }
    }
    return b;
  }();
  return photo;
}

void BM_Resample(benchmark::State& state) {
  const TResampleKernel& k = ResampleKernels[size_t(state.range(0))];
  TBitmap source = Photo();
  for (auto _ : state) {
    TBitmap out = Resampled(source, 4500, 4500, k.Filter, k.Width);
    benchmark::DoNotOptimize(out.Bits());
  }
  state.SetLabel(k.Name);
}
BENCHMARK(BM_Resample)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_Rotate90(benchmark::State& state) {
  TBitmap b = Photo();
  for (auto _ : state) {
    RotateBitmap(b, 90, false, clWhite);
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(BM_Rotate90)->Unit(benchmark::kMillisecond);

void BM_Rotate30(benchmark::State& state) {
  const TBitmap& source = Photo();
  const bool bilinear = state.range(0) != 0;
  for (auto _ : state) {
    TBitmap out;
    RotateBitmapAnyAngle(30, source, out, clWhite, bilinear);
    benchmark::DoNotOptimize(out.Bits());
  }
  state.SetLabel(bilinear ? "bilinear" : "nearest");
}
BENCHMARK(BM_Rotate30)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Sharpen(benchmark::State& state) {
  TBitmap b = Photo();
  for (auto _ : state) benchmark::DoNotOptimize(SharpenBitmap(5, b, 0, 0, 0, 0, false));
}
BENCHMARK(BM_Sharpen)->Unit(benchmark::kMillisecond);

void BM_Blur(benchmark::State& state) {
  TBitmap b = Photo();
  for (auto _ : state) benchmark::DoNotOptimize(BlurBitmap(5, b, 0, 0, 0, 0, false));
}
BENCHMARK(BM_Blur)->Unit(benchmark::kMillisecond);

// The single-operation mode: one operation on one file, as another tool's command line does.
bool ApplyOperation(const std::string& op, TBitmap& b) {
  int k = 0, w = 0, h = 0, amount = 0;
  float angle = 0;
  if (std::sscanf(op.c_str(), "resample:%d:%dx%d", &k, &w, &h) == 3 && k >= 0 && k < 7) {
    b = Resampled(b, w, h, ResampleKernels[size_t(k)].Filter, ResampleKernels[size_t(k)].Width);
  } else if (std::sscanf(op.c_str(), "rotate:%f", &angle) == 1) {
    RotateBitmap(b, angle, true, clWhite);
  } else if (std::sscanf(op.c_str(), "sharpen:%d", &amount) == 1) {
    SharpenBitmap(amount, b, 0, 0, 0, 0, false);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) { return vlbench::BenchMain(argc, argv, ApplyOperation); }
