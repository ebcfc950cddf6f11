// Text drawn on several threads at once, while another thread adds and removes a font: every
// thread's drawing is the one it makes alone.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/text/font_registry.h"
#include "platform/text/text_out.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

// A few lines in several faces, sizes and angles, as one picture.
TBitmap ThreadedScene(int variant) {
  TBitmap b(160, 80);
  TCanvas& c = b.Canvas();
  const char16_t* faces[] = {u"DejaVu Sans", u"DejaVu Serif", u"DejaVu Sans Mono"};
  for (int i = 0; i < 3; ++i) {
    c.Font().Record.SetFaceName(faces[(variant + i) % 3]);
    c.Font().Record.Height = -(11 + 3 * i + variant);
    c.Font().Record.Quality = uint8_t(i == 1 ? 4 : 0);
    c.Font().Record.Escapement = i == 2 ? 150 : 0;
    TextOut(c, 2, 2 + 24 * i, u"Threads draw alone");
  }
  return b;
}

}  // namespace

// Every test draws with the faces of fonts-dejavu-core, and says so when one is missing.
using TextThreads = vltest::DejaVuTest;

TEST_F(TextThreads, DrawingOnManyThreadsMatchesDrawingAlone) {
  std::vector<TBitmap> alone;
  for (int v = 0; v < 4; ++v) alone.push_back(ThreadedScene(v));
  vltest::TempDir dir;
  const WideString path = W(vltest::RenamedFontFile(dir, "threads-churn.ttf"));
  std::atomic<bool> done{false};
  std::thread churn([&] {
    while (!done) {
      AddFontFile(path);
      RemoveFontFile(path);
    }
  });
  std::vector<std::thread> drawers;
  std::atomic<int> mismatches{0};
  for (int v = 0; v < 4; ++v)
    drawers.emplace_back([&, v] {
      for (int round = 0; round < 5; ++round) {
        const TBitmap b = ThreadedScene(v);
        for (int y = 0; y < b.Height(); ++y)
          for (int x = 0; x < b.Width(); ++x)
            if (b.PixelColor(x, y) != alone[size_t(v)].PixelColor(x, y)) {
              ++mismatches;
              return;
            }
      }
    });
  for (auto& t : drawers) t.join();
  done = true;
  churn.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(AddedFontCount(path), 0);
}
