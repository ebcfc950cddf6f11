// Child processes that change what they like of themselves (their account, their privileges,
// their mounts, the system calls they may make) to try a routine as another user would meet it;
// programs a test keeps running beside it; files at paths longer than the system takes, reached
// from their folder held open; and the texts the file errors say.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vltest {

// The account a web server often runs as, which root's child processes become.
inline constexpr unsigned kNobody = 65534;

// Runs work in a child process and gives back the text it returned, or the message of what it
// threw, followed by a note when the child ended abnormally.
std::string InChildProcess(const std::function<std::string()>& work);

// Starts a program the test keeps running and talks to through the descriptors given, which become
// its standard input, output and error (-1: it writes its errors where the test does). It starts
// as a fresh program would: no file-size limit or ignored signal a test has set for itself, and
// none of the test's other descriptors; and it ends with the test program, also one that aborts or
// crashes. Its process id, or -1.
pid_t StartKeptProgram(const std::string& program, const std::vector<std::string>& args, int in, int out, int err);

// Gives up every capability, so that folder and file permissions hold for root as they hold for
// a web server's account (root's capabilities pass over them).
bool DropPrivileges();

// Becomes the account with the groups given (root only): false when the system refuses.
bool BecomeAccount(unsigned uid, unsigned gid, const std::vector<gid_t>& groups = {});

// A system call (a number of <sys/syscall.h>) the system is to refuse with an error: every call,
// or those whose argument `arg` (from 0; its low 32 bits) has any of `bits` set.
struct Refusal {
  long number;
  int err;
  int arg = -1;
  uint32_t bits = 0;
};

// Makes the system answer the calls of this process that the refusals name with their errors, as a
// file system or a security module that refuses what the call asks would (a seccomp filter; x86
// only). Empty, or what failed.
std::string RefuseSystemCalls(const std::vector<Refusal>& refusals);

// Stops the calling thread at each of the system calls named (numbers of <sys/syscall.h>) that it
// makes from now on, and runs observe with the call's number while the thread waits; then the call
// goes on. What observe finds is what the call meets, with no race: the state of the files just
// before each of those calls (a seccomp filter that notifies a thread of the process's own, which
// observe runs on; x86 only). For a child process: the filter and the thread last as long as it
// does. Empty, or what failed.
std::string ObserveSystemCalls(const std::vector<long>& numbers, const std::function<void(long)>& observe);

// Mounts a small tmpfs on the folder in a mount namespace of the process's own, as `unshare -rm`
// does: no other process sees it, and it goes with the process. Empty, or what failed.
std::string MountPrivateDisk(const std::string& folder, const std::string& size);

// Fills the folder's file system to its last page with a file of the name given.
void FillDisk(const std::string& file);

// Folders of 50 bytes each below top, one in the other, until one more would make the path longer
// than `bytes`; the deepest one's path.
std::string MakeDeepFolder(std::string top, size_t bytes);

// What a file is, read through its folder held open: the same file (inode), whose (owner), how
// open (permissions) and what it holds.
struct FileState {
  ino_t inode = 0;
  unsigned owner = 0, mode = 0;
  std::string text;
  bool operator==(const FileState&) const = default;
};
void PrintTo(const FileState& state, std::ostream* out);
FileState FileStateAt(int folder, const std::string& name);
// Makes a file of the folder held open with the text and permissions given; false when it cannot.
bool MakeFileAt(int folder, const std::string& name, unsigned mode, const std::string& text);

// The message of the exception the work raises, or "no error".
std::string ErrorOf(const std::function<void()>& work);

// "Cannot create file "path". reason", as a write that failed says.
std::string CreateError(const std::string& path, const char* reason);
// "Cannot write file "path". reason": what a file that exists and was opened says when it cannot
// take the bytes.
std::string WriteError(const std::string& path, const char* reason);

}  // namespace vltest
