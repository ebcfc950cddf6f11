// ReadURL: images from the local HTTP and HTTPS servers into the Manage object.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "platform/core/strings.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/net/webprocs.h"
#include "server/messages.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"
#include "tests/support/web_server_fixture.h"

namespace vl::server {
namespace {

using com::Variant;
using ReadURLMember = vltest::WebServerSuite<vltest::ManageFixture>;

// examples/sample-photo.jpg: a 640 x 480 JPEG.
std::vector<uint8_t> Photo() { return vltest::ReadBytes(std::string(VELMORA_SOURCE_DIR) + "/examples/sample-photo.jpg"); }

TEST_F(ReadURLMember, ReadsAnImageTypedByItsContentType) {
  web().Serve("show.php", Photo(), "image/jpeg");
  put(u"IgnoreInputFileType", Variant::Bool(false));
  for (const char* listener : {"http", "https"}) {
    const auto r = call(u"ReadURL", {Variant::String(W(" " + web().url(listener, "/files/show.php") + " "))});
    ASSERT_EQ(r.hr, com::S_OK) << listener << ": " << U8(r.description);
    EXPECT_EQ(vltest::Text(get(u"Width").value), u"640");
    EXPECT_EQ(vltest::Text(get(u"Height").value), u"480");
    EXPECT_EQ(vltest::Text(get(u"OriginalImageType").value), u"2");
    EXPECT_EQ(vltest::Text(get(u"FileSize").value), W(std::to_string(Photo().size())));
  }
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnCode").value), u"0");
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnText").value), u"");
}

TEST_F(ReadURLMember, TheAddressExtensionWinsAndParametersMatchNoContentType) {
  const std::vector<uint8_t> photo = Photo();
  web().Serve("param.php", photo, "image/jpeg; charset=binary");
  web().Serve("photo.jpg", photo, "text/plain");
  web().Serve("photo.bmp", photo, "image/jpeg");
  put(u"IgnoreInputFileType", Variant::Bool(false));
  const struct {
    const char* path;
    bool ignore;
    const char16_t* error;  // nullptr: read
  } cases[] = {
      {"/files/param.php", false, msg::kInvalidFileType},
      {"/files/photo.jpg", false, nullptr},
      {"/files/photo.bmp", false, msg::kInvalidFileType},
      {"/files/param.php", true, nullptr},
      {"/files/photo.bmp", true, nullptr},
  };
  for (const auto& c : cases) {
    put(u"IgnoreInputFileType", Variant::Bool(c.ignore));
    const auto r = call(u"ReadURL", {Variant::String(W(web().url("http", c.path)))});
    if (c.error) {
      EXPECT_EQ(r.hr, com::DISP_E_EXCEPTION) << c.path;
      EXPECT_EQ(r.scode, com::E_UNEXPECTED) << c.path;
      EXPECT_EQ(r.description, c.error) << c.path;
      EXPECT_EQ(vltest::Text(get(u"Width").value), u"0") << c.path;
    } else {
      EXPECT_EQ(r.hr, com::S_OK) << c.path << ": " << U8(r.description);
      EXPECT_EQ(vltest::Text(get(u"Width").value), u"640") << c.path;
    }
    // A response of 200 leaves the return code and text alone.
    EXPECT_EQ(vltest::Text(get(u"HTTPReturnCode").value), u"0");
  }
}

// A JPEG whose arithmetic-coded scans cost more than their data pays for is refused as from any
// other road; the most such scans the data pays for read.
TEST_F(ReadURLMember, ArithmeticScansPastTheirDataAreRefused) {
  const auto fixture = [](const char* name) { return vltest::ReadBytes(vltest::DataPath(std::string("jpeg/malformed/") + name)); };
  web().Serve("again.jpg", fixture("arithmetic-first-passes-again.jpg"), "image/jpeg");
  web().Serve("bound.jpg", fixture("arithmetic-first-passes-at-the-bound.jpg"), "image/jpeg");
  const auto again = call(u"ReadURL", {Variant::String(W(web().url("http", "/files/again.jpg")))});
  EXPECT_EQ(again.description, vl::msg::kJpegDataTooShort);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"0");
  ASSERT_EQ(call(u"ReadURL", {Variant::String(W(web().url("http", "/files/bound.jpg")))}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"512");
}

TEST_F(ReadURLMember, AFailedRequestSetsTheReturnCodeAndTextAndKeepsTheImage) {
  web().Serve("a.jpg", Photo(), "image/jpeg");
  ASSERT_EQ(call(u"ReadURL", {Variant::String(W(web().url("http", "/files/a.jpg")))}).hr, com::S_OK);

  const auto missing = call(u"ReadURL", {Variant::String(W(web().url("http", "/status/404")))});
  EXPECT_EQ(missing.hr, com::DISP_E_EXCEPTION);
  EXPECT_EQ(missing.scode, com::E_UNEXPECTED);
  EXPECT_EQ(missing.description, msg::kReadURLFailed);
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnCode").value), u"404");
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnText").value), u"<html><body>status 404 page</body></html>");
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"640");

  // A later success reports the last failure still.
  ASSERT_EQ(call(u"ReadURL", {Variant::String(W(web().url("http", "/files/a.jpg")))}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnCode").value), u"404");
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnText").value), u"<html><body>status 404 page</body></html>");

  EXPECT_EQ(vltest::Text(get(u"Width").value), u"640");
}

// A port on 127.0.0.1 that refuses connections: bound, and never listening, while the object lives.
class RefusingPort {
 public:
  RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      return;
    port_ = ntohs(a.sin_port);
  }
  ~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// No response at all: the message and code say only that, and the return text says why, in the
// HTTP library's words (which differ between its versions: the cases look for what any of them
// names). The user name and password stay out of it.
TEST_F(ReadURLMember, WithoutAnAnswerTheReturnTextSaysWhy) {
  web().Serve("a.jpg", Photo(), "image/jpeg");
  ASSERT_EQ(call(u"ReadURL", {Variant::String(W(web().url("http", "/files/a.jpg")))}).hr, com::S_OK);
  put(u"URLUsername", Variant::String(u"alice"));
  put(u"URLPassword", Variant::String(u"s3cret"));
  const RefusingPort closed;
  ASSERT_NE(closed.port(), 0);
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed.port()) + "/a.jpg";
  const struct {
    std::string url;
    std::u16string cause;  // found in the text, in any case
  } cases[] = {
      {refused, W("127.0.0.1 port " + std::to_string(closed.port()))},
      {"http://no-such-host.invalid/a.jpg", u"no-such-host.invalid"},
      {"http://alice:s3cret@no-such-host.invalid/a.jpg", u"no-such-host.invalid"},
      {web().url("unknownca", "/files/a.jpg"), u"certificate"},
      {web().url("expired", "/files/a.jpg"), u"certificate"},
      {"ftp://127.0.0.1/a.jpg", net::msg::kNoHttpAddress},
  };
  std::vector<WideString> texts;
  for (const auto& c : cases) {
    const auto r = call(u"ReadURL", {Variant::String(W(c.url))});
    EXPECT_EQ(r.description, msg::kReadURLFailed) << c.url;
    EXPECT_EQ(r.scode, com::E_UNEXPECTED) << c.url;
    EXPECT_EQ(vltest::Text(get(u"HTTPReturnCode").value), u"0") << c.url;
    const WideString text = vltest::Text(get(u"HTTPReturnText").value);
    EXPECT_NE(LowerCase(text).find(LowerCase(c.cause)), WideString::npos) << c.url << ": " << U8(text);
    EXPECT_EQ(text.find(u"s3cret"), WideString::npos) << c.url << ": " << U8(text);
    EXPECT_EQ(text.find(u"alice"), WideString::npos) << c.url << ": " << U8(text);
    texts.push_back(text);
  }
  // A refused connection, an unknown host and a certificate that proves nothing, each its own.
  EXPECT_NE(texts[0], texts[1]);
  EXPECT_NE(texts[1], texts[3]);
  EXPECT_NE(texts[0], texts[3]);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"640");
}

TEST_F(ReadURLMember, SendsTheSettingsCredentialsAndUserAgent) {
  web().Serve("p.jpg", Photo(), "image/jpeg");
  put(u"URLUsername", Variant::String(u"alice"));
  put(u"URLPassword", Variant::String(u"s3cret"));
  put(u"HTTPUserAgent", Variant::String(u"VelmoraTest/2"));
  const auto r = call(u"ReadURL", {Variant::String(W(web().url("https", "/protected/p.jpg")))});
  ASSERT_EQ(r.hr, com::S_OK) << U8(r.description);
  EXPECT_EQ(web().Requests().back(), "https\tGET\t/protected/p.jpg\tBasic YWxpY2U6czNjcmV0\tVelmoraTest/2");
  // The credentials inside an address are not used.
  put(u"URLPassword", Variant::String(u"wrong"));
  const std::string inside = "https://alice:s3cret@127.0.0.1:" + std::to_string(web().port("https")) + "/protected/p.jpg";
  EXPECT_EQ(call(u"ReadURL", {Variant::String(W(inside))}).description, msg::kReadURLFailed);
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnCode").value), u"401");
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnText").value), u"who are you?");
}

TEST_F(ReadURLMember, UnescapingAndTheTimeOutComeFromTheSettings) {
  web().Serve("A.jpg", Photo(), "image/jpeg");
  put(u"HTTPUnescapeURL", Variant::Bool(true));
  ASSERT_EQ(call(u"ReadURL", {Variant::String(W(web().url("http", "/files/%41.jpg")))}).hr, com::S_OK);
  EXPECT_EQ(web().Requests().back(), "http\tGET\t/files/A.jpg\t-\t-");

  // A server that answers after 3 s of silence: too late for a time-out of 1 s, in time for one
  // of 10 s.
  put(u"HTTPTimeout", Variant::Int32(1));
  const WideString late = W(web().url("http", "/late/A.jpg?after=3"));
  EXPECT_EQ(call(u"ReadURL", {Variant::String(late)}).description, msg::kReadURLFailed);
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnCode").value), u"0");
  EXPECT_EQ(call(u"ReadURL", {Variant::String(W(web().url("silent", "/x.jpg")))}).description, msg::kReadURLFailed);
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnCode").value), u"0");
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnText").value), W(net::msg::kPeerSilent));
  put(u"HTTPTimeout", Variant::Int32(10));
  const auto inTime = call(u"ReadURL", {Variant::String(late)});
  EXPECT_EQ(inTime.hr, com::S_OK) << U8(inTime.description);
}

TEST_F(ReadURLMember, AnEndlessErrorPageKeepsItsHeadAsTextAndATricklingPeerIsCutOff) {
  web().Serve("a.jpg", Photo(), "image/jpeg");
  ASSERT_EQ(call(u"ReadURL", {Variant::String(W(web().url("http", "/files/a.jpg")))}).hr, com::S_OK);
  // An error page that never ends: its first 51,200 bytes are the text.
  EXPECT_EQ(call(u"ReadURL", {Variant::String(W(web().url("http", "/endless/503")))}).description, msg::kReadURLFailed);
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnCode").value), u"503");
  WideString head;
  for (int i = 0; i < 51200 / 8; ++i) head += u"endless ";
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnText").value), head);
  // Two bytes every 0.3 s never fall silent for a 1 s time-out: the request's deadline ends it.
  put(u"HTTPTimeout", Variant::Int32(1));
  EXPECT_EQ(call(u"ReadURL", {Variant::String(W(web().url("http", "/drip?every=0.3")))}).description,
            msg::kReadURLFailed);
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnCode").value), u"200");
  EXPECT_EQ(vltest::Text(get(u"HTTPReturnText").value).substr(0, 4), u"....");
  // The object is as it was, and reads again.
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"640");
  put(u"HTTPTimeout", Variant::Int32(10));
  EXPECT_EQ(call(u"ReadURL", {Variant::String(W(web().url("http", "/files/a.jpg")))}).hr, com::S_OK);
}

}  // namespace
}  // namespace vl::server
