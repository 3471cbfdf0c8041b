/*
 * Compares pictures of the shell with stored references, once in English and once in German. The
 * fixture sets the language and the locale before a test builds the shell, and the test then waits
 * for the header's totals where a user is logged in, takes the picture and checks that the window
 * comes to rest.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/shell/vx_app_shell.h"
#include "tests/src/shell/shell_fixture.h"
#include "tests/support/idle_probe.h"

namespace {

class DrawerPicturesTest : public kv::test::ShellTest,
                           public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    language = GetParam();
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value(language)}), "AppleLanguages");
    // The override lasts as long as this object; the optional allows it to start here, once the
    // parameter is known, and end in TearDown.
    locale.emplace(language == "de" ? "de_DE" : "en_GB");
    VXSettings::settings()->set(settings::isMetric, true);
  }
  void TearDown() override {
    // The shell goes first, while its language and locale are still in force; both are then put
    // back so that later tests do not inherit them.
    ShellTest::TearDown();
    locale.reset();
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
  }
  // The drawer opened over the Activity screen, once the header's totals are in.
  void openDrawer(size_t fetches) {
    makeMaster();
    master->openAppSection(VXAppSectionMain, false);
    ASSERT_TRUE(waitForTotals(*master->userHeaderView(), fetches));
    master->drawer()->setOpen(true, false);
    settle(1);
  }

  std::string language;
  std::optional<platform::ScopedCurrentLocale> locale;
};

TEST_P(DrawerPicturesTest, OpenDrawerOfAUserWithTwelveSessions) {
  std::int64_t start = 1700000000000;
  // The start time grows by 86400000 ms, one day, before each use, so the twelve sessions fall on
  // twelve different days.
  for (int i = 0; i < 12; ++i)
    addSession(4200 + 350 * i, start += 86400000);
  openDrawer(1);
  EXPECT_EQ(master->userHeaderView()->topUserStatsLabel.lock()->text(),
            language == "de" ? "12 Aktivitäten" : "12 Activities");
  EXPECT_TRUE(
      kv::test::matchesReference(picture(), "shell", "drawer_open_" + language + ".png", 6));
  kv::test::expectSettles(clock, *window, 4);
}

TEST_P(DrawerPicturesTest, OpenDrawerLoggedOut) {
  // Logging out before the shell is built means there are no totals to wait for, which is why
  // openDrawer is not used here.
  users->changeCurrentUserTo(nullptr);
  makeMaster();
  master->showMainWithObject(platform::Value());
  master->drawer()->setOpen(true, false);
  settle(1);
  EXPECT_EQ(master->userHeaderView()->usernameLabel.lock()->text(),
            language == "de" ? "Nicht angemeldet" : "Not logged in");
  EXPECT_TRUE(
      kv::test::matchesReference(picture(), "shell", "drawer_logged_out_" + language + ".png", 6));
  kv::test::expectSettles(clock, *window, 4);
}

TEST_P(DrawerPicturesTest, ASectionNotBuiltYet) {
  makeMaster();
  master->openAppSection(VXAppSectionMain, false);
  // The header's totals come from a worker; arriving late they would count as work.
  ASSERT_TRUE(waitForTotals(*master->userHeaderView(), 1));
  master->openAppSection(VXAppSectionHistory, false);
  settle(1);
  EXPECT_TRUE(
      kv::test::matchesReference(picture(), "shell", "not_available_" + language + ".png", 6));
  kv::test::expectSettles(clock, *window, 4);
}

// The parameter is also part of the picture's file name, so another language needs its own
// reference pictures and expected texts.
INSTANTIATE_TEST_SUITE_P(Languages, DrawerPicturesTest, ::testing::Values("en", "de"));

}  // namespace
