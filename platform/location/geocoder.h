#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/location/location.h"

namespace platform {

class URLConnection;

// A geocoding answer. Empty strings for parts the service did not name.
struct Placemark {
  std::optional<Location> location;
  std::string name;
  std::string thoroughfare;           // street
  std::string subThoroughfare;        // house number
  std::string locality;               // city, town or village
  std::string subLocality;            // district
  std::string administrativeArea;     // state or province
  std::string subAdministrativeArea;  // county
  std::string postalCode;
  std::string country;
  std::string countryCode;  // ISO 3166-1 alpha-2, upper case ("DE")
};

// Forward and reverse geocoding through a Nominatim-compatible HTTP service
// (GET <base>/search?q=... and <base>/reverse?lat=...&lon=..., JSON answers).
// One request at a time per geocoder; the handler runs once on the main queue
// with the placemarks or an error in kCLErrorDomain:
//   kCLErrorGeocodeFoundNoResult  nothing found (also an empty address)
//   kCLErrorNetwork               no answer, an HTTP failure or an unreadable
//                                 answer (the cause as underlying error), or
//                                 a request while another one runs
//   kCLErrorGeocodeCanceled       cancelGeocode() ended the request
// Requests time out after requestTimeout() seconds, so no network never hangs.
class Geocoder : public Object {
 public:
  using CompletionHandler =
      std::function<void(const std::vector<Placemark>& placemarks, const std::optional<Error>&)>;

  static std::shared_ptr<Geocoder> create();
  ~Geocoder() override;

  void geocodeAddressString(const std::string& address, CompletionHandler completionHandler);
  void reverseGeocodeLocation(const Location& location, CompletionHandler completionHandler);
  void cancelGeocode();
  bool isGeocoding() const { return running_ != nullptr; }

  // Service base address for every geocoder ("https://nominatim.openstreetmap.org"
  // by default); tests point it at a loopback server.
  static void setServiceBaseURL(std::string baseURL);
  static std::string serviceBaseURL();
  static void setRequestTimeout(double seconds);
  static double requestTimeout();

  Geocoder(const Geocoder&) = delete;
  Geocoder& operator=(const Geocoder&) = delete;

 private:
  struct Request;
  Geocoder() = default;
  void start(const std::string& pathAndQuery, bool reverse, CompletionHandler handler);
  void finish(const std::shared_ptr<Request>& request,
              std::vector<Placemark> placemarks,
              std::optional<Error> error);

  std::shared_ptr<Request> running_;
};

// Parses a Nominatim answer: a search's array of places or a reverse lookup's
// single place ({"error": ...} means nothing found). Exposed for tests.
Result<std::vector<Placemark>> parseNominatimPlacemarks(const std::string& json);

class ReverseGeocoder;

// MapKit's older delegate form of reverse geocoding, as the weather module uses it.
class ReverseGeocoderDelegate {
 public:
  virtual ~ReverseGeocoderDelegate() = default;
  virtual void reverseGeocoderDidFindPlacemark(ReverseGeocoder& geocoder,
                                               const Placemark& placemark) {}
  virtual void reverseGeocoderDidFailWithError(ReverseGeocoder& geocoder, const Error& error) {}
};

class ReverseGeocoder : public Object {
 public:
  static std::shared_ptr<ReverseGeocoder> initWithCoordinate(Coordinate2D coordinate);

  void setDelegate(std::weak_ptr<ReverseGeocoderDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  Coordinate2D coordinate() const { return coordinate_; }
  // The delegate hears the first placemark or the failure on the main queue;
  // nothing after cancel().
  void start();
  void cancel();
  bool isQuerying() const;

 private:
  explicit ReverseGeocoder(Coordinate2D coordinate) : coordinate_(coordinate) {}
  Coordinate2D coordinate_;
  std::weak_ptr<ReverseGeocoderDelegate> delegate_;
  std::shared_ptr<Geocoder> geocoder_;
};

}  // namespace platform
