/*
 * Takes live tracking through its states against a server double: starting, failing and retrying,
 * tracking with batched location updates, and ending. A test calls startLive(), waits for a state,
 * adds locations and moves the virtual clock with tick(), which lets the update timer fire.
 * Network replies arrive through the main run loop, so a check that depends on one waits for a
 * state, a request count or a value first. Further tests cover photos queued during a session,
 * cheers that become voice tokens or downloaded files, and the values carried to and from the
 * network session.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/http_client.h"
#include "src/database/traces/vx_database_trace_points.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/encoding/md5.h"
#include "src/session/geotagging/vx_geo_image_files.h"
#include "src/session/livetracking/vx_live_tracking_cheers.h"
#include "src/session/livetracking/vx_live_tracking_module.h"
#include "tests/src/session/sync_fixture.h"

namespace kv::test {
namespace {

// The live routes below spell this number out in their paths, so the two have to change together.
constexpr std::int64_t kLiveId = 9001;

// Builds live tracking with its own geotagging module, registers the plain successful replies, and
// collects three kinds of notification as text.
class LiveTrackingTest : public SessionSyncTest {
 public:
  void SetUp() override {
    SessionSyncTest::SetUp();
    // Replies from the server are stored in these settings, so values from an earlier test would
    // change the timer and the batch size here. TearDown() removes them again for the same reason.
    VXSettings::settings()->remove(settings::liveTrackingUpdateInterval);
    VXSettings::settings()->remove(settings::liveTrackingMaxNumberOfLocationsToSend);
    geo = std::make_shared<VXGeoTaggingModule>();
    geo->networkEngine = engine;
    geo->userModule = users;
    geo->setSessionModule(module);
    live = std::make_shared<VXLiveTrackingModule>();
    live->networkEngine = engine;
    live->userModule = users;
    live->geoTaggingModule = geo;
    live->setSessionModule(module);
    live->frameworkDidFinishStartup();
    // These replies describe a run without trouble. A test that registers the same path again
    // replaces them.
    server.post(syncPath("/runsessions/startSession"),
                Reply::jsonValue(platform::Value::dictionary({{"runSessionId", kLiveId}})));
    // An empty object carries neither an interval nor a batch size, so both keep their present
    // values.
    server.post(syncPath("/runsessions/v2/9001/live/location"), Reply::json("{}"));
    server.post(syncPath("/runsessions/v2/9001/end"),
                Reply::json(R"({"noOfFriends":3,"noOfCheerings":5})"));
    server.post(syncPath("/assets/upload"), Reply::json(R"({"assetId":61})"));
    for (const char* name :
         {kNotifyLiveTrackingVoiceFeedbackText, kNotifyLiveTrackingVoiceFeedbackCustomCheering,
          kNotifyLiveTrackingStartedWithSession}) {
      tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, name](const platform::Notification& n) {
            // An entry is the notification's name, a space and its text.
            posted.push_back(std::string(name) + " " + notifications::userObject(n).stringValue());
          }));
    }
  }
  void TearDown() override {
    // The observers go first, so stopping the session cannot write into posted any more.
    tokens.clear();
    // A session left running is stopped while the live tracking module still exists to react to
    // it.
    if (module->sessionIsActive())
      module->stopSession();
    live.reset();
    geo.reset();
    VXSettings::settings()->remove(settings::liveTrackingUpdateInterval);
    VXSettings::settings()->remove(settings::liveTrackingMaxNumberOfLocationsToSend);
    SessionSyncTest::TearDown();
  }

  // Both choices travel as start parameters of the session; the tracking module is not called
  // directly.
  void startLive(bool enabled = true, bool cheering = true) {
    auto p = parameters();
    p->setValue(kStartKeyLiveTrackingEnabled, enabled);
    p->setValue(kStartKeyLiveTrackingCheeringEnabled, cheering);
    module->startSessionWithParameters(p);
  }
  // Returns false if the state is not reached within 60 seconds. It can return at once when the
  // state already holds, so it cannot show that the state was left and entered again.
  bool waitForState(int state) {
    return platform::RunLoop::main().runUntil([&] { return live->state() == state; }, 60);
  }
  // Waits until the server has seen the requests. The reply may still be on its way then, which is
  // why callers go on to wait for a state.
  bool waitForRequests(const std::string& path, size_t count) {
    return platform::RunLoop::main().runUntil(
        [&] { return server.requestsTo(syncPath(path)).size() >= count; }, 60);
  }
  // Points lie 0.0001 degrees of latitude apart, roughly 11 metres, and are stamped one
  // millisecond after another, so no two within a call are alike.
  void addLocations(int count) {
    auto info = module->currentSession()->locationInfo();
    for (int i = 0; i < count; ++i) {
      auto location = VXDatabaseLocation::createObject();
      location->setLatitude(52.5f + 0.0001f * static_cast<float>(i));
      location->setLongitude(13.4f);
      location->setUnixTimestamp(static_cast<std::int64_t>(clock->now() * 1000) + i);
      info->addLocation(location);
    }
  }
  // Runs the virtual clock on to the next tick.
  void tick(double seconds = 30) {
    // The default of 30 seconds equals the update interval that holds until the server sends
    // another. Idling afterwards runs what the advance made due.
    clock.advance(seconds);
    platform::RunLoop::main().runUntilIdle();
  }

  std::shared_ptr<VXGeoTaggingModule> geo;
  std::shared_ptr<VXLiveTrackingModule> live;
  std::vector<std::string> posted;
  std::vector<platform::ObserverToken> tokens;
};

TEST_F(LiveTrackingTest, StartErrorIsRetriedAtEveryTick) {
  server.onSequence("POST", syncPath("/runsessions/startSession"),
                    {Reply::withStatus(500), Reply::withStatus(503),
                     Reply::jsonValue(platform::Value::dictionary({{"runSessionId", kLiveId}}))});
  startLive();
  // The start request is sent at once, but its reply cannot have been handled yet.
  EXPECT_EQ(live->state(), VXLiveTrackingModule::kStateStarting);
  EXPECT_TRUE(module->currentSession()->liveTrackingInfo()->liveTrackingEnabled().boolValue());
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateStartFailed));
  // The failed start armed the timer; the retry's failure arms it anew.
  const auto firstTimer = live->updateLocationTimer();
  ASSERT_TRUE(firstTimer);
  tick();
  ASSERT_TRUE(waitForRequests("/runsessions/startSession", 2));
  // The state is the same before and after the failed retry, so a new timer is the sign that the
  // second failure has been handled.
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return live->updateLocationTimer() != firstTimer; }, 60));
  EXPECT_EQ(live->state(), VXLiveTrackingModule::kStateStartFailed);
  tick();
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateTracking));
  const auto starts = server.requestsTo(syncPath("/runsessions/startSession"));
  ASSERT_EQ(starts.size(), 3u);
  // Just the first request counts as fresh; the server is told about the repeat.
  EXPECT_EQ(starts[0].json()["requestRetry"].stringValue(), "false");
  EXPECT_EQ(starts[1].json()["requestRetry"].stringValue(), "true");
  EXPECT_EQ(starts[2].json()["allowCheering"].stringValue(), "true");
  // The ID the server gave to the live session becomes the session's global ID.
  EXPECT_EQ(module->currentSession()->globalId(), kLiveId);
  // A match at position 0 tests the start of the entry, so the text after the name does not
  // matter.
  EXPECT_EQ(posted.back().rfind(kNotifyLiveTrackingStartedWithSession, 0), 0u);
}

TEST_F(LiveTrackingTest, UpdatesCarryTheNewPointsThinnedToTheBatch) {
  server.post(syncPath("/runsessions/v2/9001/live/location"),
              Reply::json(R"({"updateInterval":10,"maxNumberOfLocations":30})"));
  startLive();
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateTracking));
  // The reply with the interval of 10 belongs to the location route, which has not been called
  // yet.
  EXPECT_DOUBLE_EQ(live->updateLocationTimer()->interval(), 30);
  // No new location: nothing is sent.
  tick();
  EXPECT_TRUE(server.requestsTo(syncPath("/runsessions/v2/9001/live/location")).empty());
  addLocations(100);
  tick();
  ASSERT_TRUE(waitForRequests("/runsessions/v2/9001/live/location", 1));
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateTracking));
  const auto updates = server.requestsTo(syncPath("/runsessions/v2/9001/live/location"));
  ASSERT_EQ(updates.size(), 1u);
  // 100 points exceed the batch of 30. Keeping one in four gives 25, while one in three would
  // still give 34.
  EXPECT_EQ(updates[0].json()["gpsData"]["count"].integerValue(), 25);
  // The index moves past the points left out by the thinning as well, so they are not sent later.
  EXPECT_EQ(live->lastTransferedLocationIndex(), 100);
  EXPECT_EQ(VXSettings::settings()->get(settings::liveTrackingUpdateInterval), 10);
  EXPECT_EQ(live->currentUpdateInterval(), 10);
  // The new interval takes effect at the next arming.
  tick();
  EXPECT_DOUBLE_EQ(live->updateLocationTimer()->interval(), 10);
  addLocations(5);
  // Ten seconds are enough now. Five points fit the batch, so they go out unthinned.
  tick(10);
  ASSERT_TRUE(waitForRequests("/runsessions/v2/9001/live/location", 2));
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateTracking));
  EXPECT_EQ(server.requestsTo(syncPath("/runsessions/v2/9001/live/location"))[1]
                .json()["gpsData"]["count"]
                .integerValue(),
            5);
  // The 100 points from before plus these 5.
  EXPECT_EQ(live->lastTransferedLocationIndex(), 105);
}

TEST_F(LiveTrackingTest, AFailedUpdateSendsThePointsAgain) {
  // The first update fails, the second is accepted.
  server.onSequence("POST", syncPath("/runsessions/v2/9001/live/location"),
                    {Reply::withStatus(500), Reply::json("{}")});
  startLive();
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateTracking));
  addLocations(10);
  tick();
  ASSERT_TRUE(waitForRequests("/runsessions/v2/9001/live/location", 1));
  // A failed update leads back to tracking and not to the failed start state.
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateTracking));
  // The index moves on success alone; advancing it here would lose the ten points.
  EXPECT_EQ(live->lastTransferedLocationIndex(), 0);
  addLocations(2);
  tick();
  ASSERT_TRUE(waitForRequests("/runsessions/v2/9001/live/location", 2));
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateTracking));
  EXPECT_EQ(live->lastTransferedLocationIndex(), 12);
  // The ten points that failed and the two new ones go out together.
  EXPECT_EQ(server.requestsTo(syncPath("/runsessions/v2/9001/live/location"))[1]
                .json()["gpsData"]["count"]
                .integerValue(),
            12);
}

TEST_F(LiveTrackingTest, ABatchOfZeroStopsTheTicks) {
  // A batch size of 0 is the server's way to switch the updates off.
  server.post(syncPath("/runsessions/v2/9001/live/location"),
              Reply::json(R"({"maxNumberOfLocations":0})"));
  startLive();
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateTracking));
  addLocations(3);
  tick();
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateTracking));
  // The timer is there until the reply has been handled, so its absence has to be waited for.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !live->updateLocationTimer(); }, 60));
  EXPECT_EQ(live->currentMaxLocationsToSend(), 0);
  addLocations(3);
  tick();
  tick();
  // New points and two more ticks add nothing to the one request that brought the 0.
  EXPECT_EQ(server.requestsTo(syncPath("/runsessions/v2/9001/live/location")).size(), 1u);
}

TEST_F(LiveTrackingTest, StopEndsTheLiveSessionOnlyWithAServerId) {
  // With the start refused the session has no server ID, so there is no live session to end.
  server.post(syncPath("/runsessions/startSession"), Reply::withStatus(500));
  startLive();
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateStartFailed));
  auto session = module->currentSession();
  module->stopSession();
  // Gives an end request, if one were wrongly made, the chance to go out before the checks.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(live->state(), VXLiveTrackingModule::kStateIdle);
  EXPECT_FALSE(live->updateLocationTimer());
  // An end request made without an ID would go to this path.
  EXPECT_EQ(server.requestsTo(syncPath("/runsessions/v2/0/end")).size(), 0u);
  // The session is marked even though live tracking never got going, so its data still reaches the
  // server by a sync.
  EXPECT_TRUE(session->shouldReUpload());

  server.post(syncPath("/runsessions/startSession"),
              Reply::jsonValue(platform::Value::dictionary({{"runSessionId", kLiveId}})));
  startLive();
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateTracking));
  // Taken before the stop, because the results arrive in this object afterwards.
  session = module->currentSession();
  module->stopSession();
  ASSERT_TRUE(waitForRequests("/runsessions/v2/9001/end", 1));
  // The number is null until the reply to the end request is handled, so the request having
  // arrived is not enough.
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return !session->liveTrackingInfo()->numberOfCheers().isNull(); }, 60));
  EXPECT_EQ(session->liveTrackingInfo()->numberOfCheers().integerValue(), 5);
  EXPECT_EQ(session->liveTrackingInfo()->numberOfFriends().integerValue(), 3);
  // Marked so the next sync uploads the whole session.
  EXPECT_TRUE(session->shouldReUpload());
  EXPECT_GT(session->updatedUnixTimestamp(), 0);
}

TEST_F(LiveTrackingTest, ResumeStartsAgainWithoutAServerIdAndTracksWithOne) {
  server.post(syncPath("/runsessions/startSession"), Reply::withStatus(500));
  startLive();
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateStartFailed));
  // Paused while the start has failed and the session is still without a server ID.
  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  server.post(syncPath("/runsessions/startSession"),
              Reply::jsonValue(platform::Value::dictionary({{"runSessionId", kLiveId}})));
  module->resumeSessionByTrigger(VXSessionPauseTriggerUser);
  // Resuming sends the start request at once and does not wait for a tick.
  EXPECT_EQ(live->state(), VXLiveTrackingModule::kStateStarting);
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateTracking));
  // The start made by resuming counts as a retry of the one that failed.
  EXPECT_EQ(server.requestsTo(syncPath("/runsessions/startSession"))
                .back()
                .json()["requestRetry"]
                .stringValue(),
            "true");
  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  // The timer is taken away by hand, so one found after resuming must have been armed by the
  // resume.
  live->disableTimer();
  module->resumeSessionByTrigger(VXSessionPauseTriggerUser);
  EXPECT_EQ(live->state(), VXLiveTrackingModule::kStateTracking);
  EXPECT_TRUE(live->updateLocationTimer());
  // One failed start and one from the first resume: with a server ID, resuming sends no start.
  EXPECT_EQ(server.requestsTo(syncPath("/runsessions/startSession")).size(), 2u);
}

TEST_F(LiveTrackingTest, NoLiveTrackingWithoutALoggedInUserOrTheChoice) {
  // First case: a logged-in user who did not choose live tracking.
  startLive(false);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(live->state(), VXLiveTrackingModule::kStateIdle);
  module->stopSession();
  // Second case: the choice is made, but a user with global ID 0 does not count as logged in.
  user->setGlobalId(0);
  ASSERT_TRUE(user->save());
  startLive(true);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(live->state(), VXLiveTrackingModule::kStateIdle);
  module->stopSession();
  // Counts requests to all paths, so neither the starts nor the stops may have sent one.
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(LiveTrackingTest, QueuedPhotosGoUpAtTheTicksSkippingUploadedOnes) {
  startLive();
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateTracking));
  auto session = module->currentSession();
  auto uploaded = geotagging::saveGeoTaggingImage(
      *session, *platform::graphics::Image::withBitmap(platform::graphics::Bitmap(8, 8)), "a",
      std::nullopt);
  // A global ID other than 0 marks the photo as uploaded already.
  uploaded->setGlobalGeoImageId(7);
  ASSERT_TRUE(uploaded->save());
  auto waiting = geotagging::saveGeoTaggingImage(
      *session, *platform::graphics::Image::withBitmap(platform::graphics::Bitmap(8, 8)), "b",
      std::nullopt);
  live->addLiveGeoImage(uploaded->objectId());
  live->addLiveGeoImage(waiting->objectId());
  // An ID without a record is turned away when it is added, so the queue holds two photos and not
  // three.
  live->addLiveGeoImage("x-coredata://nothing/VXCoreDataGeoImage/p999");
  // The count is read after the loop has run, so additions still pending are included.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(live->queuedGeoImageCount(), 2u);
  tick();
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !live->isUploadingImages(); }, 60));
  const auto uploads = server.requestsTo(syncPath("/assets/upload"));
  // The photo with ID 7 leaves the queue without a request; just the waiting one is sent and gets
  // 61 from the default reply.
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(VXDatabaseGeoImage::findByObjectId(waiting->objectId()).value()->globalGeoImageId(),
            61);
  EXPECT_EQ(live->queuedGeoImageCount(), 0u);
  // No location was added, so the tick that uploads the photos sends no update.
  EXPECT_TRUE(server.requestsTo(syncPath("/runsessions/v2/9001/live/location")).empty());
}

TEST_F(LiveTrackingTest, CheersBecomeVoiceTokensOrDownloadedFiles) {
  server.get("/cheers/hi.mp3", Reply::bytes("ID3 cheer", "audio/mpeg"));
  startLive();
  ASSERT_TRUE(waitForState(VXLiveTrackingModule::kStateTracking));
  // Drops the notification of the start, so the count below covers the cheers alone.
  posted.clear();
  // A null type leaves the field unset, which differs from a wrong type.
  auto cheer = [](const char* mime, std::string url) {
    VXNetworkCheering c;
    if (mime)
      c.mimeType = mime;
    c.urlString = std::move(url);
    return c;
  };
  // Eight cheers, two results. The first is a plain token. The next three fail by their name: a
  // path, a blank and nothing at all. Then follow a different type, a missing type and a scheme
  // that is not supported. The last one is downloaded.
  live->playCheerings({cheer("audio/mp3", "file://go_runner_1"), cheer("audio/mp3", "file://../x"),
                       cheer("audio/mp3", "file://a b"), cheer("audio/mp3", "file://"),
                       cheer("audio/mpeg", "file://wrongtype"), cheer(nullptr, "file://notype"),
                       cheer("audio/mp3", "ftp://127.0.0.1/x.mp3"),
                       cheer("audio/mp3", server.url("/cheers/hi.mp3"))});
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return posted.size() == 2; }, 60));
  const std::string path = live_tracking_cheers::localPathForCheerUrl(server.url("/cheers/hi.mp3"));
  // The token is posted before the file, which has to be fetched first.
  EXPECT_EQ(posted, (std::vector<std::string>{
                        std::string(kNotifyLiveTrackingVoiceFeedbackText) + " go_runner_1",
                        std::string(kNotifyLiveTrackingVoiceFeedbackCustomCheering) + " " + path}));
  // For a folder written with a slash at its end, parent_path() merely drops the slash, as /tmp/
  // becomes /tmp, so both sides name the folder itself.
  EXPECT_EQ(std::filesystem::path(path).parent_path(),
            std::filesystem::path(platform::temporaryDirectory()).parent_path());
  EXPECT_EQ(DatabaseTest::contentsOf(path), "ID3 cheer");
}

// One row of the download table: what the server offers, what is asked for, and whether a file
// must result.
struct DownloadCase {
  const char* name;
  const char* route;
  const char* path;
  Reply reply;
  // False means that no file may be left behind and that the callback gets no path.
  bool written;
};

TEST_F(LiveTrackingTest, CheerDownloadsAreNamedByTheUrlAndBounded) {
  // One byte over the limit, next to a second body that fills it exactly and is still accepted.
  const std::string big(live_tracking_cheers::kMaxCheerBytes + 1, 'x');
  const std::string limit(live_tracking_cheers::kMaxCheerBytes, 'y');
  // The climbing name hides slashes as %2F, which must not turn into folders. The chunked body
  // announces no length, so the limit has to be applied to the data as it arrives. A connection
  // dropped midway must not leave part of a file.
  const std::vector<DownloadCase> cases = {
      {"plain", "/c/ok.mp3", "/c/ok.mp3", Reply::bytes("ok"), true},
      {"climbing name", "/up/*", "/up/..%2F..%2Fx", Reply::bytes("dots"), true},
      {"hidden name", "/c/.profile", "/c/.profile", Reply::bytes("hidden"), true},
      {"at the limit", "/c/limit.mp3", "/c/limit.mp3", Reply::bytes(limit), true},
      {"too large", "/c/big.mp3", "/c/big.mp3", Reply::bytes(big), false},
      {"too large, no length", "/c/chunked.mp3", "/c/chunked.mp3",
       Reply::bytes(big).inChunks(65536), false},
      {"not found", "/c/missing.mp3", "/c/missing.mp3", Reply::withStatus(404), false},
      {"server error", "/c/error.mp3", "/c/error.mp3", Reply::text("oops", 500), false},
      {"dropped", "/c/drop.mp3", "/c/drop.mp3",
       Reply::bytes("partial").dropConnection(Reply::Drop::MidBody), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.get(c.route, c.reply);
    const std::string url = server.url(c.path);
    const std::string expectedPath = live_tracking_cheers::localPathForCheerUrl(url);
    // The name is the hash of the whole URL with .mp3 added, so no text from the URL gets into the
    // path.
    EXPECT_EQ(std::filesystem::path(expectedPath).filename(), MD5Hash(url) + ".mp3");
    // A file left by an earlier run would otherwise pass as the result of this download.
    std::filesystem::remove(expectedPath);
    // The outer optional tells whether the callback has run, the inner one whether it was given a
    // path. A failed download ends as an outer value holding an empty inner one.
    std::optional<std::optional<std::string>> result;
    live_tracking_cheers::downloadCustomCheering(
        url, [&](const std::optional<std::string>& path) { result = path; });
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return result.has_value(); }, 60));
    EXPECT_EQ(result->has_value(), c.written);
    EXPECT_EQ(std::filesystem::exists(expectedPath), c.written);
    if (c.written) {
      // The first star opens the outer optional, the second the path within it.
      EXPECT_EQ(**result, expectedPath);
    }
  }
  // Nothing lands outside the temporary folder.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(platform::appHome()) / "x"));
}

TEST_F(LiveTrackingTest, SecureCheersAreDownloadedToo) {
  ServerDouble secure(ServerDouble::Scheme::Https);
  // The server double presents its own certificate, so the client has to be told to accept it
  // before the download starts.
  platform::http_detail::setTrustedCertificatesForTesting(ServerDouble::certificatePEM());
  secure.get("/c/secure.mp3", Reply::bytes("tls cheer"));
  std::optional<std::optional<std::string>> result;
  live_tracking_cheers::downloadCustomCheering(
      secure.url("/c/secure.mp3"), [&](const std::optional<std::string>& path) { result = path; });
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return result.has_value(); }, 60));
  platform::http_detail::setTrustedCertificatesForTesting("");
  ASSERT_TRUE(*result);
  EXPECT_EQ(DatabaseTest::contentsOf(**result), "tls cheer");
}

TEST_F(LiveTrackingTest, TheFlagAndTheCheeringSummaryTravelWithTheSession) {
  auto session = storedSession(1400000000000, 55);
  session->liveTrackingInfo()->setLiveTrackingEnabled(platform::Value(true));
  VXNetworkSession network;
  // First direction: the flag goes from the database session to the network one.
  live->writeDatabaseObject(session, network);
  EXPECT_EQ(network.liveTrackingEnabled, true);

  // This local object hides the fixture's server of the same name for the rest of the test.
  VXNetworkSession server;
  server.liveTrackingEnabled = false;
  // The summary is optional and has to exist before its numbers can be filled in.
  server.cheeringSummary = VXNetworkCheeringSummary();
  server.cheeringSummary->numberOfFriends = 4;
  server.cheeringSummary->numberOfCheers = 9;
  live->writeAdditionalInfoFromNetworkObject(server, session);
  // The server's false replaces the true set above, so the server's word counts on the way in.
  EXPECT_FALSE(session->liveTrackingInfo()->liveTrackingEnabled().boolValue());
  EXPECT_EQ(session->liveTrackingInfo()->numberOfCheers().integerValue(), 9);
  EXPECT_EQ(session->liveTrackingInfo()->numberOfFriends().integerValue(), 4);
}

TEST_F(LiveTrackingTest, SavedStateKeepsTheFlagAndStartUpResetsTheIndexes) {
  // The list is compared as a whole, so adding, renaming or reordering a saved property shows up
  // here.
  EXPECT_EQ(live->propertyNamesForAutoSaving(),
            (std::vector<std::string>{"lastTransferedLocationIndex", "lastTransferedElevationIndex",
                                      "lastTransferedHeartRateIndex", "lastTransferedSpeedIndex",
                                      "liveTrackingEnabled"}));
  // Sets the properties by name, the way a saved state is addressed by the list above.
  live->setValueForKeyPath("lastTransferedLocationIndex", platform::Value(40));
  live->setValueForKeyPath("liveTrackingEnabled", platform::Value(true));
  EXPECT_EQ(live->lastTransferedLocationIndex(), 40);
  live->frameworkDidFinishStartup();
  // The index falls back to 0 at startup, while the flag set beside it stays.
  EXPECT_EQ(live->lastTransferedLocationIndex(), 0);
  EXPECT_TRUE(live->liveTrackingEnabled());
  // An interval of 0 arms the timer with 30 seconds.
  VXSettings::settings()->set(settings::liveTrackingUpdateInterval, 0);
  live->updateLocationAfter(static_cast<double>(live->currentUpdateInterval()));
  EXPECT_DOUBLE_EQ(live->updateLocationTimer()->interval(), 30);
  // The timer was armed by hand and without a session, so it is also stopped by hand.
  live->disableTimer();
}

}  // namespace
}  // namespace kv::test
