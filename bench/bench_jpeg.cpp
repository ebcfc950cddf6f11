// bench-links: velmora_codecs
// JPEG decode and encode of a 5000 x 5000 photo-like image built in memory (accurate and fast
// decoding, quality 90 baseline and progressive), the whole save with metadata and thumbnail,
// and the metadata walk of a file read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codecs/jpeg/vl_jpeg.h"
#include "platform/graphics/jpeg/jpeg_codec.h"

namespace {

constexpr int kSide = 5000;

// Gradients with texture, so the entropy coder has work like a photo gives it.
const vl::TBitmap& Picture() {
  static const vl::TBitmap picture = [] {
    vl::TBitmap b(kSide, kSide, vl::pf24bit);
    uint32_t seed = 12345;
    for (int y = 0; y < kSide; ++y) {
      uint8_t* p = b.ScanLine(y);
      for (int x = 0; x < kSide; ++x, p += 3) {
        seed = seed * 1103515245u + 12345u;
        const int grain = int(seed >> 28) - 8;
        p[0] = uint8_t(std::clamp(x * 255 / kSide + grain, 0, 255));
        p[1] = uint8_t(std::clamp(y * 255 / kSide + grain, 0, 255));
        p[2] = uint8_t(std::clamp(((x / 40) ^ (y / 40)) * 9 + grain, 0, 255));
      }
    }
    return b;
  }();
  return picture;
}

const std::vector<uint8_t>& PictureFile() {
  static const std::vector<uint8_t> file = vl::EncodeJPEG(Picture(), vl::TJPEGEncodeOptions{90, false, false});
  return file;
}

void BM_DecodeJpeg(benchmark::State& state) {
  vl::TJPEGDecodeOptions options;
  options.Fast = state.range(0) != 0;
  PictureFile();  // made before the timing starts
  for (auto _ : state) benchmark::DoNotOptimize(vl::DecodeJPEG(PictureFile(), options));
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_DecodeJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EncodeJpeg(benchmark::State& state) {
  const vl::TJPEGEncodeOptions options{90, false, state.range(0) != 0};
  Picture();
  for (auto _ : state) benchmark::DoNotOptimize(vl::EncodeJPEG(Picture(), options));
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_EncodeJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What WriteFile does for a JPEG: encode the borrowed image, add IPTC, EXIF with a new thumbnail
// and XMP, patch the density.
void BM_SaveWithMetadata(benchmark::State& state) {
  Picture();
  for (auto _ : state) {
    vl::TvlJpeg jpeg;
    jpeg.AssignBorrowed(Picture());
    jpeg.XDPI = jpeg.YDPI = 300;
    jpeg.FileInfo.HasFileInfo = true;
    jpeg.FileInfo.Headline = u"Headline";
    jpeg.Exif.SetValue(u"Artist", u"Artist");
    jpeg.XMP.IPTCTitle = u"Title";
    jpeg.KeepThumbnail = true;
    vl::TMemoryStream out;
    jpeg.SaveToStream(out);
    benchmark::DoNotOptimize(out.Size());
  }
}
BENCHMARK(BM_SaveWithMetadata)->Unit(benchmark::kMillisecond);

// Reading a file: the header and the segment walk, no pixels.
void BM_ReadHeaderAndMetadata(benchmark::State& state) {
  vl::TvlJpeg maker;
  maker.AssignBorrowed(Picture());
  maker.Exif.SetValue(u"Artist", u"Artist");
  maker.XMP.IPTCTitle = u"Title";
  vl::TMemoryStream file;
  maker.SaveToStream(file);
  for (auto _ : state) {
    vl::TvlJpeg jpeg;
    file.SetPosition(0);
    jpeg.LoadFromStream(file);
    benchmark::DoNotOptimize(jpeg.ApproxCompression());
  }
}
BENCHMARK(BM_ReadHeaderAndMetadata)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
