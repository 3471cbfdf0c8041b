#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/bluetooth/bluetooth_types.h"
#include "platform/foundation/error.h"

class VXBluetoothStreamConnectionOperation;

// A message stream to a peer: one message written and one read at a time.
class YBTStreaming {
 public:
  using WriteCompletion = std::function<void()>;
  // The payload, or nullopt and an error.
  using ReadCompletion = std::function<void(const std::optional<platform::BluetoothBytes>&,
                                            const std::optional<platform::Error>&)>;

  virtual ~YBTStreaming() = default;
  virtual void resetTransferQueues() = 0;
  virtual void readDataWithDelay(double delay, ReadCompletion completion) = 0;
  virtual void writeData(const platform::BluetoothBytes& data,
                         double delay,
                         WriteCompletion completion) = 0;
  // A request's time-out fired (before its completion is called).
  virtual void operationDidTimeOut(VXBluetoothStreamConnectionOperation& operation,
                                   const platform::Error& error) {}
};
