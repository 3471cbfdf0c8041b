#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/location/location.h"
#include "src/database/core/vx_database_object.h"

class VXDatabaseSession;
class VXDatabaseGeoImageInfo;

// One photo of a session: where its file lies, its size and note, when and where it was taken,
// and its server identity once uploaded. Deleting it removes its file.
class VXDatabaseGeoImage : public VXDatabaseObjectClass<VXDatabaseGeoImage> {
 public:
  static constexpr const char* kClassName = "VXDatabaseGeoImage";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;

  // 0 until uploaded; -1 never to be uploaded.
  std::int64_t globalGeoImageId() const { return int64Value("globalGeoImageId"); }
  void setGlobalGeoImageId(std::int64_t v) { setValue("globalGeoImageId", platform::Value(v)); }
  std::int32_t imageWidth() const { return int32Value("imageWidth"); }
  void setImageWidth(std::int32_t v) { setValue("imageWidth", platform::Value(v)); }
  std::int32_t imageHeight() const { return int32Value("imageHeight"); }
  void setImageHeight(std::int32_t v) { setValue("imageHeight", platform::Value(v)); }
  std::int32_t fileSize() const { return int32Value("fileSize", "imageSizeInBytes"); }
  void setFileSize(std::int32_t v) { setValue("fileSize", "imageSizeInBytes", platform::Value(v)); }
  std::string note() const { return stringValue("note"); }
  void setNote(const std::string& v) { setText("note", "note", v); }
  std::int64_t unixTimestamp() const { return int64Value("unixTimestamp"); }
  void setUnixTimestamp(std::int64_t v) { setValue("unixTimestamp", platform::Value(v)); }
  // Path of the photo file; it may begin with "~".
  std::string filePath() const { return stringValue("filePath", "fileName"); }
  void setFilePath(const std::string& v) { setText("filePath", "fileName", v); }
  std::string fileName() const { return filePath(); }
  void setFileName(const std::string& v) { setFilePath(v); }
  std::string remoteUrl() const { return stringValue("remoteUrl"); }
  void setRemoteUrl(const std::string& v) { setText("remoteUrl", "remoteUrl", v); }
  // Where the photo was taken, kept archived; nullopt when unset or unreadable.
  std::optional<platform::Location> location() const;
  void setLocation(const std::optional<platform::Location>& location);
  std::int32_t sessionDuration() const { return int32Value("sessionDuration"); }
  void setSessionDuration(std::int32_t ms) { setValue("sessionDuration", platform::Value(ms)); }
  float sessionDistance() const { return floatValue("sessionDistance"); }
  void setSessionDistance(float m) { setValue("sessionDistance", platform::Value(m)); }

  // The session of the info holding the photo; nullptr when there is none.
  std::shared_ptr<VXDatabaseSession> session() const;
  // Its server id; 0 without a session.
  std::int64_t globalSessionId() const;
  bool isUploaded() const { return globalGeoImageId() > 0; }

  // Removes the photo file, but only one inside the app home (the path may come from an old
  // database); a missing file does not stop the deletion of the record.
  platform::Status deleteObject() override;

 private:
  void setText(std::string_view property, std::string_view attribute, const std::string& v) {
    setValue(property, attribute, v.empty() ? platform::Value() : platform::Value(v));
  }
};

// Decodes an archived location as the geo image stores it: a keyed archive or the dictionary
// form. nullopt for anything else, damaged bytes included.
std::optional<platform::Location> VXGeoImageLocationFromArchive(const platform::Value& stored);

// The photos of a session in the order they were added.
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

  // Appends the photo (not saved).
  void addGeoImage(const VXDatabaseGeoImage& image);
  // New wrappers on every call, in order.
  std::vector<std::shared_ptr<VXDatabaseGeoImage>> geoImages() const;
  // Deletes every photo (files included), then the info.
  platform::Status deleteObject() override;

 private:
  std::weak_ptr<VXDatabaseSession> weakSession_;
};
