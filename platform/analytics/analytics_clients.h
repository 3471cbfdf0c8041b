#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"

namespace platform::analytics {

// The usage-analytics services the app reports to, as seams: the calls the app
// makes, with a local back end (analytics_local.h) and recording fakes
// (analytics_fake.h). All are called on the main thread.

// Session analytics: sessions, events with attributes, screens, in-app
// message triggers, custom dimensions, push token and payloads, deep links.
class SessionClient {
 public:
  virtual ~SessionClient() = default;
  virtual void integrate(const std::string& appKey) = 0;
  virtual void setHttpsEnabled(bool enabled) = 0;
  virtual void setLoggingEnabled(bool enabled) = 0;
  virtual void openSession() = 0;
  virtual void resumeSession() = 0;
  virtual void closeSession() = 0;
  virtual void upload() = 0;
  // attributes: a dictionary of strings, or null.
  virtual void tagEvent(const std::string& name, const Value& attributes) = 0;
  virtual void tagScreen(const std::string& name) = 0;
  virtual void triggerInAppMessage(const std::string& triggerName) = 0;
  virtual void setCustomDimension(std::int32_t index, const std::optional<std::string>& value) = 0;
  virtual void setPushToken(const Data& deviceToken) = 0;
  virtual void handleRemoteNotification(const Value& payload) = 0;
  // true when the URL was the client's own.
  virtual bool handleOpenURL(const std::string& url) = 0;
};

// Hit field names of the web tracker.
inline constexpr const char* kGAIScreenName = "&cd";
inline constexpr const char* kGAIAppName = "&an";
inline constexpr const char* kGAIHitType = "&t";
std::string customDimensionField(int index);  // "&cd<index>"

// Hits: dictionaries of field to text.
using Hit = std::map<std::string, std::string>;
Hit createScreenView();
// Without a label or value those fields are left out.
Hit createEvent(const std::string& category,
                const std::string& action,
                const std::optional<std::string>& label,
                const std::optional<std::int64_t>& value);

// Web analytics: a tracker per tracking id, the first one created the default;
// fields set on a tracker go with every hit it sends.
class WebTracker {
 public:
  virtual ~WebTracker() = default;
  // nullopt clears the field.
  virtual void set(const std::string& field, const std::optional<std::string>& value) = 0;
  virtual std::optional<std::string> get(const std::string& field) const = 0;
  virtual void send(const Hit& hit) = 0;
};

class WebAnalytics {
 public:
  virtual ~WebAnalytics() = default;
  virtual std::shared_ptr<WebTracker> trackerWithTrackingId(const std::string& trackingId) = 0;
  virtual std::shared_ptr<WebTracker> defaultTracker() const = 0;
};

// Usage events (what the app's event log forwards).
class UsageEventClient {
 public:
  virtual ~UsageEventClient() = default;
  virtual void startSession(const std::string& apiKey) = 0;
  virtual void setSecureTransportEnabled(bool enabled) = 0;
  virtual void setSessionReportOnCloseEnabled(bool enabled) = 0;
  virtual void logEvent(const std::string& name) = 0;
  virtual void logEvent(const std::string& name, const Value& parameters) = 0;
};

// Install attribution.
class AttributionClient {
 public:
  virtual ~AttributionClient() = default;
  virtual void setURLScheme(const std::string& scheme) = 0;
  virtual void setClientId(const std::string& clientId) = 0;
  virtual void setAppleId(const std::string& appStoreId) = 0;
  virtual void setIsUpgrade(bool upgrade) = 0;
  virtual void reportAppOpen() = 0;
  virtual void sendEvent(const std::string& name, const std::string& data) = 0;
  virtual bool handleOpenURL(const std::string& url) = 0;
};

// The install conversion report.
class ConversionPing {
 public:
  virtual ~ConversionPing() = default;
  virtual void reportWithConversionID(const std::string& conversionId,
                                      const std::string& label,
                                      const std::string& value,
                                      bool isRepeatable) = 0;
};

// The clients in use: the local back end unless a test installed others.
struct Services {
  static std::shared_ptr<SessionClient> sessionClient();
  static void setSessionClient(std::shared_ptr<SessionClient> client);
  static std::shared_ptr<WebAnalytics> webAnalytics();
  static void setWebAnalytics(std::shared_ptr<WebAnalytics> analytics);
  static std::shared_ptr<UsageEventClient> usageEventClient();
  static void setUsageEventClient(std::shared_ptr<UsageEventClient> client);
  static std::shared_ptr<AttributionClient> attributionClient();
  static void setAttributionClient(std::shared_ptr<AttributionClient> client);
  static std::shared_ptr<ConversionPing> conversionPing();
  static void setConversionPing(std::shared_ptr<ConversionPing> ping);
  // Back to the local back end (tests).
  static void reset();
};

}  // namespace platform::analytics
