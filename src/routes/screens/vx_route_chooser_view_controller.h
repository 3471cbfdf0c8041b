#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/view_controller.h"
#include "src/routes/screens/vx_routes_list_with_routes_info_view_controller.h"

// Where the user picks the route of the next session, or no route. It embeds the list of the
// user's own routes (nearest start first, filled after each route sync) and turns a choice into
// kNotifySessionStartParameterRouteSelected; any such choice, also one made on a detail page
// reached through the search it presents, closes it in a later turn.
class VXRouteChooserViewController : public platform::ui::ViewController {
 public:
  static constexpr const char* kScreenName = "routes_chooser";

  explicit VXRouteChooserViewController(std::optional<std::string> selectedRouteId);
  ~VXRouteChooserViewController() override;
  std::string className() const override { return "VXRouteChooserViewController"; }

  std::weak_ptr<VXRouteChooserDelegate> delegate;
  std::shared_ptr<VXRoutesListWithRoutesInfoViewController> routesViewController;
  const std::optional<std::string> selectedRouteId;
  // The device model (tests pick one); the pop after a dismissal waits on the oldest phones.
  std::function<unsigned()> devicePlatformType;

  void setDelegate(std::weak_ptr<VXRouteChooserDelegate> d) { delegate = std::move(d); }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void onSearchForRoutesButtonTapped();
  void updateTableFromRoutesModule();
  void notifiedRoutesSyncFinished();
  void onUseRouteNotificationReceived(const platform::Notification& notification);
  void styleUI();
  void registerNotifications();

 private:
  std::vector<platform::ObserverToken> tokens_;
};
