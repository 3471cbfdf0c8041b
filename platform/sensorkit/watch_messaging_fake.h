#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sensorkit/watch_messaging.h"

namespace platform {

// A watch back end for tests and --simulate-sensors: records every message,
// connects and drops watches, reports button presses (activity states), and can
// withhold completions until told.
class FakeWatchLink final : public WatchLink, public std::enable_shared_from_this<FakeWatchLink> {
 public:
  struct Sent {
    std::string watch;
    WatchMessage message;
  };
  // Installs itself as the central's link.
  static std::shared_ptr<FakeWatchLink> install(const std::shared_ptr<WatchCentral>& central);

  std::shared_ptr<Watch> connectWatch(const std::string& name);
  void dropWatch(const std::string& name);
  // The watch's button: the sports app reports this activity state.
  void pressButton(const std::string& name, std::uint32_t activityState);

  void setAppMessagesSupported(bool supported) { supported_ = supported; }
  // Completions are kept back until releaseCompletions().
  void setWithholdCompletions(bool withhold) { withhold_ = withhold; }
  size_t withheld() const { return withheld_.size(); }
  void releaseCompletions();
  // Completions fail with this error from now on.
  void setFailure(std::optional<Error> error) { failure_ = std::move(error); }

  const std::vector<Sent>& sent() const { return sent_; }
  void clear() { sent_.clear(); }

  void deliver(const Watch& watch,
               const WatchMessage& message,
               std::function<void(std::optional<Error>, bool)> done) override;

 private:
  std::weak_ptr<WatchCentral> central_;
  std::vector<Sent> sent_;
  std::vector<std::function<void()>> withheld_;
  bool supported_ = true;
  bool withhold_ = false;
  std::optional<Error> failure_;
};

}  // namespace platform
