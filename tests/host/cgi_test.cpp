// velmora-host as a CGI program under a real web server (lighttpd on 127.0.0.1), fetched with
// curl.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/host/host_fixture.h"

namespace {

using vltest::HostFixture;

// A port nobody listens on right now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

std::string FindLighttpd() {
  for (const char* p : {"/usr/sbin/lighttpd", "/usr/bin/lighttpd"})
    if (::access(p, X_OK) == 0) return p;
  return {};
}

// lighttpd serving `www` with every .js file run by velmora-host; stopped with the object.
class WebServer {
 public:
  WebServer(const HostFixture& fx, const std::string& lighttpd) {
    const auto& dir = fx.dir();
    std::filesystem::create_directories(dir.file("www/sub"));
    // The server hands CGI programs a clean environment: the wrapper supplies the registry.
    const std::string wrapper = dir.file("velmora-cgi.sh");
    const std::string host = vltest::OurProgram("host/velmora-host");
    const std::string text = "#!/bin/sh\nexport VELMORA_REGISTRY=" + vltest::Quote(fx.registry()) + "\nexec " + host + " \"$@\"\n";
    vltest::WriteBytes(wrapper, std::vector<uint8_t>(text.begin(), text.end()));
    ::chmod(wrapper.c_str(), 0755);
    port_ = FreePort();
    const std::string conf = "server.document-root = \"" + dir.file("www") + "\"\n" +
                             "server.bind = \"127.0.0.1\"\nserver.port = " + std::to_string(port_) + "\n" +
                             "server.modules = (\"mod_cgi\")\n" + "cgi.assign = (\".js\" => \"" + wrapper + "\")\n" +
                             "server.errorlog = \"" + dir.file("error.log") + "\"\n";
    const std::string confPath = dir.file("lighttpd.conf");
    vltest::WriteBytes(confPath, std::vector<uint8_t>(conf.begin(), conf.end()));
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl(lighttpd.c_str(), lighttpd.c_str(), "-D", "-f", confPath.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Waits (boundedly) until the server listens.
    for (int i = 0; i < 200 && !Accepts(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~WebServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool listening() const { return pid_ > 0 && Accepts(port_); }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

TEST(InteropCgi, ScriptAnswersThroughAWebServer) {
  REQUIRE_TOOL("curl");
  const std::string lighttpd = FindLighttpd();
  if (lighttpd.empty()) {
    if (vltest::InCI()) FAIL() << "required tool missing: lighttpd";
    GTEST_SKIP() << "tool not installed: lighttpd";
  }
  HostFixture fx;
  ASSERT_EQ(fx.Register().status, 0);
  WebServer web(fx, lighttpd);
  ASSERT_TRUE(web.listening());
  const std::string www = fx.dir().file("www");
  const std::string page = "Response.ContentType = 'text/plain';\n"
                           "Response.AddHeader('X-Velmora', 'yes');\n"
                           "var m = Server.CreateObject('" + vltest::ProgId() + "');\n"
                           "Response.Write('quality=' + m.JpegQuality + '\\n');\n"
                           "Response.Write('path=' + Server.MapPath('img/a.jpg') + '\\n');\n"
                           "Response.BinaryWrite(new Uint8Array([0x41, 0x42]));\n";
  vltest::WriteBytes(www + "/sub/page.js", std::vector<uint8_t>(page.begin(), page.end()));
  const std::string failing = "var m = Server.CreateObject('" + vltest::ProgId() + "');\nm.TransparentArray(999);\n";
  vltest::WriteBytes(www + "/fail.js", std::vector<uint8_t>(failing.begin(), failing.end()));

  const auto ok = vltest::Run("curl -s -i " + vltest::Quote(web.url("/sub/page.js")), false);
  ASSERT_EQ(ok.status, 0);
  EXPECT_EQ(ok.output.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << ok.output;
  EXPECT_NE(ok.output.find("\r\nContent-Type: text/plain\r\n"), std::string::npos) << ok.output;
  EXPECT_NE(ok.output.find("\r\nX-Velmora: yes\r\n"), std::string::npos) << ok.output;
  const std::string body = "quality=90\npath=" + www + "/sub/img/a.jpg\nAB";
  EXPECT_EQ(ok.output.substr(ok.output.find("\r\n\r\n") + 4), body);

  // An image streamed into the response by the object itself.
  REQUIRE_TOOL("identify");
  const std::vector<uint8_t> bmp = vltest::WriteSampleBmp(www + "/in.bmp");
  const std::string image = "var m = Server.CreateObject('" + vltest::ProgId() + "');\n"
                            "m.ReadFile(Server.MapPath('in.bmp'));\n"
                            "Response.ContentType = 'image/bmp';\n"
                            "m.StreamToBrowser('bmp');\n";
  vltest::WriteBytes(www + "/image.js", std::vector<uint8_t>(image.begin(), image.end()));
  const std::string fetched = fx.dir().file("fetched.bmp");
  const auto got = vltest::Run("curl -s -D " + vltest::Quote(fx.dir().file("headers.txt")) + " -o " +
                                   vltest::Quote(fetched) + " " + vltest::Quote(web.url("/image.js")),
                               false);
  ASSERT_EQ(got.status, 0);
  const auto headers = vltest::ReadBytes(fx.dir().file("headers.txt"));
  const std::string headerText(headers.begin(), headers.end());
  EXPECT_EQ(headerText.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << headerText;
  EXPECT_NE(headerText.find("Content-Length: " + std::to_string(bmp.size()) + "\r\n"), std::string::npos) << headerText;
  EXPECT_NE(headerText.find("Content-Type: image/bmp\r\n"), std::string::npos) << headerText;
  // The bytes BMPData gives for the image, which are those of the file it was read from.
  EXPECT_EQ(vltest::ReadBytes(fetched), bmp);
  const auto identified = vltest::Run("identify " + vltest::Quote(fetched));
  EXPECT_NE(identified.output.find(" BMP3 3x2 "), std::string::npos) << identified.output;

  // A failure answers 500 without showing the error text to the client; the text goes to the
  // server's error log.
  const auto bad = vltest::Run("curl -s -i " + vltest::Quote(web.url("/fail.js")), false);
  EXPECT_EQ(bad.output.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u) << bad.output;
  EXPECT_EQ(bad.output.find("Index out of range"), std::string::npos);
}

}  // namespace
