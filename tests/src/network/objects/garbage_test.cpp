/*
 * Feeds response parsers with bodies in which one odd value sits under each known key, and passes
 * when they return without crashing. Two key lists are paired with two parser lists: kKeys with
 * allParsers and kMoreKeys with moreParsers. everyKey builds the bodies for both pairs, and
 * deepTrainingPlans builds a tree of nested lists that the generic shape does not reach. The first
 * test runs the odd values at two depths and then as the whole body. The second varies the status
 * code over empty bodies and holds the explicit expectations, on the status and the user.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/network/objects/gamification.h"
#include "src/network/objects/geolocation.h"
#include "src/network/objects/leaderboard.h"
#include "src/network/objects/leaderboard_cache.h"
#include "src/network/objects/measurements.h"
#include "src/network/objects/route.h"
#include "src/network/objects/server_side_settings.h"
#include "src/network/objects/social_media.h"
#include "src/network/objects/sport_device.h"
#include "src/network/objects/training_plan.h"
#include "src/network/objects/user.h"
#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;
using platform::Value;

// Every key any of these parsers reads.
const char* const kKeys[] = {"userId",
                             "accessToken",
                             "me",
                             "id",
                             "registered",
                             "exists",
                             "dataChanged",
                             "userData",
                             "userSettings",
                             "notifications",
                             "userInfo",
                             "avatarUrl",
                             "assetId",
                             "statusCode",
                             "firstName",
                             "lastName",
                             "gender",
                             "birthday",
                             "createdAt",
                             "height",
                             "isDefaultHeight",
                             "weight",
                             "isDefaultWeight",
                             "unit",
                             "weightUnit",
                             "temperatureUnit",
                             "liquidUnit",
                             "activityLevel",
                             "isDefaultActivityLevel",
                             "locale",
                             "countryCode",
                             "roles",
                             "myFitnessPalConnected",
                             "localytics",
                             "sportDevices",
                             "rudovoContractStatus",
                             "rudovoUserId",
                             "notificationType",
                             "notificationText",
                             "date",
                             "autoPause",
                             "allowed",
                             "minGpsAccuracyEnter",
                             "minGpsAccuracyExit",
                             "liveTracking",
                             "updateInterval",
                             "maxNumberOfLocations",
                             "goodGpsAccuracy",
                             "showRateDialog",
                             "flatGradientZoneBorderLow",
                             "categorizedTrainingPlans",
                             "trainingPlans",
                             "trainingActivities",
                             "intervalConstraints",
                             "days",
                             "activities",
                             "intervals",
                             "intervalConstraintIds",
                             "intensityLevel",
                             "duration",
                             "distance",
                             "groupRepeatCount",
                             "sortOrder",
                             "finishedAt",
                             "min",
                             "max",
                             "type",
                             "overallDuration",
                             "referenceId",
                             "results",
                             "latitude",
                             "longitude",
                             "location",
                             "name",
                             "description",
                             "udid",
                             "family",
                             "updatedAt",
                             "meta",
                             "latestAppVersion",
                             "compatibleFirmwares",
                             "mandatory"};

// Every key the route, gamification, leaderboard, measurement and post-content parsers
// read, in their own bodies so that each body stays small.
const char* const kMoreKeys[] = {"id",
                                 "userId",
                                 "createdAt",
                                 "updatedAt",
                                 "distance",
                                 "latitude",
                                 "longitude",
                                 "name",
                                 "description",
                                 "date",
                                 "type",
                                 "duration",
                                 "traceChangedAt",
                                 "isPrivate",
                                 "minAlt",
                                 "maxAlt",
                                 "sportTypeId",
                                 "elevationGain",
                                 "elevationLoss",
                                 "endLatitude",
                                 "endLongitude",
                                 "rating",
                                 "average",
                                 "own",
                                 "count",
                                 "encodedTrace",
                                 "additionalTagsArray",
                                 "frequentedTagsArray",
                                 "profileTagsArray",
                                 "recommendedTagsArray",
                                 "surfaceTagsArray",
                                 "routes",
                                 "routeDirectories",
                                 "entries",
                                 "routeId",
                                 "deletedAt",
                                 "totalCount",
                                 "now",
                                 "routeTrace",
                                 "trace",
                                 "version",
                                 "traceUpdatedAt",
                                 "badges",
                                 "records",
                                 "entityType",
                                 "entityId",
                                 "resourceType",
                                 "resourceId",
                                 "resourceTimestamp",
                                 "resourceVersionCreated",
                                 "content",
                                 "state",
                                 "contentName",
                                 "categoryName",
                                 "appPlatform",
                                 "appBranch",
                                 "appFeatureSet",
                                 "subscriptionType",
                                 "groupType",
                                 "groupName",
                                 "groupPriority",
                                 "translations",
                                 "title",
                                 "fulfilledDescription",
                                 "nonFulfilledDescription",
                                 "stateAssetBaseUrls",
                                 "awarded",
                                 "visible",
                                 "secret",
                                 "hidden",
                                 "currentState",
                                 "fulfilled",
                                 "fulfilledPercentage",
                                 "stateReached",
                                 "values",
                                 "value",
                                 "relatedResourceType",
                                 "relatedResourceId",
                                 "totalEntries",
                                 "entryNumber",
                                 "rank",
                                 "score",
                                 "isFriend",
                                 "entryData",
                                 "overallPoints",
                                 "correct",
                                 "incorrect",
                                 "amountQuizzesPlayed",
                                 "quizzesCanceled",
                                 "maxRepetitions",
                                 "repetitions",
                                 "measureGroups",
                                 "measures",
                                 "heartRate",
                                 "measurementType",
                                 "feelingId",
                                 "notes",
                                 "temperature",
                                 "measurementDuration",
                                 "measuredAt",
                                 "impedance",
                                 "bmi",
                                 "fatRatio",
                                 "waterRatio",
                                 "muscleRatio",
                                 "boneRatio",
                                 "bmr",
                                 "amr",
                                 "originType",
                                 "generalShareMessage",
                                 "twitter",
                                 "facebook",
                                 "gplus",
                                 "message",
                                 "url",
                                 "post"};

using Parser = std::function<void(std::int64_t, const Value&)>;

// Each entry wraps one parser behind the same signature, so the tests can run them in a plain
// loop. The parsed object is dropped at once, since building it is the check. To cover a new
// parser, add its lambda here and the keys it reads to kKeys; without the keys it would only meet
// missing values and the run would prove little. Entries that need no status leave that argument
// unnamed. VXNetworkUser gets the same value for both of its arguments, so both are odd in the
// same way.
std::vector<Parser> allParsers() {
  return {
      [](auto s, const Value& v) { VXNLoginSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNRegisterSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNLoginV2SuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNCheckUserCredentialsSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNLoadUserSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNAppsMeSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNUsersMeSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNUploadUserAvatarImageSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNUploadAssetSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNMyFitnessPalConnectResponse r(s, v); },
      [](auto s, const Value& v) { VXNSettingsSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNTrainingPlanCategorySuccessResponse::create(s, v); },
      [](auto s, const Value& v) { VXNTrainingPlanDetailsSuccessResponse::create(s, v); },
      [](auto s, const Value& v) { VXNGeolocationNamesSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNIPLocationSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNSportDeviceSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNSportDeviceCompatibleFirmwaresSuccessResponse r(s, v); },
      [](auto, const Value& v) { VXNetworkUser u(v, v); },
      [](auto, const Value& v) { VXNetworkSportDevice d(v); },

  };
}

// These parsers are run on bodies made from kMoreKeys, so a key that one of them reads belongs
// there, even if kKeys has it already. That is why keys such as id and userId stand in both lists.
std::vector<Parser> moreParsers() {
  return {
      [](auto s, const Value& v) { VXNRouteSyncSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNRouteSearchSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNRouteTraceSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNRouteRatingSuccessResponse r(s, v); },
      [](auto, const Value& v) { VXNetworkRoute::networkRouteFromResponseDictionary(v); },
      [](auto s, const Value& v) { VXNetworkGamificationDataSuccessResponse r(s, v); },
      [](auto s, const Value& v) {
        // Goes one step beyond parsing: the excerpt is put into a cache, so entry numbers made
        // from odd values also reach the merge and lookup code. At depth 1 the key entries, with
        // its 7 letters, holds a list of an object and the leaf, and the entryNumber of that
        // object is the leaf itself, for example 1e308.
        VXNLeaderboardSuccessResponse r(s, v);
        VXNLeaderboardCache cache(10);
        // An answer with status 201 has no excerpt, and the second test passes 201, so the
        // optional must be checked before it is dereferenced.
        if (r.leaderboardExerpt) {
          cache.cache(*r.leaderboardExerpt);
          // The result is ignored, since a null slot is as good as a found one here. The call is
          // made only to run the lookup on whatever the cache now holds.
          cache.slotAtEntryNumber(1);
        }
      },
      [](auto s, const Value& v) { VXNLeaderboardLandingPageSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNSyncHeartRateMeasurementsSuccessResponse r(s, v); },
      [](auto s, const Value& v) { VXNUploadHeartRateMeasurementsSuccessResponse r(s, v); },
      [](auto s, const Value& v) {
        VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse r(s, v);
      },
      [](auto s, const Value& v) { VXNSocialMediaPostContentSuccessResponse r(s, v); },
  };
}

// A body whose every known key holds `leaf`, nested `depth` levels deep through
// objects and lists.
template <std::size_t N = std::size(kKeys)>
Value everyKey(const Value& leaf, int depth, const char* const (&keys)[N] = kKeys) {
  // N is deduced when a key array is passed. When the argument is left out there is nothing to
  // deduce it from, so the default of N must be the size of the same array that is the default for
  // keys.
  Value dict = platform::Dictionary();
  for (const char* key : keys) {
    // Depth 0 ends the recursion with a flat object of leaves. Each further level puts a whole
    // copy of the level below under each key, so the size grows as a power of the number of keys:
    // with 100 keys, depth 1 holds about ten thousand values and depth 2 about a million.
    if (depth == 0) {
      dict.set(key, leaf);
    } else {
      // The keys must be passed on. Left out, the inner levels would fall back to kKeys, and the
      // parsers paired with kMoreKeys would get nested objects that lack many of the keys they
      // read.
      Value inner = everyKey(leaf, depth - 1, keys);
      // The length of the key picks the shape: an odd length gives a list of the nested object and
      // the leaf, an even length the bare object. So records, with 7 letters, becomes a list,
      // while badges, with 6, becomes an object in a place where its parser takes a list. The list
      // is wrapped in Value because both branches of the conditional need a common type.
      dict.set(key, std::string(key).size() % 2 ? Value(platform::Array{inner, leaf}) : inner);
    }
  }
  return dict;
}

// The training-plan tree four levels deep, `leaf` under every key of every level.
Value deepTrainingPlans(const Value& leaf) {
  // Builds one level of the tree: a flat object with the leaf under each key of kKeys, in which
  // one key is then replaced by a list of the real child and the leaf. The order matters, as
  // filling in the leaves last would overwrite the child. The stray leaf behind the child makes a
  // parser meet an odd element right after a well-formed one.
  auto with = [&](const char* key, Value inner) {
    Value dict = everyKey(leaf, 0);
    dict.set(key, platform::Array{std::move(inner), leaf});
    return dict;
  };
  // The tree is built from the inside out, because each level takes the finished level below it.
  // The keys days and activities have an even length, so everyKey would put a bare object there;
  // here each level is a real list and the nesting can be followed down to the constraint ids.
  Value interval = with("intervalConstraintIds", leaf);
  Value activity = with("intervals", interval);
  Value day = with("activities", activity);
  Value plan = with("days", day);
  // Set after with() has filled the plan, so that this list replaces the leaf stored under the
  // same key.
  plan.set("intervalConstraints", platform::Array{everyKey(leaf, 0), leaf});
  Value body = with("trainingPlans", plan);
  // The same activity also hangs directly under the body, so it is offered by two paths: through
  // plans and days, and at the top.
  body.set("trainingActivities", platform::Array{activity, leaf});
  return body;
}

// Apart from the syntax check inside json(), nothing is asserted. A crash, or an exception that
// escapes a parser, is what fails this test, so it says nothing about the values that the parsers
// make of such input.
TEST(GarbageTest, ParsersSurviveEveryKindUnderEveryKey) {
  // The leaves aim at different conversions. 1e308 and -1e308 are finite doubles far outside the
  // range of a 64-bit integer, 18446744073709551615 is the largest unsigned 64-bit value and does
  // not fit a signed one, and the long string of nines overflows both. The string 2014-02-30 has
  // the form of a date but names a day that does not exist, and the lone minus sign starts a
  // number that has no digits.
  std::vector<Value> leaves = {
      Value(),
      Value(true),
      Value(-1),
      Value(1e308),
      Value(-1e308),
      Value("x"),
      Value(""),
      Value("9999999999999999999999"),
      json("[]"),
      json("{}"),
      json("[null, 1, \"a\", {}, []]"),
      Value(18446744073709551615ull),
      json("\"2014-02-30\""),
      json("\"-\""),
  };
  auto parsers = allParsers();
  for (const Value& leaf : leaves) {
    // Depth 0 puts the leaf directly where a parser reads a field. Depth 1 puts an object or a
    // list there, with the leaf one level further in.
    for (int depth = 0; depth < 2; ++depth) {
      Value body = everyKey(leaf, depth);
      for (const auto& parse : parsers)
        parse(200, body);
      Value more = everyKey(leaf, depth, kMoreKeys);
      // The returned vector is bound for the whole loop, so the references to its elements stay
      // valid until the loop ends.
      for (const auto& parse : moreParsers())
        parse(200, more);
    }
    // The leaf is also passed as the whole body, so a parser meets null, a number, a string or a
    // list at the point where it looks for its first key.
    for (const auto& parse : parsers)
      parse(200, leaf);
    for (const auto& parse : moreParsers())
      parse(200, leaf);
    // Stands outside the depth loop because this tree has a fixed shape of its own and needs one
    // run for each leaf.
    VXNTrainingPlanDetailsSuccessResponse::create(200, deepTrainingPlans(leaf));
  }
}

TEST(GarbageTest, Status204AndEmptyBodies) {
  // The codes all lie in the success range, and 204 means that there is no content. The same body
  // can take different paths by code: a leaderboard answer has an excerpt for 200 but none for
  // 201.
  for (std::int64_t status : {200, 201, 204, 299}) {
    // Null, an empty object and an empty list are three ways to send nothing, and the list is also
    // the wrong type for a parser that looks up keys.
    for (const Value& body : {Value(), json("{}"), json("[]")}) {
      for (const auto& parse : allParsers())
        parse(status, body);
      for (const auto& parse : moreParsers())
        parse(status, body);
      // Checked by value and not only for survival: the status comes through unchanged, and an
      // empty body gives no user, even with status 200.
      VXNUsersMeSuccessResponse me(status, body);
      EXPECT_EQ(me.httpStatusCode, status);
      EXPECT_EQ(me.user(), nullptr);
    }
  }
}

}  // namespace
