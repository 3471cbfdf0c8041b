/*
 * Checks how newsfeed links are built from a user id, a category and an optional place. The first
 * test looks at the relative path alone, the second at the full URL, which joins that path to the
 * website address from the settings. A category without a page gives no result in either.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/foundation/locale.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/shell/vx_newsfeed_portal_links.h"
#include "tests/src/shell/shell_fixture.h"

namespace {

using NewsfeedPortalLinksTest = kv::test::ShellTest;

TEST_F(NewsfeedPortalLinksTest, EachCategoryHasItsPageWithThePlaceInDecimalPoints) {
  struct LinkCase {
    unsigned category;
    std::optional<platform::Location> location;
    std::optional<std::string> path;
  };
  // The place 0, 0 is a real one and must keep its query; only a missing place drops it. Category
  // 3 has no page, even with a place given.
  const LinkCase cases[] = {
      {0, std::nullopt, "in-app/iphone/kestravon/users/77/newsfeed/me_and_my_friends"},
      {1, platform::Location(-33.8688, 151.2093),
       "in-app/iphone/kestravon/users/77/newsfeed/around?lat=-33.868800&lng=151.209300"},
      {2, platform::Location(0, 0),
       "in-app/iphone/kestravon/users/77/newsfeed/photos?lat=0.000000&lng=0.000000"},
      {3, platform::Location(48.2, 16.37), std::nullopt},
  };
  // A comma-decimal language must not reach the query.
  platform::ScopedCurrentLocale locale("de_DE");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category);
    EXPECT_EQ(VXNewsfeedPortalLinks::relativePath(77, c.category, c.location), c.path);
  }
}

TEST_F(NewsfeedPortalLinksTest, ThePageHangsUnderThePortalWithOneSlash) {
  // No slash and three slashes at the end must both lead to one, so the address is trimmed before
  // the path is added.
  for (const char* base : {"https://portal.example", "https://portal.example///"}) {
    SCOPED_TRACE(base);
    VXSettings::settings()->set(settings::kestravonWebsiteURLString,
                                std::optional<std::string>(base));
    auto url = VXNewsfeedPortalLinks::url(5, 2, std::nullopt);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(),
              "https://portal.example/in-app/iphone/kestravon/users/5/newsfeed/photos");
  }
  // The portal address is still set from the loop, so the missing URL is due to category 7 alone.
  EXPECT_FALSE(VXNewsfeedPortalLinks::url(5, 7, std::nullopt));
}

}  // namespace
