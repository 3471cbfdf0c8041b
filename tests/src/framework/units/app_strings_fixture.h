#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/value.h"
#include "tests/support/temp_dir.h"

namespace kv::test {

// The app's own string tables as the main bundle, English texts in the en_US
// locale and GMT; useGerman() switches the language and the number locale.
class AppStringsTest : public testing::Test {
 protected:
  void SetUp() override {
    auto resources = std::filesystem::path(testDataDir()).parent_path().parent_path() / "resources";
    platform::Bundle::setMainBundle(platform::Bundle::bundleWithPath(resources.string()));
    platform::TimeZone::setDefault(platform::TimeZone::gmt());
    useLanguage("en", "en_US");
  }
  void TearDown() override {
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    platform::Locale::overrideCurrent(std::nullopt);
    platform::TimeZone::setDefault(std::nullopt);
    platform::Bundle::setMainBundle(nullptr);
  }

  void useLanguage(const std::string& language, const std::string& locale) {
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value(language)}), "AppleLanguages");
    platform::Locale::overrideCurrent(locale);
  }
  void useGerman() { useLanguage("de", "de_DE"); }
};

}  // namespace kv::test
