#include "src/uikit/alert/vx_browser_failure_alert.h"

#include <gtest/gtest.h>

#include "platform/foundation/browser_opener.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/pasteboard.h"
#include "src/uikit/alert/vx_choice_alert.h"

namespace kv::test {
namespace {

std::vector<std::shared_ptr<platform::ui::AlertView>> shownAlerts() {
  std::vector<std::shared_ptr<platform::ui::AlertView>> alerts;
  for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
    if (auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialog))
      alerts.push_back(alert);
  return alerts;
}

// A page no browser could show is told once, with its address, which a button copies.
TEST(BrowserFailureAlertTest, TellsTheAddressOnceAndCopiesIt) {
  VXBrowserFailureAlert::install();
  VXBrowserFailureAlert::install();  // again: still one observer
  const std::string page = "https://www.facebook.com/dialog/oauth?client_id=1&state=abc";
  platform::reportBrowserCouldNotShowPage(page);
  platform::reportBrowserCouldNotShowPage(page);  // the same page while its alert is up
  platform::RunLoop::main().runUntilIdle();
  auto alerts = shownAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), "No Web Browser");
  EXPECT_NE(alerts[0]->message().find(page), std::string::npos) << alerts[0]->message();
  ASSERT_EQ(alerts[0]->buttonTitleAtIndex(alerts[0]->firstOtherButtonIndex()), "Copy Address");
  alerts[0]->tapButtonAtIndex(alerts[0]->firstOtherButtonIndex());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(platform::ui::Pasteboard::generalPasteboard().string(), page);
  EXPECT_TRUE(shownAlerts().empty());

  // Closed, the same page fails again: told again. Uninstalled: not at all.
  platform::reportBrowserCouldNotShowPage(page);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(shownAlerts().size(), 1u);
  shownAlerts()[0]->tapButtonAtIndex(shownAlerts()[0]->cancelButtonIndex());
  VXBrowserFailureAlert::uninstall();
  platform::reportBrowserCouldNotShowPage(page);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(shownAlerts().empty());
}

// A link of another kind that nothing took says what it is and offers what to copy: a mail
// link's address, to write to by hand; another link as it stands.
TEST(BrowserFailureAlertTest, TellsMailAndOtherLinksByTheirKind) {
  struct Case {
    const char* link;
    const char* title;
    const char* copied;
  } cases[] = {
      {"mailto:help%40example.com?subject=GPS", "No Mail Program", "help@example.com"},
      {"tel:+4930123456", "Link Not Opened", "tel:+4930123456"},
  };
  VXBrowserFailureAlert::install();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    platform::reportBrowserCouldNotShowPage(c.link);
    platform::RunLoop::main().runUntilIdle();
    auto alerts = shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), c.title);
    EXPECT_NE(alerts[0]->message().find(c.copied), std::string::npos) << alerts[0]->message();
    alerts[0]->tapButtonAtIndex(alerts[0]->firstOtherButtonIndex());
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(platform::ui::Pasteboard::generalPasteboard().string(), c.copied);
    EXPECT_TRUE(shownAlerts().empty());
  }
  VXBrowserFailureAlert::uninstall();
}

TEST(ChoiceAlertTest, EachButtonRunsItsOwnAction) {
  std::vector<std::string> ran;
  auto alert = VXChoiceAlert::show(
      "Title", "Message", {"OK", [&] { ran.push_back("ok"); }},
      {{"One", [&] { ran.push_back("one"); }}, {"Two", [&] { ran.push_back("two"); }}});
  ASSERT_EQ(alert->numberOfButtons(), 3);
  alert->tapButtonAtIndex(alert->firstOtherButtonIndex() + 1);
  EXPECT_EQ(ran, std::vector<std::string>{"two"});
  EXPECT_FALSE(alert->isVisible());
}

}  // namespace
}  // namespace kv::test
