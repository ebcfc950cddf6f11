#include "platform/net/url.h"

#include <gtest/gtest.h>

#include "platform/core/strings.h"

namespace vl::net {
namespace {

struct SplitCase {
  const char16_t* url;
  bool unescape;
  const char16_t* scheme;
  const char16_t* host;
  int32_t port;
  const char16_t* user;
  const char16_t* password;
  const char16_t* path;
  const char16_t* extra;
};

class SplitURLCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitURLCases, GivesEachPart) {
  const SplitCase& c = GetParam();
  TURLParts p;
  ASSERT_TRUE(SplitURL(c.url, c.unescape, p)) << U8(c.url);
  EXPECT_EQ(p.Scheme, c.scheme);
  EXPECT_EQ(p.Host, c.host);
  EXPECT_EQ(p.Port, c.port);
  EXPECT_EQ(p.UserName, c.user);
  EXPECT_EQ(p.Password, c.password);
  EXPECT_EQ(p.URLPath, c.path);
  EXPECT_EQ(p.ExtraInfo, c.extra);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SplitURLCases,
    ::testing::Values(
        SplitCase{u"http://www.example.com/images/photo.jpg?x=1#top", false, u"http", u"www.example.com", 80, u"", u"",
                  u"/images/photo.jpg", u"?x=1#top"},
        // No "://": taken as http.
        SplitCase{u"example.com/a.png", false, u"http", u"example.com", 80, u"", u"", u"/a.png", u""},
        SplitCase{u"127.0.0.1:8080/x.jpg", false, u"http", u"127.0.0.1", 8080, u"", u"", u"/x.jpg", u""},
        SplitCase{u"HTTPS://Host:8443", false, u"HTTPS", u"Host", 8443, u"", u"", u"", u""},
        SplitCase{u"https://bob:pw@h/p", false, u"https", u"h", 443, u"bob", u"pw", u"/p", u""},
        SplitCase{u"https://bob@h:/p", false, u"https", u"h", 443, u"bob", u"", u"/p", u""},
        SplitCase{u"http://[::1]:81/x", false, u"http", u"[::1]", 81, u"", u"", u"/x", u""},
        SplitCase{u"http://h?q", false, u"http", u"h", 80, u"", u"", u"", u"?q"},
        // Unescaping decodes every part but the scheme, host and port, after the split (an escaped
        // "@" or ":" is part of a name); runs of escapes are UTF-8, or Windows-1252 when they are
        // not. Without it the escapes stay.
        SplitCase{u"http://a%40b@h/a%20b%C3%A9?q=%41", true, u"http", u"h", 80, u"a@b", u"", u"/a b\u00E9", u"?q=A"},
        SplitCase{u"http://us%40er:p%3Ass%2F%E9@h/", true, u"http", u"h", 80, u"us@er", u"p:ss/\u00E9", u"/", u""},
        SplitCase{u"http://us%40er:p%3Ass@h/", false, u"http", u"h", 80, u"us%40er", u"p%3Ass", u"/", u""},
        SplitCase{u"http://h/a%20b%C3%A9?q=%41", false, u"http", u"h", 80, u"", u"", u"/a%20b%C3%A9", u"?q=%41"},
        SplitCase{u"http://h/caf%E9%zz", true, u"http", u"h", 80, u"", u"", u"/caf\u00E9%zz", u""}));

TEST(SplitURL, FailsAndLeavesEveryPartEmpty) {
  const WideString longHost(257, u'h');
  const WideString longPath = u"/" + WideString(2048, u'p');
  for (const WideString& url : {WideString(u"http://h:99999/"), WideString(u"http://h:8x/"), WideString(u"1http://h/"),
                                WideString(u"http://[::1/"), u"http://" + longHost + u"/", u"http://h" + longPath,
                                u"http://h/?" + WideString(2048, u'q')}) {
    TURLParts p;
    p.Host = u"old";
    EXPECT_FALSE(SplitURL(url, false, p)) << U8(url);
    EXPECT_EQ(p.Host, u"");
    EXPECT_EQ(p.Scheme, u"");
    EXPECT_EQ(p.Port, 0);
  }
  // At the maximum a part still fits.
  TURLParts p;
  EXPECT_TRUE(SplitURL(u"http://" + WideString(256, u'h') + u"/" + WideString(2047, u'p'), false, p));
}

TEST(RequestURL, EncodesWhatMayNotStandInARequestLine) {
  TURLParts p;
  ASSERT_TRUE(SplitURL(u"HTTP://Host:8080/a b/\u00FC\"?x=1 2#f", false, p));
  EXPECT_EQ(RequestURL(p, false), "http://Host:8080/a%20b/%C3%BC%22?x=1%202#f");
  // Escapes pass as they are unless the split decoded them: then "%" and "?" are text.
  ASSERT_TRUE(SplitURL(u"http://h/100%25/a%3Fb?c=%26", false, p));
  EXPECT_EQ(RequestURL(p, false), "http://h:80/100%25/a%3Fb?c=%26");
  ASSERT_TRUE(SplitURL(u"http://h/100%25/a%3Fb?c=%26", true, p));
  EXPECT_EQ(RequestURL(p, true), "http://h:80/100%25/a%3Fb?c=&");
  // No path asks for "/"; the address's own credentials are left out.
  ASSERT_TRUE(SplitURL(u"https://u:p@h", false, p));
  EXPECT_EQ(RequestURL(p, false), "https://h:443/");
}

TEST(RequestURL, OnlyForHttpSchemesWithAHost) {
  TURLParts p;
  ASSERT_TRUE(SplitURL(u"ftp://h/f", false, p));
  EXPECT_EQ(RequestURL(p, false), "");
  ASSERT_TRUE(SplitURL(u"http:///f", false, p));
  EXPECT_EQ(RequestURL(p, false), "");
  EXPECT_EQ(RequestURL(TURLParts{}, false), "");
  EXPECT_TRUE(IsHTTPScheme(u"hTtPs"));
  EXPECT_FALSE(IsHTTPScheme(u"httpx"));
}

TEST(FormURLEncode, KeepsTheSafeCharactersAndEncodesTheRest) {
  EXPECT_EQ(FormURLEncode("!$'()*-.@_azAZ09"), "!$'()*-.@_azAZ09");
  EXPECT_EQ(FormURLEncode("a b&c=d/\xE9~+"), "a+b%26c%3dd%2f%e9%7e%2b");
  EXPECT_EQ(FormURLEncode(""), "");
}

}  // namespace
}  // namespace vl::net
