#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "src/database/core/vx_database_object.h"

class VXDatabaseRoute;
class VXDatabaseSessionInfo;
class VXDatabaseSportDevice;
class VXDatabaseUserTrainingPlan;

// The borders of the five heart-rate zones in beats per minute.
struct VXHeartRateZones {
  std::int32_t zoneBegin = 0;
  std::int32_t zone12 = 0;
  std::int32_t zone23 = 0;
  std::int32_t zone34 = 0;
  std::int32_t zone45 = 0;
  std::int32_t zoneEnd = 0;

  bool operator==(const VXHeartRateZones&) const = default;
};

// When the user's last route sync finished.
class VXDatabaseUserRouteInfo : public VXDatabaseObjectClass<VXDatabaseUserRouteInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseUserRouteInfo";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;

  std::string userObjectId() const { return stringValue("userObjectId"); }
  void setUserObjectId(const std::string& id) { setValue("userObjectId", platform::Value(id)); }
  std::optional<platform::Date> lastRouteSyncCompletedAt() const;
  void setLastRouteSyncCompletedAt(std::optional<platform::Date> date);
  const platform::coredata::ManagedObjectPtr& coreDataUserRouteInfo() const {
    return coreDataObject();
  }
};

// The person who uses the app: the logged-in user or a local one the server does not know yet.
// Records of other models point to it by its objectId. The password and the three tokens are
// kept in the secret store, never in the database: one set on a stored user is written when its
// context is saved into the store (by this record's save or another's) and removed when the
// user is deleted; a transient user keeps them in its proxy.
class VXDatabaseUser : public VXDatabaseObjectClass<VXDatabaseUser> {
 public:
  static constexpr const char* kClassName = "VXDatabaseUser";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;

  // The first user with the server id; nullptr when none has it.
  static platform::Result<Ptr> userWithGlobalId(std::uint64_t globalId);

  const platform::coredata::ManagedObjectPtr& coreDataUser() const { return coreDataObject(); }

  // Profile. Empty text clears a string attribute.
  std::string email() const { return stringValue("email"); }
  void setEmail(const std::string& v) { setText("email", v); }
  std::string firstName() const { return stringValue("firstName"); }
  void setFirstName(const std::string& v) { setText("firstName", v); }
  std::string lastName() const { return stringValue("lastName"); }
  void setLastName(const std::string& v) { setText("lastName", v); }
  std::string imageURLString() const { return stringValue("imageURLString"); }
  void setImageURLString(const std::string& v) { setText("imageURLString", v); }
  std::string rudovoId() const { return stringValue("rudovoId"); }
  void setRudovoId(const std::string& v) { setText("rudovoId", v); }
  std::string localyticsAccountType() const { return stringValue("localyticsAccountType"); }
  void setLocalyticsAccountType(const std::string& v) { setText("localyticsAccountType", v); }
  std::optional<platform::Date> birthday() const { return date("birthday"); }
  void setBirthday(std::optional<platform::Date> d) { setDate("birthday", d); }
  std::optional<platform::Date> firstLogin() const { return date("firstLogin"); }
  void setFirstLogin(std::optional<platform::Date> d) { setDate("firstLogin", d); }
  std::optional<platform::Date> registeredAt() const { return date("registeredAt"); }
  void setRegisteredAt(std::optional<platform::Date> d) { setDate("registeredAt", d); }
  // Kilograms and centimetres; nullopt when never entered.
  std::optional<float> weightInKg() const;
  void setWeightInKg(std::optional<float> kg);
  std::optional<float> heightInCm() const;
  void setHeightInCm(std::optional<float> cm);
  std::optional<std::int64_t> activityLevel() const;
  void setActivityLevel(std::optional<std::int64_t> level);
  std::optional<std::int64_t> rudovoContractStatus() const;
  void setRudovoContractStatus(std::optional<std::int64_t> status);

  std::uint64_t globalId() const;
  void setGlobalId(std::uint64_t id);
  bool genderIsMale() const { return boolValue("genderIsMale"); }
  void setGenderIsMale(bool v) { setValue("genderIsMale", platform::Value(v)); }
  bool usesMetricSystem() const { return boolValue("usesMetricSystem"); }
  void setUsesMetricSystem(bool v) { setValue("usesMetricSystem", platform::Value(v)); }
  // A profile edit whose upload failed; sent again before the server's profile is applied.
  bool profileUploadPending() const { return boolValue("profileUploadPending"); }
  void setProfileUploadPending(bool v) { setValue("profileUploadPending", platform::Value(v)); }
  bool myFitnessPalConnected() const { return boolValue("myFitnessPalConnected"); }
  void setMyFitnessPalConnected(bool v) { setValue("myFitnessPalConnected", platform::Value(v)); }
  // 0 kg, 1 lbs, 2 st.
  std::uint64_t weightUnit() const { return unsignedValue("weightUnit", "weightUnit"); }
  void setWeightUnit(std::uint64_t v) { setValue("weightUnit", platform::Value(v)); }
  // 0 °C, 1 °F.
  std::uint64_t temperatureUnit() const {
    return unsignedValue("temperatureUnit", "temperatureUnitEnum");
  }
  void setTemperatureUnit(std::uint64_t v) {
    setValue("temperatureUnit", "temperatureUnitEnum", platform::Value(v));
  }
  // 0 ml, 1 fl. oz.
  std::uint64_t liquidUnit() const { return unsignedValue("liquidUnit", "liquidUnitEnum"); }
  void setLiquidUnit(std::uint64_t v) {
    setValue("liquidUnit", "liquidUnitEnum", platform::Value(v));
  }
  // 0 undefined (local), 1 e-mail, 2 Facebook, 3 Google+, 4 carrier.
  std::uint64_t loginType() const { return unsignedValue("loginType", "loginTypeEnum"); }
  void setLoginType(std::uint64_t v) { setValue("loginType", "loginTypeEnum", platform::Value(v)); }

  // Secrets; empty when none is kept, or when the secret store cannot be read (a locked
  // keyring): that is logged and secretNamed gives the error, and a save never removes a secret
  // because of the empty text read then. Setting empty text removes it at the next save.
  std::string password() const { return secret("password"); }
  void setPassword(const std::string& v) { setSecret("password", v); }
  std::string kestravonAccessToken() const { return secret("kestravonAccessToken"); }
  void setKestravonAccessToken(const std::string& v) { setSecret("kestravonAccessToken", v); }
  std::string facebookAccessToken() const { return secret("facebookAccessToken"); }
  void setFacebookAccessToken(const std::string& v) { setSecret("facebookAccessToken", v); }
  std::string rudovoRefreshToken() const { return secret("rudovoRefreshToken"); }
  void setRudovoRefreshToken(const std::string& v) { setSecret("rudovoRefreshToken", v); }
  // The secret of that name ("password", "kestravonAccessToken", "facebookAccessToken",
  // "rudovoRefreshToken"): empty when none is kept, the secret store's error when it cannot be
  // read.
  platform::Result<std::string> secretNamed(const std::string& name) const;

  std::string fullname() const { return firstName() + " " + lastName(); }
  bool isGlobalUser() const { return globalId() != 0; }
  bool isLocalUser() const { return !isGlobalUser(); }
  bool isEmailUser() const { return loginType() == 1; }
  bool isFacebookUser() const { return loginType() == 2; }

  // The child records, created in the user's context when missing (not saved). nullptr for a
  // transient user.
  platform::coredata::ManagedObjectPtr additionalInfo();
  platform::coredata::ManagedObjectPtr heartRateInfo();

  // Heart-rate settings, kept in heartRateInfo (never saved here). Unset zones read 0.
  VXHeartRateZones heartRateZones();
  void setHeartRateZones(const VXHeartRateZones& zones);
  std::optional<std::int32_t> maxHeartRate();
  void setMaxHeartRate(std::optional<std::int32_t> bpm);
  std::optional<std::int32_t> restingHeartRate();
  void setRestingHeartRate(std::optional<std::int32_t> bpm);

  // Body values: entered when greater than 0, else 75 / 60 kg, 180 / 165 cm (male / female)
  // and activity level 2.
  bool isWeightInKgUserDefined() const;
  bool isHeightInCmUserDefined() const;
  bool isActivityLevelUserDefined() const;
  float weightInKgOrDefault() const;
  float heightInCmOrDefault() const;
  std::int64_t activityLevelOrDefault() const;

  // Routes: records whose userObjectId is this user's objectId.
  std::shared_ptr<VXDatabaseUserRouteInfo> routeInfo();
  std::optional<platform::Date> lastRouteSyncCompletedAt();
  void setLastRouteSyncCompletedAt(std::optional<platform::Date> date);
  void addRoute(VXDatabaseRoute& route);
  using Routes = platform::Result<std::vector<std::shared_ptr<VXDatabaseRoute>>>;
  Routes routes();
  Routes bookmarkedRoutes();
  Routes ownedRoutes();
  Routes usedRoutes();
  // Never another user's route of that server id; nullptr when this user has none.
  platform::Result<std::shared_ptr<VXDatabaseRoute>> routeWithGlobalRouteId(
      const std::string& globalRouteId);

  // The user's list of sessions, found by objectId or created (saved at once).
  std::shared_ptr<VXDatabaseSessionInfo> sessionInfo();

  // Training plans the user started, oldest begin date first.
  void addTrainingPlan(VXDatabaseUserTrainingPlan& plan);
  platform::Result<std::vector<std::shared_ptr<VXDatabaseUserTrainingPlan>>> trainingPlans();

  // Sport devices (none for a transient user).
  std::vector<std::shared_ptr<VXDatabaseSportDevice>> sportDevices();
  void addSportDevice(const std::shared_ptr<VXDatabaseSportDevice>& device);
  // Removes the device from the user and deletes its record (not saved).
  void removeSportDevice(const std::shared_ptr<VXDatabaseSportDevice>& device);
  void removeAllSportDevices();
  // The newest tracker not marked as deleted, kept until the list changes under it.
  std::shared_ptr<VXDatabaseSportDevice> tarvoDevice();
  // Not marked as deleted, newest updatedAt first (devices without one last).
  std::vector<std::shared_ptr<VXDatabaseSportDevice>> sportDevicesForFamilyType(
      std::uint64_t family);
  std::shared_ptr<VXDatabaseSportDevice> cachedTarvoDevice() const;
  void setCachedTarvoDevice(std::shared_ptr<VXDatabaseSportDevice> device);
  void _invalidateCachedTarvoDeviceIfNeeded(const std::shared_ptr<VXDatabaseSportDevice>& device);

  // One line for logs; secrets show only as "set" or "none".
  std::string description() const;
  std::string debugDescription() const { return description(); }

  // Older names.
  std::string firstname() const { return firstName(); }
  void setFirstname(const std::string& v) { setFirstName(v); }
  std::string lastname() const { return lastName(); }
  void setLastname(const std::string& v) { setLastName(v); }
  bool isLocal() const { return isLocalUser(); }
  float stepLengthInMeter();
  void setStepLengthInMeter(float metres);

  // Deletes the record and removes the user's secrets.
  platform::Status deleteObject() override;
  // The mapped values and the secrets, in a transient user.
  Ptr transientCopy() const;

 private:
  void setText(std::string_view key, const std::string& v) {
    setValue(key, v.empty() ? platform::Value() : platform::Value(v));
  }
  std::optional<platform::Date> date(std::string_view property) const;
  void setDate(std::string_view property, std::optional<platform::Date> d);
  std::uint64_t unsignedValue(std::string_view property, std::string_view attribute) const;
  std::string secret(const std::string& name) const;
  void setSecret(const std::string& name, const std::string& value);
  platform::Value childValue(const char* relation, const char* key);
  void setChildValue(const char* relation, const char* key, const platform::Value& v);
  Routes routesWhere(const char* dateAttribute);

  // The objectId the secrets are kept under, once known.
  std::string secretsOwnerId() const;

  mutable std::mutex secretsMutex_;
  mutable std::string ownerId_;
  std::shared_ptr<VXDatabaseUserRouteInfo> routeInfo_;
  std::shared_ptr<VXDatabaseSessionInfo> sessionInfo_;
  std::shared_ptr<VXDatabaseSportDevice> cachedTarvoDevice_;
};
