/*
 * Keeps one list of file formats for the whole program, each an extension, a description and a
 * factory, behind a mutex so that registering, unregistering and looking up may run on different
 * threads. Extensions are compared after LowerCase, so a new registration replaces one that
 * differs only in case, and FileFormat returns a copy of the match.
 */
#include "platform/graphics/picture.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/core/strings.h"

namespace vl {
namespace {

struct FormatTable {
  std::mutex lock;
  std::vector<TFileFormat> formats;
};

// A function-local static is built on its first call, so a registration made while other statics
// initialise still finds the table ready.
FormatTable& Formats() {
  static FormatTable table;
  return table;
}

}  // namespace

void TPicture::RegisterFileFormat(std::u16string_view extension, std::u16string_view description,
                                  TGraphicFactory factory) {
  FormatTable& t = Formats();
  const std::lock_guard<std::mutex> hold(t.lock);
  const WideString key = LowerCase(extension);
  std::erase_if(t.formats, [&](const TFileFormat& f) { return LowerCase(f.Extension) == key; });
  t.formats.push_back({WideString(extension), WideString(description), factory});
}

void TPicture::UnregisterGraphicClass(TGraphicFactory factory) {
  FormatTable& t = Formats();
  const std::lock_guard<std::mutex> hold(t.lock);
  std::erase_if(t.formats, [&](const TFileFormat& f) { return f.Factory == factory; });
}

std::optional<TFileFormat> TPicture::FileFormat(std::u16string_view extension) {
  FormatTable& t = Formats();
  const std::lock_guard<std::mutex> hold(t.lock);
  const WideString key = LowerCase(extension);
  for (const TFileFormat& f : t.formats)
    if (LowerCase(f.Extension) == key) return f;
  return std::nullopt;
}

}  // namespace vl
