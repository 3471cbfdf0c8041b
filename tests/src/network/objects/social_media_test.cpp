/*
 * Builds social media responses from an HTTP status and a JSON body, and request parameters from
 * factory functions, then checks which fields come out filled. The combined response hands the
 * status and each network's own part of the body to a sub-response, and the tests follow those
 * pointers to see what arrived. Fields without data have to read as empty values.
 */
#include "src/network/objects/social_media.h"

#include <gtest/gtest.h>

#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;

TEST(SocialMediaTest, AllNetworksAnswer) {
  VXNSocialMediaPostContentSuccessResponse only(201, json(R"({"generalShareMessage": "Look"})"));
  EXPECT_EQ(only.generalShareMessage, "Look");
  // The body names no network, yet each sub-response must exist so that callers can dereference
  // it. ASSERT ends the test on a null, because the lines below do just that.
  ASSERT_NE(only.twitterResponse, nullptr);
  ASSERT_NE(only.facebookResponse, nullptr);
  ASSERT_NE(only.googlePlusResponse, nullptr);
  EXPECT_FALSE(only.twitterResponse->message.has_value());
  EXPECT_FALSE(only.facebookResponse->serverURLString.has_value());
  EXPECT_TRUE(only.facebookResponse->parametersDictionary.isNull());
  EXPECT_FALSE(only.googlePlusResponse->message.has_value());

  VXNSocialMediaPostContentSuccessResponse full(200, json(R"({
      "twitter": {"message": "tweet"},
      "facebook": {"url": "http://f", "post": {"name": "n", "caption": "c"}},
      "gplus": null})"));
  EXPECT_EQ(full.twitterResponse->message, "tweet");
  EXPECT_EQ(full.twitterResponse->httpStatusCode, 200);
  EXPECT_EQ(full.facebookResponse->serverURLString, "http://f");
  // The whole "post" object is kept as it came, not split into fields.
  EXPECT_EQ(full.facebookResponse->parametersDictionary, json(R"({"name": "n", "caption": "c"})"));
  EXPECT_TRUE(full.googlePlusResponse->responseDictionary.isNull());

  VXNGooglePlusPostContentSuccessResponse plus(200, json(R"({"url": "u", "message": "m"})"));
  EXPECT_EQ(plus.serverURLString, "u");
  EXPECT_EQ(plus.message, "m");
}

TEST(SocialMediaTest, ParameterFieldsNeverSetReadEmpty) {
  auto route = VXNSocialMediaRequestParameter::initWithGlobalRouteId("4711");
  EXPECT_EQ(route.kind, VXNSocialMediaRequestParameter::Kind::Route);
  EXPECT_EQ(route.globalRouteId, "4711");
  // Fields belonging to another kind of request must hold a defined empty value: no text, 0, null
  // or false.
  EXPECT_FALSE(route.userMessage.has_value());
  EXPECT_EQ(route.feeling, 0);
  EXPECT_EQ(route.session, nullptr);
  EXPECT_FALSE(route.isMetric || route.ignoreWorkout || route.completed);
  EXPECT_FALSE(route.scheduledTrainingPlanId.has_value());

  auto session = std::make_shared<VXNetworkSession>();
  auto shared = VXNSocialMediaRequestParameter::initWithUserMessage("hi", 3, session, true, false);
  EXPECT_EQ(shared.kind, VXNSocialMediaRequestParameter::Kind::SportSession);
  EXPECT_EQ(shared.userMessage, "hi");
  EXPECT_EQ(shared.feeling, 3);
  EXPECT_EQ(shared.session, session);
  EXPECT_TRUE(shared.isMetric);
  EXPECT_FALSE(shared.globalRouteId.has_value());

  auto story = VXNSocialMediaRequestParameter::initWithStoryRunKey("forest", true, std::nullopt);
  EXPECT_EQ(story.storyRunKey, "forest");
  EXPECT_TRUE(story.completed);
  EXPECT_EQ(story.statisticType, 0u);
}

}  // namespace
