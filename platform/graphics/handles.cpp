/*
 * Keeps bitmaps and palettes in one table behind a single mutex, each under an integer key.
 * Register gives out the next number from a counter that only rises, so a freed number never
 * returns. Take checks that the entry holds the kind asked for before moving the object out and
 * erasing it. DeleteHandle erases an entry of either kind.
 */
#include "platform/graphics/handles.h"

#include <mutex>
#include <unordered_map>
#include <variant>

#include "platform/core/exceptions.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_messages.h"

namespace vl {

namespace {

using Entry = std::variant<std::unique_ptr<TBitmap>, std::unique_ptr<TPaletteObject>>;

struct Table {
  std::mutex lock;
  std::unordered_map<THandle, Entry> entries;
  THandle next = 1;
};

Table& TheTable() {
  // Never destroyed: handles may be dropped by other static objects during exit.
  static Table* table = new Table;
  return *table;
}

THandle Register(Entry entry) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  // Once next reaches INT32_MAX, every later Register raises, and the counter stays there.
  enforce<EInvalidGraphic>(t.next < INT32_MAX, msg::kOutOfHandles);
  const THandle h = t.next++;
  t.entries.emplace(h, std::move(entry));
  return h;
}

template <class T>
std::unique_ptr<T> Take(THandle handle) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.entries.find(handle);
  // On a handle of the other kind, the entry is left in the table and its handle stays valid.
  enforce<EInvalidGraphic>(it != t.entries.end() && std::holds_alternative<std::unique_ptr<T>>(it->second),
                           msg::kInvalidHandle);
  std::unique_ptr<T> object = std::move(std::get<std::unique_ptr<T>>(it->second));
  t.entries.erase(it);
  return object;
}

}  // namespace

THandle RegisterBitmap(std::unique_ptr<TBitmap> bitmap) {
  enforce<EInvalidGraphic>(bitmap != nullptr, msg::kInvalidHandle);
  return Register(std::move(bitmap));
}

THandle RegisterPalette(std::unique_ptr<TPaletteObject> palette) {
  enforce<EInvalidGraphic>(palette && !palette->Entries.empty() && palette->Entries.size() <= 256,
                           msg::kInvalidPalette);
  return Register(std::move(palette));
}

std::unique_ptr<TBitmap> TakeBitmap(THandle handle) { return Take<TBitmap>(handle); }
std::unique_ptr<TPaletteObject> TakePalette(THandle handle) { return Take<TPaletteObject>(handle); }

bool DeleteHandle(THandle handle) {
  // Declared outside the locked block, so the object's destructor runs only after the guard has
  // released the mutex; a destructor that used the table would otherwise lock the mutex again.
  Entry doomed;
  {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.entries.find(handle);
    if (it == t.entries.end()) return false;
    doomed = std::move(it->second);
    t.entries.erase(it);
  }
  return true;  // the object is freed here, outside the lock
}

size_t HandleCount() {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.entries.size();
}

}  // namespace vl
