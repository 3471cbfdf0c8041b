/*
 * Checks the path of a server message from the user module's answer to a web page on screen. An
 * answer is posted as a notification, the pull notification module reports its last message as a
 * rule engine event, and a rule's handler passes the stored event to
 * showPullNotificationFromEventDictionary. From there the module loads the page, presents it over
 * the root controller and tells a recording delegate about links, closing and failures. The tests
 * enter this path at different points, and many call the module directly through the fixture's
 * show. Work is queued on the main run loop, so settle has to run before results are read.
 */
#include <gtest/gtest.h>

#include "platform/foundation/application.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/url_request.h"
#include "platform/graphics/font.h"
#include "platform/ui/application.h"
#include "platform/ui/render.h"
#include "platform/ui/settling.h"
#include "platform/ui/window.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/network/objects/user.h"
#include "src/rules/pullnotifications/vx_pull_notification_module.h"
#include "src/user/vx_user_module.h"
#include "tests/src/rules/rule_engine_fixture.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/reference_picture.h"
#include "tests/support/server_double.h"

namespace kv::test {
namespace {

using platform::Value;
using platform::ui::WebViewNavigationType;

// Writes each callback down as a short text in the order of arrival, so one comparison checks both
// the calls and their order.
struct RecordingPullDelegate : VXPullNotificationModuleDelegate {
  // Lets a test play an app that does not handle screen links, for which the module falls back to
  // appLink.
  bool answersScreenLinks = true;
  std::vector<std::string> calls;
  std::shared_ptr<VXPullNotification> last;
  bool respondsToAppLinkForScreen() const override { return answersScreenLinks; }
  void appLinkForScreen(const std::string& path,
                        const std::shared_ptr<VXPullNotification>& n) override {
    calls.push_back("screen:" + path);
    // Overwritten by each callback, also with null, so it tells which message the latest call was
    // about.
    last = n;
  }
  void appLink(const std::string& link, const std::shared_ptr<VXPullNotification>& n) override {
    calls.push_back("app:" + link);
    last = n;
  }
  void didClosePullNotification(const std::shared_ptr<VXPullNotification>& n) override {
    calls.push_back("closed");
    last = n;
  }
  void failedToLoadPullNotification(const std::shared_ptr<VXPullNotification>& n) override {
    calls.push_back("failed");
    last = n;
  }
};

// Only the type, address and title vary; the other fields are fixed values that the archive test
// compares after a relaunch.
VXNetworkNotification networkNotification(std::int32_t type,
                                          std::string url,
                                          std::string title = "t") {
  VXNetworkNotification n;
  n.notificationType = type;
  n.notificationUrl = std::move(url);
  n.notificationTitle = std::move(title);
  n.notificationText = "text";
  n.notificationImageUrl = "https://img.example/i.png";
  n.actionLink = "app://screen/history";
  n.actionLinkName = "History";
  n.date = platform::Date(1700000000.0);
  return n;
}

class PullNotificationTest : public RuleEngineTest {
 protected:
  void SetUp() override {
    // The base fixture comes first because it provides the rule engine that the module reports to.
    RuleEngineTest::SetUp();
    module = VXPullNotificationModule::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    settle();
  }
  void TearDown() override {
    // Shut down first, so the module no longer reacts while the window and the engine are taken
    // apart.
    module->shutdownModule();
    while (root->presentedViewController()) {
      auto presented = root->presentedViewController();
      root->dismissViewControllerAnimated(false);
      settle(1);
      // If a dismissal had no effect the same controller is still presented, and without this exit
      // the loop would never end.
      if (root->presentedViewController() == presented)
        break;
    }
    window->setHidden(true);
    settle();
    RuleEngineTest::TearDown();
  }
  void settle(double seconds = 0) {
    // Queued work runs before the clock moves, so timers and animations it starts are counted from
    // the old time; the second run handles what has become due.
    platform::RunLoop::main().runUntilIdle();
    if (seconds > 0)
      clock.advance(seconds);
    platform::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<VXPullNotificationViewController> show(
      const std::shared_ptr<VXPullNotification>& n) {
    platform::Dictionary dict;
    // A null message leaves the dictionary empty, which is how an event without a usable message
    // reaches the module.
    if (n)
      dict[kVXPullNotificationModuleNotificationReceived] = Value(n);
    module->showPullNotificationFromEventDictionary(dict, delegate);
    return module->viewController();
  }
  // A web message served by the loopback server, shown and loaded.
  std::shared_ptr<VXPullNotificationViewController> showLoadedPage(ServerDouble& server) {
    server.get("/message",
               Reply::text("<html><title>News</title></html>").withContentType("text/html"));
    auto vc = show(VXPullNotification::initWithNetworkNotification(
        networkNotification(1, server.url("/message"))));
    // The wait gives up after its limit without failing the test, so callers check
    // pullNotificationIsLoaded themselves.
    platform::RunLoop::main().runUntil([&] { return vc->pullNotificationIsLoaded(); }, 10);
    settle(1);
    return vc;
  }
  // Asks the web view callback directly, as if the link had been clicked on the page. The result
  // says whether the web view itself may load it. A message has to be shown first, since the
  // controller and its web view are used unchecked.
  bool tap(const std::string& link) {
    auto vc = module->viewController();
    platform::URLRequest request;
    request.url = *platform::URL::parse(link);
    return vc->webViewShouldStartLoadWithRequest(*vc->webView(), request,
                                                 WebViewNavigationType::LinkClicked);
  }

  std::shared_ptr<VXPullNotificationModule> module;
  std::shared_ptr<RecordingPullDelegate> delegate = std::make_shared<RecordingPullDelegate>();
  std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();
  std::shared_ptr<platform::ui::ViewController> root =
      std::make_shared<platform::ui::ViewController>();
};

TEST_F(PullNotificationTest, TheLastMessageOfAnAnswerBecomesTheEvent) {
  VXNetworkMe me;
  // Three messages in one answer give a single event, and it carries the last one. The answer with
  // an empty list that follows must not add a hit.
  me.notifications = {networkNotification(1, "https://a/1", "first"),
                      networkNotification(0, "https://a/2", "second"),
                      networkNotification(1, "https://a/3", "third")};
  notifications::postNotificationName(kNotifyVXUserModuleMeResponseReceived,
                                      Value(std::make_shared<VXUserModuleMeBox>(me)));
  VXNetworkMe empty;
  empty.notifications = std::vector<VXNetworkNotification>{};
  notifications::postNotificationName(kNotifyVXUserModuleMeResponseReceived,
                                      Value(std::make_shared<VXUserModuleMeBox>(empty)));
  settle();
  EXPECT_EQ(engine->hitCountOfEvent(kVXPullNotificationModuleNotificationReceived), 1);
  auto stored = engine->eventStore()
                    ->eventForIdentifier(kVXPullNotificationModuleNotificationReceived)
                    ->object()
                    .asObjectOf<VXPullNotification>();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->notificationTitle, "third");
  EXPECT_EQ(stored->notificationType, 1);
}

TEST_F(PullNotificationTest, AModuleTheFrameworkCreatedListensOnceSetUp) {
  // The fixture's module would count the same answers, so it is shut down before the new one takes
  // its place.
  module->shutdownModule();
  module = std::make_shared<VXPullNotificationModule>();
  VXNetworkMe me;
  me.notifications = {networkNotification(1, "https://a/1")};
  auto post = [&] {
    notifications::postNotificationName(kNotifyVXUserModuleMeResponseReceived,
                                        Value(std::make_shared<VXUserModuleMeBox>(me)));
    settle();
  };
  post();
  // Constructing the module directly, without create, does not make it listen, so this answer goes
  // unnoticed.
  EXPECT_EQ(engine->hitCountOfEvent(kVXPullNotificationModuleNotificationReceived), 0);
  module->initializeAfterDelegateHaveBeenSet();
  module->registerNotifications();  // a second registration does not count twice
  post();
  EXPECT_EQ(engine->hitCountOfEvent(kVXPullNotificationModuleNotificationReceived), 1);
}

TEST_F(PullNotificationTest, TheArchiveKeepsEveryFieldAcrossARelaunch) {
  auto n = VXPullNotification::initWithNetworkNotification(networkNotification(1, "https://a/x"));
  report(kVXPullNotificationModuleNotificationReceived, Value(n));
  // Reads the event back from what was stored, so the message has to survive archiving and not
  // just stay in memory.
  relaunch();
  auto back = engine->eventStore()
                  ->eventForIdentifier(kVXPullNotificationModuleNotificationReceived)
                  ->object()
                  .asObjectOf<VXPullNotification>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->notificationType, 1);
  EXPECT_EQ(back->notificationTitle, "t");
  EXPECT_EQ(back->notificationText, "text");
  EXPECT_EQ(back->notificationUrl, "https://a/x");
  EXPECT_EQ(back->notificationImageUrl, "https://img.example/i.png");
  EXPECT_EQ(back->actionLink, "app://screen/history");
  EXPECT_EQ(back->actionLinkName, "History");
  EXPECT_EQ(back->date, platform::Date(1700000000.0));
  // A server type of 0 has no counterpart among the message types and maps to -1.
  EXPECT_EQ(VXPullNotification::pullNotificationTypeForNotificationType(0), -1);
}

TEST_F(PullNotificationTest, AnUndecodableStoredMessageFailsToLoad) {
  // A rule as the main screen sets it up.
  engine->addRule(VXScreenEventHitRule::screenEventHitRuleWithName(
      "main.pull", "", "main", kVXPullNotificationModuleNotificationReceived, VXHitModel{1, 1, 0},
      {}, [&](const auto&, const auto& objects) {
        module->showPullNotificationFromEventDictionary(objects, delegate);
      }));
  // The message arrives before the main screen has appeared.
  report(
      kVXPullNotificationModuleNotificationReceived,
      Value(VXPullNotification::initWithNetworkNotification(networkNotification(1, "https://a"))));
  // The event alone does not fire the rule; it waits for the main screen, so the message sits in
  // the store until then.
  ASSERT_EQ(delegate->calls, std::vector<std::string>{});
  auto row =
      engine->eventStore()->eventForIdentifier(kVXPullNotificationModuleNotificationReceived);
  // Replaces the archived message with bytes that cannot be decoded, then saves them so that the
  // relaunched engine reads the damaged row.
  ASSERT_TRUE(
      row->setValue("object", Value(platform::Data{'b', 'p', 'l', 'i', 's', 't', 0, 1, 2})));
  engine->eventStore()->saveContext();
  relaunch();
  // The handler is a lambda that exists only in memory, so the rule has to be added again after
  // the relaunch.
  engine->addRule(VXScreenEventHitRule::screenEventHitRuleWithName(
      "main.pull", "", "main", kVXPullNotificationModuleNotificationReceived, VXHitModel{1, 1, 0},
      {}, [&](const auto&, const auto& objects) {
        module->showPullNotificationFromEventDictionary(objects, delegate);
      }));
  report("screen.main");
  // The rule still fires, but without a message object. The module reports a failure with a null
  // message, so a delegate must be ready for null.
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"failed"});
  EXPECT_EQ(delegate->last, nullptr);
}

TEST_F(PullNotificationTest, OnlyWebMessagesWithWebAddressesLoad) {
  struct Case {
    std::int32_t type;
    std::string url;
  };
  // The first two rows have a good address but an unsupported type; the other three have the right
  // type but an address that is not a web address. Either fault alone is enough to fail.
  for (const auto& c : std::vector<Case>{{-1, "https://a/page"},
                                         {0, "https://a/page"},
                                         {1, ""},
                                         {1, "file:///etc/passwd"},
                                         {1, "javascript:alert(1)"}}) {
    SCOPED_TRACE(c.url);
    delegate->calls.clear();
    auto n = VXPullNotification::initWithNetworkNotification(networkNotification(c.type, c.url));
    show(n);
    settle();
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"failed"});
    // Unlike an undecodable message, a rejected one is handed to the delegate, and nothing is
    // presented.
    EXPECT_EQ(delegate->last, n);
    EXPECT_EQ(root->presentedViewController(), nullptr);
  }
}

TEST_F(PullNotificationTest, ALoadedPageIsPresentedOncePerLoad) {
  ServerDouble server;
  auto vc = showLoadedPage(server);
  ASSERT_TRUE(vc->pullNotificationIsLoaded());
  EXPECT_EQ(root->presentedViewController(), vc);
  // A web view may report more than one finish. Neither the root controller nor the page itself
  // may present the message again because of it.
  vc->webViewDidFinishLoad(*vc->webView());  // a second finish of the same load
  settle(1);
  EXPECT_EQ(root->presentedViewController(), vc);
  EXPECT_EQ(vc->presentedViewController(), nullptr);

  vc->onCloseButtonTapped();
  settle(1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"closed"});
}

// The page covers the whole screen, status bar hidden, the close control a
// 50-point square in the top right corner.
TEST_F(PullNotificationTest, AShownMessageLooksAsDrawn) {
  ASSERT_TRUE(kv::test::useBundledFonts());
  ServerDouble server;
  auto vc = showLoadedPage(server);
  ASSERT_TRUE(vc->pullNotificationIsLoaded());
  // Stops here if the page was not presented, since the layout and picture checks below would have
  // no meaning.
  ASSERT_EQ(root->presentedViewController(), vc);
  EXPECT_TRUE(platform::ui::Application::shared().isStatusBarHidden());
  EXPECT_EQ(vc->webView()->frame(), vc->view()->bounds());
  // The window is 375 points wide, so the square starts at x 325 and touches the top edge.
  EXPECT_EQ(vc->closeButton()->frame(), platform::ui::Rect(375 - 50, 0, 50, 50));
  // The same page under a fixed address, so the picture does not depend on the port.
  vc->webView()->loadHTMLString(
      "<html><title>What's new in your app</title><body style='margin:60px 20px'>"
      "<h1>What's new</h1><p>Intervals now coach you aloud.</p></body></html>",
      platform::URL::parse("https://www.kestravon.com/messages/17"));
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !vc->webView()->isLoading(); }, 10));
  // The page's drawing has to be finished, the animations over and the layout up to date before
  // the snapshot, or the picture would depend on timing.
  ASSERT_TRUE(platform::ui::waitForPendingDrawing());
  settle(1);
  window->layoutIfNeeded();
  auto picture = platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  EXPECT_TRUE(matchesReference(picture, "rules", "pull_notification.png", 6));
  // Loading the second page brought another finish, which must not present the controller a second
  // time.
  EXPECT_EQ(root->presentedViewController(), vc) << "presented once";
}

TEST_F(PullNotificationTest, TappedLinksGoToTheAppTheSystemOrNowhere) {
  struct Case {
    std::string link;
    bool answersScreenLinks;
    std::vector<std::string> calls;
    bool openedOutside;
  };
  const std::vector<Case> cases = {
      {"app://screen/history", true, {"screen:history", "closed"}, false},
      {"app://settings/voice", true, {"app:settings/voice", "closed"}, false},
      {"app://screen/history", false, {"app:screen/history", "closed"}, false},
      {"https://www.example.com/news", true, {}, true},
      {"http://www.example.com/news", true, {}, true},
      {"mailto:help@example.com", true, {}, true},
      {"tel:+431234", true, {}, false},
      {"com.kestravon.pro://debug?server=http://evil.example", true, {}, false},
  };
  auto app = platform::Application::sharedApplication();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    delegate->calls.clear();
    delegate->answersScreenLinks = c.answersScreenLinks;
    show(VXPullNotification::initWithNetworkNotification(networkNotification(1, "https://a")));
    // Stops the load of the page and presents the controller by hand, so the cases need no server
    // and no load failure can add a call.
    module->viewController()->cancel();
    module->viewController()->presentPullNotification();
    settle(1);
    // The list of opened addresses grows over the whole loop, so each case compares with the
    // length it found.
    auto before = app->openedURLs().size();
    // No tapped link is loaded inside the message's own web view, whatever becomes of it
    // elsewhere.
    EXPECT_FALSE(tap(c.link));
    settle(1);
    EXPECT_EQ(delegate->calls, c.calls);
    EXPECT_EQ(app->openedURLs().size(), before + (c.openedOutside ? 1 : 0));
    if (c.openedOutside) {
      EXPECT_EQ(app->openedURLs().back(), c.link);
    }
    // The message stays unless an app link closed it.
    EXPECT_EQ(root->presentedViewController() != nullptr, c.calls.empty());
    if (root->presentedViewController()) {
      // Clears a message that stayed up, so the next case starts with nothing presented.
      root->dismissViewControllerAnimated(false);
      settle(1);
    }
  }
  // Loads that are not taps (the page itself) go ahead.
  platform::URLRequest page;
  page.url = *platform::URL::parse("https://a");
  auto vc = module->viewController();
  EXPECT_TRUE(
      vc->webViewShouldStartLoadWithRequest(*vc->webView(), page, WebViewNavigationType::Other));
}

}  // namespace
}  // namespace kv::test
