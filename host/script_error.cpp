#include "host/script_error.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "host/js_bridge.h"

namespace vl::host {

namespace {

// In the global stash: [value, file, line] of the last throw of a value that is no Error.
constexpr const char* kLastThrowKey = "velmoraLastThrow";

// Pushes the file and the line of the innermost script function on the call stack (undefined and
// 0 when there is none). Native functions, ours among them, have no line.
void PushScriptPosition(duk_context* ctx) {
  for (duk_int_t level = -1;; --level) {
    duk_inspect_callstack_entry(ctx, level);
    if (!duk_is_object(ctx, -1)) {
      duk_pop(ctx);
      duk_push_undefined(ctx);
      duk_push_int(ctx, 0);
      return;
    }
    duk_get_prop_string(ctx, -1, "lineNumber");
    const duk_int_t line = duk_get_int(ctx, -1);
    duk_pop(ctx);
    if (line > 0) {
      duk_get_prop_string(ctx, -1, "function");
      duk_get_prop_string(ctx, -1, "fileName");
      duk_remove(ctx, -2);
      duk_remove(ctx, -2);
      duk_push_int(ctx, line);
      return;
    }
    duk_pop(ctx);
  }
}

// Duktape.errThrow: sees every value as it is thrown, and hands it on unchanged.
duk_ret_t RecordThrow(duk_context* ctx) {
  duk_set_top(ctx, 1);
  if (!duk_is_error(ctx, 0)) {
    duk_push_global_stash(ctx);
    duk_push_array(ctx);
    duk_dup(ctx, 0);
    duk_put_prop_index(ctx, -2, 0);
    PushScriptPosition(ctx);
    duk_put_prop_index(ctx, -3, 2);
    duk_put_prop_index(ctx, -2, 1);
    duk_put_prop_string(ctx, -2, kLastThrowKey);
  }
  duk_set_top(ctx, 1);
  return 1;
}

// [... value] -> [... value facts]: what the line is made of, in an object of plain properties.
// Reading the value may run the script's code (a getter, a toString), which may throw: this runs
// under duk_safe_call, which sees the caller's whole stack, and keeps no C++ object of its own,
// since a throw unwinds with longjmp.
duk_ret_t CollectFacts(duk_context* ctx, void*) {
  const duk_idx_t value = duk_get_top_index(ctx);
  const duk_idx_t facts = duk_push_object(ctx);
  if (duk_is_error(ctx, value)) {
    duk_get_prop_string(ctx, value, "fileName");
    duk_put_prop_string(ctx, facts, "file");
    duk_get_prop_string(ctx, value, "lineNumber");
    duk_put_prop_string(ctx, facts, "line");
    PushFailedMember(ctx, value);
    duk_put_prop_string(ctx, facts, "member");
    duk_get_prop_string(ctx, value, "message");
    duk_to_string(ctx, -1);
    duk_put_prop_string(ctx, facts, "message");
  } else {
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kLastThrowKey);
    if (duk_is_object(ctx, -1)) {
      duk_get_prop_index(ctx, -1, 0);
      const bool same = duk_strict_equals(ctx, -1, value);
      duk_pop(ctx);
      if (same) {
        duk_get_prop_index(ctx, -1, 1);
        duk_put_prop_string(ctx, facts, "file");
        duk_get_prop_index(ctx, -1, 2);
        duk_put_prop_string(ctx, facts, "line");
      }
    }
    duk_pop_2(ctx);
  }
  duk_dup(ctx, value);
  duk_to_string(ctx, -1);
  duk_put_prop_string(ctx, facts, "text");
  return 1;
}

std::string StringProperty(duk_context* ctx, duk_idx_t object, const char* name) {
  duk_get_prop_string(ctx, object, name);
  std::string value = duk_is_string(ctx, -1) ? GetUtf8(ctx, -1) : std::string();
  duk_pop(ctx);
  return value;
}

// The compiler gives a syntax error's line in the error's lineNumber, which the line starts with,
// and says it again at the end of the message: " (line N)", or " (line N, end of input)" when it
// ran out of script. That ending, with the very line of the field, is dropped (the tests hold the
// wording against the engine this host is built with); any other text is left as it is.
void DropCompilerLine(std::string& text, int line) {
  const std::string open = " (line " + std::to_string(line);
  for (const auto& [ending, replacement] : {std::pair<std::string, std::string>{open + ")", ""},
                                            {open + ", end of input)", " (at the end of the script)"}}) {
    if (text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0) {
      text.replace(text.size() - ending.size(), ending.size(), replacement);
      return;
    }
  }
}

}  // namespace

void InstallThrowRecorder(duk_context* ctx) {
  duk_get_global_string(ctx, "Duktape");
  if (duk_is_object(ctx, -1)) {
    duk_push_c_function(ctx, RecordThrow, 1);
    duk_put_prop_string(ctx, -2, "errThrow");
  }
  duk_pop(ctx);
}

std::string DescribeUncaught(duk_context* ctx, duk_idx_t index, const std::string& script, bool compiling) {
  duk_dup(ctx, index);
  if (duk_safe_call(ctx, CollectFacts, nullptr, 1, 1) != DUK_EXEC_SUCCESS) {
    // The value would not say what it is; the script still does.
    duk_pop(ctx);
    return script + ": uncaught exception";
  }
  // A line of code that eval made counts in that code, which has a name of its own: it says
  // nothing about the script's lines, and is left out.
  duk_get_prop_string(ctx, -1, "file");
  const char* file = duk_get_string(ctx, -1);
  const bool inScript = file && script == file;
  duk_pop(ctx);
  duk_get_prop_string(ctx, -1, "line");
  const int line = inScript && duk_is_number(ctx, -1) ? duk_get_int(ctx, -1) : 0;
  duk_pop(ctx);
  duk_get_prop_string(ctx, -1, "member");
  const bool failedCall = duk_is_string(ctx, -1);
  duk_pop(ctx);
  const std::string member = StringProperty(ctx, -1, "member");
  std::string text;
  if (failedCall) {
    // The call's own text, after the member unless the text names it first.
    text = StringProperty(ctx, -1, "message");
    if (!member.empty() && text.compare(0, member.size(), member) != 0) text = member + ": " + text;
  } else {
    text = StringProperty(ctx, -1, "text");
    if (compiling) DropCompilerLine(text, line);
  }
  duk_pop(ctx);
  return script + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + text;
}

}  // namespace vl::host
