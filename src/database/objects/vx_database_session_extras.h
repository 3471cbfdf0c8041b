#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/database/core/vx_database_object.h"
#include "src/database/core/vx_managed_object.h"

class VXDatabaseSession;

// Records of other models that point back to a session by its identifier. Only what the session
// needs of them lives here; their own subsystems add the rest.

// The geotagged photos of a session.
class VXDatabaseGeoImageInfo : public VXDatabaseObjectClass<VXDatabaseGeoImageInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseGeoImageInfo";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;

  std::string sessionObjectId() const { return stringValue("sessionObjectId"); }
  void setSessionObjectId(const std::string& id) {
    setValue("sessionObjectId", platform::Value(id));
  }
  std::shared_ptr<VXDatabaseSession> weakSession() const { return weakSession_.lock(); }
  void setWeakSession(std::weak_ptr<VXDatabaseSession> session) {
    weakSession_ = std::move(session);
  }

 private:
  std::weak_ptr<VXDatabaseSession> weakSession_;
};

// The route a session followed.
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
  void setGlobalRouteId(const std::string& id) {
    setValue("globalRouteId", id.empty() ? platform::Value() : platform::Value(id));
  }
};

// Managed-object records keyed by a session: the attribute is read and written on the object's
// context.
template <typename T>
class VXSessionManagedObject : public VXManagedObjectClass<T> {
 public:
  std::string sessionObjectId() const { return this->stringOnQueue("sessionObjectId"); }
  // An empty identifier clears it.
  void setSessionObjectId(const std::string& id) {
    this->performBlockAndWait([&] {
      this->setValue("sessionObjectId", id.empty() ? platform::Value() : platform::Value(id));
    });
  }
};

// The personal records a session set.
class VXDatabaseRecordsInfo : public VXSessionManagedObject<VXDatabaseRecordsInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseRecordsInfo";
};

// The story a session was run with.
class VXDatabaseStoryRunInfo : public VXSessionManagedObject<VXDatabaseStoryRunInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseStoryRunInfo";
  std::string storyRunKey() const { return stringOnQueue("storyRunKey"); }
  void setStoryRunKey(const std::string& key) {
    performBlockAndWait([&] { setValue("storyRunKey", platform::Value(key)); });
  }
};

// The workout a session was run with; one from a training plan outlives the session.
class VXDatabaseWorkout : public VXSessionManagedObject<VXDatabaseWorkout> {
 public:
  static constexpr const char* kClassName = "VXDatabaseWorkout";
  bool belongsToTrainingPlan() const {
    bool belongs = false;
    onContextQueue([&] { belongs = objectForKey("trainingPlanWorkout") != nullptr; });
    return belongs;
  }
};
