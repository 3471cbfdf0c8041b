#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace kv::test {

// A private session bus (dbus-daemon with tests/data/secrets/session-bus.conf,
// no service activation) with gnome-keyring's secret service on it, unlocked
// with a test password, its files in a temporary home. Never the user's bus or
// keyring. Started once per test process on first use, stopped at exit; while
// it runs the process's DBUS_SESSION_BUS_ADDRESS names it.
class KeyringSession {
 public:
  // The running session, or nullptr with the reason in `why` when dbus-daemon or
  // gnome-keyring-daemon is missing or does not come up (tests then skip).
  static KeyringSession* shared(std::string* why);

  const std::string& busAddress() const { return address_; }
  // secret-tool against this keyring (as a user adds an account).
  ProcessResult secretTool(const std::vector<std::string>& args, const std::string& input = {});

  ~KeyringSession();

 private:
  KeyringSession() = default;
  bool start(std::string* why);
  std::vector<std::string> environment() const;

  std::string root_;
  std::string address_;
  BackgroundProcess bus_;
  BackgroundProcess keyring_;
};

}  // namespace kv::test
