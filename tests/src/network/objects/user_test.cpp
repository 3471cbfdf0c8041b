/*
 * Feeds short JSON bodies to the user, login, profile and notification response classes and checks
 * the typed fields they end up with. Much of it concerns the edges: null against missing, numbers
 * sent as text, values of the wrong kind, and ids above 32 bits. User data and user settings are
 * two separate dictionaries that end up in one user object, and the larger responses build that
 * user from nested parts of their body. Whether an absent part gives a null pointer, an empty
 * object or an empty optional differs between the classes, so the tests pin it down for each.
 */
#include "src/network/objects/user.h"

#include <gtest/gtest.h>

#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;
using platform::Date;
using platform::Value;

// Takes both dictionaries as JSON text. The settings default to a JSON null, so most tests
// exercise the user data alone.
VXNetworkUser user(const char* userData, const char* userSettings = "null") {
  return VXNetworkUser(json(userData), json(userSettings));
}

// The flags are needed because the plain fields cannot tell a default from an answer: a missing
// "unit" and a "unit" of 1 both leave usesMetricSystem false.
TEST(NetworkUserTest, TellsWhichPlainValuesTheAnswerHeld) {
  struct Case {
    const char* userData;
    bool gender, unit, weightUnit, temperatureUnit, liquidUnit;
  };
  // Presence counts, not the value: a unit of 0 sets its flag, null does not. A unit sent as text
  // counts too.
  const Case cases[] = {
      {R"({})", false, false, false, false, false},
      {R"({"gender": null, "unit": null, "weightUnit": null})", false, false, false, false, false},
      {R"({"gender": "F", "unit": 0, "weightUnit": 1, "temperatureUnit": 0, "liquidUnit": 1})",
       true, true, true, true, true},
      // A gender that is no text says nothing.
      {R"({"gender": 7, "liquidUnit": "1"})", false, false, false, false, true},
  };
  for (const Case& c : cases) {
    VXNetworkUser u = user(c.userData);
    EXPECT_EQ(u.answered.gender, c.gender) << c.userData;
    EXPECT_EQ(u.answered.unit, c.unit) << c.userData;
    EXPECT_EQ(u.answered.weightUnit, c.weightUnit) << c.userData;
    EXPECT_EQ(u.answered.temperatureUnit, c.temperatureUnit) << c.userData;
    EXPECT_EQ(u.answered.liquidUnit, c.liquidUnit) << c.userData;
  }
}

// Several numbers and flags arrive as text here, such as "createdAt" and "isDefaultWeight", and
// must read the same as real numbers and booleans.
TEST(NetworkUserTest, ReadsTheFullProfile) {
  VXNetworkUser u = user(R"({
      "firstName": "Anna", "lastName": "Berg", "gender": "M", "birthday": 315532800000,
      "createdAt": "1400000000000", "height": 1.8, "isDefaultHeight": false, "weight": 72.5,
      "isDefaultWeight": "1", "unit": 1, "weightUnit": 2, "temperatureUnit": "1",
      "liquidUnit": 0, "activityLevel": 3, "isDefaultActivityLevel": true, "locale": "de_AT",
      "avatarUrl": "https://img.example/a.png", "countryCode": "AT", "roles": ["admin"],
      "localytics": "premium", "rudovoContractStatus": 5, "rudovoUserId": "carrier-1",
      "sportDevices": [{"udid": "U1", "family": "tarvo"}, {"udid": "U2"}],
      "myFitnessPalConnected": true})",
                         R"({"myFitnessPalConnected": true})");
  EXPECT_EQ(u.firstname, "Anna");
  EXPECT_EQ(u.lastname, "Berg");
  EXPECT_TRUE(u.genderIsMale);
  // Times arrive in milliseconds and Date takes seconds: 315532800000 / 1000 = 315532800.
  EXPECT_EQ(u.birthday, Date(315532800));
  EXPECT_EQ(u.registeredAt, Date(1400000000));
  ASSERT_TRUE(u.heightInCm.has_value());
  // The answer gives metres and the field holds centimetres: 1.8 * 100. Since 1.8 has no exact
  // binary form, the check allows a float tolerance.
  EXPECT_FLOAT_EQ(*u.heightInCm, 180.0f);
  EXPECT_EQ(u.isDefaultHeight, false);
  ASSERT_TRUE(u.weightInKg.has_value());
  EXPECT_FLOAT_EQ(*u.weightInKg, 72.5f);
  EXPECT_EQ(u.isDefaultWeight, true);
  // Unit 1 means not metric, unit 0 means metric.
  EXPECT_FALSE(u.usesMetricSystem);
  EXPECT_EQ(u.weightUnit, 2u);
  EXPECT_EQ(u.temperatureUnit, 1u);
  EXPECT_EQ(u.liquidUnit, 0u);
  EXPECT_EQ(u.activityLevel, 3);
  EXPECT_EQ(u.isDefaultActivityLevel, true);
  EXPECT_EQ(u.locale, "de_AT");
  EXPECT_EQ(u.imageURLString, "https://img.example/a.png");
  EXPECT_EQ(u.countryCode, "AT");
  EXPECT_EQ(u.roles, std::vector<std::string>{"admin"});
  EXPECT_EQ(u.localyticsAccountType, "premium");
  // Both dictionaries say true here, so this does not show which one is read.
  // FitnessPalFlagComesFromUserSettingsOnly does.
  EXPECT_EQ(u.myFitnessPalConnected, true);
  EXPECT_EQ(u.rudovoContractStatus, 5);
  EXPECT_EQ(u.rudovoId, "carrier-1");
  ASSERT_TRUE(u.sportDevices.has_value());
  ASSERT_EQ(u.sportDevices->size(), 2u);
  EXPECT_EQ((*u.sportDevices)[0].udid, "U1");
  EXPECT_EQ((*u.sportDevices)[0].family, VXNetworkSportDevice::kFamilyTarvo);
  EXPECT_EQ((*u.sportDevices)[1].udid, "U2");
  // Never parsed: set by the app.
  EXPECT_EQ(u.globalId, 0u);
  EXPECT_FALSE(u.password.has_value());
  EXPECT_FALSE(u.email.has_value());
}

// A missing unit must not be read as 0, because 0 stands for metric. The reader therefore has to
// check for presence before it looks at the value.
TEST(NetworkUserTest, UnitDecidesMetricOnlyWhenPresent) {
  EXPECT_FALSE(user(R"({"unit": 1})").usesMetricSystem);
  EXPECT_TRUE(user(R"({"unit": 0})").usesMetricSystem);
  EXPECT_TRUE(user(R"({"unit": "0"})").usesMetricSystem);
  EXPECT_FALSE(user(R"({})").usesMetricSystem);
  EXPECT_FALSE(user(R"({"unit": null})").usesMetricSystem);
}

TEST(NetworkUserTest, OnlyCapitalMIsMale) {
  // The texts carry their own JSON quotes, so the last three entries go in as a bare number, null
  // and boolean. The joined string is a temporary that lives until the whole expression ends,
  // after user() has parsed it.
  for (const char* gender : {R"("m")", R"("F")", R"("Male")", "1", "null", "true"}) {
    EXPECT_FALSE(user((std::string(R"({"gender": )") + gender + "}").c_str()).genderIsMale)
        << gender;
  }
}

// A value of the wrong kind is dropped, not converted: a number does not become a URL or an id
// text. Empty lists of roles or devices count as absent as well.
TEST(NetworkUserTest, KindsAndNullsOfOptionalKeys) {
  EXPECT_FALSE(user(R"({"roles": []})").roles.has_value());
  EXPECT_FALSE(user(R"({"roles": "admin"})").roles.has_value());
  EXPECT_FALSE(user(R"({"avatarUrl": 17})").imageURLString.has_value());
  EXPECT_FALSE(user(R"({"avatarUrl": null})").imageURLString.has_value());
  EXPECT_FALSE(user(R"({"rudovoUserId": 12345})").rudovoId.has_value());
  EXPECT_FALSE(user(R"({"sportDevices": []})").sportDevices.has_value());
  EXPECT_FALSE(user(R"({"sportDevices": {"udid": "x"}})").sportDevices.has_value());
  // Null counts as absent in the user object.
  VXNetworkUser nulls = user(R"({"firstName": null, "height": null, "birthday": null,
                                 "weightUnit": null, "isDefaultWeight": null})");
  EXPECT_FALSE(nulls.firstname.has_value());
  EXPECT_FALSE(nulls.heightInCm.has_value());
  EXPECT_FALSE(nulls.birthday.has_value());
  // This field is no optional, so null leaves it at 0. The "answered" flags tell the two apart.
  EXPECT_EQ(nulls.weightUnit, 0u);
  EXPECT_FALSE(nulls.isDefaultWeight.has_value());
}

TEST(NetworkUserTest, FitnessPalFlagComesFromUserSettingsOnly) {
  EXPECT_FALSE(user(R"({"myFitnessPalConnected": true})").myFitnessPalConnected.has_value());
  // Comparing the optional with false also requires that it holds a value, since an empty optional
  // is not equal to false.
  EXPECT_EQ(user("{}", R"({"myFitnessPalConnected": false})").myFitnessPalConnected, false);
}

TEST(NetworkUserTest, NoDictionariesGiveAnEmptyUser) {
  // The braces matter: with parentheses this line would declare a function instead of a variable.
  VXNetworkUser u{Value(), Value()};
  EXPECT_FALSE(u.firstname.has_value());
  EXPECT_FALSE(u.heightInCm.has_value());
  EXPECT_FALSE(u.genderIsMale);
  EXPECT_FALSE(u.roles.has_value());
  EXPECT_FALSE(u.isFacebookUser());
  // The login type is set by hand here, and isFacebookUser() follows it.
  u.loginType = VXNetworkUser::kLoginTypeFacebook;
  EXPECT_TRUE(u.isFacebookUser());
}

// An empty access token counts as none, just like null, so callers have a single case to check.
// The id may come as text.
TEST(LoginResponseTest, IdAndTokenRules) {
  VXNLoginSuccessResponse login(200, json(R"({"userId": "123", "accessToken": ""})"));
  EXPECT_EQ(login.globalUserId, 123u);
  EXPECT_FALSE(login.kestravonAccessToken.has_value());

  // 5000000000 is above 4294967295, the largest unsigned 32-bit number, so a narrower id field
  // would fail here.
  VXNLoginSuccessResponse big(200, json(R"({"userId": 5000000000, "accessToken": "tok"})"));
  EXPECT_EQ(big.globalUserId, 5000000000u);
  EXPECT_EQ(big.kestravonAccessToken, "tok");

  VXNRegisterSuccessResponse reg(200, json(R"({"userId": 77, "accessToken": null})"));
  EXPECT_EQ(reg.globalUserId, 77);
  EXPECT_FALSE(reg.kestravonAccessToken.has_value());

  // A null body leaves the id at 0 instead of failing.
  VXNRegisterSuccessResponse empty(200, Value());
  EXPECT_EQ(empty.globalUserId, 0);
}

TEST(LoginV2ResponseTest, BuildsTheUserFromMe) {
  VXNLoginV2SuccessResponse response(
      200, json(R"({"me": {"id": 6000000000, "registered": true, "firstName": "Kai"},
                    "accessToken": "abc"})"));
  // The checks below dereference the user, so a null pointer has to end the test here.
  ASSERT_NE(response.networkMe.user, nullptr);
  // The response copies the id from "me" into the user. The user's own parser leaves globalId at
  // 0, as ReadsTheFullProfile shows.
  EXPECT_EQ(response.networkMe.user->globalId, 6000000000u);
  EXPECT_EQ(response.networkMe.user->firstname, "Kai");
  EXPECT_TRUE(response.registeredNewUser);
  EXPECT_EQ(response.accessToken, "abc");
  EXPECT_FALSE(response.networkMe.notifications.has_value());
}

// A null "me" gives no user object at all, unlike the load user response, which holds an empty
// user when its data is missing.
TEST(LoginV2ResponseTest, NullMeGivesAnEmptyMe) {
  VXNLoginV2SuccessResponse response(200, json(R"({"me": null, "accessToken": null})"));
  EXPECT_EQ(response.networkMe.user, nullptr);
  EXPECT_FALSE(response.registeredNewUser);
  EXPECT_FALSE(response.accessToken.has_value());
}

// Accepted are the JSON value true and the exact lower-case text "true". The number 1 and "TRUE"
// count as false, which is stricter than the flags of the user object, where "1" reads as true.
TEST(CheckUserCredentialsTest, ExistsTable) {
  struct Case {
    const char* body;
    bool exists;
  } cases[] = {
      {R"({"exists": "true"})", true},   {R"({"exists": true})", true},
      {R"({"exists": "TRUE"})", false},  {R"({"exists": false})", false},
      {R"({"exists": "false"})", false}, {R"({"exists": 1})", false},
      {R"({"exists": null})", false},    {R"({})", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VXNCheckUserCredentialsSuccessResponse(200, json(c.body)).credentialExists, c.exists)
        << c.body;
  }
}

TEST(LoadUserResponseTest, AlwaysHasAUser) {
  VXNLoadUserSuccessResponse response(200,
                                      json(R"({"dataChanged": true, "userData": {"lastName": "Ott"},
                    "userSettings": {"myFitnessPalConnected": 1}})"));
  EXPECT_TRUE(response.dataChanged);
  EXPECT_EQ(response.user.lastname, "Ott");
  // The settings sent the number 1, which reads as true.
  EXPECT_EQ(response.user.myFitnessPalConnected, true);

  VXNLoadUserSuccessResponse empty(200, json("{}"));
  EXPECT_FALSE(empty.dataChanged);
  EXPECT_FALSE(empty.user.lastname.has_value());
}

// The type becomes 1 for text/html, 0 for text/plain and -1 for another type or a value that is no
// text. A missing type gives 0, the same as plain text.
TEST(AppsMeResponseTest, NotificationsInOrder) {
  VXNAppsMeSuccessResponse response(200, json(R"({"notifications": [
      {"notificationType": "text/html", "notificationText": "<b>Hi</b>",
       "notificationTitle": "T", "notificationImageUrl": "i", "notificationUrl": "u",
       "actionLink": "l", "actionLinkName": "Go", "date": 1500},
      {"notificationType": "text/plain"},
      {"notificationType": "image/png"},
      {"notificationType": 3},
      {}]})"));
  ASSERT_TRUE(response.notifications().has_value());
  const auto& list = *response.notifications();
  // Entries with an unknown type or no content stay in the list, so positions match those in the
  // answer.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].notificationType, 1);
  EXPECT_EQ(list[0].notificationText, "<b>Hi</b>");
  EXPECT_EQ(list[0].notificationTitle, "T");
  EXPECT_EQ(list[0].notificationImageUrl, "i");
  EXPECT_EQ(list[0].notificationUrl, "u");
  EXPECT_EQ(list[0].actionLink, "l");
  EXPECT_EQ(list[0].actionLinkName, "Go");
  // 1500 milliseconds are 1.5 seconds.
  EXPECT_EQ(list[0].date, Date(1.5));
  EXPECT_EQ(list[1].notificationType, 0);
  EXPECT_EQ(list[2].notificationType, -1);
  EXPECT_EQ(list[3].notificationType, -1);
  EXPECT_EQ(list[4].notificationType, 0);
  EXPECT_FALSE(list[4].date.has_value());

  // An empty list stays a present, empty list here, whereas a missing or null one gives no value.
  // Roles and sport devices in the user object treat an empty list as absent.
  EXPECT_TRUE(
      VXNAppsMeSuccessResponse(200, json(R"({"notifications": []})")).notifications()->empty());
  EXPECT_FALSE(VXNAppsMeSuccessResponse(200, json("{}")).notifications().has_value());
  EXPECT_FALSE(VXNAppsMeSuccessResponse(200, json(R"({"notifications": null})"))
                   .notifications()
                   .has_value());
}

TEST(UsersMeResponseTest, UserInfoSharesTheUser) {
  VXNUsersMeSuccessResponse response(200, json(R"({
      "notifications": [{"notificationType": "text/plain"}],
      "userInfo": {"dataChanged": "true", "userData": {"firstName": "Eva"},
                   "userSettings": {"myFitnessPalConnected": false}}})"));
  ASSERT_NE(response.user(), nullptr);
  EXPECT_EQ(response.user()->firstname, "Eva");
  EXPECT_EQ(response.user()->myFitnessPalConnected, false);
  ASSERT_TRUE(response.userInfo.has_value());
  EXPECT_EQ(response.userInfo->dataChanged, true);
  // Both sides must refer to the same user object, so a change made through one is seen through
  // the other.
  EXPECT_EQ(response.userInfo->userData, response.user());
  EXPECT_EQ(response.notifications()->size(), 1u);

  // An empty "userInfo" still creates a user, and the flag stays without a value instead of
  // turning into false.
  VXNUsersMeSuccessResponse noChange(200, json(R"({"userInfo": {}})"));
  ASSERT_TRUE(noChange.userInfo.has_value());
  EXPECT_FALSE(noChange.userInfo->dataChanged.has_value());
  ASSERT_NE(noChange.user(), nullptr);
}

// Without "userInfo", or with null in its place, there is no user pointer, so callers must check
// it before use. Notifications are read independently of it.
TEST(UsersMeResponseTest, WithoutUserInfoKeepsNotificationsOnly) {
  VXNUsersMeSuccessResponse response(200, json(R"({"notifications": [{}]})"));
  EXPECT_EQ(response.user(), nullptr);
  EXPECT_FALSE(response.userInfo.has_value());
  EXPECT_EQ(response.notifications()->size(), 1u);

  VXNUsersMeSuccessResponse null(200, json(R"({"userInfo": null})"));
  EXPECT_EQ(null.user(), nullptr);
  EXPECT_FALSE(null.userInfo.has_value());
}

TEST(SmallAccountResponsesTest, AvatarAssetAndFitnessPal) {
  EXPECT_EQ(
      VXNUploadUserAvatarImageSuccessResponse(200, json(R"({"avatarUrl": "http://a"})")).avatarUrl,
      "http://a");
  EXPECT_FALSE(VXNUploadUserAvatarImageSuccessResponse(200, json("{}")).avatarUrl.has_value());

  // The id comes as text and is too large for 32 bits.
  EXPECT_EQ(VXNUploadAssetSuccessResponse(200, json(R"({"assetId": "9000000000"})")).assetId,
            9000000000);
  EXPECT_FALSE(VXNUploadAssetSuccessResponse(200, json("{}")).assetId.has_value());

  // A missing status code counts as success, as does 0, even as text. Code 3 means the connection
  // failed, although the HTTP status passed in is 200.
  EXPECT_TRUE(VXNMyFitnessPalConnectResponse(200, json("{}")).connectSuccess);
  EXPECT_TRUE(VXNMyFitnessPalConnectResponse(200, json(R"({"statusCode": "0"})")).connectSuccess);
  EXPECT_FALSE(VXNMyFitnessPalConnectResponse(200, json(R"({"statusCode": 3})")).connectSuccess);
}

TEST(MeEntriesTest, CompetitionAndTrainingPlanEntries) {
  VXNetworkMeCompetition competition(json(R"({"id": 7000000000, "statusId": 2})"));
  EXPECT_EQ(competition.competitionId, 7000000000);
  EXPECT_EQ(competition.statusId, 2u);
  // Value{} with braces keeps this a variable. With Value() the line would declare a function.
  VXNetworkMeCompetition none(Value{});
  EXPECT_FALSE(none.competitionId.has_value());

  // The plan's own id and its reference id are separate fields, the second one sent as text and
  // larger than 32 bits.
  VXNetworkMeTrainingPlan plan(json(R"({"id": 4, "referenceId": "8000000000", "statusId": 1})"));
  EXPECT_EQ(plan.trainingsPlanId, 4);
  EXPECT_EQ(plan.referenceId, 8000000000);
  EXPECT_EQ(plan.statusId, 1);
}

TEST(RequestMeParameterTest, BodyHoldsTheRouteSyncTime) {
  VXNetworkRequestMeParameter parameter;
  EXPECT_EQ(parameter.requestBody(), json("{}"));
  parameter.data.set("routesUpdatedAt", Date(1.5));
  EXPECT_EQ(parameter.requestBody(), json(R"({"routesUpdatedAt": "1500"})"));
}

}  // namespace
