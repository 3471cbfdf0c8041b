/*
 * Builds errors in the tracker's error domain, with a type from VXTarvoErrorType as the code.
 */
#include "src/tracker/tarvo/vx_tarvo_error.h"

#include "platform/foundation/value.h"

platform::Error VXTarvoError::errorWithType(int type, std::string message) {
  return platform::Error(kVXTarvoErrorDomain, type, std::move(message));
}

platform::Error VXTarvoError::errorWithType(int type,
                                            std::string message,
                                            const VXTarvoBuffer::Bytes& data) {
  platform::Error error(kVXTarvoErrorDomain, type, std::move(message));
  // The raw bytes travel under the key "data", where a receiver can read them.
  error.userInfo.set("data", platform::Value(platform::Data(data.begin(), data.end())));
  return error;
}
