#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/bluetooth/simulated_devices.h"
#include "platform/foundation/run_loop.h"

namespace tracker_test {

// Answers the simulated tracker's requests by command number from a script of
// payloads, and records every request in order.
class TrackerScript {
 public:
  using Bytes = platform::BluetoothBytes;
  struct Answer {
    std::optional<Bytes> payload;  // nullopt: no answer at all
    double delay = 0;              // seconds before the answer goes out
  };

  // A bound tracker on 2.3 with a clock at 2017-07-14 02:40 UTC, +1 h, token 0x12345678.
  TrackerScript() {
    answers[2] = {Bytes{0x10, 0x61, 0x68, 0x59, 0x02}};
    answers[6] = {Bytes{0x01, 0x06, 0xFA, 0x3C, 0x06, 0xFA, 0x0C, 0xFF, 0, 0, 0, 0, 0x10, 0, 0,
                        0x04, 0x1B}};
    answers[56] = {Bytes{0x78, 0x56, 0x34, 0x12}};
  }

  void attach(platform::SimulatedTracker& tracker) {
    tracker.setResponder([this](const Bytes& payload, const platform::SimulatedTracker::Reply& reply) {
      if (payload.empty())
        return;
      requests.push_back(payload);
      auto it = answers.find(payload[0]);
      Answer answer = it != answers.end() ? it->second : Answer{Bytes{}};
      if (!answer.payload)
        return;
      if (answer.delay > 0)
        platform::RunLoop::main().postAfter(answer.delay,
                                            [reply, p = *answer.payload] { reply(p); });
      else
        reply(*answer.payload);
    });
  }

  std::vector<int> commands() const {
    std::vector<int> out;
    for (auto& r : requests)
      out.push_back(r[0]);
    return out;
  }
  int count(int command) const {
    int n = 0;
    for (auto& r : requests)
      n += r[0] == command;
    return n;
  }

  std::map<int, Answer> answers;  // command number: answer (default: an empty acknowledgement)
  std::vector<Bytes> requests;
};

}  // namespace tracker_test
