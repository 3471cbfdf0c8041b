/*
 * Checks which tile URL templates parse and how an accepted one becomes a URL. The table pairs
 * texts with the expected verdict, and a refusal must carry the map error domain. The second test
 * fills accepted templates from a tile path and an optional key.
 */
#include "platform/maps/tile_template.h"

#include <gtest/gtest.h>

namespace platform::maps {
namespace {

TEST(TileTemplateTest, AcceptsAndRefuses) {
  struct Case {
    const char* text;
    bool accepted;
  } cases[] = {
      {"https://tiles.example.org/{z}/{x}/{y}.png", true},
      {"http://127.0.0.1:8080/t/{z}/{x}/{y}@{scale}x.png?key={apikey}", true},
      {"file:///var/tiles/{z}/{x}/{y}.png", true},
      {"", false},
      {"https://tiles.example.org/static.png", false},     // no placeholders
      {"https://tiles.example.org/{z}/{x}.png", false},    // no {y}
      {"https://tiles.example.org/{z}/{x}/{q}.png", false},  // unknown placeholder
      {"https://tiles.example.org/{z}/{x}/{y.png", false},   // unclosed
      {"https://tiles.example.org/}{z}/{x}/{y}", false},
      {"ftp://tiles.example.org/{z}/{x}/{y}.png", false},
      {"javascript:{z}{x}{y}", false},
      {"https:///{z}/{x}/{y}.png", false},  // no host
      {"https://tiles.example.org/{z}/{x}/{y}.png\r\nHost: evil", false},
      {"https://tiles.example.org/{z} /{x}/{y}.png", false},
  };
  for (const auto& c : cases) {
    auto parsed = TileURLTemplate::parse(c.text);
    EXPECT_EQ(bool(parsed), c.accepted) << c.text;
    if (!parsed) {
      EXPECT_EQ(parsed.error().domain, map_error::kDomain);
    }
  }
  EXPECT_FALSE(TileURLTemplate::parse(std::string(3000, 'a') + "{x}{y}{z}"));
}

TEST(TileTemplateTest, FillsThePlaceholders) {
  auto t = TileURLTemplate::parse("https://h.example/{z}/{x}/{y}@{scale}x.png?k={apikey}");
  ASSERT_TRUE(t);
  // The key is percent-encoded, so its & becomes %26 and cannot start another query parameter.
  EXPECT_EQ(t->urlStringForPath({2145, 1434, 12, 2}, "a b&c"),
            "https://h.example/12/2145/1434@2x.png?k=a%20b%26c");
  // A whole scale is written without decimals, 2 as "2", while 1.5 keeps its fraction. With no key
  // given the placeholder becomes empty text and the parameter stays.
  EXPECT_EQ(t->urlStringForPath({0, 1, 1, 1.5}), "https://h.example/1/0/1@1.5x.png?k=");
}

}  // namespace
}  // namespace platform::maps
