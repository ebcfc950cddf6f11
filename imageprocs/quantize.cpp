/*
 * Builds the octree of TColorQuantizer from a bitmap's pixels and reads a palette back from it.
 * ProcessImage checks the sides, then ForEachRun passes each run of equal colours to AddPixels.
 * AddPixels counts left-out pixels apart, inserts the rest through InsertColor, and folds with
 * ReduceOctree until the leaf count is back within FMaxColors. NewNode and FreeNode share one node
 * store of blocks plus a free list, and NewNode also threads inner nodes onto the reducible list
 * of their level, which ReduceOctree pops. GetColorTable then walks the leaves with CollectColors.
 */
#include "imageprocs/quantize.h"

#include <string_view>

#include "imageprocs/messages.h"
#include "platform/core/exceptions.h"
#include "platform/core/numbers.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

constexpr size_t kNodesPerBlock = 512;
constexpr int kMaxSideProcessed = 1 << 20;

// The platform's assertion text with the file and line that raised it. The compilers' built-ins
// rather than std::source_location, which the clang of the fuzz build lacks.
[[noreturn]] void RaiseAssertion(const char* fileName = __builtin_FILE(), int line = __builtin_LINE()) {
  std::string_view file = fileName;
  // Keeps only the file name: "a/b/quantize.cpp" gives "quantize.cpp", and a name without a slash
  // stays whole.
  if (const size_t slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  throw EAssertionFailed(WideString(msg::kAssertionFailure) + u" (" + Utf8ToWide(std::string(file)) + u", line " +
                         IntToStr(line) + u")");
}

// Calls add(colour, count) for each run of equal colours (0x00RRGGBB), bottom row first and left
// to right, runs reaching from one row into the next.
template <class ColourAt, class Add>
void ForEachRun(const TBitmap& bitmap, ColourAt colourAt, Add add) {
  const int w = bitmap.Width();
  // A run of 0 means no colour is pending yet, so the first pixel starts a run even when its
  // colour is 0.
  uint32_t pending = 0;
  uint64_t run = 0;
  for (int y = bitmap.Height() - 1; y >= 0; --y) {
    const uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const uint32_t colour = colourAt(row, x);
      if (run && colour == pending) {
        ++run;
        continue;
      }
      if (run) add(pending, run);
      pending = colour;
      run = 1;
    }
  }
  // The last run is flushed here, after the top row; every earlier run was flushed when a
  // different colour followed it.
  if (run) add(pending, run);
}

}  // namespace

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits) : FMaxColors(maxColors), FColorBits(colorBits) {
  // More than 8 bits would index past the reducible lists; a table holds at most 256 colours.
  if (colorBits < 1 || colorBits > 8 || maxColors < 1 || maxColors > 256) RaiseAssertion();
}

TColorQuantizer::~TColorQuantizer() = default;

TOctreeNode* TColorQuantizer::NewNode(int level) {
  TOctreeNode* node;
  // Freed nodes are reused before any block grows; a new block is added only when the last one is
  // full or there is none.
  if (freeNodes_) {
    node = freeNodes_;
    freeNodes_ = node->Next;
  } else {
    if (blocks_.empty() || usedInBlock_ == kNodesPerBlock) {
      blocks_.push_back(std::make_unique<TOctreeNode[]>(kNodesPerBlock));
      usedInBlock_ = 0;
    }
    node = &blocks_.back()[usedInBlock_++];
  }
  *node = TOctreeNode{};
  // The node was reset just above, so a reused node brings no children, sums or list link. A node
  // at level FColorBits is a leaf; a shallower one goes to the head of its level's reducible list,
  // so ReduceOctree folds the newest node first.
  node->IsLeaf = level == FColorBits;
  if (node->IsLeaf) {
    ++FLeafCount;
  } else {
    node->Next = FReducibleNodes[level];
    FReducibleNodes[level] = node;
  }
  return node;
}

void TColorQuantizer::FreeNode(TOctreeNode* node) {
  for (TOctreeNode* child : node->Child)
    if (child) FreeNode(child);
  node->Next = freeNodes_;
  freeNodes_ = node;
}

void TColorQuantizer::InsertColor(uint8_t red, uint8_t green, uint8_t blue, uint64_t count) {
  TOctreeNode** ref = &FTree;
  for (int level = 0;; ++level) {
    if (!*ref) *ref = NewNode(level);
    TOctreeNode* node = *ref;
    if (node->IsLeaf) {
      node->PixelCount += count;
      node->RedSum += red * count;
      node->GreenSum += green * count;
      node->BlueSum += blue * count;
      return;
    }
    const int shift = 7 - level;
    // The child index comes from bit 7 - level of each component, red highest: at level 0, red
    // 200, green 100 and blue 130 give bits 1, 0, 1, so index 5.
    const int index = ((red >> shift) & 1) << 2 | ((green >> shift) & 1) << 1 | ((blue >> shift) & 1);
    ref = &node->Child[index];
  }
}

bool TColorQuantizer::ReduceOctree() {
  int level = FColorBits - 1;
  while (level > 0 && !FReducibleNodes[level]) --level;
  TOctreeNode* node = FReducibleNodes[level];
  // Only a tree folded down to its root has nothing left to fold; it holds one leaf.
  if (!node) return false;
  FReducibleNodes[level] = node->Next;
  int children = 0;
  for (TOctreeNode*& child : node->Child) {
    if (!child) continue;
    node->PixelCount += child->PixelCount;
    node->RedSum += child->RedSum;
    node->GreenSum += child->GreenSum;
    node->BlueSum += child->BlueSum;
    FreeNode(child);
    child = nullptr;
    ++children;
  }
  node->IsLeaf = true;
  node->Next = nullptr;
  // The children become one leaf: folding a node with three children lowers the count by 2.
  FLeafCount -= children - 1;
  return true;
}

void TColorQuantizer::AddPixels(uint32_t colour, uint64_t count) {
  if (colour == leaveOut_) {
    leftOutPixels_ += count;
    return;
  }
  InsertColor(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), count);
  // The loop ends when the count fits or when ReduceOctree finds nothing left to fold.
  while (FLeafCount > FMaxColors && ReduceOctree()) {
  }
}

void TColorQuantizer::ProcessRGBRows(const TBitmap& bitmap) {
  ForEachRun(bitmap, [](const uint8_t* row, int x) {
    const uint8_t* p = row + size_t(x) * 3;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }, [this](uint32_t colour, uint64_t count) { AddPixels(colour, count); });
}

void TColorQuantizer::ProcessPalettedRows(const TBitmap& bitmap) {
  // Each pixel as the 24-bit colour of its palette entry.
  uint32_t colours[256];
  for (size_t i = 0; i < bitmap.Palette().size(); ++i) {
    const TRGBQuad& q = bitmap.Palette()[i];
    colours[i] = uint32_t(q.Red) << 16 | uint32_t(q.Green) << 8 | q.Blue;
  }
  const TPixelFormat pf = bitmap.PixelFormat();
  ForEachRun(bitmap, [&](const uint8_t* row, int x) { return colours[GetPixelIndex(row, x, pf)]; },
             [this](uint32_t colour, uint64_t count) { AddPixels(colour, count); });
}

bool TColorQuantizer::ProcessImage(const TBitmap& bitmap) {
  // The check comes before any pixel is added, so a bitmap that is too large leaves the tree
  // unchanged.
  if (bitmap.Width() >= kMaxSideProcessed || bitmap.Height() >= kMaxSideProcessed) RaiseAssertion();
  switch (bitmap.PixelFormat()) {
    case pf1bit:
    case pf4bit:
    case pf8bit:
      ProcessPalettedRows(bitmap);
      break;
    case pf24bit:
      ProcessRGBRows(bitmap);
      break;
    default:
      break;
  }
  return true;
}

void TColorQuantizer::CollectColors(const TOctreeNode* node, TRGBQuadArray& table, int& index) const {
  if (node->IsLeaf) {
    // Leaves beyond the table's last entry are not written.
    if (index >= int(table.size())) return;
    const double n = double(node->PixelCount);
    table[index++] = RGBQuad(uint8_t(Round(double(node->RedSum) / n)), uint8_t(Round(double(node->GreenSum) / n)),
                             uint8_t(Round(double(node->BlueSum) / n)));
    return;
  }
  for (const TOctreeNode* child : node->Child)
    if (child) CollectColors(child, table, index);
}

void TColorQuantizer::GetColorTable(TRGBQuadArray& table) const {
  int index = 0;
  // A quantiser with no pixels added writes nothing and leaves the table as it was.
  if (FTree) CollectColors(FTree, table, index);
}

}  // namespace vl
