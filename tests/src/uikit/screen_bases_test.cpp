/*
 * Checks how the app's base screens and their helpers behave as screens come and go: the
 * notifications posted, what the rule engine and the analytics tracker hear, and how child
 * screens, overlays and placeholder screens are handled. The fixture puts a fake engine and a
 * recording tracker behind static setters before each test and takes them out afterwards. The
 * navigation tests push, pop or present named screens, call settle() so that the transition can
 * finish, and then compare the recorded strings in order. The placeholder screens are also
 * compared with stored pictures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/uikit/controllers/vx_rule_engine_reporting.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/recording_analytics_tracker.h"

namespace kv::test {
namespace {

using platform::Value;

// Keeps names in call order with duplicates, so comparing the whole list also catches a screen
// that is reported twice.
struct FakeRuleEngine : VXRuleEngineReporting {
  void reportScreen(const std::string& name) override { reported.push_back(name); }
  std::vector<std::string> reported;
};

// The screen notifications, as "<kind>:<screen name or ->" in order.
struct Posts {
  // The callbacks capture this, so a Posts has to stay at one address while it observes. Posts
  // from other screens land in the same list, which is why the tests filter by screen name.
  Posts() {
    for (auto [name, kind] : {std::pair{kNotifyVXViewControllerDidAppear, "appear"},
                              {kNotifyVXViewControllerDidDisappear, "disappear"},
                              {kNotifyVXViewControllerFinished, "finished"}})
      tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, kind = std::string(kind)](const platform::Notification& n) {
            seen.push_back(kind + ":" + n.userInfo[kVXViewControllerScreenNameKey].stringValue());
            infos.push_back(n.userInfo);
          }));
  }
  std::vector<platform::ObserverToken> tokens;
  std::vector<std::string> seen;
  std::vector<Value> infos;
};

class Screen : public VXKestravonBaseViewController {
 public:
  // The name is set at construction so that it is in place before the first appearance, whose
  // notifications and reports carry it.
  explicit Screen(std::string name) { setScreenName(std::move(name)); }
  std::string className() const override { return "Screen"; }
};

class ScreenBasesTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    // The source is static state shared with other tests, so the one found here is kept for
    // TearDown to restore.
    engineSource_ = VXRuleEngineReporting::source();
    // The lambda holds its own shared pointer to the fake engine, so the engine lives as long as
    // the source is installed.
    VXRuleEngineReporting::setSource([e = engine] { return e; });
    VXAnalyticsTracking::setTracker(tracker);
  }
  void TearDown() override {
    VXRuleEngineReporting::setSource(engineSource_);
    VXAnalyticsTracking::setTracker(nullptr);
    UikitTest::TearDown();
  }
  VXRuleEngineReporting::Source engineSource_;
  std::shared_ptr<FakeRuleEngine> engine = std::make_shared<FakeRuleEngine>();
  std::shared_ptr<RecordingAnalyticsTracker> tracker =
      std::make_shared<RecordingAnalyticsTracker>();
};

TEST_F(ScreenBasesTest, UserInfoHoldsWhatIsSet) {
  VXViewController c;
  // The entries count "userObject", which is there even when nothing else is given, plus one for
  // each value set. All four values give 1 + 4 = 5, and a screen and a google name give 1 + 2 = 3.
  // An empty parameters dictionary adds nothing, just like a null value.
  struct Case {
    VXOptionalName screen, localytics, google;
    Value parameters;
    size_t entries;
  } cases[] = {
      {{}, {}, {}, Value(), 1},
      {{}, {}, {}, Value(platform::Dictionary{}), 1},
      {"a", "b", "c", Value::dictionary({{"k", 1}}), 5},
      {"a", {}, "c", Value(), 3},
  };
  for (auto& t : cases) {
    auto info =
        buildUserInfoNotificationDictionary(c, t.screen, t.localytics, t.google, t.parameters);
    EXPECT_EQ(info.count(), t.entries);
    EXPECT_EQ(info["userObject"].stringValue(), "VXViewController");
  }
}

TEST_F(ScreenBasesTest, NotificationOrder) {
  // Each row is one way of leaving the detail screen. Being in transition suppresses both the
  // appear and the disappear post, while a switched-off appear leaves the disappear post alone.
  // The finished post comes last in every row.
  struct Case {
    const char* what;
    bool inTransition;
    bool sendAppear;
    bool dismiss;  // else pop
    std::vector<std::string> expected;
  } cases[] = {
      {"pop", false, true, false, {"appear:detail", "disappear:detail", "finished:detail"}},
      {"pop in transition", true, true, false, {"finished:detail"}},
      {"pop without appear", false, false, false, {"disappear:detail", "finished:detail"}},
      {"dismiss", false, true, true, {"appear:detail", "disappear:detail", "finished:detail"}},
  };
  for (auto& t : cases) {
    auto root = std::make_shared<Screen>("root");
    show(root);
    auto detail = std::make_shared<Screen>("detail");
    // Both flags are set before the screen is pushed or presented, so its first appearance already
    // sees them.
    detail->setInTransition(t.inTransition);
    detail->setShouldSendViewDidAppear(t.sendAppear);
    Posts posts;
    if (t.dismiss) {
      // The detail screen is presented inside a navigation controller, so it must post its own
      // finish although it is the container that gets dismissed.
      auto nav = std::make_shared<platform::ui::NavigationController>(detail);
      root->presentViewController(nav, false);
      settle();
      root->dismissViewControllerAnimated(false);
    } else {
      auto nav = std::make_shared<platform::ui::NavigationController>(root);
      show(nav);
      nav->pushViewController(detail, false);
      settle();
      nav->popViewControllerAnimated(false);
    }
    settle();
    std::vector<std::string> detailPosts;
    // Root appears and disappears during the same steps, so its posts are dropped before the order
    // is compared.
    for (auto& s : posts.seen)
      if (s.find(":detail") != std::string::npos)
        detailPosts.push_back(s);
    EXPECT_EQ(detailPosts, t.expected) << t.what;
    // The second row starts with the flag set, so this shows that the transition itself clears it.
    EXPECT_FALSE(detail->inTransition()) << t.what;
    // Empties the window so that the next row starts without this row's screens.
    window->setRootViewController(nullptr);
  }
}

TEST_F(ScreenBasesTest, RuleEngineHearsTheFirstAppearanceAnalyticsEveryOne) {
  auto root = std::make_shared<Screen>("root");
  auto nav = std::make_shared<platform::ui::NavigationController>(root);
  show(nav);
  auto detail = std::make_shared<Screen>("detail");
  nav->pushViewController(detail, false);
  settle();
  nav->popViewControllerAnimated(false);
  settle();
  // Root is marked as in transition before it is covered again. The closing "root" in the
  // tracker's list shows that its return is still counted.
  root->setInTransition(true);
  nav->pushViewController(detail, false);
  settle();
  nav->popViewControllerAnimated(false);
  settle();
  // Detail is pushed twice and root comes back twice, yet the engine hears each name once. The
  // tracker hears all five appearances.
  EXPECT_EQ(engine->reported, (std::vector<std::string>{"root", "detail"}));
  EXPECT_EQ(tracker->views, (std::vector<std::string>{"root", "detail", "root", "detail", "root"}));
  EXPECT_TRUE(root->hasAlreadyAppeared());
  // Nameless screens report nothing, but count as having appeared.
  auto nameless = std::make_shared<VXKestravonBaseViewController>();
  nav->pushViewController(nameless, false);
  settle();
  EXPECT_TRUE(nameless->hasAlreadyAppeared());
  EXPECT_EQ(engine->reported.size(), 2u);
}

// Under the app's bar a pushed screen shows only the back arrow (its base screen
// blanks the back title); a tap on the arrow leaves the screen as a pop does.
TEST_F(ScreenBasesTest, ATapOnTheBackArrowLeavesTheScreen) {
  // The app's styling is applied before the navigation bar is made, so the bar tested here is a
  // styled one.
  VXStyleSheet::globalStyleSheet()->styleUIAppearances();
  auto root = std::make_shared<Screen>("root");
  auto nav = std::make_shared<platform::ui::NavigationController>(root);
  show(nav);
  auto detail = std::make_shared<Screen>("detail");
  nav->pushViewController(detail, true);
  settle();
  // Recording starts after the push has settled, so the expected list has no "appear:detail".
  Posts posts;
  auto bar = nav->navigationBar();
  auto back = bar->backButtonFrame();
  ASSERT_TRUE(back);
  EXPECT_EQ(bar->backButtonTitle(), "");
  // A button exactly as wide as the arrow leaves no room for a title beside it.
  EXPECT_EQ(back->width(), bar->backIndicatorImage()->size().width);
  // The frame is in the bar's coordinates and the tap is made in the window's, hence the
  // conversion.
  auto arrow = bar->convertRectToView(*back, nullptr);
  platform::ui::TouchSynthesizer(*window).tap({arrow.midX(), arrow.midY()});
  settle();
  EXPECT_EQ(nav->topViewController(), root);
  std::erase_if(posts.seen, [](auto& s) { return s.find(":detail") == std::string::npos; });
  EXPECT_EQ(posts.seen, (std::vector<std::string>{"disappear:detail", "finished:detail"}));
  EXPECT_EQ(tracker->views.back(), "root");
  EXPECT_FALSE(bar->backButtonFrame());
}

TEST_F(ScreenBasesTest, ContainmentPlacesTheChildInsideTheInsets) {
  VXViewController parent;
  auto container = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 320, 480));
  auto child = std::make_shared<platform::ui::ViewController>();
  // The insets run top, left, bottom, right. In a 320 by 480 container they give x = 20, y = 10,
  // width 320 - 20 - 40 = 260 and height 480 - 10 - 30 = 440.
  installChildViewController(parent, child, container, {10, 20, 30, 40});
  EXPECT_EQ(child->view()->frame(), platform::graphics::Rect(20, 10, 260, 440));
  EXPECT_EQ(child->parentViewController(), &parent);
  EXPECT_EQ(child->view()->autoresizingMask(), 18u);
  // A null child is accepted, and the child installed before can still be taken out afterwards.
  installChildViewController(parent, nullptr, container);
  uninstallChildViewController(child);
  EXPECT_EQ(child->parentViewController(), nullptr);
  EXPECT_EQ(child->view()->superview(), nullptr);
}

// The slot goes to the first overlay that registers. While a holds it, registering b changes
// nothing, and unregistering b must not free it. Registering null leaves the slot open.
TEST_F(ScreenBasesTest, OverlaySlot) {
  auto& arbiter = *VXOverlayManager::sharedInstance();
  auto a = std::make_shared<platform::Object>();
  auto b = std::make_shared<platform::Object>();
  arbiter.registerOverlay(nullptr);
  EXPECT_TRUE(arbiter.canShowOverlay());
  arbiter.registerOverlay(a);
  arbiter.registerOverlay(b);
  EXPECT_EQ(arbiter.currentOverlay(), a);
  arbiter.unregisterOverlay(b);
  EXPECT_EQ(arbiter.currentOverlay(), a);
  arbiter.unregisterOverlay(a);
  EXPECT_TRUE(arbiter.canShowOverlay());
  arbiter.registerOverlay(b);
  // The manager must not own the overlay: dropping this last reference frees the slot without an
  // unregister call.
  b.reset();  // released while current
  EXPECT_TRUE(arbiter.canShowOverlay());
}

TEST_F(ScreenBasesTest, EmptyPlaceholderAndItsButton) {
  auto placeholder = std::make_shared<VXEmptyTableViewController>();
  show(placeholder);
  placeholder->setTitleText("No sessions yet");
  placeholder->setDescriptionText("Your finished sessions will show up here.");
  placeholder->setPlaceholderImage(platform::graphics::Image::imageNamed("img_empty_session_list"));
  auto center = placeholder->noElementImageViewCenterConstraint();
  ASSERT_TRUE(center);
  // The image sits at 60 without a button and moves to 85 once there is one. The same constraint
  // object is read throughout, so its constant is changed in place.
  EXPECT_EQ(center->constant(), 60);
  EXPECT_TRUE(placeholder->actionButton()->isHidden());
  EXPECT_TRUE(matchesUikitReference(picture(), "empty_placeholder.png"));

  int taps = 0;
  placeholder->setActionButtonTitle("Start a session");
  // The fixture's address serves as the key of this action, and the same key removes it below.
  placeholder->addTargetToActionButton(this, [&] { ++taps; });
  EXPECT_FALSE(placeholder->actionButton()->isHidden());
  EXPECT_EQ(center->constant(), 85);
  placeholder->actionButton()->sendActionsForControlEvents(
      platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(matchesUikitReference(picture(), "empty_placeholder_button.png"));
  placeholder->removeTargetFromActionButton(this);
  // The title is still set here, so a title without a target does not keep the button visible. The
  // image stays at 85 and does not go back to 60.
  EXPECT_TRUE(placeholder->actionButton()->isHidden());
  EXPECT_EQ(center->constant(), 85);
}

TEST_F(ScreenBasesTest, NetworkUnavailableScreen) {
  auto screen = std::make_shared<VXNetworkUnavailableViewController>();
  show(screen);
  // The test sets no text, so the headline and its tint colour come from the screen itself.
  EXPECT_EQ(screen->headlineLabel()->text(), "Network unavailable");
  EXPECT_EQ(screen->headlineLabel()->textColor(), *VXStyleSheet::globalStyleSheet()->tintColor());
  EXPECT_TRUE(matchesUikitReference(picture(), "network_unavailable.png"));
}

}  // namespace
}  // namespace kv::test
