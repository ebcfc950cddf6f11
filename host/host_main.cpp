// velmora-host: runs a JavaScript file with the globals Server, Response, Request and WScript.
//
//   velmora-host [--out FILE] SCRIPT.js [ARGS...]
//
// Options come before the script's name: every word after it is the script's own
// (WScript.Arguments), whatever its spelling, --out included.
// From a shell the response body goes to standard output, or to FILE (written when the script
// has succeeded), and Server.MapPath maps against the script's folder. Run as a CGI program
// (GATEWAY_INTERFACE set) it writes a CGI response and maps against DOCUMENT_ROOT; Request reads
// the query string of the address (QUERY_STRING) in either case. An error the script does not
// catch ends it with exit status 1 and one line on standard error: the script, the line, the
// member that failed and the error text.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "duktape.h"
#include "host/asp_host.h"
#include "host/js_bridge.h"
#include "host/script_error.h"
#include "host/shown_name.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/memory.h"
#include "platform/core/strings.h"

namespace {

using namespace vl;

constexpr const char* kQuitKey = DUK_HIDDEN_SYMBOL("velmoraQuit");
constexpr const char* kUsage = "usage: velmora-host [--out FILE] SCRIPT.js [ARGS...]\n";

bool gCgi = false;

void Fatal(void*, const char* message) {
  std::fprintf(stderr, "velmora-host: fatal script engine error: %s\n", message ? message : "");
  std::fflush(stderr);
  std::_Exit(70);
}

// WScript.Echo(values...): one line, the values separated by blanks.
duk_ret_t Echo(duk_context* ctx) {
  FILE* out = gCgi ? stderr : stdout;  // a CGI program's standard output is its response
  const duk_idx_t n = duk_get_top(ctx);
  for (duk_idx_t i = 0; i < n; ++i) {
    if (i) std::fputc(' ', out);
    duk_safe_to_string(ctx, i);
    std::fputs(host::GetUtf8(ctx, i).c_str(), out);
  }
  std::fputc('\n', out);
  std::fflush(out);
  return 0;
}

// WScript.Quit([code]) ends the script with that exit status.
duk_ret_t Quit(duk_context* ctx) {
  const int code = duk_get_int_default(ctx, 0, 0);
  duk_push_object(ctx);
  duk_push_int(ctx, code);
  duk_put_prop_string(ctx, -2, kQuitKey);
  return duk_throw(ctx);
}

void InstallWScript(duk_context* ctx, const std::string& script, const std::vector<std::string>& args) {
  duk_push_object(ctx);
  duk_push_c_function(ctx, Echo, DUK_VARARGS);
  duk_put_prop_string(ctx, -2, "Echo");
  duk_push_c_function(ctx, Quit, 1);
  duk_put_prop_string(ctx, -2, "Quit");
  duk_push_string(ctx, script.c_str());
  duk_put_prop_string(ctx, -2, "ScriptFullName");
  duk_push_string(ctx, std::filesystem::path(script).filename().c_str());
  duk_put_prop_string(ctx, -2, "ScriptName");
  duk_push_array(ctx);
  for (size_t i = 0; i < args.size(); ++i) {
    duk_push_string(ctx, args[i].c_str());
    duk_put_prop_index(ctx, -2, duk_uarridx_t(i));
  }
  duk_put_prop_string(ctx, -2, "Arguments");
  // A name it lacks is refused as Server, Response and Request refuse one.
  host::WrapScriptObject(ctx, "WScript");
  duk_put_global_string(ctx, "WScript");
}

struct Outcome {
  bool failed = false;
  int exitCode = 0;
  std::string message;
};

// Reads the value thrown out of the script, on the stack top.
Outcome Failed(duk_context* ctx, const std::string& script, bool compiling) {
  Outcome o;
  if (duk_is_object(ctx, -1) && duk_has_prop_string(ctx, -1, kQuitKey)) {
    duk_get_prop_string(ctx, -1, kQuitKey);
    o.exitCode = duk_get_int(ctx, -1);
    duk_pop(ctx);
    return o;
  }
  o.failed = true;
  o.exitCode = 1;
  o.message = host::DescribeUncaught(ctx, -1, script, compiling);
  return o;
}

// The engine's memory: large blocks (the byte arrays a script is handed) ask for huge pages, as
// the component's own large buffers do; a block of tens of megabytes faulted in 4 KiB at a time
// costs more than the bytes copied into it.
void* EngineAlloc(void*, duk_size_t size) { return AllocateLargeBlock(size); }
void* EngineRealloc(void*, void* block, duk_size_t size) {
  if (!block) return AllocateLargeBlock(size);
  if (size == 0) {
    FreeLargeBlock()(static_cast<uint8_t*>(block));
    return nullptr;
  }
  return std::realloc(block, size);
}
void EngineFree(void*, void* block) { FreeLargeBlock()(static_cast<uint8_t*>(block)); }

Outcome RunScript(const std::string& script, const std::string& source, const std::vector<std::string>& args,
                  host::HostResponse* response, host::HostServer* server, host::HostRequest* request) {
  duk_context* ctx = duk_create_heap(EngineAlloc, EngineRealloc, EngineFree, nullptr, Fatal);
  if (!ctx) return {true, 1, "cannot create the script engine"};
  host::InstallComBridge(ctx);
  host::InstallThrowRecorder(ctx);
  host::PushComObject(ctx, response->AsDispatch());
  duk_put_global_string(ctx, "Response");
  host::PushComObject(ctx, server->AsDispatch());
  duk_put_global_string(ctx, "Server");
  host::PushComObject(ctx, request->AsDispatch());
  duk_put_global_string(ctx, "Request");
  InstallWScript(ctx, script, args);

  Outcome outcome;
  duk_push_lstring(ctx, source.data(), source.size());
  duk_push_string(ctx, script.c_str());
  if (duk_pcompile(ctx, 0) != 0)
    outcome = Failed(ctx, script, true);
  else if (duk_pcall(ctx, 0) != 0)
    outcome = Failed(ctx, script, false);
  duk_pop(ctx);
  // Collects every object the script still holds, releasing them.
  duk_destroy_heap(ctx);
  return outcome;
}

// A failure as one line of standard error, which a web server's log keeps as a line of its own:
// a line break or another control character in any part of it (the script's path, an error's
// text) is written as \uXXXX, so that no part can end the line or start one of its own making.
void PrintErrorLine(const std::string& line) {
  std::fprintf(stderr, "%s\n", host::OneLine(line).c_str());
  std::fflush(stderr);
}

std::string ScriptSource(const std::vector<uint8_t>& bytes) {
  std::string s(bytes.begin(), bytes.end());
  if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
  if (s.compare(0, 2, "#!") == 0) s.replace(0, 2, "//");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  host::OutputSettings output;
  const char* gateway = std::getenv("GATEWAY_INTERFACE");
  output.cgi = gCgi = gateway && *gateway;

  std::string script;
  std::vector<std::string> args;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      output.outFile = argv[++i];
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--") {
      ++i;
      break;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      break;
    }
  }
  if (i < argc) script = argv[i++];
  for (; i < argc; ++i) args.push_back(argv[i]);
  if (script.empty() && gCgi) {
    if (const char* f = std::getenv("SCRIPT_FILENAME")) script = f;
  }
  if (script.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(script, ec);
  const std::string scriptPath = ec ? script : full.lexically_normal().string();
  std::string source;
  try {
    source = ScriptSource(ReadFileBytes(Utf8ToWide(scriptPath)));
  } catch (const Exception& e) {
    PrintErrorLine(std::string("velmora-host: ") + e.what());
    if (gCgi) std::fputs("Status: 500 Internal Server Error\r\nContent-Type: text/plain\r\n\r\nNo such script.\r\n", stdout);
    return gCgi ? 1 : 2;
  }

  std::string root = std::filesystem::path(scriptPath).parent_path().string();
  std::string folder = "/";
  if (gCgi) {
    const char* docRoot = std::getenv("DOCUMENT_ROOT");
    const char* scriptName = std::getenv("SCRIPT_NAME");
    if (docRoot && *docRoot) {
      root = docRoot;
      if (scriptName && *scriptName == '/') folder = std::filesystem::path(scriptName).parent_path().string();
    }
  }

  host::HostResponse* response = host::HostResponse::Create(output);
  host::HostServer* server = host::HostServer::Create(root, folder);
  const char* query = std::getenv("QUERY_STRING");
  host::HostRequest* request = host::HostRequest::Create(query ? query : "");
  Outcome outcome;
  {
    host::HostContext context(response, server);
    asp::ScopedObjectContext scope(&context);
    outcome = RunScript(scriptPath, source, args, response, server, request);
  }
  try {
    response->Finish(outcome.failed);
  } catch (const Exception& e) {
    outcome.failed = true;
    outcome.exitCode = 1;
    outcome.message = e.what();
  }
  response->Release();
  server->Release();
  request->Release();
  if (outcome.failed) PrintErrorLine(outcome.message);
  return outcome.exitCode;
}
