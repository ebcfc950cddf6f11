// bench-links: velmora_imageprocs
// Octree reduction to 256 and 16 colours and greyscale conversion of a 5000 x 5000 24-bit
// photo-like image.
//
// Also a single-operation mode for bench/compare.sh, which times the same operations through
// other tools: bench_imageprocs_colour --op OPERATION IN.bmp OUT.bmp, with OPERATION one of
//   octree256   reduce to 8 bits with an octree palette of 256 colours
//   octree16    reduce to 4 bits with an octree palette of 16 colours
//   grey        convert to 8-bit greyscale
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "imageprocs/colour_depth.h"
#include "imageprocs/quantize.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace {

using namespace vl;

// Smooth colour fields of several scales with grain on top: many distinct colours, as in a photo.
const TBitmap& Photo() {
  static const TBitmap photo = [] {
    constexpr int kSide = 5000;
    TBitmap b(kSide, kSide, pf24bit);
    uint32_t seed = 4242;
    for (int y = 0; y < kSide; ++y) {
      uint8_t* p = b.ScanLine(y);
      for (int x = 0; x < kSide; ++x, p += 3) {
        seed = seed * 1664525 + 1013904223;
        const int grain = int(seed >> 28) - 8;
        const double u = x / 5000.0, v = y / 5000.0;
        const double r = 128 + 90 * std::sin(7 * u + 3 * v) + 30 * std::sin(41 * u * v + 2);
        const double g = 128 + 80 * std::cos(5 * v - 2 * u) + 35 * std::sin(29 * u + 1);
        const double bl = 110 + 70 * std::sin(11 * (u + v)) + 40 * std::cos(37 * v);
        auto clamp = [](double c) { return uint8_t(c < 0 ? 0 : c > 255 ? 255 : c); };
        p[0] = clamp(bl + grain);
        p[1] = clamp(g + grain);
        p[2] = clamp(r + grain);
      }
    }
    return b;
  }();
  return photo;
}

void BM_ReduceColours(benchmark::State& state) {
  const TBitmap& source = Photo();
  const TPixelFormat pf = TPixelFormat(state.range(0));
  for (auto _ : state) {
    TBitmap dest;
    ReduceColours(source, dest, pf);
    benchmark::DoNotOptimize(dest.Bits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(source.Width()) * source.Height());
}
BENCHMARK(BM_ReduceColours)->Arg(pf8bit)->Arg(pf4bit)->Unit(benchmark::kMillisecond);

void BM_OctreeOnly(benchmark::State& state) {
  const TBitmap& source = Photo();
  for (auto _ : state) {
    TColorQuantizer q(256, 8);
    q.ProcessImage(source);
    TRGBQuadArray table{};
    q.GetColorTable(table);
    benchmark::DoNotOptimize(table);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(source.Width()) * source.Height());
}
BENCHMARK(BM_OctreeOnly)->Unit(benchmark::kMillisecond);

void BM_ConvertToGreyscale(benchmark::State& state) {
  const TBitmap& source = Photo();
  for (auto _ : state) {
    TBitmap dest;
    ConvertToGreyscale(source, dest);
    benchmark::DoNotOptimize(dest.Bits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(source.Width()) * source.Height());
}
BENCHMARK(BM_ConvertToGreyscale)->Unit(benchmark::kMillisecond);

// One operation on a file, for side-by-side timing with other tools.
int RunOnce(const std::string& op, const std::string& in, const std::string& out) {
  try {
    TBitmap source;
    source.LoadFromFile(W(in));
    if (source.PixelFormat() != pf24bit) source.SetPixelFormat(pf24bit);
    TBitmap dest;
    if (op == "octree256")
      ReduceColours(source, dest, pf8bit);
    else if (op == "octree16")
      ReduceColours(source, dest, pf4bit);
    else if (op == "grey")
      ConvertToGreyscale(source, dest);
    else {
      std::fprintf(stderr, "unknown operation %s\n", op.c_str());
      return 2;
    }
    dest.SaveToFile(W(out));
    return 0;
  } catch (const vl::Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--op") == 0) return RunOnce(argv[2], argv[3], argv[4]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
