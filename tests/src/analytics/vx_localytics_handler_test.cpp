/*
 * Tests the hub that turns app notifications into analytics calls. Screen notifications create and
 * finish one events handler per tracked screen class, application notifications close or resume
 * the session, and login, route and share actions become events or screens of their own.
 * RecordingHandler stands in for four of the real summary handlers, so the tests see just when the
 * hub asks for a summary. Results are read from the calls the fake has recorded, in order.
 */
#include "src/analytics/hub/vx_localytics_handler.h"

#include "platform/foundation/application.h"
#include "src/analytics/localytics/vx_localytics_tracker.h"
#include "src/analytics/vx_analytics_sources.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/login/vx_login_screens_notifications.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "src/user/login/vx_login_controller.h"
#include "tests/src/analytics/analytics_fixture.h"

namespace kv::test {
namespace {

using platform::Value;

// Sends "<class> Summary"; the manual-entry kind drops itself while sending.
class RecordingHandler : public VXLocalyticsEventsHandlerProtocol {
 public:
  // By default the handler stays registered while it sends and may be destroyed afterwards; the
  // flags switch on the two special behaviours.
  explicit RecordingHandler(bool dropsItself = false, bool destroy = true)
      : dropsItself_(dropsItself), destroy_(destroy) {}
  // The event goes out first and the removal follows, so the hub's collection changes while the
  // hub may still be working through it. The hub is looked up each time and may be gone, hence the
  // check.
  void sendLocalyticsEvent() override {
    VXLocalyticsTracker::trackEventWithName(associatedClassName() + " Summary", Value());
    if (dropsItself_)
      if (auto hub = localyticsHandler())
        hub->removeEventsHandlerForViewControllerClass(associatedClassName());
  }
  bool shouldDestory() override { return destroy_; }

 private:
  bool dropsItself_;
  bool destroy_;
};

class HubTest : public AnalyticsTest {
 protected:
  // The factories are registered under the handler class names that the hub looks up for a screen,
  // and before the hub is created, so that no screen can get a real handler for these four names.
  void SetUp() override {
    AnalyticsTest::SetUp();
    VXLocalyticsHandler::registerEventsHandlerClass(
        "VXLocalyticsHistoryEventsHandler", [] { return std::make_shared<RecordingHandler>(); });
    // This recorder drops itself while sending, which gives the tests a handler that disappears in
    // the middle of the hub's own loop or finish.
    VXLocalyticsHandler::registerEventsHandlerClass("VXLocalyticsManualActivityEventsHandler", [] {
      return std::make_shared<RecordingHandler>(true);
    });
    VXLocalyticsHandler::registerEventsHandlerClass(
        "VXLocalyticsSettingsEventsHandler", [] { return std::make_shared<RecordingHandler>(); });
    // The second false makes shouldDestory return false, so this handler is to stay in the hub
    // after its screen has finished.
    VXLocalyticsHandler::registerEventsHandlerClass("VXLocalyticsStoryRunMainEventsHandler", [] {
      return std::make_shared<RecordingHandler>(false, false);
    });
    hub = VXLocalyticsHandler::create();
  }
  void appear(const std::string& className) {
    post(kNotifyVXViewControllerDidAppear, withUserObject(className));
  }
  void finish(const std::string& className) {
    post(kNotifyVXViewControllerFinished, withUserObject(className));
  }
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const auto& e : events())
      names.push_back(e["name"].stringValue());
    return names;
  }

  std::shared_ptr<VXLocalyticsHandler> hub;
};

TEST_F(HubTest, AppearingTwiceKeepsOneHandlerAndFinishingSendsOnce) {
  appear("VXHistoryViewController");
  // Holding the pointer lets the test tell the same handler from a new one of the same kind; a
  // replacement would lose what the first had collected.
  auto first = hub->currentEventsHandler("VXHistoryViewController");
  appear("VXHistoryViewController");
  EXPECT_EQ(hub->currentEventsHandler("VXHistoryViewController"), first);
  finish("VXHistoryViewController");
  // The handler went away with the first finish, so the second finds none and must send nothing.
  finish("VXHistoryViewController");
  EXPECT_EQ(eventNames(), std::vector<std::string>{"VXHistoryViewController Summary"});
  EXPECT_EQ(hub->currentEventsHandlerCount(), 0u);
}

TEST_F(HubTest, OnlyExactTrackedClassesGetHandlers) {
  // A name that merely begins with a tracked name does not count, nor does an empty one, nor a
  // user object that is not a string.
  appear("VXHistoryViewControllerSubclass");
  appear("VXSomeOtherViewController");
  appear("");
  post(kNotifyVXViewControllerDidAppear, withUserObject(3));
  EXPECT_EQ(hub->currentEventsHandlerCount(), 0u);
  // This is a lookup from one name to another; it needs no screen to have appeared and creates no
  // handler.
  EXPECT_EQ(VXLocalyticsHandler::eventsHandlerClassForScreenClass("VXRoutesSearchViewController"),
            "VXLocalyticsRoutesSearchEventsHandler");
}

TEST_F(HubTest, HandlerThatShouldNotBeDestroyedSurvivesTheFinish) {
  appear("VXStoryRunListViewController");
  finish("VXStoryRunListViewController");
  EXPECT_NE(hub->currentEventsHandler("VXStoryRunListViewController"), nullptr);
}

TEST_F(HubTest, TerminatingSendsEveryHandlerThenClosesEvenWhenOneDropsItself) {
  appear("VXHistoryViewController");
  appear("VXManualActivityViewController");
  appear("VXSettingsMainViewController");
  // Drops what the screens recorded while opening, so the list below holds the calls caused by
  // terminating.
  fake.clear();
  post(platform::kUIApplicationWillTerminateNotification);
  // The middle handler removes itself while it sends. The screen after it must still be sent, and
  // "close" must follow the last summary, since the summaries belong to the session being closed.
  EXPECT_EQ(session(), (std::vector<std::string>{"event:VXHistoryViewController Summary",
                                                 "event:VXManualActivityViewController Summary",
                                                 "event:VXSettingsMainViewController Summary",
                                                 "close", "upload"}));
  EXPECT_EQ(hub->currentEventsHandlerCount(), 0u);
}

TEST_F(HubTest, FinishOfAHandlerThatDropsItselfIsSafe) {
  appear("VXManualActivityViewController");
  // The handler is already out of the hub when its sending returns, so the hub's own removal meets
  // an entry that is gone; the event must still come exactly once.
  finish("VXManualActivityViewController");
  EXPECT_EQ(eventNames(), std::vector<std::string>{"VXManualActivityViewController Summary"});
  EXPECT_EQ(hub->currentEventsHandlerCount(), 0u);
}

TEST_F(HubTest, BackgroundClosesOnlyWithoutASportSession) {
  bool active = true;
  VXAnalyticsSources sources;
  // Captures the local flag by reference, so the test can end the sport session later without
  // installing new sources.
  sources.sessionIsActive = [&] { return active; };
  VXAnalyticsSources::setShared(std::move(sources));
  post(platform::kUIApplicationDidEnterBackgroundNotification);
  // While a sport session is active, going to the background records nothing, and the return below
  // still resumes and uploads.
  EXPECT_TRUE(session().empty());
  post(platform::kUIApplicationWillEnterForegroundNotification);
  EXPECT_EQ(session(), (std::vector<std::string>{"resume", "upload"}));
  active = false;
  fake.clear();
  post(platform::kUIApplicationDidEnterBackgroundNotification);
  // The use of the app ends with its summary, then the session closes.
  EXPECT_EQ(session(),
            (std::vector<std::string>{"event:Session Summary", "upload", "close", "upload"}));
  // The source refers to a local variable, so it is taken out before that variable goes out of
  // scope.
  VXAnalyticsSources::setShared({});
}

TEST_F(HubTest, StartWritesDefaultDimensionsOnlyOnce) {
  int defaultsWritten = 0;
  // Adding the bool counts the calls that ask for defaults; calls with false add 0.
  hub->setCustomDimensionsUpdater([&](bool useDefaults) { defaultsWritten += useDefaults; });
  // Resets the stored flag, which may have been set before this test; otherwise the first start
  // could skip the defaults.
  platform::UserDefaults::standardUserDefaults()->setObject(
      Value(), kLocalyticsDefaultCustomDimensionsAlreadySetKey);
  hub->startTracking("app-key");
  hub->startTracking("app-key");
  EXPECT_EQ(defaultsWritten, 1);
  // These checks go by position: integration must come first, and the third call carries the
  // "enabled" field. An additional call near the start would shift them.
  EXPECT_EQ(fake.calls()[0].call, "integrate");
  EXPECT_FALSE(fake.calls()[2].fields["enabled"].boolValue());
}

TEST_F(HubTest, LaunchThroughTheWidgetLink) {
  VXSettings::settings()->set(settings::todayWidgetBundleIdentifiers,
                              Value(platform::Array{Value("com.kestravon.pro.widget")}));
  struct Case {
    std::optional<std::string> source;
    std::string mechanism;
  };
  // Both the URL key and the annotation key are present in each row, so the source decides alone:
  // an identifier listed in the setting means the widget, an unlisted or missing one the protocol
  // handler.
  const Case cases[] = {{"com.kestravon.pro.widget", "Widget"},
                        {"com.other", "Protocol Handler"},
                        {std::nullopt, "Protocol Handler"}};
  for (const auto& c : cases) {
    fake.clear();
    hub->setLaunchURLSource([&] { return c.source; });
    hub->trackAppLaunchWithOptions(
        Value::dictionary({{platform::kUIApplicationLaunchOptionsURLKey, "kestravon://magic"},
                           {platform::kUIApplicationLaunchOptionsAnnotationKey, "x"}}));
    EXPECT_EQ(events().at(0)["attributes"]["Mechanism"].stringValue(), c.mechanism);
  }
}

TEST_F(HubTest, SignInSummaryReasonsByErrorCode) {
  struct Case {
    const char* notification;
    const char* key;
    std::int64_t code;
    std::string type;
    std::string reason;
  };
  // The same code means different things for the two failures: 1 is a wrong email or password at
  // login but "UnknownRegisterFailure" at registration. Codes without a text of their own, such as
  // 5 and -1 at login, end in "UnknownLoginFailure", which differs from the "Unknown Failure" of
  // code 2. The key picks the type, and registration puts "Register via" before it.
  const Case cases[] = {
      {kNotifyLoginControllerUserLoginDidFail, "kestravon", 1, "Email",
       "Incorrect Email Or Password"},
      {kNotifyLoginControllerUserLoginDidFail, "kestravon", 2, "Email", "Unknown Failure"},
      {kNotifyLoginControllerUserLoginDidFail, "facebook", 3, "Facebook", "Invalid Access Token"},
      {kNotifyLoginControllerUserLoginDidFail, "rudovo", 5, "Rudovo", "UnknownLoginFailure"},
      {kNotifyLoginControllerUserLoginDidFail, "rudovo", 6, "Rudovo", "Type Not Supported"},
      {kNotifyLoginControllerUserLoginDidFail, "kestravon", -1, "Email", "UnknownLoginFailure"},
      {kNotifyLoginControllerUserRegistrationDidFail, "facebook", 8, "Register via Facebook",
       "Register Email Already Exists"},
      {kNotifyLoginControllerUserRegistrationDidFail, "kestravon", 1001, "Register via Email",
       "Register Password Policy Failed"},
      {kNotifyLoginControllerUserRegistrationDidFail, "kestravon", 1000, "Register via Email",
       "Permission Request Cancelled"},
      {kNotifyLoginControllerUserRegistrationDidFail, "kestravon", 10, "Register via Email",
       "Unknown Failure"},
      {kNotifyLoginControllerUserRegistrationDidFail, "kestravon", 1, "Register via Email",
       "UnknownRegisterFailure"},
      {kNotifyVXLoginControllerUserDidRegister, "facebook", 0, "Register via Facebook",
       "Sign-In Successful"},
      {kNotifyVXLoginControllerUserDidLogin, "kestravon", 0, "Email", "Sign-In Successful"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.notification) + " " + std::to_string(c.code));
    fake.clear();
    Value info = withUserObject(c.key);
    platform::Error error;
    error.code = c.code;
    // The error travels boxed in the user info. The two success rows carry one as well, with code
    // 0, and must still read as successful.
    info.set("error", Value(std::make_shared<VXLoginErrorBox>(error)));
    post(c.notification, info);
    const auto list = events();
    // Stops the test here if nothing was sent, because the lines below index the first event.
    ASSERT_EQ(list.size(), 1u);
    const auto& attributes = list[0]["attributes"];
    EXPECT_EQ(list[0]["name"].stringValue(), "Sign In Summary");
    EXPECT_EQ(attributes["Type of Sign-in"].stringValue(), c.type);
    EXPECT_EQ(attributes["Reason for Login Failed"].stringValue(), c.reason);
    EXPECT_EQ(attributes["Was Successful"].stringValue(),
              c.reason == "Sign-In Successful" ? "Yes" : "No");
    // The text depends on the connection of the machine running the test, so just its type is
    // checked.
    EXPECT_TRUE(attributes["Internet Connection"].isString());
  }
}

TEST_F(HubTest, FailureWithoutErrorOrKeySendsNothing) {
  // The first post has a key but no error, the second has neither; with no reason to report, no
  // summary is sent.
  post(kNotifyLoginControllerUserLoginDidFail, withUserObject("kestravon"));
  post(kNotifyLoginControllerUserRegistrationDidFail, Value::dictionary({}));
  EXPECT_TRUE(events().empty());
}

TEST_F(HubTest, SharesAndExtraScreens) {
  // The false here means that no Share event is sent; the single event below is the one for
  // "mail".
  hub->trackShareEventWithSocialMediaAction("twitter", false);
  hub->trackShareEventWithSocialMediaAction("mail", true);
  post(kNotifyRouteMainViewControllerDidSelectRouteCategory, withUserObject("flagged"));
  // The category "other" leaves no trace in the expected list, while "flagged" opens a screen.
  post(kNotifyRouteMainViewControllerDidSelectRouteCategory, withUserObject("other"));
  post(kNotifyRoutesDetailViewControllerEnlargeMap);
  post(kNotifyMainLoginViewControllerDidAppear);
  // Each of these screens records a trigger and then the screen itself, in the order of the posts.
  EXPECT_EQ(session(),
            (std::vector<std::string>{
                "event:Share", "trigger:Routes - Flagged", "screen:Routes - Flagged",
                "trigger:Routes - Route Details - Map", "screen:Routes - Route Details - Map",
                "trigger:Onboarding - Login Chooser", "screen:Onboarding - Login Chooser"}));
  EXPECT_EQ(events()[0]["attributes"]["Type"].stringValue(), "mail");
}

}  // namespace
}  // namespace kv::test
