// Child processes that change what they like of themselves (their account, their privileges,
// their mounts, the system calls they may make) to try a routine as another user would meet it,
// and the texts the file errors say.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vltest {

// The account a web server often runs as, which root's child processes become.
inline constexpr unsigned kNobody = 65534;

// Runs work in a child process and gives back the text it returned, or the message of what it
// threw, followed by a note when the child ended abnormally.
std::string InChildProcess(const std::function<std::string()>& work);

// Gives up every capability, so that folder and file permissions hold for root as they hold for
// a web server's account (root's capabilities pass over them).
bool DropPrivileges();

// Becomes the account with the groups given (root only): false when the system refuses.
bool BecomeAccount(unsigned uid, unsigned gid, const std::vector<gid_t>& groups = {});

// Mounts a small tmpfs on the folder in a mount namespace of the process's own, as `unshare -rm`
// does: no other process sees it, and it goes with the process. Empty, or what failed.
std::string MountPrivateDisk(const std::string& folder, const std::string& size);

// Fills the folder's file system to its last page with a file of the name given.
void FillDisk(const std::string& file);

// The message of the exception the work raises, or "no error".
std::string ErrorOf(const std::function<void()>& work);

// "Cannot create file "path". reason", as a write that failed says.
std::string CreateError(const std::string& path, const char* reason);
// "Cannot write file "path". reason": what a file that exists and was opened says when it cannot
// take the bytes.
std::string WriteError(const std::string& path, const char* reason);

}  // namespace vltest
