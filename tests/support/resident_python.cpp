/*
 * Keeps a Python script running as a child, writing requests to it through a socket pair and
 * reading answers from a pipe. When starting fails, pid_ stays -1, so Ask returns nothing and the
 * destructor does nothing.
 */
#include "tests/support/resident_python.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/child_process_testing.h"

namespace vltest {

ResidentPython::ResidentPython(const std::string& python, const std::string& script) {
  int in[2], out[2];
  // Input is a socket rather than a pipe so that send with MSG_NOSIGNAL can be used on it.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    return;
  }
  const pid_t pid = StartKeptProgram(python, {python, "-u", script}, in[1], out[1], -1);
  ::close(in[1]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(in[0]), ::close(out[0]);
    return;
  }
  pid_ = pid, in_ = in[0], out_ = out[0];
}

ResidentPython::~ResidentPython() {
  if (pid_ <= 0) return;
  // End of input ends the program's loop.
  ::close(in_);
  ::close(out_);
  int status;
  ::waitpid(pid_, &status, 0);
}

std::optional<std::string> ResidentPython::Ask(const std::string& request) {
  if (pid_ <= 0) return std::nullopt;
  const std::string line = request + "\n";
  for (size_t sent = 0; sent < line.size();) {
    // MSG_NOSIGNAL: a program that has ended is an answer missing, not a SIGPIPE for the test.
    const ssize_t n = ::send(in_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    sent += size_t(n);
  }
  for (;;) {
    // Bytes past a line break stay in pending_: a read of "ok\nmore" answers "ok" and keeps "more"
    // for the next call.
    if (const size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string answer = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return answer;
    }
    char buf[4096];
    const ssize_t n = ::read(out_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    pending_.append(buf, size_t(n));
  }
}

}  // namespace vltest
