/*
 * Implements the analytics client interfaces without a network service, by recording calls in an
 * EventLog. Each client holds the log through a shared pointer, by default the one from
 * EventLog::shared(), so lines from different clients interleave in one file and the log's own
 * lock orders them. Two clients hold more than the log: the web one keeps its trackers behind a
 * mutex, and the attribution one a URL scheme.
 */
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/analytics/analytics_clients.h"
#include "platform/analytics/event_log.h"

namespace platform::analytics {

// The local back end: every call becomes a line of the event log. Keys, ids
// issued by a service and tokens are never written, only that they were set.

class LocalSessionClient : public SessionClient {
 public:
  // A caller can pass a log with a fixed path instead; the default one looks up the app home again
  // at each write.
  explicit LocalSessionClient(std::shared_ptr<EventLog> log = EventLog::shared()) : log_(std::move(log)) {}
  void integrate(const std::string& appKey) override;
  void setHttpsEnabled(bool enabled) override;
  void setLoggingEnabled(bool enabled) override;
  void openSession() override;
  void resumeSession() override;
  void closeSession() override;
  void upload() override;
  void tagEvent(const std::string& name, const Value& attributes) override;
  void tagScreen(const std::string& name) override;
  void triggerInAppMessage(const std::string& triggerName) override;
  // The optional keeps "no value" apart from an empty string.
  void setCustomDimension(std::int32_t index, const std::optional<std::string>& value) override;
  void setPushToken(const Data& deviceToken) override;
  void handleRemoteNotification(const Value& payload) override;
  bool handleOpenURL(const std::string& url) override;

 private:
  std::shared_ptr<EventLog> log_;
};

class LocalWebAnalytics : public WebAnalytics {
 public:
  explicit LocalWebAnalytics(std::shared_ptr<EventLog> log = EventLog::shared()) : log_(std::move(log)) {}
  std::shared_ptr<WebTracker> trackerWithTrackingId(const std::string& trackingId) override;
  // May be asked for before a tracker exists; TrackedViewController checks the result for null and
  // then sends nothing.
  std::shared_ptr<WebTracker> defaultTracker() const override;

 private:
  std::shared_ptr<EventLog> log_;
  // Mutable so that the const defaultTracker() can lock it too.
  mutable std::mutex mutex_;
  // A vector keeps the order in which trackers were added, which a map sorted by string would
  // lose. The shared pointers keep a tracker handed out earlier valid when the vector grows.
  std::vector<std::pair<std::string, std::shared_ptr<WebTracker>>> trackers_;
};

class LocalUsageEventClient : public UsageEventClient {
 public:
  explicit LocalUsageEventClient(std::shared_ptr<EventLog> log = EventLog::shared()) : log_(std::move(log)) {}
  void startSession(const std::string& apiKey) override;
  void setSecureTransportEnabled(bool enabled) override;
  void setSessionReportOnCloseEnabled(bool enabled) override;
  void logEvent(const std::string& name) override;
  // Both overloads are overridden here, since overriding one alone would hide the other from
  // callers that use this class directly.
  void logEvent(const std::string& name, const Value& parameters) override;

 private:
  std::shared_ptr<EventLog> log_;
};

class LocalAttributionClient : public AttributionClient {
 public:
  explicit LocalAttributionClient(std::shared_ptr<EventLog> log = EventLog::shared()) : log_(std::move(log)) {}
  void setURLScheme(const std::string& scheme) override;
  void setClientId(const std::string& clientId) override;
  void setAppleId(const std::string& appStoreId) override;
  void setIsUpgrade(bool upgrade) override;
  void reportAppOpen() override;
  void sendEvent(const std::string& name, const std::string& data) override;
  // Takes URLs of its own scheme.
  bool handleOpenURL(const std::string& url) override;

 private:
  std::shared_ptr<EventLog> log_;
  // Empty after construction, so there is no scheme of its own until one is set.
  std::string scheme_;
};

class LocalConversionPing : public ConversionPing {
 public:
  explicit LocalConversionPing(std::shared_ptr<EventLog> log = EventLog::shared()) : log_(std::move(log)) {}
  void reportWithConversionID(const std::string& conversionId,
                              const std::string& label,
                              const std::string& value,
                              bool isRepeatable) override;

 private:
  std::shared_ptr<EventLog> log_;
};

}  // namespace platform::analytics
