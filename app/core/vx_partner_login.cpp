#include "app/core/vx_partner_login.h"

#include <memory>
#include <vector>

#include "platform/facebook/facebook.h"
#include "platform/foundation/notification_center.h"
#include "src/user/partners/vx_my_fitness_pal_handler.h"

namespace {

// The read permissions of the app's Facebook login.
const std::vector<std::string> kFacebookLoginPermissions{"email", "user_birthday"};

// Reports once, then forgets the observers that waited for it.
struct PartnerLoginOutcome {
  std::function<void(const std::string&)> report;
  std::vector<platform::ObserverToken> observers;
  bool reported = false;
  void finish(const std::string& line) {
    if (reported)
      return;
    reported = true;
    observers.clear();
    if (report)
      report(line);
  }
};

}  // namespace

bool VXIsPartnerLoginName(std::string_view name) {
  return name == "facebook" || name == "myfitnesspal";
}

void VXStartPartnerLogin(const std::string& name, std::function<void(const std::string&)> report) {
  auto outcome = std::make_shared<PartnerLoginOutcome>();
  outcome->report = std::move(report);
  if (name == "facebook") {
    platform::facebook::Session::openActiveSessionWithReadPermissions(
        kFacebookLoginPermissions, true,
        [outcome](const std::shared_ptr<platform::facebook::Session>&,
                  platform::facebook::SessionState state, const std::optional<platform::Error>& e) {
          if (platform::facebook::isOpenState(state))
            outcome->finish("Facebook: logged in");
          else if (state == platform::facebook::SessionState::ClosedLoginFailed)
            outcome->finish("Facebook: the login failed" +
                            (e ? ": " + e->localizedDescription() : std::string()));
        });
    return;
  }
  if (name == "myfitnesspal") {
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<PartnerLoginOutcome> weak = outcome;
    outcome->observers.push_back(center.addObserver(kNotifyMyFitnesPalConnectSuccess, nullptr,
                                                    [weak](const platform::Notification&) {
                                                      if (auto o = weak.lock())
                                                        o->finish("MyFitnessPal: connected");
                                                    }));
    outcome->observers.push_back(center.addObserver(
        kNotifyMyFitnesPalConnectFailed, nullptr, [weak](const platform::Notification&) {
          if (auto o = weak.lock())
            o->finish("MyFitnessPal: the connection failed");
        }));
    // The observers keep the outcome alive until it is reported.
    static std::vector<std::shared_ptr<PartnerLoginOutcome>> running;
    std::erase_if(running, [](const auto& o) { return o->reported; });
    running.push_back(outcome);
    center.post(kNotifyConnectToMyFitnessPal);
    return;
  }
  outcome->finish("unknown partner login " + name);
}
