#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/graphics/image_io.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/resources/vx_image_loader.h"
#include "src/screens/training/vx_training_plan_alert_header_view.h"
#include "src/screens/training/vx_training_plan_workout_finished_alert_handler.h"
#include "src/sharing/controllers/vx_share_controllers.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "tests/src/screens/training/training_fixture.h"
#include "tests/src/sharing/fake_share_screen.h"
#include "tests/support/server_double.h"

namespace kv::test {
namespace {

// A red 2 x 2 PNG: the plan category's icon.
const std::string kIconPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00"
    "\x02\x08\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf"
    "\xc0\xf0\x1f\x84\x19\x60\x0c\x00\x47\xca\x07\xf9\x67\x59\x6e\xb7\x00\x00\x00\x00\x49\x45\x4e"
    "\x44\xae\x42\x60\x82",
    74);

// A stopped session that followed a plan workout, in the real store; the share handler makes
// recording stand-in share screens; the category icon comes from the server double.
class PlanFinishedAlertTest : public TrainingScreenTest {
 protected:
  void SetUp() override {
    TrainingScreenTest::SetUp();
    // An icon cached by an earlier test would spare the request, and the tests that count requests
    // or expect a failing answer depend on it being made.
    VXImageLoader::resetImageCache();
    handler = std::make_shared<VXShareHandler>();
    handler->setDelegate(shareDelegate);
    VXShareHandler::setSharedInstance(handler);
    // The factory is static and its lambda captures this fixture, so TearDown has to remove it
    // before the fixture is destroyed.
    VXShareHandler::setShareScreenFactory(
        [this](const std::shared_ptr<VXShareControllerBase>& controller,
               const std::vector<std::shared_ptr<VXExternalSocialMediaChannel>>& channels) {
          screens.push_back(std::make_shared<FakeShareScreen>(controller, channels));
          return screens.back();
        });
    server.get("/icons/150x150.png", Reply::bytes(kIconPng, "image/png"));
  }
  // A real category icon for the pictures.
  void serveDrawnIcon() {
    // This answer takes the place of the red square at the same address, so it has to be
    // registered before the alert asks for its icon.
    auto icon = platform::graphics::Image::imageNamed("sportType1.png");
    ASSERT_TRUE(icon);
    auto png = platform::graphics::encodePng(icon->bitmap());
    ASSERT_TRUE(png);
    server.get("/icons/150x150.png",
               Reply::bytes(std::string(png->begin(), png->end()), "image/png"));
  }
  void TearDown() override {
    // The share handler is reset while it is still installed, and the base class comes last, so
    // that the alert handler is released before the screen and store set up there are taken down.
    handler->resetHandler();
    VXShareHandler::setShareScreenFactory(nullptr);
    VXShareHandler::setSharedInstance(nullptr);
    alertHandler.reset();
    TrainingScreenTest::TearDown();
  }

  // The session of "Easy 5 km" of a plan; without a category when asked.
  std::shared_ptr<VXDatabaseSession> planSession(bool withCategory = true,
                                                 const std::string& name = "Easy 5 km") {
    // The records hang together as plan, day, plan workout and workout, and saving the plan is the
    // one save made for them. Failures are recorded with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    auto plan = VXDatabaseUserTrainingPlan::createObject();
    if (withCategory) {
      auto category = VXDatabaseTrainingPlanCategory::createObject();
      category->setName("Beginner");
      // The placeholders are filled in with the wanted size when the icon is loaded, which is why
      // the server is asked for 150x150.png.
      category->setImageRemoteUrl(server.url("/icons/{image_width}x{image_height}.png"));
      plan->setCategory(category);
    }
    auto day = VXDatabaseTrainingPlanDay::createObject();
    plan->addTrainingDay(day);
    auto planWorkout = VXDatabaseTrainingPlanWorkout::createObject();
    planWorkout->setName(name);
    day->addTrainingPlanWorkout(planWorkout);
    auto workout = VXDatabaseWorkout::createObject();
    planWorkout->setWorkout(workout);
    EXPECT_TRUE(plan->save());
    auto session = VXDatabaseSession::createObject();
    session->setStartUnixTimestamp(1600000000000);
    // The end lies 1800000 ms after the start, the same as the duration, so the session contains
    // no pause.
    session->setEndUnixTimestamp(1600001800000);
    session->setDuration(1800000);
    session->setDistance(5000);
    session->setSportType(1);
    user->sessionInfo()->addSession(*session);
    // The session is stored before the workout is attached and saved again afterwards, so that the
    // link is stored as well.
    EXPECT_TRUE(session->save());
    EXPECT_TRUE(session->setWorkout(workout));
    EXPECT_TRUE(session->save());
    return session;
  }

  // Shows the alert over a plain screen and waits until it is up.
  void showAlert(const std::shared_ptr<VXDatabaseSession>& session) {
    // Tests that loop call this repeatedly. The window of the first call stays and only the alert
    // handler is new.
    if (!window)
      show(std::make_shared<platform::ui::ViewController>());
    alertHandler = std::make_shared<VXTrainingPlanWorkoutFinishedAlertHandler>();
    alertHandler->setSession(session);
    alertHandler->showTrainingPlanWorkoutFinishedAlertView([this] { ++completions; });
    // The alert appears after the icon's answer, which arrives through the main loop, so the
    // helper waits for the view itself and then lets its animation finish.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return alertHandler->alertView() != nullptr; }, 20));
    settle(2);
  }

  ServerDouble server;
  std::shared_ptr<VXShareHandler> handler;
  std::shared_ptr<RecordingShareDelegate> shareDelegate =
      std::make_shared<RecordingShareDelegate>();
  std::vector<std::shared_ptr<FakeShareScreen>> screens;
  std::shared_ptr<VXTrainingPlanWorkoutFinishedAlertHandler> alertHandler;
  // Counts the calls of the callback. Tests with several rounds set it back to 0 before each one.
  int completions = 0;
};

TEST_F(PlanFinishedAlertTest, AlertTellsThePlanWorkoutWithTheCategoryIcon) {
  showAlert(planSession());
  auto alert = alertHandler->alertView();
  EXPECT_EQ(alert->approveButtonText, "Share");
  EXPECT_EQ(alert->cancelButtonText, "Done");
  // The headline and subtitle stay unset because the header view carries the texts.
  EXPECT_FALSE(alert->headlineText);
  EXPECT_FALSE(alert->subtitleText);
  EXPECT_DOUBLE_EQ(alert->darkenBackgroundAlpha, 0.6);
  EXPECT_EQ(alert->closeIconSize, (platform::graphics::Size{11, 11}));
  auto header = alertHandler->headerView();
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->image());
  EXPECT_EQ(header->trainingPlanName(), "Easy 5 km");
  EXPECT_EQ(header->title(), "Congratulations");
  EXPECT_EQ(header->message(), "you have completed:");
  EXPECT_EQ(server.requestsTo("/icons/150x150.png").size(), 1u);
  EXPECT_EQ(completions, 0);
}

// Every way out runs the completion once: Done and the close icon at once, Share only after the
// share screen is gone and on a later turn of the main queue.
TEST_F(PlanFinishedAlertTest, EveryButtonCompletesExactlyOnce) {
  const struct {
    unsigned button;
    bool shares;
  } cases[] = {{VXAlertViewButtonTypeCancel, false},
               {VXAlertViewButtonTypeClose, false},
               {VXAlertViewButtonTypeApprove, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    completions = 0;
    // The list is emptied so that a single entry later can only be this round's share screen.
    screens.clear();
    showAlert(planSession());
    alertHandler->alertView()->hideWithButtonType(c.button);
    // Either result ends the wait: a completion for Done and the close icon, or a share screen for
    // Share. The checks below tell which of them came.
    platform::RunLoop::main().runUntil([&] { return completions > 0 || !screens.empty(); }, 5);
    if (c.shares) {
      ASSERT_EQ(screens.size(), 1u);
      EXPECT_EQ(completions, 0);
      const auto& parameter = screens[0]->controller->shareParameter();
      EXPECT_EQ(parameter->controllerClass.name,
                VXShareControllerTrainingPlanSessionCompleted::controllerClass().name);
      EXPECT_EQ(parameter->get(share_parameter::session), alertHandler->session());
      EXPECT_FALSE(parameter->get(share_parameter::ignoreWorkout));
      // Time passes with the share screen still open, which shows that the completion waits for
      // the dismissal and not for a delay.
      settle(2);
      EXPECT_EQ(completions, 0);
      screens[0]->tapCancel();
      settle(2);
    } else {
      EXPECT_TRUE(screens.empty());
    }
    EXPECT_EQ(completions, 1);
    // More time is allowed after the first completion so that a second, late call would be
    // counted.
    settle(2);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(alertHandler->state(), VXTrainingPlanWorkoutFinishedAlertHandler::State::Finished);
  }
}

// Share while no share screen can come (a share still posting, sharing switched off, the
// application's veto): the after-session screen must not wait for a dismissal that never comes.
TEST_F(PlanFinishedAlertTest, ShareWithoutAShareScreenCompletesAtOnce) {
  enum Refusal { Busy, Disabled, Vetoed };
  for (Refusal refusal : {Busy, Disabled, Vetoed}) {
    SCOPED_TRACE(refusal);
    completions = 0;
    // The reset ends the share left over from the Busy round. The two settings below are written
    // in each round, so that one refusal at a time is in force.
    handler->resetHandler();
    handler->disableSharing = refusal == Disabled;
    shareDelegate->startAnswer = refusal == Vetoed ? std::optional(false) : std::optional(true);
    if (refusal == Busy) {
      auto other = VXShareParameter::initWithControllerClass(
          VXShareControllerTrainingPlanSessionCompleted::controllerClass());
      other->set(share_parameter::session, planSession());
      // The first share is created and not ended, so the handler is still occupied when the alert
      // asks for its own.
      ASSERT_TRUE(handler->createShareViewControllerWithParameter(other, {}));
    }
    showAlert(planSession());
    alertHandler->alertView()->hideWithButtonType(VXAlertViewButtonTypeApprove);
    settle(2);
    EXPECT_EQ(completions, 1);
  }
}

// A plan workout whose plan has no category: no icon to wait for, the alert comes at once.
TEST_F(PlanFinishedAlertTest, NoCategoryShowsTheAlertWithoutAnIcon) {
  show(std::make_shared<platform::ui::ViewController>());
  alertHandler = std::make_shared<VXTrainingPlanWorkoutFinishedAlertHandler>();
  alertHandler->setSession(planSession(false));
  alertHandler->showTrainingPlanWorkoutFinishedAlertView([this] { ++completions; });
  // The main loop is not run between the call and this check, so the alert must have been created
  // within the call itself.
  ASSERT_TRUE(alertHandler->alertView());
  EXPECT_FALSE(alertHandler->headerView()->image());
  EXPECT_TRUE(server.requests().empty());
  alertHandler->alertView()->hideWithButtonType(VXAlertViewButtonTypeCancel);
  settle(2);
  EXPECT_EQ(completions, 1);
}

// The icon loader answers without an image: the alert waits for that answer, then shows.
TEST_F(PlanFinishedAlertTest, MissingIconStillShowsTheAlertAfterTheAnswer) {
  server.get("/icons/150x150.png", Reply::withStatus(404));
  show(std::make_shared<platform::ui::ViewController>());
  alertHandler = std::make_shared<VXTrainingPlanWorkoutFinishedAlertHandler>();
  alertHandler->setSession(planSession());
  alertHandler->showTrainingPlanWorkoutFinishedAlertView([this] { ++completions; });
  // The helper showAlert would wait past this moment. Calling the handler directly makes the state
  // between the request and its answer visible.
  EXPECT_FALSE(alertHandler->alertView());
  EXPECT_EQ(alertHandler->state(),
            VXTrainingPlanWorkoutFinishedAlertHandler::State::WaitingForIcon);
  ASSERT_TRUE(
      platform::RunLoop::main().runUntil([&] { return alertHandler->alertView() != nullptr; }, 20));
  // The failed answer ends the wait just as an icon would, and the header is left without a
  // picture.
  EXPECT_FALSE(alertHandler->headerView()->image());
  EXPECT_EQ(completions, 0);
}

// The message label takes its measured height; the name below and the blurred band follow.
TEST_F(PlanFinishedAlertTest, HeaderGrowsWithItsMessage) {
  auto header =
      std::make_shared<VXTrainingPlanAlertHeaderView>(platform::graphics::Rect(0, 0, 305, 290));
  header->setTrainingPlanName("Easy 5 km");
  header->setMessage("one line");
  const double oneLine = header->messageLabel()->frame().height();
  // The designed layout puts the message at 40 with a height of 21 and a gap of 2 below it. A
  // measured line of 21 points would put the name at 63 and leave the band at 95.
  EXPECT_DOUBLE_EQ(header->productLabel()->frame().minY(), 40 + oneLine + 2);
  EXPECT_DOUBLE_EQ(header->blurView()->frame().height(), 95 + oneLine - 21);
  header->setMessage("a message long enough to wrap onto a second line of the narrow header");
  const double twoLines = header->messageLabel()->frame().height();
  // The factor makes sure that the text really wrapped. Without a second line the checks below
  // would prove nothing about growth.
  EXPECT_GT(twoLines, oneLine * 1.5);
  // Each change moves by the new height against the designed 21 points.
  EXPECT_DOUBLE_EQ(header->productLabel()->frame().minY(), 40 + oneLine + 2 + twoLines - 21);
  EXPECT_DOUBLE_EQ(header->blurView()->frame().height(), 95 + oneLine - 21 + twoLines - 21);
  // The centres are checked after a layout pass. They are measured from the middle of the 305 x
  // 290 header, at 152.5 and 145: the picture lies 80 points above it and the band 35 below.
  header->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(header->imageView()->center().x, 152.5);
  EXPECT_DOUBLE_EQ(header->imageView()->center().y, 145 - 80);
  EXPECT_DOUBLE_EQ(header->blurView()->center().y, 145 + 35);
  EXPECT_DOUBLE_EQ(header->imageView()->frame().width(), 75);
  // Texts that are not there leave their labels empty.
  header->setTitle(std::nullopt);
  EXPECT_EQ(header->titleLabel()->text(), "");
}

// Runs the picture test once per language, where true stands for German.
class PlanFinishedAlertPictureTest : public PlanFinishedAlertTest,
                                     public ::testing::WithParamInterface<bool> {};

TEST_P(PlanFinishedAlertPictureTest, Alert) {
  // The language is set before the alert is built, since its texts are chosen at that point.
  if (GetParam())
    useGerman();
  serveDrawnIcon();
  // A longer name than in the other tests, with digits and a dash, so that the picture also shows
  // how the header deals with such a text.
  showAlert(planSession(true, "Week 3 - Tempo run 6 x 400 m"));
  EXPECT_TRUE(matchesReference(
      picture(), "screens/sharing",
      std::string("plan_finished_alert_") + (GetParam() ? "de" : "en") + ".png", 6));
}

// Bool supplies false and true, and the lambda turns them into readable endings, so the tests are
// listed under English and German and not under 0 and 1.
INSTANTIATE_TEST_SUITE_P(Languages,
                         PlanFinishedAlertPictureTest,
                         ::testing::Bool(),
                         [](const auto& info) { return info.param ? "German" : "English"; });

}  // namespace
}  // namespace kv::test
