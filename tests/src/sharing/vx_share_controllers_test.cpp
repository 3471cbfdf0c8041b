/*
 * Checks the share parameter and the controllers that turn it into display values and into
 * requests for post content. A controller is created from a parameter by its class, and reads
 * message, feeling and flags from that parameter later on, so tests change the parameter between
 * calls. A session the server already knows is asked for at once, while a new one waits until the
 * sync reports its upload, the share is cancelled or a time limit passes. The tests send that
 * report themselves and move a virtual clock, so nothing depends on the timing of a real sync.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/image.h"
#include "tests/src/session/sync_fixture.h"
#include "tests/src/sharing/share_session_fixture.h"

namespace kv::test {
namespace {

using Response = std::shared_ptr<VXNSocialMediaPostContentSuccessResponse>;

// Each call makes a new image object. Tests below rely on this, as images are told apart by object
// and not by their pixels.
std::shared_ptr<platform::graphics::Image> pixelImage(int w = 4, int h = 4) {
  return platform::graphics::Image::withBitmap(platform::graphics::Bitmap(w, h, 0xff336699));
}

TEST(ShareParameterTest, StartsEmptyAndReadsUnsetValuesAsNothing) {
  auto p = VXShareParameter::initWithControllerClass(VXShareControllerBase::controllerClass());
  EXPECT_TRUE(p->images.empty());
  EXPECT_FALSE(p->facebookSharingEnabled || p->twitterSharingEnabled ||
               p->twitterImageSharingEnabled);
  EXPECT_EQ(p->feeling, 0);
  EXPECT_FALSE(p->userMessage);
  EXPECT_FALSE(p->get(share_parameter::route));
  EXPECT_FALSE(p->get(share_parameter::session));
  EXPECT_FALSE(p->get(share_parameter::storyRunKey));
  EXPECT_FALSE(p->get(share_parameter::trainingPlanImage));
  EXPECT_FALSE(p->get(share_parameter::trainingPlanReferenceId));
  EXPECT_FALSE(p->get(share_parameter::ignoreWorkout));
  EXPECT_FALSE(p->get(share_parameter::completed));
  // A key with a plain number reads as 0 when unset, whereas the optional ones above read as
  // nothing.
  EXPECT_EQ(p->get(share_parameter::statisticType), 0u);

  auto image = pixelImage();
  // A null image is ignored, but the same image may be added twice, which is why 2 entries are
  // expected below.
  p->addImage(nullptr);
  p->addImage(image);
  p->addImage(image);
  // Same pixels but another object, so nothing is removed; removing null changes nothing either.
  p->removeImage(pixelImage());
  p->removeImage(nullptr);
  EXPECT_EQ(p->images.size(), 2u);
  p->removeImage(image);
  EXPECT_TRUE(p->images.empty()) << "every entry of the image goes";

  p->set(share_parameter::statisticType, std::uint64_t{3});
  // Keys that can be unset hold an optional, so the value is wrapped to match the key's type.
  p->set(share_parameter::storyRunKey, std::optional<std::string>("forest"));
  p->set(share_parameter::trainingPlanReferenceId, std::optional<std::int64_t>(99));
  p->set(share_parameter::completed, true);
  EXPECT_EQ(p->get(share_parameter::statisticType), 3u);
  EXPECT_EQ(p->get(share_parameter::storyRunKey), "forest");
  EXPECT_EQ(p->get(share_parameter::trainingPlanReferenceId), 99);
  EXPECT_TRUE(p->get(share_parameter::completed));
}

TEST(ShareControllerBaseTest, AnswersTheBaseValuesAndNeverCallsBack) {
  auto p = VXShareParameter::initWithControllerClass(VXShareControllerBase::controllerClass());
  // The class held by the parameter builds the controller from that same parameter; the tests
  // below create theirs the same way.
  auto c = p->controllerClass.create(p);
  EXPECT_EQ(c->contentTypeName(), "Other");
  EXPECT_EQ(c->sportType(), -1);
  EXPECT_FALSE(c->contentTypeIdentifier());
  EXPECT_FALSE(c->placeholderImage());
  EXPECT_FALSE(c->predefinedUserMessage() || c->placeholderUserMessage());
  EXPECT_TRUE(c->onboardingBubbleAllowed());
  // Both blocks of both requests raise one counter, so a single 0 proves that neither success nor
  // error was reported.
  int calls = 0;
  c->requestPredefinedContentWithSuccessBlock(
      [&](const Response&) { ++calls; },
      [&](const std::shared_ptr<VXNErrorResponse>&) { ++calls; });
  c->requestPostContentWithSuccessBlock([&](const Response&) { ++calls; },
                                        [&](const std::shared_ptr<VXNErrorResponse>&) { ++calls; });
  // A callback could also be queued for later, so the loop runs dry before the counter is read.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(calls, 0);
  // Called twice, as cancelling must be harmless with nothing running and also when repeated.
  c->cancelSharing();
  c->cancelSharing();
  EXPECT_FALSE(c->serverOperation());
}

// The syncs a controller starts run and finish but upload nothing: each test says itself, by the
// sync's report, whether and when the upload comes. A real sync that failed (no route on the
// double) or uploaded first on a fast machine ended the wait under the test.
class ShareControllerTest : public ShareSessionTest {
 protected:
  void SetUp() override {
    ShareSessionTest::SetUp();
    // Comes after the base setup, because the sync module has to exist first.
    sync->setEnableUpload(false);
  }
  // Uses the base's `server`, which is complete by now since base members are built before those
  // of a derived class.
  FakeSyncServer syncServer{server};
};

TEST_F(ShareControllerTest, EachControllerAnswersItsDisplayValues) {
  // 77 is the session's id on the server, so this session counts as uploaded.
  auto session = storedSession(77);
  struct Case {
    VXShareControllerClass cls;
    std::optional<std::string> identifier;
    std::string name;
    std::int64_t sportType;
    bool imageEditable, textVisible, feelingVisible, messageVisible, prefix, bubble;
    std::optional<std::string> placeholder;
  };
  // The six flags follow the order of the fields in Case. The sport type is 1 for the two
  // controllers that share a session and -1 for the others. The route expects an empty text as
  // placeholder, which differs from no placeholder at all.
  const Case cases[] = {
      {VXShareControllerSessionCompleted::controllerClass(),
       kShareControllerSessionContentTypeIdentifier, "Sport Activity", 1, true, true, true, true,
       true, true, "Enter a Facebook message"},
      {VXShareControllerTrainingPlanSessionCompleted::controllerClass(),
       kShareControllerSessionContentTypeIdentifier, "Training Plan Completed", 1, false, true,
       false, true, true, true, "Add a comment"},
      {VXShareControllerStoryRun::controllerClass(), kShareControllerStoryRunContentTypeIdentifier,
       "Story Run", -1, false, true, false, true, false, false, "Add a comment"},
      {VXShareControllerStatistics::controllerClass(),
       kShareControllerStatisticsContentTypeIdentifier, "Other", -1, false, true, false, true,
       false, true, "Add a comment"},
      {VXShareControllerRoute::controllerClass(), kShareControllerRouteContentTypeIdentifier,
       "Route", -1, false, true, false, false, false, false, ""},
      {VXShareControllerTrainingPlanBought::controllerClass(),
       kShareControllerTrainingPlanContentTypeIdentifier, "Training Plan Bought", -1, false, true,
       false, true, true, true, "Add a comment"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls.name);
    // All classes get the same session, so a difference in the answers comes from the controller.
    auto controller = c.cls.create(sessionParameter(c.cls, session));
    EXPECT_EQ(controller->contentTypeIdentifier(), c.identifier);
    EXPECT_EQ(controller->contentTypeName(), c.name);
    EXPECT_EQ(controller->sportType(), c.sportType);
    EXPECT_EQ(controller->imageEditable(), c.imageEditable);
    EXPECT_EQ(controller->predefinedTextVisible(), c.textVisible);
    EXPECT_EQ(controller->feelingVisible(), c.feelingVisible);
    EXPECT_EQ(controller->userMessageVisible(), c.messageVisible);
    // Uses the same column as the line above: a visible message can be edited in all of these
    // controllers.
    EXPECT_EQ(controller->userMessageEditable(), c.messageVisible);
    EXPECT_EQ(controller->generalShareMessagePrefix(), c.prefix);
    EXPECT_EQ(controller->onboardingBubbleAllowed(), c.bubble);
    EXPECT_EQ(controller->placeholderUserMessage(), c.placeholder);
  }
  // A finished session's message goes to Twitter too once Twitter gets the post.
  auto parameter = sessionParameter(VXShareControllerSessionCompleted::controllerClass(), session);
  // One controller serves all three rounds, so the hint has to be worked out at each call and not
  // when the controller is made.
  auto controller = VXShareControllerSessionCompleted::controllerClass().create(parameter);
  // The Facebook wording fits only when Facebook alone gets the post; as soon as Twitter is on,
  // with or without Facebook, the neutral hint is used.
  for (const auto& [facebook, twitter, hint] :
       {std::tuple{true, false, "Enter a Facebook message"},
        std::tuple{false, true, "Enter a message"}, std::tuple{true, true, "Enter a message"}}) {
    parameter->facebookSharingEnabled = facebook;
    parameter->twitterSharingEnabled = twitter;
    EXPECT_EQ(controller->placeholderUserMessage(), hint) << facebook << twitter;
  }
}

TEST_F(ShareControllerTest, TheSessionControllersTakeNoteAndFeelingFromTheSession) {
  auto session = storedSession(77);
  auto info = session->additionInfo();
  ASSERT_TRUE(info);
  info->setNote("Windy");
  info->setFeeling(4);
  // Saved before the controller is created, so it finds note and feeling whether it uses this
  // object or the stored session.
  ASSERT_TRUE(session->save());
  auto c = VXShareControllerSessionCompleted::controllerClass().create(
      sessionParameter(VXShareControllerSessionCompleted::controllerClass(), session));
  EXPECT_EQ(c->predefinedUserMessage(), "Windy");
  EXPECT_EQ(c->selectedFeeling(), 4);
  // No save and no new controller here: the note is read at each call, and an empty one counts as
  // none, so the field starts blank.
  info->setNote("");
  EXPECT_FALSE(c->predefinedUserMessage());
}

TEST_F(ShareControllerTest, StoryRunNamesFollowCompletion) {
  auto p = VXShareParameter::initWithControllerClass(VXShareControllerStoryRun::controllerClass());
  // Set before the controller is created. Without it the table above expects "Story Run" and "Add
  // a comment".
  p->set(share_parameter::completed, true);
  auto c = p->controllerClass.create(p);
  EXPECT_EQ(c->contentTypeName(), "Story Run Complete");
  EXPECT_EQ(c->placeholderUserMessage(), "How did you like it?");
}

TEST_F(ShareControllerTest, StatisticsAlwaysSendsTheScreenshotWithTheTweet) {
  server.post("/webapps/services/socialMedia/v2/statistics", Reply::json("{}"));
  auto p =
      VXShareParameter::initWithControllerClass(VXShareControllerStatistics::controllerClass());
  // The preview is half the size of the screenshot: a width of 130 gives the 65 checked below.
  p->addImage(pixelImage(130, 100));
  p->set(share_parameter::statisticType, std::uint64_t{2});
  auto c = p->controllerClass.create(p);
  ASSERT_TRUE(c->placeholderImage());
  EXPECT_EQ(c->placeholderImage()->size().width, 65);
  c->requestPredefinedContentWithSuccessBlock([](const Response&) {},
                                              [](const std::shared_ptr<VXNErrorResponse>&) {});
  // Checked right after the call and before any answer, so the request itself switches the flag
  // on.
  EXPECT_TRUE(p->twitterImageSharingEnabled);
  // Switched off by hand, so the second request has to set it again and cannot profit from the
  // first.
  p->twitterImageSharingEnabled = false;
  // The post content replaces the preview request.
  bool answered = false;
  c->requestPostContentWithSuccessBlock(
      [&](const Response&) { answered = true; },
      [&](const std::shared_ptr<VXNErrorResponse>&) { answered = true; });
  EXPECT_TRUE(p->twitterImageSharingEnabled);
  // The blocks refer to the local `answered`, so the test must not end before one of them has run.
  EXPECT_TRUE(waitFor([&] { return answered; }));
}

TEST_F(ShareControllerTest, RouteMapsAreAtMostTwiceSeventyPixelsAndSendNoMessage) {
  // The edge is 70 times the screen scale, with the scale capped at 2: scale 3 gives 140 like
  // scale 2, and scale 1 gives 70.
  EXPECT_EQ(VXShareControllerRoute::mapEdgeForScale(3), 140);
  EXPECT_EQ(VXShareControllerRoute::mapEdgeForScale(2), 140);
  EXPECT_EQ(VXShareControllerRoute::mapEdgeForScale(1), 70);
  server.post("/webapps/services/socialMedia/v2/route", Reply::json("{}"));
  auto p = VXShareParameter::initWithControllerClass(VXShareControllerRoute::controllerClass());
  // Set although a route shows no message field, to prove that a leftover message is not sent
  // along.
  p->userMessage = "ignored";
  auto c = p->controllerClass.create(p);
  ASSERT_TRUE(c->placeholderImage()) << "the default route picture";
  bool answered = false;
  c->requestPostContentWithSuccessBlock(
      [&](const Response&) { answered = true; },
      [&](const std::shared_ptr<VXNErrorResponse>&) { answered = true; });
  // The request is complete once an answer arrived, so the server's record can be read after this.
  ASSERT_TRUE(waitFor([&] { return answered; }));
  auto sent = server.requestsTo("/webapps/services/socialMedia/v2/route");
  ASSERT_EQ(sent.size(), 1u);
  // Searches the whole body and not one field, so the message cannot hide under another name.
  EXPECT_EQ(sent[0].body.find("ignored"), std::string::npos);
}

TEST_F(ShareControllerTest, ANewlyScheduledPlanShowsTheFeaturesPicture) {
  auto image = pixelImage();
  auto p = VXShareParameter::initWithControllerClass(
      VXShareControllerTrainingPlanBought::controllerClass());
  p->set(share_parameter::trainingPlanImage, image);
  // Compares the object, so the picture must be passed through as it is, without a copy or a new
  // size.
  EXPECT_EQ(p->controllerClass.create(p)->placeholderImage(), image);
}

TEST_F(ShareControllerTest, AKnownSessionAsksAtOnceAndStartsNoSync) {
  answerPostContent(R"({"generalShareMessage":"Ran 8 km"})");
  auto session = storedSession(77);
  auto p = sessionParameter(VXShareControllerSessionCompleted::controllerClass(), session);
  // The class hands out the base type; the cast is needed to reach waitsForUpload and the sync
  // callback.
  auto c =
      std::static_pointer_cast<VXSessionSyncAwareShareController>(p->controllerClass.create(p));
  // The session has a server id, so creating the controller gives no reason to upload anything.
  EXPECT_FALSE(sync->isSyncing());
  std::optional<std::string> preview;
  c->requestPredefinedContentWithSuccessBlock(
      [&](const Response& r) { preview = r->generalShareMessage; },
      [](const std::shared_ptr<VXNErrorResponse>&) {});
  ASSERT_TRUE(waitFor([&] { return preview.has_value(); }));
  EXPECT_EQ(preview, "Ran 8 km");
  EXPECT_TRUE(c->predefinedTextAlreadyFetched());
  // Set only after the preview arrived, so the post must read message and feeling at the time of
  // its own request.
  p->userMessage = "Great";
  p->feeling = 3;
  bool posted = false;
  c->requestPostContentWithSuccessBlock([&](const Response&) { posted = true; },
                                        [](const std::shared_ptr<VXNErrorResponse>&) {});
  // Asked before the loop turns again: the decision to wait or not is made within the call.
  EXPECT_FALSE(c->waitsForUpload());
  ASSERT_TRUE(waitFor([&] { return posted; }));
  // Takes the latest request, so an earlier one for the preview cannot be mistaken for the post.
  auto body = server.requestsTo(kSessionPostContentPath).back().json();
  EXPECT_EQ(body["parameters"]["message"].asString(), "Great");
  EXPECT_EQ(body["parameters"]["subjectiveFeelingId"].integerValue(), 3);
  EXPECT_EQ(body["parameters"]["sportSessionId"].integerValue(), 77);
}

TEST_F(ShareControllerTest, ANewSessionWaitsForItsOwnUpload) {
  answerPostContent(R"({"generalShareMessage":"x"})");
  // An id of 0 means that the server does not know the session yet. The second one is there to
  // report an upload that is not the awaited one.
  auto session = storedSession(0);
  auto other = storedSession(0);
  auto p = sessionParameter(VXShareControllerSessionCompleted::controllerClass(), session);
  auto c =
      std::static_pointer_cast<VXSessionSyncAwareShareController>(p->controllerClass.create(p));
  bool posted = false;
  c->requestPostContentWithSuccessBlock([&](const Response&) { posted = true; },
                                        [](const std::shared_ptr<VXNErrorResponse>&) {});
  EXPECT_TRUE(c->waitsForUpload());
  platform::RunLoop::main().runUntilIdle();
  // Nothing may go out while the controller waits, as the request could only carry the id 0.
  EXPECT_EQ(postContentRequests(), 0u);

  // Uploads are switched off in this fixture, so the test plays the part of the sync and reports
  // them itself.
  c->syncModuleDidUploadSessionWithIdentifier(*sync, other->objectId());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(c->waitsForUpload()) << "another session's upload changes nothing";

  // The server id has to be stored before the report, because the report sends off the request and
  // that must carry 88.
  session->setGlobalId(88);
  ASSERT_TRUE(session->save());
  c->syncModuleDidUploadSessionWithIdentifier(*sync, session->objectId());
  ASSERT_TRUE(waitFor([&] { return posted; }));
  EXPECT_EQ(server.requestsTo(kSessionPostContentPath)
                .back()
                .json()["parameters"]["sportSessionId"]
                .integerValue(),
            88);
}

TEST_F(ShareControllerTest, ALoggedOutUserShareIsSentAtOnce) {
  answerPostContent("{}");
  // With nobody logged in no upload can be expected, so waiting would only end at the time limit.
  // The session still has the id 0, yet the request goes out.
  users->changeCurrentUserTo(nullptr);
  auto p = sessionParameter(VXShareControllerSessionCompleted::controllerClass(), storedSession(0));
  auto c =
      std::static_pointer_cast<VXSessionSyncAwareShareController>(p->controllerClass.create(p));
  bool posted = false;
  c->requestPostContentWithSuccessBlock([&](const Response&) { posted = true; },
                                        [](const std::shared_ptr<VXNErrorResponse>&) {});
  EXPECT_FALSE(c->waitsForUpload());
  EXPECT_TRUE(waitFor([&] { return posted; }));
}

TEST_F(ShareControllerTest, ACancelledWaitSendsNothingLater) {
  answerPostContent("{}");
  auto session = storedSession(0);
  auto p = sessionParameter(VXShareControllerSessionCompleted::controllerClass(), session);
  auto c =
      std::static_pointer_cast<VXSessionSyncAwareShareController>(p->controllerClass.create(p));
  // Counts both blocks, as a cancelled share must report neither success nor failure.
  int calls = 0;
  c->requestPostContentWithSuccessBlock([&](const Response&) { ++calls; },
                                        [&](const std::shared_ptr<VXNErrorResponse>&) { ++calls; });
  c->cancelSharing();
  EXPECT_FALSE(c->waitsForUpload());
  // From here on both ways to end a wait are tried: first the upload is reported, then the clock
  // passes the limit. A cancel that left either of them active would show up in the two counts.
  session->setGlobalId(90);
  c->syncModuleDidUploadSessionWithIdentifier(*sync, session->objectId());
  clock.advance(VXSessionSyncAwareShareController::kUploadWaitLimit + 1);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(postContentRequests(), 0u);
}

TEST_F(ShareControllerTest, AnUploadThatNeverComesFailsAfterTheTimeLimit) {
  auto p = sessionParameter(VXShareControllerSessionCompleted::controllerClass(), storedSession(0));
  auto c =
      std::static_pointer_cast<VXSessionSyncAwareShareController>(p->controllerClass.create(p));
  std::optional<platform::Error> failed;
  c->requestPostContentWithSuccessBlock(
      [](const Response&) { ADD_FAILURE() << "posted"; },
      [&](const std::shared_ptr<VXNErrorResponse>& e) { failed = e->error; });
  // One second before the limit nothing may have failed. The 2 seconds added after that reach the
  // limit plus 1, so the failure must come from the limit itself.
  clock.advance(VXSessionSyncAwareShareController::kUploadWaitLimit - 1);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(failed);
  clock.advance(2);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(failed);
  // The failure also ends the wait, so the controller does not go on listening for the upload.
  EXPECT_FALSE(c->waitsForUpload());
}

TEST_F(ShareControllerTest, APlanSessionWithoutAPlanWorkoutKeepsAnEmptyPicture) {
  auto p = sessionParameter(VXShareControllerTrainingPlanSessionCompleted::controllerClass(),
                            storedSession(77));
  auto c = p->controllerClass.create(p);
  // Gives a picture that is loaded later the chance to arrive, so the check does not pass just
  // because it looks too early.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(c->placeholderImage()) << "nothing to show until an icon arrives";
}

}  // namespace
}  // namespace kv::test
