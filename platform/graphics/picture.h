// The picture class's table of graphic classes by file extension. A graphic class registers the
// extensions it reads and writes while its library loads, and leaves the table when it unloads;
// a picture finds the class of a file by its extension.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/core/types.h"
#include "platform/graphics/graphic.h"

namespace vl {

// Makes a new, empty graphic of one class.
using TGraphicFactory = std::unique_ptr<TGraphic> (*)();

struct TFileFormat {
  WideString Extension;    // without the dot, as registered
  WideString Description;  // what a file dialog would show
  TGraphicFactory Factory;
};

class TPicture {
 public:
  // A later registration of an extension (in any case) takes the place of an earlier one.
  static void RegisterFileFormat(std::u16string_view extension, std::u16string_view description,
                                 TGraphicFactory factory);
  // Removes every extension of the class.
  static void UnregisterGraphicClass(TGraphicFactory factory);
  // The format of an extension, in any case and without the dot.
  static std::optional<TFileFormat> FileFormat(std::u16string_view extension);
};

}  // namespace vl
