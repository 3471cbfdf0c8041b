/*
 * Turns typed tracker records into request payloads and received payloads back into records. A get
 * exchange pairs commandRequest with the matching parse method, while a set exchange uses the
 * builder that takes the record. Builders return a bare buffer, whereas parsers return a
 * platform::Result, so a caller must test the result before using the record. Time ties the calls
 * together: parseDate yields the tracker clock that several other parsers take as a pointer, so
 * that clock has to be known before their payloads are read.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "src/tracker/tarvo/vx_tarvo_buffer.h"
#include "src/tracker/tarvo/vx_tarvo_configuration.h"
#include "src/tracker/tarvo/vx_tarvo_records.h"

// These numbers are what the tracker receives, so changing one asks it for something else. The
// one-byte underlying type caps a command at 255.
enum VXTarvoCommand : std::uint8_t {
  kVXTarvoCommandSetDate = 1,
  kVXTarvoCommandGetDate = 2,
  kVXTarvoCommandSetUserData = 3,
  kVXTarvoCommandGetUserData = 4,
  kVXTarvoCommandSetCoreConfiguration = 5,
  kVXTarvoCommandGetCoreConfiguration = 6,
  kVXTarvoCommandSetAlarm = 7,
  kVXTarvoCommandGetAlarm = 8,
  kVXTarvoCommandSetDisplayMessage = 9,
  kVXTarvoCommandGetActivitySummaryData = 10,
  kVXTarvoCommandGetSleepSummaryData = 11,
  kVXTarvoCommandGetHappyTrackingData = 12,
  kVXTarvoCommandGetAmbientData = 13,
  kVXTarvoCommandGetTemperatureData = 14,
  kVXTarvoCommandGetStepData = 15,
  kVXTarvoCommandClearData = 16,
  kVXTarvoCommandSetViewerData = 17,
  kVXTarvoCommandGetAccelerometerData = 18,
  kVXTarvoCommandVibrate = 19,
  kVXTarvoCommandDisconnect = 20,
  kVXTarvoCommandBeginUpdateFirmware = 21,
  // The numbering jumps from 21 to 48 here; without the explicit value this command would become
  // 22.
  kVXTarvoCommandSetMode = 48,
  kVXTarvoCommandSetViewerModeConfiguration = 49,
  kVXTarvoCommandGetViewerModeConfiguration = 50,
  kVXTarvoCommandSetParameterOffsetData = 51,
  kVXTarvoCommandGetParameterOffsetData = 52,
  kVXTarvoCommandSetIdleNotificationConfiguration = 53,
  kVXTarvoCommandGetIdleNotificationConfiguration = 54,
  kVXTarvoCommandSetMasterToken = 55,
  kVXTarvoCommandGetMasterToken = 56,
};

// std::string::size() counts bytes, so a UTF-8 text with accented letters reaches 127 with fewer
// than 127 visible characters.
inline constexpr size_t kMaximumTarvoDisplayMessageLength = 127;

// The tracker's command payloads: requests built byte for byte, responses
// checked for length before a single field is read. No I/O, no state:
// `offset` is the tracker's offset from GMT that local timestamps are written
// with, `date` the tracker clock that received timestamps are read with.
class VXTarvoProtocol {
 public:
  using Bytes = VXTarvoBuffer::Bytes;

  // Type 4 with "TV > Received payload length: ..." when length differs from expected.
  static std::optional<platform::Error> checkLength(size_t length,
                                                    size_t expected,
                                                    const char* operation);

  static VXTarvoBuffer setDateRequest(const VXTarvoDate& date);
  static VXTarvoBuffer setUserDataRequest(const VXTarvoUser& user);
  // The offset used here has to agree with the secondsFromGMT of the clock later given to
  // parseCoreConfiguration. Writing with 3600 and reading with 7200 would shift a time by one
  // hour.
  static VXTarvoBuffer setCoreConfigurationRequest(const VXTarvoCoreConfiguration& configuration,
                                                   std::int64_t offset);
  // One request carries the set of up to three alarms. An alarm whose weekday is 128 (kNoWeekday)
  // has no weekday chosen.
  static VXTarvoBuffer setAlarmRequest(const VXTarvoAlarmSet& alarms);
  static VXTarvoBuffer setDisplayMessageRequest(const std::string& text,
                                                const std::optional<Bytes>& icon,
                                                bool shouldShowIcon);
  // The caller supplies the current time and the offset because the class keeps no clock of its
  // own.
  static VXTarvoBuffer clearDataRequest(const VXTarvoClearData& what,
                                        platform::Date now,
                                        std::int64_t offset);
  // Distance, speeds and pace are expected in display units already, so isMetric must be set
  // before the record's converting setters run.
  static VXTarvoBuffer setViewerDataRequest(const VXTarvoViewerData& data);
  static VXTarvoBuffer vibrateRequest(const VXTarvoVibration& vibration);
  static VXTarvoBuffer setModeRequest(std::uint64_t mode);
  static VXTarvoBuffer setViewerModeConfigurationRequest(
      const VXTarvoViewerModeConfiguraton& configuration);
  // The offsets are signed, so a correction can lower a value as well as raise it.
  static VXTarvoBuffer setParameterOffsetDataRequest(const VXTarvoOffsetData& offsets);
  static VXTarvoBuffer setIdleNotificationConfigurationRequest(
      const VXTarvoIdleNotificationConfiguration& configuration);
  static VXTarvoBuffer setMasterTokenRequest(std::uint32_t token);
  // A request of the command number alone (the get commands).
  static VXTarvoBuffer commandRequest(VXTarvoCommand command);

  // lastSetSecondsFromGMT: the offset the app last wrote. A zone with a quarter
  // hour travels as the half hour below it; such an answer is read with the full offset.
  static platform::Result<std::shared_ptr<VXTarvoDate>> parseDate(
      const Bytes& payload,
      std::int64_t lastSetSecondsFromGMT);
  // The birthday is optional in the record, so test it before use.
  static platform::Result<VXTarvoUser> parseUserData(const Bytes& payload);
  static platform::Result<VXTarvoCoreConfiguration> parseCoreConfiguration(
      const Bytes& payload,
      const VXTarvoDate* date);
  static platform::Result<VXTarvoAlarmSet> parseAlarm(const Bytes& payload);
  // Needs no tracker clock, since each day is identified by day, month and year fields instead of
  // a timestamp.
  static platform::Result<std::vector<VXTarvoActivitySummaryDay>> parseActivitySummaryData(
      const Bytes& payload);
  // Either end of a sleep can be absent, so check both dates before computing a length.
  static platform::Result<std::vector<VXTarvoSleep>> parseSleepSummaryData(
      const Bytes& payload,
      const VXTarvoDate* date);
  static platform::Result<std::vector<platform::Date>> parseHappyTrackingData(
      const Bytes& payload,
      const VXTarvoDate* date);
  // The result has one start time for the whole series and no sample interval, so a caller must
  // know the interval to place later samples in time.
  static platform::Result<VXTarvoValueSet> parseAmbientData(const Bytes& payload,
                                                            const VXTarvoDate* date);
  static platform::Result<VXTarvoValueSet> parseTemperatureData(const Bytes& payload,
                                                                const VXTarvoDate* date);
  static platform::Result<VXTarvoValueSet> parseStepData(const Bytes& payload,
                                                         const VXTarvoDate* date);
  // Unlike the one-byte series, this result keeps only the converted start date, not the local
  // seconds as received.
  static platform::Result<VXTarvoAccelerationData> parseAccelerometerData(
      const Bytes& payload,
      const VXTarvoDate* date);
  static platform::Result<VXTarvoViewerModeConfiguraton> parseViewerModeConfiguration(
      const Bytes& payload);
  static platform::Result<VXTarvoOffsetData> parseParameterOffsetData(const Bytes& payload);
  static platform::Result<VXTarvoIdleNotificationConfiguration> parseIdleNotificationConfiguration(
      const Bytes& payload);
  // nullopt when the tracker holds no token.
  static platform::Result<std::optional<std::uint32_t>> parseMasterToken(const Bytes& payload);
};
