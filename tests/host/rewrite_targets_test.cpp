// The members that rewrite a file, as a user meets them through velmora-host: a replaced file
// keeps its access control list and attributes whoever runs the host; a file rewritten through a
// descriptor (`1<>photo.jpg`) is left exactly the result, and one in append mode (`>>`) is refused
// and left as it was; a TIFF name that reaches a descriptor gets no ".tif".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/host/host_fixture.h"
#include "tests/host/write_targets_testing.h"
#include "tests/support/access_testing.h"
#include "tests/support/child_process_testing.h"

namespace {

namespace fs = std::filesystem;

// The page sizes of a TIFF file as ImageMagick reads them ("8x8 10x10 "), or what it said.
std::string TiffPageSizes(const std::string& path) {
  return vltest::Run("identify -format '%wx%h ' " + vltest::Quote(path) + " 2>&1").output;
}

// The bytes with the random part of each XMP packet's "uuid:..." (a new one each write) blanked.
std::vector<uint8_t> WithoutUuids(std::vector<uint8_t> bytes) {
  const std::string mark = "uuid:";
  for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), mark.begin(), mark.end())) != bytes.end();) {
    at += ptrdiff_t(mark.size());
    for (int i = 0; i < 36 && at != bytes.end(); ++i, ++at) *at = 'x';
  }
  return bytes;
}

// A report of each call to results.txt (standard output is the file under test): "ok" or the
// error's text, a line each.
std::string ReportedAttempts(const std::vector<std::string>& calls) {
  std::string script = vltest::CreateManage() + "function report(text) { m.AppendToFile('results.txt', text); }\n";
  for (const std::string& call : calls)
    script += "try { " + call + "; report('ok'); } catch (e) { report(e.message); }\n";
  return script;
}

// The camera-like samples the rewrites work on, made by ImageMagick and exiftool in the folder:
// photo.jpg (40 x 30, an XMP title, 12 bytes of trailing data) and its image alone (image.jpg),
// and pages.tif (three pages of 8, 9 and 10 pixels square).
::testing::AssertionResult MakeSamples(const std::string& folder) {
  const vltest::CommandResult made = vltest::Run(
      "cd " + vltest::Quote(folder) +
      " && convert -size 40x30 xc:red image.jpg && exiftool -q -overwrite_original -XMP-dc:Title=OLDXMP image.jpg"
      " && cp image.jpg photo.jpg && printf TRAILINGDATA >> photo.jpg"
      " && convert -size 8x8 xc:red -size 9x9 xc:green -size 10x10 xc:blue pages.tif");
  if (made.status != 0) return ::testing::AssertionFailure() << made.output;
  return ::testing::AssertionSuccess();
}

// Each member that replaces a file keeps the file's access control list (a named user may read and
// write, the owning group nothing, which the mode's group bits alone would let it) and its user
// attribute, whether root or nobody runs the host on its own file (nobody's: setpriv, util-linux);
// AppendToFile, which writes in place, keeps them too. The members did their work: ImageMagick,
// exiftool and the file's bytes say so.
TEST(InteropHostRewriteTargets, EveryReplacingMemberKeepsTheAccessListAndAttributes) {
  REQUIRE_TOOL("setfacl");
  REQUIRE_TOOL("getfattr");
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("identify");
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::vector<std::string> accounts = vltest::Accounts(fx);
  const std::string top = fx.dir().path().string(), open = fx.dir().file("open");
  ASSERT_TRUE(MakeSamples(top));
  fs::create_directory(open);
  fs::permissions(open, fs::perms(0777));
  if (const std::string refused = vltest::AccessListsRefused(open); !refused.empty()) GTEST_SKIP() << refused;
  const struct {
    const char* file;
    const char* sample;
    const char* call;
  } members[] = {
      {"write.jpg", "photo.jpg", "m.WriteFile('open/write.jpg')"},
      {"meta.jpg", "photo.jpg", "m.OverwriteMetaData('open/meta.jpg')"},
      {"trailing.jpg", "photo.jpg", "m.DeleteTrailingData('open/trailing.jpg')"},
      {"delete.tif", "pages.tif", "m.DeleteTIF('open/delete.tif', '', 2, 1)"},
      {"insert.tif", "pages.tif", "m.InsertTIF('open/insert.tif', '', 1)"},
      {"append.txt", "photo.jpg", "m.AppendToFile('open/append.txt', 'x')"},
  };
  std::vector<std::string> calls;
  for (const auto& member : members) calls.push_back(member.call);
  vltest::WriteBytes(fx.dir().file("script.js"),
                     vltest::BytesOf(vltest::CreateManage() + "m.NewImage(20, 10, 'FF0000');\nm.FFO_Caption = 'new';\n" +
                                     vltest::Attempts(calls)));
  fs::permissions(fx.dir().file("script.js"), fs::perms(0644));
  for (const std::string& account : accounts) {
    SCOPED_TRACE(account.empty() ? "as the test's account" : "as nobody");
    const unsigned owner = account.empty() ? ::geteuid() : vltest::kNobody;
    std::vector<std::string> attributes;
    for (const auto& member : members) {
      const std::string path = open + "/" + member.file;
      fs::copy_file(fx.dir().file(member.sample), path, fs::copy_options::overwrite_existing);
      ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
      ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
      ASSERT_TRUE(vltest::SetAccess("setfacl -m u:4321:rw-,g::---,m::rw- " + vltest::Quote(path)));
      ASSERT_TRUE(vltest::SetAccess("setfattr -n user.note -v kept " + vltest::Quote(path)));
      attributes.push_back(vltest::AttributesOf(path));
    }
    const vltest::CommandResult run =
        vltest::Run("cd " + vltest::Quote(top) + " && " + vltest::HostRunning(fx, account, "") + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "ok\nok\nok\nok\nok\nok\n");
    for (size_t i = 0; i < std::size(members); ++i) {
      const std::string path = open + "/" + members[i].file;
      SCOPED_TRACE(members[i].call);
      EXPECT_EQ(vltest::AccessListOf(path), "user::rw-\nuser:4321:rw-\ngroup::---\nmask::rw-\nother::---\n\n");
      EXPECT_EQ(vltest::AttributesOf(path), attributes[i]);
      struct stat st;
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, owner);
      EXPECT_EQ(st.st_mode & 07777, 0660u);
    }
    EXPECT_EQ(vltest::Run("identify -format '%m %wx%h' " + vltest::Quote(open + "/write.jpg")).output, "JPEG 20x10");
    EXPECT_EQ(vltest::Run("exiftool -s3 -IPTC:Caption-Abstract " + vltest::Quote(open + "/meta.jpg")).output, "new\n");
    EXPECT_EQ(vltest::ReadBytes(open + "/trailing.jpg"), vltest::ReadBytes(fx.dir().file("image.jpg")));
    EXPECT_EQ(TiffPageSizes(open + "/delete.tif"), "8x8 10x10 ");
    EXPECT_EQ(TiffPageSizes(open + "/insert.tif"), "20x10 8x8 9x9 10x10 ");
    const std::string appended = vltest::TextOf(vltest::ReadBytes(open + "/append.txt"));
    EXPECT_EQ(appended.substr(appended.size() - 3), "x\r\n");
  }
}

// A member that rewrites the file it reads, given standard output (any spelling) on that file:
// opened read-write (1<>) the file is left exactly the member's result, as the same member leaves
// a file of the folder, written from its start and cut where the result ends (no trailing data,
// no old XMP after the new image, no deleted page left behind); opened for appending (>>), where
// the result could only follow the old file, the member fails and the file is left as it was.
// Root runs the host as itself and, with setpriv (util-linux), as nobody, on root's file (666).
// ImageMagick and exiftool read the results; the trailing data cut leaves the image exiftool wrote.
TEST(InteropHostRewriteTargets, ARewriteThroughADescriptorLeavesTheFileExactlyItsResult) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("identify");
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::vector<std::string> accounts = vltest::Accounts(fx);
  const std::string top = fx.dir().path().string();
  ASSERT_TRUE(MakeSamples(top));
  const std::string appendOnly = "Open for appending only: the file cannot be rewritten through it";
  const struct {
    const char* sample;
    const char* call;  // on the file `target` names
    const char* spelling;
    std::string appended;  // the error through a descriptor in append mode
  } cases[] = {
      {"photo.jpg", "m.DeleteTrailingData(target)", "/dev/stdout", "Error deleting trailing JPEG Meta Data."},
      {"photo.jpg", "m.OverwriteMetaData(target)", "/dev/../dev/stdout", "Error overwriting JPEG Meta Data."},
      {"pages.tif", "m.DeleteTIF(target, '', 2, 1)", "/dev/stdout",
       "Cannot create file \"/dev/stdout\". " + appendOnly},
      {"pages.tif", "m.InsertTIF(target, '', 1)", "/proc/self/fd/1",
       "Cannot create file \"/proc/self/fd/1\". " + appendOnly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    const std::string ext = fs::path(c.sample).extension().string(), reference = "reference" + ext,
                      target = "target" + ext, results = fx.dir().file("results.txt");
    vltest::WriteBytes(fx.dir().file("script.js"),
                       vltest::BytesOf(ReportedAttempts({"var target = WScript.Arguments[0]",
                                                         "m.NewImage(20, 10, 'FF0000'); m.FFO_Caption = 'new'",
                                                         c.call})));
    fs::permissions(fx.dir().file("script.js"), fs::perms(0644));
    // The member's result on a file of the folder.
    fs::copy_file(fx.dir().file(c.sample), fx.dir().file(reference), fs::copy_options::overwrite_existing);
    vltest::WriteBytes(results, {});
    ASSERT_EQ(vltest::Run("cd " + vltest::Quote(top) + " && " + vltest::HostRunning(fx, "", reference)).status, 0);
    ASSERT_EQ(vltest::TextOf(vltest::ReadBytes(results)), "ok\r\nok\r\nok\r\n");
    const std::vector<uint8_t> result = vltest::ReadBytes(fx.dir().file(reference));
    const std::vector<uint8_t> sample = vltest::ReadBytes(fx.dir().file(c.sample));
    for (const std::string& account : accounts) {
      for (const std::string redirection : {"1<>", "1>>"}) {
        SCOPED_TRACE(redirection + (account.empty() ? "" : ", as nobody"));
        const std::string path = fx.dir().file(target);
        fs::copy_file(fx.dir().file(c.sample), path, fs::copy_options::overwrite_existing);
        fs::permissions(path, fs::perms(0666));
        vltest::WriteBytes(results, {});
        fs::permissions(results, fs::perms(0666));
        const vltest::CommandResult run =
            vltest::Run("cd " + vltest::Quote(top) + " && " + vltest::HostRunning(fx, account, c.spelling) + " " +
                        redirection + target + " 2>&1");
        EXPECT_EQ(run.status, 0) << run.output;
        const bool appends = redirection == "1>>";
        EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(results)),
                  "ok\r\nok\r\n" + (appends ? c.appended : std::string("ok")) + "\r\n");
        EXPECT_TRUE(WithoutUuids(vltest::ReadBytes(path)) == WithoutUuids(appends ? sample : result))
            << vltest::ReadBytes(path).size() << " bytes, the result " << result.size() << ", the sample "
            << sample.size();
      }
    }
    // What the member made, read by other software.
    const std::string path = vltest::Quote(fx.dir().file(reference));
    if (std::string(c.call).starts_with("m.DeleteTrailingData")) {
      EXPECT_EQ(result, vltest::ReadBytes(fx.dir().file("image.jpg")));
    } else if (std::string(c.call).starts_with("m.OverwriteMetaData")) {
      EXPECT_EQ(vltest::Run("exiftool -s3 -IPTC:Caption-Abstract -XMP-dc:Title -Warning " + path).output, "new\n");
      EXPECT_EQ(vltest::TextOf(result).find("OLDXMP"), std::string::npos);
      EXPECT_EQ(vltest::Run("identify -format '%m %wx%h' " + path).output, "JPEG 40x30");
    } else {
      EXPECT_EQ(TiffPageSizes(fx.dir().file(reference)),
                std::string(c.call).starts_with("m.DeleteTIF") ? "8x8 10x10 " : "20x10 8x8 9x9 10x10 ");
    }
  }
}

// A member that rewrites the file it reads through standard output opened on it (1<>) leaves the
// descriptor at the file's end however the member ends, with a result, with nothing to change or
// failing: what the script echoes next follows the file, which is the member's result (as the same
// member leaves a file of the folder; the cut leaves the image exiftool wrote) or, where the member
// changed nothing or failed, the file as it was. A member fails on a file of another kind, and,
// run as nobody (setpriv, util-linux), on root's 600 file that root's shell opened for it, which
// nobody may not read. ImageMagick reads the pages the TIFF members left.
TEST(InteropHostRewriteTargets, ARewriteThroughADescriptorLeavesItAtTheFileEnd) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("identify");
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const bool asNobody = vltest::NobodyCannotRun(fx).empty();
  const std::string top = fx.dir().path().string(), results = fx.dir().file("results.txt");
  ASSERT_TRUE(MakeSamples(top));
  const std::string deleteTrailing = "m.DeleteTrailingData(target)", overwrite = "m.OverwriteMetaData(target)",
                    deletePage = "m.DeleteTIF(target, target, 2, 1)", insert = "m.InsertTIF(target, target, 1)";
  const std::string notJpeg = "Error overwriting JPEG Meta Data.", unreadable = "Cannot open file \"/dev/stdout\". "
                                                                                 "Permission denied";
  const struct {
    const char* sample;
    std::string call;
    bool nobody;         // run as nobody on root's 600 file
    const char* result;  // what the file holds then: "sample", "image.jpg" or "reference" (the member's
                         // result on a copy of the sample in the folder)
    std::string reported;
    std::string pages;  // what ImageMagick reads of a TIFF result
  } cases[] = {
      {"photo.jpg", deleteTrailing, false, "image.jpg", "ok", ""},
      {"image.jpg", deleteTrailing, false, "sample", "ok", ""},
      {"photo.jpg", deleteTrailing, true, "sample", "Error deleting trailing JPEG Meta Data.", ""},
      {"photo.jpg", overwrite, false, "reference", "ok", ""},
      {"pages.tif", overwrite, false, "sample", notJpeg, ""},
      {"photo.jpg", overwrite, true, "sample", notJpeg, ""},
      {"pages.tif", deletePage, false, "reference", "ok", "8x8 10x10 "},
      {"pages.tif", "m.DeleteTIF(target, target, 9, 1)", false, "sample", "ok", "8x8 9x9 10x10 "},
      {"photo.jpg", deletePage, false, "sample", "Data is not in TIFF format", ""},
      {"pages.tif", deletePage, true, "sample", unreadable, "8x8 9x9 10x10 "},
      {"pages.tif", insert, false, "reference", "ok", "20x10 8x8 9x9 10x10 "},
      {"photo.jpg", insert, false, "sample", "File is not TIFF format", ""},
      {"pages.tif", insert, true, "sample", unreadable, "8x8 9x9 10x10 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sample) + ", " + c.call + (c.nobody ? ", as nobody" : ""));
    if (c.nobody && !asNobody) continue;
    vltest::WriteBytes(fx.dir().file("script.js"),
                       vltest::BytesOf(ReportedAttempts({"var target = WScript.Arguments[0]",
                                                         "m.NewImage(20, 10, 'FF0000'); m.FFO_Caption = 'new'",
                                                         c.call}) +
                                       "WScript.Echo('end');\n"));
    fs::permissions(fx.dir().file("script.js"), fs::perms(0644));
    const std::string ext = fs::path(c.sample).extension().string(), reference = "reference" + ext,
                      target = "target" + ext;
    std::vector<uint8_t> expected = vltest::ReadBytes(fx.dir().file(c.sample));
    if (std::string(c.result) == "image.jpg") expected = vltest::ReadBytes(fx.dir().file("image.jpg"));
    if (std::string(c.result) == "reference") {
      fs::copy_file(fx.dir().file(c.sample), fx.dir().file(reference), fs::copy_options::overwrite_existing);
      vltest::WriteBytes(results, {});
      ASSERT_EQ(vltest::Run("cd " + vltest::Quote(top) + " && " + vltest::HostRunning(fx, "", reference)).status, 0);
      ASSERT_EQ(vltest::TextOf(vltest::ReadBytes(results)), "ok\r\nok\r\nok\r\n");
      expected = vltest::ReadBytes(fx.dir().file(reference));
    }
    const std::string end = "end\n";
    expected.insert(expected.end(), end.begin(), end.end());
    const std::string path = fx.dir().file(target);
    fs::copy_file(fx.dir().file(c.sample), path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms(c.nobody ? 0600 : 0666));
    vltest::WriteBytes(results, {});
    fs::permissions(results, fs::perms(0666));
    const vltest::CommandResult run =
        vltest::Run("cd " + vltest::Quote(top) + " && " +
                    vltest::HostRunning(fx, c.nobody ? vltest::kAsNobody : "", "/dev/stdout") + " 1<>" + target +
                    " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(results)), "ok\r\nok\r\n" + c.reported + "\r\n");
    const std::vector<uint8_t> written = vltest::ReadBytes(path);
    EXPECT_TRUE(WithoutUuids(written) == WithoutUuids(expected))
        << written.size() << " bytes, " << expected.size() << " expected; the file starts "
        << vltest::TextOf({written.begin(), written.begin() + std::min<ptrdiff_t>(3, ptrdiff_t(written.size()))});
    if (!c.pages.empty()) {
      // The echo past the file's end is no part of any page.
      EXPECT_EQ(TiffPageSizes(path), c.pages);
    }
  }
}

// A TIFF name that reaches a descriptor, however it is spelt, is written as it is named: the
// pages go to standard output (a file here, which ImageMagick reads), and no file with ".tif"
// added is made beside the device (/dev/stdout.tif, which root could make). Standard input, open
// for reading only, is refused under its own name.
TEST(InteropHostRewriteTargets, ATiffNameThatReachesADescriptorGetsNoExtension) {
  REQUIRE_TOOL("identify");
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::string top = fx.dir().path().string();
  ASSERT_TRUE(MakeSamples(top));
  const struct {
    const char* call;
    const char* redirections;
    std::string result;  // what the script reports
    std::string pages;   // the page sizes of what standard output received
  } cases[] = {
      {"m.DeleteTIF('pages.tif', '/dev/../dev/stdout', 1, 1)", ">out.tif", "ok", "9x9 10x10 "},
      {"m.DeleteTIF('pages.tif', '/proc/self/root/dev/stdout', 3, 1)", ">out.tif", "ok", "8x8 9x9 "},
      {"m.InsertTIF('pages.tif', '/proc/self/fd/1', 1)", ">out.tif", "ok", "20x10 8x8 9x9 10x10 "},
      {"m.InsertTIF('pages.tif', '/dev/stdout', 0)", ">out.tif", "ok", "8x8 9x9 10x10 20x10 "},
      {"m.DeleteTIF('pages.tif', '/dev/stdin', 1, 1)", "<pages.tif >out.tif",
       "Cannot create file \"/dev/stdin\". Bad file descriptor", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    vltest::WriteBytes(fx.dir().file("script.js"),
                       vltest::BytesOf(ReportedAttempts({"m.NewImage(20, 10, 'FF0000')", c.call})));
    vltest::WriteBytes(fx.dir().file("results.txt"), {});
    const vltest::CommandResult run = vltest::Run("cd " + vltest::Quote(top) + " && " +
                                                  vltest::HostRunning(fx, "", "") + " " + c.redirections + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(fx.dir().file("results.txt"))), "ok\r\n" + c.result + "\r\n");
    if (c.pages.empty()) {
      EXPECT_TRUE(vltest::ReadBytes(fx.dir().file("out.tif")).empty());
    } else {
      EXPECT_EQ(TiffPageSizes(fx.dir().file("out.tif")), c.pages);
    }
    for (const char* beside : {"/dev/stdout.tif", "/dev/stdin.tif"}) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(beside))) << beside;
      fs::remove(beside);
    }
  }
}

}  // namespace
