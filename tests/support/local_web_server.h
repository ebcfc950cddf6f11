// HTTP and HTTPS servers on 127.0.0.1 for one test program (tests/support/http_test_server.py):
// a certificate authority and certificates made with openssl at start, files served from a
// folder, every request logged, uploads kept. Needs python3 and openssl: REQUIRE_WEB_SERVER skips
// a test without them, and fails it under CI=true.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/testing.h"

namespace vltest {

class LocalWebServer {
 public:
  // Starts the servers; started() tells whether they came up.
  LocalWebServer();
  ~LocalWebServer();
  LocalWebServer(const LocalWebServer&) = delete;
  LocalWebServer& operator=(const LocalWebServer&) = delete;

  bool started() const { return !ports_.empty(); }
  // Why not, when not started.
  const std::string& problem() const { return problem_; }

  // The address of a path on a listener: "http", "https" (a certificate for 127.0.0.1 and
  // localhost), "wronghost" (one for another name), "expired", "unknownca" (from an authority
  // the client does not know) or "silent" (accepts and never answers).
  std::string url(const std::string& listener, const std::string& path, const std::string& host = "127.0.0.1") const;
  int port(const std::string& listener) const { return ports_.at(listener); }
  // The authority that signed the certificates of https, wronghost and expired.
  std::string caFile() const { return dir_.file("ca.pem"); }

  // Puts a file into the served folder, with the Content-Type it is served with (none when
  // empty).
  void Serve(const std::string& name, const std::vector<uint8_t>& bytes, const std::string& contentType) const;
  // The request log: listener, method, path, Authorization, User-Agent ("-" when absent), a
  // line each, tab-separated. ForgetRequests empties it.
  std::vector<std::string> Requests() const;
  void ForgetRequests() const;
  // What the last upload brought: the raw body, and a part's payload, file name and type.
  std::vector<uint8_t> UploadedBody() const;
  std::vector<uint8_t> UploadedPart(const std::string& name, const std::string& what = "") const;

 private:
  std::string LastUpload() const;

  TempDir dir_;
  pid_t pid_ = -1;
  int input_ = -1;
  std::map<std::string, int> ports_;
  std::string problem_;
};

}  // namespace vltest

#define REQUIRE_WEB_SERVER(server)                                                         \
  do {                                                                                     \
    if (!(server).started()) {                                                             \
      if (::vltest::InCI()) FAIL() << "local web server missing: " << (server).problem();   \
      GTEST_SKIP() << "local web server not available: " << (server).problem();            \
    }                                                                                      \
  } while (0)
