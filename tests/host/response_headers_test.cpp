// When the status and headers of a CGI response leave: with the first byte of the body, or at a
// Flush, as ASP pages expect; only then do the header setters refuse. The host run with
// GATEWAY_INTERFACE set writes the CGI response to its standard output.
#include <gtest/gtest.h>

#include "tests/host/registered_host_test.h"

namespace {

constexpr const char* kCgiEnvironment = "GATEWAY_INTERFACE=CGI/1.1";
constexpr const char* kHeadersRefused = "The HTTP headers are already written to the client browser.";

using HostResponseHeaders = vltest::RegisteredHostTest;

// "Status: ...\r\nContent-Type: ...\r\n" and further lines, then the blank line.
std::string CgiResponseHead(const std::string& status, const std::string& type, const std::string& more = "") {
  return "Status: " + status + "\r\nContent-Type: " + type + "\r\n" + more + "\r\n";
}

TEST_F(HostResponseHeaders, LeaveWithTheFirstByteOfTheBodyOrAtAFlush) {
  // Each setter, tried once the headers are out, writes its refusal into the body.
  const std::string trySetters =
      "['ContentType', 'Status', 'AddHeader'].forEach(function (what) {\n"
      "  try {\n"
      "    if (what == 'AddHeader') Response.AddHeader('X-Late', '1');\n"
      "    else Response[what] = what == 'Status' ? '404 Not Found' : 'text/plain';\n"
      "  } catch (e) { Response.Write('|' + what + ': ' + e.message); }\n"
      "});\n";
  const std::string refusals =
      std::string("|ContentType: ") + kHeadersRefused + "|Status: " + kHeadersRefused + "|AddHeader: " + kHeadersRefused;
  const struct {
    const char* what;
    std::string script;
    std::string out;
  } cases[] = {
      {"unbuffered: set, then write",
       "Response.Buffer = false;\nResponse.ContentType = 'text/plain';\nResponse.Status = '201 Created';\n"
       "Response.AddHeader('X-A', '1');\nResponse.Write('ab');\nResponse.Write('cd');\n",
       CgiResponseHead("201 Created", "text/plain", "X-A: 1\r\n") + "abcd"},
      {"unbuffered: refused after the first byte", "Response.Buffer = false;\nResponse.Write('a');\n" + trySetters,
       CgiResponseHead("200 OK", "text/html") + "a" + refusals},
      {"unbuffered: refused after the first byte of a BinaryWrite",
       "Response.Buffer = false;\nResponse.BinaryWrite(new Uint8Array([0x41]));\n" + trySetters,
       CgiResponseHead("200 OK", "text/html") + "A" + refusals},
      {"unbuffered: writes of nothing send nothing",
       "Response.Buffer = false;\nResponse.Write('');\nResponse.BinaryWrite(new Uint8Array(0));\n"
       "Response.ContentType = 'text/plain';\nResponse.Write('x');\n",
       CgiResponseHead("200 OK", "text/plain") + "x"},
      {"unbuffered: a Flush sends them without a body", "Response.Buffer = false;\nResponse.Flush();\n" + trySetters,
       CgiResponseHead("200 OK", "text/html") + refusals},
      {"buffered: a Flush sends them", "Response.Write('a');\nResponse.Flush();\n" + trySetters,
       CgiResponseHead("200 OK", "text/html") + "a" + refusals},
      {"buffered: set after writing, sent at the end", "Response.Write('a');\nResponse.ContentType = 'text/plain';\n",
       CgiResponseHead("200 OK", "text/plain") + "a"},
      {"buffering turned off sends what was written", "Response.Write('a');\nResponse.Buffer = false;\n" + trySetters,
       CgiResponseHead("200 OK", "text/html") + "a" + refusals},
      {"buffering turned off before anything was written",
       "Response.Buffer = false;\nResponse.Buffer = true;\nResponse.Write('a');\nResponse.ContentType = 'text/plain';\n",
       CgiResponseHead("200 OK", "text/plain") + "a"},
  };
  for (const auto& c : cases) {
    const auto r = fx.Script(c.script, "", "", kCgiEnvironment);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.what;
  }
}

// A header's name is an HTTP token (letters, digits and !#$%&'*+-.^_`|~), and a value holds no
// control character but the tab: anything else is refused with a text that says so, nothing of it
// reaches the response, and the page goes on. Other bytes of a value (beyond ASCII) pass as UTF-8.
TEST_F(HostResponseHeaders, ANameThatIsNoTokenOrAValueWithAControlCharacterIsRefused) {
  const std::string badName =
      "A header name is one or more letters, digits or characters of !#$%&'*+-.^_`|~, and nothing else.";
  const std::string control = "A header value must not contain a control character other than a tab.";
  const std::string lineBreak = "A header name or value must not contain a line break.";
  const struct {
    const char* call;  // JavaScript
    std::string said;
  } cases[] = {
      {R"(Response.AddHeader('Bad Name', '1'))", badName},
      {R"(Response.AddHeader('Colon:', '1'))", badName},
      {R"(Response.AddHeader('', '1'))", badName},
      {R"(Response.AddHeader('Caf\u00e9', '1'))", badName},
      {R"(Response.AddHeader('X(1)', '1'))", badName},
      {R"(Response.AddHeader('X"1"', '1'))", badName},
      {R"(Response.AddHeader('X\u0000', '1'))", badName},
      {R"(Response.AddHeader('X-A', 'a\u0000b'))", control},
      {R"(Response.AddHeader('X-A', 'a\u0001b'))", control},
      {R"(Response.AddHeader('X-A', 'a\u001bb'))", control},
      {R"(Response.AddHeader('X-A', 'a\u007fb'))", control},
      {R"(Response.AddHeader('X-A', 'a\rb'))", lineBreak},
      {R"(Response.AddHeader('X\nA', 'b'))", lineBreak},
      {R"(Response.ContentType = 'text/plain\u0000')", control},
      {R"(Response.Status = '404 Not\u0000Found')", "A status is three digits, a blank and a reason (\"404 Not Found\")."},
  };
  std::string script = "Response.ContentType = 'text/plain';\n";
  std::string said;
  for (const auto& c : cases) {
    script += "try { " + std::string(c.call) + "; Response.Write('taken\\n'); } catch (e) { Response.Write(e.message + '\\n'); }\n";
    said += c.said + "\n";
  }
  // Every character a token may hold, and a value with a tab and a letter beyond ASCII.
  script += R"(Response.AddHeader("!#$%&'*+-.^_`|~09azAZ", 'a\tb caf\u00e9');)";
  const auto r = fx.Script(script, "", "", kCgiEnvironment);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, CgiResponseHead("200 OK", "text/plain", "!#$%&'*+-.^_`|~09azAZ: a\tb caf\xC3\xA9\r\n") + said);
}

// The common page: unbuffered, set the type, stream the image.
TEST_F(HostResponseHeaders, AnUnbufferedPageSetsTheTypeAndStreamsTheImage) {
  const std::vector<uint8_t> bmp = vltest::WriteSampleBmp(fx.dir().file("in.bmp"));
  const auto r = fx.Script(Create() +
                               "m.ReadFile(Server.MapPath('in.bmp'));\n"
                               "Response.Buffer = false;\n"
                               "Response.ContentType = 'image/bmp';\n"
                               "Response.AddHeader('Cache-Control', 'no-store');\n"
                               "m.StreamToBrowser('bmp');\n"
                               "try { Response.AddHeader('X-Late', '1'); } catch (e) { WScript.Echo(e.message); }\n",
                           "", "", kCgiEnvironment);
  EXPECT_EQ(r.status, 0) << r.err;
  // The bytes StreamToBrowser sends for the image are those of the file it was read from.
  EXPECT_EQ(r.out, CgiResponseHead("200 OK", "image/bmp",
                           "Cache-Control: no-store\r\nContent-Length: " + std::to_string(bmp.size()) + "\r\n") +
                       vltest::TextOf(bmp));
  EXPECT_EQ(r.err, std::string(kHeadersRefused) + "\n");  // WScript.Echo writes to standard error under CGI
}

// A page that fails before its body starts is no success, unbuffered or not.
TEST_F(HostResponseHeaders, AFailureBeforeTheBodyAnswers500) {
  const std::string failed = "Status: 500 Internal Server Error\r\nContent-Type: text/plain\r\n\r\nThe script failed.\r\n";
  for (const char* buffer : {"true", "false"}) {
    const auto r = fx.Script(Create() + "Response.Buffer = " + buffer +
                                 ";\nResponse.ContentType = 'image/png';\nResponse.Write('');\nm.ReadFile('missing.png');\n",
                             "", "", kCgiEnvironment);
    EXPECT_EQ(r.status, 1) << buffer;
    EXPECT_EQ(r.out, failed) << buffer;
    EXPECT_EQ(r.err, fx.dir().file("script.js") + ":5: " + vltest::ProgId() + ".ReadFile: File not found: missing.png\n")
        << buffer;
  }
}

// From a shell there are no headers to write, but the same refusals come at the same points, so
// that a page tried there behaves as it will under a web server.
TEST_F(HostResponseHeaders, AShellRunRefusesAtTheSamePoints) {
  const std::string script =
      "Response.Buffer = false;\nResponse.ContentType = 'text/plain';\nResponse.Write('a');\n"
      "try { Response.ContentType = 'text/html'; } catch (e) { Response.Write('|' + e.message); }\n";
  const auto toStdout = fx.Script(script);
  EXPECT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, std::string("a|") + kHeadersRefused);
  const auto toFile = fx.Script(script, "--out body.txt");
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(fx.dir().file("body.txt"))), std::string("a|") + kHeadersRefused);
}

}  // namespace
