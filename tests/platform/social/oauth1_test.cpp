/*
 * Checks request signing against fixed inputs: nonce and timestamp are passed in, so the base
 * string, signature and header come out the same on each run and can be compared as text.
 */
#include "platform/social/oauth1.h"

#include <gtest/gtest.h>

namespace platform::social {
namespace {

// The worked example of RFC 5849 section 1.2 (photos.example.net).
TEST(OAuth1Test, TheRFCExampleSignsByteForByte) {
  OAuth1Credentials credentials{"dpx95u4j0o4d8s18", "kd24iq12o263ja94", "nnpp935s01sl7vtp",
                                "pfkkdhi9sl3r4s00"};
  // The realm shows up in the header but not in the signed base string. The last argument is
  // false, and neither text has an oauth_version field.
  auto signed_ =
      signOAuth1("GET", *URL::parse("http://photos.example.net/photos?file=vacation.jpg&size=original"),
                 {}, credentials, "chapoH", "137131202", "Photos", false);
  EXPECT_EQ(signed_.baseString,
            "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_"
            "key%3Ddpx95u4j0o4d8s18%26oauth_nonce%3DchapoH%26oauth_signature_method%3DHMAC-SHA1%"
            "26oauth_timestamp%3D137131202%26oauth_token%3Dnnpp935s01sl7vtp%26size%3Doriginal");
  // The signature is plain Base64 here; in the header its slash and equals sign are
  // percent-encoded.
  EXPECT_EQ(signed_.signature, "MdpQcU8iPSUjWoN/UDMsK2sui9I=");
  EXPECT_EQ(signed_.authorizationHeader,
            "OAuth realm=\"Photos\",oauth_consumer_key=\"dpx95u4j0o4d8s18\",oauth_token="
            "\"nnpp935s01sl7vtp\",oauth_signature_method=\"HMAC-SHA1\",oauth_timestamp="
            "\"137131202\",oauth_nonce=\"chapoH\",oauth_signature=\"MdpQcU8iPSUjWoN%2FUDMsK2sui9I%"
            "3D\"");
}

// RFC 5849 section 3.4.1.1: body parameters, repeated names and encodings.
TEST(OAuth1Test, TheBaseStringTakesQueryAndFormParametersSorted) {
  OAuth1Credentials credentials{"9dagj38o78pch4q4", "j49sk3j29djd", "kkg2d1bg8f75shh5",
                                "dh893hdasih9"};
  // The lower-case method is signed as POST. Parameters sort by name, then value, so a3 with "2 q"
  // precedes a3 with "a". The query value %3D%253D decodes to =%3D, is encoded back to %3D%253D,
  // and becomes %253D%25253D in the base string.
  auto signed_ = signOAuth1(
      "post", *URL::parse("http://example.com/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b"),
      {{"c2", ""}, {"a3", "2 q"}}, credentials, "7d8f3e4a", "137131201", std::nullopt, false);
  EXPECT_EQ(signed_.baseString,
            "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%"
            "3D%253D%25253D%26c%2540%3D%26c2%3D%26oauth_consumer_key%3D9dagj38o78pch4q4%26oauth_"
            "nonce%3D7d8f3e4a%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131201%"
            "26oauth_token%3Dkkg2d1bg8f75shh5");
}

TEST(OAuth1Test, ADefaultPortIsLeftOutAndAnotherKept) {
  OAuth1Credentials c{"k", "s", "", ""};
  // Port 443 is the default for https and disappears; 8080 is not the default for http and stays,
  // with its colon encoded as %3A.
  EXPECT_NE(signOAuth1("GET", *URL::parse("https://api.example:443/x"), {}, c, "n", "1")
                .baseString.find("https%3A%2F%2Fapi.example%2Fx"),
            std::string::npos);
  EXPECT_NE(signOAuth1("GET", *URL::parse("http://127.0.0.1:8080/x"), {}, c, "n", "1")
                .baseString.find("http%3A%2F%2F127.0.0.1%3A8080%2Fx"),
            std::string::npos);
}

}  // namespace
}  // namespace platform::social
