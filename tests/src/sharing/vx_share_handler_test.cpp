/*
 * Runs whole shares through one share handler and checks what the user, the networks and the
 * delegate get. A fixture supplies a local server double, a Facebook kit double and a virtual
 * clock; the handler fetches post content from the server, posts to Facebook through the kit and
 * to Twitter over HTTP, and the results surface in the status bar, the error sheet and the
 * delegate's outcomes. User defaults, the screen factory and visible dialogs are process-wide, so
 * what a case sets there has to be undone before the next one runs. Server answers need real time
 * and animations and time limits need virtual time, so waits advance one or both.
 */
#include <gtest/gtest.h>

#include "platform/foundation/application.h"
#include "platform/foundation/user_defaults.h"
#include "platform/oauth/browser_login.h"
#include "platform/secrets/secret_store.h"
#include "platform/secrets/service_keys.h"
#include "platform/social/accounts.h"
#include "platform/social/social_request.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sharing/core/vx_share_status_bar.h"
#include "src/sharing/social/vxs_logins.h"
#include "src/sharing/social/vxs_post.h"
#include "src/sharing/social/vxs_social_settings.h"
#include "src/sharing/vx_sharing_notifications.h"
#include "tests/src/session/sync_fixture.h"
#include "tests/src/sharing/fake_share_screen.h"
#include "tests/src/sharing/share_session_fixture.h"
#include "tests/support/gate.h"
#include "tests/support/virtual_time_pump.h"

namespace kv::test {
namespace {

namespace fb = platform::facebook;
using platform::Value;

// One answer serves both the preview and the posting step. The screen shows generalShareMessage,
// the object under "post" becomes the Graph parameters, and the full Facebook url is cut down to
// "me/kestravon:run" before use. The nested "actions" array is there to check that a non-string
// parameter is sent as JSON text.
constexpr const char* kPostContent = R"({
  "generalShareMessage": "Anna ran 8 km",
  "facebook": {"post": {"message": "8 km!", "actions": [{"name": "Run", "link": "https://x"}]},
               "url": "https://graph.facebook.com/me/kestravon:run"},
  "twitter": {"message": "I ran 8 km"},
  "gplus": {"message": "8 km done", "url": "https://www.kestravon.com/s/1"}})";

// A shown app window to present from, a share screen factory and the delegate; Twitter goes to
// the double through a system account.
class ShareHandlerTest : public ShareSessionTest {
 public:
  // The base class goes first because the handler, kit, server and secret store used below belong
  // to it.
  void SetUp() override {
    ShareSessionTest::SetUp();
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 320, 568));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    // The factory captures this fixture, so TearDown has to clear it before the fixture dies. Each
    // screen built replaces the one held in screen, which therefore means the latest one.
    VXShareHandler::setShareScreenFactory(
        [this](const std::shared_ptr<VXShareControllerBase>& controller,
               const std::vector<std::shared_ptr<VXExternalSocialMediaChannel>>& channels) {
          screen = std::make_shared<FakeShareScreen>(controller, channels);
          return screen;
        });
    handler->setDelegate(delegate);
    handler->facebookAppId = "1234";
    handler->facebookAudience = VXSPostOptionFacebookAudienceFriends;
    // The session already holds publish_actions, so a Facebook post goes out without a login.
    // Cases about the publish login replace this session with one that has "email" alone.
    kit->session = VXSFacebookKit::ActiveSession{true, {"email", "publish_actions"}, "fbtok"};
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // setObject takes the value first and the key second. Each key is a fixed prefix followed by
    // the Twitter service type, and withoutTwitterConsumerKey and TearDown build the same names to
    // remove them.
    defaults->setObject("ck",
                        std::string("SocialConsumerKey.") + platform::social::kServiceTypeTwitter);
    defaults->setObject(
        "cs", std::string("SocialConsumerSecret.") + platform::social::kServiceTypeTwitter);
    defaults->setObject(server.baseUrl(),
                        std::string("SocialAPIBaseURL.") + platform::social::kServiceTypeTwitter);
    // A fatal failure in SetUp keeps the test body from running, so no case starts without the
    // Twitter account it relies on.
    ASSERT_TRUE(secrets->setSecretString("social.com.apple.twitter", "anna",
                                         R"({"oauth_token":"ta","oauth_token_secret":"sa"})"));
  }
  void TearDown() override {
    // Dialogs outlive a test that ends with its sheet still up, and some cases count the visible
    // ones. They are dismissed through their cancel button, without animation, while the handler
    // still exists.
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(dialog->cancelButtonIndex(), false);
    // The active session, the token cache's store and the two base URL settings are global, and
    // they are touched here only if usePlatformFacebookKit ran.
    if (platformKit_) {
      fb::Session::setActiveSession(nullptr);
      fb::TokenCache::setSecretStoreForTesting(nullptr);
      for (const char* key : {fb::kGraphBaseURLSettingKey, fb::kDialogBaseURLSettingKey})
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(key);
    }
    VXShareHandler::setShareScreenFactory(nullptr);
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    auto defaults = platform::UserDefaults::standardUserDefaults();
    for (const char* key : {"SocialConsumerKey.", "SocialConsumerSecret.", "SocialAPIBaseURL."})
      defaults->removeObjectForKey(std::string(key) + platform::social::kServiceTypeTwitter);
    ShareSessionTest::TearDown();
  }

  // The session is stored with the id 77, so its share can go straight to posting. Cases that need
  // an upload first use storedSession(0) instead.
  std::shared_ptr<VXShareParameter> shareOf(bool facebook, bool twitter) {
    auto p =
        sessionParameter(VXShareControllerSessionCompleted::controllerClass(), storedSession(77));
    p->facebookSharingEnabled = facebook;
    p->twitterSharingEnabled = twitter;
    return p;
  }
  void pump(double seconds) { pumpVirtualTime(clock, seconds); }
  bool pumpUntil(const std::function<bool()>& condition, double seconds = 30) {
    return pumpVirtualTimeUntil(clock, condition, seconds);
  }
  // Real time for the double's answers, virtual time for the animations.
  bool settleUntil(const std::function<bool()>& condition) {
    // Each of at most 400 rounds gives the run loop up to 0.05 s and then moves the virtual clock
    // by 0.1 s, so a wait that fails has advanced virtual time by 40 s. The condition is tested
    // before time moves, so one that already holds costs nothing.
    for (int i = 0; i < 400; ++i) {
      if (condition())
        return true;
      platform::RunLoop::main().runUntil(condition, 0.05);
      pump(0.1);
    }
    // The last round may be the one that made the condition true, so it is asked once more.
    return condition();
  }
  // Null while no error sheet is up, which is why many waits simply test this pointer.
  std::shared_ptr<platform::ui::ActionSheet> sheet() const { return handler->errorSheet(); }
  // No consumer key and secret for Twitter anywhere: neither in the environment nor in the store.
  void withoutTwitterConsumerKey() {
    // The key can come from two places, the defaults that SetUp filled and the stored service key,
    // so both are cleared. A failing ASSERT here leaves only this helper and not the calling test.
    auto defaults = platform::UserDefaults::standardUserDefaults();
    for (const char* key : {"SocialConsumerKey.", "SocialConsumerSecret."}) {
      const std::string name = key + std::string(platform::social::kServiceTypeTwitter);
      defaults->removeObjectForKey(name);
      ASSERT_TRUE(platform::secrets::setServiceKey(name, ""));
    }
    ASSERT_FALSE(VXSTwitterLogin::hasConsumerKey());
  }

  // The platform's Facebook kit on the double, with a cached token of these permissions; undone
  // at the end of the test.
  void usePlatformFacebookKit(std::vector<std::string> permissions) {
    // With the shared double gone, posts travel over HTTP to the server. Callers have to look at
    // the server's requests, since kit->graphRequests no longer sees them.
    VXSFacebookKit::setShared(nullptr);
    // The memory store must be in place before the token is cached below, or the token would go to
    // whichever store was set before.
    fb::TokenCache::setSecretStoreForTesting(platform::secrets::makeMemorySecretStore());
    fb::Settings::setDefaultAppID("1234");
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject(server.baseUrl(), fb::kGraphBaseURLSettingKey);
    defaults->setObject(server.baseUrl(), fb::kDialogBaseURLSettingKey);
    fb::AccessTokenData token;
    token.accessToken = "fb-token";
    token.permissions = std::move(permissions);
    // The token is cached under the app id "1234", the same one given to the settings above and to
    // the handler in SetUp.
    ASSERT_TRUE(fb::TokenCache::defaultCache().cacheTokenInformation(token, "1234"));
    platformKit_ = true;
  }

  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<platform::ui::ViewController> root =
      std::make_shared<platform::ui::ViewController>();
  // Null until the factory has run for the first time.
  std::shared_ptr<FakeShareScreen> screen;
  std::shared_ptr<RecordingShareDelegate> delegate = std::make_shared<RecordingShareDelegate>();
  bool platformKit_ = false;
};

TEST_F(ShareHandlerTest, ShowPresentsTheScreenThenFetchesThePreview) {
  // The server holds the preview until the screen is presented: on a loaded machine its
  // answer could otherwise arrive first, though the callback never waits for it.
  kv::test::Gate presentedGate;
  // The handler for this route blocks until the gate opens, so no preview text can reach the
  // screen before the presentation callback has looked.
  server.on("POST", kSessionPostContentPath, [&](const kv::test::RecordedRequest&) {
    presentedGate.wait();
    return Reply::json(kPostContent);
  });
  int presented = 0;
  handler->showShareViewControllerWithParameter(
      shareOf(true, false),
      [&] {
        ++presented;
        // The preview is asked for before (once, below), and not waited for.
        EXPECT_TRUE(screen->texts.empty()) << "the callback does not wait for the answer";
        presentedGate.release();
      },
      nullptr);
  // The state, the delegate's answer and the wiring are all checked before any time is pumped, so
  // they have to be settled by the time the call returns.
  EXPECT_EQ(handler->state(), "Screen shown");
  EXPECT_EQ(delegate->asked, std::vector<std::string>{"VXShareControllerSessionCompleted"});
  ASSERT_TRUE(screen);
  // The handler listens to the screen, and the screen listens to its controller. That is the way
  // taps reach the handler and fetched texts reach the screen.
  EXPECT_EQ(screen->delegate().get(), handler.get());
  EXPECT_EQ(screen->controller->delegate().get(), screen.get());
  const bool previewShown = settleUntil([&] { return !screen->texts.empty() && presented == 1; });
  // If the wait above ran out because the screen was never presented, the server would still be
  // blocked on the gate. Opening it before the ASSERT can leave the test avoids that; on the
  // normal path this is a second release.
  presentedGate.release();
  ASSERT_TRUE(previewShown);
  EXPECT_EQ(screen->texts[0], "Anna ran 8 km");
  EXPECT_EQ(postContentRequests(), 1u);
  EXPECT_EQ(root->presentedViewController(), handler->shareViewNavigationController());
  // The share's defaults switch both networks on for a user who never chose.
  EXPECT_TRUE(VXSettings::defaults()->get(settings::facebookShareEnabled));
  EXPECT_TRUE(VXSettings::defaults()->get(settings::twitterShareEnabled));
  // The app id that SetUp gave the handler must also arrive in the default options that posts are
  // built from.
  EXPECT_EQ(VXSPost::defaultOptionsForSocialCommunityWithType(0)[VXSPostOptionFacebookAppIdKey]
                .asString(),
            "1234");
}

TEST_F(ShareHandlerTest, ShowAndCreateRefuseWhileAnyShareIsSetUp) {
  // Embedded share: nothing presented, no preview asked, the caller is the screen's delegate.
  auto caller = std::make_shared<RecordingShareDelegate>();
  struct CallerDelegate : VXShareViewControllerDelegate {
    void shareViewControllerWantsToDismiss(VXShareScreen&) override {}
    void shareViewControllerWantsToCancel(VXShareScreen&) override {}
  };
  auto embedder = std::make_shared<CallerDelegate>();
  auto embedded = handler->createShareViewControllerWithParameter(shareOf(true, false), embedder);
  ASSERT_TRUE(embedded);
  EXPECT_EQ(embedded->delegate().get(), embedder.get());
  EXPECT_EQ(handler->state(), "Embedded");
  EXPECT_FALSE(root->presentedViewController());
  // Draining the loop gives a request queued by mistake the chance to go out before the count is
  // compared with zero.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(postContentRequests(), 0u);

  int callbacks = 0;
  // Both callbacks raise the same counter because a refused share must run neither. The count is
  // read only after time has been pumped further down, so a delayed call would show as well.
  handler->showShareViewControllerWithParameter(
      shareOf(true, false), [&] { ++callbacks; }, [&] { ++callbacks; });
  EXPECT_FALSE(root->presentedViewController()) << "the embedded share is still set up";
  EXPECT_FALSE(handler->createShareViewControllerWithParameter(shareOf(true, false), embedder));
  // Cancelling is what releases the embedded share; until then both ways of starting another are
  // refused.
  handler->cancelSharing();
  EXPECT_EQ(handler->state(), "Idle");

  // A delegate that says no: nothing built, and the next share works.
  delegate->startAnswer = false;
  // The delegate's answer has three cases: false refuses the share, true allows it, and no value
  // counts as allowed.
  handler->showShareViewControllerWithParameter(shareOf(true, false));
  EXPECT_EQ(handler->state(), "Idle");
  delegate->startAnswer = std::nullopt;  // not implemented: the share proceeds
  handler->showShareViewControllerWithParameter(shareOf(true, false));
  EXPECT_EQ(handler->state(), "Screen shown");
  pump(1);
  EXPECT_EQ(callbacks, 0);

  // The shown share has to be cancelled first, otherwise the state would stay "Screen shown" and
  // say nothing about the flag. After the cancel, Idle can only mean that disableSharing refused
  // the new share.
  handler->disableSharing = true;
  handler->cancelSharing();
  handler->showShareViewControllerWithParameter(shareOf(true, false));
  EXPECT_EQ(handler->state(), "Idle");
}

TEST_F(ShareHandlerTest, CancelDismissesRunsTheCallbackOnceAndResets) {
  int dismissed = 0;
  // The single callback here belongs to the dismissal. In the call with two callbacks, the first
  // of them ran on presentation.
  handler->showShareViewControllerWithParameter(shareOf(true, false), [&] { ++dismissed; });
  pump(1);
  // The tap reaches the handler as the screen's delegate. The second of virtual time after it lets
  // the dismissal animation finish, which the callback and the root controller's state depend on.
  screen->tapCancel();
  pump(1);
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(handler->state(), "Idle");
  EXPECT_FALSE(root->presentedViewController());
  handler->showShareViewControllerWithParameter(shareOf(true, false));
  EXPECT_EQ(handler->state(), "Screen shown") << "the next share works";
}

TEST_F(ShareHandlerTest, AFacebookOnlyShareFillsTheBarClosesItAndEndsIdle) {
  answerPostContent(kPostContent);
  std::vector<std::string> order;
  handler->showShareViewControllerWithParameter(shareOf(true, false),
                                                [&] { order.push_back("dismissed"); });
  pump(1);
  screen->tapShare();
  // Long enough for the screen to be gone and its callback run, yet short enough that the share is
  // still under way, as the next two checks require.
  pump(0.6);
  ASSERT_EQ(order, std::vector<std::string>{"dismissed"});
  EXPECT_TRUE(handler->isSharing());
  // Taken while the share runs, because the same bar is examined again after the handler has
  // returned to Idle.
  auto bar = handler->shareStatusBar();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->title(VXShareStatusBarKeyTitleProgress), "Sharing to Facebook");
  EXPECT_EQ(bar->title(VXShareStatusBarKeyTitleSuccess), "Shared on Facebook");
  ASSERT_TRUE(settleUntil([&] { return !handler->isSharing(); }));
  EXPECT_EQ(handler->state(), "Idle");
  EXPECT_TRUE(bar->isHidden());
  ASSERT_EQ(kit->graphRequests.size(), 1u);
  const auto& graph = kit->graphRequests[0];
  EXPECT_EQ(graph.path, "me/kestravon:run") << "the Graph base is stripped";
  EXPECT_EQ(graph.parameters["message"].asString(), "8 km!");
  // The array is turned into text with its keys sorted, so "link" comes before "name" although the
  // content lists them the other way round. The plain string in "message" passes unchanged.
  EXPECT_EQ(graph.parameters["actions"].asString(),
            "[\n  {\n    \"link\": \"https://x\",\n    \"name\": \"Run\"\n  }\n]")
      << "pretty JSON text";
  // The handler may already be idle when the background report arrives, so the outcome needs a
  // wait of its own.
  ASSERT_TRUE(waitFor([&] { return delegate->outcomeCount() == 1; }));
  EXPECT_EQ(delegate->takeOutcomes(),
            std::vector<std::string>{"facebook yes kShareControllerSessionContentTypeIdentifier"});
  EXPECT_FALSE(delegate->reportedOnMain) << "reports come on a background queue";
}

TEST_F(ShareHandlerTest, ATwitterFailureAsksAndTryAgainPostsOnlyTwitter) {
  answerPostContent(kPostContent);
  // The first tweet gets a 500 and the second succeeds, so the retry alone decides the final
  // outcome.
  server.onSequence("POST", kVXSTwitterUpdatePath, {Reply::withStatus(500), Reply::json("{}")});
  auto p = shareOf(true, true);
  // An embedded share does not need a delegate for its screen, and startSharing takes the place of
  // the tap on the share button.
  handler->createShareViewControllerWithParameter(p, {});
  handler->startSharing();
  handler->startSharing();  // the second call does nothing
  ASSERT_TRUE(settleUntil([&] { return sheet() != nullptr; }));
  EXPECT_EQ(sheet()->title(), "Sharing to Twitter could not be completed.");
  EXPECT_EQ(sheet()->buttonTitleAtIndex(0), "Try again now");
  EXPECT_EQ(sheet()->buttonTitleAtIndex(sheet()->cancelButtonIndex()), "Okay");
  EXPECT_EQ(postContentRequests(), 1u);
  auto bar = handler->shareStatusBar();
  EXPECT_FALSE(bar->timerRunning()) << "the bar stops at the failure";
  EXPECT_EQ(bar->stateText(), "Sharing failed ...");

  sheet()->tapButtonAtIndex(0);
  ASSERT_TRUE(settleUntil([&] { return !handler->isSharing(); }));
  // One request belongs to the first attempt and one to the retry. The retry does not reuse the
  // old texts, but it leaves out the network that already succeeded.
  EXPECT_EQ(postContentRequests(), 2u) << "fresh post content";
  EXPECT_EQ(kit->graphRequests.size(), 1u) << "Facebook is not posted twice";
  EXPECT_EQ(server.requestsTo(kVXSTwitterUpdatePath).size(), 2u);
  // Two reports are expected and not three: the first Twitter failure is not reported while the
  // user can still try again.
  waitFor([&] { return delegate->outcomeCount() == 2; });
  auto outcomes = delegate->takeOutcomes();
  // The reports come from a background queue, so their order is not fixed and they are sorted
  // before comparing.
  std::sort(outcomes.begin(), outcomes.end());
  EXPECT_EQ(outcomes,
            (std::vector<std::string>{"facebook yes kShareControllerSessionContentTypeIdentifier",
                                      "twitter yes kShareControllerSessionContentTypeIdentifier"}));
}

// An installation without Twitter's consumer key: the tweet cannot be signed, so nothing goes to
// Twitter; the sheet says why, as Connect does, and offers no "Try again now" that could never
// work. Okay ends the share, Twitter reported as not shared.
TEST_F(ShareHandlerTest, ATwitterPostWithoutTheConsumerKeySaysWhyAndOffersNoRetry) {
  withoutTwitterConsumerKey();
  answerPostContent(kPostContent);
  handler->createShareViewControllerWithParameter(shareOf(false, true), {});
  handler->startSharing();
  ASSERT_TRUE(settleUntil([&] { return sheet() != nullptr; }));
  EXPECT_EQ(sheet()->title(),
            "Sharing to Twitter could not be completed.\nThis installation has no Twitter key, so "
            "Twitter cannot be used.");
  // The one button is the cancel button. A sheet that offers another try has two, with the retry
  // at index 0.
  EXPECT_EQ(sheet()->numberOfButtons(), 1);
  EXPECT_EQ(sheet()->buttonTitleAtIndex(sheet()->cancelButtonIndex()), "Okay");
  EXPECT_TRUE(server.requestsTo(kVXSTwitterUpdatePath).empty());
  sheet()->tapButtonAtIndex(sheet()->cancelButtonIndex());
  // The end of the share and the background report are separate events, so both are awaited before
  // the outcome is read.
  ASSERT_TRUE(settleUntil([&] { return !handler->isSharing() && delegate->outcomeCount() == 1; }));
  EXPECT_EQ(delegate->takeOutcomes(),
            (std::vector<std::string>{"twitter no kShareControllerSessionContentTypeIdentifier"}));
}

// Facebook failing beside it is worth another try: the sheet tells both and offers it; the try
// posts to Facebook again and not to Twitter, and the sheet that follows tells Twitter alone.
TEST_F(ShareHandlerTest, WithoutTheTwitterKeyTryAgainRetriesFacebookOnly) {
  withoutTwitterConsumerKey();
  answerPostContent(kPostContent);
  // Scripted answers are used up in order. With one error in the list the first Graph request
  // fails and the retry's request succeeds.
  kit->graphAnswers = {platform::Error(fb::kErrorDomain, fb::kErrorHTTPError, "bad")};
  handler->createShareViewControllerWithParameter(shareOf(true, true), {});
  handler->startSharing();
  // The sheet goes up at the first failure, while the other network may still be at work. Waiting
  // for two failed channels makes sure that both have ended.
  ASSERT_TRUE(settleUntil([&] {
    return sheet() && handler->shareStatusBar()->failedSocialMediaChannels().size() == 2;
  }));
  // Lets work still queued on the main loop run, so that the title is read in its final form.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(sheet()->title(),
            "Sharing to Facebook, Twitter could not be completed.\nThis installation has no "
            "Twitter key, so Twitter cannot be used.");
  EXPECT_EQ(platform::ui::Dialog::visibleDialogs().size(), 1u);
  ASSERT_EQ(sheet()->numberOfButtons(), 2);
  EXPECT_EQ(sheet()->buttonTitleAtIndex(0), "Try again now");
  sheet()->tapButtonAtIndex(0);
  // The count has to fall from 2 to 1, so Facebook's earlier failure must not be carried over into
  // the retry. Twitter fails again because its key is still absent.
  ASSERT_TRUE(settleUntil([&] {
    return sheet() && handler->shareStatusBar()->failedSocialMediaChannels().size() == 1;
  }));
  EXPECT_EQ(kit->graphRequests.size(), 2u) << "Facebook tried again";
  EXPECT_TRUE(server.requestsTo(kVXSTwitterUpdatePath).empty());
  EXPECT_EQ(sheet()->title(),
            "Sharing to Twitter could not be completed.\nThis installation has no Twitter key, so "
            "Twitter cannot be used.");
  EXPECT_EQ(sheet()->numberOfButtons(), 1);
}

TEST_F(ShareHandlerTest, BothFailingRetitleOneSheetAndOkayReportsThemNotShared) {
  answerPostContent(kPostContent);
  // This route answers 500 every time, unlike the sequences used by the cases in which a retry
  // succeeds.
  server.post(kVXSTwitterUpdatePath, Reply::withStatus(500));
  kit->graphAnswers = {platform::Error(fb::kErrorDomain, fb::kErrorHTTPError, "bad")};
  handler->createShareViewControllerWithParameter(shareOf(true, true), {});
  handler->startSharing();
  ASSERT_TRUE(settleUntil([&] {
    return sheet() && handler->shareStatusBar()->failedSocialMediaChannels().size() == 2;
  }));
  platform::RunLoop::main().runUntilIdle();
  // The sheet is kept in a variable because Okay must be pressed on the very dialog whose title
  // was checked.
  auto first = sheet();
  EXPECT_EQ(first->title(), "Sharing to Facebook, Twitter could not be completed.");
  EXPECT_EQ(platform::ui::Dialog::visibleDialogs().size(), 1u) << "one sheet, retitled";
  // Okay gives up on both networks, and each is then reported with "no".
  first->tapButtonAtIndex(first->cancelButtonIndex());
  ASSERT_TRUE(settleUntil([&] { return !handler->isSharing() && delegate->outcomeCount() == 2; }));
  auto outcomes = delegate->takeOutcomes();
  std::sort(outcomes.begin(), outcomes.end());
  EXPECT_EQ(outcomes,
            (std::vector<std::string>{"facebook no kShareControllerSessionContentTypeIdentifier",
                                      "twitter no kShareControllerSessionContentTypeIdentifier"}));
  EXPECT_EQ(handler->state(), "Idle");
}

TEST_F(ShareHandlerTest, AFacebookUnknownErrorWithServerFailureCountsAsPosted) {
  answerPostContent(kPostContent);
  // Builds the nesting that a parsed Graph error has: HTTP code 500, and inside the body an error
  // with code 1. The same error without this dictionary counts as an ordinary failure, as the case
  // with both networks failing shows.
  Value response = Value::dictionary(
      {{"code", 500}, {"body", Value::dictionary({{"error", Value::dictionary({{"code", 1}})}})}});
  kit->graphAnswers = {platform::Error(
      fb::kErrorDomain, fb::kErrorHTTPError, "unknown",
      Value::dictionary({{fb::kParsedJSONResponseKey, response}, {fb::kHTTPStatusCodeKey, 500}}))};
  handler->createShareViewControllerWithParameter(shareOf(true, false), {});
  handler->startSharing();
  ASSERT_TRUE(settleUntil([&] { return !handler->isSharing(); }));
  // No sheet may appear, because its offer to try again could publish twice something that
  // Facebook may already have accepted.
  EXPECT_FALSE(sheet());
  EXPECT_EQ(kit->graphRequests.size(), 1u) << "not posted twice";
  waitFor([&] { return delegate->outcomeCount() == 1; });
  // "facebook yes" is 8 + 1 + 3 = 12 characters, so the comparison leaves out the content type
  // behind it.
  EXPECT_EQ(delegate->takeOutcomes()[0].substr(0, 12), "facebook yes");
}

TEST_F(ShareHandlerTest, BadPostContentShowsTheGeneralSheetAndOkayEndsTheShare) {
  // twitterPosted tells whether a tweet request is expected in spite of the broken answer.
  // twitterStatus is what the server gives that request, 200 unless the case says otherwise.
  struct Case {
    const char* what;
    Reply reply;
    bool twitterPosted;
    int twitterStatus = 200;
  };
  // Both networks are switched on in each case and Facebook's part is unusable in each, so no
  // Graph request may go out. A tweet still goes out where the answer has a usable Twitter
  // message: in the second case and the last, but not where "twitter" is the number 3.
  const Case cases[] = {
      {"not JSON", Reply::text("<html>oops</html>", 500), false},
      {"no facebook part", Reply::json(R"({"twitter": {"message": "t"}})"), true},
      {"facebook post of the wrong type",
       Reply::json(R"({"facebook": {"post": "x"}, "twitter": 3})"), false},
      // Twitter gives up only after the general sheet is up: the sheet keeps its title.
      {"facebook post of the wrong type, Twitter failing after it",
       Reply::json(R"({"facebook": {"post": "x"}, "twitter": {"message": "t"}})"), true, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Routes and recorded requests are cleared for each case, so that the tweet count starts from
    // zero and no earlier reply is served.
    server.clearRoutes();
    server.clearRequests();
    server.post(kSessionPostContentPath, c.reply);
    server.post(kVXSTwitterUpdatePath,
                c.twitterStatus == 200 ? Reply::json("{}") : Reply::withStatus(c.twitterStatus));
    handler->createShareViewControllerWithParameter(shareOf(true, true), {});
    handler->startSharing();
    ASSERT_TRUE(settleUntil([&] { return sheet() != nullptr; }));
    EXPECT_TRUE(kit->graphRequests.empty());
    // The tweet runs beside the general failure and may end after the sheet is up. Only when it is
    // over are the title and the number of requests final.
    settleUntil([&] { return !handler->twitterPostActive(); });
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(sheet()->title(), "Sharing could not be completed. Please try again later.");
    EXPECT_EQ(server.requestsTo(kVXSTwitterUpdatePath).size(), c.twitterPosted ? 1u : 0u);
    // The handler has to be back at Idle before the loop goes on, because a share that is still
    // set up would make it refuse the next one.
    sheet()->tapButtonAtIndex(sheet()->cancelButtonIndex());
    ASSERT_TRUE(settleUntil([&] { return !handler->isSharing() && handler->state() == "Idle"; }));
  }
}

TEST_F(ShareHandlerTest, AnUploadThatNeverComesEndsInTheSheetNotAStuckShare) {
  // The syncs run, but none uploads the session.
  FakeSyncServer syncServer{server};
  // Syncs still succeed with this switch off, so no error tells the controller that the session
  // will not arrive. Only the time limit can end the wait.
  sync->setEnableUpload(false);
  // The id 0 marks a session the server has not got yet, which makes the share wait for an upload.
  auto p = sessionParameter(VXShareControllerSessionCompleted::controllerClass(), storedSession(0));
  p->facebookSharingEnabled = true;
  handler->createShareViewControllerWithParameter(p, {});
  handler->startSharing();
  // Virtual time stops 5 s short of the limit, where the share must still be waiting. The wait
  // below allows 10 s more, so the sheet has to come within about 5 s after the limit.
  pump(VXSessionSyncAwareShareController::kUploadWaitLimit - 5);
  EXPECT_FALSE(sheet());
  EXPECT_TRUE(handler->isSharing());
  ASSERT_TRUE(pumpUntil([&] { return sheet() != nullptr; }, 10));
  sheet()->tapButtonAtIndex(sheet()->cancelButtonIndex());
  ASSERT_TRUE(pumpUntil([&] { return !handler->isSharing(); }, 10));
  EXPECT_EQ(handler->state(), "Idle");
}

TEST_F(ShareHandlerTest, FacebookAddressesMustReduceToAGraphPath) {
  // With a Graph base configured, addresses below it are accepted and stripped just like those
  // below the public Graph host.
  platform::UserDefaults::standardUserDefaults()->setObject("http://127.0.0.1:9/",
                                                            fb::kGraphBaseURLSettingKey);
  struct Case {
    const char* address;
    std::optional<std::string> path;
  };
  // A bare relative path passes unchanged, and a known base is removed from the front. A foreign
  // host, a ".." step, a query, an address beginning with two slashes and a line break each give
  // no path at all.
  const Case cases[] = {
      {"https://graph.facebook.com/me/kestravon:run", "me/kestravon:run"},
      {"me/feed", "me/feed"},
      {"http://127.0.0.1:9/me/kestravon:run", "me/kestravon:run"},
      {"https://evil.example/me/feed", std::nullopt},
      {"https://graph.facebook.com/../../evil", std::nullopt},
      {"https://graph.facebook.com/me/feed?access_token=x", std::nullopt},
      {"//evil.example/x", std::nullopt},
      {"me/feed\nHost: x", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXShareHandler::graphPathFromServerURLString(c.address), c.path) << c.address;
  // Removed by hand, because TearDown drops this key only for cases that used the platform's kit.
  platform::UserDefaults::standardUserDefaults()->removeObjectForKey(fb::kGraphBaseURLSettingKey);

  // Such an address fails the Facebook post clearly; nothing is sent.
  answerPostContent(
      R"({"facebook": {"post": {"message": "m"}, "url": "https://evil.example/me/feed"}})");
  handler->createShareViewControllerWithParameter(shareOf(true, false), {});
  handler->startSharing();
  ASSERT_TRUE(settleUntil([&] { return sheet() != nullptr; }));
  EXPECT_TRUE(kit->graphRequests.empty());
  EXPECT_EQ(sheet()->title(), "Sharing to Facebook could not be completed.");
}

TEST_F(ShareHandlerTest, TheCloseSummaryAndTheChannelNotifications) {
  std::vector<platform::Notification> heard;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "", nullptr, [&](const platform::Notification& n) {
        // Other notifications can pass through the same centre, so only names with these parts are
        // kept. Otherwise the exact counts below would not hold.
        if (n.name.find("Shar") != std::string::npos ||
            n.name.find("ShareVia") != std::string::npos)
          heard.push_back(n);
      });
  VXSettings::settings()->set(settings::twitterPermissionGranted, true);
  auto p =
      VXShareParameter::initWithControllerClass(VXShareControllerStatistics::controllerClass());
  p->feeling = 5;
  p->twitterSharingEnabled = true;
  // A statistics share has no session behind it, which is why the summary falls back to "Other"
  // and to -1 for the sport.
  auto c = p->controllerClass.create(p);
  handler->sendSharingNotificationWithShareController(*c, true);
  ASSERT_EQ(heard.size(), 1u);
  const Value& summary = heard[0].userInfo["userObject"];
  // The eight entries are the content type, sport and feeling checked next, and the five flags
  // checked in the loop.
  EXPECT_EQ(summary.asDictionary().size(), 8u);
  EXPECT_EQ(summary["contentType"].asString(), "Other");
  EXPECT_EQ(summary["sportType"].integerValue(), -1) << "no sport type";
  EXPECT_EQ(summary["feeling"].integerValue(), 5);
  // The type is checked along with the value, since listeners are to get real booleans. "canceled"
  // repeats the second argument of the call above.
  for (auto [key, value] : {std::pair{"facebookEnabled", false}, std::pair{"twitterEnabled", true},
                            std::pair{"facebookConnected", false},
                            std::pair{"twitterConnected", true}, std::pair{"canceled", true}}) {
    EXPECT_TRUE(summary[key].isBool()) << key;
    EXPECT_EQ(summary[key].boolValue(), value) << key;
  }
  heard.clear();
  // The values 0, 1 and 2 stand for WhatsApp, mail and message in this order. The value 3 has no
  // notification, so four calls give three entries.
  for (std::uint64_t type : {0, 1, 2, 3})
    handler->sendExternalSharingNotificationForType(type);
  ASSERT_EQ(heard.size(), 3u) << "type 3 posts nothing";
  EXPECT_EQ(heard[0].name, kNotifyVXExternalSocialMediaChannelShareViaWhatsApp);
  EXPECT_EQ(heard[1].name, kNotifyVXExternalSocialMediaChannelShareViaMail);
  EXPECT_EQ(heard[2].name, kNotifyVXExternalSocialMediaChannelShareViaMessage);
  EXPECT_EQ(heard[0].object.get(), handler.get());
}

TEST_F(ShareHandlerTest, TheLikeControlNeedsTheFlagAndTheKitsDialog) {
  // The flag and the dialog are tried one after the other, so neither is enough alone. Taking the
  // dialog away again turns the control off, which shows that the kit is asked anew instead of an
  // old answer being kept.
  EXPECT_FALSE(handler->isFBLikeControlEnabled());
  kit->likeDialog = true;
  EXPECT_FALSE(handler->isFBLikeControlEnabled());
  handler->setFBLikeControlEnabled(true);
  EXPECT_TRUE(handler->isFBLikeControlEnabled());
  kit->likeDialog = false;
  EXPECT_FALSE(handler->isFBLikeControlEnabled());
  // The tap is passed on to the delegate even though the control counts as disabled at this
  // moment.
  handler->sendFbLikeControlDelegate();
  EXPECT_EQ(delegate->likeTaps, 1);
}

TEST_F(ShareHandlerTest, NewFacebookTokensGoToTheDelegate) {
  // No share is set up here: a new token has to reach the delegate whenever the session changes,
  // not only during a share.
  VXSFacebookSession::sharedSession().onSessionChanged(true, "new-token", std::nullopt);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(delegate->tokens.size(), 1u);
  EXPECT_EQ(delegate->tokens[0], "new-token");
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// A finished session shared to both networks through the real Facebook kit and the system
// Twitter account, all on the double: Twitter fails once, "Try again now" posts only Twitter,
// and the share ends with the status bar closed and the handler idle.
TEST_F(ShareHandlerTest, EndToEndASessionSharedToBothNetworksWithOneRetry) {
  usePlatformFacebookKit({"email", "publish_actions"});

  answerPostContent(kPostContent);
  // The address in the post content, reduced to its path and put behind the double's base URL,
  // ends at this route.
  server.post("/me/kestravon:run", Reply::json(R"({"id": "10_20"})"));
  server.onSequence(
      "POST", kVXSTwitterUpdatePath,
      {Reply::json(R"({"errors":[{"code":130}]})", 503), Reply::json(R"({"id": 1})")});

  auto p = shareOf(true, true);
  p->userMessage = "Windy but fast";
  p->feeling = 1;
  handler->showShareViewControllerWithParameter(p);
  // Waiting for the preview text before the tap fixes the order of the content requests, so that
  // index 0 is the preview when they are examined at the end.
  ASSERT_TRUE(settleUntil([&] { return screen && !screen->texts.empty(); }));
  EXPECT_EQ(screen->texts[0], "Anna ran 8 km");
  screen->tapShare();
  ASSERT_TRUE(settleUntil([&] { return sheet() != nullptr; }));
  EXPECT_EQ(sheet()->title(), "Sharing to Twitter could not be completed.");
  auto bar = handler->shareStatusBar();
  // Facebook posts side by side and may still be on its way.
  ASSERT_TRUE(settleUntil([&] {
    return bar->sharingStateForSocialMediaOptionKey(
               VXShareStatusBarKeySocialMediaChannelFacebook) ==
           VXShareStatusBarChannelStateSucceeded;
  }));
  EXPECT_EQ(sheet()->title(), "Sharing to Twitter could not be completed.");

  sheet()->tapButtonAtIndex(0);  // "Try again now"
  ASSERT_TRUE(settleUntil([&] { return handler->state() == "Idle"; }));
  EXPECT_TRUE(bar->isHidden()) << "the status bar closed";
  EXPECT_FALSE(handler->isSharing());

  // What the networks received.
  auto graph = server.requestsTo("/me/kestravon:run");
  ASSERT_EQ(graph.size(), 1u) << "Facebook once";
  // The token cached by usePlatformFacebookKit travels in the header, and "8 km!" is
  // percent-encoded in the body as 8%20km%21.
  EXPECT_EQ(graph[0].header("Authorization"), "OAuth fb-token");
  EXPECT_NE(graph[0].body.find("message=8%20km%21"), std::string::npos) << graph[0].body;
  auto tweets = server.requestsTo(kVXSTwitterUpdatePath);
  ASSERT_EQ(tweets.size(), 2u) << "Twitter twice: the failure and the retry";
  EXPECT_NE(tweets[1].body.find("status=I%20ran%208%20km"), std::string::npos);
  auto contents = server.requestsTo(kSessionPostContentPath);
  ASSERT_EQ(contents.size(), 3u) << "the preview, the post content and the retry's";
  // Index 1 is the request made after the tap. It has to carry the user's own message and feeling,
  // so that the server can build the texts from them.
  EXPECT_EQ(contents[1].json()["parameters"]["message"].asString(), "Windy but fast");
  EXPECT_EQ(contents[1].json()["parameters"]["subjectiveFeelingId"].integerValue(), 1);
  waitFor([&] { return delegate->outcomeCount() == 2; });
  auto outcomes = delegate->takeOutcomes();
  std::sort(outcomes.begin(), outcomes.end());
  EXPECT_EQ(outcomes,
            (std::vector<std::string>{"facebook yes kShareControllerSessionContentTypeIdentifier",
                                      "twitter yes kShareControllerSessionContentTypeIdentifier"}));
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// A session the server does not know yet, the sync answering 503: the share fails with the
// sheet instead of waiting out its limit, and "Try again now" uploads the session (once) and
// then posts (once).
TEST_F(ShareHandlerTest, TryAgainAfterAFailedUploadUploadsTheSessionThenPosts) {
  answerPostContent(kPostContent);
  // Twitter would accept a tweet from the start, so the first failure can only come from the
  // refused upload.
  server.post(kVXSTwitterUpdatePath, Reply::json(R"({"id": 1})"));
  FakeSyncServer syncServer{server};
  syncServer.setAnswer([](const Value&) { return Reply::withStatus(503); });
  auto session = storedSession(0);
  auto p = sessionParameter(VXShareControllerSessionCompleted::controllerClass(), session);
  p->twitterSharingEnabled = true;
  // Taken from the clock that the waits advance, so the difference below can be compared with the
  // upload limit directly.
  const double started = platform::Clock::current().monotonic();
  handler->createShareViewControllerWithParameter(p, {});
  handler->startSharing();
  ASSERT_TRUE(settleUntil([&] { return sheet() != nullptr; }));
  EXPECT_LT(platform::Clock::current().monotonic() - started,
            VXSessionSyncAwareShareController::kUploadWaitLimit)
      << "a refused upload is told at once";
  // The title names no network, because the share failed before any of them was tried.
  EXPECT_EQ(sheet()->title(), "Sharing could not be completed. Please try again later.");
  auto bar = handler->shareStatusBar();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->stateText(), "Sharing failed ...") << "the strip says what the sheet says";
  EXPECT_FALSE(bar->timerRunning());
  EXPECT_TRUE(syncServer.stored().empty());
  EXPECT_TRUE(server.requestsTo(kVXSTwitterUpdatePath).empty());
  // The count before the retry is not fixed to a number here; the retry is only required to add
  // exactly one request to it.
  const size_t textsBefore = postContentRequests();

  // The server takes uploads again.
  syncServer.setAnswer(nullptr);
  sheet()->tapButtonAtIndex(0);  // "Try again now"
  // Read right after the tap with no time pumped: the bar that said "Sharing failed ..." must
  // change back at once.
  EXPECT_EQ(bar->stateText(), "Sharing to Twitter");
  ASSERT_TRUE(settleUntil([&] { return handler->state() == "Idle"; }))
      << "sync bodies: " << syncServer.bodies().size();
  EXPECT_EQ(syncServer.stored().size(), 1u) << "the session was uploaded once";
  // The id was 0 when the session was stored, so a positive one shows that the server's answer was
  // written back to the same session object.
  EXPECT_GT(session->globalId(), 0);
  EXPECT_EQ(server.requestsTo(kVXSTwitterUpdatePath).size(), 1u) << "one tweet";
  const auto texts = server.requestsTo(kSessionPostContentPath);
  ASSERT_EQ(texts.size(), textsBefore + 1) << "one post-content request, for the uploaded session";
  EXPECT_TRUE(texts.back().json()["parameters"].contains("sportSessionId")) << texts.back().body;
}

// Each share starts clean: a share cancelled while its Facebook post waits for a login does not
// keep the next one from posting, and the old post's late answer lands nowhere.
TEST_F(ShareHandlerTest, ALateAnswerOfAnEarlierShareIsDropped) {
  answerPostContent(kPostContent);
  // The session may read but not yet publish: each post waits for the publish login.
  kit->session = VXSFacebookKit::ActiveSession{true, {"email"}, "fbtok"};
  handler->createShareViewControllerWithParameter(shareOf(true, false), {});
  handler->startSharing();
  // The pending list holds logins that wait for an answer. Cancelling the share does not remove
  // its login from the list, which is why the second share brings the count to 2.
  ASSERT_TRUE(settleUntil([&] { return kit->pending.size() == 1; }));
  EXPECT_TRUE(handler->facebookPostActive());
  handler->cancelSharing();
  EXPECT_EQ(handler->state(), "Idle");
  EXPECT_FALSE(handler->facebookPostActive());

  ASSERT_TRUE(handler->createShareViewControllerWithParameter(shareOf(true, false), {}));
  handler->startSharing();
  ASSERT_TRUE(settleUntil([&] { return kit->pending.size() == 2; }))
      << "the next share posts to Facebook too";
  auto bar = handler->shareStatusBar();
  // Logins are answered oldest first, so this one belongs to the cancelled share.
  kit->answer(true, "fbtok");  // the first share's login, late
  // The result is not checked, because it does not matter whether the old post still goes on to a
  // Graph request. The wait only gives a late answer time to do harm to the second share.
  settleUntil([&] { return kit->graphRequests.size() == 1; });
  pump(1);
  EXPECT_EQ(bar->sharingStateForSocialMediaOptionKey(VXShareStatusBarKeySocialMediaChannelFacebook),
            VXShareStatusBarChannelStatePending)
      << "not \"Shared on Facebook\" for the second share";
  EXPECT_TRUE(handler->facebookPostActive()) << "the second share's post is still in flight";
  // The cancelled share reports nothing, neither success nor failure, so the one outcome expected
  // at the end belongs to the second share.
  EXPECT_EQ(delegate->outcomeCount(), 0u);

  kit->answer(true, "fbtok");  // the second share's own login
  ASSERT_TRUE(settleUntil([&] { return handler->state() == "Idle"; }));
  waitFor([&] { return delegate->outcomeCount() == 1; });
  EXPECT_EQ(delegate->outcomeCount(), 1u);
}

// A Facebook post whose login in the browser never answers: the login ends at its time limit,
// the user is told, the share fails for Facebook, and once the user is done the next share runs.
TEST_F(ShareHandlerTest, ALoginThatNeverAnswersEndsAndFreesTheNextShare) {
  // The cached token lacks publish_actions, so posting has to open the publish login in the
  // browser first.
  usePlatformFacebookKit({"email"});
  // The browser shows the publish page, and the user never finishes it.
  std::vector<std::string> pages;
  // The handler stands in for the browser: it records the page and returns true as though it had
  // been opened. It holds a reference to pages, so it is unregistered at the end, before that
  // vector goes away.
  platform::Application::sharedApplication()->registerURLHandler("http",
                                                                 [&pages](const std::string& page) {
                                                                   pages.push_back(page);
                                                                   return true;
                                                                 });
  answerPostContent(kPostContent);

  handler->createShareViewControllerWithParameter(shareOf(true, false), {});
  handler->startSharing();
  ASSERT_TRUE(settleUntil([&] { return !pages.empty(); }));
  EXPECT_NE(pages[0].find("publish_actions"), std::string::npos);
  // Stops 10 s before the login's limit, when no failure may show yet. The 20 s allowed next mean
  // that the sheet must be up by about 10 s after the limit.
  pump(platform::oauth::kBrowserLoginTimeLimit - 10);
  EXPECT_FALSE(sheet());
  ASSERT_TRUE(pumpUntil([&] { return sheet() != nullptr; }, 20));
  EXPECT_EQ(sheet()->title(), "Sharing to Facebook could not be completed.");
  EXPECT_FALSE(handler->facebookPostActive());
  // The login's own alert tells why.
  bool told = false;
  // The share's sheet and the login's alert are visible together, so the cast picks out the alerts
  // and any one with the right text is enough.
  for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
    if (auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialog))
      told = told || alert->message().find("not finished in time") != std::string::npos;
  EXPECT_TRUE(told);

  sheet()->tapButtonAtIndex(sheet()->cancelButtonIndex());
  ASSERT_TRUE(pumpUntil([&] { return handler->state() == "Idle"; }, 10));
  // Setting up the share is all that is needed here, since a handler still holding the old one
  // would return null.
  EXPECT_TRUE(handler->createShareViewControllerWithParameter(shareOf(true, false), {}))
      << "the next share is not refused";

  platform::Application::sharedApplication()->unregisterURLHandler("http");
}

}  // namespace
}  // namespace kv::test
