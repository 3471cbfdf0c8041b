#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text_view.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/collection_view.h"
#include "platform/ui/lists/table_view.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/sharing/screens/vx_share_cells.h"
#include "src/sharing/screens/vx_share_external_strip.h"
#include "src/sharing/screens/vx_share_feeling_row.h"
#include "src/sharing/screens/vx_share_message_field.h"
#include "src/sharing/screens/vx_share_network_rows.h"
#include "src/uikit/controllers/vx_view_controller.h"

class VXDashedLine;
class VXExternalSocialMediaChannel;
class VXHairlineView;
class VXHintBubble;
class VXTextView;

// The share screen: the server's text for the content (with the user's first name in front
// when the content asks for it), the picture, the user's message, the feeling row, the
// Facebook and Twitter rows with their connect flows and switches, the strip of external
// channels and, when allowed, the Facebook like control. "Share" and "Close" hand control back
// to the delegate; the share parameter is kept up to date while the user works.
class VXShareViewController : public VXViewController,
                              public VXShareScreen,
                              public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kNibName = "VXShareViewController";
  static constexpr const char* kConnectHintRuleName = "Sharing viewed first time";
  static constexpr const char* kAppearanceEvent = "kShareViewAppearanceEvent";
  // The liked object of the like control: the maker's page.
  static std::string facebookPageAddress;

  static std::shared_ptr<VXShareViewController> initWithShareController(
      const std::shared_ptr<VXShareControllerBase>& controller,
      std::vector<std::shared_ptr<VXExternalSocialMediaChannel>> externalChannels);
  VXShareViewController();
  ~VXShareViewController() override;
  std::string className() const override { return "VXShareViewController"; }

  // The server text as the screen shows it, from the delegate's answers.
  static std::string shownServerText(const std::string& serverText,
                                     bool userLoggedIn,
                                     const std::string& firstName,
                                     bool withPrefix);

  // VXShareScreen.
  std::shared_ptr<platform::ui::ViewController> viewController() override;
  std::shared_ptr<VXShareViewControllerDelegate> delegate() const override {
    return delegate_.lock();
  }
  void setDelegate(std::weak_ptr<VXShareViewControllerDelegate> d) override {
    delegate_ = std::move(d);
  }
  void shareControllerFetchedPredefinedText(const std::optional<std::string>& text) override;
  bool respondsToFetchedPlaceholderImage() const override { return true; }
  void shareControllerFetchedPlaceholderImage(const VXShareParameter::Image& image) override;

  // Bar buttons and controls.
  void share();
  void cancelShareView();
  void imageChooseButtonTapped() {}
  void fbLikeControlTapped();

  // Network rows: takes their sharing choice and shows what it allows.
  void updateSharingPermissions();

  // Lifecycle.
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void applicationWillEnterForeground();

  // Table.
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&, int) override {
    return 0.01;
  }
  // Outlets.
  std::weak_ptr<platform::ui::View> mainInputView;
  std::weak_ptr<platform::ui::Button> imageButton;
  std::weak_ptr<platform::ui::ImageView> imageView;
  std::weak_ptr<platform::ui::Label> serverMessageLabel;
  std::weak_ptr<VXTextView> userMessageTextView;
  std::weak_ptr<platform::ui::ActivityIndicatorView> loadIndicator;
  std::weak_ptr<platform::ui::TableView> socialMediaTableView;
  std::weak_ptr<platform::ui::CollectionView> socialMediaExternalCollectionView;
  std::weak_ptr<platform::ui::CollectionView> additionalOptionsCollectionView;
  std::weak_ptr<platform::ui::CollectionViewFlowLayout> additionalOptionsCollectionViewFlowLayout;
  std::weak_ptr<platform::ui::Label> fbLikeUsLabel;
  std::weak_ptr<platform::ui::View> fbLikeContainerView;
  std::weak_ptr<platform::ui::View> fbLikeControlContainerView;
  std::weak_ptr<VXDashedLine> dashedSeparatorView;
  std::vector<std::weak_ptr<VXHairlineView>> separatorHairlineViews;  // 1 to 9
  std::weak_ptr<platform::ui::LayoutConstraint> imageWidthConstraint, userMessageLeadingConstraint,
      serverMessageLabelHeightConstraint, userMessageTextViewHeightConstraint,
      additionalCollectionViewHeightConstraint, tableViewHeightConstraint,
      mainInputViewHeightConstraint, fbLikeContainerViewWidthConstraint;
  // The strip's height, and which of the strip and the like container ends at the screen's
  // bottom.
  std::weak_ptr<platform::ui::LayoutConstraint> stripHeightConstraint, stripBottomConstraint,
      likeBottomConstraint;

  // State.
  const std::shared_ptr<platform::ui::Button>& fbLikeControl() const { return fbLikeControl_; }
  // Made when the view loads.
  const std::shared_ptr<VXShareNetworkRows>& networkRows() const { return networkRows_; }
  std::shared_ptr<VXShareControllerBase> shareController() const { return shareController_.lock(); }
  const std::shared_ptr<platform::ui::BarButtonItem>& shareButtonItem() const {
    return shareButtonItem_;
  }
  const std::shared_ptr<VXHintBubble>& connectHintBubble() const { return connectHintBubble_; }
  const std::shared_ptr<VXShareExternalStrip>& externalStrip() const { return externalStrip_; }
  const std::shared_ptr<VXShareMessageField>& messageField() const { return messageField_; }
  // Made when the view loads.
  const std::shared_ptr<VXShareFeelingRow>& feelingRow() const { return feelingRow_; }

 private:
  void setupCollectionView();
  void setupSharePermissions();
  void setupUI();
  void styleUI();
  void setupRulez();
  void setupFBLikeControl();
  void registerNotifications();
  void showConnectHintBubble();
  void hideConnectHint();
  void endExternalShare();
  std::shared_ptr<VXShareViewController> strong() { return sharedAs<VXShareViewController>(); }

  std::weak_ptr<VXShareViewControllerDelegate> delegate_;
  std::weak_ptr<VXShareControllerBase> shareController_;
  std::shared_ptr<VXShareExternalStrip> externalStrip_;
  std::shared_ptr<VXShareMessageField> messageField_;
  std::shared_ptr<platform::ui::Button> fbLikeControl_;
  std::shared_ptr<VXShareFeelingRow> feelingRow_;
  std::shared_ptr<VXShareNetworkRows> networkRows_;
  std::shared_ptr<platform::ui::BarButtonItem> shareButtonItem_;
  std::shared_ptr<VXHintBubble> connectHintBubble_;
  platform::ObserverToken foregroundObserver_;
};

// Makes the share handler's screens from this class and registers its nibs.
void VXRegisterShareScreen();
