// Fetching addresses from the local HTTP and HTTPS servers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "platform/core/strings.h"
#include "platform/net/webprocs.h"
#include "tests/support/web_server_fixture.h"

namespace vl::net {
namespace {

using Fetch = vltest::WebServerSuite<>;

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 7 + 3);
  return bytes;
}

struct Fetched {
  bool ok = false;
  std::vector<uint8_t> body;
  std::string contentType;
  int32_t status = -1;
  int64_t position = -1;
};

Fetched Get(const std::string& url, const std::string& user = "", const std::string& password = "",
            const std::string& agent = "", int32_t timeout = 10, bool unescape = false) {
  Fetched f;
  TMemoryStream response;
  response.WriteBuffer("stale", 5);
  WideString contentType = u"stale";
  f.ok = FetchURL(W(url), W(user), W(password), W(agent), response, contentType, f.status, timeout, false, kMethodGet,
                  nullptr, unescape);
  f.body = response.Bytes();
  f.contentType = U8(contentType);
  f.position = response.Position();
  return f;
}

// The log lines of requests for a path, whichever listener took them.
std::vector<std::string> RequestsFor(const vltest::LocalWebServer& web, const std::string& path) {
  std::vector<std::string> found;
  for (const std::string& line : web.Requests())
    if (line.find("\t" + path + "\t") != std::string::npos) found.push_back(line);
  return found;
}

TEST_F(Fetch, ReadsABodyWithItsTypeAndStatus) {
  const std::vector<uint8_t> bytes = Pattern(5000);
  web().Serve("blob.bin", bytes, "image/jpeg");
  for (const char* listener : {"http", "https"}) {
    const Fetched f = Get(web().url(listener, "/files/blob.bin"));
    EXPECT_TRUE(f.ok) << listener;
    EXPECT_EQ(f.status, 200);
    EXPECT_EQ(f.contentType, "image/jpeg");
    EXPECT_EQ(f.body, bytes);
    EXPECT_EQ(f.position, 0);
  }
  // Chunked transfer encoding, several chunks.
  const Fetched chunked = Get(web().url("http", "/chunked/blob.bin"));
  EXPECT_TRUE(chunked.ok);
  EXPECT_EQ(chunked.body, bytes);
}

TEST_F(Fetch, AnyStatusButOkIsAFailureWithTheBodyKept) {
  const Fetched f = Get(web().url("http", "/status/404"));
  EXPECT_FALSE(f.ok);
  EXPECT_EQ(f.status, 404);
  EXPECT_EQ(vltest::TextOf(f.body), "<html><body>status 404 page</body></html>");
  EXPECT_EQ(f.contentType, "text/html");
  const Fetched created = Get(web().url("http", "/status/201"));
  EXPECT_FALSE(created.ok);
  EXPECT_EQ(created.status, 201);
}

TEST_F(Fetch, TheSchemeInAnyCaseAndAnAddressWithoutOne) {
  web().Serve("a.bin", {1, 2, 3}, "");
  const std::string port = std::to_string(web().port("http"));
  for (const std::string& url : {"HTTP://127.0.0.1:" + port + "/files/a.bin", "127.0.0.1:" + port + "/files/a.bin"}) {
    const Fetched f = Get(url);
    EXPECT_TRUE(f.ok) << url;
    EXPECT_EQ(f.body, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(f.contentType, "");
  }
  const Fetched https = Get("HtTpS://127.0.0.1:" + std::to_string(web().port("https")) + "/files/a.bin");
  EXPECT_TRUE(https.ok);
  // Other schemes send nothing.
  const Fetched ftp = Get("ftp://127.0.0.1:" + port + "/files/a.bin");
  EXPECT_FALSE(ftp.ok);
  EXPECT_EQ(ftp.status, 0);
  EXPECT_TRUE(ftp.body.empty());
  EXPECT_EQ(web().Requests().size(), 3u);
}

// The one fetch the image reads go through: FetchURL's answer with its cause kept, never an error.
TEST_F(Fetch, FetchAddressKeepsTheAnswerAndTheCause) {
  web().Serve("A b.bin", {4, 5, 6}, "image/gif");
  const TFetched ok = FetchAddress(W(web().url("http", "/files/%41%20b.bin")), {u"", u"", u"", 10, true});
  EXPECT_TRUE(ok.Ok);
  EXPECT_EQ(ok.Status, 200);
  EXPECT_EQ(ok.Body.Bytes(), (std::vector<uint8_t>{4, 5, 6}));
  EXPECT_EQ(ok.ContentType, u"image/gif");
  EXPECT_TRUE(ok.Failure.empty());
  EXPECT_FALSE(ok.Error);

  const TFetched agent = FetchAddress(W(web().url("http", "/headers")), {u"", u"", u"Velmora-Test/2.0", 10, false});
  EXPECT_NE(vltest::TextOf(agent.Body.Bytes()).find("User-Agent: Velmora-Test/2.0\n"), std::string::npos);

  const TFetched missing = FetchAddress(W(web().url("http", "/status/404")), {});
  EXPECT_FALSE(missing.Ok);
  EXPECT_EQ(missing.Status, 404);
  EXPECT_EQ(vltest::TextOf(missing.Body.Bytes()), "<html><body>status 404 page</body></html>");
  EXPECT_FALSE(missing.Error);

  const TFetched ftp = FetchAddress(u"ftp://127.0.0.1/a.bin", {});
  EXPECT_FALSE(ftp.Ok);
  EXPECT_EQ(ftp.Status, 0);
  EXPECT_EQ(ftp.Failure, msg::kNoHttpAddress);
  EXPECT_FALSE(ftp.Error);

  // An error FetchURL raises is kept with its text, for a caller that passes it on.
  web().ForgetRequests();
  const TFetched broken = FetchAddress(W(web().url("http", "/headers")), {u"", u"", u"a\r\nX-Evil: 1", 10, false});
  EXPECT_FALSE(broken.Ok);
  ASSERT_TRUE(broken.Error);
  EXPECT_FALSE(broken.Foreign);
  EXPECT_FALSE(broken.Failure.empty());
  try {
    broken.Rethrow();
    ADD_FAILURE() << "no error passed on";
  } catch (const ENetError& e) {
    EXPECT_EQ(e.Message(), broken.Failure);
  }
  EXPECT_TRUE(web().Requests().empty());
}

TEST_F(Fetch, CertificatesThatDoNotProveTheServerFail) {
  web().Serve("a.bin", {1}, "image/png");
  for (const char* listener : {"wronghost", "expired", "unknownca"}) {
    const Fetched f = Get(web().url(listener, "/files/a.bin"));
    EXPECT_FALSE(f.ok) << listener;
    EXPECT_EQ(f.status, 0) << listener;
    EXPECT_TRUE(f.body.empty()) << listener;
    EXPECT_EQ(f.contentType, "") << listener;
  }
  EXPECT_TRUE(web().Requests().empty());
  // The authority the tests made is trusted only because they said so.
  SetCAFile("");
  const Fetched untrusted = Get(web().url("https", "/files/a.bin"));
  SetCAFile(web().caFile());
  EXPECT_FALSE(untrusted.ok);
  EXPECT_TRUE(Get(web().url("https", "/files/a.bin")).ok);
  // The certificate for 127.0.0.1 and localhost serves both names.
  EXPECT_TRUE(Get(web().url("https", "/files/a.bin", "localhost")).ok);
}

TEST_F(Fetch, RedirectsAreFollowedButNeverFromHttpsToHttp) {
  web().Serve("a.bin", {9, 8}, "image/gif");
  const std::string toHttps = web().url("https", "/files/a.bin");
  const Fetched up = Get(web().url("http", "/redirect?to=" + toHttps + "&code=301"));
  EXPECT_TRUE(up.ok);
  EXPECT_EQ(up.body, (std::vector<uint8_t>{9, 8}));
  EXPECT_EQ(up.contentType, "image/gif");
  // Relative, 307 and 308 too.
  EXPECT_TRUE(Get(web().url("http", "/redirect?to=/files/a.bin&code=307")).ok);
  EXPECT_TRUE(Get(web().url("https", "/redirect?to=/files/a.bin&code=308")).ok);

  web().ForgetRequests();
  const Fetched down = Get(web().url("https", "/redirect?to=" + web().url("http", "/files/a.bin")));
  EXPECT_FALSE(down.ok);
  EXPECT_EQ(down.status, 302);
  EXPECT_TRUE(RequestsFor(web(), "/files/a.bin").empty());
  // Nor to any scheme but http and https.
  EXPECT_FALSE(Get(web().url("http", "/redirect?to=file:///etc/passwd")).ok);
}

TEST_F(Fetch, RedirectsAreBounded) {
  const Fetched f = Get(web().url("http", "/loop"));
  EXPECT_FALSE(f.ok);
  EXPECT_EQ(f.status, 302);
  EXPECT_EQ(RequestsFor(web(), "/loop").size(), size_t(1 + kMaxRedirects));
}

TEST_F(Fetch, BasicCredentialsGoToTheOriginThatAsksForThem) {
  const std::vector<uint8_t> bytes = Pattern(300);
  web().Serve("secret.bin", bytes, "image/bmp");
  const Fetched f = Get(web().url("http", "/protected/secret.bin"), "alice", "s3cret");
  EXPECT_TRUE(f.ok);
  EXPECT_EQ(f.body, bytes);
  // First without credentials; Basic only after the 401 that offers it.
  const std::vector<std::string> seen = RequestsFor(web(), "/protected/secret.bin");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "http\tGET\t/protected/secret.bin\t-\t-");
  EXPECT_EQ(seen[1], "http\tGET\t/protected/secret.bin\tBasic YWxpY2U6czNjcmV0\t-");
  // The same over HTTPS, and after a redirect within the origin.
  EXPECT_TRUE(Get(web().url("https", "/protected/secret.bin"), "alice", "s3cret").ok);
  EXPECT_TRUE(Get(web().url("http", "/redirect?to=/protected/secret.bin"), "alice", "s3cret").ok);

  const Fetched wrong = Get(web().url("http", "/protected/secret.bin"), "alice", "guess");
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(vltest::TextOf(wrong.body), "who are you?");
  const Fetched none = Get(web().url("http", "/protected/secret.bin"));
  EXPECT_EQ(none.status, 401);
}

TEST_F(Fetch, CredentialsNeverReachAnotherHost) {
  web().ForgetRequests();
  // Another host name on the same port, and the same host on another port.
  const std::string elsewhere[] = {web().url("http", "/always401", "localhost"), web().url("https", "/always401")};
  for (const std::string& target : elsewhere) {
    const Fetched f = Get(web().url("http", "/redirect?to=" + target), "alice", "s3cret");
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.status, 401);
  }
  const std::vector<std::string> seen = RequestsFor(web(), "/always401");
  ASSERT_EQ(seen.size(), 2u);
  for (const std::string& line : seen) EXPECT_TRUE(line.ends_with("\t-\t-")) << line;
  // The origin itself does get them once it asks.
  const Fetched own = Get(web().url("http", "/always401"), "alice", "s3cret");
  EXPECT_EQ(own.status, 401);
  EXPECT_EQ(RequestsFor(web(), "/always401").back(), "http\tGET\t/always401\tBasic YWxpY2U6czNjcmV0\t-");
}

TEST_F(Fetch, TheUserAgentIsSentWhenGiven) {
  const Fetched with = Get(web().url("http", "/headers"), "", "", "Velmora-Test/1.0");
  EXPECT_NE(vltest::TextOf(with.body).find("User-Agent: Velmora-Test/1.0\n"), std::string::npos) << vltest::TextOf(with.body);
  const Fetched without = Get(web().url("http", "/headers"));
  EXPECT_EQ(vltest::TextOf(without.body).find("User-Agent"), std::string::npos) << vltest::TextOf(without.body);
  // A line break would start a header of the caller's making: refused before anything is sent.
  web().ForgetRequests();
  EXPECT_THROW(Get(web().url("http", "/headers"), "", "", "a\r\nX-Evil: 1"), ENetError);
  EXPECT_TRUE(web().Requests().empty());
}

TEST_F(Fetch, AServerThatNeverAnswersTimesOut) {
  // Plain HTTP: the request goes out and no answer comes, and the silence ends it. Over TLS the
  // handshake never ends, and the connect time-out ends it. Either is the time-out of 1 s, long
  // before the request's deadline of four of them: the reason says which ended it.
  const struct {
    const char* scheme;
    const char* error;  // empty: libcurl's own text of a connect time-out
  } cases[] = {{"http", msg::kPeerSilent}, {"https", ""}};
  for (const auto& c : cases) {
    HttpRequest request;
    request.URL = std::string(c.scheme) + "://127.0.0.1:" + std::to_string(web().port("silent")) + "/x.jpg";
    request.TimeoutSeconds = 1;
    TMemoryStream body;
    const HttpResponse r = HttpSend(request, body);
    EXPECT_FALSE(r.Complete) << c.scheme;
    EXPECT_EQ(r.Status, 0) << c.scheme;
    if (*c.error) {
      EXPECT_EQ(r.Error, c.error) << c.scheme;
    } else {
      EXPECT_TRUE(LowerCaseA(r.Error).find("timeout") != std::string::npos ||
                  LowerCaseA(r.Error).find("timed out") != std::string::npos)
          << c.scheme << ": " << r.Error;
    }
    // FetchURL reports the same as a failure without a status.
    const Fetched f = Get(request.URL, "", "", "", 1);
    EXPECT_FALSE(f.ok) << c.scheme;
    EXPECT_EQ(f.status, 0) << c.scheme;
  }
}

TEST_F(Fetch, PostsFormFields) {
  TMemoryStream response;
  WideString contentType;
  int32_t status = 0;
  const TStringList fields{u"a=1 2", u"b=x&y=\u00E9", u"c"};
  EXPECT_TRUE(FetchURL(W(web().url("http", "/echo")), u"", u"", u"", response, contentType, status, 10, true,
                       kMethodPostForm, &fields, false));
  EXPECT_EQ(vltest::TextOf(response.Bytes()), "a=1+2&b=x%26y%3d%e9&c=");
  EXPECT_EQ(contentType, u"application/x-www-form-urlencoded");
  // No fields: an empty form.
  EXPECT_TRUE(FetchURL(W(web().url("http", "/echo")), u"", u"", u"", response, contentType, status, 10, true,
                       kMethodPostForm, nullptr, false));
  EXPECT_EQ(response.Size(), 0);
}

TEST_F(Fetch, UnescapingDecodesThePathBeforeItIsSent) {
  web().Serve("A b.bin", {5}, "");
  EXPECT_TRUE(Get(web().url("http", "/files/%41%20b.bin"), "", "", "", 10, true).ok);
  EXPECT_TRUE(Get(web().url("http", "/files/%41%20b.bin")).ok);
  const std::vector<std::string> seen = web().Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "http\tGET\t/files/A%20b.bin\t-\t-");
  EXPECT_EQ(seen[1], "http\tGET\t/files/%41%20b.bin\t-\t-");
}

TEST_F(Fetch, AVeryLongContentTypeReadsAsEmpty) {
  web().Serve("long.bin", {1}, "image/" + std::string(120, 'x'));  // 126 characters
  EXPECT_EQ(Get(web().url("http", "/files/long.bin")).contentType, "image/" + std::string(120, 'x'));
  web().Serve("longer.bin", {1}, "image/" + std::string(121, 'x'));
  const Fetched f = Get(web().url("http", "/files/longer.bin"));
  EXPECT_TRUE(f.ok);
  EXPECT_EQ(f.contentType, "");
}

TEST_F(Fetch, AResponseLargerThanTheCapFailsOrIsCut) {
  const std::vector<uint8_t> bytes = Pattern(5000);
  web().Serve("big.bin", bytes, "");
  for (const char* path : {"/files/big.bin", "/chunked/big.bin"}) {  // with a length, and without
    HttpRequest request;
    request.URL = web().url("http", path);
    request.MaxResponseBytes = 1000;
    TMemoryStream body;
    const HttpResponse refused = HttpSend(request, body);
    EXPECT_FALSE(refused.Complete) << path;
    EXPECT_FALSE(refused.Error.empty()) << path;
    EXPECT_LE(body.Size(), 1000) << path;
    request.TruncateResponse = true;
    const HttpResponse cut = HttpSend(request, body);
    EXPECT_TRUE(cut.Complete) << path;
    EXPECT_EQ(cut.Status, 200);
    EXPECT_EQ(body.Bytes(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1000)) << path;
  }
}

// What the test server's endless bodies hold: "endless " over and over.
std::vector<uint8_t> EndlessHead(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t("endless "[i % 8]);
  return bytes;
}

TEST_F(Fetch, AnAnswerOtherThanOkKeepsTheHeadOfAnEndlessBodyAndStops) {
  for (const char* code : {"404", "500", "401"}) {
    const Fetched f = Get(web().url("http", std::string("/endless/") + code));
    EXPECT_FALSE(f.ok) << code;
    EXPECT_EQ(std::to_string(f.status), code);
    EXPECT_EQ(f.body, EndlessHead(51200)) << code;
  }
}

TEST_F(Fetch, AnEndlessOrTooLongBodyOfOkFailsAndGivesItsMemoryBack) {
  HttpRequest request;
  request.MaxResponseBytes = 4 << 20;
  TMemoryStream body;
  // Without a length: read up to the cap, then given up; its head is kept for an error text.
  request.URL = web().url("http", "/endless/200");
  HttpResponse r = HttpSend(request, body);
  EXPECT_FALSE(r.Complete);
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Error, msg::kResponseTooLarge);
  EXPECT_EQ(body.Bytes(), EndlessHead(51200));
  EXPECT_LE(body.Bytes().capacity(), size_t(kMaxOtherBodyBytes));
  // A length past the cap is refused before any of the body is kept.
  request.URL = web().url("http", "/endless/200?length=100000000000");
  r = HttpSend(request, body);
  EXPECT_FALSE(r.Complete);
  EXPECT_EQ(r.Error, msg::kResponseTooLarge);
  EXPECT_EQ(r.ContentLength, 100000000000);
  EXPECT_EQ(body.Size(), 0);
}

TEST_F(Fetch, ASilentPeerAndOneThatTricklesAreCutOff) {
  const struct {
    const char* path;
    const char* error;
    std::string body;  // empty: some bytes, however many arrived
  } cases[] = {
      // 1,000 bytes of 2,000, then nothing: the time-out counts from the last byte.
      {"/stall?bytes=1000", msg::kPeerSilent, std::string(1000, 's')},
      // Two bytes every 0.3 s: never silent for the 1 s time-out, never done either.
      {"/drip?every=0.3", msg::kDeadlinePassed, ""},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.URL = web().url("http", c.path);
    request.TimeoutSeconds = 1;
    TMemoryStream body;
    const HttpResponse r = HttpSend(request, body);
    EXPECT_FALSE(r.Complete) << c.path;
    EXPECT_EQ(r.Status, 200) << c.path;
    EXPECT_EQ(r.Error, c.error) << c.path;
    if (!c.body.empty()) {
      EXPECT_EQ(vltest::TextOf(body.Bytes()), c.body);
    }
    EXPECT_FALSE(body.Bytes().empty()) << c.path;
  }
  // A deadline the caller sets is kept, also when it has passed before the request starts.
  HttpRequest request;
  request.URL = web().url("http", "/drip?every=0.3");
  request.Deadline = Clock::now();
  TMemoryStream body;
  EXPECT_EQ(HttpSend(request, body).Error, msg::kDeadlinePassed);
}

TEST(RequestDeadline, IsFourTimeOutsOfTheDefaultWhenNoneIsGiven) {
  EXPECT_EQ(RequestDeadline(30).count(), 120);
  EXPECT_EQ(RequestDeadline(1).count(), 4);
  EXPECT_EQ(RequestDeadline(0).count(), 120);
  EXPECT_EQ(RequestDeadline(-5).count(), 120);
  // The largest setting does not overflow.
  EXPECT_EQ(RequestDeadline(INT32_MAX).count(), int64_t(INT32_MAX) * 4);
}

// The failure text a script may be shown: the user information of every address it quotes goes.
TEST(FailureText, LeavesOutTheCredentialsOfTheAddressesItQuotes) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"Could not resolve host: example.invalid", "Could not resolve host: example.invalid"},
      {"bad http://alice:s3cret@example.com/a.jpg here", "bad http://example.com/a.jpg here"},
      {"https://alice@example.com:8443?q=1", "https://example.com:8443?q=1"},
      {"'http://a:b@c@host/x' and http://u:p@other", "'http://host/x' and http://other"},
      {"mail user@example.com, no address", "mail user@example.com, no address"},
      {"http://host/a@b", "http://host/a@b"},  // an "@" in the path is no user information
      {"http://", "http://"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutCredentials(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace vl::net
