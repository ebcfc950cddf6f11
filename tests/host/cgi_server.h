// lighttpd on 127.0.0.1 serving a folder in which every .js file runs through velmora-host of
// this build as a CGI program, as a web server runs a page's scripts.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/host/host_fixture.h"

namespace vltest {

// A port nobody listens on right now.
inline int FreeLocalPort() {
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

inline bool LocalPortAccepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// The first of the paths that can be run, or empty.
inline std::string FindProgram(std::initializer_list<const char*> paths) {
  for (const char* p : paths)
    if (::access(p, X_OK) == 0) return p;
  return {};
}

// Started by the constructor, stopped with the object; the registry is the fixture's. What the
// scripts write to standard error goes to breakage.log in the fixture's folder.
class CgiServer {
 public:
  CgiServer(const HostFixture& fx, const std::string& lighttpd, const std::string& documentRoot) {
    const auto& dir = fx.dir();
    // The server hands CGI programs a clean environment: the wrapper supplies the registry.
    const std::string wrapper = dir.file("velmora-cgi.sh");
    const std::string host = OurProgram("host/velmora-host");
    WriteBytes(wrapper, BytesOf("#!/bin/sh\nexport VELMORA_REGISTRY=" + Quote(fx.registry()) + "\nexec " + host + " \"$@\"\n"));
    ::chmod(wrapper.c_str(), 0755);
    const std::string confPath = dir.file("lighttpd.conf");
    // Another program can take the free port before the server binds it; the server then exits at
    // once and starts again on another port.
    for (int attempt = 0; attempt < 3 && !listening(); ++attempt) {
      port_ = FreeLocalPort();
      const std::string conf = "server.document-root = \"" + documentRoot + "\"\n" +
                               "server.bind = \"127.0.0.1\"\nserver.port = " + std::to_string(port_) + "\n" +
                               "server.modules = (\"mod_cgi\")\n" + "cgi.assign = (\".js\" => \"" + wrapper + "\")\n" +
                               "server.errorlog = \"" + dir.file("error.log") + "\"\n" +
                               "server.breakagelog = \"" + dir.file("breakage.log") + "\"\n";
      WriteBytes(confPath, BytesOf(conf));
      pid_ = ::fork();
      if (pid_ == 0) {
        ::execl(lighttpd.c_str(), lighttpd.c_str(), "-D", "-f", confPath.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      // Waits (boundedly) until the server listens or has given up.
      for (int i = 0; i < 200 && !LocalPortAccepts(port_); ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!listening()) Stop();
    }
  }
  ~CgiServer() { Stop(); }
  CgiServer(const CgiServer&) = delete;
  CgiServer& operator=(const CgiServer&) = delete;

  bool listening() const { return pid_ > 0 && LocalPortAccepts(port_); }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

inline std::string FindLighttpd() { return FindProgram({"/usr/sbin/lighttpd", "/usr/bin/lighttpd"}); }

}  // namespace vltest

// Skips a test without the program, and fails it under CI=true.
#define REQUIRE_PROGRAM(path, name)                                           \
  do {                                                                        \
    if ((path).empty()) {                                                     \
      if (::vltest::InCI()) FAIL() << "required tool missing: " << (name);    \
      GTEST_SKIP() << "tool not installed: " << (name);                       \
    }                                                                         \
  } while (0)
