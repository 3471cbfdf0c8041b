/*
 * Checks that the shared configuration is one object whose UTM source can be set and cleared, and
 * that a version change counts as an update only when the major or minor number rises.
 */
#include "src/framework/helpers/app_configuration.h"

#include <gtest/gtest.h>

namespace {

TEST(VXAppConfigurationTest, SharedUtmSource) {
  auto config = VXAppConfiguration::sharedInstance();
  EXPECT_EQ(config, VXAppConfiguration::sharedInstance());
  EXPECT_FALSE(config->utmSource().has_value());
  config->setUtmSource("kestravon");
  EXPECT_EQ(VXAppConfiguration::sharedInstance()->utmSource(), "kestravon");
  // The instance outlives this test, so the value is cleared again; the check above for an unset
  // source relies on that.
  config->setUtmSource(std::nullopt);
}

TEST(VXAppVersionHelperTest, MajorOrMinorUpdates) {
  struct Case {
    std::optional<std::string> from;
    std::optional<std::string> to;
    bool update;
  };
  // Parts compare as whole numbers, so 4.10 is above 4.9. A third part is ignored, and a missing
  // version or a non-numeric or negative part gives false.
  const Case cases[] = {
      {"5.3", "5.4", true},      {"5.9", "6.0", true},         {"5.4", "5.4.1", false},
      {"6.0", "5.9", false},     {"5", "5.1", true},           {"5.1", "5", false},
      {"5.x", "5.4", false},     {"beta", "5.0", false},       {"5.4", "5.4", false},
      {"5.4.1", "5.4.9", false}, {std::nullopt, "5.0", false}, {"5.0", std::nullopt, false},
      {"5.-1", "5.2", false},    {" 5 . 3", "5.4", true},      {"4.10", "4.9", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VXAppVersionHelper::isMajorOrMinorVersionUpdateFromOldVersion(c.from, c.to), c.update)
        << c.from.value_or("nil") << " -> " << c.to.value_or("nil");
  }
}

TEST(VXAppVersionHelperTest, IsNumeric) {
  // Accepts one whole integer with an optional sign and surrounding spaces.
  for (const char* yes : {"5", "-3", "+12", " 7 ", "007"}) {
    EXPECT_TRUE(VXAppVersionHelper::isNumeric(yes)) << yes;
  }
  for (const char* no : {"", " ", "-", "5a", "a5", "1.5", "x"}) {
    EXPECT_FALSE(VXAppVersionHelper::isNumeric(no)) << no;
  }
}

}  // namespace
