/*
 * Takes pictures of the login screens in English and German and compares them with stored
 * reference images. The first test builds a start screen for each state and phone size, with a
 * strategy that supplies the tryout pages and the background. The other two present the profile
 * form over the fixture's root, once per mode and once with the activity level stepped through its
 * values. Passes within a test share the window, the stored user and the language setting, so each
 * pass sets what it shows and takes its screen down at the end.
 */
#include <gtest/gtest.h>

#include "platform/foundation/locale.h"
#include "platform/ui/render.h"
#include "src/shell/vx_login_background.h"
#include "src/shell/vx_tour_helper.h"
#include "tests/src/screens/login/login_flows_fixture.h"
#include "tests/src/screens/login/login_screens_fixture.h"

namespace kv::test {
namespace {

// The app's own try-out pages and background, as the root controller gives them.
class AdvantagePagesStrategy : public ScriptedStartStrategy {
 public:
  std::shared_ptr<platform::ui::View> loginCustomBackgroundView() override {
    return VXLoginLaunchImageBackgroundView();
  }
  std::optional<std::vector<std::shared_ptr<platform::ui::View>>> loginTryoutContentViews()
      override {
    return VXTourHelper::loginTryoutContentViews();
  }
};

class StartScreenPicturesTest : public LoginScreensTest {};

// The four states at both phone sizes, in English and German.
TEST_F(StartScreenPicturesTest, EveryStateAtBothSizesInBothLanguages) {
  using State = VXMainLoginViewController::State;
  // The second value becomes part of the picture's file name, so renaming one here means renaming
  // its reference images too.
  const std::pair<State, const char*> states[] = {{State::Standard, "standard"},
                                                  {State::EmailLogin, "email"},
                                                  {State::ForgotPassword, "forgot"},
                                                  {State::Tryout, "tryout"}};
  for (const char* language : {"en", "de"})
    for (auto size : {platform::graphics::Size{320, 480}, platform::graphics::Size{375, 667}}) {
      // Language and size are set before the screen is built, so it is created under both. Two
      // languages, two sizes and four states make 16 pictures.
      useLanguage(language);
      useScreen(size.width, size.height);
      for (const auto& [state, name] : states) {
        auto s = showStartScreen(std::make_shared<AdvantagePagesStrategy>());
        // Forgot password is reached by way of the e-mail login, so that step is taken first,
        // without animation, and the switch below makes the last change.
        if (state == State::ForgotPassword)
          s->showEmailLoginAnimated(false);
        switch (state) {
          case State::Standard:
            break;
          case State::EmailLogin:
            s->showEmailLoginAnimated(true);
            break;
          case State::ForgotPassword:
            s->showForgotPasswordAnimated(true);
            break;
          case State::Tryout:
            s->showTryOutViewAnimated(true);
            break;
        }
        settle();
        // No caret in the pictures.
        s->emailTextField.lock()->resignFirstResponder();
        settle();
        // For example start_email_320x480_de.png; the casts to int keep decimals out of the size.
        const std::string file = std::string("start_") + name + "_" +
                                 std::to_string(int(size.width)) + "x" +
                                 std::to_string(int(size.height)) + "_" + language + ".png";
        EXPECT_TRUE(matchesReference(picture(), "screens/login", file, 6)) << file;
        // The next pass needs an empty window and a first appearance again. The reset is a static
        // call, so what it clears is not tied to the controller just removed.
        window->setRootViewController(nullptr);
        VXMainLoginViewController::resetFirstAppearanceForTesting();
      }
    }
}

class ProfileFormPicturesTest : public LoginFlowsTest {
 protected:
  // The named image cache is cleared after the bundle is switched, so that no image cached under
  // the same name before is drawn.
  void SetUp() override {
    LoginFlowsTest::SetUp();
    platform::Bundle::setMainBundle(nullptr);  // the app's bundle: pictures and texts
    platform::graphics::Image::clearNamedImageCache();
  }
  // The language is stored in the shared user defaults, which outlive the fixture, so it is
  // removed here or later tests would still see it.
  void TearDown() override {
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    LoginFlowsTest::TearDown();
  }
  // Layout is brought up to date first, because the snapshot draws the layers as they are at that
  // moment.
  platform::graphics::Bitmap picture() {
    window->layoutIfNeeded();
    return platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  }
};

TEST_F(ProfileFormPicturesTest, EachModeInBothLanguages) {
  const std::string h = kVXLoginAdditionalInfoHeight, w = kVXLoginAdditionalInfoWeight,
                    a = kVXLoginAdditionalInfoActivityLevel;
  struct Case {
    const char* name;
    int mode;
    std::vector<std::string> keys;
    int openPicker;  // the item whose picker is open, -1 for none
  };
  // Mode 0 registers, 1 asks for required data and 2 edits the profile. The -1 works as "none"
  // because the check below opens a picker for any item from 0 up.
  const Case cases[] = {{"registration", 0, {}, -1},
                        {"required", 1, {h, w, a}, -1},
                        {"required_height_picker", 1, {h, w}, VXRegisterItemHeight},
                        {"profile", 2, {h, w, a}, -1}};
  for (const char* language : {"en", "de"}) {
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value(language)}), "AppleLanguages");
    // Dates and units follow the region of a German phone too.
    platform::ScopedCurrentLocale locale(std::string(language) == "de" ? "de_DE" : "en_US");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // The values are written again for each case, so that no picture depends on what an earlier
      // form left in the user.
      auto user = module->defaultUser();
      user->setFirstName("Anna");
      user->setLastName("Berg");
      user->setEmail("anna@example.com");
      user->setBirthday(platform::Date(631152000));
      user->setGenderIsMale(false);
      user->setHeightInCm(172);
      user->setWeightInKg(64);
      user->setActivityLevel(3);
      // The form gets its user, controller, mode and keys before it is presented, so its first
      // layout already has the right rows.
      auto form = std::make_shared<VXLoginRegisterViewController>();
      form->setUser(user);
      form->setLoginController(controller);
      form->setRegisterMode(c.mode);
      form->setAdditionalInfo(c.keys);
      form->setShowTermsOfService(c.mode != 2);
      root->presentViewController(std::make_shared<platform::ui::NavigationController>(form),
                                  false);
      settle();
      if (c.openPicker >= 0) {
        auto table = form->tableView.lock();
        // Dereferenced without a check: the one case that opens a picker has height among its
        // keys, so the item has a row.
        auto path = *form->model().indexPathForItem(c.openPicker);
        table->selectRowAtIndexPath(path, false, platform::ui::TableViewScrollPosition::None);
        // The row is marked in the table and then the form is told about it in a separate call,
        // which is what makes it open the picker.
        form->tableViewDidSelectRowAtIndexPath(*table, path);
        settle();
      }
      const std::string file = std::string("profile_") + c.name + "_" + language + ".png";
      EXPECT_TRUE(matchesReference(picture(), "screens/login", file, 6)) << file;
      root->dismissViewControllerAnimated(false);
      settle();
    }
  }
}

// Each of the five levels as the form shows it: picture, headline and explanation.
TEST_F(ProfileFormPicturesTest, EachActivityLevelInBothLanguages) {
  for (const char* language : {"en", "de"}) {
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value(language)}), "AppleLanguages");
    platform::ScopedCurrentLocale locale(std::string(language) == "de" ? "de_DE" : "en_US");
    auto user = module->defaultUser();
    user->setFirstName("Anna");
    user->setLastName("Berg");
    user->setBirthday(platform::Date(631152000));
    auto form = std::make_shared<VXLoginRegisterViewController>();
    form->setUser(user);
    form->setLoginController(controller);
    form->setRegisterMode(1);
    form->setAdditionalInfo({kVXLoginAdditionalInfoActivityLevel});
    root->presentViewController(std::make_shared<platform::ui::NavigationController>(form), false);
    settle();
    auto table = form->tableView.lock();
    // The path is optional, as an item may have no row in the current mode. A failed ASSERT leaves
    // the test at once, so the dereferences below are not reached.
    auto path = form->model().indexPathForItem(VXRegisterItemActivityLevel);
    ASSERT_TRUE(path);
    // The row is scrolled to the middle and settled before its cell is fetched; the cast gives
    // null for a missing cell as well as for one of another type.
    table->scrollToRowAtIndexPath(*path, platform::ui::TableViewScrollPosition::Middle, false);
    settle();
    auto cell = std::dynamic_pointer_cast<VXLoginUserActivityLevelTableViewCell>(
        table->cellForRowAtIndexPath(*path));
    ASSERT_TRUE(cell);
    // The same cell goes through all five levels, which makes ten pictures over both languages.
    for (int level = 1; level <= 5; ++level) {
      SCOPED_TRACE(level);
      cell->setActivityLevel(level);
      settle();
      // The level set on the cell must arrive in the form's working copy. A missing value reads as
      // 0, which no level from 1 to 5 equals.
      EXPECT_EQ(form->model().transientUser()->activityLevel().value_or(0), level);
      window->layoutIfNeeded();
      // Just the cell's layer is drawn, so changes elsewhere on the form do not affect these
      // pictures.
      const std::string file = "activity_level_" + std::to_string(level) + "_" + language + ".png";
      EXPECT_TRUE(matchesReference(platform::ui::snapshotLayer(*cell->layer(), 2)->bitmap(),
                                   "screens/login", file, 6))
          << file;
    }
    root->dismissViewControllerAnimated(false);
    settle();
  }
}

}  // namespace
}  // namespace kv::test
