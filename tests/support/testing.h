// Shared helpers for the test programs: temporary folders, fixture paths, and running the
// independent Debian tools that interop tests check our output with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vltest {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// tests/data/<relative>
std::string DataPath(const std::string& relative);
// The build tree, for programs such as velmora-host.
std::string BinaryPath(const std::string& relative);
// A command line that runs one of our own programs of this build: under the emulator when the
// 32-bit build runs on a kernel without 32-bit support. Arguments are not quoted.
std::string OurProgram(const std::string& relative);

std::vector<uint8_t> ReadBytes(const std::string& path);
// The bytes of a text, for fixtures written as string literals.
inline std::vector<uint8_t> BytesOf(std::string_view s) { return {s.begin(), s.end()}; }
// And bytes as text, for comparing with such literals.
inline std::string TextOf(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// While alive, a write that would make a file longer than the limit fails (EFBIG), as on a full
// disk; the signal the system also sends for it is ignored meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  uint64_t oldSoft_ = 0;
  void (*oldHandler_)(int) = nullptr;
};

struct CommandResult {
  int status = -1;     // exit status, or -1 when it did not run
  std::string output;  // standard output (and standard error when merged)
};
// Runs a shell command; standard error is merged into the output when mergeStderr.
CommandResult Run(const std::string& command, bool mergeStderr = true);
// Quotes an argument for the shell.
std::string Quote(const std::string& arg);

// True when the tool is on PATH. Interop tests call REQUIRE_TOOL: with CI=true a missing tool
// fails the test, otherwise the test is skipped.
bool HaveTool(const std::string& name);

// The largest difference of one channel between two pictures, in levels of 255, as ImageMagick's
// compare measures it (-metric PAE); 1e9 when compare cannot tell.
double PeakChannelDifference(const std::string& a, const std::string& b);
bool InCI();

}  // namespace vltest

#define REQUIRE_TOOL(name)                                                         \
  do {                                                                             \
    if (!::vltest::HaveTool(name)) {                                               \
      if (::vltest::InCI()) FAIL() << "required tool missing: " << (name);         \
      GTEST_SKIP() << "tool not installed: " << (name);                            \
    }                                                                              \
  } while (0)
