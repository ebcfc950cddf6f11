// `make demo` and `make serve` as a new user meets them: scripts/demo.sh and scripts/serve.sh run
// in a copy of the repository's layout whose build/ is this build, so nothing is written into the
// source tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/cgi_server.h"
#include "tests/support/font_fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string kSource = VELMORA_SOURCE_DIR;

// A folder laid out as the repository: scripts/ copied (a script finds the root from its own
// place), examples/ and build/ pointing at the real ones unless the test gives examples/ its own.
void LayOutRepository(const fs::path& root, bool ownExamples = false) {
  fs::create_directory(root / "scripts");
  for (const char* script : {"demo.sh", "serve.sh"})
    fs::copy_file(kSource + "/scripts/" + script, root / "scripts" / script);
  if (!ownExamples) fs::create_directory_symlink(kSource + "/examples", root / "examples");
  fs::create_directory_symlink(vltest::BinaryPath(""), root / "build");
}
void LayOutRepository(const vltest::TempDir& tree, bool ownExamples = false) { LayOutRepository(tree.path(), ownExamples); }

TEST(HostDemo, RunsEveryExampleWithItsOutputInOut) {
  if (VELMORA_BITS != 64) GTEST_SKIP() << "make demo runs the 64-bit library, which the 32-bit build does not make";
  REQUIRE_FONTS();  // the caption example draws text
  REQUIRE_TOOL("curl");
  REQUIRE_TOOL("python3");
  vltest::TempDir tree;
  LayOutRepository(tree);
  const auto r = vltest::Run("cd " + vltest::Quote(tree.path().string()) + " && scripts/demo.sh build");
  ASSERT_EQ(r.status, 0) << r.output;
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(tree.path() / "out")) out.insert(entry.path().filename().string());
  // A file of each example, and the registry.
  for (const char* name : {"01-sample.bmp", "02-edit.bmp", "roads.bmp", "sample-thumbnail.jpg", "sample-page2.bmp",
                           "pages-g4.tif", "disc.wbmp", "sample-photo-tagged.jpg", "sample-caption.jpg",
                           "animation.gif", "watermark-mask.bmp", "pdf-image2.png", "from-url.jpg", "registry"})
    EXPECT_TRUE(out.count(name)) << name << "\n" << r.output;
  EXPECT_NE(r.output.find("demo: output in out/"), std::string::npos) << r.output;
}

// serve.sh running until it is stopped: its process group, ended with the object. What it prints
// goes to the file `terminal` of the tree; `settings` are more of its environment ("NAME=value").
class ServeRun {
 public:
  ServeRun(const vltest::TempDir& tree, int port, const std::string& terminal = "terminal.txt",
           std::vector<std::string> settings = {})
      : ServeRun(tree.path(), port, terminal, std::move(settings)) {}
  // The same in a repository laid out at `root`.
  ServeRun(const fs::path& root, int port, const std::string& terminal = "terminal.txt",
           std::vector<std::string> settings = {})
      : terminal_((root / terminal).string()) {
    settings.insert(settings.begin(), {"env", "PORT=" + std::to_string(port)});
    for (std::string word : {std::string("bash"), (root / "scripts/serve.sh").string(), std::string("build")})
      settings.push_back(word);
    std::vector<char*> argv;
    for (std::string& word : settings) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      const int out = ::open(terminal_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0) ::_exit(127);
      ::execv("/usr/bin/env", argv.data());
      ::_exit(127);
    }
  }
  ~ServeRun() {
    if (pid_ <= 0) return;
    if (!ended_) {
      ::kill(pid_, SIGTERM);  // its trap stops lighttpd
      // A script stuck in a command runs its trap only once the command ends: past a bound, the
      // whole group goes.
      for (int i = 0; i < 200 && ::waitpid(pid_, nullptr, WNOHANG) != pid_; ++i) {
        if (i == 199) {
          ::kill(-pid_, SIGKILL);
          ::waitpid(pid_, nullptr, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    ::kill(-pid_, SIGKILL);  // whatever of its group is left
  }
  ServeRun(const ServeRun&) = delete;
  ServeRun& operator=(const ServeRun&) = delete;

  // What it has printed.
  std::string Terminal() const { return vltest::TextOf(vltest::ReadBytes(terminal_)); }
  // Waits until it says it serves, or has ended; a bound only catches a server that never comes.
  // The last of the lines it prints once the server answers is awaited, so that all of them are
  // there.
  bool Serving() {
    for (int i = 0; i < 1200 && pid_ > 0; ++i) {
      if (Terminal().find("Errors of the scripts go to") != std::string::npos) return true;
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        ended_ = true;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits until it has ended; a bound only catches one that never does.
  bool Ended() {
    for (int i = 0; i < 1200 && pid_ > 0 && !ended_; ++i) {
      if (::waitpid(pid_, &status_, WNOHANG) == pid_)
        ended_ = true;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ended_;
  }
  // Its exit status, once Serving() or Ended() has seen it end; -1 before.
  int ExitStatus() const { return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

 private:
  std::string terminal_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

// What `make serve` needs: the 64-bit library, curl for its readiness check, and lighttpd.
#define REQUIRE_SERVE()                                                                               \
  do {                                                                                                \
    if (VELMORA_BITS != 64) GTEST_SKIP() << "make serve runs the 64-bit library, which the 32-bit build does not make"; \
    REQUIRE_TOOL("curl");                                                                             \
    REQUIRE_PROGRAM(vltest::FindLighttpd(), "lighttpd");                                              \
  } while (0)

// serve.sh serving on a free port (set in `port`), or nothing when it never came. Another program
// may take the free port before lighttpd binds it: serve.sh then ends, and starts again on another
// port.
std::unique_ptr<ServeRun> Serving(const fs::path& root, int& port) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    port = vltest::FreeLocalPort();
    auto serve = std::make_unique<ServeRun>(root, port);
    if (serve->Serving()) return serve;
  }
  return nullptr;
}

// Another server on a port of 127.0.0.1 until the object ends: a web server that answers every
// request with a page of its own, or a listener that never accepts a connection, which the system
// completes into its backlog all the same, so no answer ever comes. Its socket is kept from the
// children the test starts, so that the test's process alone holds the port.
class AnotherWebServer {
 public:
  explicit AnotherWebServer(bool answers = true) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    if (answers) thread_ = std::thread([this] { Serve(); });
  }
  ~AnotherWebServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  AnotherWebServer(const AnotherWebServer&) = delete;
  AnotherWebServer& operator=(const AnotherWebServer&) = delete;

  int port() const { return port_; }

 private:
  void Serve() {
    const std::string page = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nother";
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      char request[4096];
      (void)::recv(client, request, sizeof request, 0);
      (void)::send(client, page.data(), page.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(InteropServe, ScriptErrorsGoToTheErrorLogItNames) {
  REQUIRE_SERVE();
  vltest::TempDir tree;
  LayOutRepository(tree, true);
  // The site, with one page more that fails.
  const fs::path web = tree.path() / "examples" / "web";
  fs::create_directories(web / "images");
  for (const char* page : {"index.html", "gallery.js", "caption.js"})
    fs::copy_file(kSource + "/examples/web/" + page, web / page);
  fs::copy_file(kSource + "/examples/sample.bmp", web / "images" / "sample.bmp");
  vltest::WriteBytes((web / "broken.js").string(),
                     vltest::BytesOf("var m = Server.CreateObject('Velmora64.Manage');\nm.TransparentArray(999);\n"));

  int port = 0;
  const std::unique_ptr<ServeRun> serve = Serving(tree.path(), port);
  ASSERT_TRUE(serve) << vltest::TextOf(vltest::ReadBytes(tree.file("terminal.txt")));
  const std::string log = tree.file("out/serve/error.log");
  EXPECT_NE(serve->Terminal().find("Errors of the scripts go to " + log + "."), std::string::npos) << serve->Terminal();

  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const auto failed = vltest::Run("curl -s --noproxy '*' -o /dev/null -w '%{http_code}' " + vltest::Quote(base + "/broken.js"), false);
  EXPECT_EQ(failed.output, "500");
  const auto served = vltest::Run("curl -s --noproxy '*' -o /dev/null -w '%{http_code}' " +
                                      vltest::Quote(base + "/gallery.js?image=sample.bmp"), false);
  EXPECT_EQ(served.output, "200");
  // The photo the gallery read is not served by its address: 403 Forbidden.
  const auto photo = vltest::Run("curl -s --noproxy '*' -o /dev/null -w '%{http_code}' " +
                                     vltest::Quote(base + "/images/sample.bmp"), false);
  EXPECT_EQ(photo.output, "403");
  // The error's text is in the log, and not on the terminal.
  EXPECT_NE(vltest::TextOf(vltest::ReadBytes(log)).find("Index out of range\n"), std::string::npos)
      << vltest::TextOf(vltest::ReadBytes(log));
  EXPECT_EQ(serve->Terminal().find("Index out of range"), std::string::npos) << serve->Terminal();
}

// A clone may lie in a folder whose name holds what the shell and lighttpd's configuration quote:
// an apostrophe, a blank, double quotes, a dollar, a backquote, backslashes, a line break. The
// server runs its pages all the same, sends their errors to its log there, and denies images/.
TEST(InteropServe, AClonesFolderOfAnyNameServesThePages) {
  REQUIRE_SERVE();
  for (const std::string name : {"it's here", "a \"b\" $HOME `id` \\\" back\\slash\\", "line\nbreak\ttab ' \" \\"}) {
    SCOPED_TRACE(name);
    vltest::TempDir tree;
    const fs::path root = tree.path() / name;
    fs::create_directory(root);
    LayOutRepository(root, true);
    const fs::path web = root / "examples" / "web";
    fs::create_directories(web / "images");
    fs::copy_file(kSource + "/examples/sample.bmp", web / "images" / "sample.bmp");
    // A page that sends the photo as JPEG. (The gallery lists its folder with FileList, which takes
    // a backslash for a folder delimiter, as the object's file lists do everywhere.)
    vltest::WriteBytes((web / "photo.js").string(),
                       vltest::BytesOf("var m = Server.CreateObject('Velmora64.Manage');\n"
                                       "m.ReadFile(Server.MapPath('images/sample.bmp'));\n"
                                       "Response.ContentType = 'image/jpeg';\nm.StreamToBrowser('jpg');\n"));
    vltest::WriteBytes((web / "broken.js").string(),
                       vltest::BytesOf("var m = Server.CreateObject('Velmora64.Manage');\nm.TransparentArray(999);\n"));

    int port = 0;
    const std::unique_ptr<ServeRun> serve = Serving(root, port);
    ASSERT_TRUE(serve) << vltest::TextOf(vltest::ReadBytes((root / "terminal.txt").string()));
    const std::string base = "http://127.0.0.1:" + std::to_string(port), body = tree.file("body");
    const auto get = [&](const std::string& page) {
      return vltest::Run("curl -s --noproxy '*' -o " + vltest::Quote(body) + " -w '%{http_code} %{content_type}' " +
                             vltest::Quote(base + page),
                         false)
          .output;
    };
    EXPECT_EQ(get("/photo.js"), "200 image/jpeg");
    const std::vector<uint8_t> photo = vltest::ReadBytes(body);
    ASSERT_GE(photo.size(), 4u);
    EXPECT_TRUE(photo[0] == 0xFF && photo[1] == 0xD8 && photo[2] == 0xFF && photo.end()[-2] == 0xFF &&
                photo.end()[-1] == 0xD9);
    EXPECT_EQ(get("/images/sample.bmp").substr(0, 3), "403");
    EXPECT_EQ(get("/broken.js").substr(0, 3), "500");
    const std::string log = vltest::TextOf(vltest::ReadBytes((root / "out" / "serve" / "error.log").string()));
    EXPECT_NE(log.find("Index out of range\n"), std::string::npos) << log;
    EXPECT_EQ(serve->Terminal().find("Index out of range"), std::string::npos) << serve->Terminal();
  }
}

// A port that is no number from 1 to 65535, or a cap that is no positive number, is named before
// anything happens: serve.sh says what is wrong and ends, nothing is written into out/ and nothing
// listens on the port the text starts with.
TEST(InteropServe, APortOrCapThatIsNoNumberIsNamedAndNothingStarts) {
  REQUIRE_SERVE();
  const int port = vltest::FreeLocalPort();
  const std::string p = std::to_string(port);
  const std::string noPort = " is no port: PORT is a number from 1 to 65535 (PORT=8081 make serve)\n";
  const struct {
    std::string setting;
    std::string said;
  } cases[] = {
      {"PORT=" + p + "x", "serve: PORT=" + p + "x" + noPort},
      {"PORT=0", "serve: PORT=0" + noPort},
      {"PORT=65536", "serve: PORT=65536" + noPort},
      {"PORT=", "serve: PORT=''" + noPort},
      {"PORT= " + p, "serve: PORT=\\ " + p + noPort},
      {"PORT=-" + p, "serve: PORT=-" + p + noPort},
      {"PORT=" + p + "\nserver.foo = 1", "serve: PORT=$'" + p + "\\nserver.foo = 1'" + noPort},
      {"PORT=18446744073709551617", "serve: PORT=18446744073709551617" + noPort},
      {"VELMORA_MAX_PIXELS=lots", "serve: VELMORA_MAX_PIXELS=lots is no cap: a cap is a positive decimal number "
                                  "(VELMORA_MAX_PIXELS=50000000 make serve)\n"},
      {"VELMORA_MAX_SIDE=0", "serve: VELMORA_MAX_SIDE=0 is no cap: a cap is a positive decimal number "
                             "(VELMORA_MAX_SIDE=20000 make serve)\n"},
      {"VELMORA_MAX_DECODED_BYTES=1' x='2", "serve: VELMORA_MAX_DECODED_BYTES=1\\'\\ x=\\'2 is no cap: a cap is a "
                                            "positive decimal number (VELMORA_MAX_DECODED_BYTES=268435456 make serve)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    vltest::TempDir tree;
    LayOutRepository(tree);
    ServeRun serve(tree, port, "terminal.txt", {c.setting});
    ASSERT_TRUE(serve.Ended());
    EXPECT_EQ(serve.ExitStatus(), 1);
    EXPECT_EQ(serve.Terminal(), c.said);
    EXPECT_FALSE(fs::exists(tree.path() / "out"));
    EXPECT_FALSE(vltest::LocalPortAccepts(port));
  }
}

// `make serve` hands PORT on to serve.sh as it was given, which then judges it: a value the shell
// would read as more commands is none, and it is named as it was given.
TEST(InteropServe, MakeServeHandsThePortOnAsGiven) {
  REQUIRE_SERVE();
  REQUIRE_TOOL("make");
  vltest::TempDir tree;
  LayOutRepository(tree);
  fs::copy_file(kSource + "/Makefile", tree.path() / "Makefile");
  const std::string port = std::to_string(vltest::FreeLocalPort()) + "; touch injected";
  // -o build64: the build is this test's own, and is not made again.
  const auto r = vltest::Run("make -s -o build64 -C " + vltest::Quote(tree.path().string()) + " serve B64=build PORT=" +
                                 vltest::Quote(port) + " 2>&1",
                             false);
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("serve: PORT=" + port.substr(0, port.find(';')) + "\\;\\ touch\\ injected is no port"),
            std::string::npos)
      << r.output;
  EXPECT_FALSE(fs::exists(tree.path() / "injected"));
  EXPECT_FALSE(fs::exists(tree.path() / "out"));
}

// Another program holds the port: lighttpd cannot listen on it, and the answers of another web
// server are not taken for its own. serve.sh announces no address and fails, naming the port and
// the program. A listener that accepts connections and never answers is asked a few seconds a
// try, then named the same way.
TEST(InteropServe, APortAnotherServerHoldsIsNamedAndNothingIsAnnounced) {
  REQUIRE_SERVE();
  REQUIRE_TOOL("ss");  // serve.sh asks ss (iproute2) which program holds the port
  vltest::TempDir tree;
  LayOutRepository(tree);
  for (bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "a web server" : "a listener that never answers");
    AnotherWebServer other(answers);
    ASSERT_NE(other.port(), 0);
    ServeRun serve(tree, other.port());
    EXPECT_FALSE(serve.Serving());
    EXPECT_EQ(serve.ExitStatus(), 1);
    const std::string terminal = serve.Terminal();
    EXPECT_EQ(terminal.find("Velmora examples at"), std::string::npos) << terminal;
    // The program is this test's own process.
    const std::string held = "serve: port " + std::to_string(other.port()) + " is held by " +
                             (answers ? "another web server" : "a program") + " (tests_host, pid " +
                             std::to_string(::getpid()) + ")";
    EXPECT_NE(terminal.find(held), std::string::npos) << terminal;
    if (!answers) {
      EXPECT_NE(terminal.find("that accepts connections and did not answer"), std::string::npos) << terminal;
    }
  }
}

// A second `make serve` in the same clone, on the port the first one serves, with caps of its own:
// it says the port is held and by which server, and leaves the running server's files alone, so
// the first one keeps its caps (a 320 x 240 photo stays under the default cap, and over 1,000).
TEST(InteropServe, ASecondRunLeavesTheRunningServersFilesAlone) {
  REQUIRE_SERVE();
  vltest::TempDir tree;
  LayOutRepository(tree);
  int port = 0;
  const std::unique_ptr<ServeRun> first = Serving(tree.path(), port);
  ASSERT_TRUE(first) << vltest::TextOf(vltest::ReadBytes(tree.file("terminal.txt")));
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const auto answer = [&base](const std::string& page) {
    return vltest::Run("curl -s --noproxy '*' -o /dev/null -w '%{http_code}' " + vltest::Quote(base + page), false).output;
  };
  ASSERT_EQ(answer("/gallery.js?image=sample.bmp"), "200");
  const std::vector<std::string> files = {"out/serve/ready", "out/serve/velmora-cgi.sh", "out/serve/lighttpd.conf",
                                          "out/registry"};
  std::vector<std::vector<uint8_t>> before;
  for (const std::string& f : files) before.push_back(vltest::ReadBytes(tree.file(f)));

  for (int second = 0; second < 2; ++second) {
    SCOPED_TRACE(second == 0 ? "same port" : "another port");
    const int secondPort = second == 0 ? port : vltest::FreeLocalPort();
    ServeRun again(tree, secondPort, "second.txt", {"VELMORA_MAX_PIXELS=1000"});
    EXPECT_FALSE(again.Serving());
    EXPECT_EQ(again.ExitStatus(), 1);
    const std::string terminal = again.Terminal();
    EXPECT_EQ(terminal.find("Velmora examples at"), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("Caps:"), std::string::npos) << terminal;
    const std::string held = second == 0 ? "serve: port " + std::to_string(port) + " is held by this clone's make serve (lighttpd, pid "
                                         : "serve: this clone's make serve (lighttpd, pid ";
    EXPECT_NE(terminal.find(held), std::string::npos) << terminal;
    for (size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(vltest::ReadBytes(tree.file(files[i])) == before[i]) << files[i];
    EXPECT_EQ(answer("/gallery.js?image=sample.bmp"), "200");
    EXPECT_EQ(vltest::Run("curl -s --noproxy '*' " + vltest::Quote(base + "/.velmora-serve-ready"), false).output,
              vltest::TextOf(before[0]));
  }
}

// A page that outlives its lighttpd (killed with -9 while the page answers a request) holds no
// lock of make serve's: the next run starts while the page still runs. The page opens two FIFOs
// to read, and an open waits for a writer: the test's open of the first tells it the page runs,
// and the page waits in its open of the second until the test opens that one too.
TEST(InteropServe, APageThatOutlivesItsServerLeavesTheNextRunFree) {
  REQUIRE_SERVE();
  vltest::TempDir tree;
  LayOutRepository(tree, true);
  const fs::path web = tree.path() / "examples" / "web";
  fs::create_directories(web);
  const std::string started = tree.file("started.fifo"), finish = tree.file("finish.fifo");
  for (const std::string& fifo : {started, finish}) ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  vltest::WriteBytes((web / "wait.js").string(),
                     vltest::BytesOf("var m = Server.CreateObject('Velmora64.Manage');\n"
                                     "try { m.ReadFile('" + started + "'); } catch (e) {}\n"
                                     "try { m.ReadFile('" + finish + "'); } catch (e) {}\n"
                                     "Response.Write('done');\n"));
  // A writer's open of a FIFO without a reader fails (ENXIO); one with a reader lets the reader's
  // open return. A bound only catches a page that never comes.
  const auto reached = [](const std::string& fifo) {
    for (int i = 0; i < 1200; ++i) {
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) {
        ::close(writer);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };

  int port = 0;
  const std::unique_ptr<ServeRun> first = Serving(tree.path(), port);
  ASSERT_TRUE(first) << vltest::TextOf(vltest::ReadBytes(tree.file("terminal.txt")));
  const std::string running = vltest::TextOf(vltest::ReadBytes(tree.file("out/serve/running")));
  const pid_t lighttpd = std::stoi(running);
  ASSERT_GT(lighttpd, 0) << running;
  vltest::Run("curl -s --noproxy '*' -o /dev/null " + vltest::Quote("http://127.0.0.1:" + std::to_string(port) + "/wait.js") +
              " >/dev/null 2>&1 &");
  ASSERT_TRUE(reached(started)) << "the page never started";
  ASSERT_EQ(::kill(lighttpd, SIGKILL), 0);
  EXPECT_TRUE(first->Ended());

  const int secondPort = vltest::FreeLocalPort();
  ServeRun second(tree, secondPort, "second.txt");
  EXPECT_TRUE(second.Serving()) << second.Terminal();
  const std::string answer =
      vltest::Run("curl -s --noproxy '*' " + vltest::Quote("http://127.0.0.1:" + std::to_string(secondPort) + "/.velmora-serve-ready"),
                  false).output;
  EXPECT_EQ(answer, vltest::TextOf(vltest::ReadBytes(tree.file("out/serve/ready"))));
  // The page was still there, waiting to open the second FIFO; it ends now.
  EXPECT_TRUE(reached(finish));
}

// Where the lock file should be there is something else: a folder, a link (to a file, to a folder,
// or to nothing), a FIFO. serve.sh names it in its own words and ends; it never follows the link,
// so nothing is created or locked where the link leads, and the file a link names keeps its bytes.
TEST(InteropServe, ALockThatIsNoRegularFileIsNamedAndNoLinkIsFollowed) {
  REQUIRE_SERVE();
  const struct {
    const char* what;
    std::string said;
  } cases[] = {
      {"a folder", "is a directory"},
      {"a link to a file", "is a symbolic link, which make serve does not follow"},
      {"a link to a folder", "is a symbolic link, which make serve does not follow"},
      {"a link to nothing", "is a symbolic link, which make serve does not follow"},
      {"a FIFO", "is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vltest::TempDir tree;
    LayOutRepository(tree);
    const fs::path lock = tree.path() / "out" / "serve" / "lock";
    fs::create_directories(lock.parent_path());
    const fs::path file = tree.path() / "elsewhere.txt", folder = tree.path() / "elsewhere", nothing = tree.path() / "missing";
    vltest::WriteBytes(file.string(), vltest::BytesOf("kept"));
    fs::create_directory(folder);
    const std::string what = c.what;
    if (what == "a folder") fs::create_directory(lock);
    if (what == "a link to a file") fs::create_symlink(file, lock);
    if (what == "a link to a folder") fs::create_directory_symlink(folder, lock);
    if (what == "a link to nothing") fs::create_symlink(nothing, lock);
    if (what == "a FIFO") {
      ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    }

    ServeRun serve(tree, vltest::FreeLocalPort());
    EXPECT_FALSE(serve.Serving());
    EXPECT_EQ(serve.ExitStatus(), 1);
    const std::string terminal = serve.Terminal();
    EXPECT_EQ(terminal, "serve: " + lock.string() + " " + c.said + "; make serve keeps its lock in a regular file of that name, "
                        "which it creates itself: remove what is there and run make serve again\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(nothing))) << "created where the link leads";
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(vltest::TextOf(vltest::ReadBytes(file.string())), "kept");
    EXPECT_FALSE(fs::exists(lock.parent_path() / "running"));
  }
}

}  // namespace
