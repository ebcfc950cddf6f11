// The pages of examples/web in a folder of a test's own, as `make serve` serves them, and what a
// client fetching one of them gets back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/host_fixture.h"

namespace vltest {

// The site: the pages of examples/web for the object of this build's library, and in images/ the
// samples named, not whatever a user has put into examples/web/images. Returns its folder.
inline std::string CopyExampleSite(const HostFixture& fx, const std::vector<std::string>& samples) {
  const std::string www = fx.dir().file("www");
  std::filesystem::create_directories(www + "/images");
  for (const char* page : {"gallery.js", "caption.js"})
    WriteBytes(www + "/" + page, BytesOf(ExampleScript(std::string("web/") + page)));
  std::filesystem::copy_file(std::string(VELMORA_SOURCE_DIR) + "/examples/web/index.html", www + "/index.html");
  for (const std::string& sample : samples) WriteBytes(www + "/images/" + sample, ExampleBytes(sample));
  return www;
}

// The status, the content type, the body and the header lines of a GET.
struct Fetched {
  std::string status;
  std::string type;
  std::string body;
  std::string headers;
  // The value of a header ("" when absent).
  std::string header(const std::string& name) const {
    const std::string key = "\r\n" + name + ": ";
    const size_t at = headers.find(key);
    if (at == std::string::npos) return "";
    const size_t start = at + key.size();
    return headers.substr(start, headers.find("\r\n", start) - start);
  }
};

// A GET with curl, past any proxy, given at most 30 seconds.
inline Fetched Fetch(const HostFixture& fx, const std::string& url) {
  const std::string body = fx.dir().file("fetched"), headers = fx.dir().file("fetched-headers");
  const auto r = Run("curl -s --noproxy '*' --max-time 30 -o " + Quote(body) + " -D " + Quote(headers) +
                         " -w '%{http_code} %{content_type}' " + Quote(url),
                     false);
  const size_t blank = r.output.find(' ');
  return {r.output.substr(0, blank), blank == std::string::npos ? "" : r.output.substr(blank + 1),
          TextOf(ReadBytes(body)), TextOf(ReadBytes(headers))};
}

}  // namespace vltest
