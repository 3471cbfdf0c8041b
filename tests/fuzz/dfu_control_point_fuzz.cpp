// Bootloader answers on the DFU control point: what is accepted reads back the
// same when written again.
#include "platform/dfu/legacy_dfu_protocol.h"
#include "tests/fuzz/fuzz_support.h"

// Offers the same bytes to three independent parsers, and whatever one accepts is rebuilt from its
// parsed fields and compared with the input. Refused input passes without a check.
int kvFuzz_dfu_control_point(const std::uint8_t* data, std::size_t size) {
  const platform::BluetoothBytes bytes(data, data + (data ? size : 0));
  namespace dfu = platform::dfu;
  if (auto answer = dfu::parseControlPointAnswer(bytes)) {
    // A receipt is rebuilt from its value alone, other answers from procedure and status, and
    // those only when the input is three bytes long.
    if (answer->kind == dfu::ControlPointAnswer::Kind::kPacketReceipt) {
      kv::fuzz::check(dfu::packetReceiptBytes(answer->value) == bytes, "receipt differs");
    } else if (bytes.size() == 3) {
      kv::fuzz::check(dfu::responseBytes(answer->procedure, answer->status) == bytes,
                      "response differs");
    }
  }
  if (auto init = dfu::InitPacket::parse(bytes))
    kv::fuzz::check(init->bytes() == bytes, "init packet differs");
  if (auto sizes = dfu::parseImageSizePacket(bytes))
    kv::fuzz::check(
        dfu::imageSizePacket(sizes->softDevice, sizes->bootloader, sizes->application) == bytes,
        "image sizes differ");
  return 0;
}
