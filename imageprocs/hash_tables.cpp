/*
 * Maps 32-bit keys to 32-bit data by open addressing with linear probing, for a fixed table and
 * one that doubles. Place and Find both start at key mod length and step one slot at a time,
 * wrapping. Place takes the first unoccupied slot and Find stops at one, so entries are only ever
 * added.
 */
#include "imageprocs/hash_tables.h"

#include <cmath>

#include "platform/core/exceptions.h"

namespace vl {

namespace {

uint32_t SlotOf(int32_t key, uint32_t length) { return uint32_t(key) % length; }

// Returns the slot of the first occupied entry with this key, or -1. Stops at the first free slot
// and after one full round.
int64_t Find(const std::vector<THashRecord>& table, int32_t key) {
  const uint32_t n = uint32_t(table.size());
  uint32_t slot = SlotOf(key, n);
  for (uint32_t probes = 0; probes < n; ++probes) {
    const THashRecord& r = table[slot];
    // A free slot ends the run: with no deletion, the key cannot lie further on.
    if (r.occupied != hoOccupied) return -1;
    if (r.key == key) return slot;
    slot = (slot + 1) % n;
  }
  return -1;
}

bool Place(std::vector<THashRecord>& table, int32_t key, int32_t data) {
  const uint32_t n = uint32_t(table.size());
  uint32_t slot = SlotOf(key, n);
  for (uint32_t probes = 0; probes < n; ++probes) {
    THashRecord& r = table[slot];
    if (r.occupied != hoOccupied) {
      r = THashRecord{key, data, hoOccupied};
      return true;
    }
    slot = (slot + 1) % n;
  }
  return false;
}

}  // namespace

// --- TSimpleHash

void TSimpleHash::Insert(int32_t key, int32_t data) {
  if (!Place(FHashTable, key, data)) throw EListError(msg::kHashTableFull);
}

int32_t TSimpleHash::GetIndex(int32_t key) const {
  const int64_t slot = Find(FHashTable, key);
  return slot < 0 ? -1 : FHashTable[size_t(slot)].data;
}

// --- TExpandingHash

void TExpandingHash::Insert(int32_t key, int32_t data) {
  Place(FHashTable, key, data);  // never full: the table grows long before
  ++FCount;
  --FFreeSpace;
  // With 4096 slots the limit is round(3276.8) = 3277, so the 819th insert grows the table to 8192
  // slots with 7373 free.
  if (FFreeSpace <= int32_t(std::nearbyint(FHashLength * 0.8))) Grow();
}

int32_t TExpandingHash::GetIndex(int32_t key) const {
  const int64_t slot = Find(FHashTable, key);
  return slot < 0 ? -1 : FHashTable[size_t(slot)].data;
}

void TExpandingHash::Grow() {
  std::vector<THashRecord> old(size_t(FHashLength) * 2);
  old.swap(FHashTable);
  FFreeSpace += FHashLength;
  FHashLength *= 2;
  // Every entry is placed again, since its slot depends on the new length.
  for (const THashRecord& r : old)
    if (r.occupied == hoOccupied) Place(FHashTable, r.key, r.data);
}

}  // namespace vl
