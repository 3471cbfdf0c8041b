/*
 * Declares the client through which the app drives one tracker: setters report success or an
 * error, getters a value or an error, and both do so through completions. The operations are
 * independent of each other except for tarvoDate_, which setDate and getDate fill and the
 * timestamped operations use. All commands pass through the private sendSet and sendGet, with
 * Timing choosing the packet delay and the timeout.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/tracker/tarvo/vx_tarvo_base_client.h"
#include "src/tracker/tarvo/vx_tarvo_configuration.h"
#include "src/tracker/tarvo/vx_tarvo_protocol.h"
#include "src/tracker/tarvo/vx_tarvo_records.h"

// The tracker's command protocol: one operation per command. Each builds its
// request, sends it through the base client, tests the response length and
// parses it; completions run once, on the main queue.
class VXTarvoClient : public VXTarvoBaseClient {
 public:
  using ErrorCompletion = std::function<void(const std::optional<platform::Error>&)>;
  // One of the two arguments is filled: the value on success, the error on failure. Only
  // getMasterToken may leave both empty.
  template <typename T>
  using GetCompletion =
      std::function<void(const std::optional<T>&, const std::optional<platform::Error>&)>;

  // Used for the display message, the viewer data and the viewer-mode layout; the other commands
  // go without a delay.
  static constexpr double kDisplayWritePacketDelay = 0.1;
  // Replaces the default timeout for an answer of up to 3364 bytes.
  static constexpr double kAmbientTimeout = 30.0;
  // For an answer of up to 1012 bytes.
  static constexpr double kTemperatureTimeout = 10.0;
  // For an answer of up to 10085 bytes.
  static constexpr double kStepTimeout = 60.0;

  // setDate and getDate take a weak reference to the client, so it has to be owned by a
  // shared_ptr.
  explicit VXTarvoClient(std::shared_ptr<VXQueuedStreamConnectionHandler> stream);

  // The tracker clock of the last getDate or setDate; timestamps are read with it.
  const std::shared_ptr<VXTarvoDate>& tarvoDate() const { return tarvoDate_; }

  // The date must not be null; on success the client keeps this very object, not a copy.
  void setDate(std::shared_ptr<VXTarvoDate> date, ErrorCompletion completion);
  void getDate(GetCompletion<std::shared_ptr<VXTarvoDate>> completion);
  void setUserData(const VXTarvoUser& user, ErrorCompletion completion);
  void getUserData(GetCompletion<VXTarvoUser> completion);
  void setCoreConfiguration(const VXTarvoCoreConfiguration& configuration,
                            ErrorCompletion completion);
  void getCoreConfiguration(GetCompletion<VXTarvoCoreConfiguration> completion);
  // Alarms after the first absent one are not sent: with only alarm1 and alarm3 set, just alarm1
  // goes out.
  void setAlarm(const VXTarvoAlarmSet& alarms, ErrorCompletion completion);
  void getAlarm(GetCompletion<VXTarvoAlarmSet> completion);
  void setDisplayMessage(const std::string& text,
                         const std::optional<VXTarvoBuffer::Bytes>& icon,
                         bool shouldShowIcon,
                         ErrorCompletion completion);
  // One record without a valid calendar date fails the whole download, and so does an empty
  // answer.
  void getActivitySummaryData(GetCompletion<std::vector<VXTarvoActivitySummaryDay>> completion);
  void getSleepSummaryData(GetCompletion<std::vector<VXTarvoSleep>> completion);
  void getHappyTrackingData(GetCompletion<std::vector<platform::Date>> completion);
  void getAmbientData(GetCompletion<VXTarvoValueSet> completion);
  void getTemperatureData(GetCompletion<VXTarvoValueSet> completion);
  void getStepData(GetCompletion<VXTarvoValueSet> completion);
  void clearData(const VXTarvoClearData& what, ErrorCompletion completion);
  void getAccelerometerData(GetCompletion<VXTarvoAccelerationData> completion);
  void vibrate(const VXTarvoVibration& vibration, ErrorCompletion completion);
  void disconnectWithCompletion(ErrorCompletion completion);
  void beginUpdateFirmwareWithCompletion(ErrorCompletion completion);
  void setViewerData(const VXTarvoViewerData& data, ErrorCompletion completion);
  void setMode(std::uint64_t mode, ErrorCompletion completion);
  void setViewerModeConfiguration(const VXTarvoViewerModeConfiguraton& configuration,
                                  ErrorCompletion completion);
  void getViewerModeConfiguration(GetCompletion<VXTarvoViewerModeConfiguraton> completion);
  void setParameterOffsetData(const VXTarvoOffsetData& offsets, ErrorCompletion completion);
  void getParameterOffsetData(GetCompletion<VXTarvoOffsetData> completion);
  void setIdleNotificationConfiguration(const VXTarvoIdleNotificationConfiguration& configuration,
                                        ErrorCompletion completion);
  void getIdleNotificationConfiguration(
      GetCompletion<VXTarvoIdleNotificationConfiguration> completion);
  void setMasterToken(std::uint32_t token, ErrorCompletion completion);
  // Neither a token nor an error when the tracker holds none.
  void getMasterToken(GetCompletion<std::uint32_t> completion);

 private:
  // The callers fill this by position, so the order of the members counts: {0, kStepTimeout} sets
  // both, while {kDisplayWritePacketDelay} leaves the timeout at its default.
  struct Timing {
    double writePacketDelay = 0;
    double timeout = kDefaultTimeout;
  };
  // The offset local timestamps are written with: the tracker's, else the phone's.
  std::int64_t trackerOffset(platform::Date at) const;
  // Sends a set or control command; an answer of any length but 0 fails.
  void sendSet(const VXTarvoBuffer& request,
               const char* operation,
               Timing timing,
               ErrorCompletion completion,
               std::function<void()> onSuccess = nullptr);
  // parse also runs when the completion is empty, but not after a transport error.
  template <typename T>
  void sendGet(const VXTarvoBuffer& request,
               Timing timing,
               std::function<platform::Result<T>(const VXTarvoBuffer::Bytes&)> parse,
               GetCompletion<T> completion);

  // Null until a setDate or getDate succeeds. Downloads that need it copy the pointer when they
  // start.
  std::shared_ptr<VXTarvoDate> tarvoDate_;
};
