/*
 * Test helpers that run in a child process or change the process itself. InChildProcess forks,
 * runs work in the child and reads its text back through a pipe until end of file, then reaps the
 * child. The seccomp helpers build a BPF program that starts with FilterStart's architecture
 * check, add one block per call, and end with allow. RefuseSystemCalls makes the blocks return an
 * errno. ObserveSystemCalls makes them notify a listener descriptor, which it hands through a pipe
 * to a thread it started before installing the filter. MountPrivateDisk enters new namespaces
 * before mounting, and the file helpers read or make files relative to a folder descriptor.
 */
#include "tests/support/child_process_testing.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <thread>

#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"

namespace vltest {

pid_t StartKeptProgram(const std::string& program, const std::vector<std::string>& args, int in, int out, int err) {
  // The arguments are made before the fork: the child only calls what is safe there.
  std::vector<char*> argv;
  // The pointers point into args' strings, and the child's copy of memory keeps them alive until
  // execv.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The parent's id is taken before the fork so the child can tell whether the parent ended before
  // the death signal was armed.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died between fork and prctl, no death signal would ever come, and the child
  // would have been re-parented, so getppid no longer matches.
  if (::getppid() != parent) ::_exit(127);
  ::dup2(in, 0);
  ::dup2(out, 1);
  // With err at -1, descriptor 2 stays the one inherited from the test.
  if (err >= 0) ::dup2(err, 2);
  struct rlimit limit;
  // The soft file-size limit is raised to the hard one, undoing any lower limit the test set for
  // itself.
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ::signal(SIGXFSZ, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  ::syscall(SYS_close_range, 3u, ~0u, 0u);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

std::string InChildProcess(const std::function<std::string()>& work) {
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    std::string text;
    try {
      text = work();
    } catch (const vl::Exception& e) {
      text = "threw " + vl::U8(e.Message());
    }
    // The child leaves with _exit, so no destructors or atexit handlers run; closing its write end
    // gives the parent end of file.
    vl::WriteFully(channel[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero means every writer has closed, which here means the child is done; any other error also
    // stops the read.
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  ::close(channel[0]);
  int status = 0;
  // The note is added when waitpid fails, when the child was killed by a signal, or when it exited
  // nonzero; an uncaught exception of another type ends in a signal.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    text += "\n(the child process ended abnormally)";
  return text;
}

bool DropPrivileges() {
  // Version 3 takes two data structs covering 64 capabilities. All zeros empties the effective,
  // permitted and inheritable sets of the calling thread (pid 0).
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  return ::syscall(SYS_capset, &header, data) == 0;
}

bool BecomeAccount(unsigned uid, unsigned gid, const std::vector<gid_t>& groups) {
  // Groups and gid are set before uid, because once uid leaves root the process may no longer
  // change them.
  return ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
         ::setresuid(uid, uid, uid) == 0;
}

namespace {

// The start of a system call filter: calls of another architecture than the process's own (whose
// numbers differ) pass. Empty where there is none.
std::vector<sock_filter> FilterStart() {
#if defined(__x86_64__)
  constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
  constexpr uint32_t kArch = AUDIT_ARCH_I386;
#else
  return {};
#endif
  // If the loaded arch equals kArch, the jump skips one step past the allow; any other
  // architecture is allowed at once.
  return {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
}

}  // namespace

std::string RefuseSystemCalls(const std::vector<Refusal>& refusals) {
  std::vector<sock_filter> filter = FilterStart();
  if (filter.empty()) return "a system call filter for x86 only";
  for (const Refusal& r : refusals) {
    // Each refusal's steps are passed over when its call or argument does not match.
    const bool byArgument = r.arg >= 0;
    // The call number is reloaded for each refusal, because an argument test overwrites the
    // accumulator.
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    // A mismatch skips the refusal's remaining steps: 1 (just the return) for a whole call, or 3
    // (load, test, return) when an argument is checked.
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(r.number), 0, uint8_t(byArgument ? 3 : 1)));
    if (byArgument) {
      // Loads the 32-bit word at args[arg]; on little-endian x86 this is the argument's low half.
      filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                                uint32_t(offsetof(seccomp_data, args) + sizeof(uint64_t) * size_t(r.arg))));
      // JSET takes the return when any bit of r.bits is set, and otherwise skips it.
      filter.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, r.bits, 0, 1));
    }
    // Only the low 16 bits of err fit into the action's data.
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (uint32_t(r.err) & SECCOMP_RET_DATA)));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program = {uint16_t(filter.size()), filter.data()};
  // no_new_privs must be set before an unprivileged process may install a filter.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    return "no system call filter";
  return "";
}

std::string ObserveSystemCalls(const std::vector<long>& numbers, const std::function<void(long)>& observe) {
  std::vector<sock_filter> filter = FilterStart();
  if (filter.empty()) return "a system call filter for x86 only";
  // The number is loaded once, since the compares below never change the accumulator.
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  for (const long number : numbers) {
    // On a mismatch, the return is skipped and the next number is compared.
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(number), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program = {uint16_t(filter.size()), filter.data()};
  // The observer's thread starts before the filter holds, so that its own calls (and the processes
  // it starts) pass: a filter binds the thread that sets it and the threads that one starts later.
  int channel[2];
  // O_CLOEXEC keeps the pipe out of programs that the process later execs.
  if (::pipe2(channel, O_CLOEXEC) != 0) return "no pipe";
  std::thread([in = channel[0], out = channel[1], observe] {
    int listener = -1;
    // The thread blocks until the listener arrives. A written -1 (failed install) makes given
    // false, so the thread just ends.
    const bool given = ::read(in, &listener, sizeof listener) == ssize_t(sizeof listener) && listener >= 0;
    ::close(in);
    ::close(out);
    while (given) {
      seccomp_notif call;
      std::memset(&call, 0, sizeof call);
      if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) {
        // EINTR and ENOENT are retried; any other error ends the observer thread.
        if (errno == EINTR || errno == ENOENT) continue;
        return;
      }
      observe(long(call.data.nr));
      seccomp_notif_resp answer;
      std::memset(&answer, 0, sizeof answer);
      answer.id = call.id;
      // CONTINUE lets the kernel carry out the call as the thread made it.
      answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
    }
  }).detach();
  int listener = -1;
  std::string failed;
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      (listener = int(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program))) <
          0)
    failed = "no system call filter that notifies";
  // The listener is written even when it is -1, so the waiting thread is released either way. A
  // write failure is reported only if nothing failed before it.
  if (::write(channel[1], &listener, sizeof listener) != ssize_t(sizeof listener) && failed.empty())
    failed = "no pipe to the observer";
  return failed;
}

namespace {

bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  const bool ok = fd >= 0 && vl::WriteFully(fd, text.data(), text.size()) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

}  // namespace

std::string MountPrivateDisk(const std::string& folder, const std::string& size) {
  const unsigned uid = ::geteuid(), gid = ::getegid();
  if (uid != 0) {
    // Without root, the new user namespace grants the capability to make the mount namespace.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return "no user namespace";
    // The kernel requires setgroups to be denied before an unprivileged process may write gid_map.
    // Each map makes id 0 inside the namespace the caller's own id.
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map", vl::FormatA("0 %u 1", uid)) ||
        !WriteProcFile("/proc/self/gid_map", vl::FormatA("0 %u 1", gid)))
      return "no account map";
  } else if (::unshare(CLONE_NEWNS) != 0) {
    return "no mount namespace";
  }
  // Marking every mount private keeps the tmpfs from propagating back to the original namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "no private mounts";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) return "no tmpfs";
  return "";
}

void FillDisk(const std::string& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const std::vector<char> page(4096, 'f');
  // The writes stop at the first failure, for example when the disk is full; the file is left in
  // place.
  while (fd >= 0 && vl::WriteFully(fd, page.data(), page.size()) == 0) {
  }
  if (fd >= 0) ::close(fd);
}

std::string MakeDeepFolder(std::string top, size_t bytes) {
  // Each step adds 51 bytes ("/" plus 50). Example: top of 6 bytes with bytes 120 gives 57, then
  // 108, and stops because 159 > 120.
  while (top.size() + 1 + 50 <= bytes) {
    top += "/" + std::string(50, 'd');
    if (::mkdir(top.c_str(), 0755) != 0) break;
  }
  return top;
}

FileState FileStateAt(int folder, const std::string& name) {
  FileState state;
  struct stat st;
  // If the name does not exist, the default state is returned, with inode 0 and empty text.
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return state;
  // Only the permission, setuid, setgid and sticky bits are kept from the mode.
  state = {st.st_ino, unsigned(st.st_uid), unsigned(st.st_mode & 07777), ""};
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
  char buffer[4096];
  ssize_t n;
  while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0) state.text.append(buffer, size_t(n));
  if (fd >= 0) ::close(fd);
  return state;
}

void PrintTo(const FileState& state, std::ostream* out) {
  *out << "inode " << state.inode << ", owner " << state.owner << ", mode " << std::oct << state.mode << std::dec
       << ", \"" << state.text << "\"";
}

bool MakeFileAt(int folder, const std::string& name, unsigned mode, const std::string& text) {
  // O_EXCL fails when the name already exists. The final mode is applied later with fchmodat,
  // which the umask does not trim.
  const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = vl::WriteFully(fd, text.data(), text.size()) == 0;
  ::close(fd);
  return written && ::fchmodat(folder, name.c_str(), mode, 0) == 0;
}

// Only vl::Exception is caught; any other exception propagates to the caller.
std::string ErrorOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const vl::Exception& e) {
    return vl::U8(e.Message());
  }
  return "no error";
}

std::string CreateError(const std::string& path, const char* reason) {
  return "Cannot create file \"" + path + "\". " + reason;
}

std::string WriteError(const std::string& path, const char* reason) {
  return "Cannot write file \"" + path + "\". " + reason;
}

}  // namespace vltest
