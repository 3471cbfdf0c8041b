#include "src/framework/logging/vx_event_log.h"

#include "platform/foundation/notification_center.h"
#include "src/framework/logging/vx_logging_service.h"

std::shared_ptr<VXEventLog> VXEventLog::sharedLog() {
  // Never destroyed: late destructors and threads may still report events.
  static const auto* log = new std::shared_ptr<VXEventLog>(std::make_shared<VXEventLog>());
  return *log;
}

void VXEventLog::addLogger(std::shared_ptr<VXEventLogger> logger) {
  if (!logger)
    return;
  std::lock_guard lock(mutex_);
  loggers_.push_back(std::move(logger));
}

std::vector<std::shared_ptr<VXEventLogger>> VXEventLog::snapshot() const {
  std::lock_guard lock(mutex_);
  return loggers_;
}

size_t VXEventLog::loggerCount() const {
  std::lock_guard lock(mutex_);
  return loggers_.size();
}

void VXEventLog::logEvent(const std::string& name) {
  for (const auto& logger : snapshot())
    logger->logEvent(name);
}

void VXEventLog::logEvent(const std::string& name, const platform::Value& parameters) {
  for (const auto& logger : snapshot())
    logger->logEvent(name, parameters);
}

void VXConsoleLogger::logEvent(const std::string& name) {
  VXSystemLog("LOGGER > " + name);
}

void VXConsoleLogger::logEvent(const std::string& name, const platform::Value& parameters) {
  VXSystemLog("LOGGER > " + name + " | " +
              (parameters.isNull() ? std::string("(null)") : parameters.debugDescription()));
}

void VXFlurryLogger::logEvent(const std::string& name) {
  if (client_)
    client_->logEvent(name);
}

void VXFlurryLogger::logEvent(const std::string& name, const platform::Value& parameters) {
  if (client_)
    client_->logEvent(name, parameters);
}

std::shared_ptr<VXNotificationLoggerObject> VXNotificationLoggerObject::objectWithLogEventName(
    std::string name) {
  return objectWithLogEventName(std::move(name), platform::Value());
}

std::shared_ptr<VXNotificationLoggerObject> VXNotificationLoggerObject::objectWithLogEventName(
    std::string name,
    platform::Value parameters) {
  auto object = std::make_shared<VXNotificationLoggerObject>();
  object->setLogEventName(std::move(name));
  object->setLogEventParameters(std::move(parameters));
  return object;
}

void VXNotificationLogger::logEvent(const std::string& name) {
  logEvent(name, platform::Value());
}

void VXNotificationLogger::logEvent(const std::string& name, const platform::Value& parameters) {
  platform::Value userInfo;
  userInfo.set(
      kVXNotificationLoggerObjectKey,
      platform::Value(VXNotificationLoggerObject::objectWithLogEventName(name, parameters)));
  platform::NotificationCenter::defaultCenter().post(kVXNotificationLoggerNotification,
                                                     weak_from_this().lock(), std::move(userInfo));
}
