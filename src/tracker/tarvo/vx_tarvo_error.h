#pragma once

#include <string>

#include "platform/foundation/error.h"
#include "src/tracker/tarvo/vx_tarvo_buffer.h"

// Errors of the tracker protocol and the tracker service.
inline constexpr const char* kVXTarvoErrorDomain = "com.kestravon.iphone.tarvo.error";

enum VXTarvoErrorType : int {
  kVXTarvoErrorNotReady = 1,
  kVXTarvoErrorSoftwareTooOld = 3,
  kVXTarvoErrorPayloadLength = 4,
  // The tracker answered with a master token other than the owner's.
  kVXTarvoErrorMasterTokenMismatch = 5,
  // A downloaded record holds what no real record can (a day 0, a sleep ending before it
  // starts); the download is refused whole.
  kVXTarvoErrorInvalidRecord = 6,
};

class VXTarvoError {
 public:
  static platform::Error errorWithType(int type, std::string message);
  static platform::Error errorWithType(int type,
                                       std::string message,
                                       const VXTarvoBuffer::Bytes& data);
};
