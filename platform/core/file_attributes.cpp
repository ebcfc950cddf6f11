#include "platform/core/file_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

namespace {

constexpr const char* kAccessList = "system.posix_acl_access";

bool NoAttributes(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

bool GovernsAccess(std::string_view name) { return name.starts_with("system.") || name.starts_with("security."); }

// Values that vouch for the bytes the file holds: the integrity measurements the system keeps, and
// the capabilities a program is granted, which the system itself takes from a file written to.
bool VouchesForTheBytes(std::string_view name) {
  return name == "security.ima" || name == "security.evm" || name == "security.capability";
}

// Reads what a call of the attribute interface gives into bytes, asking for the size first; an
// answer that grew between the two calls is asked for again. The count, or -1 with errno.
template <class Call>
ssize_t ReadSized(std::vector<char>& bytes, Call call) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = call(nullptr, 0);
    if (size <= 0) return size;
    bytes.resize(size_t(size));
    const ssize_t n = call(bytes.data(), bytes.size());
    if (n >= 0 || errno != ERANGE) return n;
  }
  errno = ERANGE;
  return -1;
}

// Copies one attribute: 0, or the system's error.
int CopyOne(int from, int to, const char* name) {
  std::vector<char> value;
  const ssize_t n =
      ReadSized(value, [&](void* data, size_t size) { return ::fgetxattr(from, name, data, size); });
  if (n < 0) {
    // Removed meanwhile: there is nothing to keep.
    if (errno == ENODATA) return 0;
    if (!GovernsAccess(name) && (errno == EACCES || errno == EPERM)) return 0;
    return errno;
  }
  return ::fsetxattr(to, name, value.data(), size_t(n), 0) == 0 ? 0 : errno;
}

}  // namespace

int CopyAttributes(int from, int to, AttributeKind kind) {
  std::vector<char> names;
  const ssize_t n = ReadSized(names, [&](void* data, size_t size) {
    return ::flistxattr(from, static_cast<char*>(data), size);
  });
  if (n < 0) return NoAttributes(errno) ? 0 : errno;
  bool hasAccessList = false;
  for (size_t at = 0; at < size_t(n);) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (name.empty() || GovernsAccess(name) != (kind == AttributeKind::Access) || VouchesForTheBytes(name)) continue;
    // A folder's default list is no file's.
    if (name == "system.posix_acl_default") continue;
    hasAccessList = hasAccessList || name == kAccessList;
    if (const int err = CopyOne(from, to, name.c_str()); err != 0) return err;
  }
  if (kind == AttributeKind::Access && !hasAccessList && ::fremovexattr(to, kAccessList) != 0 && errno != ENODATA &&
      !NoAttributes(errno))
    return errno;
  return 0;
}

}  // namespace vl
