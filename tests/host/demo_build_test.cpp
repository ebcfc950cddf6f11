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

}  // namespace
