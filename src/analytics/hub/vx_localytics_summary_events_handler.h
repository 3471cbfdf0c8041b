#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/value.h"
#include "src/analytics/hub/vx_localytics_events_handler.h"
#include "src/framework/settings/vx_settings.h"

// Base of the per-screen summaries: an attribute dictionary with its defaults,
// changed by notifications and settings while the screen is open, and sent as
// one event. Observers end with the handler.
class VXLocalyticsSummaryEventsHandler : public VXLocalyticsEventsHandler {
 public:
  const platform::Value& dict() const { return dict_; }
  void setDict(platform::Value dict) { dict_ = std::move(dict); }
  void set(const std::string& key, platform::Value value) { dict_.set(key, std::move(value)); }

 protected:
  // Observers first, then the defaults.
  void setUp() override {
    registerNotifications();
    initializeDictionary();
  }
  virtual void registerNotifications() {}
  virtual void initializeDictionary() {}

  // The call runs while the handler lives, with the handler.
  template <typename Self>
  void on(const std::string& name, std::function<void(Self&, const platform::Notification&)> call) {
    std::weak_ptr<Self> weak = std::static_pointer_cast<Self>(shared_from_this());
    tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [weak, call = std::move(call)](const platform::Notification& note) {
          if (auto self = weak.lock())
            call(*self, note);
        }));
  }
  // The attribute becomes "Yes" on each of the notifications.
  void setYesOn(const std::vector<const char*>& names, const std::string& key);
  // The call runs after each write of the setting.
  void onSetting(const char* key, std::function<void(VXLocalyticsSummaryEventsHandler&)> call);

  // "Time Spent (sec)": the time-spent label of the time on screen.
  void setTimeSpent();
  void tagEvent(const std::string& name, bool instantUpload = false) const;

  platform::Value dict_ = platform::Value::dictionary({});

 private:
  std::vector<platform::ObserverToken> tokens_;
  std::vector<VXSettingsObserverToken> settingTokens_;
};

// The user object of a notification.
inline const platform::Value& userObjectOf(const platform::Notification& note) {
  return note.userInfo["userObject"];
}
