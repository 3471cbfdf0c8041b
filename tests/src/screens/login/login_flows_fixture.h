/*
 * Runs the login screens against a recorded server, so that a test can act on a form and check
 * what was sent. The set-up adds fonts, appearance and the screen factory to the base fixture, and
 * the tear-down takes the factory and the appearance away again. Tests present the start screen or
 * the profile on the shared root, then find the current form and its cells through the
 * coordinator's navigation stack. Both presenters settle before they return, so the screen is
 * ready to use.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/screens/login/vx_height_picker.h"
#include "src/screens/login/vx_login_register_view_controller.h"
#include "src/screens/login/vx_login_screens_factory.h"
#include "src/screens/login/vx_main_login_view_controller.h"
#include "src/screens/login/vx_profile_cells.h"
#include "src/screens/login/vx_profile_form_error_bubbles.h"
#include "src/screens/login/vx_profile_form_footer.h"
#include "src/screens/login/vx_profile_form_keyboard_insets.h"
#include "src/screens/login/vx_profile_form_photo.h"
#include "src/screens/login/vx_profile_form_pickers.h"
#include "src/screens/login/vx_profile_form_submission.h"
#include "src/screens/login/vx_profile_health_import.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/src/user/login/login_fixture.h"
#include "tests/support/app_appearance.h"
#include "tests/support/bundled_fonts.h"

namespace kv::test {

// The real login screens over the coordinator, the user module and the loopback server double.
class LoginFlowsTest : public LoginControllerTest {
 protected:
  void SetUp() override {
    LoginControllerTest::SetUp();
    // A failure here leaves SetUp at once, so the factory below is not set and the test body does
    // not run; TearDown still does.
    ASSERT_TRUE(useBundledFonts());
    kv::test::useAppAppearance();
    // As the app hands them over at start-up.
    VXLoginScreenFactory::setSharedFactory(std::make_shared<VXLoginScreensFactory>());
    // This state belongs to the class and not to one screen, so it would carry over from the test
    // before.
    VXMainLoginViewController::resetFirstAppearanceForTesting();
  }
  void TearDown() override {
    // The screen goes while the base fixture still stands. The check of root covers a set-up that
    // ended early.
    if (root && root->presentedViewController())
      root->dismissViewControllerAnimated(false);
    settle();
    LoginControllerTest::TearDown();
    VXLoginScreenFactory::setSharedFactory(nullptr);
    kv::test::dropAppAppearance();
  }
  // The result is null when the coordinator's start screen is of another type, so tests assert it
  // before use.
  std::shared_ptr<VXMainLoginViewController> presentStartScreen() {
    auto nav = controller->loginView();
    EXPECT_TRUE(nav);
    root->presentViewController(nav, false);
    settle();
    return std::dynamic_pointer_cast<VXMainLoginViewController>(
        controller->mainLoginViewController());
  }
  // The profile as the drawer opens it, with a menu button on the left.
  std::shared_ptr<VXLoginRegisterViewController> presentProfile() {
    auto left = std::make_shared<platform::ui::BarButtonItem>(
        "Menu", platform::ui::BarButtonItemStyle::Plain);
    auto nav = controller->loginChangeUserDataViewWithCustomLeftBarButtonItem(left);
    root->presentViewController(nav, false);
    settle();
    return std::dynamic_pointer_cast<VXLoginRegisterViewController>(nav->topViewController());
  }
  // Looked up anew on each call: after a successful Join it returns the pushed form, which a test
  // can compare with the one it held. Null without a navigation controller or with another screen
  // on top.
  std::shared_ptr<VXLoginRegisterViewController> topForm() {
    auto nav = controller->navigationController();
    auto top = nav ? nav->topViewController() : nullptr;
    return std::dynamic_pointer_cast<VXLoginRegisterViewController>(top);
  }
  // The profile updates the server received.
  std::vector<RecordedRequest> updatesSent() {
    std::vector<RecordedRequest> out;
    // The profile is also loaded from this path with GET, so only POST counts as an update.
    for (auto& r : server.requestsTo(api("/users/7")))
      if (r.method == "POST")
        out.push_back(r);
    return out;
  }
  std::shared_ptr<VXLoginUserDataTableViewCell> dataCell(VXLoginRegisterViewController& form,
                                                         int item) {
    // An item without a row in the form's present mode has no path and gives null, as does a cell
    // of another class.
    auto path = form.model().indexPathForItem(item);
    auto table = form.tableView.lock();
    return path && table ? std::dynamic_pointer_cast<VXLoginUserDataTableViewCell>(
                               table->cellForRowAtIndexPath(*path))
                         : nullptr;
  }
};

}  // namespace kv::test
