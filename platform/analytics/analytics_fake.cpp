/*
 * Records analytics calls in memory so that tests can check what a caller reported. FakeAnalytics
 * creates one journal and five fakes that share it; install() places the fakes in Services, calls
 * on them append to the journal in order, and calls() or summary() read it back. The URL answers
 * are the exception to this one-way flow: the session and attribution fakes read them from the
 * owning FakeAnalytics through the journal's back pointer. The journal outlives its owner for as
 * long as a fake still holds it.
 */
#include "platform/analytics/analytics_fake.h"

#include <map>

namespace platform::analytics {

struct FakeAnalytics::Journal {
  mutable std::mutex mutex;
  std::vector<Call> calls;
  // A plain pointer back to the owner, cleared by its destructor. The fakes read the URL flags
  // through it at call time, so a test may change them after install().
  FakeAnalytics* owner = nullptr;
  // Calls without arguments leave fields as a default Value, not an empty dictionary.
  void add(std::string client, std::string call, Value fields = {}) {
    std::lock_guard lock(mutex);
    calls.push_back({std::move(client), std::move(call), std::move(fields)});
  }
};

namespace {

using Journal = FakeAnalytics::Journal;

class FakeSession : public SessionClient {
 public:
  explicit FakeSession(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
  // Filed under "key", not "name", so summary() lists a bare "integrate".
  void integrate(const std::string& key) override { j_->add("session", "integrate", Value::dictionary({{"key", key}})); }
  void setHttpsEnabled(bool e) override { j_->add("session", "setHttpsEnabled", Value::dictionary({{"enabled", e}})); }
  void setLoggingEnabled(bool e) override {
    j_->add("session", "setLoggingEnabled", Value::dictionary({{"enabled", e}}));
  }
  void openSession() override { j_->add("session", "open"); }
  void resumeSession() override { j_->add("session", "resume"); }
  void closeSession() override { j_->add("session", "close"); }
  void upload() override { j_->add("session", "upload"); }
  void tagEvent(const std::string& name, const Value& attributes) override {
    // The attributes are stored as passed, null included, whereas LocalSessionClient leaves out
    // anything that is not a dictionary.
    j_->add("session", "event", Value::dictionary({{"name", name}, {"attributes", attributes}}));
  }
  void tagScreen(const std::string& name) override { j_->add("session", "screen", Value::dictionary({{"name", name}})); }
  void triggerInAppMessage(const std::string& name) override {
    j_->add("session", "trigger", Value::dictionary({{"name", name}}));
  }
  void setCustomDimension(std::int32_t index, const std::optional<std::string>& value) override {
    // A missing value is recorded as a null Value, so a cleared dimension still has its "value"
    // key.
    j_->add("session", "dimension",
            Value::dictionary({{"index", index}, {"value", value ? Value(*value) : Value()}}));
  }
  void setPushToken(const Data& token) override { j_->add("session", "pushToken", Value::dictionary({{"token", token}})); }
  void handleRemoteNotification(const Value& payload) override {
    j_->add("session", "payload", Value::dictionary({{"payload", payload}}));
  }
  bool handleOpenURL(const std::string& url) override {
    // The URL goes under "name", which makes summary() list it as "openURL:<url>".
    j_->add("session", "openURL", Value::dictionary({{"name", url}}));
    // Answers false once the FakeAnalytics is gone, even if its flag had been true.
    return j_->owner && j_->owner->sessionTakesURLs;
  }

 private:
  std::shared_ptr<Journal> j_;
};

// Keeps the fields set on it and merges them into each hit at send time, so the journal shows the
// whole hit rather than just the argument. Changing a field later does not alter hits already
// recorded.
class FakeTracker : public WebTracker {
 public:
  FakeTracker(std::shared_ptr<Journal> j, std::string id) : j_(std::move(j)), id_(std::move(id)) {}
  void set(const std::string& field, const std::optional<std::string>& value) override {
    if (value) {
      fields_[field] = *value;
    } else {
      fields_.erase(field);
    }
  }
  std::optional<std::string> get(const std::string& field) const override {
    auto it = fields_.find(field);
    if (it == fields_.end()) return std::nullopt;
    return it->second;
  }
  void send(const Hit& hit) override {
    Value fields = Value::dictionary({{"trackingId", id_}});
    for (const auto& [k, v] : fields_) fields.set(k, v);
    // Written after the tracker's own fields, so for a field in both, the hit's value is the last
    // one set.
    for (const auto& [k, v] : hit) fields.set(k, v);
    j_->add("web", "send", fields);
  }

 private:
  std::shared_ptr<Journal> j_;
  std::string id_;
  std::map<std::string, std::string> fields_;
};

class FakeWeb : public WebAnalytics {
 public:
  explicit FakeWeb(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
  std::shared_ptr<WebTracker> trackerWithTrackingId(const std::string& id) override {
    for (const auto& [known, tracker] : trackers_) {
      if (known == id) return tracker;
    }
    auto tracker = std::make_shared<FakeTracker>(j_, id);
    trackers_.emplace_back(id, tracker);
    // Reached on the first request for an id only; asking again returns the known tracker and
    // records nothing.
    j_->add("web", "tracker", Value::dictionary({{"name", id}}));
    return tracker;
  }
  std::shared_ptr<WebTracker> defaultTracker() const override {
    return trackers_.empty() ? nullptr : trackers_.front().second;
  }

 private:
  std::shared_ptr<Journal> j_;
  // In order of creation, which defaultTracker() relies on: the front is the first tracker made. A
  // map sorted by id would lose that.
  std::vector<std::pair<std::string, std::shared_ptr<WebTracker>>> trackers_;
};

class FakeUsage : public UsageEventClient {
 public:
  explicit FakeUsage(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
  void startSession(const std::string& key) override { j_->add("usage", "startSession", Value::dictionary({{"key", key}})); }
  void setSecureTransportEnabled(bool e) override {
    j_->add("usage", "setSecureTransportEnabled", Value::dictionary({{"enabled", e}}));
  }
  void setSessionReportOnCloseEnabled(bool e) override {
    j_->add("usage", "setSessionReportOnCloseEnabled", Value::dictionary({{"enabled", e}}));
  }
  void logEvent(const std::string& name) override { j_->add("usage", "event", Value::dictionary({{"name", name}})); }
  // Recorded as "event" like the overload without parameters; the "parameters" key tells the two
  // apart.
  void logEvent(const std::string& name, const Value& parameters) override {
    j_->add("usage", "event", Value::dictionary({{"name", name}, {"parameters", parameters}}));
  }

 private:
  std::shared_ptr<Journal> j_;
};

class FakeAttribution : public AttributionClient {
 public:
  explicit FakeAttribution(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
  void setURLScheme(const std::string& s) override { j_->add("attribution", "setURLScheme", Value::dictionary({{"name", s}})); }
  void setClientId(const std::string& id) override { j_->add("attribution", "setClientId", Value::dictionary({{"name", id}})); }
  void setAppleId(const std::string& id) override { j_->add("attribution", "setAppleId", Value::dictionary({{"name", id}})); }
  void setIsUpgrade(bool u) override { j_->add("attribution", "setIsUpgrade", Value::dictionary({{"upgrade", u}})); }
  void reportAppOpen() override { j_->add("attribution", "appOpen"); }
  void sendEvent(const std::string& name, const std::string& data) override {
    j_->add("attribution", "event", Value::dictionary({{"name", name}, {"data", data}}));
  }
  bool handleOpenURL(const std::string& url) override {
    j_->add("attribution", "openURL", Value::dictionary({{"name", url}}));
    return j_->owner && j_->owner->attributionTakesURLs;
  }

 private:
  std::shared_ptr<Journal> j_;
};

class FakeConversion : public ConversionPing {
 public:
  explicit FakeConversion(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
  void reportWithConversionID(const std::string& id, const std::string& label, const std::string& value,
                              bool repeatable) override {
    // The conversion id is filed under "name", so id "77" appears in summary() as "report:77".
    j_->add("conversion", "report",
            Value::dictionary({{"name", id}, {"label", label}, {"value", value}, {"repeatable", repeatable}}));
  }

 private:
  std::shared_ptr<Journal> j_;
};

}  // namespace

// The journal must exist before the fakes, as each takes its own shared pointer to it.
FakeAnalytics::FakeAnalytics() : journal_(std::make_shared<Journal>()) {
  journal_->owner = this;
  session = std::make_shared<FakeSession>(journal_);
  web = std::make_shared<FakeWeb>(journal_);
  usage = std::make_shared<FakeUsage>(journal_);
  attribution = std::make_shared<FakeAttribution>(journal_);
  conversion = std::make_shared<FakeConversion>(journal_);
}

// Services may still hold the fakes after this. They can go on recording, but must not reach the
// flags of a destroyed object.
FakeAnalytics::~FakeAnalytics() { journal_->owner = nullptr; }

// Services shares ownership of the fakes from here, and clients that callers fetched earlier are
// not redirected to them.
void FakeAnalytics::install() {
  Services::setSessionClient(session);
  Services::setWebAnalytics(web);
  Services::setUsageEventClient(usage);
  Services::setAttributionClient(attribution);
  Services::setConversionPing(conversion);
}

// Returns a copy made under the lock, so the caller can walk it while more calls are recorded.
std::vector<FakeAnalytics::Call> FakeAnalytics::calls() const {
  std::lock_guard lock(journal_->mutex);
  return journal_->calls;
}

std::vector<std::string> FakeAnalytics::summary(const std::string& client) const {
  std::vector<std::string> list;
  // calls() does the locking; taking the same mutex here too would deadlock, as it is not
  // recursive.
  for (const auto& c : calls()) {
    if (c.client != client) continue;
    // tagEvent with the name "buy" gives "event:buy", while openSession, which has no fields,
    // gives "open".
    list.push_back(c.fields["name"].isString() ? c.call + ":" + c.fields["name"].asString() : c.call);
  }
  return list;
}

// Empties the journal alone: trackers and the fields set on them remain, so later hits still carry
// those fields.
void FakeAnalytics::clear() {
  std::lock_guard lock(journal_->mutex);
  journal_->calls.clear();
}

}  // namespace platform::analytics
