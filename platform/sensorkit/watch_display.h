#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/sensorkit/sensor_connection.h"

namespace platform {

// A watch display's pages and their text elements, from a small JSON file:
//
//   { "name": "Casio STB-1000",
//     "pages": [ { "key": "distance",
//                  "elements": [ { "key": "distance.ValueString", "label": "DIST" } ] } ] }
//
// "pages" holds 1 to 16 pages with distinct non-empty keys; each page up to 16
// elements with non-empty keys; keys up to 64 bytes, labels up to 32. Other
// members are ignored. Files over 64 KiB are refused.
class DisplayConfiguration {
 public:
  struct Element {
    std::string key;
    std::string label;
  };
  struct Page {
    std::string key;
    std::vector<Element> elements;
  };
  static constexpr size_t kMaxBytes = 64 * 1024;
  static constexpr size_t kMaxPages = 16;
  static constexpr size_t kMaxElements = 16;
  static constexpr size_t kMaxKeyLength = 64;
  static constexpr size_t kMaxLabelLength = 32;

  static Result<std::shared_ptr<DisplayConfiguration>> loadFromFile(const std::string& path);
  static Result<std::shared_ptr<DisplayConfiguration>> fromJSON(std::string_view json);

  const std::string& name() const { return name_; }
  const std::vector<Page>& pages() const { return pages_; }
  bool hasElement(const std::string& key) const;

 private:
  std::string name_;
  std::vector<Page> pages_;
};

class WatchDisplayConnection;

// Called on the main run loop.
class DisplayConnectionDelegate {
 public:
  virtual ~DisplayConnectionDelegate() = default;
  // The display needs its configuration; nullptr leaves it without.
  virtual std::shared_ptr<DisplayConfiguration> displayConnectionConfigurationRequested(
      WatchDisplayConnection& connection) {
    return nullptr;
  }
  virtual void displayConnectionButtonPressed(WatchDisplayConnection& connection, int button) {}
  virtual void displayConnectionButtonReleased(WatchDisplayConnection& connection, int button) {}
  virtual void displayConnectionConfigurationLoadStarted(WatchDisplayConnection& connection) {}
  virtual void displayConnectionConfigurationLoadProgress(WatchDisplayConnection& connection,
                                                          float progress) {}
  virtual void displayConnectionConfigurationLoadFinished(WatchDisplayConnection& connection) {}
  virtual void displayConnectionConfigurationLoadFailed(WatchDisplayConnection& connection,
                                                        const Error& error) {}
  virtual void displayConnectionPageChanged(WatchDisplayConnection& connection, int page) {}
  virtual void displayConnectionSleepOnDisconnectAnswered(WatchDisplayConnection& connection,
                                                          bool accepted) {}
};

class SimulatedWatchDisplay;

// The kit's connection to a watch display (sensor type 0x800000).
class WatchDisplayConnection final : public SensorConnection {
 public:
  static std::shared_ptr<WatchDisplayConnection> create(
      std::weak_ptr<HardwareConnector> connector,
      std::shared_ptr<SimulatedWatchDisplay> display);

  std::uint32_t sensorSubType() const;
  void setDisplayDelegate(std::weak_ptr<DisplayConnectionDelegate> delegate);
  std::shared_ptr<DisplayConnectionDelegate> displayDelegate() const {
    return displayDelegate_.lock();
  }
  // Values set between begin and end reach the display as one batch; a value
  // set outside a batch is sent on its own at once.
  void beginUpdates();
  void endUpdates();
  void setValue(const std::string& text, const std::string& elementKey);
  // The keys of the pages worth writing now: the one shown and the next.
  std::vector<std::string> recommendedPageKeys() const;
  // 0 (off) to 100 (full).
  void setBacklight(int level);
  void disconnect() override;

  // From the display.
  void displayCameInRange();
  void displayWentAway();
  void displayButton(int button);
  void displayPageChanged(int page);

  WatchDisplayConnection(std::weak_ptr<HardwareConnector> connector,
                         std::shared_ptr<SimulatedWatchDisplay> display);

 private:
  void maybeLoadConfiguration();
  template <typename F>
  void tellDisplayDelegate(F&& f);

  std::shared_ptr<SimulatedWatchDisplay> display_;
  std::weak_ptr<DisplayConnectionDelegate> displayDelegate_;
  int batchDepth_ = 0;
  std::map<std::string, std::string> batch_;
  bool loading_ = false;
  bool ended_ = false;
};

// A watch display within reach of the kit (tests, --simulate-sensors). Records
// what it is sent.
class SimulatedWatchDisplay : public std::enable_shared_from_this<SimulatedWatchDisplay> {
 public:
  using Batch = std::map<std::string, std::string>;
  static std::shared_ptr<SimulatedWatchDisplay> create(
      std::uint16_t deviceNumber = 0x5717,
      std::uint32_t subType = kDisplaySubTypeCasio);

  std::uint16_t deviceNumber() const { return deviceNumber_; }
  std::uint32_t subType() const { return subType_; }
  // In range at first; a connection follows it.
  void setInRange(bool inRange);
  bool isInRange() const { return inRange_; }
  // The watch's buttons: pressed and released.
  void pressButton(int button);
  // Shows another page (0-based, within the configuration).
  void showPage(int page);
  int visiblePage() const { return page_; }

  const std::vector<Batch>& batches() const { return batches_; }
  // Every element's latest text.
  const Batch& screen() const { return screen_; }
  int backlight() const { return backlight_; }
  const std::shared_ptr<DisplayConfiguration>& configuration() const { return configuration_; }
  const std::string& applicationName() const { return applicationName_; }

 private:
  friend class WatchDisplayConnection;
  SimulatedWatchDisplay() = default;
  void receive(const Batch& batch);

  std::uint16_t deviceNumber_ = 0;
  std::uint32_t subType_ = kDisplaySubTypeCasio;
  bool inRange_ = true;
  int page_ = 0;
  int backlight_ = 0;
  std::vector<Batch> batches_;
  Batch screen_;
  std::shared_ptr<DisplayConfiguration> configuration_;
  std::string applicationName_;
  std::weak_ptr<WatchDisplayConnection> connection_;
};

}  // namespace platform
