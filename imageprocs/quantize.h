// Octree colour quantisation: chooses a palette of at most MaxColors colours for an image.
//
// Every pixel colour goes into a tree whose level L splits the colour cube by bit 7 - L of red,
// green and blue; leaves sit at level ColorBits. Whenever the tree holds more leaves than
// MaxColors, the inner node of the deepest level that still has one, the one of that level
// created last, is folded into a leaf. The palette is the average colour of each leaf, in tree
// order (by the top bits of red, then green, then blue).
//
// Pixels are added bottom row first, left to right: the order decides which nodes are folded, so
// it is part of the result.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imageprocs/palettes.h"
#include "platform/graphics/bitmap.h"

namespace vl {

struct TOctreeNode;

// Eight node references: a node's children, or the quantiser's reducible lists by level.
using TReducibleNodes = std::array<TOctreeNode*, 8>;

struct TOctreeNode {
  bool IsLeaf = false;
  // Wide enough that one leaf may collect every pixel of the largest image.
  uint64_t PixelCount = 0;
  uint64_t RedSum = 0;
  uint64_t GreenSum = 0;
  uint64_t BlueSum = 0;
  // The next node in the reducible list of the same level (not owned).
  TOctreeNode* Next = nullptr;
  // The children, owned by the quantiser's node store.
  TReducibleNodes Child{};
};

class TColorQuantizer {
 public:
  // MaxColors 1 to 256 and ColorBits 1 to 8; anything else raises EAssertionFailed.
  TColorQuantizer(int maxColors, int colorBits);
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  // Adds every pixel of a 1-, 4-, 8- or 24-bit bitmap; other formats add nothing. A side of
  // 2^20 pixels or more raises EAssertionFailed before anything is added. The result carries
  // nothing and is always true.
  bool ProcessImage(const TBitmap& bitmap);

  // Pixels of this colour (0x00RRGGBB) are passed over by ProcessImage and only counted: a colour
  // that must keep an entry of its own (a transparent colour) then takes no leaf from the others.
  void LeaveOut(uint32_t colour) { leaveOut_ = colour; }
  uint64_t LeftOutPixels() const { return leftOutPixels_; }

  // Writes the leaf colours into the table from entry 0 on, each component the leaf's average
  // rounded (halves to even); entries past ColorCount() are not touched.
  void GetColorTable(TRGBQuadArray& table) const;

  int ColorCount() const { return FLeafCount; }

 private:
  TOctreeNode* NewNode(int level);
  void FreeNode(TOctreeNode* node);
  // Adds `count` pixels of one colour; equal neighbours are added at once, which is the same as
  // adding them one by one: after the first, the path ends at an existing leaf.
  void InsertColor(uint8_t red, uint8_t green, uint8_t blue, uint64_t count);
  // Inserts, then folds while there are more leaves than MaxColors.
  void AddPixels(uint32_t colour, uint64_t count);
  bool ReduceOctree();
  void CollectColors(const TOctreeNode* node, TRGBQuadArray& table, int& index) const;
  void ProcessPalettedRows(const TBitmap& bitmap);
  void ProcessRGBRows(const TBitmap& bitmap);

  TOctreeNode* FTree = nullptr;
  int FLeafCount = 0;
  TReducibleNodes FReducibleNodes{};
  int FMaxColors;
  int FColorBits;
  // A value no colour has (colours have a zero top byte) while nothing is left out.
  uint32_t leaveOut_ = 0xFFFFFFFF;
  uint64_t leftOutPixels_ = 0;

  // Nodes come from blocks that live as long as the quantiser; freed nodes wait on a list for
  // reuse, so folding and regrowing the tree allocates nothing per pixel.
  std::vector<std::unique_ptr<TOctreeNode[]>> blocks_;
  size_t usedInBlock_ = 0;
  TOctreeNode* freeNodes_ = nullptr;
};

}  // namespace vl
