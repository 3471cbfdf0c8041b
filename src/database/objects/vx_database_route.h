#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/location/location.h"
#include "src/database/core/vx_database_object.h"
#include "src/database/traces/vx_database_trace.h"

class VXDatabaseRouteInfo;

// A route from the server that a user bookmarked, owns or used, with its detailed track as a
// route trace file named after the route's own objectId.
class VXDatabaseRoute : public VXDatabaseObjectClass<VXDatabaseRoute> {
 public:
  static constexpr const char* kClassName = "VXDatabaseRoute";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;

  // A new stored route with the values of a transient one (not its user, not its trace file);
  // not saved. nullptr when the model is not set up.
  static Ptr createObjectFromTransientObject(const VXDatabaseRoute& route);

  // The server's identifier, text as the server sends it.
  std::string globalRouteId() const { return stringValue("globalRouteId"); }
  void setGlobalRouteId(const std::string& v) { setText("globalRouteId", v); }
  // The objectId of the user the route belongs to (set through the user's addRoute).
  std::string userObjectId() const { return stringValue("userObjectId"); }
  std::optional<platform::Date> updatedAt() const { return date("updatedAt"); }
  void setUpdatedAt(std::optional<platform::Date> d) { setDate("updatedAt", d); }
  std::optional<platform::Date> traceChangedAt() const { return date("traceChangedAt"); }
  void setTraceChangedAt(std::optional<platform::Date> d) { setDate("traceChangedAt", d); }
  std::optional<platform::Date> createdAt() const { return date("createdAt"); }
  void setCreatedAt(std::optional<platform::Date> d) { setDate("createdAt", d); }
  std::optional<platform::Date> bookmarkedAt() const { return date("bookmarkedAt"); }
  void setBookmarkedAt(std::optional<platform::Date> d) { setDate("bookmarkedAt", d); }
  std::optional<platform::Date> ownedAt() const { return date("ownedAt"); }
  void setOwnedAt(std::optional<platform::Date> d) { setDate("ownedAt", d); }
  std::optional<platform::Date> usedAt() const { return date("usedAt"); }
  void setUsedAt(std::optional<platform::Date> d) { setDate("usedAt", d); }
  bool isBookmarked() const { return bookmarkedAt().has_value(); }
  bool isOwned() const { return ownedAt().has_value(); }
  bool isUsed() const { return usedAt().has_value(); }

  std::int64_t createrUserId() const { return int64Value("createrUserId"); }
  void setCreaterUserId(std::int64_t v) { setValue("createrUserId", platform::Value(v)); }
  bool isRoutePrivate() const { return boolValue("routePrivate"); }
  void setRoutePrivate(bool v) { setValue("routePrivate", platform::Value(v)); }
  bool isSearchResult() const { return boolValue("searchResult"); }
  void setSearchResult(bool v) { setValue("searchResult", platform::Value(v)); }
  std::int32_t minElevation() const { return int32Value("minElevation"); }
  void setMinElevation(std::int32_t v) { setValue("minElevation", platform::Value(v)); }
  std::int32_t maxElevation() const { return int32Value("maxElevation"); }
  void setMaxElevation(std::int32_t v) { setValue("maxElevation", platform::Value(v)); }
  std::int64_t sportType() const { return int32Value("sportType"); }
  void setSportType(std::int64_t v) {
    setValue("sportType", platform::Value(static_cast<std::int32_t>(v)));
  }
  std::int32_t distance() const { return int32Value("distance"); }
  void setDistance(std::int32_t v) { setValue("distance", platform::Value(v)); }
  std::int32_t elevationGain() const { return int32Value("elevationGain"); }
  void setElevationGain(std::int32_t v) { setValue("elevationGain", platform::Value(v)); }
  std::int32_t elevationLoss() const { return int32Value("elevationLoss"); }
  void setElevationLoss(std::int32_t v) { setValue("elevationLoss", platform::Value(v)); }
  platform::Coordinate2D startLocation() const;
  void setStartLocation(const platform::Coordinate2D& c);
  platform::Coordinate2D endLocation() const;
  void setEndLocation(const platform::Coordinate2D& c);
  // Number objects: nullopt when unset.
  std::optional<double> communityRating() const { return number("communityRating"); }
  void setCommunityRating(std::optional<double> v) { setNumber("communityRating", v); }
  std::optional<double> ownRating() const { return number("ownRating"); }
  void setOwnRating(std::optional<double> v) { setNumber("ownRating", v); }
  std::optional<std::int64_t> ratingsCount() const;
  void setRatingsCount(std::optional<std::int64_t> v);
  std::string name() const { return stringValue("name"); }
  void setName(const std::string& v) { setText("name", v); }
  std::string notes() const { return stringValue("notes"); }
  void setNotes(const std::string& v) { setText("notes", v); }
  // The track as encoded-polyline text.
  std::string encodedTrace() const { return stringValue("encodedTrace"); }
  void setEncodedTrace(const std::string& v) { setText("encodedTrace", v); }
  // The tag keys as the server gives them.
  platform::Array tagKeys() const;
  void setTagKeys(const platform::Array& keys);

  // Wrapper state: the static map picture must be drawn again.
  bool shouldReloadStaticMap() const { return shouldReloadStaticMap_; }
  void setShouldReloadStaticMap(bool v) { shouldReloadStaticMap_ = v; }

  // The session links that point to this route.
  std::vector<std::shared_ptr<VXDatabaseRouteInfo>> routeInfos() const;

  // A new holder over the trace file on every call; nullptr while no path is stored.
  std::shared_ptr<VXDatabaseRouteLocationTrace> routeTrace() const;
  std::string routeLocationTraceFilePath() const {
    return stringValue("routeLocationTraceFilePath");
  }
  std::uint64_t routeLocationTraceCount() const;
  // Writes the file, then stores path and count (not saved); on failure both stay as they were.
  platform::Status addRouteLocationTraceData(const platform::Data& data,
                                             std::uint64_t traceObjectCount);
  // nullopt without a path or a readable file.
  std::optional<platform::Data> routeLocationTraceData() const;
  // nullopt without bytes or when they are damaged.
  std::optional<std::vector<std::shared_ptr<VXTraceRouteLocation>>>
  locationsByReadingRouteLocationTraceFromDisk() const;
  // Removes the file and clears path and count (not saved).
  void deleteAllTraceFiles();
  platform::Status deleteObject() override;

  // The mapped values plus the two ends.
  Ptr transientCopy() const;

 private:
  void setText(std::string_view key, const std::string& v) {
    setValue(key, v.empty() ? platform::Value() : platform::Value(v));
  }
  std::optional<platform::Date> date(std::string_view key) const;
  void setDate(std::string_view key, std::optional<platform::Date> d);
  std::optional<double> number(std::string_view key) const;
  void setNumber(std::string_view key, std::optional<double> v);
  platform::Coordinate2D coordinate(const char* latitude, const char* longitude) const;
  void setCoordinate(const char* latitude, const char* longitude, const platform::Coordinate2D& c);

  bool shouldReloadStaticMap_ = false;
};

// The route one session followed.
class VXDatabaseRouteInfo : public VXDatabaseObjectClass<VXDatabaseRouteInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseRouteInfo";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;

  std::string sessionObjectId() const { return stringValue("sessionObjectId"); }
  void setSessionObjectId(const std::string& id) {
    setValue("sessionObjectId", platform::Value(id));
  }
  // The server's route identifier; it may name a route that is not stored here.
  std::string globalRouteId() const { return stringValue("globalRouteId"); }
  // Writes only the attribute.
  void setGlobalRouteId(const std::string& id) {
    setValue("globalRouteId", id.empty() ? platform::Value() : platform::Value(id));
  }
  // The stored route, when there is one (kept after the first read).
  std::shared_ptr<VXDatabaseRoute> route();
  // Links the route and takes its globalRouteId; nullptr clears both. The route already kept
  // (or none twice) changes nothing.
  void setRoute(const std::shared_ptr<VXDatabaseRoute>& route);

 private:
  std::shared_ptr<VXDatabaseRoute> route_;
};
