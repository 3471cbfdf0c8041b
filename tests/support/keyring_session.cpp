/*
 * Brings up a private session bus and a gnome-keyring daemon on it, both kept in one temporary
 * folder, and hands the same session to every caller in the process. The bus comes first, because
 * the address it prints goes into the environment the keyring daemon and the command-line tools
 * run with. A step that fails leaves a reason and ends the start, and the destructor then clears
 * up what was begun.
 */
#include "tests/support/keyring_session.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "tests/support/temp_dir.h"

namespace kv::test {

namespace {

constexpr const char* kTestPassword = "kestravon-test-keyring";

struct SharedSession {
  std::once_flag once;
  std::unique_ptr<KeyringSession> session;
  std::string why;
};

SharedSession& sharedSession() {
  // Stopped at exit, after the tests.
  static SharedSession shared;
  return shared;
}

}  // namespace

KeyringSession* KeyringSession::shared(std::string* why) {
  auto& shared = sharedSession();
  // call_once counts a failed start as done too, so later callers get the stored reason without
  // another attempt. The failed session is destroyed as the lambda returns.
  std::call_once(shared.once, [&] {
    std::unique_ptr<KeyringSession> session(new KeyringSession());
    if (session->start(&shared.why))
      shared.session = std::move(session);
  });
  if (!shared.session && why)
    *why = shared.why;
  return shared.session.get();
}

// Holds usable values only once root_ and address_ are set, so start() first calls it after the
// bus has printed its address.
std::vector<std::string> KeyringSession::environment() const {
  return {
      "DBUS_SESSION_BUS_ADDRESS=" + address_,          "HOME=" + root_ + "/home",
      "XDG_DATA_HOME=" + root_ + "/home/.local/share", "XDG_CONFIG_HOME=" + root_ + "/home/.config",
      "XDG_CACHE_HOME=" + root_ + "/home/.cache",      "XDG_RUNTIME_DIR=" + root_ + "/run"};
}

bool KeyringSession::start(std::string* why) {
  for (const char* tool : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon"}) {
    if (!programExists(tool)) {
      *why = std::string(tool) + " is not installed";
      return false;
    }
  }
  char pattern[] = "/tmp/kv-keyring-XXXXXX";
  if (!::mkdtemp(pattern)) {
    *why = "cannot make a temporary folder";
    return false;
  }
  root_ = pattern;
  std::error_code ec;
  std::filesystem::create_directories(root_ + "/home/.local/share", ec);
  // The runtime directory has to be open to its owner alone, hence the mode set next.
  std::filesystem::create_directories(root_ + "/run", ec);
  ::chmod((root_ + "/run").c_str(), 0700);

  std::string config = (testDataDir() / "secrets" / "session-bus.conf").string();
  if (!bus_.start({"dbus-daemon", "--nofork", "--config-file=" + config,
                   "--address=unix:dir=" + root_, "--print-address"},
                  {}, {}, &address_) ||
      address_.empty()) {
    *why = "the private session bus did not start";
    return false;
  }
  // With --unlock the daemon reads the password from its standard input.
  if (!keyring_.start({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                      environment(), kTestPassword)) {
    *why = "gnome-keyring-daemon did not start";
    return false;
  }
  // Ready once the secret service owns its name on the bus.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool ready = false;
  while (!ready && std::chrono::steady_clock::now() < deadline) {
    auto reply = runProcess({"dbus-send", "--session", "--dest=org.freedesktop.DBus",
                             "--print-reply", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
                            {}, environment());
    // A name without an owner is also a successful reply, just with "boolean false", so the exit
    // status alone does not show readiness.
    ready = reply.exitStatus == 0 && reply.output.find("boolean true") != std::string::npos;
    if (!ready)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ready) {
    *why = "gnome-keyring-daemon did not come up on the private bus";
    return false;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  return true;
}

ProcessResult KeyringSession::secretTool(const std::vector<std::string>& args,
                                         const std::string& input) {
  std::vector<std::string> argv{"secret-tool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, input, environment());
}

KeyringSession::~KeyringSession() {
  // The keyring is a client of the bus, so it stops first; the folder goes once both have been
  // stopped. root_ is still empty when a tool was not installed.
  keyring_.stop();
  bus_.stop();
  if (!root_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
}

}  // namespace kv::test
