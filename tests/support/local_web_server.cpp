/*
 * Runs the test web-server script under python3, with its input and output on pipes, and waits up
 * to a minute for a first line "ready" followed by listener=port words, which become the ports. A
 * failure at any step leaves ports_ empty and puts a reason in problem_. The write end of the
 * input pipe stays open for the server's life, and the destructor closes it, then sends SIGTERM
 * and waits. The other methods work on files in the temporary folder the script serves from:
 * served files with optional .ct sidecars, the request log, and numbered uploads.
 */
#include "tests/support/local_web_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace vltest {

namespace {

// The first line the server prints, or empty when none comes within the time.
std::string ReadFirstLine(int fd, int timeoutMs) {
  std::string line;
  pollfd p{fd, POLLIN, 0};
  while (line.find('\n') == std::string::npos) {
    // The timeout applies to each wait, so a server that sends its line in pieces can take longer
    // in all; a timeout, a poll error or end of input gives the empty string.
    if (::poll(&p, 1, timeoutMs) <= 0) return {};
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return {};
    line.append(buf, size_t(n));
  }
  return line.substr(0, line.find('\n'));
}

}  // namespace

LocalWebServer::LocalWebServer() {
  if (!HaveTool("python3") || !HaveTool("openssl")) {
    problem_ = "python3 and openssl are needed";
    return;
  }
  // Requests to our own servers never go through a proxy the environment may name.
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    problem_ = "no pipes";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets duplicates at descriptors 0 and 1, which lose close-on-exec, while the pipe
  // ends opened with O_CLOEXEC close in the child.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const std::string script = std::string(VELMORA_SOURCE_DIR) + "/tests/support/http_test_server.py";
  const std::string root = dir_.path().string();
  char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()), const_cast<char*>(root.c_str()),
                  nullptr};
  const int spawned = ::posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // Only the parent holds this write end, so closing it gives the server end of input.
  input_ = in[1];
  if (spawned != 0) {
    pid_ = -1;
    ::close(out[0]);
    problem_ = "python3 did not start";
    return;
  }
  const std::string ready = ReadFirstLine(out[0], 60000);
  ::close(out[0]);
  std::istringstream words(ready);
  std::string word;
  if (!(words >> word) || word != "ready") {
    problem_ = "the server did not come up (are openssl and python3's ssl module there?)";
    return;
  }
  while (words >> word) {
    const size_t eq = word.find('=');
    // Each word is "name=port", e.g. "https=8443" stores 8443 under "https".
    ports_[word.substr(0, eq)] = std::stoi(word.substr(eq + 1));
  }
}

LocalWebServer::~LocalWebServer() {
  if (input_ >= 0) ::close(input_);  // the server ends when its input closes
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string LocalWebServer::url(const std::string& listener, const std::string& path, const std::string& host) const {
  // Only "http" and "silent" use plain http.
  const std::string scheme = listener == "http" || listener == "silent" ? "http" : "https";
  return scheme + "://" + host + ":" + std::to_string(port(listener)) + path;
}

void LocalWebServer::Serve(const std::string& name, const std::vector<uint8_t>& bytes,
                           const std::string& contentType) const {
  const std::string path = dir_.file("www/" + name);
  WriteBytes(path, bytes);
  std::error_code ec;
  // Removing an older .ct first means a file served again with no type gets none.
  std::filesystem::remove(path + ".ct", ec);
  if (!contentType.empty()) WriteBytes(path + ".ct", BytesOf(contentType));
}

std::vector<std::string> LocalWebServer::Requests() const {
  const std::vector<uint8_t> bytes = ReadBytes(dir_.file("requests.log"));
  std::vector<std::string> lines;
  std::istringstream text(std::string(bytes.begin(), bytes.end()));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

void LocalWebServer::ForgetRequests() const {
  std::error_code ec;
  std::filesystem::remove(dir_.file("requests.log"), ec);
}

std::string LocalWebServer::LastUpload() const {
  int last = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.file("uploads"), ec)) {
    const std::string name = entry.path().filename().string();
    // stoi reads the leading digits, so "12.body" gives 12; with no bodies, last stays 0 and the
    // path is "uploads/0".
    if (name.ends_with(".body")) last = std::max(last, std::stoi(name));
  }
  return dir_.file("uploads/" + std::to_string(last));
}

std::vector<uint8_t> LocalWebServer::UploadedBody() const { return ReadBytes(LastUpload() + ".body"); }

std::vector<uint8_t> LocalWebServer::UploadedPart(const std::string& name, const std::string& what) const {
  return ReadBytes(LastUpload() + ".part." + name + (what.empty() ? "" : "." + what));
}

}  // namespace vltest
