/*
 * Test helpers: a lowered soft file size limit, a randomly named temporary folder, paths built
 * from the build's source, binary and emulator settings, and shell commands run through popen
 * unless the resident ExifTool takes them.
 */
#include "tests/support/testing.h"

#include "tests/support/resident_exiftool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>

namespace vltest {

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  struct rlimit limit;
  ::getrlimit(RLIMIT_FSIZE, &limit);
  oldSoft_ = limit.rlim_cur;
  limit.rlim_cur = rlim_t(bytes);
  // SIGXFSZ is ignored before the limit is lowered, so a write past it fails with EFBIG instead of
  // ending the process.
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  struct rlimit limit;
  ::getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit is changed and restored, and it is raised again before the old handler
  // comes back.
  limit.rlim_cur = rlim_t(oldSoft_);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldHandler_);
}

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    auto p = std::filesystem::temp_directory_path() / ("vltest-" + std::to_string(getpid()) + "-" +
                                                       std::to_string(rd() % 1000000000u));
    // create_directory gives false when the name is taken, so the loop draws another number; the
    // process id keeps concurrent test programs apart.
    if (std::filesystem::create_directory(p)) {
      path_ = p;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

std::string DataPath(const std::string& relative) {
  return std::string(VELMORA_SOURCE_DIR) + "/tests/data/" + relative;
}

std::string BinaryPath(const std::string& relative) { return std::string(VELMORA_BINARY_DIR) + "/" + relative; }

std::string OurProgram(const std::string& relative) {
  const std::string emulator = VELMORA_EMULATOR;
  const std::string path = Quote(BinaryPath(relative));
  // With no emulator this is just the quoted path; otherwise it is the quoted emulator followed by
  // the quoted path.
  return emulator.empty() ? path : Quote(emulator) + " " + path;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

CommandResult Run(const std::string& command, bool mergeStderr) {
  if (auto resident = RunByResidentExifTool(command, mergeStderr)) return *resident;
  CommandResult r;
  const std::string full = command + (mergeStderr ? " 2>&1" : "");
  FILE* p = ::popen(full.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int st = ::pclose(p);
  // Status is -1 when the shell ended by a signal, as when popen failed.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

bool HaveTool(const std::string& name) { return Run("command -v " + Quote(name) + " >/dev/null").status == 0; }

double PeakChannelDifference(const std::string& a, const std::string& b) {
  const CommandResult r = Run("compare -metric PAE " + Quote(a) + " " + Quote(b) + " null: 2>&1");
  // compare prints the peak in its quantum and then, in brackets, as a fraction of the range.
  const size_t open = r.output.find('(');
  if (open == std::string::npos) return 1e9;
  // The bracketed fraction times 255 gives levels: (0.5) gives 127.5; output with no bracket gives
  // 1e9.
  return std::strtod(r.output.c_str() + open + 1, nullptr) * 255;
}

bool InCI() {
  const char* ci = std::getenv("CI");
  // Only the exact value true counts.
  return ci && std::string(ci) == "true";
}

}  // namespace vltest
