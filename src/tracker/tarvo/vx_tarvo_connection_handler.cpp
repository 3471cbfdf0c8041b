/*
 * Keeps the tracker's link open between commands and ends it on request, while time-outs are
 * passed on to the service.
 */
#include "src/tracker/tarvo/vx_tarvo_connection_handler.h"

#include "src/tracker/bluetooth/vx_bluetooth_device_discovery_service.h"
#include "src/tracker/tarvo/vx_tarvo_service.h"

VXTarvoConnectionHandler::VXTarvoConnectionHandler(std::weak_ptr<VXTarvoService> service)
    : VXQueuedStreamConnectionHandler(
          platform::BluetoothUUID::withString(kTarvoServiceUUID),
          platform::BluetoothUUID::withString(kTarvoServiceReadCharacteristicUUID),
          platform::BluetoothUUID::withString(kTarvoServiceWriteCharacteristicUUID)),
      service_(std::move(service)) {}

void VXTarvoConnectionHandler::startStream(std::function<void()> disconnect) {
  disconnectDeviceBlock_ = std::move(disconnect);
  // Stays true after finishCommunication, so a second call there, with the callback already used
  // up, does nothing.
  streamStarted_ = true;
}

void VXTarvoConnectionHandler::finishCommunication() {
  // The callback is moved out and the member cleared before the call, so it runs at most once even
  // if it leads back here.
  if (auto block = std::move(disconnectDeviceBlock_)) {
    disconnectDeviceBlock_ = nullptr;
    block();
    return;
  }
  // Notifications not confirmed yet: the link still has to go.
  auto c = central();
  if (!streamStarted_ && c && peripheral() && c->cbCentralManager()) {
    c->currentDevice()->setState(kVXDeviceStateDisconnected);
    c->cbCentralManager()->cancelPeripheralConnection(peripheral());
  }
}

void VXTarvoConnectionHandler::operationDidTimeOut(VXBluetoothStreamConnectionOperation& operation,
                                                   const platform::Error& error) {
  // The base class handles the time-out first; the service is told afterwards, if it still exists.
  VXQueuedStreamConnectionHandler::operationDidTimeOut(operation, error);
  if (auto service = service_.lock())
    service->handleCommandDidTimeOut(error);
}

// Uses the boot loader's own service and characteristics instead of the command service.
VXTarvoFirmwareUpdateConnectionHandler::VXTarvoFirmwareUpdateConnectionHandler()
    : YBTStreamConnectionHandler(
          platform::BluetoothUUID::withString(kTarvoFirmwareUpdateServiceUUID),
          platform::BluetoothUUID::withString(kTarvoFirmwareUpdateControlPointUUID),
          platform::BluetoothUUID::withString(kTarvoFirmwareUpdatePacketUUID)) {}
