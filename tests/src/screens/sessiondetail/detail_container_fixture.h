/*
 * Registers a fake page under each of five page names, so the detail container can be opened and
 * asked which pages it chose without building the real ones. SetUp registers the fakes before a
 * test opens anything, showDetail puts a container on screen inside a navigation controller, and
 * tabPages turns its tabs into names to compare. TearDown takes the names out again before the
 * base fixture finishes.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/navigation_controller.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/rules/cards/vx_upselling_cards.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "src/uikit/slidingtab/vx_sliding_tab.h"
#include "tests/src/screens/sessiondetail/after_session_fixture.h"

namespace kv::test {

// A page of another screen, as its screen would register it.
class FakeDetailPage : public platform::ui::ViewController {
 public:
  explicit FakeDetailPage(std::string name) : name(std::move(name)) {}
  std::string name;
  std::shared_ptr<VXDatabaseSession> session;
};

class DetailContainerTest : public AfterSessionTest {
 protected:
  void SetUp() override {
    AfterSessionTest::SetUp();
    // The page registry is reached through static calls and is not tied to one test, so this list
    // and the one in TearDown have to stay equal.
    for (const char* name :
         {"VXSessionDetailManualViewController", "VXSessionDetailDataViewController",
          "VXSessionDetailAdditionalInfoViewController", "VXSessionDetailGraphViewController",
          "VXSessionDetailHeartRateViewController"})
      VXSessionDetailPages::registerPage(
          name, [name](const std::shared_ptr<VXDatabaseSession>& session,
                       const std::shared_ptr<VXSlidingTabViewController>&) {
            auto page = std::make_shared<FakeDetailPage>(name);
            page->session = session;
            return page;
          });
    // The last tab depends on this setting, so a test starts with it off and turns it on itself
    // where needed.
    VXSettings::settings()->set(settings::didConnectToHeartRateMonitor, false);
  }
  void TearDown() override {
    for (const char* name :
         {"VXSessionDetailManualViewController", "VXSessionDetailDataViewController",
          "VXSessionDetailAdditionalInfoViewController", "VXSessionDetailGraphViewController",
          "VXSessionDetailHeartRateViewController"})
      VXSessionDetailPages::unregisterPage(name);
    detail.reset();
    AfterSessionTest::TearDown();
  }
  void showDetail(const std::shared_ptr<VXDatabaseSession>& session, bool speak = false) {
    auto root = std::make_shared<platform::ui::ViewController>();
    nav = std::make_shared<platform::ui::NavigationController>(root);
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    detail = std::make_shared<VXSessionDetailMainViewController>();
    // Session and speak flag are set before the push, so they are in place when the view loads and
    // appears.
    detail->setSession(session);
    detail->playSessionSummaryVoiceFeedbackOnOpen = speak;
    nav->pushViewController(detail, false);
    settle();
  }
  // Gives an empty list when the container has no tabs. An unexpected page becomes "?", so it
  // fails the comparison instead of dropping out of it.
  std::vector<std::string> tabPages() {
    std::vector<std::string> names;
    if (!detail->slidingTabViewController())
      return names;
    for (const auto& tab : detail->slidingTabViewController()->datasource()) {
      auto vc = tab->viewController;
      if (auto page = std::dynamic_pointer_cast<FakeDetailPage>(vc))
        names.push_back(page->name);
      else if (std::dynamic_pointer_cast<VXHeartRateUpsellingViewController>(vc))
        names.push_back("upselling");
      else
        names.push_back("?");
    }
    return names;
  }
  std::shared_ptr<platform::ui::NavigationController> nav;
  std::shared_ptr<VXSessionDetailMainViewController> detail;
};

}  // namespace kv::test
