#pragma once

#include <string>

#include "platform/bluetooth/bluetooth_types.h"
#include "platform/foundation/error.h"

// Errors of the tracker's packet stream and request exchange.
inline constexpr const char* kYBTErrorDomain = "QuellinBluetoothErrorDomain";

enum YBTErrorType : int {
  kYBTErrorShortFirstPacket = -1,
  kYBTErrorCharacteristicNotFound = -2,
  kYBTErrorTimedOut = -3,
  // A queued request that was cancelled before its answer came.
  kYBTErrorCancelled = -4,
  // A request longer than a message's length field can say; nothing was sent.
  kYBTErrorPayloadTooLong = -5,
};

class YBTError {
 public:
  static platform::Error errorWithType(int type, std::string message);
  // Carries the bytes under "data".
  static platform::Error errorWithType(int type,
                                       const platform::BluetoothBytes& data,
                                       std::string message);
};
