#pragma once

#include <functional>
#include <memory>

#include "src/tracker/bluetooth/ybt_stream_connection_handler.h"

class VXTarvoService;

// The tracker's command service.
inline constexpr const char* kTarvoServiceUUID = "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";
inline constexpr const char* kTarvoServiceReadCharacteristicUUID =
    "6E400004-B5A3-F393-E0A9-E50E24DCCA9E";
inline constexpr const char* kTarvoServiceWriteCharacteristicUUID =
    "6E400003-B5A3-F393-E0A9-E50E24DCCA9E";

// The handler of a tracker connection: keeps the link (and its disconnect
// callback) once notifications are on, and tells the service of time-outs.
class VXTarvoConnectionHandler : public VXQueuedStreamConnectionHandler {
 public:
  explicit VXTarvoConnectionHandler(std::weak_ptr<VXTarvoService> service);

  void startStream(std::function<void()> disconnect) override;
  // Ends the link through the central.
  void finishCommunication();
  bool isStreamStarted() const { return streamStarted_; }
  void operationDidTimeOut(VXBluetoothStreamConnectionOperation& operation,
                           const platform::Error& error) override;

 private:
  std::weak_ptr<VXTarvoService> service_;
  std::function<void()> disconnectDeviceBlock_;
  bool streamStarted_ = false;
};

// The handler of a tracker in its boot loader: prepares the link and leaves it
// to the firmware update (the disconnect callback is not kept).
class VXTarvoFirmwareUpdateConnectionHandler : public YBTStreamConnectionHandler {
 public:
  VXTarvoFirmwareUpdateConnectionHandler();
  void startStream(std::function<void()>) override {}
};
