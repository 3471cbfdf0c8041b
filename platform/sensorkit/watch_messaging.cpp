/*
 * Sends app messages to watches over the central's link and turns what the back end reports into
 * handler and delegate calls. Operations on a watch fill in a message and pass it to send(),
 * mostly through sendWith(); send() adds the central's app UUID, hands the message to the link and
 * posts the answer to the main run loop. Reports come in through watchConnected(),
 * watchDisconnected() and received(). The central owns its watches by name while a watch refers
 * back weakly, so the two form no ownership cycle.
 */
#include "platform/sensorkit/watch_messaging.h"

#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"

namespace platform {
namespace {

// Returned by reference so that setDefaultCentral() can replace the pointer itself, not a copy.
std::shared_ptr<WatchCentral>& defaultSlot() {
  static std::shared_ptr<WatchCentral> central;
  return central;
}

Error watchError(int code, const std::string& text) {
  return Error("PBErrorDomain", code, text);
}

// A handle is an object of its own, so dropping every reference to it is harmless.
class UpdateHandle final : public Object {};

}  // namespace

Watch::Watch(std::weak_ptr<WatchCentral> central, std::string name)
    : central_(std::move(central)), name_(std::move(name)) {}

void Watch::send(WatchMessage message, std::function<void(std::optional<Error>, bool)> done) {
  auto central = central_.lock();
  auto self = sharedAs<Watch>();
  auto answer = [done](std::optional<Error> error, bool supported) {
    RunLoop::main().post([done, error, supported] { done(error, supported); });
  };
  // Error 1 covers three cases: the central is gone, it has no link, or the watch is disconnected.
  // The connection is tested only here, so a watch that drops after this point still gets whatever
  // the link answers.
  if (!central || !central->link() || !connected_)
    return answer(watchError(1, "The watch is not connected."), false);
  message.appUUID = central->appUUID();
  // The back end may answer at once; the completion still comes from the loop.
  central->link()->deliver(*this, message, answer);
}

void Watch::appMessagesGetIsSupported(SupportCompletion done) {
  std::weak_ptr<Watch> weak = sharedAs<Watch>();
  WatchMessage m;
  m.kind = WatchMessage::Kind::kSupportQuery;
  send(m, [weak, done](std::optional<Error> error, bool supported) {
    // An error outweighs the flag: an answer with an error and supported set to true reaches done
    // as false.
    if (auto self = weak.lock(); self && done)
      done(self, !error && supported);
  });
}

// The pending answer holds the watch weakly and so does not keep it alive. If the watch is gone
// when the answer comes, done is not called; an empty done is allowed.
void Watch::sendWith(WatchMessage message, Completion done) {
  std::weak_ptr<Watch> weak = sharedAs<Watch>();
  send(std::move(message), [weak, done = std::move(done)](std::optional<Error> error, bool) {
    if (auto self = weak.lock(); self && done)
      done(self, error);
  });
}

void Watch::sportsAppSetTitle(const std::string& title,
                              std::shared_ptr<Object> icon,
                              Completion done) {
  WatchMessage m;
  m.kind = WatchMessage::Kind::kSetTitle;
  m.title = title;
  m.icon = std::move(icon);
  sendWith(std::move(m), std::move(done));
}

void Watch::sportsAppLaunch(Completion done) {
  WatchMessage m;
  m.kind = WatchMessage::Kind::kLaunch;
  sendWith(std::move(m), std::move(done));
}

void Watch::sportsAppKill(Completion done) {
  WatchMessage m;
  m.kind = WatchMessage::Kind::kKill;
  sendWith(std::move(m), std::move(done));
}

void Watch::closeSession(Completion done) {
  WatchMessage m;
  m.kind = WatchMessage::Kind::kCloseSession;
  sendWith(std::move(m), std::move(done));
}

void Watch::sportsAppSetMetric(bool metric, Completion done) {
  WatchMessage m;
  m.kind = WatchMessage::Kind::kSetMetric;
  m.metric = metric;
  sendWith(std::move(m), std::move(done));
}

void Watch::sportsAppSetActivityState(std::uint32_t state, Completion done) {
  WatchMessage m;
  m.kind = WatchMessage::Kind::kSetActivityState;
  m.activityState = state;
  sendWith(std::move(m), std::move(done));
}

void Watch::sportsAppUpdate(const WatchUpdate& update, Completion done) {
  WatchMessage m;
  m.kind = WatchMessage::Kind::kUpdate;
  m.update = update;
  sendWith(std::move(m), std::move(done));
}

// Only a weak reference to the handle is stored, so the caller has to hold on to it: once it is
// released, received() skips the handler.
std::shared_ptr<Object> Watch::sportsAppAddReceiveUpdateHandler(UpdateHandler handler) {
  auto handle = std::make_shared<UpdateHandle>();
  handlers_.emplace_back(handle, std::move(handler));
  return handle;
}

// Also sweeps out entries whose handle has expired, so passing nullptr removes just those.
void Watch::appMessagesRemoveUpdateHandler(const std::shared_ptr<Object>& handle) {
  std::erase_if(handlers_, [&](auto& h) {
    auto kept = h.first.lock();
    return !kept || kept == handle;
  });
}

void Watch::received(std::uint32_t activityState) {
  auto self = sharedAs<Watch>();
  // A snapshot: a handler may remove itself or others.
  auto handlers = handlers_;
  for (auto& [handle, handler] : handlers) {
    if (handle.expired())
      continue;
    // The snapshot still lists handlers removed earlier in this round, so each one is looked up
    // again in handlers_ before it is called. If A removes B, B is skipped; a handler added by A
    // waits for the next report.
    bool stillThere = false;
    for (auto& h : handlers_)
      stillThere = stillThere || h.first.lock() == handle.lock();
    if (stillThere && handler && !handler(self, activityState))
      logInfo("Watch messaging: an update handler refused a message");
  }
}

std::shared_ptr<WatchCentral> WatchCentral::defaultCentral() {
  auto& slot = defaultSlot();
  if (!slot)
    slot = create();
  return slot;
}

void WatchCentral::setDefaultCentral(std::shared_ptr<WatchCentral> central) {
  defaultSlot() = std::move(central);
}

std::shared_ptr<WatchCentral> WatchCentral::create() {
  return std::make_shared<WatchCentral>();
}

// A disconnect does not clear last_, hence the check. If A connects, then B, and B drops, the
// result is nullptr even though A is still connected.
std::shared_ptr<Watch> WatchCentral::lastConnectedWatch() const {
  auto w = last_.lock();
  return w && w->isConnected() ? w : nullptr;
}

std::vector<std::shared_ptr<Watch>> WatchCentral::connectedWatches() const {
  std::vector<std::shared_ptr<Watch>> out;
  for (auto& [name, w] : watches_)
    if (w->isConnected())
      out.push_back(w);
  return out;
}

std::shared_ptr<Watch> WatchCentral::watchConnected(const std::string& name) {
  // A name not seen before yields a null slot, which makes isNew true. Watches stay in the map
  // after a disconnect, so a returning name gets the same object, handlers included, with isNew
  // false.
  auto& slot = watches_[name];
  bool isNew = !slot;
  if (!slot)
    slot = std::make_shared<Watch>(sharedAs<WatchCentral>(), name);
  auto watch = slot;
  // A repeated report for a connected watch changes nothing and does not notify the delegate
  // again.
  if (watch->connected_)
    return watch;
  watch->connected_ = true;
  last_ = watch;
  std::weak_ptr<WatchCentral> weak = sharedAs<WatchCentral>();
  // connected_ has changed already, while the delegate hears of it later from the loop. The
  // central is held weakly, so the notice is dropped if it has gone by then.
  RunLoop::main().post([weak, watch, isNew] {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto d = self->delegate())
      d->watchCentralWatchDidConnect(*self, watch, isNew);
  });
  return watch;
}

void WatchCentral::watchDisconnected(const std::string& name) {
  auto it = watches_.find(name);
  if (it == watches_.end() || !it->second->connected_)
    return;
  auto watch = it->second;
  watch->connected_ = false;
  std::weak_ptr<WatchCentral> weak = sharedAs<WatchCentral>();
  RunLoop::main().post([weak, watch] {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto d = self->delegate())
      d->watchCentralWatchDidDisconnect(*self, watch);
  });
}

}  // namespace platform
