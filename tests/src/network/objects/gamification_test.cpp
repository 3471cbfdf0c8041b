/*
 * Checks how an answer with badges and records is parsed from JSON, and how its objects are
 * printed and its request parameter is written. The first test is a table: each row holds a JSON
 * text and a callback, and one loop parses the text with status 200 and hands the response to the
 * callback. The rows run from a full badge to wrong types, so together they pin the conversions
 * between numbers, strings and dates, and show which odd input is dropped or read as none. The
 * second test compares whole strings and dictionaries.
 */
#include "src/network/objects/gamification.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;
using platform::Date;
using Response = VXNetworkGamificationDataSuccessResponse;

TEST(GamificationTest, SyncAnswers) {
  struct Case {
    const char* name;
    const char* json;
    // A failed ASSERT returns from this callback only, so the rows after it still run. The
    // callbacks must return void, because the ASSERT macros need that.
    std::function<void(const Response&)> check;
  };
  const Case cases[] = {
      {"a full badge",
       R"({"now": 1500, "badges": [{"entityType": "badge", "entityId": 5, "resourceType": "run",
           "resourceId": "6", "resourceTimestamp": 1000, "resourceVersionCreated": 2000,
           "content": {"contentName": "first_run", "categoryName": "running", "appPlatform": "ios",
             "appBranch": "main", "appFeatureSet": "pro", "subscriptionType": "free",
             "sortOrder": 3.7, "groupType": "level", "groupName": "Starter", "groupPriority": "2",
             "translations": {"title": "First run", "fulfilledDescription": "Done",
                              "nonFulfilledDescription": "Run once"},
             "stateAssetBaseUrls": {"awarded": "a/", "visible": "v/", "secret": "s/",
                                    "hidden": "h/"}},
           "state": {"currentState": "awarded", "fulfilled": true, "fulfilledPercentage": 1,
             "stateReached": {"awarded": 3000, "visible": 2500},
             "values": [{"type": "distance", "value": 12.5}, {"type": "count", "value": "3"}],
             "relatedResourceType": "session", "relatedResourceId": 77}}]})",
       [](const Response& r) {
         // Times arrive in milliseconds while Date counts seconds, so 1500 becomes 1.5.
         EXPECT_EQ(r.now, Date(1.5));
         EXPECT_FALSE(r.records.has_value());
         ASSERT_EQ(r.badges->size(), 1u);
         const auto& b = (*r.badges)[0];
         EXPECT_EQ(b.entityType, "badge");
         EXPECT_EQ(b.entityId, 5);
         EXPECT_EQ(b.resourceId, 6);
         EXPECT_EQ(b.resourceTimestamp, Date(1.0));
         EXPECT_EQ(b.resourceVersionCreated, Date(2.0));
         EXPECT_EQ(b.content->contentName, "first_run");
         EXPECT_EQ(b.content->subscriptionType, "free");
         // The fraction is cut off, not rounded: 3.7 gives 3.
         EXPECT_EQ(b.content->sortOrder, 3);
         EXPECT_EQ(b.content->groupPriority, 2);
         EXPECT_EQ(b.content->title, "First run");
         EXPECT_EQ(b.content->descriptionNonFulfilled, "Run once");
         EXPECT_EQ(b.content->imageBaseUrlHidden, "h/");
         EXPECT_TRUE(b.state->fulfilled);
         EXPECT_EQ(b.state->fulfilledPercentage, 1.0f);
         EXPECT_EQ(b.state->stateReachedAwarded, Date(3.0));
         EXPECT_EQ(b.state->stateReachedVisible, Date(2.5));
         EXPECT_FALSE(b.state->stateReachedSecret.has_value());
         ASSERT_EQ(b.state->values->size(), 2u);
         EXPECT_EQ((*b.state->values)[0].valueType, "distance");
         // Values are kept as text whatever their JSON type, so the number 12.5 and the string "3"
         // both end up as strings.
         EXPECT_EQ((*b.state->values)[0].value, "12.5");
         EXPECT_EQ((*b.state->values)[1].value, "3");
         EXPECT_EQ(b.state->relatedResourceId, 77);
       }},
      {"empty lists and parts read as none",
       R"({"badges": [], "records": [{"content": {}, "state": {"values": []}},
                                     {"content": {"translations": {}}}]})",
       [](const Response& r) {
         EXPECT_FALSE(r.now.has_value());
         EXPECT_FALSE(r.badges.has_value());
         ASSERT_EQ(r.records->size(), 2u);
         // An empty content object counts as missing. One that holds even an empty translations
         // object counts as present, with its title and name unset.
         EXPECT_FALSE((*r.records)[0].content.has_value());
         EXPECT_FALSE((*r.records)[0].state->values.has_value());
         EXPECT_FALSE((*r.records)[1].content->title.has_value());
         EXPECT_FALSE((*r.records)[1].content->contentName.has_value());
       }},
      {"nulls and non-objects", R"({"badges": [null, 1, {"state": null, "entityId": "x"}],
           "records": {"entityId": 1}})",
       [](const Response& r) {
         // Only the object survives from the three elements. Its entityId "x" is not a number and
         // reads as 0, and records is unset because it is an object instead of a list.
         ASSERT_EQ(r.badges->size(), 1u);
         EXPECT_EQ((*r.badges)[0].entityId, 0);
         EXPECT_FALSE((*r.badges)[0].state.has_value());
         EXPECT_FALSE(r.records.has_value());
       }},
      {"a value of every kind", R"({"badges": [{"state": {"values": [{"type": "t", "value": 12},
           {"value": null}, {"value": true}, {"value": [1]}, 4]}}]})",
       [](const Response& r) {
         const auto& values = *(*r.badges)[0].state->values;
         // The bare 4 is dropped because it is not an object. The other four stay, even where
         // their value cannot be turned into text: null gives an empty string, true gives "1" and
         // a list leaves the value unset.
         ASSERT_EQ(values.size(), 4u);
         EXPECT_EQ(values[0].value, "12");
         EXPECT_EQ(values[1].value, "");
         EXPECT_EQ(values[2].value, "1");
         EXPECT_FALSE(values[3].value.has_value());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary response lives until the callback returns, so the callback may hold references
    // into it.
    c.check(Response(200, json(c.json)));
  }
}

TEST(GamificationTest, DescriptionsAndRequestParameter) {
  Response r(200, json(R"({"badges": [{"resourceType": "run", "resourceId": 6,
      "content": {"translations": {"title": "T"}, "categoryName": "c", "groupType": "g",
                  "groupPriority": 2, "groupName": "n"},
      "state": {"fulfilled": false, "fulfilledPercentage": 0.25,
                "values": [{"type": "distance", "value": 12}]}}]})"));
  // The share 0.25 is printed as 25.0%, and the 0 after the dash is the fulfilled flag, false
  // here.
  EXPECT_EQ((*r.badges)[0].description(),
            "[run] (id 6) T / 25.0% - 0 / cat: c / grp: g 2 n / values: (12 (distance))");
  VXNetworkGamificationData bare;
  EXPECT_EQ(bare.description(),
            "[(null)] (id 0) (null) / 0.0% - 0 / cat: (null) / grp: (null) 0 (null) / values: "
            "(null)");

  VXNetworkGamificationRequestParameter parameter;
  EXPECT_EQ(parameter.dictionary(), platform::Value(platform::Dictionary()));
  parameter.lastUpdatedAt = Date(1.5);
  // The date goes back to milliseconds and is sent as a string: 1.5 seconds becomes "1500".
  // Without a date the dictionary is empty.
  EXPECT_EQ(parameter.dictionary(), json(R"({"lastUpdatedAt": "1500"})"));
}

}  // namespace
