// Replays a fuzz corpus without libFuzzer, so g++ builds (and the sanitizer configuration)
// run every seed and every saved crasher under ctest: "fuzz_replay <target> <file or folder>...".
// One process runs one target, as a libFuzzer program would.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/replay_targets.h"

static int run_file(const ReplayTarget& target, const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  target.run(bytes.data(), bytes.size());
  return 1;
}

static const ReplayTarget* find_target(const char* name) {
  for (size_t i = 0; i < kReplayTargetCount; ++i)
    if (std::strcmp(kReplayTargets[i].name, name) == 0) return &kReplayTargets[i];
  return nullptr;
}

int main(int argc, char** argv) {
  const ReplayTarget* target = argc > 1 ? find_target(argv[1]) : nullptr;
  if (target == nullptr) {
    std::fprintf(stderr, "usage: replay TARGET FILE_OR_FOLDER...; targets:");
    for (size_t i = 0; i < kReplayTargetCount; ++i) std::fprintf(stderr, " %s", kReplayTargets[i].name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  int count = 0;
  for (int i = 2; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) count += run_file(*target, e.path());
    } else if (std::filesystem::exists(p)) {
      count += run_file(*target, p);
    } else {
      std::fprintf(stderr, "replay: %s not found\n", argv[i]);
      return 1;
    }
  }
  std::printf("replayed %d inputs\n", count);
  return 0;
}
