/*
 * Opens the detail container for different sessions and checks what it builds: tabs or a single
 * page, the title, the share button and the spoken summary. The fixture's fake pages report their
 * registered names, so the tests compare the container's choices and not the content of the pages.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/date_formatter.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/rules/cards/vx_upselling_cards.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "src/uikit/slidingtab/vx_sliding_tab.h"
#include "tests/src/screens/sessiondetail/detail_container_fixture.h"

using platform::Value;

namespace kv::test {
namespace {

// A heart rate trace on the server brings the heart rate page last, whatever the monitor setting
// says. Without a trace, a user who never connected a monitor gets the upselling page there, and
// one who did gets three tabs only.
TEST_F(DetailContainerTest, TabDecision) {
  enum class Heart { None, Samples, Trace, OnServer };
  struct Case {
    Heart heart;
    bool monitorEverConnected;
    std::vector<std::string> pages;
  };
  const std::vector<std::string> three = {"VXSessionDetailDataViewController",
                                          "VXSessionDetailAdditionalInfoViewController",
                                          "VXSessionDetailGraphViewController"};
  auto with = [&](const std::string& last) {
    auto pages = three;
    pages.push_back(last);
    return pages;
  };
  const Case cases[] = {
      {Heart::OnServer, false, with("VXSessionDetailHeartRateViewController")},
      {Heart::OnServer, true, with("VXSessionDetailHeartRateViewController")},
      {Heart::None, false, with("upselling")},
      {Heart::None, true, three},
  };
  for (const auto& c : cases) {
    // The label joins both inputs in one number: OnServer is 3, so with a monitor connected the
    // case reads 31.
    SCOPED_TRACE(static_cast<int>(c.heart) * 10 + c.monitorEverConnected);
    VXSettings::settings()->set(settings::didConnectToHeartRateMonitor, c.monitorEverConnected);
    auto session = finishedRun();
    if (c.heart == Heart::OnServer)
      session->heartRateInfo()->setHeartRateTraceAvailableOnServer(true);
    ASSERT_TRUE(session->save());
    showDetail(session);
    EXPECT_EQ(tabPages(), c.pages);
    EXPECT_EQ(detail->manualPage(), nullptr);
    EXPECT_EQ(detail->slidingTabViewController()->currentIndex(), 0);
  }
}

// A manual session replaces the tabs altogether, so the tab controller has to be null, not merely
// empty.
TEST_F(DetailContainerTest, ManualSessionGetsOnePageAndTheShareButton) {
  auto session = finishedRun();
  session->setManuallyEntered(true);
  ASSERT_TRUE(session->save());
  showDetail(session);
  ASSERT_NE(detail->manualPage(), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<FakeDetailPage>(detail->manualPage())->session, session);
  EXPECT_EQ(detail->slidingTabViewController(), nullptr);
  EXPECT_NE(detail->navigationItem()->rightBarButtonItem(), nullptr);
}

TEST_F(DetailContainerTest, TitleIsShortDateAndTime) {
  auto session = finishedRun();  // 2014-05-13 16:53:20 UTC
  showDetail(session);
  const platform::Date start(1400000000);
  using Style = platform::DateFormatter::Style;
  // The expected text comes from the same formatter, so the test holds in whatever locale and time
  // zone it runs.
  EXPECT_EQ(detail->title(),
            platform::DateFormatter::localizedStringFromDate(start, Style::Short, Style::None) +
                " - " +
                platform::DateFormatter::localizedStringFromDate(start, Style::None, Style::Short));
  EXPECT_NE(detail->title().find(" - "), std::string::npos);
}

TEST_F(DetailContainerTest, WithoutASessionNothingIsBuiltAndItLeaves) {
  showDetail(nullptr);
  EXPECT_EQ(detail->slidingTabViewController(), nullptr);
  EXPECT_EQ(detail->manualPage(), nullptr);
  // The container has taken itself off the stack, which leaves the root page on top.
  EXPECT_EQ(nav->topViewController(), nav->viewControllers().front());
}

TEST_F(DetailContainerTest, SummarySpokenOnceWhenAsked) {
  showDetail(finishedRun(), true);
  EXPECT_EQ(detail->spokenSummaries(), 1);
  // Covering the container and coming back makes it appear a second time, which must not speak
  // again. The count belongs to one container: the new one opened below starts at 0.
  auto cover = std::make_shared<platform::ui::ViewController>();
  nav->pushViewController(cover, false);
  settle();
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(detail->spokenSummaries(), 1);
  showDetail(finishedRun(), false);
  EXPECT_EQ(detail->spokenSummaries(), 0);
}

}  // namespace
}  // namespace kv::test
