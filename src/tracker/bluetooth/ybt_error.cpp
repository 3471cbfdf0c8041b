/*
 * Builds the domain's errors, moving the message in; the overload with bytes copies them into the
 * error's user info, so a handler can see which request failed.
 */
#include "src/tracker/bluetooth/ybt_error.h"

#include "platform/foundation/value.h"

platform::Error YBTError::errorWithType(int type, std::string message) {
  return platform::Error(kYBTErrorDomain, type, std::move(message));
}

platform::Error YBTError::errorWithType(int type,
                                        const platform::BluetoothBytes& data,
                                        std::string message) {
  platform::Error error(kYBTErrorDomain, type, std::move(message));
  error.userInfo.set("data", platform::Value(platform::Data(data.begin(), data.end())));
  return error;
}
