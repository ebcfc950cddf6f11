// Scripts run through velmora-host against the registered deliverable.
#include <gtest/gtest.h>

#include "platform/core/limits.h"
#include "platform/core/streams.h"
#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"
#include "tests/host/registered_host_test.h"

namespace {

using Host = vltest::RegisteredHostTest;

TEST_F(Host, ScriptReadsTheDefaultsOfANewObject) {
  const auto r = fx.Script(Create() +
                           "WScript.Echo(m.JpegQuality, m.ColorDepth, m.TextSize, m.HTTPTimeout, m.OverwriteChr,"
                           " m.ReadImageNumber, m.IgnoreInputFileType, m.OriginalImageType, m.KeepXMP,"
                           " m.TransparentColor, m.Width);\nWScript.Echo(m.Version);\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "90 24 16 30 ~ 1 true -1 true FFFFFF 0\nVelmora 8.5 (" + std::to_string(VELMORA_BITS) + " bit)\n");
}

TEST_F(Host, MembersAreJavaScriptPropertiesAndFunctions) {
  const auto r = fx.Script(Create() + R"(
m.jpegquality = 55;            // names in any case
m.PenColor = '#102030';
m.TransparentArray(4, 17);     // a parameterised put: one argument more than the get
m.PNGCreationTime = new Date(Date.UTC(2021, 5, 1, 12, 0, 0));
WScript.Echo(m.JpegQuality, m.PenColor, m.TransparentArray(4), typeof m.TransparentArray,
             'KeepXMP' in m, 'NoSuchMember' in m, m.XMPPriority,
             m.PNGCreationTime.toISOString());
)");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "55 102030 17 function true false -1 2021-06-01T12:00:00.000Z\n");
}

// A misspelt member stops the script where it is read, as where it is written, on Server,
// Response, Request and WScript as on the object; the script's own objects answer a name they lack
// with undefined, as JavaScript's objects do.
TEST_F(Host, ReadingAMemberTheObjectLacksFails) {
  const auto r = fx.Script(Create() + R"(
var own = {Width: 3};
WScript.Echo(own.Widht, typeof own.Widht, own.Width, 'Widht' in m);
try { var w = m.Widht; WScript.Echo('read', w); } catch (e) { WScript.Echo(e.message, '|', e.number); }
try { WScript.Echo(typeof m.widht); } catch (e) { WScript.Echo(e.message); }
try { WScript.Echo(typeof Response.Bufer); } catch (e) { WScript.Echo(e.message); }
try { WScript.Echo(typeof Server.Foo); } catch (e) { WScript.Echo(e.message); }
try { WScript.Echo(typeof Request.Foo); } catch (e) { WScript.Echo(e.message); }
try { WScript.Echo(typeof WScript.Foo); } catch (e) { WScript.Echo(e.message, '|', e.number); }
try { WScript.Foo = 1; } catch (e) { WScript.Echo(e.message); }
WScript.Echo(String(m), m.Width, typeof WScript.Echo, WScript.Arguments.length, 'Foo' in WScript);
)");
  EXPECT_EQ(r.status, 0) << r.err;
  // DISP_E_UNKNOWNNAME: 0x80020006.
  EXPECT_EQ(r.out, "undefined undefined 3 false\n"
                   "The object has no member Widht | -2147352570\n"
                   "The object has no member widht\n"
                   "The object has no member Bufer\n"
                   "The object has no member Foo\n"
                   "The object has no member Foo\n"
                   "The object has no member Foo | -2147352570\n"
                   "The object has no member Foo\n"
                   "[object Automation] 0 function 0 false\n");
}

// A JavaScript name may hold a NUL, and one that does is another name than the part before it: no
// member, on any of the objects, read, written, called or asked for with `in`; nothing is read or
// written through it. The texts show the whole name, each NUL as \u0000.
TEST_F(Host, ANameWithANulIsNoMember) {
  const auto r = fx.Script(Create() + R"(
WScript.Echo('Width\0xyz' in m, 'Width' in m, 'Buffer\0' in Response, 'MapPath\0' in Server,
             'QueryString\0' in Request, 'Echo\0x' in WScript, 'Echo' in WScript);
var tries = [function () { return m['Width\0xyz']; },
             function () { m['JpegQuality\0junk'] = 33; },
             function () { m['Rotate\0'](90); },
             function () { m['\0Width']; },
             function () { Response['Write\0x']('a'); },
             function () { Response['Buffer\0'] = false; },
             function () { Server['MapPath\0x']('a'); },
             function () { return Request['QueryString\0']; },
             function () { WScript['Echo\0x']('a'); },
             function () { WScript['Quit\0'] = 1; }];
for (var i = 0; i < tries.length; ++i) {
  try { tries[i](); WScript.Echo('no error'); } catch (e) { WScript.Echo(e.message, '|', e.number); }
}
WScript.Echo(m.JpegQuality, m.Width, Response.Buffer, typeof WScript.Quit);
)");
  EXPECT_EQ(r.status, 0) << r.err;
  // DISP_E_UNKNOWNNAME: 0x80020006.
  EXPECT_EQ(r.out, "false true false false false false true\n"
                   R"(The object has no member Width\u0000xyz | -2147352570
The object has no member JpegQuality\u0000junk | -2147352570
The object has no member Rotate\u0000 | -2147352570
The object has no member \u0000Width | -2147352570
The object has no member Write\u0000x | -2147352570
The object has no member Buffer\u0000 | -2147352570
The object has no member MapPath\u0000x | -2147352570
The object has no member QueryString\u0000 | -2147352570
The object has no member Echo\u0000x | -2147352570
The object has no member Quit\u0000 | -2147352570
90 0 true function
)");
  // Uncaught, the line on standard error names the member so too.
  const std::string at = fx.dir().file("script.js") + ":2: ";
  const struct {
    std::string statement;
    std::string err;
  } cases[] = {
      {"m['JpegQuality\\0junk'] = 33;",
       vltest::ProgId() + R"(.JpegQuality\u0000junk: The object has no member JpegQuality\u0000junk)"},
      {"var w = m['Width\\0xyz'];", vltest::ProgId() + R"(.Width\u0000xyz: The object has no member Width\u0000xyz)"},
      {"WScript['Echo\\0'](1);", R"(WScript.Echo\u0000: The object has no member Echo\u0000)"},
  };
  for (const auto& c : cases) {
    const auto failed = fx.Script(Create() + c.statement);
    EXPECT_EQ(failed.status, 1) << c.statement;
    EXPECT_EQ(failed.err, at + c.err + "\n") << c.statement;
  }
}

// JSON.stringify asks a value for its toJSON before it lists its properties: the automation
// objects have none and list none, so anything holding one gives {} for it; the lookups the
// engine makes by itself (toJSON, the conversion of String(), a symbol) raise nothing.
TEST_F(Host, JsonOfAnAutomationObjectIsAnEmptyObject) {
  const auto r = fx.Script(Create() + R"(
WScript.Echo(JSON.stringify(m));
WScript.Echo(JSON.stringify({manage: m, files: m.FileList, request: Request, response: Response, server: Server}));
WScript.Echo(JSON.stringify([m]), JSON.stringify(WScript.Arguments));
WScript.Echo(String(Server), m[Symbol.iterator], Response + '');
)");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{}\n"
                   "{\"manage\":{},\"files\":{},\"request\":{},\"response\":{},\"server\":{}}\n"
                   "[{}] []\n"
                   "[object Automation] undefined [object Automation]\n");
}

// A key-list replacer is ordinary JavaScript: JSON.stringify reads each listed name of every
// object it meets, and an automation object lacking the name gives {} as any object would. The
// boundary: a read the script's own code makes (here in a toJSON it wrote) still fails.
TEST_F(Host, AKeyListReplacerGivesAnEmptyObjectForEveryAutomationObject) {
  const auto r = fx.Script(Create() + R"(
var objects = {Manage: m, Server: Server, Response: Response, Request: Request, WScript: WScript};
for (var name in objects) WScript.Echo(name, JSON.stringify({x: objects[name], z: 3}, ['x']));
WScript.Echo(JSON.stringify([m, {FileList: m.FileList, Width: m}], ['Width']));
try { JSON.stringify({x: {toJSON: function () { return m.Nope; }}}); } catch (e) { WScript.Echo(e.message); }
)");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Manage {\"x\":{}}\nServer {\"x\":{}}\nResponse {\"x\":{}}\nRequest {\"x\":{}}\nWScript {\"x\":{}}\n"
                   "[{\"Width\":0},{\"Width\":{\"Width\":0}}]\n"
                   "The object has no member Nope\n");
}

// A symbol key is the script's own, as on any JavaScript object: written to an automation object,
// it is kept beside it, read back and found by `in`; a symbol never written reads undefined. No
// symbol becomes a member name or a message.
TEST_F(Host, SymbolKeysAreTheScriptsOwn) {
  const auto r = fx.Script(Create() + R"(
var objects = {Manage: m, Server: Server, Response: Response, Request: Request, WScript: WScript};
for (var name in objects) {
  var o = objects[name], s = Symbol('s');
  o[s] = name.length;
  WScript.Echo(name, o[s], s in o, typeof o[Symbol('s')], Symbol('t') in o, JSON.stringify(o[Symbol.iterator]));
}
WScript.Echo(JSON.stringify(m), m.Width);
)");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Manage 6 true undefined false undefined\n"
                   "Server 6 true undefined false undefined\n"
                   "Response 8 true undefined false undefined\n"
                   "Request 7 true undefined false undefined\n"
                   "WScript 7 true undefined false undefined\n"
                   "{} 0\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Host, FailuresReachTheScriptAsItsErrorText) {
  // An uncaught one ends the script with a line on standard error that says where.
  const std::string at = fx.dir().file("script.js") + ":";
  struct Case {
    std::string script;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {Create() + "try { m.TransparentArray(300); } catch (e) { WScript.Echo(e.message, '|', e.description, '|', e.number); }",
       0, "Index out of range | Index out of range | -2147418113\n", ""},
      {Create() + "m.TransparentArray(0, 256);\nWScript.Echo('not reached');", 1, "",
       at + "2: " + vltest::ProgId() + ".TransparentArray: Value must be in the range 0..255\n"},
      {"Server.CreateObject('No.Such.Class');", 1, "",
       at + "1: Server.CreateObject failed for \"No.Such.Class\": Invalid class string (the registry " + fx.registry() +
           ", named by VELMORA_REGISTRY, holds no such class; a library is registered with \"velmora-regsvr <library>\","
           " run with the same VELMORA_REGISTRY)\n"},
      {Create() + "m.NoSuchThing = 1;", 1, "",
       at + "2: " + vltest::ProgId() + ".NoSuchThing: The object has no member NoSuchThing\n"},
      {Create() + "m.Width = 1;", 1, "", at + "2: " + vltest::ProgId() + ".Width: Property is read-only: Width\n"},
      {Create() + "m.JpegQuality = 'abc';", 1, "",
       at + "2: " + vltest::ProgId() + ".JpegQuality: Type mismatch: JpegQuality (the value)\n"},
      {Create() + "m.TransparentArray('x');", 1, "",
       at + "2: " + vltest::ProgId() + ".TransparentArray: Type mismatch: TransparentArray (argument 1)\n"},
      {"WScript.Echo(1);\nundefinedName();", 1, "1\n", at + "2: ReferenceError: identifier 'undefinedName' undefined\n"},
      {"WScript.Echo('a', 'b'); WScript.Quit(3); WScript.Echo('c');", 3, "a b\n", ""},
  };
  for (const Case& c : cases) {
    const auto r = fx.Script(c.script);
    EXPECT_EQ(r.status, c.status) << c.script;
    EXPECT_EQ(r.out, c.out) << c.script;
    EXPECT_EQ(r.err, c.err) << c.script;
  }
}

// One object, one failure after another: each reports its own text, whatever the one before it
// said and however it came (a member's exception, a value the member cannot take, a put the
// property does not allow).
TEST_F(Host, EachFailureInASequenceReportsItsOwnText) {
  const struct {
    std::string statement;
    std::string message;
  } cases[] = {
      {"m.ReadFile('nonexistent.jpg')", "File not found: nonexistent.jpg"},
      {"m.JpegQuality = 'high'", "Type mismatch: JpegQuality (the value)"},
      {"m.ReadFile('nonexistent.jpg')", "File not found: nonexistent.jpg"},
      {"m.Width = 5", "Property is read-only: Width"},
      {"m.ReadVariant(new Uint8Array(0))", "Empty input file or stream."},
      {"m.TransparentArray('x')", "Type mismatch: TransparentArray (argument 1)"},
      {"m.TransparentArray(300)", "Index out of range"},
      {"m.Rotate()", "Invalid number of parameters: Rotate"},
      {"m.ReadVariant(new Uint8Array([0x41]))", "Invalid file type."},
      {"m.OriginalImageType = 3", "Property is read-only: OriginalImageType"},
      {"m.NoSuchThing = 1", "The object has no member NoSuchThing"},
      {"m.ReadFile = 'photo.jpg'", "Cannot assign to a method: ReadFile"},
      {"m.ReadImageNumber = -3; m.ReadVariant(gif)", "List index out of bounds (-3)"},
      {"m.ReadImageNumber = 'abc'", "Type mismatch: ReadImageNumber (the value)"},
      {"m.JpegQuality = 50", "no error"},
  };
  // A GIF of one 1 x 1 frame: codes 4 (clear), 0 and 5 (end) of 3 bits each.
  std::string script = Create() +
                       "var gif = new Uint8Array([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0,"
                       " 255, 255, 255, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B]);\n";
  std::string expected;
  for (const auto& c : cases) {
    script += "try { " + c.statement + "; WScript.Echo('no error'); } catch (e) { WScript.Echo(e.message); }\n";
    expected += c.message + "\n";
  }
  const auto r = fx.Script(script);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}

// A date the object gives back keeps its last second: "05:06:07" is held a hair below the second,
// and a Date drops what is below the millisecond. Dates before 1899-12-30 count their time of day
// the other way inside the object. The expected texts are the inputs, and JavaScript's own ISO
// form of the same instant.
TEST_F(Host, DatesCrossToTheScriptAndBackToTheSecond) {
  const struct {
    const char* exif;
    const char* iso;
  } cases[] = {
      {"2021:03:04 05:06:07", "2021-03-04T05:06:07.000Z"}, {"1999:12:31 23:59:59", "1999-12-31T23:59:59.000Z"},
      {"1970:01:01 00:00:00", "1970-01-01T00:00:00.000Z"}, {"2038:01:19 03:14:08", "2038-01-19T03:14:08.000Z"},
      {"1900:01:01 00:00:01", "1900-01-01T00:00:01.000Z"}, {"1850:06:15 18:30:45", "1850-06-15T18:30:45.000Z"},
  };
  std::string script = Create(), expected;
  for (const auto& c : cases) {
    script += std::string("var d = m.ExifStringToDate('") + c.exif + "'); WScript.Echo(m.ExifDateToString(d), d.toISOString());\n";
    // And from the script into the object and back.
    script += std::string("m.PNGCreationTime = new Date('") + c.iso + "'); WScript.Echo(m.PNGCreationTime.toISOString());\n";
    expected += std::string(c.exif) + " " + c.iso + "\n" + c.iso + "\n";
  }
  const auto r = fx.Script(script);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}

TEST_F(Host, TextBeyondTheBasicPlaneIsWrittenAsUtf8OnEveryRoad) {
  // U+1F600 is F0 9F 98 80 in UTF-8; the script engine holds it as two surrogates, which written
  // as they stand would give the six bytes ED A0 BD ED B8 80.
  const std::string smile = "\xF0\x9F\x98\x80";
  const auto r = fx.Script(Create() + "WScript.Echo('\\uD83D\\uDE00', '\xC3\xA9" + smile + "', String.fromCharCode(0xD83D));\n"
                           "try { m.ReadFile('missing-\\uD83D\\uDE00.bmp'); } catch (e) { WScript.Echo(e.message.length > 0, e.description); }\n"
                           "Response.Write('\\uD83D\\uDE00!');\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // A lone surrogate is no character: it is written as U+FFFD.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), smile + " \xC3\xA9" + smile + " \xEF\xBF\xBD\n");
  EXPECT_NE(r.out.find("missing-" + smile + ".bmp\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(smile + "!"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\xED"), std::string::npos) << r.out;
  // Error texts on standard error: a script's own and a member's.
  for (const std::string& script : {std::string("throw new Error('bad \\uD83D\\uDE00');"),
                                    Create() + "m.ReadFile('missing-\\uD83D\\uDE00.bmp');"}) {
    const auto failed = fx.Script(script);
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find(smile), std::string::npos) << failed.err;
    EXPECT_EQ(failed.err.find("\xED"), std::string::npos) << failed.err;
  }
}

// A string a member returns reaches the script unit for unit: long ASCII runs, characters past
// ASCII after them (two- and three-byte ones, a surrogate pair), and lengths about the pieces the
// host converts it in.
TEST_F(Host, StringsFromAMemberKeepEveryCharacter) {
  const auto r = fx.Script(Create() + R"(
function run(c, n) { var s = c; while (s.length < n) s += s; return s.substring(0, n); }
var texts = ['', 'a', 'h\u00e9', '\u20ac', run('b', 4095), run('c', 4096), run('d', 4097),
             run('e', 4096) + '\u00e9', run('e', 4000) + '\u00e9' + run('e', 1000), run('f', 5000) + '\u20ac' + run('g', 300),
             run('h', 9000) + '\ud83d\ude00' + run('i', 5), run('j', 2100000),
             run('k', 1048576 * 2) + '\u00ff' + run('l', 70000)];
var out = [];
for (var i = 0; i < texts.length; ++i) {
  m.TextFont = texts[i];
  var back = m.TextFont;
  out.push(back === texts[i] ? back.length : 'differs at ' + i);
}
WScript.Echo(out.join(' '));
)");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0 1 2 1 4095 4096 4097 4097 5001 5301 9007 2100000 2167153\n");
}

TEST_F(Host, ResponseBodyGoesToStandardOutputOrTheOutFile) {
  const std::string script =
      "Response.Write('h\\u00e9');\n"
      "Response.BinaryWrite(new Uint8Array([0, 1, 255]));\n"
      "if (WScript.Arguments[0] == 'fail') throw new Error('stop');\n";
  const auto toStdout = fx.Script(script);
  EXPECT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, std::string("h\xC3\xA9\x00\x01\xFF", 6));

  const std::string out = fx.dir().file("body.bin");
  const auto toFile = fx.Script(script, "--out body.bin");
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(vltest::ReadBytes(out), (std::vector<uint8_t>{'h', 0xC3, 0xA9, 0, 1, 255}));

  const auto failed = fx.Script(script, "--out other.bin", "fail");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, fx.dir().file("script.js") + ":3: Error: stop\n");
  EXPECT_FALSE(std::filesystem::exists(fx.dir().file("other.bin")));
}

// --out is the host's option before the script's name; after it, every word is the script's own.
// The README's line that runs a page from a shell, run as it stands (this build's host, the page
// with this build's object): the body lands in the file, none on standard output.
TEST_F(Host, OutComesBeforeTheScriptsNameAndAfterItIsTheScriptsArgument) {
  const std::string readme = vltest::TextOf(vltest::ReadBytes(std::string(VELMORA_SOURCE_DIR) + "/README.md"));
  const std::string command = "build/x64/host/velmora-host --out thumb.jpg examples/web/gallery.js";
  const size_t at = readme.find(" " + command + "\n");
  ASSERT_NE(at, std::string::npos) << "the README runs no page with --out";
  const size_t start = readme.rfind('\n', at) + 1;
  const std::string environment = readme.substr(start, at - start);
  ASSERT_EQ(environment, "QUERY_STRING='image=sample.bmp'");
  std::filesystem::create_directories(fx.dir().path() / "examples" / "web" / "images");
  vltest::WriteBytes(fx.dir().file("examples/web/gallery.js"), vltest::BytesOf(vltest::ExampleScript("web/gallery.js")));
  vltest::WriteBytes(fx.dir().file("examples/web/images/sample.bmp"), vltest::ExampleBytes("web/images/sample.bmp"));
  const auto page = fx.Run("host/velmora-host", "--out thumb.jpg examples/web/gallery.js", environment);
  EXPECT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(page.out, "");
  const std::vector<uint8_t> thumb = vltest::ReadBytes(fx.dir().file("thumb.jpg"));
  ASSERT_GE(thumb.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(thumb.begin(), thumb.begin() + 3), (std::vector<uint8_t>{0xFF, 0xD8, 0xFF}));
  EXPECT_EQ(std::vector<uint8_t>(thumb.end() - 2, thumb.end()), (std::vector<uint8_t>{0xFF, 0xD9}));

  const auto after = fx.Script("WScript.Echo(WScript.Arguments.length, WScript.Arguments[0], WScript.Arguments[1]);\n"
                               "Response.Write('body');\n",
                               "", "--out after.txt");
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.out, "2 --out after.txt\nbody");
  EXPECT_FALSE(std::filesystem::exists(fx.dir().file("after.txt")));
}

TEST_F(Host, ByteArraysComeBackAsValuesMembersAndResponseTake) {
  const std::vector<uint8_t> bmp = vltest::WriteSampleBmp(fx.dir().file("in.bmp"));
  const auto r = fx.Script(Create() + R"(
m.ReadFile(Server.MapPath('in.bmp'));
var bytes = m.BMPData;
Response.BinaryWrite(bytes);
m.ReadVariant(bytes.subarray(0));   // an array from the script counts from 0
WScript.Echo(bytes instanceof Uint8Array, bytes.length, String.fromCharCode(bytes[0], bytes[1]), m.Width, m.Height);
)", "--out body.bin");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "true " + std::to_string(bmp.size()) + " BM 3 2\n");
  const auto body = vltest::ReadBytes(fx.dir().file("body.bin"));
  ASSERT_EQ(body.size(), bmp.size());
  vl::TBitmap back;
  vl::TMemoryStream in(body);
  back.LoadFromStream(in);
  EXPECT_EQ(back.PixelColor(1, 1), vl::RGBColor(200, 10, 30));
}

TEST_F(Host, MapPathMapsAgainstTheScriptsFolderAndStaysInside) {
  const auto r = fx.Script(
      "WScript.Echo(Server.MapPath('img/a.jpg'));\n"
      "WScript.Echo(Server.MapPath('/img/../b.jpg'));\n"
      "try { Server.MapPath('../outside'); } catch (e) { WScript.Echo(e.message); }\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string dir = fx.dir().path().string();
  EXPECT_EQ(r.out, dir + "/img/a.jpg\n" + dir + "/b.jpg\nThe path must not lead out of the site's root folder.\n");
}

TEST_F(Host, ResponseRefusesHeadersThatCouldSplitTheResponse) {
  const auto r = fx.Script(
      "try { Response.AddHeader('X-A', 'a\\r\\nSet-Cookie: x=1'); } catch (e) { WScript.Echo(e.message); }\n");
  EXPECT_EQ(r.out, "A header name or value must not contain a line break.\n");
}

// A page reads its address's query string as the web server hands it over (RFC 3986 percent
// escapes of UTF-8, "+" for a blank in form data) and answers with a status of its own.
TEST_F(Host, RequestDecodesTheQueryStringAndResponseSetsTheStatus) {
  const std::string query = "name=sample+photo.jpg&Text=caf%C3%A9%20au%2Blait&n=1&n=2&empty=&bare&pct=100%&bad=%zz";
  const auto r = fx.Script(R"(
var q = function (name) { return '[' + Request.QueryString(name) + ']'; };
Response.ContentType = 'text/plain';
try { Response.Status = '404'; } catch (e) { Response.Write(e.message + '\n'); }
try { Response.Status = '404 x\r\nSet-Cookie: a=1'; } catch (e) { Response.Write(e.message + '\n'); }
Response.Status = '404 Not Found';
Response.Write([q('name'), q('text'), q('TEXT'), q('n'), q('empty'), q('bare'), q('pct'), q('bad'), q('missing'),
                Request.QueryString(), Response.Status].join(' '));
Response.Flush();
try { Response.Status = '200 OK'; } catch (e) { WScript.Echo(e.message); }
)", "", "", "GATEWAY_INTERFACE=CGI/1.1 QUERY_STRING=" + vltest::Quote(query));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string refused = "A status is three digits, a blank and a reason (\"404 Not Found\").\n";
  EXPECT_EQ(r.out, "Status: 404 Not Found\r\nContent-Type: text/plain\r\n\r\n" + refused + refused +
                       "[sample photo.jpg] [caf\xC3\xA9 au+lait] [caf\xC3\xA9 au+lait] [1, 2] [] [] [100%] [%zz] [] " + query +
                       " 404 Not Found");
  EXPECT_EQ(r.err, "The HTTP headers are already written to the client browser.\n");
}


// Whoever runs the component lowers its caps through the environment; the 3 x 2 sample has six
// pixels and sides of 3 and 2.
TEST_F(Host, TheEnvironmentLowersTheCapsOfTheProcess) {
  vltest::WriteSampleBmp(fx.dir().file("in.bmp"));
  const std::string script = Create() +
                             "try { m.ReadFile('in.bmp'); WScript.Echo(m.Width, m.Height); }"
                             " catch (e) { WScript.Echo(e.message); }";
  struct Case {
    std::string environment;
    std::string out;
  } cases[] = {
      {"", "3 2\n"},
      {"VELMORA_MAX_PIXELS=6", "3 2\n"},
      {"VELMORA_MAX_PIXELS=5", "Bitmap is too large\n"},
      {"VELMORA_MAX_SIDE=2", "Bitmap is too large\n"},
      {"VELMORA_MAX_DECODED_BYTES=23", "Bitmap is too large\n"},  // two rows of 9 bytes padded to 12
      {"VELMORA_MAX_DECODED_BYTES=24", "3 2\n"},
      {"VELMORA_MAX_PIXELS=lots", "3 2\n"},
  };
  for (const Case& c : cases) {
    const auto r = fx.Script(script, "", "", c.environment);
    EXPECT_EQ(r.status, 0) << c.environment << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.environment;
  }
}

// A frame's own objects take about 2 KB whatever its size, and a 1 x 1 frame takes 15 bytes of
// file: 1,000 of them (15 KB) cost more than a cap of 1,000,000 bytes, though their pixels take
// 4 KB, and fit one of 100,000,000.
TEST_F(Host, TheDecodedBytesCapHoldsTheFramesOfAGif) {
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  // One pixel of index 0 at code size 2: codes 4 (clear), 0 and 5 (end) of 3 bits each.
  const uint8_t frame[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0};
  for (int i = 0; i < 1000; ++i) gif.insert(gif.end(), std::begin(frame), std::end(frame));
  gif.push_back(0x3B);
  vltest::WriteBytes(fx.dir().file("frames.gif"), gif);
  const std::string script = Create() +
                             "try { m.ReadFile('frames.gif'); WScript.Echo(m.Width, m.Height); }"
                             " catch (e) { WScript.Echo(e.message); }";
  const struct {
    std::string environment;
    std::string out;
  } cases[] = {
      {"VELMORA_MAX_DECODED_BYTES=1000000", vl::U8(vl::msg::kImageTooLarge) + "\n"},
      {"VELMORA_MAX_DECODED_BYTES=100000000", "1 1\n"},
  };
  for (const auto& c : cases) {
    const auto r = fx.Script(script, "", "", c.environment);
    EXPECT_EQ(r.status, 0) << c.environment << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.environment;
  }
}

}  // namespace
