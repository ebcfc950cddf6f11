#include "tests/support/resident_exiftool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <regex>
#include <vector>

#include "tests/support/child_process_testing.h"

namespace vltest {
namespace {

// The words of a command as the shell splits them, when it holds nothing else: plain characters,
// and single- or double-quoted text with nothing the shell would expand inside.
std::optional<std::vector<std::string>> PlainWords(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < command.size();) {
    const char c = command[i];
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      const size_t end = command.find(c, i + 1);
      if (end == std::string::npos) return std::nullopt;
      const std::string inner = command.substr(i + 1, end - i - 1);
      if (c == '"' && inner.find_first_of("$`\\") != std::string::npos) return std::nullopt;
      word += inner;
      inWord = true;
      i = end + 1;
      continue;
    }
    if (std::strchr("|&;<>()$`\\*?[]{}~!\n\r", c)) return std::nullopt;
    if (!inWord && c == '#') return std::nullopt;                  // a comment
    if (words.empty() && c == '=') return std::nullopt;            // a variable for the command
    word += c;
    inWord = true;
    ++i;
  }
  if (inWord) words.push_back(word);
  return words;
}

// True when exiftool reads the argument from its argument file as it stands: it skips lines that
// start with '#', strips leading spaces and the spaces around the '=' of a tag assignment, and
// some options would change the resident exiftool itself.
bool ReadAsItStands(const std::string& arg) {
  if (arg.empty() || arg == "-" || arg[0] == '#' || std::isspace(static_cast<unsigned char>(arg[0])) ||
      arg.find_first_of("\r\n") != std::string::npos)
    return false;
  static const std::regex assignment(R"(^-[-:\w]+#?(\s*)[-+<]?=( ?))");
  std::smatch m;
  if (std::regex_search(arg, m, assignment) && (m.length(1) > 0 || m.length(2) > 0)) return false;
  std::string lower = arg;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* own : {"-@", "-stay_open", "-common_args", "-config", "-echo3", "-echo4"})
    if (lower == own) return false;
  return lower.rfind("-execute", 0) != 0;
}

// True when the argument makes exiftool write a file (a tag assignment, a copy of tags, an output
// file, a backup restored or removed) or load a module that stays loaded.
bool Writes(const std::string& arg) {
  static const std::regex assignment(R"(^-[-:\w]+#?[-+<]?=)");
  if (std::regex_search(arg, assignment)) return true;
  std::string lower = arg;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* option : {"-tagsfromfile", "-o", "-out", "-w", "-w!", "-w+", "-w+!", "-overwrite_original",
                             "-overwrite_original_in_place", "-use", "-delete_original", "-delete_original!",
                             "-restore_original", "-geotag", "-srcfile"})
    if (lower == option) return true;
  return false;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = folders.find(':', start);
    const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

class ResidentExifTool {
 public:
  ~ResidentExifTool() { Stop(); }

  std::optional<CommandResult> Run(const std::vector<std::string>& args, bool mergeStderr) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_ || (pid_ > 0 && (::getpid() != owner_ || CurrentFolder() != folder_))) return std::nullopt;
    if (pid_ <= 0 && !Start()) return std::nullopt;
    const std::string id = std::to_string(++commands_);
    std::string lines;
    for (size_t i = 1; i < args.size(); ++i) lines += args[i] + "\n";
    lines += "-echo4\n{vl-done" + id + " ${status}}\n-execute" + id + "\n";
    CommandResult r;
    std::string err;
    if (!Send(lines)) {
      failed_ = true;
      Stop();
      return std::nullopt;
    }
    if (!Collect("{ready" + id + "}\n", "{vl-done" + id + " ", r.output, err, r.status)) {
      // The command may have run: it fails, rather than running again through the shell.
      failed_ = true;
      Stop();
      r.status = -1;
      return r;
    }
    if (mergeStderr)
      r.output = err + r.output;
    else if (!err.empty())
      std::fwrite(err.data(), 1, err.size(), stderr);
    return r;
  }

 private:
  static std::string CurrentFolder() {
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
  }

  bool Start() {
    const std::string program = FindOnPath("exiftool");
    int in[2], out[2], err[2];
    if (program.empty() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return false;
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return false;
    // It ends with the test program, also one that aborts or crashes (in stay-open mode it would
    // wait on its closed input for ever).
    const pid_t pid = StartKeptProgram(program, {"exiftool", "-stay_open", "True", "-@", "-"}, in[1], out[1], err[1]);
    ::close(in[1]);
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
      for (int fd : {in[0], out[0], err[0]}) ::close(fd);
      return false;
    }
    pid_ = pid, in_ = in[0], out_ = out[0], err_ = err[0];
    owner_ = ::getpid();
    folder_ = CurrentFolder();
    return true;
  }

  void Stop() {
    if (pid_ <= 0 || ::getpid() != owner_) return;
    Send("-stay_open\nFalse\n");
    for (int fd : {in_, out_, err_}) ::close(fd);
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  bool Send(const std::string& text) {
    for (size_t sent = 0; sent < text.size();) {
      const ssize_t n = ::send(in_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      sent += size_t(n);
    }
    return true;
  }

  static bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  }

  // Reads both streams until standard output ends with the ready line and standard error with the
  // status line; takes the markers off.
  bool Collect(const std::string& ready, const std::string& done, std::string& out, std::string& err, int& status) {
    size_t mark = std::string::npos;
    while (!EndsWith(out, ready) || mark == std::string::npos) {
      pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      for (int k = 0; k < 2; ++k) {
        if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[65536];
        const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        (k == 0 ? out : err).append(buf, size_t(n));
      }
      const size_t at = err.rfind(done);
      mark = (at != std::string::npos && EndsWith(err, "}\n")) ? at : std::string::npos;
    }
    out.resize(out.size() - ready.size());
    status = std::atoi(err.c_str() + mark + done.size());
    err.resize(mark);
    return true;
  }

  std::mutex mutex_;
  pid_t pid_ = -1, owner_ = 0;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string folder_;
  unsigned long commands_ = 0;
  bool failed_ = false;
};

}  // namespace

std::optional<CommandResult> RunByResidentExifTool(const std::string& command, bool mergeStderr) {
  if (command.rfind("exiftool ", 0) != 0 || std::getenv("VLTEST_NO_RESIDENT_EXIFTOOL")) return std::nullopt;
  const auto words = PlainWords(command);
  if (!words || words->size() < 2 || (*words)[0] != "exiftool") return std::nullopt;
  for (size_t i = 1; i < words->size(); ++i)
    if (!ReadAsItStands((*words)[i]) || Writes((*words)[i])) return std::nullopt;
  static ResidentExifTool resident;
  return resident.Run(*words, mergeStderr);
}

}  // namespace vltest
