// bench-links: velmora_graphics
// BMP read and write of a 5000 x 5000 24-bit image built in memory, and the bitmap work that
// later routines lean on: a change to the halftone palette and a halftone shrink.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/bmp/bmp.h"
#include "platform/graphics/stretch.h"

namespace {

constexpr int kSide = 5000;

// A photo-like gradient with some texture, so neither compression nor colour caches flatter us.
const vl::TBitmap& Picture() {
  static const vl::TBitmap picture = [] {
    vl::TBitmap b(kSide, kSide, vl::pf24bit);
    for (int y = 0; y < kSide; ++y) {
      uint8_t* p = b.ScanLine(y);
      for (int x = 0; x < kSide; ++x, p += 3) {
        p[0] = uint8_t(x * 255 / kSide);
        p[1] = uint8_t(y * 255 / kSide);
        p[2] = uint8_t((x ^ y) * 7);
      }
    }
    return b;
  }();
  return picture;
}

const std::vector<uint8_t>& PictureFile() {
  static const std::vector<uint8_t> file = vl::EncodeBMP(Picture());
  return file;
}

void BM_WriteBmp24(benchmark::State& state) {
  const vl::TBitmap& b = Picture();
  for (auto _ : state) benchmark::DoNotOptimize(vl::EncodeBMP(b));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PictureFile().size()));
}
BENCHMARK(BM_WriteBmp24)->Unit(benchmark::kMillisecond);

void BM_ReadBmp24(benchmark::State& state) {
  const auto& file = PictureFile();
  for (auto _ : state) {
    vl::TBitmap b;
    vl::DecodeBMP(file, b);
    benchmark::DoNotOptimize(b.Bits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ReadBmp24)->Unit(benchmark::kMillisecond);

void BM_ConvertToHalftone8(benchmark::State& state) {
  for (auto _ : state) {
    vl::TBitmap b(Picture());
    b.SetPixelFormat(vl::pf8bit);
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(BM_ConvertToHalftone8)->Unit(benchmark::kMillisecond);

void BM_HalftoneShrinkToThird(benchmark::State& state) {
  const vl::TBitmap& src = Picture();
  vl::TBitmap dest(kSide / 3, kSide / 3, vl::pf24bit);
  for (auto _ : state) {
    vl::HalftoneStretch(dest, vl::Rect(0, 0, dest.Width(), dest.Height()), src, vl::Rect(0, 0, kSide, kSide));
    benchmark::DoNotOptimize(dest.Bits());
  }
}
BENCHMARK(BM_HalftoneShrinkToThird)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
