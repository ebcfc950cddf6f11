// The colour tables of a GIF image: look-ups, one global table for all frames, the depth of the
// frames and copies between the global and the local tables.
#include <algorithm>
#include <array>
#include <numeric>

#include "codecs/gif/gif_image.h"
#include "codecs/messages.h"
#include "imageprocs/colour_depth.h"
#include "imageprocs/hash_tables.h"
#include "platform/core/exceptions.h"

namespace vl {

namespace {

// How often each index occurs in the bitmap's pixels.
std::array<uint64_t, 256> CountIndices(const TBitmap& bitmap) {
  std::array<uint64_t, 256> counts{};
  const TPixelFormat pf = bitmap.PixelFormat();
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    if (pf == pf8bit) {
      for (int x = 0; x < bitmap.Width(); ++x) ++counts[row[x]];
    } else {
      for (int x = 0; x < bitmap.Width(); ++x) ++counts[size_t(GetPixelIndex(row, x, pf))];
    }
  }
  return counts;
}

uint32_t SquaredDistance(TColor a, TColor b) {
  const int dr = int(GetRValue(a)) - GetRValue(b);
  const int dg = int(GetGValue(a)) - GetGValue(b);
  const int db = int(GetBValue(a)) - GetBValue(b);
  return uint32_t(dr * dr + dg * dg + db * db);
}

// The first index of the table's first `entries` entries holding the colour, or -1.
int IndexIn(const TColourMap& table, int entries, TColor colour) {
  for (int i = 0; i < entries; ++i)
    if (table[size_t(i)] == colour) return i;
  return -1;
}

// The bitmap with new pixel indices (index i becomes map[i]) in another indexed format and with
// a new palette.
TBitmap Remapped(const TBitmap& source, const std::array<uint8_t, 256>& map, TPixelFormat pf, const TColourMap& table) {
  const int width = source.Width();
  const int height = source.Height();
  CheckBitmapSize(width, height, pf);
  TBitmapBuilder builder(width, height, pf);
  builder.Clear();
  for (int i = 0; i < PaletteSizeOf(pf); ++i) builder.Palette()[size_t(i)] = ColorToQuad(table[size_t(i)]);
  const TPixelFormat from = source.PixelFormat();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = source.ScanLine(y);
    uint8_t* out = builder.Row(y);
    for (int x = 0; x < width; ++x) SetPixelIndex(out, x, pf, map[size_t(GetPixelIndex(in, x, from))]);
  }
  return builder.Take();
}

}  // namespace

int TvlGIFImage::ColourIndex(TColor colour, int frameIndex) const {
  CheckFrameIndex(frameIndex);
  const TGIFFrame& frame = Frame(frameIndex);
  return IndexIn(FrameTable(frame), SizeFieldEntries(FrameTableSizeField(frame)), colour);
}

int TvlGIFImage::FindUnusedColour(int frameIndex) {
  CheckFrameIndex(frameIndex);
  const TBitmap& bitmap = Frame(frameIndex).Bitmap();
  const auto counts = CountIndices(bitmap);
  const int highest = std::max(PaletteSizeOf(bitmap.PixelFormat()), 1) - 1;
  for (int i = 0; i <= highest; ++i)
    if (counts[size_t(i)] == 0) return i;
  return -1;
}

int TvlGIFImage::ColourCount(uint8_t colourIndex, int frameIndex) {
  CheckFrameIndex(frameIndex);
  const TBitmap& bitmap = Frame(frameIndex).Bitmap();
  const TPixelFormat pf = bitmap.PixelFormat();
  enforce<EInvalidGraphic>(!(pf == pf1bit && colourIndex > 1) && !(pf == pf4bit && colourIndex > 15),
                           msg::kGifColourIndexOutOfRange);
  return int(CountIndices(bitmap)[colourIndex]);
}

// One global table of the most used colours. Pixels of a frame's transparent index do not count
// (they are not seen). With a transparent frame, every frame becomes transparent at one index TI
// of colour TC: the least used colour's place when the table is full, else a colour no pixel
// shows. Every frame is then redrawn in the new table at the depth of the deepest frame, so an
// index of the new table always fits; visible pixels keep their colour where the table has it,
// else take its nearest colour, never TI.
void TvlGIFImage::OptimiseColourTables() {
  if (Count() == 0 || NoLCTs()) return;
  TPixelFormat deepest = pf1bit;
  for (int i = 0; i < Count(); ++i) {
    const TPixelFormat pf = Frame(i).Bitmap().PixelFormat();
    if (IsIndexed(pf) && BitsPerPixel(pf) > BitsPerPixel(deepest)) deepest = pf;
  }
  const int capacity = PaletteSizeOf(deepest);

  // Use counts of every colour over all frames; the hash finds a colour's place in the list.
  TExpandingHash places;
  std::vector<TColor> colours;
  std::vector<uint64_t> uses;
  bool anyTransparent = false;
  for (int f = 0; f < Count(); ++f) {
    TGIFFrame& frame = Frame(f);
    const TColourMap& table = FrameTable(frame);
    const int indices = PaletteSizeOf(frame.Bitmap().PixelFormat());
    const auto counts = CountIndices(frame.Bitmap());
    for (int i = 0; i < indices; ++i) {
      const TColor colour = table[size_t(i)] & 0xFFFFFF;
      int32_t place = places.GetIndex(int32_t(colour));
      if (place < 0) {
        place = int32_t(colours.size());
        places.Insert(int32_t(colour), place);
        colours.push_back(colour);
        uses.push_back(0);
      }
      if (frame.IsTransparent && i == frame.TransColour) continue;
      uses[size_t(place)] += counts[size_t(i)];
    }
    anyTransparent |= frame.IsTransparent;
  }

  // The most used colours in order of use (the earlier colour first on a tie).
  std::vector<size_t> order(colours.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return uses[a] > uses[b]; });
  TColourMap newTable;
  newTable.fill(0xFFFFFFFF);
  int entries = 0;
  for (size_t place : order) {
    if (uses[place] == 0 || entries == capacity) break;
    newTable[size_t(entries++)] = colours[place];
  }

  int transIndex = -1;
  if (anyTransparent) {
    if (entries == capacity) {
      transIndex = capacity - 1;  // the least used colour gives up its place
    } else {
      TColor candidate = 0xFFFFFF;
      while (IndexIn(newTable, entries, candidate) >= 0) --candidate;
      transIndex = entries;
      newTable[size_t(transIndex)] = candidate;
    }
  }
  // Visible pixels match the chosen colours before the transparent place.
  const int searched = transIndex >= 0 ? transIndex : entries;

  for (int f = 0; f < Count(); ++f) {
    TGIFFrame& frame = Frame(f);
    const TColourMap& table = FrameTable(frame);
    std::array<uint8_t, 256> map{};
    for (int i = 0; i < PaletteSizeOf(frame.Bitmap().PixelFormat()); ++i) {
      if (frame.IsTransparent && i == frame.TransColour) {
        map[size_t(i)] = uint8_t(transIndex);
        continue;
      }
      const TColor colour = table[size_t(i)] & 0xFFFFFF;
      int index = IndexIn(newTable, searched, colour);
      if (index < 0) {
        uint32_t best = UINT32_MAX;
        for (int k = 0; k < searched; ++k) {
          const uint32_t d = SquaredDistance(colour, newTable[size_t(k)]);
          if (d < best) {
            best = d;
            index = k;
          }
        }
      }
      map[size_t(i)] = uint8_t(std::max(index, 0));
    }
    frame.Bitmap() = Remapped(frame.Bitmap(), map, deepest, newTable);
    frame.HasLCT = false;
    if (anyTransparent) {
      frame.IsTransparent = true;
      frame.TransColour = uint8_t(transIndex);
    }
  }
  FGlobalColourTable = newTable;
  FGCTSize = SizeFieldOf(DepthOf(deepest));
  FHasGCT = true;
}

void TvlGIFImage::SetGIFColourDepth(TGIFColourDepth value) {
  const TPixelFormat target = PixelFormatOf(value);
  const bool keepBackground = FHasGCT && BackgroundColour != 0;
  const TColor background = keepBackground ? FGlobalColourTable[BackgroundColour] : 0;
  if (value == FGIFColourDepth) return;
  FGIFColourDepth = value;
  for (int i = 0; i < Count(); ++i) {
    TGIFFrame& frame = Frame(i);
    const TColor transColour = GetTransTColour(i);
    frame.GIFColourDepth = value;
    const TBitmap copy(frame.Bitmap());
    TBitmap converted;
    if (BitsPerPixel(target) < BitsPerPixel(copy.PixelFormat())) {
      ReduceColours(copy, converted, target);
    } else {
      ConvertKeepPalette(copy, converted, target);
    }
    frame.Bitmap() = std::move(converted);
    GetColourMap(frame.Bitmap(), frame.LocalColourTable);
    frame.HasLCT = true;
    frame.LCTSize = MapSize();
    frame.CodeSize = MapSize();
    if (frame.IsTransparent) {
      int index = ColourIndex(transColour, i);
      TColor nearest = 0;
      if (index < 0 && FindNearestColour(transColour, nearest, frame.LocalColourTable, frame.LCTSize) <= 3)
        index = ColourIndex(nearest, i);
      frame.IsTransparent = index >= 0;
      frame.TransColour = uint8_t(std::max(index, 0));
    }
  }
  if (keepBackground && Count() > 0) {
    TColor nearest = 0;
    FindNearestColour(background, nearest, FGlobalColourTable, MapSize());
    BackgroundColour = uint8_t(std::max(IndexIn(FGlobalColourTable, SizeFieldEntries(MapSize()), nearest), 0));
  }
  if (FHasGCT) FGCTSize = MapSize();
}

void TvlGIFImage::CopyGCTToLCT(int index) {
  CheckFrameIndex(index);
  enforce<EInvalidGraphic>(FHasGCT, msg::kGifNoGlobalColourTable);
  TGIFFrame& frame = Frame(index);
  if (frame.IsTransparent) {
    const TColor colour = FrameTable(frame)[frame.TransColour];
    const int found = IndexIn(FGlobalColourTable, SizeFieldEntries(FGCTSize), colour);
    frame.IsTransparent = found >= 0;
    if (found >= 0) frame.TransColour = uint8_t(found);
  }
  frame.HasLCT = true;
  frame.LCTSize = FGCTSize;
  frame.LocalColourTable = FGlobalColourTable;
  SetColourMapKeepColours(frame.Bitmap(), FGlobalColourTable, FGCTSize);
}

void TvlGIFImage::CopyLCTToGCT(int index) {
  CheckFrameIndex(index);
  TGIFFrame& source = Frame(index);
  enforce<EInvalidGraphic>(source.HasLCT, msg::kGifNoLocalColourTable);
  source.HasLCT = false;
  FGCTSize = source.LCTSize;
  FHasGCT = true;
  const TColourMap former = FGlobalColourTable;
  FGlobalColourTable = source.LocalColourTable;
  for (int i = 0; i < Count(); ++i) {
    TGIFFrame& frame = Frame(i);
    if (frame.HasLCT) continue;
    SetColourMapKeepColours(frame.Bitmap(), FGlobalColourTable, FGCTSize);
    if (i == index || !frame.IsTransparent) continue;
    const int found = IndexIn(FGlobalColourTable, SizeFieldEntries(FGCTSize), former[frame.TransColour]);
    frame.IsTransparent = found >= 0;
    if (found >= 0) frame.TransColour = uint8_t(found);
  }
}

void TvlGIFImage::CopyLCTToLCT(int toIndex, int fromIndex) {
  CheckFrameIndex(toIndex);
  CheckFrameIndex(fromIndex);
  const TGIFFrame& from = Frame(fromIndex);
  enforce<EInvalidGraphic>(from.HasLCT, msg::kGifNoLocalColourTable);
  if (toIndex == fromIndex) return;
  TGIFFrame& to = Frame(toIndex);
  const TColor colour = to.IsTransparent ? FrameTable(to)[to.TransColour] : 0;
  to.HasLCT = true;
  to.LocalColourTable = from.LocalColourTable;
  to.LCTSize = from.LCTSize;
  SetColourMapKeepColours(to.Bitmap(), to.LocalColourTable, to.LCTSize);
  if (to.IsTransparent) {
    const int found = IndexIn(to.LocalColourTable, SizeFieldEntries(to.LCTSize), colour);
    to.IsTransparent = found >= 0;
    if (found >= 0) to.TransColour = uint8_t(found);
  }
}

}  // namespace vl
