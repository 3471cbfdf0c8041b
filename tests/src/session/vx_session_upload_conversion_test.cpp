/*
 * Checks how stored sessions become network objects for the sync and how server objects are
 * written back. The free conversion functions are tested first: basic fields, values that are
 * unset or not finite, and the queries that choose sessions to upload or delete. The later tests
 * go through the session module, which runs registered transformers on top of the basic fields. A
 * marking transformer leaves a visible trace of its calls there, so order, repeats and skipped
 * calls can be read from the result. The stored sessions share the fixture's user, which the
 * queries search.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "src/network/objects/session.h"
#include "src/session/vx_session_upload_conversion.h"
#include "tests/src/session/session_fixture.h"

namespace kv::test {
namespace {

class SessionUploadTest : public SessionModuleTest {
 public:
  // Attaches the session to the user before saving it, since the queries look sessions up through
  // the user. A `globalId` of 0 stands for a session the server has not yet taken.
  std::shared_ptr<VXDatabaseSession> storedSession(std::int64_t start,
                                                   std::int64_t end,
                                                   std::int64_t globalId = 0) {
    auto session = VXDatabaseSession::createObject();
    session->setStartUnixTimestamp(start);
    session->setEndUnixTimestamp(end);
    session->setGlobalId(globalId);
    user->sessionInfo()->addSession(*session);
    EXPECT_TRUE(session->save());
    return session;
  }
};

// Both limits are inclusive: 300000 ms with 1000 m passes, while one millisecond less or 999.9 m
// fails. Infinity would pass a plain lower bound, so the distance must also be finite.
TEST(SessionPlausibility, NeedsFiveMinutesAndAKilometre) {
  struct Case {
    std::int32_t duration;
    float distance;
    bool plausible;
  };
  for (const Case& c : std::vector<Case>{{299999, 5000, false},
                                         {300000, 999.9f, false},
                                         {300000, 1000.0f, true},
                                         {300000, std::numeric_limits<float>::quiet_NaN(), false},
                                         {300000, std::numeric_limits<float>::infinity(), false}}) {
    auto session = VXDatabaseSession::createTransientObject();
    session->setDuration(c.duration);
    session->setDistance(c.distance);
    EXPECT_EQ(isPlausibleOutdoorSession(*session), c.plausible) << c.duration << " " << c.distance;
  }
}

TEST_F(SessionUploadTest, BasicFieldsTravelBothWays) {
  auto session = storedSession(1000000, 1900000, 77);
  session->setDuration(600000);
  session->setDistance(2500.5f);
  session->setCalories(321);
  session->setSportType(3);
  session->setDehydration(platform::Value(412.5));
  auto info = session->additionInfo();
  info->setFeeling(2);
  info->setSurface(3);
  info->setWeather(4);
  info->setNote("windy");
  info->setTemperature(platform::Value(18));
  info->setHumidityInPercent(platform::Value(60));
  auto network = networkObject(*session);
  EXPECT_EQ(network->duration, 600000);
  EXPECT_FLOAT_EQ(network->distance, 2500.5f);
  // The pause is derived, not stored: the span 1900000 - 1000000 = 900000 ms less the duration of
  // 600000 ms leaves 300000 ms.
  EXPECT_EQ(network->pause, 300000);
  EXPECT_EQ(network->globalSessionId, 77u);
  EXPECT_EQ(network->calories, 321);
  EXPECT_EQ(network->sportType, 3);
  ASSERT_TRUE(network->additionalInfo);
  EXPECT_EQ(network->additionalInfo->feeling, 2);
  EXPECT_EQ(network->additionalInfo->weather, 4);
  EXPECT_EQ(network->additionalInfo->note, "windy");
  EXPECT_EQ(network->additionalInfo->temperature, 18);
  ASSERT_TRUE(network->extendedData);
  // The volume travels as a whole number, rounded and not truncated: 412.5 becomes 413. The way
  // back therefore yields 413, not the original value.
  EXPECT_EQ(network->extendedData->at("dehydrationVolume").integerValue(), 413);
  EXPECT_EQ(network->extendedData->at("humidity").integerValue(), 60);
  // Wind speed was never set, and an unset value leaves its key out instead of sending a zero.
  EXPECT_FALSE(network->extendedData->contains("windSpeed"));

  // Back into a new stored session.
  auto copy = databaseObject(*network);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->duration(), 600000);
  EXPECT_EQ(copy->globalId(), 77);
  EXPECT_EQ(copy->calories(), 321);
  EXPECT_EQ(copy->dehydration().integerValue(), 413);
  EXPECT_EQ(copy->additionInfo()->note(), "windy");
  EXPECT_EQ(copy->additionInfo()->humidityInPercent().integerValue(), 60);
}

TEST_F(SessionUploadTest, MissingValuesSendNoKeyAndKeepStoredOnes) {
  auto session = storedSession(1000, 2000);
  auto network = networkObject(*session);
  EXPECT_FALSE(network->extendedData->contains("dehydrationVolume"));

  session->setDehydration(platform::Value(300));
  session->additionInfo()->setWindSpeedInKph(platform::Value(12.5));
  session->additionInfo()->setFeeling(5);
  VXNetworkSession server;
  // With no extended data at all, the update has no keys to apply, so the dehydration and wind
  // speed stored above must survive while the duration is replaced.
  server.extendedData.reset();
  server.duration = 1234;
  updateBasicPropertiesFromNetworkObject(*session, server);
  EXPECT_EQ(session->duration(), 1234);
  EXPECT_EQ(session->dehydration().integerValue(), 300);
  EXPECT_FLOAT_EQ(session->additionInfo()->windSpeedInKph().floatValue(), 12.5f);
  // The additional info is always written: no info from the server clears it.
  EXPECT_EQ(session->additionInfo()->feeling(), 0);
  EXPECT_TRUE(session->additionInfo()->temperature().isNull());

  // Hostile numbers do not become integers.
  server.extendedData = platform::Dictionary{
      {"dehydrationVolume", platform::Value(std::numeric_limits<double>::quiet_NaN())},
      {"windSpeed", platform::Value(std::numeric_limits<double>::infinity())}};
  // Here the keys are present, so they do replace the stored 300 and 12.5. The NaN volume reads
  // back as 0 and the infinite wind speed as null.
  updateBasicPropertiesFromNetworkObject(*session, server);
  EXPECT_EQ(session->dehydration().integerValue(), 0);
  EXPECT_TRUE(session->additionInfo()->windSpeedInKph().isNull());
}

// One session is stored per sync state, so a query that is too wide shows up as an extra id. The
// session without a start and the uploaded, unchanged one must appear in none of the three id
// sets.
TEST_F(SessionUploadTest, QueriesPickTheSyncsSessions) {
  auto finished = storedSession(1000, 2000);
  auto noStart = storedSession(0, 2000);
  auto uploaded = storedSession(1000, 2000, 5);
  auto updated = storedSession(1000, 2000, 6);
  updated->markForReUpload();
  auto deleted = storedSession(1000, 2000, 7);
  deleted->markAsDeleted();
  // Deleted before it got a global id: the server has nothing to remove, so it must not be
  // reported as a deletion.
  auto deletedLocal = storedSession(1000, 2000, 0);
  deletedLocal->markAsDeleted();
  // Compares as sets, so the tests don't depend on the order in which a query returns its
  // sessions.
  auto ids = [](const std::vector<std::shared_ptr<VXDatabaseSession>>& sessions) {
    std::set<std::string> out;
    for (const auto& s : sessions)
      out.insert(s->objectId());
    return out;
  };
  EXPECT_EQ(ids(localFinishedSessions(*user)), (std::set<std::string>{finished->objectId()}));
  EXPECT_EQ(ids(alreadyUploadedButUpdatedSessions(*user)),
            (std::set<std::string>{updated->objectId()}));
  EXPECT_EQ(ids(localDeletedFinishedSessions(*user)), (std::set<std::string>{deleted->objectId()}));
  auto deletions = localDeletedNetworkSessions(*user);
  ASSERT_EQ(deletions.size(), 1u);
  EXPECT_EQ(deletions[0].globalId, 7);
  EXPECT_EQ(deletions[0].deletedAtTimestamp, deleted->deletedUnixTimestamp());
  ASSERT_TRUE(sessionWithGlobalId(*user, 6));
  EXPECT_EQ(sessionWithGlobalId(*user, 6)->objectId(), updated->objectId());
  EXPECT_EQ(sessionWithGlobalId(*user, 99), nullptr);
  (void)noStart;
  (void)uploaded;
}

// Writes a mark of its own into every object it is given.
class MarkingTransformer : public VXSessionTransformationProtocol {
 public:
  // With `optional` false, the two optional calls do nothing, like a transformer that doesn't
  // support them.
  explicit MarkingTransformer(std::string mark, bool optional = true)
      : mark_(std::move(mark)), optional_(optional) {}
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>&,
                           VXNetworkSession& network) override {
    // Appending keeps both order and number of calls: marks a, b, a give "aba". A trace that stays
    // unset shows that no mark was written.
    network.encodedTrace = network.encodedTrace.value_or("") + mark_;
  }
  void writeNetworkObject(const VXNetworkSession&,
                          const std::shared_ptr<VXDatabaseSession>& session) override {
    // Adds a digit 1 per call, so 2 becomes 21 after one transformer and 211 after two.
    session->setCalories(session->calories() * 10 + 1);
  }
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& session,
                           VXNetworkSession& network,
                           const VXSessionTransformationOptions&) override {
    if (optional_)
      writeDatabaseObject(session, network);
  }
  void writeAdditionalInfoFromNetworkObject(
      const VXNetworkSession&,
      const std::shared_ptr<VXDatabaseSession>& session) override {
    if (optional_)
      session->setCalories(-1);
  }

 private:
  std::string mark_;
  bool optional_;
};

TEST_F(SessionUploadTest, TransformersRunInRegistrationOrder) {
  auto a = std::make_shared<MarkingTransformer>("a");
  auto b = std::make_shared<MarkingTransformer>("b", false);
  module->registerSessionTransformer(a);
  module->registerSessionTransformer(b);
  // A second registration of the same object is kept as an entry of its own, so it runs twice.
  module->registerSessionTransformer(a);
  auto session = storedSession(1000, 2000);
  EXPECT_EQ(module->networkSessionForDatabaseSession(session)->encodedTrace, "aba");
  VXSessionTransformationOptions options;
  // The marker ignores the options it is given, so it is the module that holds the trace back
  // until `includeTraces` is set.
  EXPECT_FALSE(module->networkSessionForDatabaseSession(session, options)->encodedTrace);
  options.includeTraces = true;
  EXPECT_EQ(module->networkSessionForDatabaseSession(session, options)->encodedTrace, "aa");
  // Removal takes out both entries of `a`, leaving only `b`.
  module->removeSessionTransformer(a.get());
  EXPECT_EQ(module->networkSessionForDatabaseSession(session)->encodedTrace, "b");
  EXPECT_EQ(module->networkSessionForDatabaseSession(nullptr), nullptr);

  // From the server: every transformer writes a new session; only those with the optional
  // call touch an existing one.
  auto server = std::make_shared<VXNetworkSession>();
  server->calories = 2;
  auto created = module->databaseSessionForNetworkSession(server);
  // The basic fields are written first and the transformer then works on them: 2 * 10 + 1 = 21.
  EXPECT_EQ(created->calories(), 21);
  // The update copies the server's 2 again; `b` ignores the optional call, so neither 21 nor -1
  // remains.
  EXPECT_EQ(module->updatedDatabaseSession(created, server)->calories(), 2);
  EXPECT_EQ(module->updatedDatabaseSession(nullptr, server), nullptr);
}

// A module may register its transformer from its own thread while the sync reads the list.
TEST_F(SessionUploadTest, TransformersRegisteredFromAnotherThreadAreSeenWhole) {
  constexpr int kCount = 300;
  auto removed = std::make_shared<MarkingTransformer>("-");
  // Registered before the thread starts, so that a removal can run against the concurrent
  // registrations.
  module->registerSessionTransformer(removed);
  std::atomic<bool> done{false};
  std::thread registrar([&] {
    for (int i = 0; i < kCount; ++i)
      module->registerSessionTransformer(std::make_shared<MarkingTransformer>("x"));
    done = true;
  });
  size_t seen = 0;
  bool grew = true;
  while (!done) {
    // Waits until more than 10 registrations were seen, so the removal falls in the middle of the
    // growth. Later rounds repeat it, which must change nothing.
    if (seen > 10)
      module->removeSessionTransformer(removed.get());
    auto list = module->transformers();
    size_t registered = 0;
    // Leaves out the removed marker, whose disappearance would otherwise look like a lost
    // registration.
    for (const auto& t : list)
      registered += t && t != removed ? 1 : 0;
    grew = grew && registered >= seen;
    seen = registered;
  }
  registrar.join();
  // The loop may end before it ever saw more than 10 entries, so the marker is removed here as
  // well; otherwise the count below could be 301.
  module->removeSessionTransformer(removed.get());
  EXPECT_TRUE(grew) << "a snapshot never loses a registered transformer";
  EXPECT_EQ(module->transformers().size(), static_cast<size_t>(kCount));
  auto session = storedSession(1000, 2000);
  EXPECT_EQ(module->networkSessionForDatabaseSession(session)->encodedTrace,
            std::string(kCount, 'x'));
}

TEST_F(SessionUploadTest, BatchSendsTracesOnlyWhenNeeded) {
  module->registerSessionTransformer(std::make_shared<MarkingTransformer>("t"));
  auto fresh = storedSession(1000, 2000);
  auto uploaded = storedSession(1000, 2000, 9);
  auto reUpload = storedSession(1000, 2000, 10);
  reUpload->markForReUpload();
  // Results come back in the order of the input. A trace goes out for a session without a global
  // id or one marked for re-upload; the unchanged uploaded one still sends its identifiers.
  auto result = module->networkSessionsForDatabaseSessions({fresh, uploaded, reUpload});
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[0]->encodedTrace, "t");
  EXPECT_FALSE(result[1]->encodedTrace);
  EXPECT_EQ(result[2]->encodedTrace, "t");
  EXPECT_EQ(result[1]->identifier, uploaded->objectId());
  EXPECT_EQ(result[1]->globalSessionId, 9u);
}

TEST_F(SessionUploadTest, PlausibilityOfTheCurrentSession) {
  // Without a current session the answer is false, not a failure.
  EXPECT_FALSE(module->isCurrentSessionPlausible());
  start();
  module->currentSession()->setDuration(300000);
  module->currentSession()->setDistance(1000);
  EXPECT_TRUE(module->isCurrentSessionPlausible());
}

}  // namespace
}  // namespace kv::test
