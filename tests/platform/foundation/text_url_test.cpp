#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/cookie_storage.h"
#include "platform/foundation/regex.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url.h"

namespace platform {
namespace {

TEST(TextTest, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(text::trimmed("  \t\n hello world \r\n"), "hello world");
  EXPECT_EQ(text::trimmed("\u00A0\u2003x\u3000"), "x");
  EXPECT_EQ(text::trimmed(" \n "), "");
  EXPECT_EQ(text::trimmed("a\xFF "), "a\xFF");  // invalid bytes are kept, not eaten
}

TEST(TextTest, CaseAndDiacriticInsensitiveComparison) {
  using namespace text;
  struct Case {
    const char* a;
    const char* b;
    unsigned options;
    int expected;
  } cases[] = {
      {"Zürich", "zurich", kCaseInsensitive | kDiacriticInsensitive, 0},
      {"Zürich", "zurich", kCaseInsensitive, 1},
      {"Zürich", "Zurich", kDiacriticInsensitive, 0},
      {"STRASSE", "straße", kCaseInsensitive, 0},  // full case folding
      {"apple", "Banana", kCaseInsensitive, -1},
      {"apple", "Banana", kLiteral, 1},
      {"e\u0301", "\u00e9", kCaseInsensitive, 0},  // composed and decomposed forms
  };
  for (const auto& c : cases)
    EXPECT_EQ(compare(c.a, c.b, c.options), c.expected) << c.a << " vs " << c.b;
  EXPECT_TRUE(hasPrefix("Ärger im Büro", "arg", kCaseInsensitive | kDiacriticInsensitive));
  EXPECT_FALSE(hasPrefix("Ärger im Büro", "arg", kCaseInsensitive));
  EXPECT_TRUE(contains("Les Misérables", "MISER", kCaseInsensitive | kDiacriticInsensitive));
  EXPECT_EQ(uppercased("straße"), "STRASSE");
}

TEST(TextTest, PercentEncodingVectors) {
  using text::AsciiSet;
  struct Case {
    const char* input;
    const AsciiSet* allowed;
    const char* expected;
  } cases[] = {
      {"a b&c=d", &AsciiSet::formValueAllowed(), "a%20b%26c%3Dd"},
      {"a+b", &AsciiSet::formValueAllowed(), "a%2Bb"},
      {"/path with/ü", &AsciiSet::urlPathAllowed(), "/path%20with/%C3%BC"},
      {"q?x=1&y=2", &AsciiSet::urlQueryAllowed(), "q?x=1&y=2"},
      {"~._-AZaz09", &AsciiSet::unreserved(), "~._-AZaz09"},
      {"100%", &AsciiSet::unreserved(), "100%25"},
      {"😀", &AsciiSet::unreserved(), "%F0%9F%98%80"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text::percentEncode(c.input, *c.allowed), c.expected) << c.input;

  // The caller chooses which legal characters to escape too.
  EXPECT_EQ(text::percentEscape("a b/c?d=e&f", "!*'();:@&=+$,/?%#[]"), "a%20b%2Fc%3Fd%3De%26f");
  EXPECT_EQ(text::percentEscape("a b/c", ""), "a%20b/c");
  EXPECT_EQ(text::percentEscape("50%25 off%", ""), "50%25%20off%25");  // existing escapes stay

  EXPECT_EQ(text::percentDecode("a%20b%2Fc"), "a b/c");
  EXPECT_EQ(text::percentDecode("%C3%BC"), "ü");
  EXPECT_EQ(text::formDecode("a+b%2B"), "a b+");
  for (const char* bad : {"%", "%4", "%zz", "%C3"})
    EXPECT_FALSE(text::percentDecode(bad)) << bad;
}

TEST(TextTest, UTF8Safety) {
  EXPECT_TRUE(text::isValidUTF8("Grüße 😀"));
  EXPECT_FALSE(text::isValidUTF8("a\xC3"));
  EXPECT_FALSE(text::isValidUTF8("\xED\xA0\x80"));  // a surrogate
  EXPECT_EQ(text::sanitizedUTF8("a\xFF"
                                "b"),
            "a\uFFFD"
            "b");
  EXPECT_EQ(text::truncatedUTF8("aü", 2), "a");
  EXPECT_EQ(text::truncatedUTF8("aü", 3), "aü");
  EXPECT_EQ(text::codePointCount("aü😀"), 3u);
}

TEST(RegexTest, MatchesGroupsAndReplacement) {
  auto re = RegularExpression::create(R"((\d+)-(\w+)?)");
  ASSERT_TRUE(re);
  auto all = re->matches("ü12-ab, 7-");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].text(), "12-ab");
  EXPECT_EQ(all[0].range.location, 2u);  // byte offset after the two-byte "ü"
  EXPECT_EQ(all[0].group(1), "12");
  EXPECT_EQ(all[1].text(), "7-");
  EXPECT_FALSE(all[1].groups[1].found());
  EXPECT_EQ(re->numberOfCaptureGroups(), 2u);
  EXPECT_EQ(re->replacingMatches("1-a 2-b", "<$2$1>"), "<a1> <b2>");

  auto ci = RegularExpression::create("^kestravon$", RegularExpression::kCaseInsensitive);
  EXPECT_TRUE(ci->matchesEntirely("KestraVon"));
  auto literal = RegularExpression::create("a.b", RegularExpression::kIgnoreMetacharacters);
  EXPECT_EQ(literal->numberOfMatches("a.b axb"), 1u);
  EXPECT_EQ(RegularExpression::create(RegularExpression::escapedPattern("1+1=2?"))
                ->numberOfMatches("1+1=2?"),
            1u);

  auto bad = RegularExpression::create("(unclosed");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, 2048);
  EXPECT_NE(bad.error().localizedDescription().find("(unclosed"), std::string::npos);
}

TEST(URLTest, ParsesParts) {
  auto u = URL::parse("HTTPS://user:p%40ss@Example.COM:8443/a%20b/c.json?x=1&y=a%2Bb&flag#top");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme(), "https");
  EXPECT_EQ(u->host(), "example.com");
  EXPECT_EQ(u->port(), 8443);
  EXPECT_EQ(u->user(), "user");
  EXPECT_EQ(u->password(), "p@ss");
  EXPECT_EQ(u->path(), "/a b/c.json");
  EXPECT_EQ(u->percentEncodedPath(), "/a%20b/c.json");
  EXPECT_EQ(u->lastPathComponent(), "c.json");
  EXPECT_EQ(u->pathExtension(), "json");
  EXPECT_EQ(u->queryValue("y"), "a+b");
  EXPECT_EQ(u->queryValue("flag"), "");
  EXPECT_FALSE(u->queryValue("z"));
  ASSERT_EQ(u->queryItems().size(), 3u);
  EXPECT_FALSE(u->queryItems()[2].value);
  EXPECT_EQ(u->fragment(), "top");

  auto v6 = URL::parse("http://[::1]:8080/");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host(), "::1");
  EXPECT_EQ(v6->effectivePort(), 8080);
  EXPECT_EQ(URL::parse("http://h/")->effectivePort(), 80);

  for (const char* bad : {"", "no scheme", "http://a b/", "http://h:99999/", "http://h/%zz",
                          "1http://h/", "http://h/ü", "http://[::1/"})
    EXPECT_FALSE(URL::parse(bad)) << bad;
}

TEST(URLTest, ResolvesReferencesAndBuilds) {
  auto base = *URL::parse("http://h.com/a/b/c?q=1");
  struct Case {
    const char* ref;
    const char* expected;
  } cases[] = {{"d", "http://h.com/a/b/d"},          {"../d", "http://h.com/a/d"},
               {"/d?x", "http://h.com/d?x"},         {"?y=2", "http://h.com/a/b/c?y=2"},
               {"#f", "http://h.com/a/b/c?q=1#f"},   {"//other.org/p", "http://other.org/p"},
               {"https://x.org/", "https://x.org/"}, {"../../../../d", "http://h.com/d"}};
  for (const auto& c : cases) {
    auto u = URL::parse(c.ref, base);
    ASSERT_TRUE(u) << c.ref;
    EXPECT_EQ(u->absoluteString(), c.expected) << c.ref;
  }

  URLComponents c;
  c.scheme = "https";
  c.host = "api.example.com";
  c.path = "/v1/users/a b";
  c.queryItems =
      std::vector<URLQueryItem>{{"q", "x&y=z"}, {"plus", "1+1"}, {"empty", std::nullopt}};
  auto built = c.url();
  ASSERT_TRUE(built);
  EXPECT_EQ(built->absoluteString(),
            "https://api.example.com/v1/users/a%20b?q=x%26y%3Dz&plus=1%2B1&empty");
  EXPECT_EQ(built->queryValue("q"), "x&y=z");
  EXPECT_EQ(URLComponents(*built).path, "/v1/users/a b");
  EXPECT_EQ(built->appendingPathComponent("photo 1.jpg").path(), "/v1/users/a b/photo 1.jpg");
  EXPECT_EQ(
      URL::parse("http://h/p?a=1")->appendingQueryItems({{"access_token", "t/k"}}).absoluteString(),
      "http://h/p?a=1&access_token=t/k");
  c.port = 70000;
  EXPECT_FALSE(c.url());
  EXPECT_EQ(URL::fileURL("/tmp/a b.txt").absoluteString(), "file:///tmp/a%20b.txt");
  EXPECT_EQ(URL::fileURL("/tmp/a b.txt").path(), "/tmp/a b.txt");
}

TEST(CookieTest, ParsingFollowsTheCookieRules) {
  auto url = *URL::parse("https://www.example.com/account/login");
  Date now(1700000000);
  struct Case {
    const char* header;
    bool accepted;
    const char* domain;
    const char* path;
  } cases[] = {
      {"id=1", true, "www.example.com", "/account"},
      {"id=1; Domain=.Example.com; Path=/", true, ".example.com", "/"},
      {"id=1; Domain=evil.com", false, "", ""},
      {"id=1; Domain=ample.com", false, "", ""},
      {"id=1; Path=relative", true, "www.example.com", "/account"},
      {"=novalue", false, "", ""},
      {"garbage", false, "", ""},
  };
  for (const auto& c : cases) {
    auto cookie = HTTPCookie::parseSetCookie(c.header, url, now);
    ASSERT_EQ(cookie.has_value(), c.accepted) << c.header;
    if (!cookie)
      continue;
    EXPECT_EQ(cookie->domain, c.domain) << c.header;
    EXPECT_EQ(cookie->path, c.path) << c.header;
  }
  auto dated =
      HTTPCookie::parseSetCookie("s=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT; Secure", url, now);
  ASSERT_TRUE(dated);
  EXPECT_EQ(dated->expiresDate, Date(1623233894));
  EXPECT_TRUE(dated->secure);
  auto maxAge = HTTPCookie::parseSetCookie("s=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT; Max-Age=60",
                                           url, now);
  EXPECT_EQ(maxAge->expiresDate, Date(1700000060));  // Max-Age wins over Expires

  HTTPHeaders joined;
  joined.append("Set-Cookie", "a=1; Expires=Thu, 01 Jan 2099 00:00:00 GMT, b=2; Path=/");
  auto both = HTTPCookie::cookiesWithResponseHeaderFields(joined, url);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].name, "b");
}

TEST(CookieTest, PublicSuffixesCannotBeCookieDomains) {
  Date now(1700000000);
  struct Case {
    const char* url;
    const char* header;
    const char* domain;  // nullptr: refused
  } cases[] = {
      {"https://www.example.co.uk/", "id=1; Domain=co.uk", nullptr},
      {"https://www.example.co.uk/", "id=1; Domain=.uk", nullptr},
      {"https://www.example.com/", "id=1; Domain=com", nullptr},
      {"https://shop.github.io/", "id=1; Domain=github.io", nullptr},
      {"https://www.example.co.uk/", "id=1; Domain=example.co.uk", ".example.co.uk"},
      {"https://a.b.example.com/", "id=1; Domain=example.com", ".example.com"},
      {"https://co.uk/", "id=1", "co.uk"},  // host-only on the suffix itself
  };
  for (const auto& c : cases) {
    auto cookie = HTTPCookie::parseSetCookie(c.header, *URL::parse(c.url), now);
    ASSERT_EQ(cookie.has_value(), c.domain != nullptr) << c.url << " " << c.header;
    if (cookie) {
      EXPECT_EQ(cookie->domain, c.domain) << c.url << " " << c.header;
    }
  }
}

TEST(CookieTest, ExpiryDatesInTheFormsServersSend) {
  auto url = *URL::parse("https://www.example.com/");
  Date now(1700000000);
  struct Case {
    const char* expires;
    std::optional<double> date;  // nullopt: a session cookie
  } cases[] = {
      {"Wed, 09 Jun 2021 10:18:14 GMT", 1623233894},
      {"Wednesday, 09-Jun-21 10:18:14 GMT", 1623233894},
      {"Wed Jun  9 10:18:14 2021", 1623233894},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Thu, 01 Jan 2099 00:00:00 GMT", 4070908800},
      {"soon", std::nullopt},
  };
  for (const auto& c : cases) {
    auto cookie = HTTPCookie::parseSetCookie(std::string("s=1; Expires=") + c.expires, url, now);
    ASSERT_TRUE(cookie) << c.expires;
    if (c.date) {
      EXPECT_EQ(cookie->expiresDate, Date(*c.date)) << c.expires;
    } else {
      EXPECT_TRUE(cookie->isSessionOnly()) << c.expires;
    }
  }
}

TEST(CookieTest, StorageMatchesDomainPathSecureAndExpiry) {
  HTTPCookieStorage jar;
  auto from = *URL::parse("https://www.example.com/");
  Date now = Date::now();
  auto add = [&](const char* header) {
    jar.setCookie(*HTTPCookie::parseSetCookie(header, from, now));
  };
  add("site=1; Domain=example.com; Path=/");
  add("host=2; Path=/");
  add("deep=3; Path=/api/v1");
  add("safe=4; Path=/; Secure");
  add("old=5; Path=/; Max-Age=0");

  auto names = [&](const char* url) {
    std::string out;
    for (const auto& c : jar.cookiesForURL(*URL::parse(url)))
      out += c.name + " ";
    return out;
  };
  EXPECT_EQ(names("https://www.example.com/api/v1/x"), "deep site host safe ");
  EXPECT_EQ(names("http://www.example.com/api/v10"), "site host ");
  EXPECT_EQ(names("http://shop.example.com/"), "site ");
  EXPECT_EQ(names("http://example.com.evil.org/"), "");
  EXPECT_EQ(HTTPCookie::requestHeaderFieldsWithCookies(
                jar.cookiesForURL(*URL::parse("http://example.com/")))
                .value("Cookie"),
            "site=1");

  add("host=changed; Path=/");  // same name, domain and path: replaced
  EXPECT_EQ(jar.cookies().size(), 4u);
  add("host=x; Path=/; Max-Age=-1");  // an expired copy deletes it
  EXPECT_EQ(jar.cookies().size(), 3u);

  jar.setCookieAcceptPolicy(HTTPCookieAcceptPolicy::OnlyFromMainDocumentDomain);
  auto tracker = *URL::parse("http://tracker.net/");
  jar.setCookies({*HTTPCookie::parseSetCookie("t=1", tracker, now)}, tracker,
                 *URL::parse("http://example.com/"));
  EXPECT_EQ(jar.cookies().size(), 3u);
  jar.setCookies({*HTTPCookie::parseSetCookie("t=1", tracker, now)}, tracker, tracker);
  EXPECT_EQ(jar.cookies().size(), 4u);
}

}  // namespace
}  // namespace platform
