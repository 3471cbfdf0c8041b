/*
 * Copies a session's basic fields between the stored record and the upload object, and picks out
 * of a user's sessions those a sync has to send, delete or match. Both directions bring numbers
 * into range before narrowing them, so an odd value ends up unset, zero or clamped. The queries
 * share one filter over the user's session info and tell sessions apart by server id, deletion
 * mark and timestamps. A server id of 0 means the session was never uploaded, which is why the
 * conversions keep that id from turning negative or wrapping.
 */
#include "src/session/vx_session_upload_conversion.h"

#include <cmath>
#include <limits>

namespace {

// A finite number that fits an int32, rounded half away from zero; nullopt otherwise.
std::optional<std::int32_t> roundedInt(const platform::Value& v) {
  if (!v.isNumber())
    return std::nullopt;
  // Rounding comes before the range check, so 2147483647.4 still fits. The check has to precede
  // the cast, because casting NaN or an out-of-range double to an integer is undefined.
  const double d = std::round(v.doubleValue());
  if (!std::isfinite(d) || d < std::numeric_limits<std::int32_t>::min() ||
      d > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(d);
}

// Integer view of a server number; 0 for what is not a finite number.
std::int64_t integerOf(const platform::Value& v) {
  // Only reals can hold NaN or infinity, so other kinds of value go straight to the conversion.
  if (v.isReal() && !std::isfinite(v.doubleValue()))
    return 0;
  return v.integerValue();
}

// Keeps the order of the stored list, on which sessionWithGlobalId relies when it takes the last
// match. A user without session info gives an empty result, and null entries are skipped before
// the predicate sees them.
template <typename Predicate>
std::vector<std::shared_ptr<VXDatabaseSession>> sessionsWhere(VXDatabaseUser& user,
                                                              Predicate predicate) {
  std::vector<std::shared_ptr<VXDatabaseSession>> out;
  auto info = user.sessionInfo();
  if (!info)
    return out;
  for (auto& session : info->sessions()) {
    if (session && predicate(*session))
      out.push_back(session);
  }
  return out;
}

// Both timestamps must be set: a session still being recorded, with an end of 0, is not finished,
// and neither is one marked invalid.
bool isFinished(const VXDatabaseSession& s) {
  return !s.invalid() && s.startUnixTimestamp() > 0 && s.endUnixTimestamp() > 0;
}

}  // namespace

// Reads the session without changing it through any setter. The additional info and the extended
// data are set on the result in every case, even when the session has no such record.
std::shared_ptr<VXNetworkSession> networkObject(VXDatabaseSession& session) {
  auto network = std::make_shared<VXNetworkSession>();
  network->duration = session.duration();
  network->distance = session.distance();
  network->pause = session.pause();
  network->manuallyEntered = session.manuallyEntered();
  network->startUnixTimestamp = session.startUnixTimestamp();
  network->endUnixTimestamp = session.endUnixTimestamp();
  // The upload field is unsigned: without the lower bound of 0, an id of -1 would go out as
  // 18446744073709551615.
  network->globalSessionId =
      static_cast<std::uint64_t>(std::max<std::int64_t>(0, session.globalId()));
  network->updatedOnServerAt = session.updatedOnServerUnixTimestamp();
  network->deletedOnServerAt = session.deletedOnServerUnixTimestamp();
  network->calories = session.calories();
  network->sportType = session.sportType();
  // Must be assigned before the code below dereferences it to add entries; with no entries it
  // stays an empty dictionary rather than unset.
  network->extendedData = platform::Dictionary();
  // A session without the record sends what a new one holds.
  VXNetworkAdditionalSessionInfo additional;
  additional.feeling = 0;
  additional.surface = 0;
  additional.weather = 0;
  if (auto info = session.storedAdditionInfo()) {
    additional.feeling = static_cast<std::int32_t>(info->feeling());
    additional.surface = static_cast<std::int32_t>(info->surface());
    additional.weather = static_cast<std::int32_t>(info->weather());
    // An empty note is left unset instead of being sent as an empty string.
    if (auto note = info->note(); !note.empty())
      additional.note = note;
    // Rounded to whole degrees, so 21.6 goes out as 22. A value that is no number leaves the field
    // unset.
    additional.temperature = roundedInt(info->temperature());
    // Unlike the temperature, these three values go out as stored, without rounding. A null value
    // gets no key, which lets the reading side tell "not recorded" from 0.
    auto& extended = *network->extendedData;
    if (auto v = info->humidityInPercent(); !v.isNull())
      extended["humidity"] = v;
    if (auto v = info->windSpeedInKph(); !v.isNull())
      extended["windSpeed"] = v;
    if (auto v = info->windDirectionInDegrees(); !v.isNull())
      extended["windDirection"] = v;
  }
  // Kept outside the info block because the volume belongs to the session itself and is sent even
  // without an additional info record.
  if (auto volume = roundedInt(session.dehydration()))
    (*network->extendedData)["dehydrationVolume"] = platform::Value(*volume);
  network->additionalInfo = additional;
  return network;
}

// Overwrites local values with the server's, so local edits to these fields are lost. Fields the
// server left out are reset to 0, empty or null, except the extended-data values, which keep their
// local value when their key is absent.
void updateBasicPropertiesFromNetworkObject(VXDatabaseSession& session,
                                            const VXNetworkSession& network) {
  session.setDuration(network.duration);
  session.setDistance(network.distance);
  session.setManuallyEntered(network.manuallyEntered);
  session.setStartUnixTimestamp(network.startUnixTimestamp);
  session.setEndUnixTimestamp(network.endUnixTimestamp);
  session.setSportType(network.sportType);
  // Ids above the signed maximum are capped there; a plain cast could make them negative, and the
  // queries for uploaded sessions, which ask for an id above 0, would then miss them.
  session.setGlobalId(static_cast<std::int64_t>(
      std::min<std::uint64_t>(network.globalSessionId, std::numeric_limits<std::int64_t>::max())));
  session.setUpdatedOnServerUnixTimestamp(network.updatedOnServerAt);
  session.setDeletedOnServerUnixTimestamp(network.deletedOnServerAt);
  session.setCalories(network.calories.value_or(0));
  if (auto info = session.additionInfo()) {
    const auto& additional = network.additionalInfo;
    info->setFeeling(additional ? additional->feeling.value_or(0) : 0);
    info->setSurface(additional ? additional->surface.value_or(0) : 0);
    info->setWeather(additional ? additional->weather.value_or(0) : 0);
    info->setNote(additional ? additional->note.value_or(std::string()) : std::string());
    info->setTemperature(additional && additional->temperature
                             ? platform::Value(*additional->temperature)
                             : platform::Value());
    if (network.extendedData) {
      const auto& extended = *network.extendedData;
      // A value that is not finite counts as 0, and anything beyond 32 bits is clamped before the
      // cast, so 5000000000 becomes 2147483647.
      if (auto it = extended.find("humidity"); it != extended.end())
        info->setHumidityInPercent(platform::Value(static_cast<std::int32_t>(
            std::clamp<std::int64_t>(integerOf(it->second), INT32_MIN, INT32_MAX))));
      // Wind speed keeps its fraction. A value that is not finite clears the stored one to null,
      // where humidity and direction would become 0.
      if (auto it = extended.find("windSpeed"); it != extended.end()) {
        const float speed = it->second.floatValue();
        info->setWindSpeedInKph(std::isfinite(speed) ? platform::Value(speed) : platform::Value());
      }
      if (auto it = extended.find("windDirection"); it != extended.end())
        info->setWindDirectionInDegrees(platform::Value(static_cast<std::int32_t>(
            std::clamp<std::int64_t>(integerOf(it->second), INT32_MIN, INT32_MAX))));
    }
  }
  // Separate from the block above so that the volume is written even when the session yields no
  // additional info.
  if (network.extendedData) {
    const auto& extended = *network.extendedData;
    if (auto it = extended.find("dehydrationVolume"); it != extended.end())
      session.setDehydration(platform::Value(integerOf(it->second)));
  }
}

std::shared_ptr<VXDatabaseSession> databaseObject(const VXNetworkSession& network) {
  auto session = VXDatabaseSession::createObject();
  if (session)
    updateBasicPropertiesFromNetworkObject(*session, network);
  return session;
}

// Duration is in milliseconds: 300000 is the first value to pass, exactly five minutes. The
// distance is cut to whole metres, so 999.9 fails and 1000.0 passes. The finite check is needed
// because infinity would otherwise pass the comparison.
bool isPlausibleOutdoorSession(const VXDatabaseSession& session) {
  const float distance = session.distance();
  return session.duration() > 299999 && std::isfinite(distance) && std::trunc(distance) > 999;
}

// The id of 0 keeps this set apart from the two queries below, which both require an id above 0.
std::vector<std::shared_ptr<VXDatabaseSession>> localFinishedSessions(VXDatabaseUser& user) {
  return sessionsWhere(user, [](const VXDatabaseSession& s) {
    return !s.isMarkedAsDeleted() && s.globalId() == 0 && isFinished(s);
  });
}

// A non-zero local update time alone marks a session as changed; it is not compared with the
// server's time. A session therefore stays in this set until that time is back at 0.
std::vector<std::shared_ptr<VXDatabaseSession>> alreadyUploadedButUpdatedSessions(
    VXDatabaseUser& user) {
  return sessionsWhere(user, [](const VXDatabaseSession& s) {
    return !s.isMarkedAsDeleted() && s.globalId() > 0 && isFinished(s) &&
           s.updatedUnixTimestamp() > 0;
  });
}

// A session deleted before it was ever uploaded has id 0 and shows up neither here nor among the
// sessions to upload, so the server never hears of it through these queries.
std::vector<std::shared_ptr<VXDatabaseSession>> localDeletedFinishedSessions(VXDatabaseUser& user) {
  return sessionsWhere(user, [](const VXDatabaseSession& s) {
    return s.isMarkedAsDeleted() && s.globalId() > 0 && s.deletedOnServerUnixTimestamp() == 0 &&
           isFinished(s);
  });
}

// Reduces each pending deletion to the server id and the local time of deletion.
std::vector<VXNSessionSyncDelete> localDeletedNetworkSessions(VXDatabaseUser& user) {
  std::vector<VXNSessionSyncDelete> out;
  for (const auto& session : localDeletedFinishedSessions(user)) {
    VXNSessionSyncDelete deletion;
    deletion.globalId = session->globalId();
    deletion.deletedAtTimestamp = session->deletedUnixTimestamp();
    out.push_back(deletion);
  }
  return out;
}

// Deleted and unfinished sessions match too, since only the id is compared. An id of 0 would match
// sessions never uploaded, so pass an id the server assigned.
std::shared_ptr<VXDatabaseSession> sessionWithGlobalId(VXDatabaseUser& user,
                                                       std::int64_t globalId) {
  auto found = sessionsWhere(
      user, [globalId](const VXDatabaseSession& s) { return s.globalId() == globalId; });
  return found.empty() ? nullptr : found.back();
}
