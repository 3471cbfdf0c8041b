#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/bluetooth/bluetooth_simulated.h"

namespace kv::test {

// A dbus-daemon of our own on a temporary socket, with the config from
// tests/data/bluetooth; stopped with the object.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  // Empty when the daemon could not be started.
  const std::string& address() const { return address_; }
  // One bus for the whole test program (a daemon takes a while to start); each
  // fake BlueZ gives up its name when it stops, so the next one starts clean.
  static const PrivateBus& shared();

 private:
  int pid_ = -1;
  std::string address_;
};

// BlueZ's D-Bus API (object manager, Adapter1 "hci0", Device1, GattService1,
// GattCharacteristic1) served on a bus from the devices of a simulated radio:
// what the radio's devices do, BlueZ reports.
class FakeBlueZ {
 public:
  // Installs the radio first; the fake takes a link to it.
  FakeBlueZ(const std::string& busAddress, std::shared_ptr<platform::SimulatedRadio> radio);
  ~FakeBlueZ();
  FakeBlueZ(const FakeBlueZ&) = delete;
  FakeBlueZ& operator=(const FakeBlueZ&) = delete;
  bool isRunning() const;
  // Waits until the bus thread has done everything handed to it before the
  // call (method calls received, events from the radio).
  void sync();
  // Grows with every method call and radio event the fake handles.
  std::uint64_t activity() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace kv::test
