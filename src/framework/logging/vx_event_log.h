#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

// Receives named events with optional parameters (null when none).
class VXEventLogger {
 public:
  virtual ~VXEventLogger() = default;
  virtual void logEvent(const std::string& name) = 0;
  virtual void logEvent(const std::string& name, const platform::Value& parameters) = 0;
};

// Fans events out to every added logger, in the order added. A logger added
// twice is called twice. Loggers may be added while an event is delivered;
// they hear the next event.
class VXEventLog : public platform::Object {
 public:
  static std::shared_ptr<VXEventLog> sharedLog();

  void addLogger(std::shared_ptr<VXEventLogger> logger);
  void logEvent(const std::string& name);
  void logEvent(const std::string& name, const platform::Value& parameters);
  size_t loggerCount() const;

 private:
  std::vector<std::shared_ptr<VXEventLogger>> snapshot() const;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<VXEventLogger>> loggers_;
};

// System log lines "LOGGER > <name>" and "LOGGER > <name> | <parameters>".
class VXConsoleLogger : public VXEventLogger {
 public:
  void logEvent(const std::string& name) override;
  void logEvent(const std::string& name, const platform::Value& parameters) override;
};

// What the Flurry event logger forwards to: the analytics client.
class VXFlurryEventClient {
 public:
  virtual ~VXFlurryEventClient() = default;
  virtual void logEvent(const std::string& name) = 0;
  virtual void logEvent(const std::string& name, const platform::Value& parameters) = 0;
};

// Forwards events unchanged to the analytics client; drops them while the app
// has no client.
class VXFlurryLogger : public VXEventLogger {
 public:
  explicit VXFlurryLogger(std::shared_ptr<VXFlurryEventClient> client = nullptr)
      : client_(std::move(client)) {}
  void logEvent(const std::string& name) override;
  void logEvent(const std::string& name, const platform::Value& parameters) override;

 private:
  std::shared_ptr<VXFlurryEventClient> client_;
};

inline constexpr const char* kVXNotificationLoggerNotification = "VXNotificationLoggerNotification";
inline constexpr const char* kVXNotificationLoggerObjectKey = "loggerObject";

// The payload of a logger notification.
class VXNotificationLoggerObject : public platform::Object {
 public:
  static std::shared_ptr<VXNotificationLoggerObject> objectWithLogEventName(std::string name);
  static std::shared_ptr<VXNotificationLoggerObject> objectWithLogEventName(
      std::string name,
      platform::Value parameters);

  const std::string& logEventName() const { return logEventName_; }
  void setLogEventName(std::string name) { logEventName_ = std::move(name); }
  const platform::Value& logEventParameters() const { return logEventParameters_; }
  void setLogEventParameters(platform::Value parameters) {
    logEventParameters_ = std::move(parameters);
  }

 private:
  std::string logEventName_;
  platform::Value logEventParameters_;
};

// Posts "VXNotificationLoggerNotification" on the default centre with itself
// as the object and {"loggerObject": VXNotificationLoggerObject} as user info.
// Create it with std::make_shared (it names itself as the sender).
class VXNotificationLogger : public platform::Object, public VXEventLogger {
 public:
  void logEvent(const std::string& name) override;
  void logEvent(const std::string& name, const platform::Value& parameters) override;
};
