/*
 * Feeds JSON bodies to the responses for session sync, load, upload, delete and live tracking, and
 * checks the typed fields they produce. The two sync versions share session lists but use
 * different paging fields. Malformed or missing parts must leave empty fields and lists, not make
 * the construction fail. Similar responses differ in key spelling and in how they hold times, so
 * the tests also cover the spelling that a response must ignore.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/network/objects/live_tracking.h"
#include "src/network/objects/sync_results.h"
#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;

TEST(SyncResultsTest, V3Page) {
  VXNSyncV3SessionSuccessResponse page(
      200, json(R"({"syncedUntil": 1000, "moreItemsAvailable": true, "perPage": 10,
                    "sessions": [{"id": 1}, 5, {"id": 2}],
                    "invalidSessions": [{"clientId": "c1"}]})"));
  EXPECT_EQ(page.syncedUntil, 1000);
  EXPECT_EQ(page.moreItemsAvailable, true);
  EXPECT_EQ(page.pageSize, 10);
  // The 5 between the two sessions is no object and is skipped without a placeholder, so the
  // session with id 2 moves up to index 1.
  ASSERT_EQ(page.sessions.size(), 2u);
  EXPECT_EQ(page.sessions[0]->globalSessionId, 1u);
  EXPECT_EQ(page.sessions[1]->globalSessionId, 2u);
  ASSERT_EQ(page.invalidSessions.size(), 1u);
  EXPECT_EQ(page.invalidSessions[0]->identifier, "c1");
  EXPECT_FALSE(page.cancelSync);

  // The last body has the wrong shapes: an object and a number where arrays belong. It must give
  // the same empty page as a body with no keys or a null body.
  for (const char* body : {"{}", "null", R"({"sessions": {"id": 1}, "invalidSessions": 3})"}) {
    VXNSyncV3SessionSuccessResponse empty(200, json(body));
    EXPECT_FALSE(empty.syncedUntil) << body;
    EXPECT_FALSE(empty.moreItemsAvailable) << body;
    EXPECT_EQ(empty.pageSize, 0) << body;
    EXPECT_TRUE(empty.sessions.empty() && empty.invalidSessions.empty()) << body;
  }

  auto request = std::make_shared<platform::Object>();
  VXNSyncV3SessionSuccessResponse withRequest(200, json("{}"), request);
  // Compares pointers: the response must carry the very request object it was given.
  EXPECT_EQ(withRequest.request, request);
}

TEST(SyncResultsTest, V2Page) {
  VXNSyncSessionSuccessResponse page(
      200, json(R"({"now": 1700000000000, "page": 2, "perPage": 25, "sessions": [{"id": 3}]})"));
  // This millisecond count is far above 32 bits, so the field must be wide enough to keep it
  // whole.
  EXPECT_EQ(page.now, 1700000000000);
  EXPECT_EQ(page.page, 2);
  EXPECT_EQ(page.pageSize, 25);
  ASSERT_EQ(page.sessions.size(), 1u);
  EXPECT_TRUE(page.invalidSessions.empty());
}

TEST(SyncResultsTest, LoadAndUpload) {
  // Despite its plural name, "runSessions" must be a single object here; an array yields no
  // session.
  EXPECT_EQ(VXNLoadSessionSuccessResponse(200, json(R"({"runSessions": [{"id": 1}]})")).session,
            nullptr);
  EXPECT_EQ(VXNLoadSessionSuccessResponse(200, json("{}")).session, nullptr);
  auto loaded = VXNLoadSessionSuccessResponse(200, json(R"({"runSessions": {"id": 9}})"));
  ASSERT_NE(loaded.session, nullptr);
  EXPECT_EQ(loaded.session->globalSessionId, 9u);

  VXNUploadSessionSuccessResponse upload(
      200, json(R"({"runSessionId": "77", "cheeringSummary": {"nOfFriends": 3},
                    "updatedAt": 1700000000123})"));
  // The id arrives as the text "77" and is converted to a number.
  EXPECT_EQ(upload.globalSessionId, 77);
  EXPECT_EQ(upload.updatedAt, 1700000000123);
  EXPECT_FALSE(upload.startTime);
  ASSERT_TRUE(upload.cheeringSummary);
  EXPECT_EQ(upload.cheeringSummary->numberOfFriends, 3);
  EXPECT_FALSE(upload.cheeringSummary->numberOfCheers);

  // "noOfFriends" is the spelling of the live tracking end response. The upload reads
  // "nOfFriends", so the summary exists but its counts stay unset.
  VXNUploadSessionSuccessResponse other(200, json(R"({"cheeringSummary": {"noOfFriends": 3}})"));
  ASSERT_TRUE(other.cheeringSummary);
  EXPECT_FALSE(other.cheeringSummary->numberOfFriends || other.cheeringSummary->numberOfCheers);
  EXPECT_FALSE(VXNUploadSessionSuccessResponse(200, json("{}")).cheeringSummary);

  // The body has no key of interest; only the status is checked.
  VXNDeleteSessionSuccessResponse deleted(200, json(R"({"a": 1})"));
  EXPECT_EQ(deleted.httpStatusCode, 200);
}

TEST(LiveTrackingTest, StartUpdateEnd) {
  EXPECT_EQ(
      VXNStartLiveTrackingSuccessResponse(200, json(R"({"runSessionId": 5})")).globalSessionId, 5);
  EXPECT_FALSE(VXNStartLiveTrackingSuccessResponse(200, json("{}")).globalSessionId);

  VXNLiveTrackingUpdateSuccessResponse update(
      200, json(R"({"updateInterval": 30, "maxNumberOfLocations": 50})"));
  EXPECT_EQ(update.updateIntervalInSeconds, 30);
  EXPECT_EQ(update.maxNumberOfLocations, 50);
  EXPECT_TRUE(update.cheers.empty());

  VXNLiveTrackingUpdateSuccessResponse cheers(200, json(R"({"cheerings": [
      {"mimeType": "audio/mp3", "url": "u", "userName": "n",
       "location": {"latitude": 48.2, "longitude": 16.4}},
      {"mimeType": "audio/mp3", "url": "v", "userName": "m"}]})"));
  ASSERT_EQ(cheers.cheers.size(), 2u);
  const VXNetworkCheering& first = cheers.cheers[0];
  EXPECT_EQ(first.mimeType, "audio/mp3");
  EXPECT_EQ(first.urlString, "u");
  EXPECT_EQ(first.username, "n");
  EXPECT_EQ(first.latitude, 48.2);
  EXPECT_EQ(first.longitude, 16.4);
  // A cheer without "location" is kept in the list, with its coordinates unset.
  EXPECT_FALSE(cheers.cheers[1].latitude || cheers.cheers[1].longitude);
  EXPECT_EQ(cheers.cheers[1].urlString, "v");

  VXNEndLiveTrackingSuccessResponse end(
      200, json(R"({"runSessionId": 5, "noOfFriends": 2, "noOfCheerings": 7,
                    "updatedAt": 1700000000123})"));
  EXPECT_EQ(end.globalSessionId, 5);
  EXPECT_EQ(end.numberOfFriends, 2);
  EXPECT_EQ(end.numberOfCheers, 7);
  ASSERT_TRUE(end.updatedAt);
  // Here updatedAt is a Date in seconds, unlike the upload's whole milliseconds. A double cannot
  // hold 1700000000.123 exactly, so the fraction is compared with a tolerance, and rounding after
  // multiplying by 1000 must give back the original milliseconds.
  double seconds = end.updatedAt->secondsSince1970;
  EXPECT_NEAR(seconds - std::floor(seconds), 0.123, 1e-6);
  EXPECT_EQ(std::llround(seconds * 1000), 1700000000123);

  // The reverse of the upload case: "nOfFriends" is not a key this response reads.
  VXNEndLiveTrackingSuccessResponse other(200, json(R"({"nOfFriends": 2})"));
  EXPECT_FALSE(other.numberOfFriends || other.numberOfCheers);
}

}  // namespace
