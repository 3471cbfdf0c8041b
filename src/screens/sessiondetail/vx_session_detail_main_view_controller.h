#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/view.h"
#include "src/rules/crosspromo/vx_cross_promo_table_view_controller.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "src/uikit/alert/vx_alert_view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"

class VXDatabaseSession;
class VXSessionDetailDataViewController;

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
// It is also where the app asks for things: a share hint, a rate dialog and the list of
// our other apps, each a rule of the screen's group so that one at most fires per visit.
class VXSessionDetailMainViewController : public VXKestravonBaseViewController,
                                          public VXHintBubbleDelegate,
                                          public VXAlertViewDelegate,
                                          public VXCrossPromoTableViewControllerDelegate {
 public:
  static constexpr const char* kNibName = "VXSessionDetailMainViewController";
  static constexpr const char* kScreenName = "history_detail";
  static constexpr const char* kSessionDetailOpenedEvent = "history_detail.opened";
  static constexpr const char* kSessionDetailSharedSessionEvent = "history_detail.shareSession";
  static constexpr const char* kAppRatedEvent = "history_detail.rated";
  static constexpr int kShareHintBubbleTag = 1;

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
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override {
    return platform::ui::StatusBarStyle::LightContent;
  }
  // The map page decides while its map fills the screen.
  platform::ui::ViewController* childViewControllerForStatusBarStyle() const override;
  // The map and values page; nullptr for a session entered by hand.
  const std::shared_ptr<VXSessionDetailDataViewController>& dataController() const {
    return dataController_;
  }
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void shareButtonPressed();

  // Prompts.
  void setupRulez();
  void showShareSessionHint();
  void showRateDialog(bool alreadyRated);
  void showCrossPromoScreen();
  const std::shared_ptr<VXHintBubble>& sessionHintBubble() const { return sessionHintBubble_; }
  const std::shared_ptr<VXAlertView>& rateDialog() const { return rateDialog_; }
  void hintBubbleDismissedOnTap(VXHintBubble& bubble, bool dismissedOnTap) override;
  void alertViewDidCloseWithButtonType(VXAlertView& alert, unsigned buttonType) override;
  void crossPromoViewControllerDidPressDownloadWithApp(
      VXCrossPromoTableViewController& controller,
      const std::shared_ptr<VXDownloadableAppItem>& app) override;
  void crossPromoViewControllerWillPresentWithPresentationStyle(unsigned style) override;
  void crossPromoViewControllerWillDismissWithPresentationStyle(unsigned style) override;
  void crossPromoViewControllerDidDismiss() override {}

  // Whether the heart-rate tab has heart-rate data to show.
  static bool sessionHasHeartRateData(VXDatabaseSession& session);

 private:
  void setupNavigationBar();
  void setupSlidingTabView();
  void playSessionSummaryVoiceFeedback();

  std::shared_ptr<VXDatabaseSession> session_;
  std::shared_ptr<VXSlidingTabViewController> slidingTab_;
  std::shared_ptr<platform::ui::ViewController> manualPage_;
  std::shared_ptr<VXSessionDetailDataViewController> dataController_;
  int spokenSummaries_ = 0;
  std::shared_ptr<VXHintBubble> sessionHintBubble_;
  std::shared_ptr<VXAlertView> rateDialog_;
};
