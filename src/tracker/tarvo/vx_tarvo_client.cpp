/*
 * Runs each tracker command as one request through the base client's sendRequest. A set operation
 * encodes its argument with VXTarvoProtocol and goes through sendSet, which accepts only an empty
 * answer; a get operation sends a bare command byte and goes through sendGet, which hands the
 * payload to a parser. The state kept between calls is tarvoDate_, the tracker's clock: setDate
 * and getDate fill it, and the operations that deal with timestamps use it. One of those two
 * should succeed first, since until then written timestamps fall back on the phone's time zone and
 * the parsers get a null date.
 */
#include "src/tracker/tarvo/vx_tarvo_client.h"

#include "platform/foundation/time_zone.h"
#include "src/framework/settings/vx_settings.h"
#include "src/tracker/bluetooth/ybt_stream_connection_handler.h"
#include "src/tracker/tarvo/vx_tarvo_settings.h"

using Bytes = VXTarvoBuffer::Bytes;

VXTarvoClient::VXTarvoClient(std::shared_ptr<VXQueuedStreamConnectionHandler> stream)
    : VXTarvoBaseClient(std::move(stream)) {}

// The argument matters only while no tracker clock is known: the phone's zone is then asked for
// its offset at that moment, which may differ from today's offset.
std::int64_t VXTarvoClient::trackerOffset(platform::Date at) const {
  if (tarvoDate_)
    return tarvoDate_->secondsFromGMT;
  return platform::TimeZone::system().secondsFromGMT(at);
}

// The operation text is captured as a bare pointer and read when the answer arrives, so it must
// outlive the request; the callers here pass string literals. Both callbacks may be empty.
void VXTarvoClient::sendSet(const VXTarvoBuffer& request,
                            const char* operation,
                            Timing timing,
                            ErrorCompletion completion,
                            std::function<void()> onSuccess) {
  sendRequest(request, timing.writePacketDelay, 0, timing.timeout,
              [operation, completion = std::move(completion), onSuccess = std::move(onSuccess)](
                  VXTarvoBuffer response, const std::optional<platform::Error>& error) {
                // The error arrives as a const reference, so the outcome is kept in a copy that
                // the length test can fill as well.
                std::optional<platform::Error> failure = error;
                // The length is tested only when the transfer itself succeeded, so a transport
                // error is not replaced by a length error.
                if (!failure)
                  failure = VXTarvoProtocol::checkLength(response.length(), 0, operation);
                // Runs before the completion, so a completion given to setDate already sees the
                // new tarvoDate_.
                if (!failure && onSuccess)
                  onSuccess();
                if (completion)
                  completion(failure);
              });
}

// The callers name T explicitly, because a lambda or function pointer passed as parse gives the
// compiler nothing to deduce it from.
template <typename T>
void VXTarvoClient::sendGet(const VXTarvoBuffer& request,
                            Timing timing,
                            std::function<platform::Result<T>(const Bytes&)> parse,
                            GetCompletion<T> completion) {
  sendRequest(request, timing.writePacketDelay, 0, timing.timeout,
              [parse = std::move(parse), completion = std::move(completion)](
                  VXTarvoBuffer response, const std::optional<platform::Error>& error) {
                // On a transport error the parser is not run, so a failed getDate leaves
                // tarvoDate_ as it was.
                if (error) {
                  if (completion)
                    completion(std::nullopt, error);
                  return;
                }
                // The parser runs even when there is no completion, because it may have an effect
                // of its own: the one in getDate stores the tracker clock.
                auto result = parse(response.data());
                if (!completion)
                  return;
                if (result.ok())
                  completion(std::move(result).value(), std::nullopt);
                else
                  completion(std::nullopt, result.error());
              });
}

// The date must not be null, as it is dereferenced to build the request. The object is shared
// rather than copied, so a later change by the caller also changes the clock that the parsers use.
void VXTarvoClient::setDate(std::shared_ptr<VXTarvoDate> date, ErrorCompletion completion) {
  auto request = VXTarvoProtocol::setDateRequest(*date);
  // The answer may come after the client is gone; a weak pointer keeps this callback from
  // prolonging its life.
  std::weak_ptr<VXTarvoClient> weak = sharedAs<VXTarvoClient>();
  sendSet(request, "setDate:completion:", {}, std::move(completion), [weak, date] {
    if (auto self = weak.lock())
      self->tarvoDate_ = date;
    // Saved even if the client has gone by then, because the tracker did take the date. The
    // command states the offset in half hours only, so getDate needs this exact number to restore
    // an offset such as 20700 seconds (5:45).
    VXSettings::settings()->set(settings::lastSetTarvoSecondsFromGMT, date->secondsFromGMT);
  });
}

// The clock is stored inside the parser, which runs before the completion, so the completion can
// start timestamped downloads at once.
void VXTarvoClient::getDate(GetCompletion<std::shared_ptr<VXTarvoDate>> completion) {
  std::weak_ptr<VXTarvoClient> weak = sharedAs<VXTarvoClient>();
  sendGet<std::shared_ptr<VXTarvoDate>>(
      VXTarvoProtocol::commandRequest(kVXTarvoCommandGetDate), {},
      [weak](const Bytes& payload) {
        // Read when the answer arrives, not when the request is made, so a setDate that finishes
        // in between is taken into account.
        auto lastSet = VXSettings::settings()->get(settings::lastSetTarvoSecondsFromGMT);
        auto result = VXTarvoProtocol::parseDate(payload, lastSet);
        if (result.ok())
          if (auto self = weak.lock())
            self->tarvoDate_ = *result;
        return result;
      },
      std::move(completion));
}

void VXTarvoClient::setUserData(const VXTarvoUser& user, ErrorCompletion completion) {
  sendSet(VXTarvoProtocol::setUserDataRequest(user), "setUserData:completion:", {},
          std::move(completion));
}

void VXTarvoClient::getUserData(GetCompletion<VXTarvoUser> completion) {
  sendGet<VXTarvoUser>(VXTarvoProtocol::commandRequest(kVXTarvoCommandGetUserData), {},
                       &VXTarvoProtocol::parseUserData, std::move(completion));
}

void VXTarvoClient::setCoreConfiguration(const VXTarvoCoreConfiguration& configuration,
                                         ErrorCompletion completion) {
  // The offset is taken at the sleep end, not at the time of the call, so that with the phone's
  // zone a sleep from before a daylight saving change keeps the offset of its own day. With no
  // sleep end the offset goes unused, as the request writes 0.
  auto offset = trackerOffset(configuration.lastSleepEndDate.value_or(platform::Date::now()));
  sendSet(VXTarvoProtocol::setCoreConfigurationRequest(configuration, offset),
          "setCoreConfiguration:completion:", {}, std::move(completion));
}

void VXTarvoClient::getCoreConfiguration(GetCompletion<VXTarvoCoreConfiguration> completion) {
  // The pointer is copied at the time of the call, so the answer is read with the clock known when
  // the download began, even if setDate or getDate replaces tarvoDate_ meanwhile. It is null when
  // neither has succeeded yet.
  auto date = tarvoDate_;
  sendGet<VXTarvoCoreConfiguration>(
      VXTarvoProtocol::commandRequest(kVXTarvoCommandGetCoreConfiguration), {},
      [date](const Bytes& payload) {
        return VXTarvoProtocol::parseCoreConfiguration(payload, date.get());
      },
      std::move(completion));
}

void VXTarvoClient::setAlarm(const VXTarvoAlarmSet& alarms, ErrorCompletion completion) {
  sendSet(VXTarvoProtocol::setAlarmRequest(alarms), "setAlarm:completion:", {},
          std::move(completion));
}

void VXTarvoClient::getAlarm(GetCompletion<VXTarvoAlarmSet> completion) {
  sendGet<VXTarvoAlarmSet>(VXTarvoProtocol::commandRequest(kVXTarvoCommandGetAlarm), {},
                           &VXTarvoProtocol::parseAlarm, std::move(completion));
}

void VXTarvoClient::setDisplayMessage(const std::string& text,
                                      const std::optional<Bytes>& icon,
                                      bool shouldShowIcon,
                                      ErrorCompletion completion) {
  sendSet(VXTarvoProtocol::setDisplayMessageRequest(text, icon, shouldShowIcon),
          "setDisplayMessage:icon:shouldShowIcon:completion:", {kDisplayWritePacketDelay},
          std::move(completion));
}

void VXTarvoClient::getActivitySummaryData(
    GetCompletion<std::vector<VXTarvoActivitySummaryDay>> completion) {
  sendGet<std::vector<VXTarvoActivitySummaryDay>>(
      VXTarvoProtocol::commandRequest(kVXTarvoCommandGetActivitySummaryData), {},
      &VXTarvoProtocol::parseActivitySummaryData, std::move(completion));
}

void VXTarvoClient::getSleepSummaryData(GetCompletion<std::vector<VXTarvoSleep>> completion) {
  auto date = tarvoDate_;
  sendGet<std::vector<VXTarvoSleep>>(
      VXTarvoProtocol::commandRequest(kVXTarvoCommandGetSleepSummaryData), {},
      [date](const Bytes& p) { return VXTarvoProtocol::parseSleepSummaryData(p, date.get()); },
      std::move(completion));
}

void VXTarvoClient::getHappyTrackingData(GetCompletion<std::vector<platform::Date>> completion) {
  auto date = tarvoDate_;
  sendGet<std::vector<platform::Date>>(
      VXTarvoProtocol::commandRequest(kVXTarvoCommandGetHappyTrackingData), {},
      [date](const Bytes& p) { return VXTarvoProtocol::parseHappyTrackingData(p, date.get()); },
      std::move(completion));
}

void VXTarvoClient::getAmbientData(GetCompletion<VXTarvoValueSet> completion) {
  auto date = tarvoDate_;
  // The first number is the write packet delay, which the one-byte request leaves at 0; the second
  // gives the long answer its own timeout.
  sendGet<VXTarvoValueSet>(
      VXTarvoProtocol::commandRequest(kVXTarvoCommandGetAmbientData), {0, kAmbientTimeout},
      [date](const Bytes& p) { return VXTarvoProtocol::parseAmbientData(p, date.get()); },
      std::move(completion));
}

void VXTarvoClient::getTemperatureData(GetCompletion<VXTarvoValueSet> completion) {
  auto date = tarvoDate_;
  sendGet<VXTarvoValueSet>(
      VXTarvoProtocol::commandRequest(kVXTarvoCommandGetTemperatureData),
      {0, kTemperatureTimeout},
      [date](const Bytes& p) { return VXTarvoProtocol::parseTemperatureData(p, date.get()); },
      std::move(completion));
}

void VXTarvoClient::getStepData(GetCompletion<VXTarvoValueSet> completion) {
  auto date = tarvoDate_;
  sendGet<VXTarvoValueSet>(
      VXTarvoProtocol::commandRequest(kVXTarvoCommandGetStepData), {0, kStepTimeout},
      [date](const Bytes& p) { return VXTarvoProtocol::parseStepData(p, date.get()); },
      std::move(completion));
}

void VXTarvoClient::clearData(const VXTarvoClearData& what, ErrorCompletion completion) {
  // One moment serves both the request and its offset, so the two cannot disagree about what now
  // is.
  auto now = platform::Date::now();
  sendSet(VXTarvoProtocol::clearDataRequest(what, now, trackerOffset(now)),
          "clearData:completion:", {}, std::move(completion));
}

void VXTarvoClient::getAccelerometerData(GetCompletion<VXTarvoAccelerationData> completion) {
  auto date = tarvoDate_;
  sendGet<VXTarvoAccelerationData>(
      VXTarvoProtocol::commandRequest(kVXTarvoCommandGetAccelerometerData), {},
      [date](const Bytes& p) { return VXTarvoProtocol::parseAccelerometerData(p, date.get()); },
      std::move(completion));
}

void VXTarvoClient::vibrate(const VXTarvoVibration& vibration, ErrorCompletion completion) {
  sendSet(VXTarvoProtocol::vibrateRequest(vibration), "vibrate:completion:", {},
          std::move(completion));
}

void VXTarvoClient::disconnectWithCompletion(ErrorCompletion completion) {
  // This only asks the tracker by command; ending the link from the phone's side is the work of
  // VXTarvoConnectionHandler::finishCommunication.
  sendSet(VXTarvoProtocol::commandRequest(kVXTarvoCommandDisconnect), "disconnectWithCompletion:",
          {}, std::move(completion));
}

void VXTarvoClient::beginUpdateFirmwareWithCompletion(ErrorCompletion completion) {
  sendSet(VXTarvoProtocol::commandRequest(kVXTarvoCommandBeginUpdateFirmware),
          "beginUpdateFirmwareWithCompletion:", {}, std::move(completion));
}

void VXTarvoClient::setViewerData(const VXTarvoViewerData& data, ErrorCompletion completion) {
  sendSet(VXTarvoProtocol::setViewerDataRequest(data), "setViewerData:completion:",
          {kDisplayWritePacketDelay}, std::move(completion));
}

void VXTarvoClient::setMode(std::uint64_t mode, ErrorCompletion completion) {
  sendSet(VXTarvoProtocol::setModeRequest(mode), "setMode:completion:", {},
          std::move(completion));
}

void VXTarvoClient::setViewerModeConfiguration(const VXTarvoViewerModeConfiguraton& configuration,
                                               ErrorCompletion completion) {
  sendSet(VXTarvoProtocol::setViewerModeConfigurationRequest(configuration),
          "setViewerModeConfiguration:completion:", {kDisplayWritePacketDelay},
          std::move(completion));
}

void VXTarvoClient::getViewerModeConfiguration(
    GetCompletion<VXTarvoViewerModeConfiguraton> completion) {
  // The answer holds positions and the always-on flag but no icons, so icon1 to icon3 come back
  // unset, and sending the result back unchanged carries no icon data.
  sendGet<VXTarvoViewerModeConfiguraton>(
      VXTarvoProtocol::commandRequest(kVXTarvoCommandGetViewerModeConfiguration), {},
      &VXTarvoProtocol::parseViewerModeConfiguration, std::move(completion));
}

void VXTarvoClient::setParameterOffsetData(const VXTarvoOffsetData& offsets,
                                           ErrorCompletion completion) {
  sendSet(VXTarvoProtocol::setParameterOffsetDataRequest(offsets),
          "setParameterOffsetData:completion:", {}, std::move(completion));
}

void VXTarvoClient::getParameterOffsetData(GetCompletion<VXTarvoOffsetData> completion) {
  sendGet<VXTarvoOffsetData>(
      VXTarvoProtocol::commandRequest(kVXTarvoCommandGetParameterOffsetData), {},
      &VXTarvoProtocol::parseParameterOffsetData, std::move(completion));
}

void VXTarvoClient::setIdleNotificationConfiguration(
    const VXTarvoIdleNotificationConfiguration& configuration,
    ErrorCompletion completion) {
  sendSet(VXTarvoProtocol::setIdleNotificationConfigurationRequest(configuration),
          "setIdleNotificationConfiguration:completion:", {}, std::move(completion));
}

void VXTarvoClient::getIdleNotificationConfiguration(
    GetCompletion<VXTarvoIdleNotificationConfiguration> completion) {
  sendGet<VXTarvoIdleNotificationConfiguration>(
      VXTarvoProtocol::commandRequest(kVXTarvoCommandGetIdleNotificationConfiguration), {},
      &VXTarvoProtocol::parseIdleNotificationConfiguration, std::move(completion));
}

void VXTarvoClient::setMasterToken(std::uint32_t token, ErrorCompletion completion) {
  sendSet(VXTarvoProtocol::setMasterTokenRequest(token), "setMasterToken:completion:", {},
          std::move(completion));
}

void VXTarvoClient::getMasterToken(GetCompletion<std::uint32_t> completion) {
  // The value type is itself optional, which gives three outcomes: the outer level tells whether
  // the answer could be parsed, the inner one whether the tracker holds a token. Four zero bytes
  // give a filled outer optional with an empty inner one.
  sendGet<std::optional<std::uint32_t>>(
      VXTarvoProtocol::commandRequest(kVXTarvoCommandGetMasterToken), {},
      &VXTarvoProtocol::parseMasterToken,
      [completion = std::move(completion)](const std::optional<std::optional<std::uint32_t>>& token,
                                           const std::optional<platform::Error>& error) {
        // sendGet receives this wrapper, so its own test for an empty completion cannot notice
        // that the caller's is empty.
        if (!completion)
          return;
        if (token)
          completion(*token, std::nullopt);  // no token: neither a number nor an error
        else
          completion(std::nullopt, error);
      });
}
