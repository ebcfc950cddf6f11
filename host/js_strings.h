// Strings between UTF-16 (the automation objects' form) and the script engine's own form, which
// keeps every UTF-16 unit on its own as CESU-8.
#pragma once

#include <string>
#include <string_view>

#include "duktape.h"
#include "platform/com/bstr.h"

namespace vl::host {

// Converts UTF-16 to the heap's string form and back.
void PushWide(duk_context* ctx, std::u16string_view text);
std::u16string GetWide(duk_context* ctx, duk_idx_t index);
// The string at the index as UTF-8, for writing out: the heap keeps a character beyond the Basic
// Multilingual Plane as two surrogates of three bytes each, which are joined into its four bytes.
std::string GetUtf8(duk_context* ctx, duk_idx_t index);

// Pushes a string a call made, whose block the caller frees right after and which is spent on
// the way (see the definition). False, with nothing pushed, when memory runs out.
bool PushSpentString(duk_context* ctx, com::BSTR text);

}  // namespace vl::host
