/*
 * Answers the check through FileExists, which also turns folders away.
 */
#include "platform/core/existing_files.h"

#include "platform/core/files.h"

namespace vl {

bool IsExistingFile(const WideString& path) { return FileExists(path); }

}  // namespace vl
