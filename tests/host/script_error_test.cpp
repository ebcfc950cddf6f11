// The script engine velmora-host is built with, as the line of an uncaught syntax error relies on
// it: a script that does not compile throws a SyntaxError whose fileName is the script's name and
// whose lineNumber is the line, and whose message ends with " (line N)", or " (line N, end of
// input)" when the script ran out, N being that line. The host takes the line from the field and
// drops that ending from the text; should the engine word it otherwise, this says so.
#include <gtest/gtest.h>

#include <string>

#include "duktape.h"

namespace {

struct CompileFailure {
  std::string name;
  std::string file;
  int line = 0;
  std::string message;
};

// Compiles the source under the file name given; empty fields when it compiles.
CompileFailure CompileInEngine(const std::string& source, const std::string& file) {
  CompileFailure f;
  duk_context* ctx = duk_create_heap_default();
  if (!ctx) return f;
  duk_push_lstring(ctx, source.data(), source.size());
  duk_push_string(ctx, file.c_str());
  if (duk_pcompile(ctx, 0) != 0 && duk_is_error(ctx, -1)) {
    duk_get_prop_string(ctx, -1, "name");
    f.name = duk_safe_to_string(ctx, -1);
    duk_get_prop_string(ctx, -2, "fileName");
    f.file = duk_is_string(ctx, -1) ? duk_get_string(ctx, -1) : "";
    duk_get_prop_string(ctx, -3, "lineNumber");
    f.line = duk_is_number(ctx, -1) ? duk_get_int(ctx, -1) : 0;
    duk_get_prop_string(ctx, -4, "message");
    f.message = duk_safe_to_string(ctx, -1);
  }
  duk_destroy_heap(ctx);
  return f;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(HostScriptEngine, ASyntaxErrorCarriesItsLineInAFieldAndAtTheEndOfItsMessage) {
  const struct {
    const char* source;
    int line;           // counted by hand
    const char* ending;  // after the number
  } cases[] = {
      {"var b = ;\n", 1, ")"},
      {"var a = 1;\nvar b = ;\n", 2, ")"},
      {"var a = 1;\n\n\nvar s = 'open;\n", 4, ")"},
      {"// a comment\nvar o = {a: 1,, b: 2};\nvar c = 3;\n", 2, ")"},
      {"function f() {\n  return 1;\n", 3, ", end of input)"},
      {"var a = [1, 2", 1, ", end of input)"},
  };
  for (const auto& c : cases) {
    const CompileFailure f = CompileInEngine(c.source, "/srv/www/page.js");
    EXPECT_EQ(f.name, "SyntaxError") << c.source;
    EXPECT_EQ(f.file, "/srv/www/page.js") << c.source;
    EXPECT_EQ(f.line, c.line) << c.source;
    EXPECT_TRUE(EndsWith(f.message, " (line " + std::to_string(c.line) + c.ending)) << c.source << "\n" << f.message;
  }
}

}  // namespace
