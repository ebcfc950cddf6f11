// What an error the script does not catch leaves on standard error (a web server's log): one line
// with the script, the line, the member that failed and the text.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/host/registered_host_test.h"

namespace {

class HostUncaught : public vltest::RegisteredHostTest {
 protected:
  // The script as the host names it: the fixture writes it as script.js into its folder.
  std::string Script() const { return fx.dir().file("script.js"); }
  static std::string Manage() { return vltest::ProgId(); }
};

TEST_F(HostUncaught, NamesTheScriptTheLineTheMemberAndTheTextOnce) {
  const struct {
    const char* what;
    std::string script;
    std::string err;  // after "<script>:"
  } cases[] = {
      {"a method", Create() + "\nm.ReadFile('missing.jpg');\n",
       "3: " + Manage() + ".ReadFile: File not found: missing.jpg"},
      {"a property put", Create() + "m.TransparentArray(0, 256);\n",
       "2: " + Manage() + ".TransparentArray: Value must be in the range 0..255"},
      {"a property get", Create() + "var handle = m.AlphaHDC;\n",
       "2: " + Manage() + ".AlphaHDC: No image loaded in the component."},
      {"inside a function, called from further down",
       Create() + "function load(name) {\n  m.ReadFile(name);\n}\nload('a.bmp');\n",
       "3: " + Manage() + ".ReadFile: File not found: a.bmp"},
      // Caught, looked at and thrown on: the line of the call that failed.
      {"caught and thrown again",
       Create() + "try {\n  m.ReadFile('b.bmp');\n} catch (e) {\n  WScript.Echo('seen: ' + e.message);\n  throw e;\n}\n",
       "3: " + Manage() + ".ReadFile: File not found: b.bmp"},
      {"the host's Response", "Response.Flush();\nResponse.ContentType = 'text/plain';\n",
       "2: Response.ContentType: The HTTP headers are already written to the client browser."},
      // Refused before the member runs: the member as for any other failure, then the text.
      {"a value the member cannot take", Create() + "m.JpegQuality = 'abc';\n",
       "2: " + Manage() + ".JpegQuality: Type mismatch: JpegQuality (the value)"},
      {"an argument the member cannot take", Create() + "\nm.Rotate('left');\n",
       "3: " + Manage() + ".Rotate: Type mismatch: Rotate (argument 1)"},
      {"too few arguments", Create() + "m.Rotate();\n", "2: " + Manage() + ".Rotate: Invalid number of parameters: Rotate"},
      {"too many arguments", Create() + "m.ClearGIF(1, 2);\n",
       "2: " + Manage() + ".ClearGIF: Invalid number of parameters: ClearGIF"},
      {"a value JavaScript cannot pass", Create() + "m.JpegQuality = {};\n",
       "2: " + Manage() + ".JpegQuality: This JavaScript value cannot be passed to an automation object"},
      {"a read-only property", Create() + "m.Width = 1;\n", "2: " + Manage() + ".Width: Property is read-only: Width"},
      {"a Response member refused", "Response.Write();\n", "1: Response.Write: Invalid number of parameters: Write"},
      {"a method assigned", Create() + "m.ReadFile = 'photo.jpg';\n",
       "2: " + Manage() + ".ReadFile: Cannot assign to a method: ReadFile"},
      {"a Response method assigned", "Response.Write = 'text';\n",
       "1: Response.Write: Cannot assign to a method: Write"},
      // A name the object does not have, named as its members are; the host's objects alike.
      {"no such member", Create() + "m.NoSuchThing = 1;\n",
       "2: " + Manage() + ".NoSuchThing: The object has no member NoSuchThing"},
      {"no such member, read", Create() + "var w = m.Widht;\n",
       "2: " + Manage() + ".Widht: The object has no member Widht"},
      {"no such method, called", Create() + "m.ReadFiel('a.jpg');\n",
       "2: " + Manage() + ".ReadFiel: The object has no member ReadFiel"},
      {"no such member of Server", "var x = typeof Server.Foo;\n", "1: Server.Foo: The object has no member Foo"},
      {"no such member of Response", "Response.Bufer = false;\n", "1: Response.Bufer: The object has no member Bufer"},
      {"no such member of Request", "Request.Form('a');\n", "1: Request.Form: The object has no member Form"},
      {"no such member of WScript", "var x = typeof WScript.Foo;\n", "1: WScript.Foo: The object has no member Foo"},
      {"no such member of WScript, written", "\nWScript.StdOut = 1;\n",
       "2: WScript.StdOut: The object has no member StdOut"},
      // The script's own errors.
      {"a ReferenceError", "WScript.Echo(1);\nundefinedName();\n",
       "2: ReferenceError: identifier 'undefinedName' undefined"},
      {"an Error of the script", "var x = 1;\n\nthrow new Error('stop');\n", "3: Error: stop"},
      {"a thrown text", "var x = 1;\nif (x) throw 'the text';\n", "2: the text"},
      {"a thrown number, thrown on", "try {\n  throw 42;\n} catch (n) {\n  throw n;\n}\n", "4: 42"},
      // Code that eval made counts its own lines: the script is named, without a line.
      {"in code run by eval", "var x = 1;\neval('\\n\\nundefinedName();');\n",
       " ReferenceError: identifier 'undefinedName' undefined"},
  };
  for (const auto& c : cases) {
    const auto r = fx.Script(c.script);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, Script() + ":" + c.err + "\n") << c.what;
  }
}

// A script that does not compile: its line once, not the compiler's "(line N)" on top.
TEST_F(HostUncaught, ASyntaxErrorNamesItsLineOnce) {
  const struct {
    std::string script;
    std::string start;
  } cases[] = {
      {"var a = 1;\nvar b = ;\n", Script() + ":2: SyntaxError: "},
      {"var a = 1;\n\n\nvar s = 'open;\n", Script() + ":4: SyntaxError: "},
      // Found missing at the end: the line after the last line break.
      {"function f() {\n  return 1;\n", Script() + ":3: SyntaxError: "},
  };
  for (const auto& c : cases) {
    const auto r = fx.Script(c.script);
    EXPECT_EQ(r.status, 1) << c.script;
    EXPECT_EQ(r.err.rfind(c.start, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("(line"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// What a script that catches its errors sees is the member's text, unchanged.
TEST_F(HostUncaught, ACaughtFailureKeepsItsText) {
  const auto r = fx.Script(Create() + "try { m.ReadFile('c.bmp'); } catch (e) {"
                                      " WScript.Echo(e.message + '|' + e.description + '|' + String(e)); }\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "File not found: c.bmp|File not found: c.bmp|Error: File not found: c.bmp\n");
  EXPECT_EQ(r.err, "");
}

// A name the script gives may hold a line break or another character that cuts or splits a line of
// a log: the name of a member or of a class to create. The line names it with each such character
// written as \uXXXX, as JSON writes it, and stays one line; the text a catch sees says it so too.
TEST_F(HostUncaught, ANameWithALineBreakStaysOnItsLine) {
  const struct {
    const char* what;
    std::string script;  // the name in a JavaScript string
    std::string shown;
  } names[] = {
      {"a line feed", R"(Width\nFAKE: injected)", R"(Width\u000aFAKE: injected)"},
      {"CR LF, tab, ESC", R"(\r\nA\tB\u001bC)", R"(\u000d\u000aA\u0009B\u001bC)"},
      {"NUL, DEL, C1", R"(A\0B\u007fC\u0085D\u009fE\u00a0F)", "A\\u0000B\\u007fC\\u0085D\\u009fE\u00a0F"},
      {"line and paragraph separators", R"(A\u2028B\u2029C)", R"(A\u2028B\u2029C)"},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.what);
    const std::string noMember = Manage() + "." + n.shown + ": The object has no member " + n.shown;
    const auto member = fx.Script(Create() + "var v = m['" + n.script + "'];\n");
    EXPECT_EQ(member.status, 1);
    EXPECT_EQ(member.err, Script() + ":2: " + noMember + "\n");
    const auto caught = fx.Script(Create() + "try { m['" + n.script + "'] = 1; } catch (e) { WScript.Echo(e.message); }\n");
    EXPECT_EQ(caught.status, 0) << caught.err;
    EXPECT_EQ(caught.out, "The object has no member " + n.shown + "\n");

    const auto created = fx.Script("Server.CreateObject('" + Manage() + n.script + "');\n");
    EXPECT_EQ(created.status, 1);
    EXPECT_EQ(created.err, Script() + ":1: Server.CreateObject failed for \"" + Manage() + n.shown +
                               "\": Invalid class string (the registry " + fx.registry() +
                               ", named by VELMORA_REGISTRY, holds no such class; a library is registered with "
                               "\"velmora-regsvr <library>\", run with the same VELMORA_REGISTRY)\n");
  }
}

// Whatever part of the line holds a line break or another such character (the text of an error the
// script made, a file name in a member's text, the script's own path) writes it as \uXXXX, as
// names are: the line stays one line of the log. Quotes, backslashes and other text stay as they are.
TEST_F(HostUncaught, EveryPartOfTheLineStaysOnIt) {
  const struct {
    const char* what;
    std::string script;
    std::string err;  // after "<script>:"
  } cases[] = {
      {"an Error's text with a line feed", "throw new Error('own\\nFAKE: injected');\n",
       R"(1: Error: own\u000aFAKE: injected)"},
      {"CR, BEL, tab, ESC", "\nthrow new Error('a\\rb\\u0007c\\td\\u001be');\n", R"(2: Error: a\u000db\u0007c\u0009d\u001be)"},
      {"NUL, DEL, C1, line and paragraph separators", "throw new Error('a\\0b\\u007fc\\u0085d\\u2028e\\u2029f');\n",
       R"(1: Error: a\u0000b\u007fc\u0085d\u2028e\u2029f)"},
      {"a thrown text", "var x = 1;\nthrow 'line\\nbreak';\n", R"(2: line\u000abreak)"},
      {"quotes, backslashes and letters kept",
       "throw new Error('say \"hi\" \\\\ it\\'s \\u00e9\\u00a0\\u4e2d \\\\u000a');\n",
       "1: Error: say \"hi\" \\ it's \u00e9\u00a0\u4e2d \\u000a"},
      {"a file name in a member's text", Create() + "m.ReadFile('a\\nb\\u0007.jpg');\n",
       "2: " + Manage() + R"(.ReadFile: File not found: a\u000ab\u0007.jpg)"},
  };
  for (const auto& c : cases) {
    const auto r = fx.Script(c.script);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err.substr(0, Script().size() + 1 + c.err.size()), Script() + ":" + c.err) << c.what;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
  }
}

// The script's own path, as the line starts with it and as the line of a script that cannot be
// read names it.
TEST_F(HostUncaught, AScriptPathWithALineBreakStaysOnItsLine) {
  const std::string name = "a\nFAKE: b\a\u2028.js", shown = R"(a\u000aFAKE: b\u0007\u2028.js)";
  vltest::WriteBytes(fx.dir().file(name), vltest::BytesOf("var x = 1;\nthrow new Error('stop');\n"));
  const auto thrown = fx.Run("host/velmora-host", vltest::Quote(name));
  EXPECT_EQ(thrown.status, 1);
  EXPECT_EQ(thrown.err, fx.dir().file(shown) + ":2: Error: stop\n");

  vltest::WriteBytes(fx.dir().file(name), vltest::BytesOf("var x = ;\n"));
  const auto broken = fx.Run("host/velmora-host", vltest::Quote(name));
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.err.rfind(fx.dir().file(shown) + ":1: SyntaxError: ", 0), 0u) << broken.err;
  EXPECT_EQ(std::count(broken.err.begin(), broken.err.end(), '\n'), 1) << broken.err;

  const auto missing = fx.Run("host/velmora-host", vltest::Quote("missing\n" + name));
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find(fx.dir().file(R"(missing\u000a)" + shown)), std::string::npos) << missing.err;
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
}

// A new shell or a scheduled job reads another registry than the one the library went into: the
// failure names the registry it read and how a library is registered, and doing so helps.
TEST_F(HostUncaught, AClassNotRegisteredNamesTheRegistryReadAndHowToRegister) {
  const std::string hint = "; a library is registered with \"velmora-regsvr <library>\", run with the same VELMORA_REGISTRY)";
  const std::string create = "Server.CreateObject('" + Manage() + "');\nWScript.Echo('created');\n";
  const auto unknown = fx.Script("Server.CreateObject('No.Such.Class');\n");
  EXPECT_EQ(unknown.err, Script() + ":1: Server.CreateObject failed for \"No.Such.Class\": Invalid class string (the registry " +
                             fx.registry() + ", named by VELMORA_REGISTRY, holds no such class" + hint + "\n");

  // Without VELMORA_REGISTRY the registry lies in the home folder, where nothing was registered.
  const std::string home = fx.dir().file("home");
  const std::string unset = "VELMORA_REGISTRY= XDG_CONFIG_HOME= HOME=" + vltest::Quote(home);
  const auto elsewhere = fx.Script(create, "", "", unset);
  EXPECT_EQ(elsewhere.status, 1);
  EXPECT_EQ(elsewhere.err, Script() + ":1: Server.CreateObject failed for \"" + Manage() +
                               "\": Invalid class string (the registry " + home +
                               "/.config/velmora/registry, read when VELMORA_REGISTRY is not set, does not exist" + hint + "\n");
  ASSERT_EQ(fx.Run("host/velmora-regsvr", vltest::Quote(vltest::LibraryPath()), unset).status, 0);
  const auto registered = fx.Script(create, "", "", unset);
  EXPECT_EQ(registered.status, 0) << registered.err;
  EXPECT_EQ(registered.out, "created\n");
}

}  // namespace
