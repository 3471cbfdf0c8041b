#pragma once

#include <memory>
#include <string>

namespace kv::test {

// Ends the test program with a message when the scope has not finished after the given
// real time: a deadlock then fails the test instead of hanging the run.
class Watchdog {
 public:
  explicit Watchdog(std::string what, double seconds = 30.0);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kv::test
