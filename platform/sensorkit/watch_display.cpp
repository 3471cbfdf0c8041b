/*
 * Joins a connection object to a simulated watch display and carries text, configuration, page
 * changes and button presses between them. The display holds the configuration, page and screen
 * and points weakly at its current connection, which holds the display strongly. Coming into range
 * binds and connects; once a display delegate is also present, it is asked for a configuration if
 * the display has none. Delegate calls are posted to the main run loop, while text goes to the
 * display directly, singly or as a batch.
 */
#include "platform/sensorkit/watch_display.h"

#include <algorithm>

#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/sensorkit/hardware_connector.h"

namespace platform {

std::shared_ptr<WatchDisplayConnection> WatchDisplayConnection::create(
    std::weak_ptr<HardwareConnector> connector,
    std::shared_ptr<SimulatedWatchDisplay> display) {
  auto c = std::make_shared<WatchDisplayConnection>(std::move(connector), display);
  // A display serves one connection, so the earlier one is ended before the new one is put in its
  // place.
  if (auto old = display->connection_.lock())
    old->disconnect();
  display->connection_ = c;
  c->setStatus(SensorConnectionStatus::kConnecting);
  if (display->isInRange()) {
    std::weak_ptr<WatchDisplayConnection> weak = c;
    // Posted, so the caller has the connection and can set its delegates before it connects. Out
    // of range, it stays connecting until setInRange(true).
    RunLoop::main().post([weak] {
      if (auto self = weak.lock())
        self->displayCameInRange();
    });
  }
  return c;
}

WatchDisplayConnection::WatchDisplayConnection(std::weak_ptr<HardwareConnector> connector,
                                               std::shared_ptr<SimulatedWatchDisplay> display)
    : SensorConnection(std::move(connector), kSensorTypeDisplay, kNetworkTypeBTLE),
      display_(std::move(display)) {}

std::uint32_t WatchDisplayConnection::sensorSubType() const {
  return display_->subType();
}

template <typename F>
void WatchDisplayConnection::tellDisplayDelegate(F&& f) {
  std::weak_ptr<WatchDisplayConnection> weak = sharedAs<WatchDisplayConnection>();
  RunLoop::main().post([weak, f = std::forward<F>(f)] {
    auto self = weak.lock();
    // Tested when the post runs: display callbacks still queued at disconnect() are dropped,
    // whereas the base class still delivers the final status changes.
    if (!self || self->ended_)
      return;
    if (auto d = self->displayDelegate())
      f(*d, *self);
  });
}

void WatchDisplayConnection::setDisplayDelegate(std::weak_ptr<DisplayConnectionDelegate> delegate) {
  displayDelegate_ = std::move(delegate);
  maybeLoadConfiguration();
}

void WatchDisplayConnection::displayCameInRange() {
  // Both the post from create() and setInRange() can lead here; the second arrival finds the
  // connection made and does nothing.
  if (ended_ || connectionStatus() == SensorConnectionStatus::kConnected)
    return;
  bind(display_->deviceNumber(), {});
  auto connector = connector_.lock();
  if (connector)
    display_->applicationName_ =
        connector->settings().applicationName(kSensorTypeDisplay, display_->subType());
  setStatus(SensorConnectionStatus::kConnected);
  if (connector)
    connector->connected(sharedAs<SensorConnection>());
  maybeLoadConfiguration();
}

// Only interrupts: the binding and the display's link stay, so coming back into range connects the
// same object again.
void WatchDisplayConnection::displayWentAway() {
  if (ended_ || connectionStatus() != SensorConnectionStatus::kConnected)
    return;
  setStatus(SensorConnectionStatus::kInterrupted);
  tellTimeout();
}

// The display holds no configuration until its delegate gives one.
void WatchDisplayConnection::maybeLoadConfiguration() {
  // Called when the connection is made and when the delegate is set, so whichever comes second
  // starts the load. loading_ stops a second request while one is queued.
  if (ended_ || loading_ || display_->configuration_ ||
      connectionStatus() != SensorConnectionStatus::kConnected || displayDelegate_.expired())
    return;
  loading_ = true;
  tellDisplayDelegate([](DisplayConnectionDelegate& d, WatchDisplayConnection& c) {
    // Cleared before asking, so after a refusal a later connect or a newly set delegate can ask
    // again.
    c.loading_ = false;
    auto config = d.displayConnectionConfigurationRequested(c);
    if (!config) {
      d.displayConnectionConfigurationLoadFailed(
          c, Error("WFDisplayConfiguration", 3, "No display configuration was given."));
      return;
    }
    d.displayConnectionConfigurationLoadStarted(c);
    // In place before the finished callback, so a delegate may set values for its elements from
    // there. Showing starts at page 0.
    c.display_->configuration_ = config;
    c.display_->page_ = 0;
    d.displayConnectionConfigurationLoadProgress(c, 1.0f);
    d.displayConnectionConfigurationLoadFinished(c);
  });
}

void WatchDisplayConnection::beginUpdates() {
  ++batchDepth_;
}

// Batches nest: at depth 2 the first call only lowers it to 1, the second reaches 0 and sends. A
// call without a matching begin is ignored.
void WatchDisplayConnection::endUpdates() {
  if (batchDepth_ == 0)
    return;
  if (--batchDepth_ > 0)
    return;
  // Emptied before the connection check, so a batch that cannot be delivered is dropped, not kept
  // for later. clear() is needed as a moved-from container has no guaranteed content.
  auto batch = std::move(batch_);
  batch_.clear();
  if (!batch.empty() && !ended_ && connectionStatus() == SensorConnectionStatus::kConnected)
    display_->receive(batch);
}

void WatchDisplayConnection::setValue(const std::string& text, const std::string& elementKey) {
  auto& config = display_->configuration_;
  // Keys are checked only once a configuration exists; before that, any key passes.
  if (config && !config->hasElement(elementKey)) {
    logInfo("Watch display: no element \"" + elementKey + "\"; text dropped");
    return;
  }
  if (batchDepth_ > 0) {
    // The last text for a key wins: "1" then "2" within a batch sends just "2".
    batch_[elementKey] = text;
    return;
  }
  if (!ended_ && connectionStatus() == SensorConnectionStatus::kConnected)
    display_->receive({{elementKey, text}});
}

std::vector<std::string> WatchDisplayConnection::recommendedPageKeys() const {
  auto& config = display_->configuration_;
  if (!config || config->pages().empty())
    return {};
  auto& pages = config->pages();
  // The page shown and the one after it, wrapping round: with 3 pages and page 2 shown, the next
  // is (2 + 1) % 3 = 0. A single page gives one key.
  auto shown = static_cast<size_t>(std::max(0, display_->page_)) % pages.size();
  std::vector<std::string> keys{pages[shown].key};
  if (pages.size() > 1)
    keys.push_back(pages[(shown + 1) % pages.size()].key);
  return keys;
}

void WatchDisplayConnection::setBacklight(int level) {
  // Levels are limited to 0 to 100, so 150 becomes 100; without a connection the call does
  // nothing.
  if (!ended_ && connectionStatus() == SensorConnectionStatus::kConnected)
    display_->backlight_ = std::clamp(level, 0, 100);
}

void WatchDisplayConnection::disconnect() {
  if (ended_)
    return;
  setStatus(SensorConnectionStatus::kDisconnecting);
  ended_ = true;
  // Cleared only while it still points here, so another connection's link is left alone.
  if (display_->connection_.lock().get() == this)
    display_->connection_.reset();
  setStatus(SensorConnectionStatus::kIdle);
  // Last, because the connector's list may hold a reference that keeps this object alive; no
  // member should be used after it.
  leave();
}

void WatchDisplayConnection::displayButton(int button) {
  if (connectionStatus() != SensorConnectionStatus::kConnected)
    return;
  // Press and release go in one post, so the delegate gets them as a pair, in this order.
  tellDisplayDelegate([button](DisplayConnectionDelegate& d, WatchDisplayConnection& c) {
    d.displayConnectionButtonPressed(c, button);
    d.displayConnectionButtonReleased(c, button);
  });
}

void WatchDisplayConnection::displayPageChanged(int page) {
  tellDisplayDelegate([page](DisplayConnectionDelegate& d, WatchDisplayConnection& c) {
    d.displayConnectionPageChanged(c, page);
  });
}

std::shared_ptr<SimulatedWatchDisplay> SimulatedWatchDisplay::create(std::uint16_t deviceNumber,
                                                                     std::uint32_t subType) {
  auto d = std::shared_ptr<SimulatedWatchDisplay>(new SimulatedWatchDisplay());
  d->deviceNumber_ = deviceNumber;
  d->subType_ = subType;
  return d;
}

void SimulatedWatchDisplay::setInRange(bool inRange) {
  // Repeating the current value is ignored, so the connection sees only real changes of range.
  if (inRange == inRange_)
    return;
  inRange_ = inRange;
  if (auto c = connection_.lock())
    inRange ? c->displayCameInRange() : c->displayWentAway();
}

void SimulatedWatchDisplay::pressButton(int button) {
  if (auto c = connection_.lock(); c && inRange_)
    c->displayButton(button);
}

void SimulatedWatchDisplay::showPage(int page) {
  // With 3 pages, 0 to 2 are accepted. The page is remembered even when no connection is there to
  // be told.
  if (!configuration_ || page < 0 || page >= static_cast<int>(configuration_->pages().size()))
    return;
  page_ = page;
  if (auto c = connection_.lock())
    c->displayPageChanged(page);
}

void SimulatedWatchDisplay::receive(const Batch& batch) {
  // batches_ records each delivery as it came, while screen_ merges them: elements missing from a
  // batch keep their earlier text.
  batches_.push_back(batch);
  for (auto& [k, v] : batch)
    screen_[k] = v;
}

}  // namespace platform
