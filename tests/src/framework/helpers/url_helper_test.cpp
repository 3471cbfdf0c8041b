/*
 * Covers two ways of adding parameters to a URL. The VXURLHelper functions and their free
 * counterparts join keys and values as they stand, while the query parameter functions
 * percent-encode both. In either family the first parameter is led in by "?" or, if the URL
 * already has a query, by "&", and no parameters leave the text unchanged. The encoding function
 * links the two: a caller of the first family applies it to values from outside.
 */
#include "src/framework/helpers/url_helper.h"

#include <gtest/gtest.h>

namespace {

using platform::Dictionary;

TEST(VXURLHelperTest, LeadsWithQuestionMarkOrAmpersand) {
  const Dictionary one{{"access_token", "abc"}};
  EXPECT_EQ(VXURLHelper::stringForURLParameters(one), "?access_token=abc");
  EXPECT_EQ(VXURLHelper::stringForURLParameters({}), "");
  EXPECT_EQ(VXURLHelper::stringForURLString("https://h.test/a", one),
            "https://h.test/a?access_token=abc");
  EXPECT_EQ(VXURLHelper::stringForURLString("https://h.test/a?x=1", one),
            "https://h.test/a?x=1&access_token=abc");
  EXPECT_EQ(VXURLHelper::stringForURLString("https://h.test/a", {}), "https://h.test/a");
  EXPECT_EQ(VXURLHelper::urlParametersStringForUrlString("", one), "?access_token=abc");

  // Numbers are turned into text without padding: 1 stays "1" and 2.5 stays "2.5".
  const Dictionary two{{"a", 1}, {"b", 2.5}};
  EXPECT_EQ(VXURLHelper::stringForURLParameters(two), "?a=1&b=2.5");

  std::string text = "https://h.test/p?q=1";
  // This one edits the string in place, while stringByAddingURLParameters returns a new one.
  addURLParameters(text, {{"utm_source", "app"}});
  EXPECT_EQ(text, "https://h.test/p?q=1&utm_source=app");
  EXPECT_EQ(stringByAddingURLParameters("x", one), "x?access_token=abc");
}

TEST(VXURLHelperTest, ValuesPassUnescaped) {
  const Dictionary blank{{"q", "a b"}};
  EXPECT_EQ(VXURLHelper::stringForURLString("https://h.test/", blank), "https://h.test/?q=a b");
  // The space is carried over as it is, and a URL cannot hold one, so parsing fails and the result
  // is empty. The string version above has no such check.
  EXPECT_FALSE(VXURLHelper::urlForURLString("https://h.test/", blank).has_value());

  auto url = VXURLHelper::urlForURLString("https://h.test/", {{"q", "a"}});
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->absoluteString(), "https://h.test/?q=a");
  auto appended = URLByAppendingURLParameters(*url, {{"r", "b"}});
  ASSERT_TRUE(appended.has_value());
  EXPECT_EQ(appended->absoluteString(), "https://h.test/?q=a&r=b");

  // Callers escape outside text first.
  auto escaped = VXURLHelper::urlForURLString("https://h.test/",
                                              {{"q", stringByURLEncodingString("a b&c=d")}});
  ASSERT_TRUE(escaped.has_value());
  // The value travels as "a%20b%26c%3Dd" and is decoded on reading. Left raw, its "&" would end
  // the parameter after "a b".
  EXPECT_EQ(escaped->queryValue("q"), "a b&c=d");
}

TEST(QueryParametersTest, EscapesKeysAndValues) {
  const Dictionary one{{"a b", "x y"}};
  EXPECT_EQ(stringBySerializingQueryParameters(&one), "a%20b=x%20y");
  // A name with "&" or "=" stays one name.
  const Dictionary smuggled{{"udid&admin=1", "u"}};
  EXPECT_EQ(stringBySerializingQueryParameters(&smuggled), "udid%26admin%3D1=u");
  // An unescaped "#" would start the fragment and cut the rest off the query.
  EXPECT_EQ(urlStringByAddingQueryParameters("https://h.test/f", {{"k#x", "v"}}),
            "https://h.test/f?k%23x=v");
  // A null dictionary and an empty one both give an empty string, so callers need not tell them
  // apart.
  EXPECT_EQ(stringBySerializingQueryParameters(nullptr), "");
  const Dictionary empty;
  EXPECT_EQ(stringBySerializingQueryParameters(&empty), "");
  const Dictionary two{{"fw", "1.2"}, {"model", "T1"}};
  EXPECT_EQ(stringBySerializingQueryParameters(&two), "fw=1.2&model=T1");

  EXPECT_EQ(urlStringByAddingQueryParameters("https://h.test/f", {{"v", "a b"}}),
            "https://h.test/f?v=a%20b");
  EXPECT_EQ(urlStringByAddingQueryParameters("https://h.test/f?x=1", {{"v", "1"}}),
            "https://h.test/f?x=1&v=1");
  EXPECT_EQ(urlStringByAddingQueryParameters("https://h.test/f", {}), "https://h.test/f");
}

TEST(QueryParametersTest, UrlEncoding) {
  EXPECT_EQ(stringByURLEncodingString("&=?/+"), "%26%3D%3F%2F%2B");
  // A space becomes %20 and not "+". Since "%" itself turns into %25, encoding twice alters the
  // text: "a b" would end up as "a%2520b".
  EXPECT_EQ(stringByURLEncodingString("!*'();:@$,%#[]\" "),
            "%21%2A%27%28%29%3B%3A%40%24%2C%25%23%5B%5D%22%20");
  EXPECT_EQ(stringByURLEncodingString("AZaz09-_.~"), "AZaz09-_.~");
  // Encoding works on UTF-8 bytes, so one letter may give two escapes: "ü" is C3 BC and "ß" is C3
  // 9F.
  EXPECT_EQ(stringByURLEncodingString("Grüße"), "Gr%C3%BC%C3%9Fe");
}

}  // namespace
