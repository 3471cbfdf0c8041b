#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "src/network/objects/network_object.h"

// Note, feeling, surface, weather and temperature of a session ("additionalInfoData").
struct VXNetworkAdditionalSessionInfo {
  std::optional<std::string> note;
  std::optional<std::int32_t> temperature;
  // Ids 1 to 5.
  std::optional<std::int32_t> feeling;
  std::optional<std::int32_t> surface;
  std::optional<std::int32_t> weather;
};

// Totals of one zone of a series. A new zone is recognisably unset: its borders are the
// extreme floats and its average -1.
struct VXNetworkZoneData : VXNetworkObject {
  std::optional<float> average = -1.0f;  // -1: not known
  std::optional<float> min = std::numeric_limits<float>::max();
  std::optional<float> max = -std::numeric_limits<float>::max();
  std::optional<float> distance = 0.0f;  // metres
  std::optional<float> duration = 0.0f;  // ms

  // Both borders set, average known, distance and duration above 0.
  bool isValid() const;
};

// The sensor that recorded a trace ("sensor").
struct VXNetworkSensorHardwareInfo {
  std::optional<std::string> vendor;
  std::optional<std::string> connectionType;
  std::optional<std::string> name;
  std::optional<std::string> firmwareVersion;
};

// A photo of a session, as read from the server or prepared for the photo upload.
struct VXNetworkGeoImage : VXNetworkObject {
  // newGeoImageFromRemoteDictionary:andGlobalSessionId:; a missing key leaves its field
  // unset, texts follow the parsing conventions, "updatedAt" is kept as sent.
  static VXNetworkGeoImage newGeoImageFromRemoteDictionary(
      const platform::Value& dictionary,
      std::optional<std::int64_t> globalSessionId);

  // "VXNetworkImage:" and one indented line per field; unset fields show "(null)".
  std::string debugDescription() const;
  std::string description() const { return debugDescription(); }

  std::optional<std::int64_t> globalSessionId;
  std::optional<std::int64_t> globalImageId;
  std::optional<double> longitude;
  std::optional<double> latitude;
  // Filled from a stored photo for the upload.
  std::optional<std::int64_t> recordingTimestamp;  // ms since 1970
  std::optional<float> sessionDistance;            // metres
  std::optional<std::int32_t> sessionDuration;     // ms
  std::optional<std::string> note;
  std::optional<std::int32_t> width;
  std::optional<std::int32_t> height;
  std::optional<std::int64_t> assetSize;
  std::optional<platform::Data> asset;
  // From the server.
  std::optional<std::string> remoteUrl;
  std::optional<std::string> remoteName;
  std::optional<std::string> remoteFileName;
  // The decoded "updatedAt" as sent (ms since 1970); only shown in the debug text.
  std::optional<platform::Value> remoteUpdatedAt;
};

// A personal record set in a session ("fastestKm", "fastest5k", ...).
struct VXNetworkRecord {
  std::optional<std::string> name;
  std::optional<std::int64_t> duration;  // ms
  std::optional<platform::Date> timestamp;
};

// Subjects of social-media posts.
struct VXNetworkFitnessEvent {};

struct VXNetworkSessionCompleted : VXNetworkFitnessEvent {
  std::uint64_t sportTypeId = 0;
  std::uint64_t repetitions = 0;
  std::uint64_t duration = 0;
};

struct VXNetworkRecordSet : VXNetworkFitnessEvent {
  std::uint64_t sportTypeId = 0;
  std::uint64_t record = 0;
  std::uint64_t duration = 0;
};

struct VXNetworkFitnessStatistic : VXNetworkFitnessEvent {
  enum FitnessType : std::int32_t {
    kFitnessTypeLevel = 1,
    kFitnessTypeMonth = 2,
    kFitnessTypeYear = 3,
    kFitnessTypeOverall = 4,
  };

  std::uint64_t sportTypeId = 0;
  std::uint64_t level = 0;
  std::uint64_t month = 0;
  std::uint64_t year = 0;
  std::uint64_t repetitions = 0;
  std::uint64_t repetitionsPerDay = 0;
  std::uint64_t record = 0;
  std::uint64_t duration = 0;
  std::int32_t fitnessType = 0;
};
