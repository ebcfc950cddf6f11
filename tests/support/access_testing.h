// A file's access control list and extended attributes as the acl and attr tools (getfacl,
// setfacl, getfattr) read and set them, for tests of what a rewrite keeps.
#pragma once

#include <string>

#include "tests/support/testing.h"

namespace vltest {

// The entries of the file's access control list as getfacl shows them, by number, one a line,
// without the header that names the file and its owner.
inline std::string AccessListOf(const std::string& path) {
  return Run("getfacl -n -p --omit-header -- " + Quote(path) + " 2>&1").output;
}

// Every extended attribute getfattr may read of the file (the access control list among them, as
// system.posix_acl_access), with its value in hex, without the line that names the file.
inline std::string AttributesOf(const std::string& path) {
  std::string text = Run("getfattr -d -m - -e hex --absolute-names -- " + Quote(path) + " 2>&1").output;
  if (text.starts_with("# file: ")) text.erase(0, text.find('\n') + 1);
  return text;
}

// Runs a command of the acl and attr tools (setfacl, setfattr) on the files given; false when it
// fails.
inline bool SetAccess(const std::string& command) { return Run(command + " 2>&1").status == 0; }

// Empty when the file system of the folder keeps an access control list and a user attribute on
// a file; else what it refused, in a line.
inline std::string AccessListsRefused(const std::string& folder) {
  const std::string probe = folder + "/probe-access";
  WriteBytes(probe, BytesOf("probe"));
  std::string refused;
  if (!SetAccess("setfacl -m u:4321:r-- " + Quote(probe)))
    refused = "the file system of " + folder + " refuses access control lists";
  else if (!SetAccess("setfattr -n user.probe -v 1 " + Quote(probe)))
    refused = "the file system of " + folder + " refuses user attributes";
  Run("rm -f " + Quote(probe));
  return refused;
}

}  // namespace vltest
