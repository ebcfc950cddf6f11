// The one line an error the script does not catch leaves on standard error, where a web server's
// log keeps it: the script, the line, the member that failed and its text.
//
//   /srv/www/gallery.js:12: Velmora64.Manage.ReadFile: JPEG image is too large
//   /srv/www/gallery.js:3: ReferenceError: identifier 'm' undefined
//   /srv/www/gallery.js:7: SyntaxError: unterminated string
#pragma once

#include <string>

#include "duktape.h"

namespace vl::host {

// Keeps the line of every throw of a value that is no Error (`throw "text"`), which carries no
// line of its own. Call once before the script runs.
void InstallThrowRecorder(duk_context* ctx);

// The line for the value at the index, thrown out of the script at `script`; `compiling` when the
// script could not be compiled.
std::string DescribeUncaught(duk_context* ctx, duk_idx_t index, const std::string& script, bool compiling);

}  // namespace vl::host
