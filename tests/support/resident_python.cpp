#include "tests/support/resident_python.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vltest {

ResidentPython::ResidentPython(const std::string& python, const std::string& script) {
  int in[2], out[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    return;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // It ends with the test program, also one that aborts or crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(in[1], 0);
    ::dup2(out[1], 1);
    ::signal(SIGPIPE, SIG_DFL);
    ::syscall(SYS_close_range, 3u, ~0u, 0u);
    const char* argv[] = {python.c_str(), "-u", script.c_str(), nullptr};
    ::execv(python.c_str(), const_cast<char* const*>(argv));
    ::_exit(127);
  }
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
