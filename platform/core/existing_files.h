// The check that a file exists, made before every read of a file by name.
#pragma once

#include "platform/core/exceptions.h"
#include "platform/core/types.h"

namespace vl {

namespace msg {
inline constexpr const char16_t* kFileNotFound = u"File not found: ";
}  // namespace msg

// True when the path names an existing entry that is not a folder. Opens nothing.
bool IsExistingFile(const WideString& path);

// Raises E "File not found: " followed by shownName (the path, or the file's name alone, as the
// caller's message has it) unless the path names an existing file.
template <class E>
void RequireExistingFile(const WideString& path, const WideString& shownName) {
  enforce<E>(IsExistingFile(path), msg::kFileNotFound + shownName);
}

}  // namespace vl
