// A file replaced through a temporary file in its folder keeps whose file it is and who may read
// it, and gives no one more access while it is written, on both roads: the unnamed temporary file
// where the file system has them, the named one where it has none.
#include "platform/core/replacing_ways.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "tests/support/access_testing.h"
#include "tests/support/child_process_testing.h"
#include "tests/support/testing.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

// The file systems of the process then have no unnamed files, as NFS or FAT have none: the system
// answers every O_TMPFILE open with EOPNOTSUPP. Empty, or what failed.
std::string RefuseUnnamedFiles(const std::string& folder) {
  constexpr uint32_t kUnnamed = 020000000;  // the bit of O_TMPFILE beside O_DIRECTORY
  if (const std::string failed = vltest::RefuseSystemCalls(
          {{__NR_openat, EOPNOTSUPP, 2, kUnnamed}, {__NR_open, EOPNOTSUPP, 1, kUnnamed}});
      !failed.empty())
    return failed;
  const int probe = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probe >= 0) ::close(probe);
  return probe < 0 && errno == EOPNOTSUPP ? "" : "the filter does not hold";
}

enum class Road { kUnnamed, kNamed };

// Runs work in a child process on the road given; "unavailable: ..." when it cannot be taken.
std::string OnRoad(Road road, const std::string& folder, const std::function<std::string()>& work) {
  return vltest::InChildProcess([&]() -> std::string {
    if (road == Road::kNamed) {
      if (const std::string failed = RefuseUnnamedFiles(folder); !failed.empty()) return "unavailable: " + failed;
    }
    return work();
  });
}

struct Owner {
  unsigned uid, gid, mode;
  bool operator==(const Owner&) const = default;
};

Owner OwnerOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {~0u, ~0u, 0};
  return {unsigned(st.st_uid), unsigned(st.st_gid), unsigned(st.st_mode & 07777)};
}

std::string Describe(const Owner& o) { return FormatA("%u:%u %o", o.uid, o.gid, o.mode); }

std::vector<std::string> Temporaries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".vltmp-") != std::string::npos) names.push_back(e.path().string());
  return names;
}

// A file rewritten keeps its owner and group where the writing account may set them, and its
// permissions, set-group bit included (a change of owner would clear it). Root's rewrite of a web
// server's file leaves it the server's; nobody, who may not give a file away, keeps the group of
// a file when it belongs to that group, and else makes it its own. Needs root (nobody's writes run
// in child processes that become nobody, one of them in the group users, 100).
TEST(Replacing, ARewriteKeepsTheOwnerGroupAndPermissionsOnBothRoads) {
  if (::geteuid() != 0) GTEST_SKIP() << "another account: only root can give files to other accounts";
  const struct {
    const char* name;
    unsigned writer;                 // the account that rewrites the file
    std::vector<gid_t> groups;       // the writer's groups beside its own
    Owner before, after;
  } cases[] = {
      {"servers.bin", 0, {}, {vltest::kNobody, vltest::kNobody, 0640}, {vltest::kNobody, vltest::kNobody, 0640}},
      {"setgid.bin", 0, {}, {vltest::kNobody, 100, 02660}, {vltest::kNobody, 100, 02660}},
      {"group.bin", vltest::kNobody, {100}, {0, 100, 0666}, {vltest::kNobody, 100, 0666}},
      {"roots.bin", vltest::kNobody, {}, {0, 0, 0666}, {vltest::kNobody, vltest::kNobody, 0666}},
  };
  for (const Road road : {Road::kUnnamed, Road::kNamed}) {
    vltest::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (road == Road::kNamed ? ", named" : ", unnamed"));
      const std::string path = dir.file(c.name);
      vltest::WriteBytes(path, vltest::BytesOf("old"));
      ASSERT_EQ(::chown(path.c_str(), c.before.uid, c.before.gid), 0);
      ASSERT_EQ(::chmod(path.c_str(), c.before.mode), 0);
      ASSERT_EQ(OwnerOf(path), c.before);
      const std::string report = OnRoad(road, dir.path().string(), [&]() -> std::string {
        if (c.writer != 0 && !vltest::BecomeAccount(c.writer, c.writer, c.groups)) return "unavailable: no account";
        return vltest::ErrorOf([&] { WriteFileBytes(W(path), vltest::BytesOf("new")); });
      });
      if (report.rfind("unavailable: ", 0) == 0) {
        if (road == Road::kNamed) GTEST_SKIP() << "a file system without unnamed files: " << report;
        GTEST_SKIP() << "another account: " << report;
      }
      EXPECT_EQ(report, "no error");
      EXPECT_EQ(Describe(OwnerOf(path)), Describe(c.after));
      EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(path)), "new");
    }
    EXPECT_TRUE(Temporaries(dir.path().string()).empty());
  }
}

// The value of an attribute as the system call reads it; "(none)" when the file has none.
std::string AttributeValue(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "(none)" : std::string(value, size_t(n));
}

// The list the issue names: a named user may read and write, the owning group nothing, which the
// mode's group bits (the mask, rw-) alone would let it.
constexpr const char* kNamedUserList = "user::rw-\nuser:4321:rw-\ngroup::---\nmask::rw-\nother::---\n\n";

// A file replaced keeps its access control list and its extended attributes, as getfacl and
// getfattr read them and as the attribute calls read them, whoever writes it: root on its own file
// and on nobody's, nobody on its own file and, through a named entry of the list, on root's (which
// becomes nobody's, who may not give it away; its list stays). Root's file keeps a trusted
// attribute too. Needs root (nobody's writes run in child processes that become nobody) and the
// acl and attr tools.
TEST(InteropReplacing, ARewriteKeepsTheAccessListAndAttributesOnBothRoads) {
  if (::geteuid() != 0) GTEST_SKIP() << "another account: only root can give files to other accounts";
  REQUIRE_TOOL("setfacl");
  REQUIRE_TOOL("getfattr");
  const struct {
    const char* name;
    unsigned writer, owner;
    const char* list;  // for setfacl -m
    bool trusted;      // a trusted attribute too, which only root reads
    std::string after;  // getfacl's entries after the rewrite
  } cases[] = {
      {"roots.bin", 0, 0, "u:4321:rw-,g::---,m::rw-", true, kNamedUserList},
      {"servers.bin", 0, vltest::kNobody, "u:4321:rw-,g::---,m::rw-", false, kNamedUserList},
      {"own.bin", vltest::kNobody, vltest::kNobody, "u:4321:rw-,g::---,m::rw-", false, kNamedUserList},
      {"granted.bin", vltest::kNobody, 0, "u:65534:rw-,g::---,m::rw-", false,
       "user::rw-\nuser:65534:rw-\ngroup::---\nmask::rw-\nother::---\n\n"},
  };
  for (const Road road : {Road::kUnnamed, Road::kNamed}) {
    vltest::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    if (const std::string refused = vltest::AccessListsRefused(dir.path().string()); !refused.empty())
      GTEST_SKIP() << refused;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (road == Road::kNamed ? ", named" : ", unnamed"));
      const std::string path = dir.file(c.name);
      vltest::WriteBytes(path, vltest::BytesOf("old"));
      ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
      ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
      ASSERT_TRUE(vltest::SetAccess("setfacl -m " + std::string(c.list) + " " + vltest::Quote(path)));
      ASSERT_TRUE(vltest::SetAccess("setfattr -n user.note -v kept " + vltest::Quote(path)));
      if (c.trusted) {
        ASSERT_TRUE(vltest::SetAccess("setfattr -n trusted.mark -v root " + vltest::Quote(path)));
      }
      const std::string attributes = vltest::AttributesOf(path);
      const std::string report = OnRoad(road, dir.path().string(), [&]() -> std::string {
        if (c.writer != 0 && !vltest::BecomeAccount(c.writer, c.writer)) return "unavailable: no account";
        return vltest::ErrorOf([&] { WriteFileBytes(W(path), vltest::BytesOf("new")); });
      });
      if (report.rfind("unavailable: ", 0) == 0) {
        if (road == Road::kNamed) GTEST_SKIP() << "a file system without unnamed files: " << report;
        GTEST_SKIP() << "another account: " << report;
      }
      EXPECT_EQ(report, "no error");
      EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(path)), "new");
      EXPECT_EQ(vltest::AccessListOf(path), c.after);
      EXPECT_EQ(OwnerOf(path).mode, 0660u);
      EXPECT_EQ(vltest::AttributesOf(path), attributes);
      EXPECT_EQ(AttributeValue(path, "user.note"), "kept");
      EXPECT_EQ(AttributeValue(path, "trusted.mark"), c.trusted ? "root" : "(none)");
    }
    EXPECT_TRUE(Temporaries(dir.path().string()).empty());
  }
}

// A program's capabilities vouch for its bytes, and the system takes them from a file written to:
// a replaced file does not keep them, though it keeps its user attribute. Needs root, which alone
// may give a file capabilities.
TEST(InteropReplacing, ARewriteKeepsNoCapabilities) {
  if (::geteuid() != 0) GTEST_SKIP() << "capabilities: only root can give a file capabilities";
  REQUIRE_TOOL("setfattr");
  vltest::TempDir dir;
  if (const std::string refused = vltest::AccessListsRefused(dir.path().string()); !refused.empty())
    GTEST_SKIP() << refused;
  const std::string path = dir.file("program.bin");
  vltest::WriteBytes(path, vltest::BytesOf("old"));
  // Revision 2 of the capability set (magic 0x02000000, effective bit 1), permitting bit 10
  // (CAP_NET_BIND_SERVICE), little-endian.
  const uint8_t capabilities[20] = {0x01, 0, 0, 0x02, 0x00, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(::setxattr(path.c_str(), "security.capability", capabilities, sizeof capabilities, 0), 0)
      << std::strerror(errno);
  ASSERT_TRUE(vltest::SetAccess("setfattr -n user.note -v kept " + vltest::Quote(path)));
  EXPECT_EQ(vltest::ErrorOf([&] { WriteFileBytes(W(path), vltest::BytesOf("new")); }), "no error");
  EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(path)), "new");
  EXPECT_EQ(AttributeValue(path, "security.capability"), "(none)");
  EXPECT_EQ(AttributeValue(path, "user.note"), "kept");
}

// A file without an access control list, in a folder whose default list names a user: the file
// that replaces it is made with the folder's list, which the old file's permissions would open to
// that user, and keeps none of it.
TEST(InteropReplacing, AFolderDefaultListGivesTheNewFileNoAccessTheOldOneDidNotGive) {
  REQUIRE_TOOL("setfacl");
  for (const Road road : {Road::kUnnamed, Road::kNamed}) {
    SCOPED_TRACE(road == Road::kNamed ? "named" : "unnamed");
    vltest::TempDir dir;
    if (const std::string refused = vltest::AccessListsRefused(dir.path().string()); !refused.empty())
      GTEST_SKIP() << refused;
    const std::string path = dir.file("plain.bin");
    vltest::WriteBytes(path, vltest::BytesOf("old"));
    ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
    ASSERT_TRUE(vltest::SetAccess("setfacl -d -m u:4321:rw- " + vltest::Quote(dir.path().string())));
    const std::string report = OnRoad(road, dir.path().string(), [&]() -> std::string {
      return vltest::ErrorOf([&] { WriteFileBytes(W(path), vltest::BytesOf("new")); });
    });
    if (report.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "a file system without unnamed files: " << report;
    EXPECT_EQ(report, "no error");
    EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(path)), "new");
    EXPECT_EQ(vltest::AccessListOf(path), "user::rw-\ngroup::rw-\nother::---\n\n");
    EXPECT_EQ(AttributeValue(path, "system.posix_acl_access"), "(none)");
    EXPECT_EQ(OwnerOf(path).mode, 0660u);
  }
}

// Where the system refuses to set an attribute on the new file (as a file system or a security
// module may), a file with an access control list or a user attribute is not replaced: the write
// fails naming the file and the old file keeps its bytes and its list. A file without either is
// replaced as ever.
TEST(InteropReplacing, AnAttributeThatCannotBeCarriedFailsTheWriteAndKeepsTheOldFile) {
  REQUIRE_TOOL("setfacl");
  const struct {
    const char* name;
    const char* setup;  // a command of the acl and attr tools, before the file's path
    std::string error;  // the reason, or "no error"
  } cases[] = {
      {"listed.bin", "setfacl -m u:4321:rw-,g::---,m::rw-", "Operation not permitted"},
      {"noted.bin", "setfattr -n user.note -v kept", "Operation not permitted"},
      {"plain.bin", "true", "no error"},
  };
  for (const Road road : {Road::kUnnamed, Road::kNamed}) {
    vltest::TempDir dir;
    if (const std::string refused = vltest::AccessListsRefused(dir.path().string()); !refused.empty())
      GTEST_SKIP() << refused;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (road == Road::kNamed ? ", named" : ", unnamed"));
      const std::string path = dir.file(c.name);
      vltest::WriteBytes(path, vltest::BytesOf("old"));
      ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
      ASSERT_TRUE(vltest::SetAccess(std::string(c.setup) + " " + vltest::Quote(path)));
      const std::string list = vltest::AccessListOf(path), attributes = vltest::AttributesOf(path);
      const std::string report = OnRoad(road, dir.path().string(), [&]() -> std::string {
        if (const std::string failed = vltest::RefuseSystemCalls({{__NR_fsetxattr, EPERM}}); !failed.empty())
          return "unavailable: " + failed;
        const int probe = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool holds = probe >= 0 && ::fsetxattr(probe, "user.probe", "1", 1, 0) != 0 && errno == EPERM;
        if (probe >= 0) ::close(probe);
        if (!holds) return "unavailable: the filter does not hold";
        return vltest::ErrorOf([&] { WriteFileBytes(W(path), vltest::BytesOf("new")); });
      });
      if (report.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "a system call filter: " << report;
      const bool refused = c.error != "no error";
      EXPECT_EQ(report, refused ? vltest::CreateError(path, c.error.c_str()) : c.error);
      EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(path)), refused ? "old" : "new");
      EXPECT_EQ(vltest::AccessListOf(path), list);
      EXPECT_EQ(vltest::AttributesOf(path), attributes);
    }
    EXPECT_TRUE(Temporaries(dir.path().string()).empty());
  }
}

// Where the temporary file has a name all along, it gives no one but the writer access while it
// is written: a 600 file's new contents are not readable by others before they are in place.
TEST(Replacing, ANamedTemporaryFileGivesNoOneMoreAccessThanTheFileItReplaces) {
  vltest::TempDir dir;
  const std::string path = dir.file("private.bin"), fresh = dir.file("fresh.bin");
  vltest::WriteBytes(path, vltest::BytesOf("old"));
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  const std::string report = OnRoad(Road::kNamed, dir.path().string(), [&]() -> std::string {
    std::string r;
    for (const std::string& target : {path, fresh}) {
      TFileWriter file(W(target));
      file.Write(std::vector<uint8_t>(3 << 20, 7));  // past the writer's buffer: on disk already
      const std::vector<std::string> temps = Temporaries(dir.path().string());
      r += FormatA("%zu temporary, ", temps.size());
      if (temps.size() == 1) r += FormatA("mode %o; ", OwnerOf(temps[0]).mode);
      file.Commit();
    }
    return r;
  });
  if (report.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "a file system without unnamed files: " << report;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A new file is made as any other is, as the account's file-creation mask says.
  EXPECT_EQ(report, FormatA("1 temporary, mode 600; 1 temporary, mode %o; ", 0644u & ~unsigned(mask)));
  EXPECT_EQ(OwnerOf(path).mode, 0600u);
  EXPECT_EQ(vltest::ReadBytes(path), std::vector<uint8_t>(3 << 20, 7));
  EXPECT_TRUE(Temporaries(dir.path().string()).empty());
}

// Accounts that look at a file as others would: one that the old file's access control list, or
// the folder's default list, names; one of the file's owning group (users, 100); and one neither.
struct Onlooker {
  const char* name;
  unsigned uid, gid;
};
constexpr Onlooker kOnlookers[] = {{"the named user", 4321, 4321}, {"the group", 4322, 100}, {"another", 4323, 4323}};

// What the account may do with the file, as the system answers its opens: "r", "w", "rw" or "-".
std::string OpensOf(const Onlooker& who, const std::string& path) {
  return vltest::InChildProcess([&]() -> std::string {
    if (!vltest::BecomeAccount(who.uid, who.gid)) return "(no account)";
    std::string may;
    for (const int flags : {O_RDONLY, O_WRONLY}) {
      const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;
      may += flags == O_RDONLY ? "r" : "w";
      ::close(fd);
    }
    return may.empty() ? "-" : may;
  });
}

// The calls by which Commit gives the new file the old one's owner, access control list and
// permissions, and puts it in place; the 32-bit library changes owners by fchown32.
const std::vector<std::pair<long, const char*>> kGivingCalls = {
    {__NR_fchown, "the owner"},           {__NR_fchownat, "the owner"},
#ifdef __NR_fchown32
    {__NR_fchown32, "the owner"},
#endif
    {__NR_fchmod, "the permissions"},     {__NR_fchmodat, "the permissions"},
    {__NR_fsetxattr, "the access list"},  {__NR_fremovexattr, "the access list"},
    {__NR_rename, "the rename"},          {__NR_renameat, "the rename"},
    {__NR_renameat2, "the rename"},
};

// Where the temporary file has a name, others may open it while Commit gives it the old file's
// owner, access control list and permissions: at no instant may anyone do more with it than with
// the old file. A file whose list shuts its owning group out (which the permissions' group part,
// the list's mask, alone would let in), and a file without a list in a folder whose default list
// names a user (which the new file is made with): just before each call that gives the file those,
// the writer held there, each account may open the temporary file no way it may not open the old
// one. Needs root (the accounts look in child processes of their own) and the acl tools.
TEST(InteropReplacing, ANamedTemporaryFileNeverGrantsMoreThanTheOldFileWhileItIsGivenItsAccess) {
  if (::geteuid() != 0) GTEST_SKIP() << "other accounts: only root can become them";
  REQUIRE_TOOL("setfacl");
  const struct {
    const char* name;
    const char* list;        // the file's, for setfacl -m; none when empty
    const char* folderList;  // the folder's default list, for setfacl -d -m; none when empty
  } cases[] = {
      {"listed.bin", "u:4321:rw-,g::---,m::rw-", ""},
      {"plain.bin", "", "u:4321:rw-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vltest::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    if (const std::string refused = vltest::AccessListsRefused(dir.path().string()); !refused.empty())
      GTEST_SKIP() << refused;
    const std::string path = dir.file(c.name);
    vltest::WriteBytes(path, vltest::BytesOf("old"));
    ASSERT_EQ(::chown(path.c_str(), vltest::kNobody, 100), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
    if (*c.list) {
      ASSERT_TRUE(vltest::SetAccess("setfacl -m " + std::string(c.list) + " " + vltest::Quote(path)));
    }
    if (*c.folderList) {
      ASSERT_TRUE(vltest::SetAccess("setfacl -d -m " + std::string(c.folderList) + " " +
                                    vltest::Quote(dir.path().string())));
    }
    const std::string list = vltest::AccessListOf(path);
    const std::string report = OnRoad(Road::kNamed, dir.path().string(), [&]() -> std::string {
      std::mutex lock;
      std::set<std::string> seen;
      std::string wider;
      std::vector<long> numbers;
      for (const auto& [number, what] : kGivingCalls) numbers.push_back(number);
      const std::string failed = vltest::ObserveSystemCalls(numbers, [&](long number) {
        const std::vector<std::string> temps = Temporaries(dir.path().string());
        if (temps.size() != 1) return;
        const char* what = std::find_if(kGivingCalls.begin(), kGivingCalls.end(), [&](const auto& call) {
                             return call.first == number;
                           })->second;
        std::string found;
        for (const Onlooker& who : kOnlookers) {
          const std::string temporary = OpensOf(who, temps[0]), old = OpensOf(who, path);
          if (temporary.find_first_not_of(old + "-") != std::string::npos)
            found += FormatA("before %s: %s may open %s the temporary file, %s the old one\n", what, who.name,
                             temporary.c_str(), old.c_str());
        }
        const std::lock_guard<std::mutex> hold(lock);
        seen.insert(what);
        wider += found;
      });
      if (!failed.empty()) return "unavailable: " + failed;
      const std::string error = vltest::ErrorOf([&] { WriteFileBytes(W(path), vltest::BytesOf("new")); });
      const std::lock_guard<std::mutex> hold(lock);
      std::string r = error + "; seen before";
      for (const std::string& what : seen) r += " " + what + ",";
      return r + "\n" + wider;
    });
    if (report.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "a system call filter: " << report;
    EXPECT_EQ(report, "no error; seen before the access list, the owner, the permissions, the rename,\n");
    EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(path)), "new");
    EXPECT_EQ(vltest::AccessListOf(path), list);
    EXPECT_EQ(OwnerOf(path), (Owner{vltest::kNobody, 100, 0660}));
    EXPECT_TRUE(Temporaries(dir.path().string()).empty());
  }
}

// A writer killed while its named temporary file is written leaves the old file whole and that
// name, which the next write of the file removes.
TEST(Replacing, WithoutUnnamedFilesAKilledWriterLeavesTheOldFileWhole) {
  vltest::TempDir dir;
  const std::string path = dir.file("out.bin");
  vltest::WriteBytes(path, vltest::BytesOf("old"));
  const std::string report = OnRoad(Road::kNamed, dir.path().string(), [&]() -> std::string {
    const pid_t writer = ::fork();
    if (writer == 0) {
      TFileWriter file(W(path));
      file.Write(std::vector<uint8_t>(3 << 20, 1));
      ::raise(SIGKILL);
    }
    int status = 0;
    if (::waitpid(writer, &status, 0) != writer || !WIFSIGNALED(status)) return "the writer was not killed";
    const auto state = [&] {
      return vltest::TextOf(vltest::ReadBytes(path)) + FormatA(", %zu left", Temporaries(dir.path().string()).size());
    };
    const std::string killed = state();
    WriteFileBytes(W(path), vltest::BytesOf("new"));
    return killed + "; " + state();
  });
  if (report.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "a file system without unnamed files: " << report;
  EXPECT_EQ(report, "old, 1 left; new, 0 left");
}

}  // namespace
}  // namespace vl
