#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"

class VXDatabaseSession;

// The pages the detail container hosts, made by the screens that own them and
// registered under their layout names ("VXSessionDetailManualViewController",
// "VXSessionDetailDataViewController", "VXSessionDetailAdditionalInfoViewController",
// "VXSessionDetailGraphViewController", "VXSessionDetailHeartRateViewController").
// A page that is not registered is not available in this build.
struct VXSessionDetailPages {
  using Factory = std::function<std::shared_ptr<platform::ui::ViewController>(
      const std::shared_ptr<VXDatabaseSession>& session,
      const std::shared_ptr<VXSlidingTabViewController>& slidingTabViewController)>;
  static void registerPage(const std::string& name, Factory factory);
  static void unregisterPage(const std::string& name);
  static std::shared_ptr<platform::ui::ViewController> makePage(
      const std::string& name,
      const std::shared_ptr<VXDatabaseSession>& session,
      const std::shared_ptr<VXSlidingTabViewController>& slidingTabViewController);
};

// One finished session: a title of its start date and time, a share button, and its
// pages (one for a session entered by hand, else map, pictures, splits and heart-rate tabs).
class VXSessionDetailMainViewController : public VXKestravonBaseViewController {
 public:
  static constexpr const char* kNibName = "VXSessionDetailMainViewController";
  static constexpr const char* kScreenName = "history_detail";
  static constexpr const char* kSessionDetailOpenedEvent = "history_detail.opened";
  static constexpr const char* kSessionDetailSharedSessionEvent = "history_detail.shareSession";

  VXSessionDetailMainViewController();
  ~VXSessionDetailMainViewController() override;
  std::string className() const override { return "VXSessionDetailMainViewController"; }

  const std::shared_ptr<VXDatabaseSession>& session() const { return session_; }
  void setSession(std::shared_ptr<VXDatabaseSession> session) { session_ = std::move(session); }
  bool playSessionSummaryVoiceFeedbackOnOpen = false;
  std::weak_ptr<platform::ui::View> slidingTabContainerView;
  // The paging container; nullptr for a session entered by hand.
  const std::shared_ptr<VXSlidingTabViewController>& slidingTabViewController() const {
    return slidingTab_;
  }
  // The single page of a session entered by hand.
  const std::shared_ptr<platform::ui::ViewController>& manualPage() const { return manualPage_; }
  // Times the summary was handed to the voice coach.
  int spokenSummaries() const { return spokenSummaries_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void shareButtonPressed();

  // Whether the heart-rate tab has heart-rate data to show.
  static bool sessionHasHeartRateData(VXDatabaseSession& session);

 private:
  void setupNavigationBar();
  void setupSlidingTabView();
  void playSessionSummaryVoiceFeedback();

  std::shared_ptr<VXDatabaseSession> session_;
  std::shared_ptr<VXSlidingTabViewController> slidingTab_;
  std::shared_ptr<platform::ui::ViewController> manualPage_;
  int spokenSummaries_ = 0;
};
