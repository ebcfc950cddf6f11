// `make demo` builds what the demo runs and nothing else: every program and library that
// scripts/demo.sh takes from the build folder, and none of the tests, fuzz targets and benchmarks.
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

// The targets of the Makefile's demo build step for the build folder given, and the folder it
// builds in.
struct DemoBuildStep {
  std::string folder;
  std::string targets;
};

DemoBuildStep DemoBuildStepOf(const std::string& build) {
  const auto dry = vltest::Run("make -n -s -C " + vltest::Quote(kRoot) + " demo B64=" + vltest::Quote(build) + " JOBS=3",
                               false);
  EXPECT_EQ(dry.status, 0) << dry.output;
  std::istringstream lines(dry.output);
  for (std::string line; std::getline(lines, line);) {
    const std::string command = "cmake --build ", targets = " -j3 --target ";
    const size_t at = line.find(targets);
    if (line.starts_with(command) && at != std::string::npos)
      return {line.substr(command.size(), at - command.size()), line.substr(at + targets.size())};
  }
  ADD_FAILURE() << "no build step that names its targets:\n" << dry.output;
  return {};
}

// The files of the build folder that a script names as $build/..., without the folders it enters.
std::set<std::string> TakenFromTheBuild(const std::string& script) {
  std::set<std::string> taken;
  const std::string mark = "$build/";
  for (size_t at = 0; (at = script.find(mark, at)) != std::string::npos; at += mark.size()) {
    const size_t start = at + mark.size();
    size_t end = start;
    while (end < script.size() && (std::isalnum(static_cast<unsigned char>(script[end])) ||
                                   std::string_view("_./-").find(script[end]) != std::string_view::npos))
      ++end;
    taken.insert(script.substr(start, end - start));
  }
  std::erase_if(taken, [&taken](const std::string& path) {
    const auto next = taken.upper_bound(path);
    return next != taken.end() && next->starts_with(path + "/");
  });
  return taken;
}

TEST(HostDemo, BuildsWhatTheDemoRunsAndNothingElse) {
  if (VELMORA_BITS != 64) GTEST_SKIP() << "make demo builds the 64-bit library, which the 32-bit build does not make";
  REQUIRE_TOOL("make");
  REQUIRE_TOOL("ninja");
  const std::string build = vltest::BinaryPath("");
  if (!std::filesystem::exists(build + "/build.ninja"))
    GTEST_SKIP() << "the build folder is not Ninja's (make demo makes one)";
  const DemoBuildStep demo = DemoBuildStepOf(build);
  ASSERT_EQ(demo.folder, build);
  ASSERT_FALSE(demo.targets.empty());
  const auto commands = vltest::Run("ninja -C " + vltest::Quote(build) + " -t commands " + demo.targets, false);
  ASSERT_EQ(commands.status, 0) << commands.output;

  // What the demo takes from the build folder ($build/host/velmora-host ...) is linked by the step.
  const std::set<std::string> taken = TakenFromTheBuild(vltest::TextOf(vltest::ReadBytes(kRoot + "/scripts/demo.sh")));
  EXPECT_EQ(taken, (std::set<std::string>{"host/velmora-host", "host/velmora-regsvr", "server/libVelmora64.so"}));
  for (const std::string& file : taken)
    EXPECT_NE(commands.output.find(" -o " + file + " "), std::string::npos) << file << " is not built by: " << demo.targets;

  // And nothing of the tests, the fuzz targets and the benchmarks is.
  std::istringstream lines(commands.output);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count)
    for (const char* folder : {"tests/", "fuzz/", "bench/"})
      EXPECT_EQ(line.find(std::string(" ") + folder), std::string::npos) << line;
  EXPECT_GT(count, 0);
}

}  // namespace
