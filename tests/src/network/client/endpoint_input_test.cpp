// Outside input in the route, leaderboard, device, photo, measurement and post-content
// requests: names stay one path component, values one query value, a note cannot end
// its part, ids keep 64 bits, and input a request cannot send is refused unsent.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/text.h"
#include "src/network/client/requests/vx_server_request_routes.h"
#include "src/network/client/requests/vx_server_request_social_media.h"
#include "src/network/client/requests/vx_server_request_upload_asset.h"
#include "tests/src/network/client/endpoint_test_support.h"
#include "tests/src/network/client/multipart_parts.h"

namespace kv::test {
namespace {

using E = VXNetworkEngine;
using O = std::shared_ptr<Outcome>;

// The path of a request target as components, each decoded on its own.
std::vector<std::string> pathComponents(const std::string& target) {
  // Splits at the raw slashes first and decodes afterwards, so an escaped slash stays inside its
  // component. The target "/webapps/services/routes/a%2Fb%3Fc%23d/trace?x=1" gives webapps,
  // services, routes, a/b?c#d and trace. Decoding the whole path first would turn the one name
  // into two components.
  std::vector<std::string> out;
  // Without a query, find gives npos and substr keeps the whole target.
  const std::string path = target.substr(0, target.find('?'));
  // Starts behind the leading slash, which would otherwise give an empty first component.
  std::size_t pos = 1;
  // The comparison includes the end, so a trailing slash shows up as an empty last component:
  // "/a/" gives "a" and "". "/a" gives only "a", because pos is then 3 and the size 2.
  while (pos <= path.size()) {
    const auto slash = std::min(path.find('/', pos), path.size());
    // A component that cannot be decoded becomes "<bad>", so the comparison fails with a visible
    // mark instead of reading an empty optional.
    out.push_back(platform::text::percentDecode(path.substr(pos, slash - pos)).value_or("<bad>"));
    pos = slash + 1;
  }
  return out;
}

// Puts the service prefix in front of a case's own components: {"routes", "9"} becomes webapps,
// services, routes, 9. The tail is taken by value, so the insert works on a copy.
std::vector<std::string> under(std::vector<std::string> tail) {
  tail.insert(tail.begin(), {"webapps", "services"});
  return tail;
}

// Fixture with a user set on the engine and a server that answers "{}" by default, so a test needs
// to look only at what was sent. Tests that need another answer replace the fallback.
class EndpointInputTest : public ClientTest {
 protected:
  // The base SetUp has to come first, because the lines after it already use its engine and
  // server.
  void SetUp() override {
    ClientTest::SetUp();
    engine->setUser(emailUser(true));
    server.setFallback([](const RecordedRequest&) { return Reply::json("{}"); });
  }

  // Runs one call; its one request as the server saw it.
  RecordedRequest runOne(const std::function<void(E&, const O&)>& run) {
    // Forgets earlier requests, so the count below is about this call alone and runOne can be used
    // repeatedly in one test.
    server.clearRequests();
    // The callbacks hold their own shared pointer to the outcome, so one that arrives after a
    // timed-out wait still writes to a live object.
    auto outcome = std::make_shared<Outcome>();
    run(*engine, outcome);
    // These checks are EXPECT and not ASSERT, because the fatal GoogleTest macros return without a
    // value and cannot be used in a function that returns one.
    EXPECT_TRUE(waitFor({outcome}));
    EXPECT_EQ(1, outcome->successes);
    const auto requests = server.requests();
    EXPECT_EQ(1u, requests.size());
    // With no request recorded an empty one is returned, so the caller's own checks fail instead
    // of indexing an empty vector.
    return requests.empty() ? RecordedRequest() : requests[0];
  }
};

// Sends names full of delimiters through each path-building call and compares the decoded
// components. An unescaped delimiter would change the number of components or cut the path short,
// and the comparison would show it.
TEST_F(EndpointInputTest, OutsideNamesStayOnePathComponentAndTheTokenOneValue) {
  // Holds the characters that would split the path, start the query and start the fragment if they
  // went out unescaped.
  const std::string odd = "a/b?c#d";
  VXNetworkRoute route;
  route.globalRouteId = odd;
  VXNetworkUser user;
  user.globalId = 42;
  VXNetworkSportDevice device;
  // The space and the slash test the path in the device calls, and the query value in the firmware
  // call.
  device.udid = "U 1/x";
  device.vendor = "A-B";
  device.name = "C/D";
  // Unescaped, this would be read as two query items, hwVersion=h and w=1.
  device.hardwareVersion = "h&w=1";
  VXNUploadLeaderboardEntryRequest entry(odd, {1, 2}, platform::Value());

  // One call and the decoded path components it must produce. The name appears in the failure
  // trace.
  struct Case {
    const char* name;
    std::function<void(E&, const O&)> run;
    std::vector<std::string> components;
  };
  // The lambdas capture the objects above by reference, which works because the cases run inside
  // this test, while those objects still exist.
  const std::vector<Case> cases = {
      {"route trace",
       [&](E& e, const O& o) {
         e.routeTraceWithQueuePriorityNormal(route, successInto<VXNRouteTraceSuccessResponse>(o),
                                             errorInto(o));
       },
       under({"routes", odd, "trace"})},
      {"rate route",
       [&](E& e, const O& o) {
         e.rateRoute(route, 4, user, successInto<VXNRouteRatingSuccessResponse>(o), errorInto(o));
       },
       under({"routes", odd, "ratings"})},
      {"flag route",
       [&](E& e, const O& o) {
         e.flagRoute(odd, successInto<VXNSuccessResponse>(o), errorInto(o));
       },
       under({"routes", odd, "flag"})},
      {"unflag route",
       [&](E& e, const O& o) {
         e.unflagRoute(odd, successInto<VXNSuccessResponse>(o), errorInto(o));
       },
       under({"routes", odd, "unflag"})},
      {"leaderboard statistics",
       [&](E& e, const O& o) {
         // The application name and the leaderboard name are separate components, so the space in
         // the second must survive as well.
         e.leaderboardForRequest(VXNLeaderboardRequest(odd, "x y", 7, 2, 0, 0, 0, false),
                                 successInto<VXNLeaderboardSuccessResponse>(o), errorInto(o));
       },
       under({"leaderboard", odd, "x y", "statistics"})},
      {"leaderboard landing page",
       [&](E& e, const O& o) {
         e.leaderboardLandingPageForRequest(
             VXNLeaderboardLandingPageRequest(odd, 7),
             successInto<VXNLeaderboardLandingPageSuccessResponse>(o), errorInto(o));
       },
       under({"leaderboard", odd, "landingPage"})},
      {"leaderboard entry",
       [&](E& e, const O& o) {
         e.uploadLeaderboardEntryForRequest(entry, successInto<VXNSuccessResponse>(o),
                                            errorInto(o));
       },
       under({"leaderboard", odd, "create"})},
      {"leave a leaderboard",
       [&](E& e, const O& o) {
         // The call takes the leaderboard first and the application second, while the path has
         // them the other way round. The name "../board" must stay one component; unescaped it
         // would become ".." and "board" and point one level up.
         e.destroyCurrentUserFromLeaderboard("../board", odd, successInto<VXNSuccessResponse>(o),
                                             errorInto(o));
       },
       under({"leaderboard", odd, "../board", "destroy"})},
      {"add device",
       [&](E& e, const O& o) {
         // The user's globalId 42 becomes a component of its own. Adding and removing a device use
         // the same path, so both cases expect the same components.
         e.addOrUpdateSportDevice(device, user, successInto<VXNSportDeviceSuccessResponse>(o),
                                  errorInto(o));
       },
       under({"users", "v2", "42", "sportDevices", "U 1/x"})},
      {"remove device",
       [&](E& e, const O& o) {
         e.removeSportDevice(device, user, successInto<VXNSuccessResponse>(o), errorInto(o));
       },
       under({"users", "v2", "42", "sportDevices", "U 1/x"})},
      {"compatible firmwares",
       [&](E& e, const O& o) {
         // Vendor "A-B" and name "C/D" are joined by a hyphen into the single component "A-B-C/D".
         // The slash in the name must not split it.
         e.requestCompatibleFirmwaresForSportDevice(
             device, successInto<VXNSportDeviceCompatibleFirmwaresSuccessResponse>(o),
             errorInto(o));
       },
       under({"sportDevices", "compatibleFirmwares", "A-B-C/D"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = runOne(c.run);
    // Prints the raw target on failure, since the decoded components no longer show how the path
    // was escaped.
    EXPECT_EQ(c.components, pathComponents(r.target)) << r.target;
    EXPECT_EQ("tok123", r.queryValue("access_token"));
  }

  // The token and the firmware query: each value one query value, nothing added.
  auto tokenUser = emailUser(true);
  // Unescaped, the plus could be read as a space, the ampersand would add an item admin=1, and the
  // hash would cut off the rest.
  tokenUser.kestravonAccessToken = "a+b&admin=1#frag";
  engine->setUser(tokenUser);
  const auto r = runOne([&](E& e, const O& o) {
    e.requestCompatibleFirmwaresForSportDevice(
        device, successInto<VXNSportDeviceCompatibleFirmwaresSuccessResponse>(o), errorInto(o));
  });
  using Items = std::vector<std::pair<std::string, std::string>>;
  // Compares the whole list in order, so an added, missing or split item fails, not just a wrong
  // value.
  EXPECT_EQ(
      (Items{{"hwVersion", "h&w=1"}, {"udid", "U 1/x"}, {"access_token", "a+b&admin=1#frag"}}),
      r.queryItems())
      << r.target;
}

// Checks the multipart body twice, first as built by the request object without sending it, then
// as the server parses it. The note and the image both contain text that looks like a part
// delimiter.
TEST_F(EndpointInputTest, PhotoNoteHoldingTheOldBoundaryArrivesWhole) {
  VXNetworkGeoImage photo;
  // 2 to the 40th, 1099511627776, does not fit in 32 bits, so a narrowed session id would show in
  // the runSessionId field.
  photo.globalSessionId = 1LL << 40;
  photo.longitude = 16.37;
  photo.latitude = 48.2;
  photo.recordingTimestamp = 1500;
  // The expected field is "1234": the fraction is cut off, where rounding would give 1235.
  photo.sessionDistance = 1234.9f;
  photo.sessionDuration = 60000;
  // If AaB03x were the boundary, the description would end after "view" and the lines behind it
  // would open another part named runSessionId with the content 1.
  photo.note = "view\r\n--AaB03x\r\nContent-Disposition: form-data; name=runSessionId\r\n\r\n1";
  photo.width = 640;
  photo.height = 480;
  // Differs on purpose from the 16 bytes of the image below: the field must repeat this value and
  // is not counted from the asset.
  photo.assetSize = 5;
  // Binary bytes followed by what would be a closing delimiter for the boundary AaB03x. There is
  // no zero byte in it, so the string constructor takes the whole literal.
  const std::string image = "\xff\xd8\r\n--AaB03x--\r\n";
  photo.asset = platform::Data(image.begin(), image.end());

  // The expected parts in the order they are written. The numbers are text, and the same list
  // serves the check by position and the check by name further down.
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"runSessionId", "1099511627776"},
      {"longitude", "16.370001"},  // six decimals of the 32-bit value
      {"latitude", "48.200001"},
      {"recordingTimestamp", "1500"},
      {"sessionDistance", "1234"},
      {"sessionDuration", "60000"},
      {"description", *photo.note},
      {"width", "640"},
      {"height", "480"},
      {"contentType", "image/jpeg"},
      {"assetSize", "5"},
      {"asset", image},
  };

  // The body as written, read part by part: every field in its order.
  auto request = std::make_shared<VXServerRequestUploadAsset>(photo);
  // The request gets its engine before it is asked to build, as it is not queued on one here.
  request->setEngine(engine);
  const auto built = request->getNormalURLRequest();
  ASSERT_TRUE(built.has_value());
  // Built from the iterators, so the length comes from the data and binary bytes are kept.
  const std::string body(built->httpBody.begin(), built->httpBody.end());
  // A missing header becomes an empty string, in which parseFormData finds no boundary; it returns
  // nullopt and the assertion below reports it.
  const auto parts =
      parseFormData(built->valueForHTTPHeaderField("Content-Type").value_or(""), body);
  ASSERT_TRUE(parts.has_value()) << body;
  // Fatal, because the loop below indexes the parsed parts with the positions of the expected
  // fields.
  ASSERT_EQ(fields.size(), parts->size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].first, (*parts)[i].name);
    // Compares inside EXPECT_TRUE, so a failure prints the field's name and not the binary
    // content.
    EXPECT_TRUE(fields[i].second == (*parts)[i].content) << fields[i].first;
  }
  // The parts above were read straight from the body bytes, so the request must not declare an
  // encoding for them.
  EXPECT_FALSE(built->valueForHTTPHeaderField("Content-Encoding").has_value());

  // The server's own form parser sees the same fields, the note whole.
  const auto r = runOne([&](E& e, const O& o) {
    e.uploadGeoImage(photo, successInto<VXNUploadAssetSuccessResponse>(o), errorInto(o));
  });
  EXPECT_EQ("POST", r.method);
  EXPECT_EQ(at("/assets/upload"), r.path);
  EXPECT_FALSE(r.bodyWasCompressed);
  // The order was checked above; here the fields are matched by name.
  std::map<std::string, std::string> expected(fields.begin(), fields.end());
  std::map<std::string, std::string> received;
  for (const auto& field : r.formFields) {
    // The second member of emplace's result is false for a repeated name, so a runSessionId
    // smuggled in through the note fails here even if the map would still compare equal.
    EXPECT_TRUE(received.emplace(field.name, field.content).second) << field.name;
    // Only the asset part carries a content type of its own. The field named contentType is an
    // ordinary part whose content is image/jpeg.
    EXPECT_EQ(field.name == "asset" ? "image/jpeg" : "", field.contentType) << field.name;
  }
  EXPECT_TRUE(expected == received);

  // Without a note there is no description part.
  photo.note = "";
  // The lambda captures the photo by reference and therefore sends it with the note just emptied.
  const auto plain = runOne([&](E& e, const O& o) {
    e.uploadGeoImage(photo, successInto<VXNUploadAssetSuccessResponse>(o), errorInto(o));
  });
  // Eleven of the twelve fields remain: an empty note drops its part instead of sending an empty
  // one.
  EXPECT_EQ(fields.size() - 1, plain.formFields.size());
  for (const auto& field : plain.formFields)
    EXPECT_NE("description", field.name);
}

// Sends large ids through the heart rate and weight calls and reads them back from the JSON
// bodies.
TEST_F(EndpointInputTest, MeasurementIdsKeepSixtyFourBits) {
  // 2147483648 is one more than a signed 32-bit integer holds and would turn negative when
  // narrowed. 2 to the 40th has only zeros in its low 32 bits and would become 0.
  for (std::int64_t id : {std::int64_t{1} << 31, std::int64_t{1} << 40}) {
    SCOPED_TRACE(id);
    const std::string text = std::to_string(id);
    const auto heart = runOne([&](E& e, const O& o) {
      e.syncHeartRateMeasurementsWithLastUpdatedAt(
          std::nullopt, {id}, successInto<VXNSyncHeartRateMeasurementsSuccessResponse>(o),
          errorInto(o));
    });
    // Comparing as text checks every digit, without a numeric conversion in the test that could
    // itself lose some.
    EXPECT_EQ(text, heart.json()["measurementsToBeDeleted"][0].stringValue());

    // A deleted and a kept measurement with the same id, so that both forms of an entry are
    // checked for it.
    VXNetworkWeightMeasurement deleted;
    deleted.serverId = id;
    deleted.deletedAt = platform::Date(2.0);
    VXNetworkWeightMeasurement kept;
    kept.serverId = id;
    kept.measuredAt = platform::Date(1.0);
    kept.weight = 70;
    const auto weight = runOne([&](E& e, const O& o) {
      e.syncWeightMeasurementsAndUploadUnsyncedWeightMeasurementsWithLastUpdatedAt(
          std::nullopt, {deleted, kept}, 9,
          successInto<VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse>(o), errorInto(o));
    });
    // The groups follow the order of the list passed in: the deleted measurement first, the kept
    // one second.
    EXPECT_EQ(text, weight.json()["measureGroups"][0]["id"].stringValue());
    EXPECT_EQ(text, weight.json()["measureGroups"][1]["id"].stringValue());
  }
}

// Each case must end in exactly one error callback, with no success and nothing sent to the
// server. Most of the bad inputs are copies of a good one with a single value removed, so the
// refusal can be traced to that value.
TEST_F(EndpointInputTest, InputThatCannotBeSentIsRefusedUnsent) {
  VXNetworkHeartRateMeasurement pulse;
  pulse.date = platform::Date(1.0);
  pulse.heartRateValue = 60;
  pulse.measurementType = 1;
  VXNetworkHeartRateMeasurement untyped = pulse;
  untyped.measurementType = std::nullopt;
  VXNetworkWeightMeasurement scale;
  scale.measuredAt = platform::Date(1.0);
  scale.weight = 70;
  VXNetworkWeightMeasurement weightless = scale;
  weightless.weight = std::nullopt;
  VXNetworkWeightMeasurement timeless = scale;
  timeless.measuredAt = std::nullopt;
  VXNetworkBadgeAward badge;
  badge.badgeName = "Streak";
  badge.pictureBaseUrl = "https://img/";
  VXNetworkFitnessStatistic statistic;
  statistic.fitnessType = 9;
  VXNetworkUser owner;
  owner.globalId = 42;
  // Its globalId stays unset, which the cases below treat as user 0.
  VXNetworkUser nobody;
  VXNetworkSportDevice tracker;
  tracker.udid = "U1";
  tracker.vendor = "Kestravon";
  tracker.name = "Tarvo";
  // Has no udid, vendor or name, so it serves both the device cases and the firmware case.
  VXNetworkSportDevice noUdid;
  // An udid that is present but empty is a different state from a missing one, and both must be
  // refused.
  VXNetworkSportDevice emptyUdid = tracker;
  emptyUdid.udid = "";
  VXNetworkSportDevice vendorOnly = tracker;
  vendorOnly.name = std::nullopt;

  struct Case {
    const char* name;
    std::function<void(E&, const O&)> run;
  };
  const std::vector<Case> cases = {
      {"statistics of an unknown type",
       [](E& e, const O& o) {
         e.requestSocialPostContentForStatistics(
             VXNSocialMediaRequestParameter::initWithStatisticsType(4, "hi"),
             successInto<VXNSocialMediaPostContentSuccessResponse>(o), errorInto(o));
       }},
      {"badge without its picture",
       [&](E& e, const O& o) {
         // The badge has a name and a base URL for pictures, which is not enough to make the post.
         e.facebookPostContentForFitnessEvent(badge, std::nullopt,
                                              successInto<VXNFacebookPostContentSuccessResponse>(o),
                                              errorInto(o));
       }},
      {"fitness statistic of an unknown type",
       [&](E& e, const O& o) {
         e.twitterPostContentForFitnessEvent(
             statistic, successInto<VXNTwitterPostContentSuccessResponse>(o), errorInto(o));
       }},
      {"plain fitness event",
       [](E& e, const O& o) {
         e.googlePlusPostContentForFitnessEvent(
             VXNetworkFitnessEvent{}, successInto<VXNGooglePlusPostContentSuccessResponse>(o),
             errorInto(o));
       }},
      {"place search without text",
       [](E& e, const O& o) {
         e.requestGeolocationNamesWithSearchText(
             "", "de", successInto<VXNGeolocationNamesSuccessResponse>(o), errorInto(o));
       }},
      {"place search without language",
       [](E& e, const O& o) {
         e.requestGeolocationNamesWithSearchText(
             "Wien", "", successInto<VXNGeolocationNamesSuccessResponse>(o), errorInto(o));
       }},
      {"heart rate without type",
       [&](E& e, const O& o) {
         // One unusable measurement refuses the whole batch; the valid pulse beside it is not sent
         // on its own.
         e.uploadHeartRateMeasurements(
             {pulse, untyped}, 9, successInto<VXNUploadHeartRateMeasurementsSuccessResponse>(o),
             errorInto(o));
       }},
      {"weight without weight",
       [&](E& e, const O& o) {
         // The valid entry comes first, so the check has to look beyond the first measurement.
         e.syncWeightMeasurementsAndUploadUnsyncedWeightMeasurementsWithLastUpdatedAt(
             std::nullopt, {scale, weightless}, 9,
             successInto<VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse>(o), errorInto(o));
       }},
      {"weight without time",
       [&](E& e, const O& o) {
         e.syncWeightMeasurementsAndUploadUnsyncedWeightMeasurementsWithLastUpdatedAt(
             std::nullopt, {timeless}, 9,
             successInto<VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse>(o), errorInto(o));
       }},
      // Empty path components: "/users/0/heartrate", "…/sportDevices/", "…/compatibleFirmwares/-".
      {"heart rate of user 0",
       [&](E& e, const O& o) {
         e.uploadHeartRateMeasurements(
             {pulse}, 0, successInto<VXNUploadHeartRateMeasurementsSuccessResponse>(o),
             errorInto(o));
       }},
      {"weight of user 0",
       [&](E& e, const O& o) {
         e.syncWeightMeasurementsAndUploadUnsyncedWeightMeasurementsWithLastUpdatedAt(
             std::nullopt, {scale}, 0,
             successInto<VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse>(o), errorInto(o));
       }},
      {"add a device without udid",
       [&](E& e, const O& o) {
         e.addOrUpdateSportDevice(noUdid, owner, successInto<VXNSportDeviceSuccessResponse>(o),
                                  errorInto(o));
       }},
      {"remove a device without udid",
       [&](E& e, const O& o) {
         e.removeSportDevice(noUdid, owner, successInto<VXNSuccessResponse>(o), errorInto(o));
       }},
      {"remove a device with an empty udid",
       [&](E& e, const O& o) {
         e.removeSportDevice(emptyUdid, owner, successInto<VXNSuccessResponse>(o), errorInto(o));
       }},
      {"add a device of user 0",
       [&](E& e, const O& o) {
         e.addOrUpdateSportDevice(tracker, nobody, successInto<VXNSportDeviceSuccessResponse>(o),
                                  errorInto(o));
       }},
      {"remove a device of user 0",
       [&](E& e, const O& o) {
         e.removeSportDevice(tracker, nobody, successInto<VXNSuccessResponse>(o), errorInto(o));
       }},
      {"firmwares of a device without vendor and name",
       [&](E& e, const O& o) {
         // Vendor and name are joined by a hyphen, so with both missing the component would be
         // "-". It is not empty, which means a check of the finished component for emptiness would
         // let it through.
         e.requestCompatibleFirmwaresForSportDevice(
             noUdid, successInto<VXNSportDeviceCompatibleFirmwaresSuccessResponse>(o),
             errorInto(o));
       }},
      {"firmwares of a device without name",
       [&](E& e, const O& o) {
         e.requestCompatibleFirmwaresForSportDevice(
             vendorOnly, successInto<VXNSportDeviceCompatibleFirmwaresSuccessResponse>(o),
             errorInto(o));
       }},
      {"statistics of an unnamed leaderboard",
       [](E& e, const O& o) {
         e.leaderboardForRequest(VXNLeaderboardRequest("app", "", 7, 2, 0, 0, 0, false),
                                 successInto<VXNLeaderboardSuccessResponse>(o), errorInto(o));
       }},
      {"landing page of no application",
       [](E& e, const O& o) {
         e.leaderboardLandingPageForRequest(
             VXNLeaderboardLandingPageRequest("", 7),
             successInto<VXNLeaderboardLandingPageSuccessResponse>(o), errorInto(o));
       }},
      {"leaving an unnamed leaderboard",
       [](E& e, const O& o) {
         // The empty first argument is the leaderboard's name; "app" is the application.
         e.destroyCurrentUserFromLeaderboard("", "app", successInto<VXNSuccessResponse>(o),
                                             errorInto(o));
       }},
  };
  // Cleared once before the loop and not per case, so the emptiness check after the loop covers
  // all of these calls and the direct request.
  server.clearRequests();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = std::make_shared<Outcome>();
    c.run(*engine, outcome);
    // A refusal still has to reach the error callback; a caller waiting for an answer must not be
    // left without one.
    ASSERT_TRUE(waitFor({outcome}));
    EXPECT_EQ(0, outcome->successes);
    // Fatal, because the next lines dereference the error response.
    ASSERT_EQ(1, outcome->errors);
    // Status 0 marks an error that did not come from an HTTP answer.
    EXPECT_EQ(0, outcome->error->httpStatusCode);
    ASSERT_TRUE(outcome->error->error.has_value());
    EXPECT_FALSE(outcome->error->error->localizedDescription().empty());
  }
  // An unknown network, made directly: refused as well, on the callback queue.
  auto direct = std::make_shared<VXServerRequestStoryRunSocialMediaPostContent>(
      7, std::nullopt, std::string("forest"), true);
  // Queues the request object itself instead of going through one of the engine's post-content
  // methods, so the refusal has to come from the request.
  auto outcome = send(direct);
  ASSERT_TRUE(waitFor({outcome}));
  EXPECT_EQ(1, outcome->errors);
  // errorInto does not record the thread, so it is checked on the outcome that send returns.
  EXPECT_TRUE(outcome->onMainThread);
  EXPECT_TRUE(server.requests().empty());

  // A deleted weight needs neither time nor weight.
  VXNetworkWeightMeasurement deleted;
  // Neither serverId, measuredAt nor weight is set, and the call must still be sent. This follows
  // the check for no requests, because runOne clears the server's list.
  deleted.deletedAt = platform::Date(5.0);
  const auto r = runOne([&](E& e, const O& o) {
    e.syncWeightMeasurementsAndUploadUnsyncedWeightMeasurementsWithLastUpdatedAt(
        std::nullopt, {deleted}, 9,
        successInto<VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse>(o), errorInto(o));
  });
  // The date of 5.0 seconds is written as milliseconds in a string, "5000". Values that are not
  // set leave no key behind, and canonicalJson makes the comparison independent of key order.
  EXPECT_EQ(canonicalJson(R"({"measureGroups":[{"deletedAt":"5000"}]})"), canonicalJson(r.body));
}

// A 204 answer has no body to parse, but must still reach the success callback with a typed
// response object.
TEST_F(EndpointInputTest, NoContentStillGivesAResponse) {
  // Replaces the "{}" fallback that SetUp installed.
  server.setFallback([](const RecordedRequest&) { return Reply::text("", 204); });
  VXNetworkRoute route;
  route.globalRouteId = "4711";

  auto sync = std::make_shared<Outcome>();
  engine->routeSyncWithLastSyncCompletedAt(
      std::nullopt, successInto<VXNRouteSyncSuccessResponse>(sync), errorInto(sync));
  auto trace = std::make_shared<Outcome>();
  engine->routeTraceWithQueuePriorityLow(route, successInto<VXNRouteTraceSuccessResponse>(trace),
                                         errorInto(trace));
  ASSERT_TRUE(waitFor({sync, trace}));

  ASSERT_EQ(1, sync->successes);
  // Outcome keeps the response under a common type; the cast also proves that the right kind was
  // created.
  auto synced = std::dynamic_pointer_cast<VXNRouteSyncSuccessResponse>(sync->success);
  ASSERT_NE(nullptr, synced);
  EXPECT_TRUE(synced->isEmpty);
  // No content leaves the routes unset, which a caller can tell from an empty list.
  EXPECT_FALSE(synced->routes.has_value());

  ASSERT_EQ(1, trace->successes);
  auto traced = std::dynamic_pointer_cast<VXNRouteTraceSuccessResponse>(trace->success);
  ASSERT_NE(nullptr, traced);
  // The answer is empty, so this id can only come from the route that was asked for.
  EXPECT_EQ("4711", traced->globalRouteId.value_or(""));
  EXPECT_FALSE(traced->gpsTraceData.has_value());
}

// Queues the low-priority trace first and expects it to be sent second, so queue order alone
// cannot make the test pass.
TEST_F(EndpointInputTest, RouteTracesAtLowPriorityWaitForOtherRequests) {
  VXNetworkRoute route;
  route.globalRouteId = "9";
  // Holds the queue until both requests are in it. Otherwise the trace could start before there
  // was anything to wait for.
  engine->suspendNetworkRequests();
  auto trace = std::make_shared<Outcome>();
  engine->routeTraceWithQueuePriorityLow(route, successInto<VXNRouteTraceSuccessResponse>(trace),
                                         errorInto(trace));
  auto places = std::make_shared<Outcome>();
  engine->requestIPLocationWithSuccess(successInto<VXNIPLocationSuccessResponse>(places),
                                       errorInto(places));
  engine->resumeNetworkRequests();
  ASSERT_TRUE(waitFor({trace, places}));
  const auto requests = server.requests();
  // Fatal, because both entries are indexed below.
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(at("/locations/approximate"), requests[0].path);
  EXPECT_EQ(at("/routes/9/trace"), requests[1].path);
}

// Takes a search with a single bound through archiving and back, then builds the body from the
// restored copy. A bound that was not set must not come back as a number.
TEST(RouteSearchBodyTest, SavedSearchWithoutBoundsSendsNone) {
  VXNetworkRoutesSearchParameter open;
  open.minDistance = 100;
  const auto data = open.archivedData();
  ASSERT_TRUE(data.has_value());
  const auto back = VXNetworkRoutesSearchParameter::unarchive(*data);
  ASSERT_TRUE(back.has_value());
  const auto body = VXServerRequestSearchRoutes::bodyForParameter(*back);
  EXPECT_EQ(100, body["distanceMin"].integerValue());
  // Looks for the key itself, since a bound sent as 0 or null would not be the same as no bound.
  for (const char* key : {"distanceMax", "elevationGainMin", "elevationGainMax"})
    EXPECT_FALSE(body.contains(key)) << key;
}

}  // namespace
}  // namespace kv::test
