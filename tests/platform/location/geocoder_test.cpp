/*
 * Runs forward and reverse geocoding against a local HTTP server double and compares the queries
 * sent, the placemarks mapped from canned JSON and the error codes reported. Service URL and
 * timeout are static settings of Geocoder, shared by all its instances, so the fixture sets both
 * again before each test. A test starts a request, may look at the busy flag while the request is
 * open, then runs the main run loop until the completion handler has filled an Outcome. The
 * delegate form follows the same path, with a recorder object in place of the Outcome.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_request.h"
#include "platform/location/geocoder.h"
#include "tests/support/server_double.h"

namespace platform {
namespace {

using kv::test::Reply;
using kv::test::ServerDouble;

// The first record has a name, a city and a bounding box. The second has none of the three and so
// exercises the fallbacks: the town becomes the locality, the display name up to its first comma
// becomes the name, and the accuracy is 0.
constexpr const char* kTiergarten = R"([
  {"place_id": 1, "lat": "52.5144", "lon": "13.3501", "name": "Großer Tiergarten",
   "display_name": "Großer Tiergarten, Tiergarten, Mitte, Berlin, 10785, Deutschland",
   "boundingbox": ["52.5075", "52.5213", "13.3352", "13.3763"],
   "address": {"park": "Großer Tiergarten", "suburb": "Tiergarten", "city_district": "Mitte",
               "city": "Berlin", "state": "Berlin", "postcode": "10785",
               "country": "Deutschland", "country_code": "de"}},
  {"place_id": 2, "lat": "53.1", "lon": "8.2", "display_name": "Tiergarten, Oldenburg, Niedersachsen",
   "address": {"town": "Oldenburg", "county": "Landkreis Oldenburg", "state": "Niedersachsen",
               "country_code": "de"}}
])";

// A reverse answer is a single object, not an array. Its address has a village but neither city
// nor town, so the locality has to come from the village.
constexpr const char* kReverseVillage = R"({
  "lat": "47.4210", "lon": "10.9863", "display_name": "Zugspitze, Grainau, Bayern",
  "address": {"village": "Grainau", "county": "Landkreis Garmisch-Partenkirchen",
              "state": "Bayern", "country": "Deutschland", "country_code": "de",
              "road": "Zugspitzstraße", "house_number": "1"}
})";

// What one completion handler received.
struct Outcome {
  // A count and not a flag, so that a handler called twice can be told from one called once.
  int calls = 0;
  std::vector<Placemark> placemarks;
  std::optional<Error> error;

  // The handler captures this, so the Outcome must stay at its address and outlive the request.
  // The tests keep it as a local and wait on it before returning.
  Geocoder::CompletionHandler handler() {
    return [this](const std::vector<Placemark>& p, const std::optional<Error>& e) {
      ++calls;
      placemarks = p;
      error = e;
    };
  }
  // The count is never reset, so an Outcome serves one request; a second wait on it would be
  // satisfied by the first answer.
  bool wait() {
    return RunLoop::main().runUntil([this] { return calls > 0; }, 5.0);
  }
};

class GeocoderTest : public ::testing::Test {
 protected:
  // The base URL gets a trailing slash here, while NoNetworkIsAnErrorNotAHang sets one without it.
  // Both forms must give the same path, which the reverse test checks as "/reverse" with no
  // doubled slash.
  void SetUp() override {
    Geocoder::setServiceBaseURL(server_.baseUrl() + "/");
    Geocoder::setRequestTimeout(5.0);
  }
  // Runs what is still queued on the main run loop while server_ exists, so that it does not spill
  // into the next test. The locals of the test body are already destroyed at this point.
  void TearDown() override { RunLoop::main().runUntilIdle(); }

  ServerDouble server_;
};

TEST_F(GeocoderTest, ForwardGeocodingAsksTheServiceAndMapsPlacemarks) {
  server_.get("/search", Reply::json(kTiergarten));
  auto geocoder = Geocoder::create();
  Outcome outcome;
  geocoder->geocodeAddressString("Tiergarten, Berlin & more", outcome.handler());
  // Holds only because the answer is delivered through the run loop: nothing has run it yet, so
  // the request must still be open here.
  EXPECT_TRUE(geocoder->isGeocoding());
  ASSERT_TRUE(outcome.wait());
  EXPECT_FALSE(geocoder->isGeocoding());

  auto request = server_.lastRequest();
  EXPECT_EQ(request.method, "GET");
  // The "&" has to be percent-encoded in the URL. Sent raw, it would end the parameter, and q
  // would arrive as "Tiergarten, Berlin " only.
  EXPECT_EQ(request.queryValue("q"), "Tiergarten, Berlin & more");
  EXPECT_EQ(request.queryValue("format"), "jsonv2");
  EXPECT_EQ(request.queryValue("addressdetails"), "1");

  ASSERT_FALSE(outcome.error);
  ASSERT_EQ(outcome.placemarks.size(), 2u);
  const Placemark& berlin = outcome.placemarks[0];
  ASSERT_TRUE(berlin.location);
  EXPECT_DOUBLE_EQ(berlin.location->coordinate.latitude, 52.5144);
  EXPECT_DOUBLE_EQ(berlin.location->coordinate.longitude, 13.3501);
  // The box spans 0.0138 degrees of latitude (about 1.5 km) and 0.0411 of longitude (about 2.8 km
  // at this latitude). Half the diagonal is thus near 1.6 km, well above the bound.
  EXPECT_GT(berlin.location->horizontalAccuracy, 1000);  // half the park's diagonal
  EXPECT_EQ(berlin.name, "Großer Tiergarten");
  EXPECT_EQ(berlin.locality, "Berlin");
  // The address gives both a suburb and a city_district; the suburb wins over "Mitte".
  EXPECT_EQ(berlin.subLocality, "Tiergarten");
  EXPECT_EQ(berlin.administrativeArea, "Berlin");
  EXPECT_EQ(berlin.postalCode, "10785");
  // The service sends "de"; the placemark carries the code in upper case.
  EXPECT_EQ(berlin.countryCode, "DE");

  const Placemark& town = outcome.placemarks[1];
  EXPECT_EQ(town.locality, "Oldenburg");  // a town stands in for the city
  EXPECT_EQ(town.subAdministrativeArea, "Landkreis Oldenburg");
  EXPECT_EQ(town.name, "Tiergarten");  // from the display name
  // Without a bounding box there is no extent to derive an accuracy from, so it stays 0.
  EXPECT_EQ(town.location->horizontalAccuracy, 0);
}

TEST_F(GeocoderTest, ReverseGeocodingGivesOnePlacemark) {
  server_.get("/reverse", Reply::json(kReverseVillage));
  auto geocoder = Geocoder::create();
  Outcome outcome;
  geocoder->reverseGeocodeLocation(Location(47.421, 10.9863), outcome.handler());
  ASSERT_TRUE(outcome.wait());
  auto request = server_.lastRequest();
  EXPECT_EQ(request.path, "/reverse");
  // Coordinates go out with seven fixed decimals, so 47.421 is padded with zeros.
  EXPECT_EQ(request.queryValue("lat"), "47.4210000");
  EXPECT_EQ(request.queryValue("lon"), "10.9863000");
  ASSERT_FALSE(outcome.error);
  ASSERT_EQ(outcome.placemarks.size(), 1u);
  const Placemark& p = outcome.placemarks[0];
  EXPECT_EQ(p.locality, "Grainau");
  EXPECT_EQ(p.subAdministrativeArea, "Landkreis Garmisch-Partenkirchen");
  EXPECT_EQ(p.administrativeArea, "Bayern");
  EXPECT_EQ(p.countryCode, "DE");
  EXPECT_EQ(p.thoroughfare, "Zugspitzstraße");
  EXPECT_EQ(p.subThoroughfare, "1");
}

TEST_F(GeocoderTest, FailuresReportThePhonesCodes) {
  // Each row is one reply and the code it must turn into. An answer that is well formed but holds
  // no match counts as no result; a failed transfer or an unreadable or misshapen body counts as a
  // network error.
  struct Case {
    const char* name;
    Reply reply;
    bool reverse;
    int code;
  } cases[] = {
      {"empty search", Reply::json("[]"), false, kCLErrorGeocodeFoundNoResult},
      {"reverse miss", Reply::json(R"({"error":"Unable to geocode"})"), true,
       kCLErrorGeocodeFoundNoResult},
      {"server error", Reply::text("overloaded", 503), false, kCLErrorNetwork},
      {"malformed JSON", Reply::json(R"([{"lat": "52.5", )"), false, kCLErrorNetwork},
      {"not JSON at all", Reply::text("<html>rate limited</html>"), true, kCLErrorNetwork},
      {"wrong shape", Reply::json("42"), false, kCLErrorNetwork},
      {"dropped connection", Reply::json(kTiergarten).dropConnection(), false, kCLErrorNetwork},
  };
  for (auto& c : cases) {
    server_.clearRoutes();
    // The wildcard answers both /search and /reverse, so a row needs only its reply. The routes
    // are cleared first to keep the previous row's reply from answering.
    server_.on("GET", "/*", c.reply);
    auto geocoder = Geocoder::create();
    Outcome outcome;
    if (c.reverse)
      geocoder->reverseGeocodeLocation(Location(1, 2), outcome.handler());
    else
      geocoder->geocodeAddressString("somewhere", outcome.handler());
    ASSERT_TRUE(outcome.wait()) << c.name;
    ASSERT_TRUE(outcome.error) << c.name;
    EXPECT_EQ(outcome.error->domain, kCLErrorDomain) << c.name;
    EXPECT_EQ(outcome.error->code, c.code) << c.name;
    EXPECT_TRUE(outcome.placemarks.empty()) << c.name;
  }
  // The HTTP status travels as the cause.
  server_.clearRoutes();
  server_.get("/search", Reply::text("", 500));
  Outcome outcome;
  auto geocoder = Geocoder::create();
  geocoder->geocodeAddressString("x", outcome.handler());
  ASSERT_TRUE(outcome.wait());
  // The outer error keeps its general network code; the cause hangs below it, and the status must
  // also show in the outer description.
  ASSERT_TRUE(outcome.error->underlying);
  EXPECT_NE(outcome.error->localizedDescription().find("HTTP 500"), std::string::npos);
}

// Blank text and a latitude of 123, outside -90 to 90, are settled without asking the service, yet
// still report through the handler. The request count is read before the base URL is changed, so
// it covers just these two calls.
TEST_F(GeocoderTest, InputThatNeedsNoRequest) {
  auto geocoder = Geocoder::create();
  Outcome blank, nowhere;
  geocoder->geocodeAddressString("  ", blank.handler());
  ASSERT_TRUE(blank.wait());
  EXPECT_EQ(blank.error->code, kCLErrorGeocodeFoundNoResult);
  geocoder->reverseGeocodeLocation(Location(123, 0), nowhere.handler());
  ASSERT_TRUE(nowhere.wait());
  EXPECT_EQ(nowhere.error->code, kCLErrorGeocodeFoundNoResult);
  EXPECT_EQ(server_.requestCount(), 0u);

  Geocoder::setServiceBaseURL("not a url");
  Outcome badBase;
  geocoder->geocodeAddressString("Berlin", badBase.handler());
  ASSERT_TRUE(badBase.wait());
  EXPECT_EQ(badBase.error->code, kCLErrorNetwork);
}

TEST_F(GeocoderTest, CancelReportsCancelledOnceAndBusyGeocoderRefuses) {
  // The delay keeps the first request open long enough for the second call to find the geocoder
  // busy.
  server_.get("/search", Reply::json(kTiergarten).delay(0.5));
  auto geocoder = Geocoder::create();
  Outcome first, second;
  geocoder->geocodeAddressString("Berlin", first.handler());
  geocoder->geocodeAddressString("Hamburg", second.handler());
  ASSERT_TRUE(second.wait());
  EXPECT_EQ(second.error->code, kCLErrorNetwork);  // one request at a time
  EXPECT_TRUE(geocoder->isGeocoding());

  // Cancelling only after the server has seen the request makes this a cancel in flight, not one
  // of a request that was never sent.
  ASSERT_TRUE(server_.waitForRequests(1));
  geocoder->cancelGeocode();
  EXPECT_FALSE(geocoder->isGeocoding());
  ASSERT_TRUE(first.wait());
  EXPECT_EQ(first.error->code, kCLErrorGeocodeCanceled);

  // The geocoder is free again; the late answer of the cancelled request is not delivered.
  Outcome third;
  // Registering the path again replaces the delayed reply, so the third request is answered
  // without the wait.
  server_.get("/search", Reply::json(kTiergarten));
  geocoder->geocodeAddressString("Berlin", third.handler());
  ASSERT_TRUE(third.wait());
  EXPECT_FALSE(third.error);
  EXPECT_EQ(first.calls, 1);
}

TEST_F(GeocoderTest, NoNetworkIsAnErrorNotAHang) {
  std::string closedBase;
  {
    // The double picks a port and gives it up at the end of the scope, which leaves an address
    // where nothing listens and a connection is refused.
    ServerDouble gone;
    closedBase = gone.baseUrl();
  }
  Geocoder::setServiceBaseURL(closedBase);
  auto geocoder = Geocoder::create();
  Outcome refused;
  geocoder->geocodeAddressString("Berlin", refused.handler());
  ASSERT_TRUE(refused.wait());
  EXPECT_EQ(refused.error->code, kCLErrorNetwork);
  ASSERT_TRUE(refused.error->underlying);
  EXPECT_EQ(refused.error->underlying->code, url_error::kCannotConnectToHost);

  // A service that never answers runs into the timeout.
  Geocoder::setServiceBaseURL(server_.baseUrl());
  // The timeout of 0.2 s lies well below the reply's delay of 1 s, so the timeout must fire first.
  // SetUp puts 5 s back for the next test.
  Geocoder::setRequestTimeout(0.2);
  server_.get("/search", Reply::json("[]").delay(1.0));
  Outcome silent;
  geocoder->geocodeAddressString("Berlin", silent.handler());
  ASSERT_TRUE(silent.wait());
  EXPECT_EQ(silent.error->code, kCLErrorNetwork);
  EXPECT_EQ(silent.error->underlying->code, url_error::kTimedOut);
}

// Keeps every callback instead of the last one, so the test can also show that no further callback
// came.
struct ReverseRecorder : ReverseGeocoderDelegate {
  std::vector<Placemark> found;
  std::vector<Error> failed;
  void reverseGeocoderDidFindPlacemark(ReverseGeocoder&, const Placemark& p) override {
    found.push_back(p);
  }
  void reverseGeocoderDidFailWithError(ReverseGeocoder&, const Error& e) override {
    failed.push_back(e);
  }
};

TEST_F(GeocoderTest, DelegateFormOfReverseGeocoding) {
  server_.get("/reverse", Reply::json(kReverseVillage));
  auto delegate = std::make_shared<ReverseRecorder>();
  auto reverse = ReverseGeocoder::initWithCoordinate({47.421, 10.9863});
  reverse->setDelegate(delegate);
  reverse->start();
  EXPECT_TRUE(reverse->isQuerying());
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate->found.empty(); }, 5.0));
  EXPECT_EQ(delegate->found[0].locality, "Grainau");
  EXPECT_FALSE(reverse->isQuerying());

  server_.get("/reverse", Reply::json(R"({"error":"Unable to geocode"})"));
  // The same object is started a second time: a finished query, successful or failed, leaves it
  // ready for another.
  reverse->start();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate->failed.empty(); }, 5.0));
  EXPECT_EQ(delegate->failed[0].code, kCLErrorGeocodeFoundNoResult);

  // After cancel the delegate hears nothing.
  reverse->start();
  // The run loop gets no turn between start and cancel, so no answer can have been delivered
  // before the cancel. The sizes checked below are those left by the first two queries.
  reverse->cancel();
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(delegate->found.size(), 1u);
  EXPECT_EQ(delegate->failed.size(), 1u);
}

}  // namespace
}  // namespace platform
