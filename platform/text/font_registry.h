// Font files a process adds for its own use. They live in one process-wide table, guarded by a
// mutex, that face lookups consult before the fonts of the system; every object of the process
// can draw with them until they are removed. The system's font list never shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/types.h"

namespace vl {

// Adds the faces of a font file and returns how many it holds; 0 (nothing added) when the file
// is missing or no font file. Adding a file again counts one more addition of it.
int AddFontFile(const WideString& path);
// Takes back one addition of the file; its faces go when no addition is left. False when the
// file was not added (or all its additions were taken back already).
bool RemoveFontFile(const WideString& path);
// How many additions of the file stand.
int AddedFontCount(const WideString& path);

// One face of an added file, as face lookups see it.
struct TAddedFace {
  std::string path;  // as the system takes it
  int index = 0;     // of the face within the file
  std::vector<WideString> families;
  int weight = 400;
  bool italic = false;
  // Which addition of the file this is: a file taken back and added again (perhaps changed on
  // disk in between) comes back under a new number, so that faces opened from the old one are
  // never taken for it.
  uint64_t serial = 0;
};

// The added face of a family (any case) closest to the weight and slant asked for.
std::optional<TAddedFace> FindAddedFace(std::u16string_view family, int weight, bool italic);
// Changes whenever a face is added or removed, so that caches of lookups know to start again.
uint64_t AddedFontsGeneration();

}  // namespace vl
