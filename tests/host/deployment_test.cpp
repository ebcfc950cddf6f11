// The README's page on running the component under a web server of one's own, done as it says:
// its commands run from a folder laid out as the repository (its build/ holding this build), with
// its example paths (/srv/velmora, /etc/velmora, /var/www/html, /var/log/lighttpd) moved into the
// test's own folders. lighttpd takes its configuration as written, runs as a daemon and, when the
// test runs as root, runs the pages as nobody.
#include <grp.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/host/cgi_server.h"
#include "tests/host/example_site.h"

namespace {

namespace fs = std::filesystem;

const std::string kSourceRoot = VELMORA_SOURCE_DIR;

// The first fenced block of the README that holds the text (its lines, without the fences); empty
// when none does.
std::string ReadmeBlockHolding(const std::string& text) {
  const std::string readme = vltest::TextOf(vltest::ReadBytes(kSourceRoot + "/README.md"));
  for (size_t open = readme.find("\n```"); open != std::string::npos;) {
    const size_t start = readme.find('\n', open + 1);
    const size_t close = readme.find("\n```", start);
    if (start == std::string::npos || close == std::string::npos) break;
    const std::string block = readme.substr(start + 1, close - start);
    if (block.find(text) != std::string::npos) return block;
    open = readme.find("\n```", close + 4);
  }
  return {};
}

// The lines of a block for which keep() holds.
template <typename Keep>
std::string LinesWhere(const std::string& block, Keep keep) {
  std::istringstream in(block);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (keep(line)) kept += line + "\n";
  return kept;
}

bool Holds(const std::string& line, const std::string& text) { return line.find(text) != std::string::npos; }

std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& changes) {
  for (const auto& [from, to] : changes)
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// A folder every account may read and pass through.
void OpenDeploymentFolder(const std::string& path) {
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
}

// The places the README names, in folders of the test's own: the repository (build/x64 or
// build/x86 holding this build's programs and library, examples/ the real one), the folder of the
// registry, the web server's document root and its log folder.
class DeploymentPlaces {
 public:
  DeploymentPlaces() {
    OpenDeploymentFolder(dir_.path().string());
    // The folder of the registry is left to the registration, which makes it.
    for (const std::string& folder : {repository(), www(), logs(), repository() + "/build", build()}) {
      fs::create_directories(folder);
      OpenDeploymentFolder(folder);
    }
    for (const char* part : {"host", "server"}) fs::create_directory_symlink(vltest::BinaryPath(part), build() + "/" + part);
    fs::create_directory_symlink(kSourceRoot + "/examples", repository() + "/examples");
  }
  std::string repository() const { return dir_.file("srv-velmora"); }
  std::string build() const { return repository() + (VELMORA_BITS == 64 ? "/build/x64" : "/build/x86"); }
  std::string etc() const { return dir_.file("etc-velmora"); }
  std::string www() const { return dir_.file("var-www-html"); }
  std::string logs() const { return dir_.file("var-log-lighttpd"); }
  std::string file(const std::string& name) const { return dir_.file(name); }

  // A text of the README with its paths moved here.
  std::string Moved(const std::string& text) const {
    return Replaced(text, {{"/srv/velmora", repository()}, {"/etc/velmora", etc()}, {"/var/www/html", www()},
                           {"/var/log/lighttpd", logs()}});
  }
  // Runs commands of the README, with their paths moved here, from the repository's root.
  vltest::CommandResult RunFromRoot(const std::string& commands) const {
    const std::string script = dir_.file("commands.sh");
    vltest::WriteBytes(script,
                       vltest::BytesOf("set -e\numask 022\ncd " + vltest::Quote(repository()) + "\n" + Moved(commands)));
    return vltest::Run("sh " + vltest::Quote(script));
  }

 private:
  vltest::TempDir dir_;
};

// lighttpd started as a daemon with a configuration file; stopped, by the process id it wrote,
// with the object.
class DaemonLighttpd {
 public:
  DaemonLighttpd(const std::string& lighttpd, const std::string& config, const std::string& pidFile)
      : pidFile_(pidFile) {
    started_ = vltest::Run(vltest::Quote(lighttpd) + " -f " + vltest::Quote(config));
  }
  // Whether it started and listens on the port (waiting, boundedly, while it comes up).
  bool Listening(int port) const {
    for (int i = 0; i < 200 && started_.status == 0 && Pid() > 0 && ::kill(Pid(), 0) == 0; ++i) {
      if (vltest::LocalPortAccepts(port)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  ~DaemonLighttpd() {
    const pid_t pid = Pid();
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  DaemonLighttpd(const DaemonLighttpd&) = delete;
  DaemonLighttpd& operator=(const DaemonLighttpd&) = delete;

  pid_t Pid() const { return pid_t(std::atoi(vltest::TextOf(vltest::ReadBytes(pidFile_)).c_str())); }

 private:
  std::string pidFile_;
  vltest::CommandResult started_;
};

// BMP headers that claim a size and hold no pixels: within the default caps, past those the README
// hands the pages.
std::vector<uint8_t> ClaimingBmp(int32_t width, int32_t height) {
  std::vector<uint8_t> b(54, 0);
  auto put = [&b](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, 54, 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(width), 4), put(22, uint32_t(height), 4);
  put(26, 1, 2), put(28, 24, 2);
  return b;
}

// The README's commands but the build (this build stands in for it): registration as root, the
// example pages copied into the web server's folder, and in the 32-bit configuration the wrapper
// that starts the host under qemu (as on a kernel without 32-bit support). Returns the lighttpd
// configuration with the handler the pages run through.
std::string DeployAsTheReadmeSays(const DeploymentPlaces& places) {
  const std::string setup = ReadmeBlockHolding("VELMORA_REGISTRY=/etc/velmora/registry");
  const std::string config = ReadmeBlockHolding("setenv.add-environment");
  EXPECT_NE(setup, "");
  EXPECT_NE(config, "");
  const bool wrapped = VELMORA_BITS == 32;
  std::string handlerConfig = config;
  if (wrapped) {
    const std::string wrapper = ReadmeBlockHolding("exec qemu-i386"), qemu = ReadmeBlockHolding("qemu-i386 build/x86/");
    EXPECT_NE(wrapper, "");
    const std::string cgi = places.build() + "/velmora-cgi";
    vltest::WriteBytes(cgi, vltest::BytesOf(places.Moved(wrapper)));
    ::chmod(cgi.c_str(), 0755);
    handlerConfig = Replaced(config, {{"/srv/velmora/build/x64/host/velmora-host", "/srv/velmora/build/x86/velmora-cgi"}});
    const auto registered =
        places.RunFromRoot("export VELMORA_REGISTRY=/etc/velmora/registry\n" +
                           LinesWhere(qemu, [](const std::string& l) { return Holds(l, "velmora-regsvr"); }));
    EXPECT_EQ(registered.status, 0) << registered.output;
  }
  const auto done = places.RunFromRoot(LinesWhere(setup, [wrapped](const std::string& l) {
    return !Holds(l, "make ") && !(wrapped && Holds(l, "build/x64"));
  }));
  EXPECT_EQ(done.status, 0) << done.output;
  return places.Moved(handlerConfig);
}

// A page of the test's own that makes the object of this build's library as m, answers in plain
// text and then runs the script given.
void WriteTestPage(const std::string& site, const std::string& name, const std::string& script) {
  vltest::WriteBytes(site + "/" + name, vltest::BytesOf("var m = Server.CreateObject('" + vltest::ProgId() + "');\n" +
                                                         "Response.ContentType = 'text/plain';\n" + script));
}

// Beside the example pages (for the object of this build's library), pages of the test's own and
// the images they read. read.js reads the image named and writes a copy into written/, which every
// account may write. stream.js writes a line with buffering off, waits until the file written/go
// exists and writes another: the test lets it go on once the first line has reached it (the wait
// is bounded by a count, so that a page left waiting ends of itself).
void PlaceDeploymentTestPages(const std::string& site) {
  for (const char* page : {"gallery.js", "caption.js"})
    vltest::WriteBytes(site + "/" + page, vltest::BytesOf(vltest::ExampleScript(std::string("web/") + page)));
  WriteTestPage(site, "read.js", R"(var name = Request.QueryString('name');
m.ReadFile(Server.MapPath(name));
m.WriteFile(Server.MapPath('written/' + name));
Response.Write(m.Width + ' x ' + m.Height);
)");
  WriteTestPage(site, "stream.js", R"(var go = Server.MapPath('written/go');
Response.Buffer = false;
Response.Write('first\n');
for (var i = 0; i < 20000000 && !m.FileExists(go); i++) {}
Response.Write(m.FileExists(go) ? 'second\n' : 'not let on\n');
)");
  vltest::WriteSampleBmp(site + "/small.bmp");
  vltest::WriteBytes(site + "/many-pixels.bmp", ClaimingBmp(8000, 8000));  // 64 megapixels
  vltest::WriteBytes(site + "/wide.bmp", ClaimingBmp(30000, 10));          // 30,000 pixels a side
  fs::create_directory(site + "/written");
  fs::permissions(site + "/written", fs::perms::all);
}

// lighttpd as a daemon on a free port of 127.0.0.1, with the configuration given included as the
// README's file, and as nobody when asked; null when it did not come up. Sets the port.
std::unique_ptr<DaemonLighttpd> StartDeployedLighttpd(const std::string& lighttpd, const DeploymentPlaces& places,
                                                      const std::string& config, bool asNobody, int& port) {
  const std::string snippet = places.file("50-velmora.conf"), mainConfig = places.file("lighttpd.conf");
  vltest::WriteBytes(snippet, vltest::BytesOf(config));
  const passwd* nobody = ::getpwuid(65534);
  const group* nogroup = ::getgrgid(65534);
  // Another program may take the free port before lighttpd binds it: the daemon then fails to
  // start, and starts again on another port.
  for (int attempt = 0; attempt < 3; ++attempt) {
    port = vltest::FreeLocalPort();
    std::string conf = "server.document-root = \"" + places.www() + "\"\nserver.bind = \"127.0.0.1\"\n" +
                       "server.port = " + std::to_string(port) + "\nserver.pid-file = \"" + places.file("lighttpd.pid") +
                       "\"\nserver.errorlog = \"" + places.logs() + "/error.log\"\n";
    if (asNobody && nobody && nogroup)
      conf += "server.username = \"" + std::string(nobody->pw_name) + "\"\nserver.groupname = \"" +
              std::string(nogroup->gr_name) + "\"\n";
    conf += "include \"" + snippet + "\"\n";
    vltest::WriteBytes(mainConfig, vltest::BytesOf(conf));
    // The configuration is accepted as it stands.
    const auto checked = vltest::Run(vltest::Quote(lighttpd) + " -tt -f " + vltest::Quote(mainConfig));
    EXPECT_EQ(checked.status, 0) << checked.output << "\n" << conf << config;
    if (checked.status != 0) return nullptr;
    auto server = std::make_unique<DaemonLighttpd>(lighttpd, mainConfig, places.file("lighttpd.pid"));
    if (server->Listening(port)) return server;
  }
  return nullptr;
}

// Counts the places a text stands in another.
size_t TimesIn(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// The README's deployment, done and served by lighttpd as a daemon: the places, the site of the
// pages, whether they run as nobody, the server, and the address of the pages.
class InteropDeployedSite : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TOOL("curl");
    if (VELMORA_BITS == 32) REQUIRE_TOOL("qemu-i386");
    const std::string lighttpd = vltest::FindLighttpd();
    REQUIRE_PROGRAM(lighttpd, "lighttpd");
    const std::string config = DeployAsTheReadmeSays(places);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(fs::exists(places.etc() + "/registry"));
    site = places.www() + "/velmora";
    ASSERT_TRUE(fs::exists(site + "/images/sample-photo.jpg"));
    PlaceDeploymentTestPages(site);
    // As root, the pages run as nobody where nobody can reach this build; its log folder is its own.
    asNobody = ::geteuid() == 0 && vltest::HaveTool("setpriv") &&
               vltest::Run("setpriv --reuid=65534 --regid=65534 --clear-groups test -x " +
                           vltest::Quote(vltest::BinaryPath("host/velmora-host")) + " -a -r " +
                           vltest::Quote(vltest::LibraryPath()))
                       .status == 0;
    if (asNobody) {
      ASSERT_EQ(::chown(places.logs().c_str(), 65534, 65534), 0);
    }
    int port = 0;
    server = StartDeployedLighttpd(lighttpd, places, config, asNobody, port);
    ASSERT_TRUE(server) << vltest::TextOf(vltest::ReadBytes(places.logs() + "/error.log"));
    base = "http://127.0.0.1:" + std::to_string(port) + "/velmora/";
  }

  const DeploymentPlaces places;
  std::string site;
  bool asNobody = false;
  std::unique_ptr<DaemonLighttpd> server;
  std::string base;
  const vltest::HostFixture client;  // a folder for what curl fetches
};

TEST_F(InteropDeployedSite, LighttpdRunsThePagesAsTheReadmeSays) {

  // The registry reaches the pages: the object is made, the image read, the copy written by the
  // web server's account.
  const vltest::Fetched small = vltest::Fetch(client, base + "read.js?name=small.bmp");
  EXPECT_EQ(small.status + " " + small.body, "200 3 x 2");
  if (asNobody) {
    struct stat written {};
    ASSERT_EQ(::stat((site + "/written/small.bmp").c_str(), &written), 0);
    EXPECT_EQ(written.st_uid, 65534u);
  }
  const vltest::Fetched thumb = vltest::Fetch(client, base + "gallery.js?image=sample-photo.jpg");
  EXPECT_EQ(thumb.status + " " + thumb.type, "200 image/jpeg") << thumb.body;

  // So do the caps: 64 megapixels pass the default cap (2^28) and fail for their missing data;
  // 30,000 pixels a side pass the default (65,535) and read as far as their data goes. Past the
  // caps of the configuration both are refused, and the text goes to the breakage log.
  for (const char* name : {"many-pixels.bmp", "wide.bmp"})
    EXPECT_EQ(vltest::Fetch(client, base + "read.js?name=" + name).status, "500") << name;
  const std::string breakage = vltest::TextOf(vltest::ReadBytes(places.logs() + "/breakage.log"));
  EXPECT_EQ(TimesIn(breakage, "Bitmap is too large"), 2u) << breakage;
  EXPECT_EQ(TimesIn(breakage, "Bitmap data is truncated"), 0u) << breakage;
}

// The photos the gallery reads carry their GPS position and the camera's serial number: their
// addresses give no photo, however the address is spelt, while the gallery still reads them.
TEST_F(InteropDeployedSite, ThePhotosOfTheGalleryAreNotServed) {
  const struct {
    const char* address;
    const char* file;  // of images/
  } cases[] = {
      {"images/sample-photo.jpg", "sample-photo.jpg"},          {"%69mages/sample-photo.jpg", "sample-photo.jpg"},
      {"images/./sample-photo.jpg", "sample-photo.jpg"},        {"./images//sample-photo.jpg", "sample-photo.jpg"},
      {"written/../images/sample-photo.jpg", "sample-photo.jpg"}, {"images/sample.bmp", "sample.bmp"},
  };
  for (const auto& c : cases) {
    const std::string original = vltest::TextOf(vltest::ReadBytes(site + "/images/" + c.file));
    ASSERT_GT(original.size(), 100u) << c.file;
    const std::string out = client.dir().file("photo");
    const auto r = vltest::Run("curl -s --path-as-is --noproxy '*' --max-time 30 -o " + vltest::Quote(out) +
                                   " -w '%{http_code}' " + vltest::Quote(base + c.address),
                               false);
    EXPECT_EQ(r.output, "403") << c.address;
    const std::string body = vltest::TextOf(vltest::ReadBytes(out));
    EXPECT_EQ(body.find(original.substr(0, 64)), std::string::npos) << c.address;
    EXPECT_EQ(body.find("\xFF\xD8\xFF"), std::string::npos) << c.address;
  }
  const vltest::Fetched thumb = vltest::Fetch(client, base + "gallery.js?image=sample-photo.jpg");
  EXPECT_EQ(thumb.status + " " + thumb.type, "200 image/jpeg") << thumb.body;
}

// A GET through curl whose body is read as it arrives (curl -N passes on each piece at once),
// with the moment each piece came.
class ArrivingFetch {
 public:
  explicit ArrivingFetch(const std::string& url)
      : pipe_(::popen(("curl -s -N --noproxy '*' --max-time 120 " + vltest::Quote(url)).c_str(), "r")) {}
  ~ArrivingFetch() {
    if (pipe_) ::pclose(pipe_);
  }
  ArrivingFetch(const ArrivingFetch&) = delete;
  ArrivingFetch& operator=(const ArrivingFetch&) = delete;

  // Reads until the body holds the text, or has ended (false).
  bool ReadUntil(const std::string& text) {
    char piece[256];
    while (pipe_ && body_.find(text) == std::string::npos) {
      const ssize_t n = ::read(::fileno(pipe_), piece, sizeof piece);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      body_.append(piece, size_t(n));
      last_ = std::chrono::steady_clock::now();
    }
    return pipe_ != nullptr;
  }
  const std::string& body() const { return body_; }
  std::chrono::steady_clock::time_point lastArrival() const { return last_; }

 private:
  FILE* pipe_;
  std::string body_;
  std::chrono::steady_clock::time_point last_{};
};

// With the README's configuration a page that turns buffering off reaches the browser write by
// write: its first line arrives while the page still waits for leave to write the second, which
// the test gives only once the first has come. A server that held the response would send
// nothing until the page ends, and the page would not end before that leave.
TEST_F(InteropDeployedSite, APageWithBufferingOffReachesTheBrowserWriteByWrite) {
  const std::string go = site + "/written/go";
  ArrivingFetch fetch(base + "stream.js");
  const auto started = std::chrono::steady_clock::now();
  const bool firstArrived = fetch.ReadUntil("first\n");
  const auto firstAt = fetch.lastArrival();
  const std::string beforeLeave = fetch.body();
  // Only now may the page write its second line (also when the first did not come, so that it ends).
  const auto leaveAt = std::chrono::steady_clock::now();
  vltest::WriteBytes(go, vltest::BytesOf("go\n"));
  const bool secondArrived = fetch.ReadUntil("second\n");
  const auto secondAt = fetch.lastArrival();

  EXPECT_TRUE(firstArrived) << "the first write did not arrive while the page waited: " << fetch.body();
  EXPECT_EQ(beforeLeave, "first\n");
  EXPECT_TRUE(secondArrived) << fetch.body();
  EXPECT_EQ(fetch.body(), "first\nsecond\n");
  // The first arrived before the page was let on to write the second, which arrived after.
  EXPECT_LE(firstAt, leaveAt);
  EXPECT_GE(secondAt, leaveAt);
  if (!firstArrived || !secondArrived) return;
  const auto ms = [started](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - started).count();
  };
  std::cout << "arrivals after the request: first " << ms(firstAt) << " ms, leave " << ms(leaveAt) << " ms, second "
            << ms(secondAt) << " ms\n";
}

// The 32-bit library's programs run as the README shows, directly where the kernel runs 32-bit
// programs, and under qemu-i386 everywhere.
TEST(InteropDeployment, The32BitProgramsRunAsTheReadmeSays) {
  if (VELMORA_BITS != 32) GTEST_SKIP() << "the 32-bit programs are those of the 32-bit build";
  REQUIRE_TOOL("qemu-i386");
  const DeploymentPlaces places;
  const std::string direct = ReadmeBlockHolding("make build32"), emulated = ReadmeBlockHolding("qemu-i386 build/x86/");
  ASSERT_NE(direct, "");
  ASSERT_NE(emulated, "");
  const bool kernelRuns32 = std::string(VELMORA_EMULATOR).empty();
  const std::string setup = LinesWhere(direct, [kernelRuns32](const std::string& l) {
    return !Holds(l, "make ") && (kernelRuns32 || !Holds(l, "build/x86/"));
  });
  const auto r = places.RunFromRoot(setup + emulated);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string registered = "server/libVelmora32.so: DllRegisterServer succeeded\n";
  const std::string version = "Velmora 8.5 (32 bit)\n";
  EXPECT_EQ(TimesIn(r.output, registered), kernelRuns32 ? 2u : 1u) << r.output;
  EXPECT_EQ(TimesIn(r.output, version), kernelRuns32 ? 2u : 1u) << r.output;
}

}  // namespace
