/*
 * Looks up places for an address or a coordinate over HTTP and hands back placemarks or an error.
 * Both public lookups build a path and query and go through start(), which sends the request and
 * gathers the answer in a shared Request; parseNominatimPlacemarks then turns the JSON into
 * placemarks and finish() delivers them. running_ marks the one request whose outcome still
 * counts: finish() and cancelGeocode() both clear it, so whichever comes first settles the
 * request. The base address and timeout are process-wide, guarded by a mutex and read when a
 * request starts. ReverseGeocoder wraps a fresh Geocoder for each query and passes the outcome to
 * a delegate.
 */
#include "platform/location/geocoder.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/json.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_connection.h"
#include "platform/location/region.h"

namespace platform {
namespace {

// Guards both settings below. The getters return copies under the lock, so no caller holds a
// reference into a string that another thread may replace.
std::mutex g_configMutex;
std::string g_baseURL = "https://nominatim.openstreetmap.org";
double g_timeout = 15.0;

// Enough places for a search box; the app uses the first.
constexpr int kSearchLimit = 5;

Error geocodeError(int code, std::string text) {
  return Error(kCLErrorDomain, code, std::move(text));
}

Error networkError(std::string text, std::optional<Error> cause = std::nullopt) {
  Error e = geocodeError(kCLErrorNetwork, std::move(text));
  if (cause)
    e.withUnderlying(*cause);
  return e;
}

// The order of the keys is their priority: the first one holding a non-empty string wins, and
// values of another type are passed over. An empty result means that none of them was there.
std::string firstOf(const Value& address, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const Value& v = address[key];
    if (v.isString() && !v.asString().empty())
      return v.asString();
  }
  return {};
}

// Accepts a coordinate sent as a string ("52.5") or as a number. A string must be a number to its
// last character, so "52.5N" and "" give nullopt rather than a partial value; booleans are refused
// explicitly.
std::optional<double> coordinatePart(const Value& v) {
  if (v.isString()) {
    const std::string& s = v.asString();
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size())
      return std::nullopt;
    return d;
  }
  if (v.isNumber() && !v.isBool())
    return v.doubleValue();
  return std::nullopt;
}

// Half the diagonal of the place's bounding box ([south, north, west, east]) as
// the location's accuracy; 0 when there is none.
double accuracyFromBoundingBox(const Value& box, double latitude) {
  // Anything but four readable edges counts as no box, so a damaged box costs the accuracy but not
  // the place.
  if (!box.isArray() || box.count() != 4)
    return 0;
  std::optional<double> edges[4];
  for (size_t i = 0; i < 4; ++i)
    if (!(edges[i] = coordinatePart(box[i])))
      return 0;
  // The edges are differences in degrees, turned into metres at the place's latitude because a
  // degree of longitude shrinks towards the poles. A box 300 m by 400 m has a diagonal of 500 m
  // and gives an accuracy of 250 m.
  double north = std::fabs(*edges[1] - *edges[0]) * metersPerDegreeLatitude(latitude);
  double east = std::fabs(*edges[3] - *edges[2]) * metersPerDegreeLongitude(latitude);
  return std::hypot(north, east) / 2;
}

std::optional<Placemark> placemarkFrom(const Value& place) {
  if (!place.isDictionary())
    return std::nullopt;
  auto lat = coordinatePart(place["lat"]);
  auto lon = coordinatePart(place["lon"]);
  Placemark p;
  // A missing or invalid position leaves location empty but keeps the rest of the placemark, which
  // may still name the place. The altitude is passed as 0 with a vertical accuracy of -1, since
  // the answer carries no height.
  if (lat && lon && coordinate2DIsValid({*lat, *lon})) {
    Location l({*lat, *lon}, 0, accuracyFromBoundingBox(place["boundingbox"], *lat), -1,
               Date::now());
    p.location = l;
  }
  const Value& a = place["address"];
  p.thoroughfare = firstOf(a, {"road", "pedestrian", "footway", "path", "cycleway"});
  p.subThoroughfare = firstOf(a, {"house_number"});
  // Settlements come under different keys depending on their size; the larger kind is tried first,
  // so an address with both "city" and "village" yields the city.
  p.locality = firstOf(a, {"city", "town", "village", "hamlet", "municipality"});
  p.subLocality = firstOf(a, {"suburb", "city_district", "borough", "quarter", "neighbourhood"});
  p.subAdministrativeArea = firstOf(a, {"county", "state_district"});
  p.administrativeArea = firstOf(a, {"state", "province", "region"});
  p.postalCode = firstOf(a, {"postcode"});
  p.country = firstOf(a, {"country"});
  // The code is turned to upper case, "de" becoming "DE", as Placemark promises. The cast to
  // unsigned char is needed because toupper is undefined for negative char values.
  for (char c : firstOf(a, {"country_code"}))
    p.countryCode += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  p.name = firstOf(place, {"name"});
  // Without a name of its own the place takes the first part of its display name: "Main Street,
  // Springfield" gives "Main Street". With no comma, find returns npos and substr keeps the whole
  // text.
  if (p.name.empty()) {
    std::string display = firstOf(place, {"display_name"});
    p.name = display.substr(0, display.find(','));
  }
  // An entry with no position, name, locality or country code tells the caller nothing, so it
  // counts as no result. The parser then skips it instead of returning an empty placemark.
  if (!p.location && p.name.empty() && p.locality.empty() && p.countryCode.empty())
    return std::nullopt;
  return p;
}

// Fixed notation keeps small values out of exponent form: 0.00001 becomes "0.0000100", not
// "1e-05". Seven decimals are about a centimetre on the ground, and a valid coordinate needs at
// most 12 characters of the buffer.
std::string formatCoordinate(double degrees) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7f", degrees);
  return buffer;
}

}  // namespace

Result<std::vector<Placemark>> parseNominatimPlacemarks(const std::string& json) {
  auto parsed = JSONSerialization::JSONObjectWithData(json);
  if (!parsed)
    return networkError("The geocoding service sent an unreadable answer", parsed.error());
  std::vector<Placemark> placemarks;
  if (parsed->isArray()) {
    for (const Value& place : parsed->asArray())
      if (auto p = placemarkFrom(place))
        placemarks.push_back(std::move(*p));
  } else if (parsed->isDictionary()) {
    // An answer with "error" is readable but found nothing. It leaves the list empty and succeeds;
    // start() turns the empty list into kCLErrorGeocodeFoundNoResult, whereas unreadable JSON
    // becomes a network error.
    if (!parsed->contains("error"))
      if (auto p = placemarkFrom(*parsed))
        placemarks.push_back(std::move(*p));
  } else {
    return networkError("The geocoding service sent an unexpected answer");
  }
  return placemarks;
}

// State of one lookup, shared by the connection's handlers and the geocoder. It outlives running_,
// so a late callback still has a valid object to compare and a cancelled request can still reach
// its handler. status stays 0 until a response arrives.
struct Geocoder::Request {
  CompletionHandler handler;
  std::shared_ptr<URLConnection> connection;
  int status = 0;
  Data body;
};

std::shared_ptr<Geocoder> Geocoder::create() {
  return std::shared_ptr<Geocoder>(new Geocoder());
}

Geocoder::~Geocoder() {
  if (running_ && running_->connection)
    running_->connection->cancel();
}

void Geocoder::setServiceBaseURL(std::string baseURL) {
  std::lock_guard lock(g_configMutex);
  // The paths added in start() begin with a slash, so trailing slashes are removed here to keep
  // the joined address from doubling them.
  while (!baseURL.empty() && baseURL.back() == '/')
    baseURL.pop_back();
  g_baseURL = std::move(baseURL);
}

std::string Geocoder::serviceBaseURL() {
  std::lock_guard lock(g_configMutex);
  return g_baseURL;
}

void Geocoder::setRequestTimeout(double seconds) {
  std::lock_guard lock(g_configMutex);
  // Zero, negative and NaN values fall back to the default, because NaN fails the comparison too.
  g_timeout = seconds > 0 ? seconds : 15.0;
}

double Geocoder::requestTimeout() {
  std::lock_guard lock(g_configMutex);
  return g_timeout;
}

void Geocoder::geocodeAddressString(const std::string& address,
                                    CompletionHandler completionHandler) {
  std::string query = address;
  // Used only to detect a blank address: when all characters are white space, find_first_not_of
  // gives npos and erase empties the string. The address goes to the service as the caller wrote
  // it.
  query.erase(0, query.find_first_not_of(" \t\r\n"));
  if (query.empty()) {
    auto request = std::make_shared<Request>();
    request->handler = std::move(completionHandler);
    // Even an immediate failure is queued, so the handler does not run inside this call and the
    // caller can finish its own set-up first.
    DispatchQueue::main()->async([request] {
      request->handler({}, geocodeError(kCLErrorGeocodeFoundNoResult, "No address to look up"));
    });
    return;
  }
  // Only the encoded query text of this URL is used.
  auto url = URL::parse("http://query/")
                 .value()
                 .appendingQueryItems({{"q", address},
                                       {"format", "jsonv2"},
                                       {"addressdetails", "1"},
                                       {"limit", std::to_string(kSearchLimit)}});
  start("/search?" + url.query().value_or(""), false, std::move(completionHandler));
}

void Geocoder::reverseGeocodeLocation(const Location& location,
                                      CompletionHandler completionHandler) {
  if (!coordinate2DIsValid(location.coordinate)) {
    auto request = std::make_shared<Request>();
    request->handler = std::move(completionHandler);
    DispatchQueue::main()->async([request] {
      request->handler({}, geocodeError(kCLErrorGeocodeFoundNoResult, "Invalid coordinate"));
    });
    return;
  }
  start("/reverse?lat=" + formatCoordinate(location.coordinate.latitude) + "&lon=" +
            formatCoordinate(location.coordinate.longitude) + "&format=jsonv2&addressdetails=1",
        true, std::move(completionHandler));
}

// Common path of both lookups. reverse selects the wording of the empty result and limits a
// successful answer to one placemark.
void Geocoder::start(const std::string& pathAndQuery, bool reverse, CompletionHandler handler) {
  auto request = std::make_shared<Request>();
  request->handler = std::move(handler);
  // For failures before a connection exists. These never touch running_, so a refused second
  // request leaves the first one undisturbed.
  auto fail = [request](Error error) {
    DispatchQueue::main()->async([request, error] { request->handler({}, error); });
  };
  if (running_) {
    fail(networkError("A geocoding request is already running"));
    return;
  }
  auto url = URL::parse(serviceBaseURL() + pathAndQuery);
  // The base address is configurable, so the joined URL is checked here: one that does not parse
  // or has another scheme ends as an error through the handler.
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) {
    fail(networkError("The geocoding service address is not valid: " + serviceBaseURL()));
    return;
  }
  URLRequest http(*url, URLRequestCachePolicy::ReloadIgnoringLocalCacheData, requestTimeout());
  http.setValue("application/json", "Accept");
  http.setValue("Kestravon/1.0", "User-Agent");
  http.httpShouldHandleCookies = false;

  // The geocoder stays alive while its request runs, as the phone's does.
  auto self = sharedAs<Geocoder>();
  // Set before the connection is created, because finish() ignores a request that is not the
  // running one.
  running_ = request;
  URLConnection::Handlers handlers;
  handlers.onResponse = [request](URLConnection&, const HTTPURLResponse& response) {
    request->status = response.statusCode;
  };
  // A body may come in several pieces; they are appended in order and parsed only once the
  // connection has finished.
  handlers.onData = [request](URLConnection&, const Data& data) {
    request->body.insert(request->body.end(), data.begin(), data.end());
  };
  handlers.onFinish = [self, request, reverse](URLConnection&) {
    // Any status but 200 fails without looking at the body. The status is also wrapped as an
    // underlying URL error, so callers can tell a server failure from an unreachable server.
    if (request->status != 200) {
      Error cause(url_error::kDomain, url_error::kBadServerResponse,
                  "HTTP status " + std::to_string(request->status));
      self->finish(request, {},
                   networkError("The geocoding service failed (HTTP " +
                                    std::to_string(request->status) + ")",
                                cause));
      return;
    }
    auto placemarks =
        parseNominatimPlacemarks(std::string(request->body.begin(), request->body.end()));
    if (!placemarks) {
      self->finish(request, {}, placemarks.error());
    } else if (placemarks->empty()) {
      self->finish(
          request, {},
          geocodeError(kCLErrorGeocodeFoundNoResult, reverse ? "No place found at this location"
                                                             : "No place found for this address"));
    } else {
      if (reverse)
        placemarks->resize(1);
      self->finish(request, std::move(*placemarks), std::nullopt);
    }
  };
  handlers.onFailure = [self, request](URLConnection&, const Error& error) {
    self->finish(
        request, {},
        networkError("The geocoding service could not be reached: " + error.localizedDescription(),
                     error));
  };
  request->connection = URLConnection::create(std::move(http), std::move(handlers));
}

// The comparison drops outcomes of a request that was cancelled, even if a newer one is now
// running. running_ is cleared before the handler is called, so the handler may start the next
// lookup on this same geocoder. Resetting the connection breaks the cycle in which the request
// owns the connection while the connection's handlers hold the request.
void Geocoder::finish(const std::shared_ptr<Request>& request,
                      std::vector<Placemark> placemarks,
                      std::optional<Error> error) {
  if (request != running_)
    return;  // cancelled; the handler has heard about it
  running_.reset();
  request->connection.reset();
  request->handler(placemarks, error);
}

void Geocoder::cancelGeocode() {
  // Moving running_ out leaves it null, so finish() ignores whatever still arrives and a new
  // lookup may start at once. The handler hears of the cancellation later, from the main queue,
  // not from within this call.
  auto request = std::move(running_);
  if (!request)
    return;
  if (request->connection)
    request->connection->cancel();
  request->connection.reset();
  DispatchQueue::main()->async([request] {
    request->handler({},
                     geocodeError(kCLErrorGeocodeCanceled, "The geocoding request was cancelled"));
  });
}

std::shared_ptr<ReverseGeocoder> ReverseGeocoder::initWithCoordinate(Coordinate2D coordinate) {
  return std::shared_ptr<ReverseGeocoder>(new ReverseGeocoder(coordinate));
}

void ReverseGeocoder::start() {
  if (isQuerying())
    return;
  // A new Geocoder for each query; its presence in geocoder_ is what isQuerying() reports.
  geocoder_ = Geocoder::create();
  // The handler holds only a weak reference, so a pending query does not keep this object alive;
  // if it is gone when the answer comes, the answer is dropped.
  std::weak_ptr<ReverseGeocoder> weak = sharedAs<ReverseGeocoder>();
  Location at(coordinate_.latitude, coordinate_.longitude);
  geocoder_->reverseGeocodeLocation(
      at, [weak](const std::vector<Placemark>& placemarks, const std::optional<Error>& error) {
        auto self = weak.lock();
        if (!self || !self->geocoder_)
          return;
        // Cleared before the delegate is told, so isQuerying() is already false and the delegate
        // may call start() again from its callback. Without an error, start() in Geocoder delivers
        // at least one placemark, which is what makes front() valid.
        self->geocoder_.reset();
        auto delegate = self->delegate_.lock();
        if (!delegate)
          return;
        if (error)
          delegate->reverseGeocoderDidFailWithError(*self, *error);
        else
          delegate->reverseGeocoderDidFindPlacemark(*self, placemarks.front());
      });
}

void ReverseGeocoder::cancel() {
  // geocoder_ is emptied before the cancellation goes out, so isQuerying() turns false at once. A
  // handler that then finds geocoder_ empty returns without telling the delegate.
  auto geocoder = std::move(geocoder_);
  if (geocoder)
    geocoder->cancelGeocode();
}

bool ReverseGeocoder::isQuerying() const {
  return geocoder_ != nullptr;
}

}  // namespace platform
