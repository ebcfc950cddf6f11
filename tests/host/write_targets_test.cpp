// Where a script's output lands, as a user meets it through velmora-host: a FIFO or standard
// output receives the bytes (standard output whoever opened it), a link to a device is written
// through and never replaced, a full disk and a refused file are named in the error, a writable
// file in a folder the account may not write in is rewritten in place, and AppendToFile writes
// UTF-8.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tests/host/host_fixture.h"
#include "tests/host/write_targets_testing.h"
#include "tests/support/child_process_testing.h"
#include "tests/support/fifo_testing.h"

namespace {

namespace fs = std::filesystem;

using vltest::Accounts;
using vltest::Attempts;
using vltest::CreateManage;
using vltest::HostRunning;
using vltest::kAsNobody;
using vltest::NobodyCannotRun;

std::string FormatOwner(const struct stat& st) {
  char text[64];
  std::snprintf(text, sizeof text, "%u:%u %o", unsigned(st.st_uid), unsigned(st.st_gid), unsigned(st.st_mode & 07777));
  return text;
}

mode_t KindAt(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Whether a name is the spelling given, with a number for the shell's "$$" in it.
bool IsSpeltAs(const std::string& name, const std::string& spelling) {
  const size_t at = spelling.find("$$");
  if (at == std::string::npos) return name == spelling;
  const std::string head = spelling.substr(0, at), tail = spelling.substr(at + 2);
  if (name.size() <= head.size() + tail.size() || !name.starts_with(head) || !name.ends_with(tail)) return false;
  return name.substr(at, name.size() - head.size() - tail.size()).find_first_not_of("0123456789") == std::string::npos;
}

// Width and height of a BMP file's header, read here by hand (BITMAPINFOHEADER).
std::pair<int32_t, int32_t> BmpSize(const std::vector<uint8_t>& b) {
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return {0, 0};
  auto at = [&](size_t i) { return int32_t(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | uint32_t(b[i + 3]) << 24); };
  return {at(18), at(22)};
}

TEST(HostWriteTargets, AFifoReceivesWhatEachMemberWrites) {
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::vector<uint8_t> sample = vltest::WriteSampleBmp(fx.dir().file("in.bmp"));
  const std::string fifo = fx.dir().file("pipe.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* call;
    std::vector<uint8_t> expected;  // empty: a BMP of 3 x 2 pixels
  } cases[] = {
      {"m.WriteFile('pipe.bmp')", {}},
      {"m.Copy('in.bmp', 'pipe.bmp')", sample},
      {"m.AppendToFile('pipe.bmp', 'a line')", vltest::BytesOf("a line\r\n")},
  };
  for (const auto& c : cases) {
    vltest::FifoDrain reader(fifo);
    const vltest::ProgramRun run = fx.Script(CreateManage() + "m.ReadFile('in.bmp');\n" + Attempts({c.call}));
    EXPECT_EQ(run.out, "ok\n") << c.call << ": " << run.err;
    const std::vector<uint8_t> got = reader.Bytes();
    if (c.expected.empty()) {
      EXPECT_EQ(BmpSize(got), std::make_pair(3, 2)) << c.call;
    } else {
      EXPECT_EQ(got, c.expected) << c.call;
    }
    EXPECT_EQ(KindAt(fifo), S_IFIFO) << c.call;
  }
  // The response body of a run with --out, and with --out /dev/stdout in a pipe (the host's
  // standard output is one here).
  {
    vltest::FifoDrain reader(fifo);
    const vltest::ProgramRun run = fx.Script("Response.Write('the body');\n", "--out pipe.bmp");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(vltest::TextOf(reader.Bytes()), "the body");
  }
  const vltest::ProgramRun toStdout = fx.Script("Response.Write('the body');\n", "--out /dev/stdout");
  EXPECT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, "the body");
  EXPECT_EQ(KindAt(fifo), S_IFIFO);
}

// A TIFF's head is filled in once its pages are written: the pipe receives it in its place.
TEST(InteropHostWriteTargets, AFifoReceivesATiffWhoseHeadIsWrittenLast) {
  REQUIRE_TOOL("tiffinfo");
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  vltest::WriteSampleBmp(fx.dir().file("in.bmp"));
  const std::string fifo = fx.dir().file("pipe.tif");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  vltest::FifoDrain reader(fifo);
  const vltest::ProgramRun run = fx.Script(CreateManage() + "m.ReadFile('in.bmp');\nm.AddToTIF(0);\nm.AddToTIF(0);\n" +
                                           Attempts({"m.WriteFile('pipe.tif')"}));
  EXPECT_EQ(run.out, "ok\n") << run.err;
  vltest::WriteBytes(fx.dir().file("got.tif"), reader.Bytes());
  const vltest::CommandResult info = vltest::Run("tiffinfo " + vltest::Quote(fx.dir().file("got.tif")) + " 2>&1");
  EXPECT_EQ(info.status, 0) << info.output;
  size_t pages = 0;
  for (size_t at = 0; (at = info.output.find("Image Width: 3 Image Length: 2", at)) != std::string::npos; ++at) ++pages;
  EXPECT_EQ(pages, 2u) << info.output;
}

// /dev/full takes no byte: through a link of the test's own, never the machine's device itself
// (after the same road has kept a FIFO of the test's own a FIFO).
TEST(HostWriteTargets, ALinkToAFullDeviceFailsNamingTheFile) {
  struct stat full0;
  if (::stat("/dev/full", &full0) != 0 || !S_ISCHR(full0.st_mode))
    GTEST_SKIP() << "a full device: the machine has no /dev/full";
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  vltest::WriteSampleBmp(fx.dir().file("in.bmp"));
  const std::string fifo = fx.dir().file("pipe"), toFifo = fx.dir().file("to-pipe.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("pipe", toFifo.c_str()), 0);
  {
    vltest::FifoDrain reader(fifo);
    const vltest::ProgramRun run =
        fx.Script(CreateManage() + "m.ReadFile('in.bmp');\n" + Attempts({"m.WriteFile('to-pipe.bmp')"}));
    ASSERT_EQ(run.out, "ok\n") << run.err;
    ASSERT_EQ(BmpSize(reader.Bytes()), std::make_pair(3, 2));
  }
  ASSERT_EQ(KindAt(fifo), S_IFIFO);
  ASSERT_EQ(KindAt(toFifo), S_IFLNK);

  ASSERT_EQ(::symlink("/dev/full", fx.dir().file("full.bmp").c_str()), 0);
  // The device exists and opens: it is the write that fails.
  const std::string full = "Cannot write file \"full.bmp\". No space left on device";
  const vltest::ProgramRun run =
      fx.Script(CreateManage() + "m.ReadFile('in.bmp');\n" +
                Attempts({"m.WriteFile('full.bmp')", "m.AppendToFile('full.bmp', 'a line')"}));
  EXPECT_EQ(run.out, full + "\n" + full + "\n") << run.err;
  const vltest::ProgramRun body = fx.Script("Response.Write('the body');\n", "--out full.bmp");
  EXPECT_EQ(body.status, 1);
  EXPECT_NE(body.err.find(full), std::string::npos) << body.err;

  struct stat full1;
  ASSERT_EQ(::stat("/dev/full", &full1), 0);
  EXPECT_TRUE(S_ISCHR(full1.st_mode) && full1.st_ino == full0.st_ino && full1.st_rdev == full0.st_rdev);
  EXPECT_EQ(KindAt(fx.dir().file("full.bmp")), S_IFLNK);
}

// Needs a process that may mount a tmpfs in a mount namespace of its own (unshare -rm).
TEST(HostWriteTargets, AFullDiskNamesTheFileAndKeepsTheOldOne) {
  if (vltest::Run("unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs /mnt' 2>&1").status != 0)
    GTEST_SKIP() << "a full disk: this machine lets no process mount a tmpfs of its own (unshare -rm)";
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::vector<uint8_t> old = vltest::WriteSampleBmp(fx.dir().file("in.bmp"));
  fs::create_directory(fx.dir().file("disk"));
  vltest::WriteBytes(fx.dir().file("photo.js"),
                     vltest::BytesOf(CreateManage() + "m.ReadFile('in.bmp');\nm.WriteFile('disk/photo.jpg');\n"));
  // A line of 100,000 characters, more than the disk has left.
  vltest::WriteBytes(
      fx.dir().file("script.js"),
      vltest::BytesOf(CreateManage() + "var line = new Array(100001).join('l');\nm.NewImage(300, 300, 'FF0000');\n" +
                      Attempts({"m.WriteFile('disk/photo.bmp')", "m.AppendToFile('disk/log.txt', 'a line')",
                                "m.AppendToFile('disk/old.txt', line)"}) +
                      // OverwriteMetaData says what failed in its own words.
                      "m.FFO_Caption = 'A caption the full disk has no room for';\n" +
                      Attempts({"m.OverwriteMetaData('disk/photo.jpg')"}) +
                      "m.ReadFile('disk/photo.bmp');\nWScript.Echo(m.Width + ' x ' + m.Height);\n"));
  // The disk holds the old photo, a JPEG and a text, and is then filled to its last page.
  const std::string host = "VELMORA_REGISTRY=" + vltest::Quote(fx.registry()) + " " +
                           vltest::OurProgram("host/velmora-host");
  const std::string inside =
      "mount -t tmpfs -o size=128k tmpfs disk && cp in.bmp disk/photo.bmp && printf 'first\\r\\n' > disk/old.txt && " +
      host + " photo.js && cp disk/photo.jpg before.jpg && "
      "{ head -c 1048576 /dev/zero > disk/filler 2>/dev/null; true; } && " + host +
      " script.js && wc -c < disk/old.txt && cmp disk/photo.jpg before.jpg && echo same JPEG";
  const vltest::CommandResult run =
      vltest::Run("cd " + vltest::Quote(fx.dir().path().string()) + " && unshare -rm sh -c " + vltest::Quote(inside));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output,
            "Cannot create file \"disk/photo.bmp\". No space left on device\n"
            "Cannot write file \"disk/log.txt\". No space left on device\n"
            "Cannot write file \"disk/old.txt\". No space left on device\n"
            "Error overwriting JPEG Meta Data.\n"
            "3 x 2\n"
            "7\n"
            "same JPEG\n");
}

// A file on a full disk behind a descriptor (3> and 3>>, on a tmpfs of 1 MiB in a mount namespace
// of the run's own), which the script reaches through a link of its own to /dev/fd/3 or to
// /proc/thread-self/fd/3: one BMP of 400 x 500 pixels (54 bytes of header and 500 rows of 1,200
// bytes: 600,054 bytes) fits, the same again does not and is refused whole, so that the file holds
// what it held and the first image alone. Needs a process that may mount a tmpfs of its own:
// root, which runs the host as itself and, with setpriv (util-linux), as nobody, on root's file
// (600); another account with unshare -rm.
TEST(HostWriteTargets, AFullDiskRefusesAnImageThroughADescriptorWhole) {
  const bool root = ::geteuid() == 0;
  const std::string unshare = root ? "unshare -m " : "unshare -rm ";
  if (vltest::Run(unshare + "sh -c 'mount -t tmpfs -o size=64k tmpfs /mnt' 2>&1").status != 0)
    GTEST_SKIP() << "a full disk: this machine lets no process mount a tmpfs of its own (" << unshare << ")";
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::vector<std::string> accounts = Accounts(fx);
  fs::create_directory(fx.dir().file("disk"));
  ASSERT_EQ(::symlink("/dev/fd/3", fx.dir().file("image.bmp").c_str()), 0);
  ASSERT_EQ(::symlink("/proc/thread-self/fd/3", fx.dir().file("thread.bmp").c_str()), 0);
  vltest::WriteBytes(fx.dir().file("script.js"),
                     vltest::BytesOf(CreateManage() + "var target = WScript.Arguments[0];\n" +
                                     "m.NewImage(400, 500, 'FF0000');\n" +
                                     Attempts({"m.WriteFile(target)", "m.WriteFile(target)"})));
  fs::permissions(fx.dir().file("script.js"), fs::perms(0644));
  const struct {
    const char* target;
    const char* redirection;
    std::string head;  // what the file holds before the image
  } cases[] = {
      {"image.bmp", "3>", ""},
      {"image.bmp", "3>>", "earlier\n"},
      {"thread.bmp", "3>", ""},
      {"thread.bmp", "3>>", "earlier\n"},
  };
  for (const std::string& account : accounts) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.target) + " " + c.redirection + (account.empty() ? "" : ", as nobody"));
      const std::string inside = "mount -t tmpfs -o size=1m tmpfs disk && umask 077 && printf %s " +
                                 vltest::Quote(c.head) + " > disk/out.bin && " + HostRunning(fx, account, c.target) +
                                 " " + c.redirection + "disk/out.bin && cat disk/out.bin > got.bin";
      const vltest::CommandResult run = vltest::Run("cd " + vltest::Quote(fx.dir().path().string()) + " && " +
                                                    unshare + "sh -c " + vltest::Quote(inside));
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(run.output, "ok\nCannot write file \"" + std::string(c.target) + "\". No space left on device\n");
      const std::vector<uint8_t> got = vltest::ReadBytes(fx.dir().file("got.bin"));
      ASSERT_EQ(got.size(), c.head.size() + 600054);
      EXPECT_EQ(vltest::TextOf({got.begin(), got.begin() + c.head.size()}), c.head);
      EXPECT_EQ(BmpSize({got.begin() + c.head.size(), got.end()}), std::make_pair(400, 500));
    }
  }
}

// Needs root, which gives up its privileges for the run (setpriv, util-linux), or an account
// without them: root's privileges pass over folder permissions.
TEST(HostWriteTargets, AWritableFileInAFolderTheAccountMayNotWriteInIsRewrittenInPlace) {
  const bool root = ::geteuid() == 0;
  if (root && !vltest::HaveTool("setpriv")) GTEST_SKIP() << "an account without privileges: setpriv is not installed";
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  vltest::WriteSampleBmp(fx.dir().file("in.bmp"));
  const std::string ro = fx.dir().file("ro");
  fs::create_directory(ro);
  vltest::WriteBytes(ro + "/out.bmp",
                     vltest::BytesOf("an old file, longer than the new one will be ... " + std::string(200, '.')));
  vltest::WriteBytes(ro + "/locked.txt", vltest::BytesOf("kept\r\n"));
  fs::permissions(ro + "/out.bmp", fs::perms(0666));
  fs::permissions(ro + "/locked.txt", fs::perms(0444));
  fs::permissions(ro, fs::perms(0555));
  struct stat before, after;
  ASSERT_EQ(::stat((ro + "/out.bmp").c_str(), &before), 0);
  vltest::WriteBytes(fx.dir().file("script.js"),
                     vltest::BytesOf(CreateManage() + "m.ReadFile('in.bmp');\n" +
                                     Attempts({"m.WriteFile('ro/out.bmp')", "m.AppendToFile('ro/out.bmp', 'x')",
                                               "m.WriteFile('ro/new.bmp')", "m.AppendToFile('ro/locked.txt', 'x')"})));
  const std::string unprivileged = root ? "setpriv --bounding-set=-all --inh-caps=-all " : "";
  const vltest::CommandResult r = vltest::Run("cd " + vltest::Quote(fx.dir().path().string()) +
                                              " && VELMORA_REGISTRY=" + vltest::Quote(fx.registry()) + " " +
                                              unprivileged + vltest::OurProgram("host/velmora-host") + " script.js");
  fs::permissions(ro, fs::perms(0755));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output,
            "ok\nok\n"
            "Cannot create file \"ro/new.bmp\". Permission denied\n"
            "Cannot create file \"ro/locked.txt\". Permission denied\n");
  const std::vector<uint8_t> written = vltest::ReadBytes(ro + "/out.bmp");
  EXPECT_EQ(BmpSize(written), std::make_pair(3, 2));
  EXPECT_EQ(vltest::TextOf(std::vector<uint8_t>(written.end() - 3, written.end())), "x\r\n");
  ASSERT_EQ(::stat((ro + "/out.bmp").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 0777, 0666u);
  EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(ro + "/locked.txt")), "kept\r\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(ro)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"locked.txt", "out.bmp"}));
}

// Standard output redirected to a file, as a shell's > and >> leave it: the image lands at the
// descriptor's own position and in its own append mode, between the lines echoed before and
// after, and nothing the file held before is lost. ImageMagick reads the image in the middle.
TEST(InteropHostWriteTargets, StandardOutputRedirectedToAFileKeepsWhatComesBeforeAndAfter) {
  REQUIRE_TOOL("identify");
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  vltest::WriteSampleBmp(fx.dir().file("in.bmp"));
  vltest::WriteBytes(fx.dir().file("script.js"),
                     vltest::BytesOf(CreateManage() + "m.ReadFile('in.bmp');\nWScript.Echo('before');\n" +
                                     "m.WriteFile('/dev/stdout');\nWScript.Echo('after');\n"));
  const struct {
    const char* redirection;
    std::string head;  // what the file holds before the image
  } cases[] = {{">", "before\n"}, {">>", "earlier text\nbefore\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirection);
    vltest::WriteBytes(fx.dir().file("out.bin"), vltest::BytesOf("earlier text\n"));
    const vltest::CommandResult run =
        vltest::Run("cd " + vltest::Quote(fx.dir().path().string()) + " && VELMORA_REGISTRY=" +
                    vltest::Quote(fx.registry()) + " " + vltest::OurProgram("host/velmora-host") + " script.js " +
                    c.redirection + " out.bin");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string out = vltest::TextOf(vltest::ReadBytes(fx.dir().file("out.bin")));
    ASSERT_GT(out.size(), c.head.size() + 6);
    EXPECT_EQ(out.substr(0, c.head.size()), c.head);
    EXPECT_EQ(out.substr(out.size() - 6), "after\n");
    const std::string image = out.substr(c.head.size(), out.size() - c.head.size() - 6);
    EXPECT_EQ(image.substr(0, 2), "\xFF\xD8");
    vltest::WriteBytes(fx.dir().file("middle.jpg"), vltest::BytesOf(image));
    const vltest::CommandResult info =
        vltest::Run("identify -format '%m %w x %h' " + vltest::Quote(fx.dir().file("middle.jpg")) + " 2>&1");
    EXPECT_EQ(info.output, "JPEG 3 x 2");
  }
}

// What a shell opens for a run (velmora-host ... > out.bin), as root's shell opens it for a run as
// another account (runuser -u nobody): standard output on root's file (600), appended to or not,
// or on a pipe to a program of root's; standard error and descriptor 3 on root's file. Each member
// writes through every spelling of the descriptor (a link of the script's own to /dev/stdout, a
// chain of two, ".", "..", repeated slashes, /proc/thread-self, the host's own number) at the
// descriptor's place, one write after the other, and the line AppendToFile adds moves it, so what
// WScript.Echo writes next to standard output follows the line instead of covering it: Copy's
// bytes are the camera's file itself, WriteFile's a JPEG that ImageMagick reads at the size it
// reads the camera's file, AppendToFile's "end" last. The file stays the same file, root's, 600.
// Root runs the host as itself and, with setpriv (util-linux), as nobody, which may open neither
// the file nor the pipe by name; another account runs it as itself on its own file and pipe.
TEST(InteropHostWriteTargets, EverySpellingOfADescriptorIsWrittenAtItsPlace) {
  REQUIRE_TOOL("identify");
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::vector<std::string> accounts = Accounts(fx);
  const std::string top = fx.dir().path().string(), out = fx.dir().file("out.bin");
  const std::vector<uint8_t> photo = vltest::ReadBytes(vltest::DataPath("cameras/Kodak.jpg"));
  vltest::WriteBytes(fx.dir().file("photo.jpg"), photo);
  fs::permissions(fx.dir().file("photo.jpg"), fs::perms(0644));
  const vltest::CommandResult size =
      vltest::Run("identify -format '%m %w x %h' " + vltest::Quote(fx.dir().file("photo.jpg")));
  ASSERT_EQ(size.status, 0) << size.output;
  ASSERT_EQ(::symlink("/dev/stdout", fx.dir().file("log.txt").c_str()), 0);
  ASSERT_EQ(::symlink("log.txt", fx.dir().file("chain.txt").c_str()), 0);
  vltest::WriteBytes(fx.dir().file("script.js"),
                     vltest::BytesOf(CreateManage() +
                                     "var target = WScript.Arguments[0];\n"
                                     "m.Copy('photo.jpg', target);\n"
                                     "m.AppendToFile(target, 'LINE-A');\n"
                                     "WScript.Echo('B');\n"
                                     "m.ReadFile('photo.jpg');\n"
                                     "m.WriteFile(target);\n"
                                     "WScript.Echo('C');\n"
                                     "m.AppendToFile(target, 'end');\n"));
  fs::permissions(fx.dir().file("script.js"), fs::perms(0644));
  const struct {
    const char* target;
    const char* redirections;  // the host's own messages go to err.txt, but for standard error's case
    std::string head;          // what the file holds before the script's bytes
    bool echoes = true;        // whether what WScript.Echo writes lands in the file
  } cases[] = {
      {"/dev/stdout", "2>err.txt >out.bin", ""},
      {"/dev/stdout", "2>err.txt >>out.bin", "earlier\n"},
      {"/dev/stdout", "2>err.txt | cat >out.bin", ""},
      {"/dev/stderr", ">/dev/null 2>out.bin", "", false},
      {"/dev/fd/3", "2>err.txt >/dev/null 3>out.bin", "", false},
      {"/proc/self/fd/1", "2>err.txt | cat >out.bin", ""},
      {"log.txt", "2>err.txt >out.bin", ""},
      {"log.txt", "2>err.txt >>out.bin", "earlier\n"},
      {"log.txt", "2>err.txt | cat >out.bin", ""},
      {"chain.txt", "2>err.txt >out.bin", ""},
      {"/dev/./stdout", "2>err.txt >out.bin", ""},
      {"/dev/./stdout", "2>err.txt | cat >out.bin", ""},
      {"//dev//stdout", "2>err.txt >>out.bin", "earlier\n"},
      {"/dev/../dev/stdout", "2>err.txt >out.bin", ""},
      {"/dev/fd//1", "2>err.txt >out.bin", ""},
      {"/proc/thread-self/fd/1", "2>err.txt >out.bin", ""},
      {"/proc/thread-self/fd/1", "2>err.txt | cat >out.bin", ""},
      {"/proc/$$/fd/1", "2>err.txt >out.bin", ""},
      {"/proc/$$/fd/1", "2>err.txt >>out.bin", "earlier\n"},
      {"/proc/$$/fd/1", "2>err.txt | cat >out.bin", ""},
  };
  for (const std::string& account : accounts) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.target) + " " + c.redirections + (account.empty() ? "" : ", as nobody"));
      vltest::WriteBytes(out, vltest::BytesOf("earlier\n"));
      fs::permissions(out, fs::perms(0600));
      fs::remove(fx.dir().file("err.txt"));
      struct stat before;
      ASSERT_EQ(::stat(out.c_str(), &before), 0);
      const vltest::CommandResult run =
          vltest::Run("cd " + vltest::Quote(top) + " && " + HostRunning(fx, account, c.target) + " " + c.redirections,
                      false);
      const std::string err = vltest::TextOf(vltest::ReadBytes(fx.dir().file("err.txt")));
      EXPECT_EQ(run.status, 0) << err.substr(0, 300);
      EXPECT_TRUE(err.empty()) << err.substr(0, 300);
      const std::vector<uint8_t> got = vltest::ReadBytes(out);
      const std::string line = c.echoes ? "LINE-A\r\nB\n" : "LINE-A\r\n", tail = c.echoes ? "C\nend\r\n" : "end\r\n";
      ASSERT_GT(got.size(), c.head.size() + photo.size() + line.size() + tail.size())
          << vltest::TextOf(got).substr(0, 300);
      EXPECT_EQ(vltest::TextOf({got.begin(), got.begin() + c.head.size()}), c.head);
      auto at = got.begin() + c.head.size();
      EXPECT_TRUE(std::equal(photo.begin(), photo.end(), at));
      at += photo.size();
      EXPECT_EQ(vltest::TextOf({at, at + line.size()}), line);
      at += line.size();
      EXPECT_EQ(vltest::TextOf({got.end() - tail.size(), got.end()}), tail);
      vltest::WriteBytes(fx.dir().file("written.jpg"), {at, got.end() - tail.size()});
      const vltest::CommandResult written =
          vltest::Run("identify -format '%m %w x %h' " + vltest::Quote(fx.dir().file("written.jpg")));
      EXPECT_EQ(written.output, size.output);
      struct stat after;
      ASSERT_EQ(::stat(out.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(FormatOwner(after), FormatOwner(before));
    }
  }
}

// A descriptor the process does not hold open for writing is named in the error, however the
// script spells it, and the file behind it is left as it was although the account may write it
// (666): one the shell closed; standard input, read from the file; standard output, which the
// shell opened for reading only (1<). Copy, which reports nothing, writes nothing either. The
// results go to a file of their own, as standard output may take nothing. Root runs the host as
// itself and, with setpriv (util-linux), as nobody.
TEST(HostWriteTargets, ADescriptorNotOpenForWritingIsNamedInTheError) {
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::vector<std::string> accounts = Accounts(fx);
  const std::string top = fx.dir().path().string(), results = fx.dir().file("results.txt");
  const std::vector<uint8_t> sample = vltest::WriteSampleBmp(fx.dir().file("in.bmp"));
  fs::permissions(fx.dir().file("in.bmp"), fs::perms(0666));
  vltest::WriteBytes(fx.dir().file("other.txt"), vltest::BytesOf("other"));
  fs::permissions(fx.dir().file("other.txt"), fs::perms(0644));
  ASSERT_EQ(::symlink("/dev/stdin", fx.dir().file("in-link").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/stdout", fx.dir().file("out-link").c_str()), 0);
  // The names as the host was given them ("$$" is the host's number) come first.
  vltest::WriteBytes(fx.dir().file("script.js"),
                     vltest::BytesOf(CreateManage() +
                                     "function report(text) { m.AppendToFile('results.txt', text); }\n"
                                     "report(WScript.Arguments.join(' '));\n"
                                     "m.ReadFile('in.bmp');\n"
                                     "for (var i = 0; i < WScript.Arguments.length; ++i) {\n"
                                     "  var name = WScript.Arguments[i];\n"
                                     "  try { m.WriteFile(name); report('ok'); }\n"
                                     "  catch (e) { report(e.message); }\n"
                                     "  try { m.AppendToFile(name, 'x'); report('ok'); }\n"
                                     "  catch (e) { report(e.message); }\n"
                                     "  m.Copy('other.txt', name);\n"
                                     "}\n"));
  fs::permissions(fx.dir().file("script.js"), fs::perms(0644));
  const struct {
    const char* redirections;
    std::vector<std::string> names;
  } runs[] = {
      {"9>&- <in.bmp",
       {"/dev/fd/9", "/dev/fd/0", "/proc/self/fd/0", "/dev/stdin", "/dev/fd//0", "/proc/thread-self/fd/0", "in-link",
        "/dev/./stdin", "/proc/$$/fd/0", "/dev/../dev/fd/9"}},
      {"1<in.bmp", {"/dev/stdout", "/dev/./stdout", "out-link", "/proc/thread-self/fd/1", "/proc/$$/fd/1"}},
  };
  for (const std::string& account : accounts) {
    for (const auto& r : runs) {
      SCOPED_TRACE(std::string(r.redirections) + (account.empty() ? "" : ", as nobody"));
      vltest::WriteBytes(results, {});
      fs::permissions(results, fs::perms(0666));
      std::string args;
      for (const std::string& name : r.names) args += name + " ";
      const vltest::CommandResult run =
          vltest::Run("cd " + vltest::Quote(top) + " && " + HostRunning(fx, account, args) + " " + r.redirections);
      EXPECT_EQ(run.status, 0) << run.output;
      const std::string got = vltest::TextOf(vltest::ReadBytes(results));
      const size_t lineEnd = got.find("\r\n");
      ASSERT_NE(lineEnd, std::string::npos) << got;
      // The names the host was given: those of the run, with the host's number for "$$".
      std::vector<std::string> given;
      for (size_t at = 0; at < lineEnd;) {
        const size_t space = std::min(got.find(' ', at), lineEnd);
        given.push_back(got.substr(at, space - at));
        at = space + 1;
      }
      ASSERT_EQ(given.size(), r.names.size()) << got;
      std::string expected = got.substr(0, lineEnd + 2);
      for (size_t i = 0; i < given.size(); ++i) {
        EXPECT_TRUE(IsSpeltAs(given[i], r.names[i])) << given[i] << " for " << r.names[i];
        const std::string refused = "Cannot create file \"" + given[i] + "\". Bad file descriptor\r\n";
        expected += refused + refused;
      }
      EXPECT_EQ(got, expected);
      EXPECT_EQ(vltest::ReadBytes(fx.dir().file("in.bmp")), sample);
    }
  }
}

// The files of root (600, 644, 444) and the account's own read-only file, in a folder every
// account may write (777, not sticky): every member that replaces a file refuses them and leaves
// them as they were; Copy, which reports nothing, writes nothing. Needs root, which runs
// velmora-host as nobody (setpriv, util-linux); the fixtures are ImageMagick's.
TEST(InteropHostWriteTargets, EveryReplacingWriteRefusesAFileTheAccountMayNotWrite) {
  REQUIRE_TOOL("convert");
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  if (const std::string why = NobodyCannotRun(fx); !why.empty()) GTEST_SKIP() << "another account: " << why;
  const std::string top = fx.dir().path().string(), open = fx.dir().file("open");
  fs::create_directory(open);
  fs::permissions(open, fs::perms(0777));
  ASSERT_EQ(vltest::Run("cd " + vltest::Quote(top) + " && convert -size 8x8 xc:red photo.jpg && printf trailer >> "
                        "photo.jpg && convert -size 8x8 xc:red xc:blue pages.tif")
                .status,
            0);
  const struct {
    const char* name;
    unsigned mode;
  } files[] = {{"600", 0600}, {"644", 0644}, {"444", 0444}, {"own", 0444}};
  std::string script = CreateManage() + "m.ReadFile('photo.jpg');\nm.FFO_Caption = 'new';\n";
  std::string expected;
  for (const auto& f : files) {
    const std::string jpg = std::string("open/") + f.name + ".jpg", tif = std::string("open/") + f.name + ".tif";
    if (std::string(f.name) != "own") {
      fs::copy_file(fx.dir().file("photo.jpg"), fx.dir().file(jpg));
      fs::copy_file(fx.dir().file("pages.tif"), fx.dir().file(tif));
      fs::permissions(fx.dir().file(jpg), fs::perms(f.mode));
      fs::permissions(fx.dir().file(tif), fs::perms(f.mode));
    }
    script += Attempts({"m.WriteFile('" + jpg + "')", "m.WriteFile('" + tif + "')",
                        "m.OverwriteMetaData('" + jpg + "')", "m.DeleteTrailingData('" + jpg + "')",
                        "m.InsertTIF('" + tif + "', '', 1)", "m.DeleteTIF('" + tif + "', '', 1, 1)",
                        "m.AppendToFile('" + jpg + "', 'x')", "m.Copy('photo.jpg', '" + jpg + "')"});
    const std::string refusedJpg = "Cannot create file \"" + jpg + "\". Permission denied\n";
    const std::string refusedTif = "Cannot create file \"" + tif + "\". Permission denied\n";
    // A file the account may not even read is refused by the read that comes first.
    const bool unreadable = f.mode == 0600;
    const std::string unreadTif = "Cannot open file \"" + tif + "\". Permission denied\n";
    expected += refusedJpg + refusedTif + "Error overwriting JPEG Meta Data.\n" +
                "Error deleting trailing JPEG Meta Data.\n" + (unreadable ? unreadTif + unreadTif : refusedTif + refusedTif) +
                refusedJpg + "ok\n";
  }
  vltest::WriteBytes(fx.dir().file("script.js"), vltest::BytesOf(script));
  fs::permissions(fx.dir().file("script.js"), fs::perms(0644));
  // The account's own files, made read-only by the account itself.
  const vltest::CommandResult r = vltest::Run(
      "cd " + vltest::Quote(top) + " && " + kAsNobody + "sh -c " +
      vltest::Quote("cp photo.jpg open/own.jpg && cp pages.tif open/own.tif && chmod 444 open/own.jpg open/own.tif && "
                    "exec env HOME=/nonexistent VELMORA_REGISTRY=" +
                    vltest::Quote(fx.registry()) + " " + vltest::OurProgram("host/velmora-host") + " script.js") +
      " 2>&1");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, expected);
  std::vector<std::string> names;
  for (const auto& f : files) {
    for (const char* ext : {".jpg", ".tif"}) {
      const std::string name = f.name + std::string(ext), path = open + "/" + name;
      SCOPED_TRACE(name);
      names.push_back(name);
      struct stat st;
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, std::string(f.name) == "own" ? 65534u : 0u);
      EXPECT_EQ(st.st_mode & 07777, f.mode);
      EXPECT_EQ(vltest::ReadBytes(path), vltest::ReadBytes(fx.dir().file(std::string(ext) == ".jpg" ? "photo.jpg" : "pages.tif")));
    }
  }
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(open)) found.push_back(e.path().filename().string());
  std::sort(found.begin(), found.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(found, names);
}

// Root's files (444 and 600) in a folder every account may write (777, not sticky) whose path is
// about 4,030 bytes long, under names of 120 bytes. WriteFile and Copy by nobody, through the whole
// path (longer than the system takes) and, from the folder, through the names alone: refused, or
// for Copy, which reports nothing, nothing written. Needs root, which runs velmora-host as nobody
// (setpriv, util-linux).
TEST(HostWriteTargets, NoPathLetsAnotherAccountReplaceAFileItMayNotWrite) {
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  if (const std::string why = NobodyCannotRun(fx); !why.empty()) GTEST_SKIP() << "another account: " << why;
  const std::string top = fx.dir().path().string();
  vltest::WriteSampleBmp(fx.dir().file("in.bmp"));
  fs::permissions(fx.dir().file("in.bmp"), fs::perms(0644));
  const std::string folder = vltest::MakeDeepFolder(top, 4030);
  fs::permissions(folder, fs::perms(0777));
  // Made, read and removed from the folder held open: their own paths are too long.
  const int held = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const struct {
    std::string name;
    unsigned mode;
  } files[] = {{std::string(116, '4') + ".bmp", 0444}, {std::string(116, '6') + ".bmp", 0600}};
  std::string script = CreateManage() + "m.NewImage(4, 4, 'FF0000');\n", expected;
  std::vector<vltest::FileState> before;
  for (const auto& f : files) {
    ASSERT_TRUE(vltest::MakeFileAt(held, f.name, f.mode, "root's"));
    before.push_back(vltest::FileStateAt(held, f.name));
    ASSERT_EQ(before.back().owner, 0u);
    ASSERT_EQ(before.back().mode, f.mode);
    const std::string path = folder + "/" + f.name;
    script += Attempts({"m.WriteFile('" + path + "')", "m.Copy('" + top + "/in.bmp', '" + path + "')",
                        "m.WriteFile('" + f.name + "')", "m.Copy('" + top + "/in.bmp', '" + f.name + "')"});
    expected += "Cannot create file \"" + path + "\". File name too long\nok\n" + "Cannot create file \"" + f.name +
                "\". Permission denied\nok\n";
  }
  vltest::WriteBytes(fx.dir().file("script.js"), vltest::BytesOf(script));
  fs::permissions(fx.dir().file("script.js"), fs::perms(0644));
  const vltest::CommandResult r =
      vltest::Run("cd " + vltest::Quote(folder) + " && " + kAsNobody + "env HOME=/nonexistent VELMORA_REGISTRY=" +
                  vltest::Quote(fx.registry()) + " " + vltest::OurProgram("host/velmora-host") + " " +
                  vltest::Quote(fx.dir().file("script.js")) + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, expected);
  for (size_t i = 0; i < std::size(files); ++i) EXPECT_EQ(vltest::FileStateAt(held, files[i].name), before[i]);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, std::size(files));
  for (const auto& f : files) ::unlinkat(held, f.name.c_str(), 0);
  ::close(held);
}

// A web server's file (nobody:nogroup, 640) rewritten by root through WriteFile and Copy stays the
// server's, with its permissions. Needs root, which alone may give a file to another account.
TEST(HostWriteTargets, ARewriteKeepsWhoseFileItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "another account: only root can give files to another account";
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const std::vector<uint8_t> sample = vltest::WriteSampleBmp(fx.dir().file("in.bmp"));
  for (const char* name : {"written.bmp", "copied.bmp"}) {
    vltest::WriteBytes(fx.dir().file(name), vltest::BytesOf("the server's"));
    ASSERT_EQ(::chown(fx.dir().file(name).c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(fx.dir().file(name).c_str(), 0640), 0);
  }
  const vltest::ProgramRun run = fx.Script(CreateManage() + "m.NewImage(4, 4, 'FF0000');\n" +
                                           Attempts({"m.WriteFile('written.bmp')", "m.Copy('in.bmp', 'copied.bmp')"}));
  EXPECT_EQ(run.out, "ok\nok\n") << run.err;
  EXPECT_EQ(BmpSize(vltest::ReadBytes(fx.dir().file("written.bmp"))), std::make_pair(4, 4));
  EXPECT_EQ(vltest::ReadBytes(fx.dir().file("copied.bmp")), sample);
  for (const char* name : {"written.bmp", "copied.bmp"}) {
    struct stat st;
    ASSERT_EQ(::stat(fx.dir().file(name).c_str(), &st), 0);
    EXPECT_EQ(FormatOwner(st), "65534:65534 640") << name;
  }
}

// What is written to a FIFO waits in the temporary folder: when that is full, the error names it,
// not the FIFO, and the reader receives nothing. Needs a process that may mount a tmpfs in a mount
// namespace of its own (unshare -rm).
TEST(HostWriteTargets, AFullTemporaryFolderIsNamedAsTheCause) {
  if (vltest::Run("unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs /mnt' 2>&1").status != 0)
    GTEST_SKIP() << "a full folder: this machine lets no process mount a tmpfs of its own (unshare -rm)";
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  fs::create_directory(fx.dir().file("tmp"));
  const std::string written = fx.dir().file("written.bmp"), copied = fx.dir().file("copied.bmp");
  ASSERT_EQ(::mkfifo(written.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(copied.c_str(), 0600), 0);
  // Copy reports nothing; what it copies is larger than the room the full folder has left.
  vltest::WriteBytes(fx.dir().file("script.js"),
                     vltest::BytesOf(CreateManage() + "m.NewImage(300, 300, 'FF0000');\nm.WriteFile('big.bmp');\n" +
                                     Attempts({"m.WriteFile('written.bmp')", "m.Copy('big.bmp', 'copied.bmp')"})));
  const std::string inside = "mount -t tmpfs -o size=64k tmpfs tmp && { head -c 1048576 /dev/zero > tmp/filler "
                             "2>/dev/null; true; } && TMPDIR=\"$PWD/tmp\" VELMORA_REGISTRY=" +
                             vltest::Quote(fx.registry()) + " " + vltest::OurProgram("host/velmora-host") +
                             " script.js";
  vltest::FifoDrain toWritten(written), toCopied(copied);
  const vltest::CommandResult run =
      vltest::Run("cd " + vltest::Quote(fx.dir().path().string()) + " && unshare -rm sh -c " + vltest::Quote(inside));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "Cannot create file \"" + fx.dir().file("tmp") + "\". No space left on device\nok\n");
  EXPECT_TRUE(toWritten.Bytes().empty());
  EXPECT_TRUE(toCopied.Bytes().empty());
  EXPECT_EQ(KindAt(written), S_IFIFO);
  EXPECT_EQ(BmpSize(vltest::ReadBytes(fx.dir().file("big.bmp"))), std::make_pair(300, 300));
}

TEST(HostWriteTargets, AppendToFileWritesUtf8) {
  vltest::HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  const vltest::ProgramRun run = fx.Script(CreateManage() +
                                           "m.AppendToFile('log.txt', 'caf\u00e9 \u20ac \u4e16\u754c');\n"
                                           "m.AppendToFile('log.txt', 'second');\n");
  ASSERT_EQ(run.status, 0) << run.err;
  // U+00E9 C3 A9, U+20AC E2 82 AC, U+4E16 E4 B8 96, U+754C E7 95 8C.
  EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(fx.dir().file("log.txt"))),
            "caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\x96\xE7\x95\x8C\r\nsecond\r\n");
}

}  // namespace
