#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/uuid.h"
#include "platform/foundation/value.h"

namespace platform {

class Watch;
class WatchCentral;

// An app message: small integer keys to values.
using WatchUpdate = std::map<std::uint32_t, Value>;

// What the kit sends a watch (the back end carries it).
struct WatchMessage {
  enum class Kind {
    kSupportQuery,
    kSetTitle,
    kLaunch,
    kKill,
    kCloseSession,
    kSetMetric,
    kSetActivityState,
    kUpdate,
  };
  Kind kind = Kind::kUpdate;
  UUID appUUID;
  std::string title;
  std::shared_ptr<Object> icon;
  bool metric = false;
  std::uint32_t activityState = 0;
  WatchUpdate update;
};

// The way to the watches. The app has none (no watch is ever connected); tests
// use the fake. Main thread.
class WatchLink {
 public:
  virtual ~WatchLink() = default;
  // Answers with the support flag for a query, nothing else.
  virtual void deliver(const Watch& watch,
                       const WatchMessage& message,
                       std::function<void(std::optional<Error>, bool supported)> done) = 0;
};

// Called on the main run loop.
class WatchCentralDelegate {
 public:
  virtual ~WatchCentralDelegate() = default;
  virtual void watchCentralWatchDidConnect(WatchCentral& central,
                                           const std::shared_ptr<Watch>& watch,
                                           bool isNew) {}
  virtual void watchCentralWatchDidDisconnect(WatchCentral& central,
                                              const std::shared_ptr<Watch>& watch) {}
};

// One watch. Every operation ends in its completion, on the main run loop
// (unless the back end withholds it); a watch that is not connected fails at once.
class Watch : public Object {
 public:
  using Completion =
      std::function<void(const std::shared_ptr<Watch>&, const std::optional<Error>&)>;
  using SupportCompletion = std::function<void(const std::shared_ptr<Watch>&, bool supported)>;
  // Gets the activity state the watch reports; answers true.
  using UpdateHandler = std::function<bool(const std::shared_ptr<Watch>&, std::uint32_t state)>;

  std::string className() const override { return "PBWatch"; }
  const std::string& name() const { return name_; }
  bool isConnected() const { return connected_; }

  void appMessagesGetIsSupported(SupportCompletion done);
  void sportsAppSetTitle(const std::string& title, std::shared_ptr<Object> icon, Completion done);
  void sportsAppLaunch(Completion done);
  void sportsAppKill(Completion done);
  void closeSession(Completion done);
  void sportsAppSetMetric(bool metric, Completion done);
  void sportsAppSetActivityState(std::uint32_t state, Completion done);
  void sportsAppUpdate(const WatchUpdate& update, Completion done);
  // The handle removes the handler again.
  std::shared_ptr<Object> sportsAppAddReceiveUpdateHandler(UpdateHandler handler);
  void appMessagesRemoveUpdateHandler(const std::shared_ptr<Object>& handle);

  // From the back end: the watch reported an activity state.
  void received(std::uint32_t activityState);

  Watch(std::weak_ptr<WatchCentral> central, std::string name);

 private:
  friend class WatchCentral;
  void send(WatchMessage message, std::function<void(std::optional<Error>, bool)> done);
  void sendWith(WatchMessage message, Completion done);
  std::weak_ptr<WatchCentral> central_;
  std::string name_;
  bool connected_ = false;
  std::vector<std::pair<std::weak_ptr<Object>, UpdateHandler>> handlers_;
};

// The watch messaging kit's central: watches come and go, and the app's UUID
// addresses the app on the watch.
class WatchCentral : public Object {
 public:
  std::string className() const override { return "PBPebbleCentral"; }
  static std::shared_ptr<WatchCentral> defaultCentral();
  // Replaces the process's central (tests); nullptr makes a fresh one next time.
  static void setDefaultCentral(std::shared_ptr<WatchCentral> central);
  static std::shared_ptr<WatchCentral> create();

  void setDelegate(std::weak_ptr<WatchCentralDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<WatchCentralDelegate> delegate() const { return delegate_.lock(); }
  std::shared_ptr<Watch> lastConnectedWatch() const;
  std::vector<std::shared_ptr<Watch>> connectedWatches() const;
  void setAppUUID(const UUID& uuid) { appUUID_ = uuid; }
  const UUID& appUUID() const { return appUUID_; }

  void setLink(std::shared_ptr<WatchLink> link) { link_ = std::move(link); }
  WatchLink* link() const { return link_.get(); }

  // From the back end.
  std::shared_ptr<Watch> watchConnected(const std::string& name);
  void watchDisconnected(const std::string& name);

 private:
  std::weak_ptr<WatchCentralDelegate> delegate_;
  UUID appUUID_;
  std::shared_ptr<WatchLink> link_;
  std::map<std::string, std::shared_ptr<Watch>> watches_;
  std::weak_ptr<Watch> last_;
};

}  // namespace platform
