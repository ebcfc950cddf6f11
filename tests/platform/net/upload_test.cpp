// Multipart uploads to the local HTTP and HTTPS servers.
#include <gtest/gtest.h>

#include "platform/core/strings.h"
#include "platform/net/webprocs.h"
#include "tests/support/web_server_fixture.h"

namespace vl::net {
namespace {

using Upload = vltest::WebServerSuite<>;
using InteropUpload = vltest::WebServerSuite<>;

std::vector<uint8_t> FileBytes() {
  std::vector<uint8_t> bytes(70000);  // several pieces of any sensible send buffer
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((i * 131) ^ (i >> 8));
  bytes[100] = '\r';
  bytes[101] = '\n';
  return bytes;
}

struct Posted {
  bool ok = false;
  int32_t status = -1;
  WideString text;
  WideString user, password;
};

Posted Post(const std::string& url, const std::vector<uint8_t>& file, const TStringList* fields = nullptr,
            const WideString& user = u"", const WideString& password = u"", bool random = true) {
  Posted p;
  TMemoryStream stream(file);
  stream.SetPosition(stream.Size());  // the upload starts from the beginning whatever the position
  p.user = user;
  p.password = password;
  p.text = u"stale";
  p.ok = PostMultipart(W(url), fields, stream, u"photo.jpg", u"upload", ftJPG, p.status, p.text, p.user, p.password, true,
                       u"Velmora-Upload", random, 10);
  return p;
}

TEST_F(Upload, TheServerReceivesTheFileAndFieldsIntact) {
  const std::vector<uint8_t> file = FileBytes();
  const TStringList fields{u"title=Caf\u00E9", u"n=1"};
  for (const char* listener : {"http", "https"}) {
    const Posted p = Post(web().url(listener, "/upload"), file, &fields);
    EXPECT_TRUE(p.ok) << listener;
    EXPECT_EQ(p.status, 200);
    EXPECT_EQ(p.text, u"received " + IntToStr(int64_t(web().UploadedBody().size())) + u" bytes");
    EXPECT_EQ(web().UploadedPart("upload"), file);
    EXPECT_EQ(vltest::TextOf(web().UploadedPart("upload", "filename")), "photo.jpg");
    EXPECT_EQ(vltest::TextOf(web().UploadedPart("upload", "type")), "image/jpeg");
    EXPECT_EQ(vltest::TextOf(web().UploadedPart("title")), "Caf\xC3\xA9");
    EXPECT_EQ(vltest::TextOf(web().UploadedPart("n")), "1");
  }
  const std::vector<std::string> seen = web().Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "http\tPOST\t/upload\t-\tVelmora-Upload");
}

TEST_F(Upload, AFixedBoundaryGivesTheBodyBuiltForIt) {
  const std::vector<uint8_t> file = FileBytes();
  const TStringList fields{u"a=1"};
  EXPECT_TRUE(Post(web().url("http", "/upload"), file, &fields, u"", u"", false).ok);
  TMemoryStream body, stream(file);
  WideString header;
  BuildMultipartBody(body, stream, header, &fields, u"photo.jpg", u"upload", ftJPG, false);
  EXPECT_EQ(web().UploadedBody(), body.Bytes());
}

TEST_F(Upload, ThreeRefusalsEndTheAttempts) {
  const Posted p = Post(web().url("http", "/always401"), {1, 2, 3});
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.status, 401);
  EXPECT_EQ(p.text, u"never");
  EXPECT_EQ(web().Requests().size(), 3u);
  // With credentials each attempt answers the challenge once more; they stay as given.
  web().ForgetRequests();
  const Posted q = Post(web().url("http", "/always401"), {1, 2, 3}, nullptr, u"alice", u"s3cret");
  EXPECT_FALSE(q.ok);
  EXPECT_EQ(q.user, u"alice");
  EXPECT_EQ(q.password, u"s3cret");
  EXPECT_EQ(web().Requests().size(), 6u);
}

TEST_F(Upload, CredentialsFromTheAddressComeFirst) {
  web().Serve("ok.txt", vltest::BytesOf("stored"), "text/plain");
  const std::string url = "http://alice:s3cret@127.0.0.1:" + std::to_string(web().port("http")) + "/protected/ok.txt";
  const Posted p = Post(url, {1}, nullptr, u"mallory", u"guess");
  // The protected path answers its GET page to any method, so the text is that of the file.
  EXPECT_EQ(p.status, 200);
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.text, u"stored");
  EXPECT_EQ(web().Requests().back(), "http\tPOST\t/protected/ok.txt\tBasic YWxpY2U6czNjcmV0\tVelmora-Upload");
}

TEST_F(Upload, EscapedCredentialsInTheAddressAreSentDecoded) {
  const std::string url = "http://us%40er:p%3Ass@127.0.0.1:" + std::to_string(web().port("http")) + "/always401";
  const Posted p = Post(url, {1}, nullptr, u"mallory", u"guess");
  EXPECT_EQ(p.status, 401);
  // Basic of "us@er:p:ss" (coreutils: printf 'us@er:p:ss' | base64).
  EXPECT_EQ(web().Requests().back(), "http\tPOST\t/always401\tBasic dXNAZXI6cDpzcw==\tVelmora-Upload");
}

TEST_F(Upload, AnEndlessAnswerIsReadOnlyAsFarAsItsTextGoes) {
  // No length: the first 2,000 bytes are the text, and nothing more is read.
  const Posted ok = Post(web().url("http", "/endless/200"), {1});
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.status, 200);
  WideString expected;
  for (int i = 0; i < 250; ++i) expected += u"endless ";
  EXPECT_EQ(ok.text, expected);
  const Posted refused = Post(web().url("http", "/endless/500"), {1});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.status, 500);
  EXPECT_EQ(refused.text, expected);
}

TEST_F(Upload, FailuresBeforeAnyAnswer) {
  const Posted ftp = Post("ftp://127.0.0.1/upload", {1});
  EXPECT_FALSE(ftp.ok);
  EXPECT_EQ(ftp.status, 0);
  EXPECT_EQ(ftp.text, u"");
  const Posted tls = Post(web().url("expired", "/upload"), {1});
  EXPECT_FALSE(tls.ok);
  EXPECT_EQ(tls.status, 0);
  EXPECT_EQ(tls.text, u"");
  EXPECT_TRUE(web().Requests().empty());
  // A file name that would break the headers is refused before anything is sent.
  TMemoryStream stream(std::vector<uint8_t>{1});
  int32_t status = 0;
  WideString text, user, password;
  EXPECT_THROW(PostMultipart(W(web().url("http", "/upload")), nullptr, stream, u"a\r\nb.jpg", u"f", ftJPG, status, text,
                             user, password, false, u"", true, 10),
               ENetError);
  EXPECT_TRUE(web().Requests().empty());
}

TEST_F(Upload, ResponseTextFollowsTheContentLength) {
  // Longer than the 2,000 bytes kept when no length is given, within the 51,200 kept otherwise.
  std::vector<uint8_t> page(3000, 'x');
  page[0] = 0xE9;  // not UTF-8: read as Windows-1252
  web().Serve("page.txt", page, "text/plain");
  TMemoryStream stream(std::vector<uint8_t>{1});
  int32_t status = 0;
  WideString text, user, password;
  // The upload goes to the redirecting path first; 303 turns it into a GET of the page.
  const std::string url = web().url("http", "/redirect?code=303&to=/files/page.txt");
  EXPECT_TRUE(PostMultipart(W(url), nullptr, stream, u"f.bin", u"f", ftOther, status, text, user, password, false, u"",
                            true, 10));
  EXPECT_EQ(status, 200);
  EXPECT_EQ(text, u"\u00E9" + WideString(2999, u'x'));
  // Chunked, so no length: the first 2,000 bytes.
  const std::string chunked = web().url("http", "/redirect?code=303&to=/chunked/page.txt");
  EXPECT_TRUE(PostMultipart(W(chunked), nullptr, stream, u"f.bin", u"f", ftOther, status, text, user, password, false,
                            u"", true, 10));
  EXPECT_EQ(text, u"\u00E9" + WideString(1999, u'x'));
}

TEST_F(InteropUpload, OurBodyIsTheOneCurlSendsForTheSameForm) {
  REQUIRE_TOOL("curl");
  const std::vector<uint8_t> file = FileBytes();
  const vltest::TempDir dir;
  vltest::WriteBytes(dir.file("photo.jpg"), file);
  const auto r = vltest::Run("curl -s -F a=1 -F 'title=two words' -F 'say\"hi=x' -F " +
                             vltest::Quote("upload=@" + dir.file("photo.jpg") + ";type=image/jpeg") + " " +
                             vltest::Quote(web().url("http", "/upload")));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string theirs = vltest::TextOf(web().UploadedBody());
  const std::string boundary = theirs.substr(2, theirs.find("\r\n") - 2);

  const TStringList fields{u"a=1", u"title=two words", u"say\"hi=x"};
  ASSERT_TRUE(Post(web().url("http", "/upload"), file, &fields, u"", u"", false).ok);
  std::string ours = vltest::TextOf(web().UploadedBody());
  const std::string fixed = std::string(27, '-') + "a27dd43b872682";
  for (size_t at = ours.find(fixed); at != std::string::npos; at = ours.find(fixed, at + boundary.size()))
    ours.replace(at, fixed.size(), boundary);
  EXPECT_EQ(ours, theirs);
}

}  // namespace
}  // namespace vl::net
