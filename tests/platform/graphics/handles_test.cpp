/*
 * Tests the handle registry that bitmaps and palettes are moved into: registering returns a
 * handle, taking it back with the matching kind returns the very same object and removes the
 * entry, and deleting reports whether the handle was still there. A second test registers bitmaps
 * from four threads at once and checks that no handle repeats.
 */
#include "platform/graphics/handles.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/core/exceptions.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_messages.h"

using namespace vl;

TEST(Handles, AnObjectChangesOwnerThroughItsHandleOnce) {
  // Counts are compared with this starting value, since the registry is shared by the whole test
  // process.
  const size_t before = HandleCount();
  auto bitmap = std::make_unique<TBitmap>(3, 2, pf8bit);
  const TBitmap* address = bitmap.get();
  const THandle hb = RegisterBitmap(std::move(bitmap));
  const THandle hp = RegisterPalette(std::make_unique<TPaletteObject>(TPaletteObject{{RGBQuad(1, 2, 3)}}));
  EXPECT_GT(hb, 0);
  EXPECT_LT(hp, THandle(INT32_MAX));
  EXPECT_NE(hb, hp);
  EXPECT_EQ(HandleCount(), before + 2);

  // A handle of the other kind, an unknown one and a handle already taken all fail cleanly.
  for (THandle wrong : {hp, THandle(0), THandle(-5), hb + hp + 1000}) {
    try {
      TakeBitmap(wrong);
      ADD_FAILURE() << wrong;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), msg::kInvalidHandle);
    }
  }
  auto back = TakeBitmap(hb);
  // The same address shows ownership moved in and back out without a copy.
  EXPECT_EQ(back.get(), address);
  // The first take removed the entry, so taking the same handle again throws.
  EXPECT_THROW(TakeBitmap(hb), EInvalidGraphic);
  EXPECT_EQ(TakePalette(hp)->Entries[0], RGBQuad(1, 2, 3));
  EXPECT_EQ(HandleCount(), before);

  // A palette with no entries is refused at registration.
  EXPECT_THROW(RegisterPalette(std::make_unique<TPaletteObject>()), EInvalidGraphic);
  const THandle hd = RegisterBitmap(std::make_unique<TBitmap>());
  EXPECT_TRUE(DeleteHandle(hd));
  // Deleting reports true only while the handle exists.
  EXPECT_FALSE(DeleteHandle(hd));
}

TEST(Handles, ThreadsGetDistinctHandles) {
  std::vector<std::set<THandle>> seen(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&seen, t] {
      for (int i = 0; i < 200; ++i) seen[t].insert(RegisterBitmap(std::make_unique<TBitmap>()));
    });
  for (auto& th : threads) th.join();
  std::set<THandle> all;
  for (const auto& s : seen) all.insert(s.begin(), s.end());
  // 4 threads times 200 registrations gives 800, and any repeated handle would make the set
  // smaller.
  EXPECT_EQ(all.size(), 800u);
  // Each handle is deleted, so none of them stay registered after the test.
  for (THandle h : all) EXPECT_TRUE(DeleteHandle(h));
}
