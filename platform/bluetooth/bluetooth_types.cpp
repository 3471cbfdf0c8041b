/*
 * Assembles company-prefixed manufacturer data and wraps Bluetooth error codes in their shared
 * domain.
 */
#include "platform/bluetooth/bluetooth_types.h"

namespace platform {

BluetoothBytes manufacturerDataWithCompany(std::uint16_t companyId, const BluetoothBytes& bytes) {
  BluetoothBytes out;
  out.reserve(bytes.size() + 2);
  // Low byte first: company 0x1234 gives 0x34, 0x12, then the payload.
  out.push_back(static_cast<std::uint8_t>(companyId & 0xFF));
  out.push_back(static_cast<std::uint8_t>(companyId >> 8));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

Error bluetoothError(int code, std::string description) {
  return Error(kCBErrorDomain, code, std::move(description));
}

}  // namespace platform
