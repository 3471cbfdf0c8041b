#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "src/tracker/tarvo/vx_tarvo_buffer.h"
#include "src/tracker/tarvo/vx_tarvo_records.h"

class VXQueuedStreamConnectionHandler;

// One request/response exchange with the tracker at a time, and the
// conversions the commands share: display text, tracker timestamps, value series.
class VXTarvoBaseClient : public platform::Object {
 public:
  // The response buffer (empty on failure) and the error.
  using ResponseCompletion =
      std::function<void(VXTarvoBuffer response, const std::optional<platform::Error>& error)>;
  static constexpr double kDefaultTimeout = 3.0;
  // A character without a display code.
  static constexpr std::uint8_t kNoCharacterCode = 0xFF;
  static constexpr size_t kMaximumDisplayStringLength = 127;
  // Clocks of bound trackers before this moment that report offset 0 keep the
  // offset the app set (30 May 2014 00:00:00 UTC).
  static constexpr double kProtectionDate = 1401408000.0;

  explicit VXTarvoBaseClient(std::shared_ptr<VXQueuedStreamConnectionHandler> stream);
  ~VXTarvoBaseClient() override;

  void sendRequest(const VXTarvoBuffer& request, ResponseCompletion completion);
  void sendRequestTimeout(const VXTarvoBuffer& request,
                          double timeout,
                          ResponseCompletion completion);
  void sendRequestWritePacketDelay(const VXTarvoBuffer& request,
                                   double writePacketDelay,
                                   ResponseCompletion completion);
  // The read-packet delay has no effect: the write delay paces both directions.
  void sendRequestReadPacketDelay(const VXTarvoBuffer& request,
                                  double readPacketDelay,
                                  ResponseCompletion completion);
  void sendRequestWritePacketDelayReadPacketDelay(const VXTarvoBuffer& request,
                                                  double writePacketDelay,
                                                  double readPacketDelay,
                                                  ResponseCompletion completion);
  void sendRequest(const VXTarvoBuffer& request,
                   double writePacketDelay,
                   double readPacketDelay,
                   double timeout,
                   ResponseCompletion completion);

  const std::shared_ptr<VXQueuedStreamConnectionHandler>& streamConnectionHandler() const {
    return stream_;
  }

  // Display text: the tracker shows 91 characters, one byte each.
  static std::uint8_t encodeTarvoCharacter(char32_t character);
  static VXTarvoBuffer::Bytes dataFromDisplayString(std::string_view utf8);
  static bool isValidTarvoString(std::string_view utf8);
  // The text's characters (code points), for counting and cutting.
  static std::u32string charactersOfString(std::string_view utf8);

  // Tracker timestamps (local seconds since 1970; 0 is no time).
  static bool isTarvoInBelowProtectionLevel(const VXTarvoDate* date);
  static std::optional<platform::Date> dateFromLocalTimestamp(std::uint32_t timestamp,
                                                              const VXTarvoDate* date);
  static std::optional<platform::Date> dateFromBuffer(VXTarvoBuffer& buffer,
                                                      const VXTarvoDate* date);
  static VXTarvoValueSet valueSetFromBuffer(VXTarvoBuffer& buffer,
                                            bool signedValues,
                                            const VXTarvoDate* date);

 private:
  std::shared_ptr<VXQueuedStreamConnectionHandler> stream_;
};
