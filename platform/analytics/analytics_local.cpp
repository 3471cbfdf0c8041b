/*
 * Writes the calls made on the analytics clients to an EventLog, each under a client name and a
 * call name. Services creates these clients when no others are installed. Most calls map straight
 * to one entry, but some arguments are dropped or shortened on the way, such as app keys, the push
 * token and URL queries. State is kept where later calls depend on it: trackers hold fields that
 * are merged into their hits, and the attribution client holds the scheme it matches URLs against.
 */
#include "platform/analytics/analytics_local.h"

namespace platform::analytics {
namespace {

// The same client names that FakeAnalytics uses in its journal.
constexpr const char* kSession = "session";
constexpr const char* kWeb = "web";
constexpr const char* kUsage = "usage";
constexpr const char* kAttribution = "attribution";
constexpr const char* kConversion = "conversion";

// Queries and fragments may carry ids or tokens: only the rest is logged.
std::string withoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

// One tracker's fields, guarded by its own mutex. Its entries do not tell which tracking id they
// belong to, as the tracker is never given the id.
class LocalWebTracker : public WebTracker {
 public:
  explicit LocalWebTracker(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}
  void set(const std::string& field, const std::optional<std::string>& value) override {
    std::lock_guard lock(mutex_);
    if (value) {
      fields_[field] = *value;
    } else {
      // Erasing, rather than storing an empty text, keeps the field out of later hits and makes
      // get() return nullopt.
      fields_.erase(field);
    }
  }
  std::optional<std::string> get(const std::string& field) const override {
    std::lock_guard lock(mutex_);
    auto it = fields_.find(field);
    if (it == fields_.end()) return std::nullopt;
    return it->second;
  }
  void send(const Hit& hit) override {
    Value fields = Value::dictionary({});
    {
      // The lock covers just the copying of the fields, so it is not held while the log is
      // written.
      std::lock_guard lock(mutex_);
      for (const auto& [k, v] : fields_) fields.set(k, v);
    }
    // The hit's fields are applied last, after those of the tracker.
    for (const auto& [k, v] : hit) fields.set(k, v);
    log_->append(kWeb, "send", Value::dictionary({{"hit", fields}}));
  }

 private:
  std::shared_ptr<EventLog> log_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> fields_;
};

}  // namespace

// The entry notes the call but not the app key.
void LocalSessionClient::integrate(const std::string&) { log_->append(kSession, "integrate"); }
void LocalSessionClient::setHttpsEnabled(bool enabled) {
  log_->append(kSession, "setHttpsEnabled", Value::dictionary({{"enabled", enabled}}));
}
void LocalSessionClient::setLoggingEnabled(bool enabled) {
  log_->append(kSession, "setLoggingEnabled", Value::dictionary({{"enabled", enabled}}));
}
void LocalSessionClient::openSession() { log_->append(kSession, "open"); }
void LocalSessionClient::resumeSession() { log_->append(kSession, "resume"); }
void LocalSessionClient::closeSession() { log_->append(kSession, "close"); }
// Goes through the log's own upload marker instead of append(), unlike the other session calls.
void LocalSessionClient::upload() { log_->writeUploadMarker(kSession); }
void LocalSessionClient::tagEvent(const std::string& name, const Value& attributes) {
  Value fields = Value::dictionary({{"name", name}});
  // Null attributes leave the key out, so an event without attributes has just its name.
  if (attributes.isDictionary()) fields.set("attributes", attributes);
  log_->append(kSession, "event", fields);
}
void LocalSessionClient::tagScreen(const std::string& name) {
  log_->append(kSession, "screen", Value::dictionary({{"name", name}}));
}
void LocalSessionClient::triggerInAppMessage(const std::string& triggerName) {
  log_->append(kSession, "trigger", Value::dictionary({{"name", triggerName}}));
}
void LocalSessionClient::setCustomDimension(std::int32_t index, const std::optional<std::string>& value) {
  Value fields = Value::dictionary({{"index", index}});
  // Without a value the entry holds the index alone; that is how a cleared dimension reads in the
  // log.
  if (value) fields.set("value", *value);
  log_->append(kSession, "dimension", fields);
}
void LocalSessionClient::setPushToken(const Data&) { log_->append(kSession, "pushToken"); }
void LocalSessionClient::handleRemoteNotification(const Value& payload) {
  // A payload that is not a dictionary leaves no entry. For the others the number of top-level
  // keys is logged, not their names or contents.
  if (!payload.isDictionary()) return;
  log_->append(kSession, "payload", Value::dictionary({{"keys", static_cast<std::int64_t>(payload.count())}}));
}
bool LocalSessionClient::handleOpenURL(const std::string& url) {
  log_->append(kSession, "openURL", Value::dictionary({{"url", withoutQuery(url)}}));
  // This client claims no URL, so the caller is free to offer it elsewhere.
  return false;
}

std::shared_ptr<WebTracker> LocalWebAnalytics::trackerWithTrackingId(const std::string& trackingId) {
  // Held from the search to the insertion, so two callers asking for the same new id cannot create
  // two trackers.
  std::lock_guard lock(mutex_);
  for (const auto& [id, tracker] : trackers_) {
    if (id == trackingId) return tracker;
  }
  auto tracker = std::make_shared<LocalWebTracker>(log_);
  trackers_.emplace_back(trackingId, tracker);
  log_->append(kWeb, "tracker");
  return tracker;
}

std::shared_ptr<WebTracker> LocalWebAnalytics::defaultTracker() const {
  std::lock_guard lock(mutex_);
  // The first tracker created, or null before there is one, so callers must check.
  return trackers_.empty() ? nullptr : trackers_.front().second;
}

void LocalUsageEventClient::startSession(const std::string&) { log_->append(kUsage, "startSession"); }
void LocalUsageEventClient::setSecureTransportEnabled(bool enabled) {
  log_->append(kUsage, "setSecureTransportEnabled", Value::dictionary({{"enabled", enabled}}));
}
void LocalUsageEventClient::setSessionReportOnCloseEnabled(bool enabled) {
  log_->append(kUsage, "setSessionReportOnCloseEnabled", Value::dictionary({{"enabled", enabled}}));
}
void LocalUsageEventClient::logEvent(const std::string& name) {
  log_->append(kUsage, "event", Value::dictionary({{"name", name}}));
}
void LocalUsageEventClient::logEvent(const std::string& name, const Value& parameters) {
  Value fields = Value::dictionary({{"name", name}});
  // Parameters that are not a dictionary are left out, which makes the entry equal to that of the
  // overload without them.
  if (parameters.isDictionary()) fields.set("parameters", parameters);
  log_->append(kUsage, "event", fields);
}

void LocalAttributionClient::setURLScheme(const std::string& scheme) {
  // Kept for handleOpenURL, which claims nothing until a scheme has been set.
  scheme_ = scheme;
  log_->append(kAttribution, "setURLScheme", Value::dictionary({{"scheme", scheme}}));
}
void LocalAttributionClient::setClientId(const std::string&) { log_->append(kAttribution, "setClientId"); }
void LocalAttributionClient::setAppleId(const std::string& id) {
  log_->append(kAttribution, "setAppleId", Value::dictionary({{"id", id}}));
}
void LocalAttributionClient::setIsUpgrade(bool upgrade) {
  log_->append(kAttribution, "setIsUpgrade", Value::dictionary({{"upgrade", upgrade}}));
}
void LocalAttributionClient::reportAppOpen() { log_->append(kAttribution, "appOpen"); }
void LocalAttributionClient::sendEvent(const std::string& name, const std::string&) {
  // The data may be an attribution id taken from a deep link: left out.
  log_->append(kAttribution, "event", Value::dictionary({{"name", name}}));
}
bool LocalAttributionClient::handleOpenURL(const std::string& url) {
  bool own = !scheme_.empty() && url.rfind(scheme_ + ":", 0) == 0;
  log_->append(kAttribution, "openURL", Value::dictionary({{"url", withoutQuery(url)}, {"handled", own}}));
  return own;
}

void LocalConversionPing::reportWithConversionID(const std::string&,
                                                 const std::string&,
                                                 const std::string& value,
                                                 bool isRepeatable) {
  // The conversion id and the label do not appear in the entry.
  log_->append(kConversion, "report", Value::dictionary({{"value", value}, {"repeatable", isRepeatable}}));
}

}  // namespace platform::analytics
