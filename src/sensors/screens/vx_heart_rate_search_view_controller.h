/*
 * Declares the controller that turns locator reports, button presses and the user's answers about
 * the receiver into the state the connection screen shows. It implements the delegate interfaces
 * of both helpers it holds, the device locator and the receiver question, so control comes back to
 * it through the overrides below. The search state, device type and animation flag are private and
 * have getters but no public setter, so a change to them has to go through the controller's own
 * methods. The views are public outlets.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "src/sensors/module/vx_heart_rate_device_locator.h"
#include "src/sensors/screens/vx_heart_rate_receiver_question.h"
#include "src/sensors/screens/vx_heart_rate_search_texts.h"
#include "src/sensors/screens/vx_heart_rate_search_views.h"
#include "src/uikit/controllers/vx_view_controller.h"

// The outlets hold this type through shared_ptr, so a forward declaration is enough here; a source
// file that touches its members needs the full header.
class VXHairlineView;
// Declared ahead because the delegate interface takes the controller by reference before the class
// is defined.
class VXHeartRateSearchViewController;

// Told once per search which monitor was connected; both methods are optional.
class VXHeartRateSearchViewControllerDelegate {
 public:
  // Virtual, so that an implementer can be destroyed through a pointer to this interface.
  virtual ~VXHeartRateSearchViewControllerDelegate() = default;
  // The empty body lets an implementer override just the report it needs; the controller arrives
  // as a reference, which passes no ownership.
  virtual void heartRateSearchViewControllerDidFindHeartRateDevice(VXHeartRateSearchViewController&,
                                                                   bool isKestravonDevice) {}
  // Carries the device type as well as the flag, for implementers that must tell one kind of
  // monitor from another.
  virtual void heartRateSearchViewControllerDidFindHeartRateDeviceOfType(
      VXHeartRateSearchViewController&,
      VXHeartRateDeviceType type,
      bool isKestravonDevice) {}
};

// The screen on which the user connects a heart-rate monitor: start, searching, connected and
// error states over one device locator, and the loud-playback warning while the receiver is used;
// the question whether the thing in the audio jack is our receiver is asked by its own
// collaborator.
class VXHeartRateSearchViewController : public VXViewController,
                                        public VXHeartRateDeviceLocatorDelegate,
                                        public VXHeartRateReceiverQuestionDelegate {
 public:
  static constexpr const char* kStoryboardName = "VXHeartRateSearchStoryboard";

  // The storyboard's initial screen.
  static std::shared_ptr<VXHeartRateSearchViewController> heartrateSearchViewController();
  VXHeartRateSearchViewController();
  ~VXHeartRateSearchViewController() override;
  std::string className() const override { return "VXHeartRateSearchViewController"; }

  bool showHitoeConnect() const { return showHitoeConnect_; }
  // Only stores the flag and refreshes no view itself, so a change made while the screen is
  // showing is not drawn by this call.
  void setShowHitoeConnect(bool show) { showHitoeConnect_ = show; }
  // Null when no delegate was set or when the one set has been destroyed, so test the result
  // before using it.
  std::shared_ptr<VXHeartRateSearchViewControllerDelegate> delegate() const {
    return delegate_.lock();
  }
  // Keeps a weak reference: the caller must hold the delegate elsewhere, and a delegate that owns
  // this controller creates no ownership cycle.
  void setDelegate(std::weak_ptr<VXHeartRateSearchViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  VXHeartRateSearchState currentState() const { return currentState_; }

  void resetAllSensorConnections();
  void searchButtonPressed();
  void reconnectButtonPressed();
  unsigned supportedInterfaceOrientations() const override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Locator reports.
  void heartRateDeviceLocatorDidFindHeartRateDevice(VXHeartRateDeviceLocator&,
                                                    VXHeartRateDeviceType type) override;
  void heartRateDeviceLocatorNoDeviceFoundTimeoutReached(VXHeartRateDeviceLocator&) override;
  // The body is empty, so a report of an uncoded device changes nothing on this screen.
  void heartRateDeviceLocatorDidFindUncodedHeartRateDevice(VXHeartRateDeviceLocator&) override {}
  void heartRateDeviceLocatorHeartRateDeviceHasNewHeartrate(VXHeartRateDeviceLocator&,
                                                            VXHeartRateDeviceType type,
                                                            const platform::Value& value) override;
  // Unlike the other locator reports this one returns a value, so the override owes the locator an
  // answer on every path.
  bool heartRateDeviceLocatorHeadphonesOrKestravonDongleConnected(
      VXHeartRateDeviceLocator&) override;

  void receiverQuestionDidAnswer(bool useReceiver) override;
  void receiverQuestionDidDismissMicrophoneWarning() override;

  // The volume warning's text, made from the receiver's interference threshold.
  static std::string volumeWarningText() { return VXHeartRateSearchTexts::volumeWarning(); }

  // Returns a reference to the member itself; copy the pointer if it has to outlive the
  // controller.
  const std::shared_ptr<VXHeartRateDeviceLocator>& deviceLocator() const { return deviceLocator_; }
  VXHeartRateDeviceType currentDeviceType() const { return currentDeviceType_; }
  // Worked out on each call and not stored, so it cannot drift from the question's own state;
  // while no question object exists the answer is false.
  bool alertViewCurrentlyVisible() const {
    return receiverQuestion_ && receiverQuestion_->isAsking();
  }
  bool searchViewIsAnimating() const { return searchViewIsAnimating_; }
  // The receiver question and the microphone warning.
  const std::shared_ptr<VXHeartRateReceiverQuestion>& receiverQuestion() const {
    return receiverQuestion_;
  }

  // Outlets.
  std::shared_ptr<platform::ui::Button> searchButton;
  std::shared_ptr<platform::ui::View> boxView;
  // Constraints are held weakly, unlike the views, so lock each one and test for null before
  // changing its constant.
  std::weak_ptr<platform::ui::LayoutConstraint> boxViewTopConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> boxViewHeightConstraint;
  std::shared_ptr<VXHeartRateSearchStartView> startView;
  std::shared_ptr<VXHeartRateSearchView> searchView;
  std::shared_ptr<VXHeartRateSearchSuccessfulView> successfulConnectedView;
  std::shared_ptr<VXHeartRateSearchErrorView> errorView;
  std::shared_ptr<VXHairlineView> topBorderView, bottomBorderView;
  std::shared_ptr<platform::ui::View> dongleWarningView;
  std::shared_ptr<platform::ui::Label> dongleWarningTitleLabel, dongleWarningDescriptionLabel;
  std::shared_ptr<platform::ui::ImageView> dongleWarningSpeakerImageView, dongleWarningBarImageView;
  std::shared_ptr<VXHairlineView> dongleWarningTopBorderView, dongleWarningBottomBorderView;
  std::weak_ptr<platform::ui::LayoutConstraint> dongleWarningViewTopConstraint;
  std::shared_ptr<platform::ui::View> reconnectButtonView;
  std::shared_ptr<VXHairlineView> reconnectButtonViewBottomSeparator;
  std::shared_ptr<platform::ui::Button> reconnectButton;
  std::shared_ptr<platform::ui::Label> reconnectLabel;

 private:
  void setCurrentState(VXHeartRateSearchState state);
  void initializeUI();
  void styleUI();
  void localizeUI();
  void updateSearchButtonWithState(VXHeartRateSearchState state);
  void updateMainContainerView();
  void updateDongleWarningView(VXHeartRateDeviceType type);
  void updateSuccessfulConnectedViewWithHeartrateDeviceType(VXHeartRateDeviceType type);
  void startSearchAnimation();
  void stopSearchAnimation();
  void notifyAboutConnectedSensorOnce();
  std::shared_ptr<VXHeartRateSearchViewController> self();

  bool showHitoeConnect_ = false;
  std::weak_ptr<VXHeartRateSearchViewControllerDelegate> delegate_;
  // A new controller begins in the start state with no device type, no running search animation
  // and no report sent, so these fields agree with each other before the first locator report.
  VXHeartRateSearchState currentState_ = VXHeartRateSearchStateStart;
  std::shared_ptr<VXHeartRateDeviceLocator> deviceLocator_;
  VXHeartRateDeviceType currentDeviceType_ = VXHeartRateDeviceTypeNone;
  bool searchViewIsAnimating_ = false;
  std::shared_ptr<VXHeartRateReceiverQuestion> receiverQuestion_;
  bool didNotifySensorConnected_ = false;
};
