// `make demo`, `make serve`, `make build64` and `make build32` build what each runs and nothing
// else: every program and library that scripts/demo.sh, scripts/serve.sh or the README's
// deployment takes from the build folder, and none of the tests, fuzz targets and benchmarks.
// The Makefile's own commands (make -n) give the build step, and ninja lists every command that
// step takes in a build tree laid out as this one.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/host/host_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kRoot = VELMORA_SOURCE_DIR;

// The targets of a build step of the Makefile's goal for the build folder given (the make variable
// naming it set so), and the folder it builds in.
struct BuildStep {
  std::string folder;
  std::string targets;
};

BuildStep BuildStepOf(const std::string& goal, const std::string& variable, const std::string& build) {
  const auto dry = vltest::Run("make -n -s -C " + vltest::Quote(kRoot) + " " + goal + " " + variable + "=" +
                                   vltest::Quote(build) + " JOBS=3",
                               false);
  EXPECT_EQ(dry.status, 0) << dry.output;
  std::istringstream lines(dry.output);
  for (std::string line; std::getline(lines, line);) {
    const std::string command = "cmake --build ", targets = " -j3 --target ";
    const size_t at = line.find(targets);
    if (line.starts_with(command) && at != std::string::npos)
      return {line.substr(command.size(), at - command.size()), line.substr(at + targets.size())};
  }
  ADD_FAILURE() << goal << ": no build step that names its targets:\n" << dry.output;
  return {};
}

// The files of the build folder that a text names after the mark ("$build/", "build/x64/"),
// without the folders it enters.
std::set<std::string> TakenFromTheBuild(const std::string& text, const std::string& mark = "$build/") {
  std::set<std::string> taken;
  for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += mark.size()) {
    const size_t start = at + mark.size();
    size_t end = start;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                 std::string_view("_./-").find(text[end]) != std::string_view::npos))
      ++end;
    taken.insert(text.substr(start, end - start));
  }
  std::erase_if(taken, [&taken](const std::string& path) {
    const auto next = taken.upper_bound(path);
    return next != taken.end() && next->starts_with(path + "/");
  });
  return taken;
}

// Whether the goal's build step links every file taken, and nothing of the tests, the fuzz
// targets and the benchmarks.
void ExpectTheStepBuildsOnly(const std::string& goal, const std::string& variable, const std::set<std::string>& taken) {
  const std::string build = vltest::BinaryPath("");
  const BuildStep step = BuildStepOf(goal, variable, build);
  EXPECT_EQ(step.folder, build) << goal;
  ASSERT_FALSE(step.targets.empty()) << goal;
  const auto commands = vltest::Run("ninja -C " + vltest::Quote(build) + " -t commands " + step.targets, false);
  ASSERT_EQ(commands.status, 0) << commands.output;
  for (const std::string& file : taken)
    EXPECT_NE(commands.output.find(" -o " + file + " "), std::string::npos)
        << goal << ": " << file << " is not built by: " << step.targets;
  std::istringstream lines(commands.output);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count)
    for (const char* folder : {"tests/", "fuzz/", "bench/"})
      EXPECT_EQ(line.find(std::string(" ") + folder), std::string::npos) << goal << ": " << line;
  EXPECT_GT(count, 0) << goal;
}

std::string SourceText(const std::string& name) { return vltest::TextOf(vltest::ReadBytes(kRoot + "/" + name)); }

// The fenced blocks of a Markdown text (the commands and files it gives), one after the other.
std::string FencedBlocks(const std::string& markdown) {
  std::istringstream lines(markdown);
  std::string blocks;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("```"))
      inside = !inside;
    else if (inside)
      blocks += line + "\n";
  }
  return blocks;
}

// Skips a test whose build folder ninja cannot walk.
#define REQUIRE_NINJA_BUILD()                                                                        \
  do {                                                                                               \
    REQUIRE_TOOL("make");                                                                            \
    REQUIRE_TOOL("ninja");                                                                           \
    if (!std::filesystem::exists(vltest::BinaryPath("") + "/build.ninja"))                           \
      GTEST_SKIP() << "the build folder is not Ninja's (make demo makes one)";                       \
  } while (0)

TEST(HostDemo, BuildsWhatTheDemoRunsAndNothingElse) {
  if (VELMORA_BITS != 64) GTEST_SKIP() << "make demo builds the 64-bit library, which the 32-bit build does not make";
  REQUIRE_NINJA_BUILD();
  // What the demo takes from the build folder ($build/host/velmora-host ...) is linked by the step.
  const std::set<std::string> taken = TakenFromTheBuild(SourceText("scripts/demo.sh"));
  EXPECT_EQ(taken, (std::set<std::string>{"host/velmora-host", "host/velmora-regsvr", "server/libVelmora64.so"}));
  ExpectTheStepBuildsOnly("demo", "B64", taken);
}

// make serve builds what scripts/serve.sh runs, and make build64 and make build32 what the README's
// deployment runs of the 64-bit and the 32-bit build: the same three files each.
TEST(HostDemo, ServeAndTheDeploymentBuildsBuildWhatTheyRunAndNothingElse) {
  REQUIRE_NINJA_BUILD();
  const std::string readme = FencedBlocks(SourceText("README.md"));
  const std::string bits = std::to_string(VELMORA_BITS);
  const std::set<std::string> programs{"host/velmora-host", "host/velmora-regsvr", "server/libVelmora" + bits + ".so"};
  if (VELMORA_BITS == 64) {
    const std::set<std::string> served = TakenFromTheBuild(SourceText("scripts/serve.sh"));
    EXPECT_EQ(served, programs);
    ExpectTheStepBuildsOnly("serve", "B64", served);
    const std::set<std::string> deployed = TakenFromTheBuild(readme, "build/x64/");
    EXPECT_EQ(deployed, programs);
    ExpectTheStepBuildsOnly("build64", "B64", deployed);
  } else {
    const std::set<std::string> deployed = TakenFromTheBuild(readme, "build/x86/");
    EXPECT_EQ(deployed, programs);
    ExpectTheStepBuildsOnly("build32", "B32", deployed);
  }
}

// Copies the repository's files into the folder, without its builds, its output and its history.
void CopySource(const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(kRoot)) {
    const std::string name = entry.path().filename().string();
    if (name != "build" && name != "out" && name != ".git")
      fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
}

// The files named so anywhere below the folder.
std::set<std::string> FilesNamed(const fs::path& folder, const std::string& name) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename() == name) found.insert(entry.path().string());
  return found;
}

// A clone may lie in a folder whose name holds what a shell, ccache or a build file reads as code:
// $(...) and `...`, an apostrophe, blanks, a $ before a name, < and >. make build64 builds there
// (ccache's cache makes that cheap after the build that runs this test), runs none of it, and the
// library it makes registers and runs a script. (One configuration builds it: the others would
// build the same 64-bit deliverable again.)
TEST(HostDemo, Build64BuildsInAFolderOfAnyNameThatRunsNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "built by the 64-bit configuration";
#endif
  if (VELMORA_BITS != 64) GTEST_SKIP() << "built by the 64-bit configuration";
  REQUIRE_TOOL("make");
  REQUIRE_TOOL("cmake");
  REQUIRE_TOOL("ninja");
  vltest::TempDir tree;
  const fs::path root = tree.path() / "it's $(touch pwned) `touch pwned` $HOME $x <a>";
  CopySource(root);
  // -o deps: what the build needs is installed already; installing is not this test's.
  const auto built = vltest::Run("make -s -o deps -C " + vltest::Quote(root.string()) + " build64 JOBS=4 2>&1", false);
  EXPECT_EQ(built.status, 0) << built.output;
  EXPECT_EQ(FilesNamed(tree.path(), "pwned"), std::set<std::string>{});

  const std::string build = vltest::Quote((root / "build" / "x64").string()) + "/";
  const std::string registry = "VELMORA_REGISTRY=" + vltest::Quote(tree.file("registry")) + " ";
  ASSERT_EQ(vltest::Run(registry + build + "host/velmora-regsvr " + build + "server/libVelmora64.so").status, 0);
  vltest::WriteBytes(tree.file("quality.js"),
                     vltest::BytesOf("WScript.Echo(Server.CreateObject('Velmora64.Manage').JpegQuality);\n"));
  const auto ran = vltest::Run(registry + build + "host/velmora-host " + vltest::Quote(tree.file("quality.js")));
  EXPECT_EQ(ran.status, 0) << ran.output;
  EXPECT_EQ(ran.output, "90\n");
}

// Where CMake or Ninja cannot take the folder's name, make says so at once, naming the character,
// before it installs or configures anything (a stand-in for the installing script shows whether it ran).
TEST(HostDemo, AFolderNameTheBuildCannotTakeIsNamedBeforeAnythingRuns) {
  REQUIRE_TOOL("make");
  const struct {
    std::string name;
    std::string said;
  } cases[] = {
      {"a\"b", "holds a double quote (\")"},
      {"a\\b", "holds a backslash (\\)"},
      {"a;b", "holds a semicolon (;)"},
      {"a[b", "holds a square bracket ([ or ])"},
      {"a]b", "holds a square bracket ([ or ])"},
      {"a|b", "holds a vertical bar (|)"},
      {"a\nb", "holds a line break"},
      {"a\rb", "holds a carriage return"},
      {"a${b}", "holds a $ before a brace (${)"},
      {"a$ENV{HOME}", "holds a $ before a brace ($ENV{)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::TempDir tree;
    const fs::path root = tree.path() / c.name;
    fs::create_directories(root / "scripts");
    fs::copy_file(kRoot + "/Makefile", root / "Makefile");
    fs::copy_file(kRoot + "/scripts/check-folder.sh", root / "scripts" / "check-folder.sh");
    vltest::WriteBytes((root / "scripts" / "install-deps.sh").string(), vltest::BytesOf("#!/bin/sh\ntouch deps-ran\n"));
    fs::permissions(root / "scripts" / "install-deps.sh", fs::perms::owner_all);
    for (const char* goal : {"build64", "check", "serve"}) {
      const auto r = vltest::Run("make -s -C " + vltest::Quote(root.string()) + " " + goal + " 2>&1", false);
      EXPECT_NE(r.status, 0) << goal;
      EXPECT_NE(r.output.find(c.said + ", which CMake or Ninja cannot take in a path"), std::string::npos)
          << goal << ": " << r.output;
      EXPECT_FALSE(fs::exists(root / "deps-ran")) << goal;
      EXPECT_FALSE(fs::exists(root / "build")) << goal;
    }
  }
}

}  // namespace
