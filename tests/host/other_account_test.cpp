// The library registered by one account and used by another, as an administrator registers it
// and a web server's account runs the pages: the reader may read the registry but not write it,
// its lock file or their folder. The test registers as root and runs velmora-host as nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/host/host_fixture.h"

namespace {

namespace fs = std::filesystem;

// A folder every account may read and pass through, with files every account may read.
void OpenToAll(const std::string& path) {
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

// A run of velmora-host as nobody (uid and gid 65534) in the folder, with the registry named;
// the rest of the environment stays (the sanitizers' settings among it).
vltest::ProgramRun RunAsNobody(const vltest::TempDir& dir, const std::string& host, const std::string& registry,
                               const std::string& script) {
  const std::string emulator = VELMORA_EMULATOR;
  const std::string err = dir.file("stderr.txt");
  const vltest::CommandResult r = vltest::Run(
      "cd " + vltest::Quote(dir.path().string()) + " && setpriv --reuid=65534 --regid=65534 --clear-groups env" +
          " HOME=/nonexistent VELMORA_REGISTRY=" + vltest::Quote(registry) + " " +
          (emulator.empty() ? "" : vltest::Quote(emulator) + " ") + vltest::Quote(host) + " " +
          vltest::Quote(script) + " 2>" + vltest::Quote(err),
      false);
  return {r.status, r.output, vltest::TextOf(vltest::ReadBytes(err))};
}

TEST(HostOtherAccount, CreatesTheObjectFromARegistryItMayOnlyRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "another account: only root can run a program as nobody here";
  if (!vltest::HaveTool("setpriv")) GTEST_SKIP() << "another account: setpriv (util-linux) is not installed";
  vltest::TempDir dir;
  OpenToAll(dir.path().string());
  // Copies of the programs, so that the account need not reach into the build folder.
  const std::string bin = dir.file("bin"), site = dir.file("site"), reg = dir.file("reg");
  for (const std::string& folder : {bin, site, reg}) {
    fs::create_directory(folder);
    OpenToAll(folder);
  }
  const std::string host = bin + "/velmora-host", library = bin + "/" + fs::path(vltest::LibraryPath()).filename().string();
  fs::copy_file(vltest::BinaryPath("host/velmora-host"), host);
  fs::copy_file(vltest::LibraryPath(), library);
  OpenToAll(host);
  OpenToAll(library);
  vltest::WriteSampleBmp(site + "/in.bmp");
  const std::string script = site + "/page.js";
  vltest::WriteBytes(script, vltest::BytesOf("var m = Server.CreateObject('" + vltest::ProgId() + "');\n"
                                             "m.ReadFile(Server.MapPath('in.bmp'));\n"
                                             "WScript.Echo(m.Width + ' x ' + m.Height);\n"));
  const auto reachable = vltest::Run("setpriv --reuid=65534 --regid=65534 --clear-groups test -r " + vltest::Quote(script));
  if (reachable.status != 0) GTEST_SKIP() << "another account: nobody cannot reach the temporary folder " << dir.path();

  // Registered by root, files as a default umask leaves them (read for all, written by root).
  const std::string registry = reg + "/registry";
  const auto registered = vltest::Run("umask 022 && VELMORA_REGISTRY=" + vltest::Quote(registry) + " " +
                                      vltest::OurProgram("host/velmora-regsvr") + " " + vltest::Quote(library));
  ASSERT_EQ(registered.status, 0) << registered.output;
  ASSERT_TRUE(fs::exists(registry + ".lock"));
  const std::vector<uint8_t> written = vltest::ReadBytes(registry);

  const struct {
    const char* name;
    void (*change)(const std::string& registry);
    std::string out, err;
  } cases[] = {
      {"as registered", [](const std::string&) {}, "3 x 2\n", ""},
      // A registry copied into place, or one whose lock file was cleaned away: no lock file.
      {"without a lock file", [](const std::string& r) { fs::remove(r + ".lock"); }, "3 x 2\n", ""},
      // Kept from other accounts: the message names the file and the reason.
      {"not readable", [](const std::string& r) { fs::permissions(r, fs::perms::owner_read | fs::perms::owner_write); },
       "",
       script + ":1: Server.CreateObject failed for \"" + vltest::ProgId() +
           "\": Could not read the registry (Cannot open file \"" + registry + "\". Permission denied)\n"},
  };
  for (const auto& c : cases) {
    c.change(registry);
    const vltest::ProgramRun run = RunAsNobody(dir, host, registry, script);
    EXPECT_EQ(run.status, c.out.empty() ? 1 : 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    // The reader changed nothing and made nothing.
    EXPECT_EQ(vltest::ReadBytes(registry), written) << c.name;
    EXPECT_EQ(fs::exists(registry + ".lock"), std::string(c.name) == "as registered") << c.name;
  }
}

// Whoever runs it, a registry the host cannot read is named with the system's reason.
TEST(HostOtherAccount, ARegistryThatCannotBeReadIsNamedWithTheReason) {
  vltest::HostFixture fx;
  fs::create_directories(fx.registry());  // a folder where the file should be
  const vltest::ProgramRun run = fx.Script("Server.CreateObject('" + vltest::ProgId() + "');\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, fx.dir().file("script.js") + ":1: Server.CreateObject failed for \"" + vltest::ProgId() +
                         "\": Could not read the registry (Cannot open file \"" + fx.registry() +
                         "\". Is a directory)\n");
}

}  // namespace
