// What the tests of where a script's output lands share: a script's attempts, and the accounts
// velmora-host runs as (the test's own, and nobody where root can run it so).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/host_fixture.h"

namespace vltest {

inline std::string CreateManage() { return "var m = Server.CreateObject('" + ProgId() + "');\n"; }

// Runs each call of the script's list, printing its error text or "ok".
inline std::string Attempts(const std::vector<std::string>& calls) {
  std::string script;
  for (const std::string& call : calls)
    script += "try { " + call + "; WScript.Echo('ok'); } catch (e) { WScript.Echo(e.message); }\n";
  return script;
}

// How root runs a program as nobody (setpriv, util-linux).
inline const std::string kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

// Opens the fixture's folder and registry to other accounts; empty when root can run velmora-host
// of this build as nobody with them, else why not.
inline std::string NobodyCannotRun(const HostFixture& fx) {
  if (::geteuid() != 0) return "only root can run a program as nobody here";
  if (!HaveTool("setpriv")) return "setpriv (util-linux) is not installed";
  std::filesystem::permissions(fx.dir().path(), std::filesystem::perms(0755));
  std::filesystem::permissions(fx.registry(), std::filesystem::perms(0644));
  if (Run(kAsNobody + "test -x " + Quote(BinaryPath("host/velmora-host")) + " -a -r " + Quote(LibraryPath()) +
          " -a -r " + Quote(fx.registry()))
          .status != 0)
    return "nobody cannot reach the build or the temporary folder";
  return "";
}

// The accounts a test runs velmora-host as: the test's own, and nobody where root can run it so
// (NobodyCannotRun), each as the prefix of the command line that runs it.
inline std::vector<std::string> Accounts(const HostFixture& fx) {
  std::vector<std::string> accounts = {""};
  if (NobodyCannotRun(fx).empty()) accounts.push_back(kAsNobody);
  return accounts;
}

// A shell command that runs velmora-host of this build, as the account the prefix makes it, on
// the fixture's script.js with the arguments given; the shell replaces itself with the host, so
// that "$$" in the arguments is the host's own number.
inline std::string HostRunning(const HostFixture& fx, const std::string& account, const std::string& args) {
  return "sh -c " + Quote("exec " + account + "env HOME=/nonexistent VELMORA_REGISTRY=" + Quote(fx.registry()) + " " +
                          OurProgram("host/velmora-host") + " script.js " + args);
}

}  // namespace vltest
