/*
 * Runs the share screen from loading to closing. loadView binds the outlets, then viewDidLoad
 * makes the helpers for message, networks, feelings and external strip, applies what the share
 * controller allows, styles the parts and adds the connect hint's rule. From then on changes meet
 * in updateSharingPermissions, which sets the Share button and the feeling row from the share
 * parameter. Share and Close both tell the share handler first and the delegate second. Helpers,
 * bar buttons, rules and notifications hold the screen weakly, since they can outlive it or are
 * owned by it.
 */
#include "src/sharing/screens/vx_share_view_controller.h"

// The share screen: its life cycle, set-up and style, the like control, the connect hint,
// sharing and closing. The layout, the message, the option rows and the networks have files of
// their own.

#include <string>

#include "platform/foundation/application.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/text.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "src/sharing/core/vx_external_social_media_channel.h"
#include "src/sharing/screens/vx_share_screen_parts.h"
#include "src/sharing/social/vxs_social_settings.h"
#include "src/sharing/social/vxs_text.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/uikit/views/vx_text_view.h"

using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::IndexPath;
using platform::ui::View;

std::string VXShareViewController::facebookPageAddress = "https://www.facebook.com/kestravon";

// --- Construction ------------------------------------------------------------------------

std::shared_ptr<VXShareViewController> VXShareViewController::initWithShareController(
    const std::shared_ptr<VXShareControllerBase>& controller,
    std::vector<std::shared_ptr<VXExternalSocialMediaChannel>> externalChannels) {
  // The strip made by the constructor is replaced here by one that knows the controller and its
  // channels. This has to happen before the view loads, because viewDidLoad attaches whichever
  // strip is there.
  auto screen = std::make_shared<VXShareViewController>();
  screen->shareController_ = controller;
  screen->externalStrip_ =
      std::make_shared<VXShareExternalStrip>(controller, std::move(externalChannels));
  return screen;
}

// Starts with an empty strip so that externalStrip_ is never null; set-up and endExternalShare use
// it without a check.
VXShareViewController::VXShareViewController()
    : VXViewController(kNibName),
      externalStrip_(std::make_shared<VXShareExternalStrip>(
          std::weak_ptr<VXShareControllerBase>(),
          std::vector<std::shared_ptr<VXExternalSocialMediaChannel>>())) {}

// The hint bubble is placed by a window rectangle, not laid out in this view, so it has to be told
// to go when the screen does.
VXShareViewController::~VXShareViewController() {
  if (connectHintBubble_)
    connectHintBubble_->hideHintBubble();
}

std::shared_ptr<platform::ui::ViewController> VXShareViewController::viewController() {
  return sharedAs<VXShareViewController>();
}

void VXShareViewController::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  // The layout is registered on first use, so the screen also works where VXRegisterShareScreen
  // was not called. The check keeps an entry that is already there.
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, shareScreenNib);
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
  // The outlets are weak: the view tree owns the parts, and code that uses them locks first. The
  // names must be those shareScreenNib puts into its table.
  mainInputView = contents->outlet<View>("mainInputView");
  imageButton = contents->outlet<platform::ui::Button>("imageButton");
  // Shows only the shared picture: it says what it is.
  if (auto button = imageButton.lock())
    button->setAccessibilityLabel(vxsLocalized("Picture"));
  imageView = contents->outlet<platform::ui::ImageView>("imageView");
  serverMessageLabel = contents->outlet<platform::ui::Label>("serverMessageLabel");
  userMessageTextView = contents->outlet<VXTextView>("userMessageTextView");
  loadIndicator = contents->outlet<platform::ui::ActivityIndicatorView>("loadIndicator");
  socialMediaTableView = contents->outlet<platform::ui::TableView>("socialMediaTableView");
  socialMediaExternalCollectionView =
      contents->outlet<CollectionView>("socialMediaExternalCollectionView");
  additionalOptionsCollectionView =
      contents->outlet<CollectionView>("additionalOptionsCollectionView");
  additionalOptionsCollectionViewFlowLayout =
      contents->outlet<platform::ui::CollectionViewFlowLayout>(
          "additionalOptionsCollectionViewFlowLayout");
  fbLikeUsLabel = contents->outlet<platform::ui::Label>("fbLikeUsLabel");
  fbLikeContainerView = contents->outlet<View>("fbLikeContainerView");
  fbLikeControlContainerView = contents->outlet<View>("fbLikeControlContainerView");
  dashedSeparatorView = contents->outlet<VXDashedLine>("dashedSeparatorView");
  // Cleared first, so that loading the view again does not leave old entries in front and shift
  // the indexes used below.
  separatorHairlineViews.clear();
  // Nine lines, named from 1 but stored from 0. Code that uses indexes 5 to 8 without a size check
  // relies on all nine being pushed, even if one is null.
  for (int i = 1; i <= 9; ++i)
    separatorHairlineViews.push_back(
        contents->outlet<VXHairlineView>("separatorHairlineView" + std::to_string(i)));
  using platform::ui::LayoutConstraint;
  imageWidthConstraint = contents->outlet<LayoutConstraint>("imageWidthConstraint");
  userMessageLeadingConstraint = contents->outlet<LayoutConstraint>("userMessageLeadingConstraint");
  serverMessageLabelHeightConstraint =
      contents->outlet<LayoutConstraint>("serverMessageLabelHeightConstraint");
  userMessageTextViewHeightConstraint =
      contents->outlet<LayoutConstraint>("userMessageTextViewHeightConstraint");
  additionalCollectionViewHeightConstraint =
      contents->outlet<LayoutConstraint>("additionalCollectionViewHeightConstraint");
  tableViewHeightConstraint = contents->outlet<LayoutConstraint>("tableViewHeightConstraint");
  mainInputViewHeightConstraint =
      contents->outlet<LayoutConstraint>("mainInputViewHeightConstraint");
  fbLikeContainerViewWidthConstraint =
      contents->outlet<LayoutConstraint>("fbLikeContainerViewWidthConstraint");
  stripHeightConstraint = contents->outlet<LayoutConstraint>("stripHeightConstraint");
  stripBottomConstraint = contents->outlet<LayoutConstraint>("stripBottomConstraint");
  likeBottomConstraint = contents->outlet<LayoutConstraint>("likeBottomConstraint");
}

// The order matters. Cell types are registered before anything can ask for a cell, and the message
// field exists before setupUI shows a predefined message in it and styleUI attaches it.
// updateSharingPermissions comes after setupUI, which makes the Share button it switches, and
// after the network rows, whose choice it stores.
void VXShareViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  setLocalyticsScreenName(std::string("Share"));
  VXRegisterShareCellNibs();
  if (auto feelings = additionalOptionsCollectionView.lock()) {
    feelings->registerClassForCellWithReuseIdentifier<VXExpandCollectionViewCell>(
        "VXExpandCollectionViewCell");
    feelings->registerNibForCellWithReuseIdentifier(VXFeelingCollectionViewCell::kNibName,
                                                    "VXFeelingCollectionViewCell");
  }
  if (auto table = socialMediaTableView.lock())
    table->registerNibForCellReuseIdentifier(VXSocialMediaTableViewCell::kNibName,
                                             VXSocialMediaTableViewCell::kReuseIdentifier);
  if (auto strip = socialMediaExternalCollectionView.lock())
    strip->registerNibForCellWithReuseIdentifier(VXSocialMediaExternalCollectionViewCell::kNibName,
                                                 "VXSocialMediaExternalCollectionViewCell");
  setupCollectionView();
  std::weak_ptr<VXShareViewController> weak = strong();
  // The field gets the text view and its height constraint, so it can fit its own height; what
  // concerns the rest of the screen comes back through the hooks. They hold the screen weakly
  // because the screen owns the field, and a strong pointer would close a circle.
  messageField_ = std::make_shared<VXShareMessageField>(
      shareController_, userMessageTextView, userMessageTextViewHeightConstraint,
      VXShareMessageField::Hooks{[weak] {
                                   if (auto self = weak.lock())
                                     self->hideConnectHint();
                                 },
                                 [weak] {
                                   View::animateWithDuration(0.3, [weak] {
                                     if (auto self = weak.lock())
                                       self->view()->layoutIfNeeded();
                                   });
                                 }});
  // Same pattern as the message field: the first hook drops the connect hint, the second brings a
  // change in the rows back to updateSharingPermissions.
  networkRows_ = std::make_shared<VXShareNetworkRows>(
      shareController_, VXShareNetworkRows::Hooks{[weak] {
                                                    if (auto self = weak.lock())
                                                      self->hideConnectHint();
                                                  },
                                                  [weak] {
                                                    if (auto self = weak.lock())
                                                      self->updateSharingPermissions();
                                                  }});
  auto table = socialMediaTableView.lock();
  if (table)
    table->setDelegate(std::static_pointer_cast<platform::ui::TableViewDelegate>(strong()));
  networkRows_->attach(table);
  setupSharePermissions();
  setupUI();
  styleUI();
  setupRulez();
  if (auto feelings = additionalOptionsCollectionView.lock())
    feelings->reloadData();
  if (auto strip = socialMediaExternalCollectionView.lock())
    strip->reloadData();
  updateSharingPermissions();
  registerNotifications();
}

// The feeling row is made before the outlets are checked, so it exists even when there is nothing
// to attach it to. The strip came with the screen and is only attached here.
void VXShareViewController::setupCollectionView() {
  feelingRow_ = std::make_shared<VXShareFeelingRow>(shareController_);
  auto feelings = additionalOptionsCollectionView.lock();
  auto strip = socialMediaExternalCollectionView.lock();
  if (!feelings || !strip)
    return;
  // The two collection views are told apart by tag, so the tags are set before either is attached.
  feelings->setTag(kShareFeelingRowTag);
  strip->setTag(kShareExternalStripTag);
  feelingRow_->attach(feelings);
  // The strip gets the width of the whole screen, since the view may not have its final width this
  // early.
  externalStrip_->attach(strip, platform::ui::Screen::mainScreen().bounds().width());
}

void VXShareViewController::setupSharePermissions() {
  auto controller = shareController();
  if (!controller)
    return;
  // The picture cannot be changed here, whatever the content allows.
  if (auto button = imageButton.lock())
    button->setEnabled(false);
  if (!controller->userMessageVisible()) {
    // This constant is the field's least height, not its exact one, so 0 alone would not remove
    // it; hiding it below does that.
    vxSetConstant(userMessageTextViewHeightConstraint, 0);
    // Made transparent, not removed: the message is pinned to this line, and the line to the
    // label, so it must stay in the layout.
    if (auto dashed = dashedSeparatorView.lock())
      dashed->setAlpha(0);
    // The field reaches down the card: without a message it must not be there to tap.
    if (auto field = userMessageTextView.lock())
      field->setHidden(true);
    view()->layoutIfNeeded();
  }
  if (auto field = userMessageTextView.lock())
    field->setEditable(controller->userMessageEditable());
  // Hiding the label does not free its room, as its height constraint stays as it is.
  if (auto label = serverMessageLabel.lock())
    label->setHidden(!controller->predefinedTextVisible());
  if (auto feelings = additionalOptionsCollectionView.lock())
    feelings->setHidden(!controller->feelingVisible());
}

void VXShareViewController::setupUI() {
  setupFBLikeControl();
  if (auto table = socialMediaTableView.lock()) {
    // Must agree with the table's height in the layout, which is two rows of this size.
    table->setRowHeight(kShareRowHeight);
    // An empty footer stops the table from drawing separators for rows that do not exist.
    table->setTableFooterView(std::make_shared<View>(Rect(0, 0, 0, 0)));
  }
  std::weak_ptr<VXShareViewController> weak = strong();
  // The item is kept in a member because updateSharingPermissions turns it on and off; the Close
  // item needs no such handle. The action holds the screen weakly, as the screen owns the item.
  shareButtonItem_ = std::make_shared<platform::ui::BarButtonItem>(
      vxsLocalized("Share"), platform::ui::BarButtonItemStyle::Plain,
      [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->share();
      });
  navigationItem()->setRightBarButtonItem(shareButtonItem_);
  navigationItem()->setLeftBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
      vxsLocalized("Close"), platform::ui::BarButtonItemStyle::Plain,
      [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->cancelShareView();
      }));
  auto controller = shareController();
  // The bar buttons stand even without a controller, so the screen can still be closed. What
  // follows needs its content.
  if (!controller)
    return;
  if (auto picture = imageView.lock()) {
    // The content's own picture comes first; without one a camera icon in the style sheet's grey
    // stands in.
    auto placeholder = controller->placeholderImage();
    if (placeholder)
      picture->setImage(placeholder);
    else if (auto s = shareSheet())
      picture->setImage(
          imageNamed("ic_camera", s->colorGrey().value_or(platform::graphics::Color::grayColor())));
  }
  if (auto predefined = controller->predefinedUserMessage())
    messageField_->showMessage(*predefined);
  // Written at load, so a post sent without touching the feeling row still carries the
  // controller's choice.
  controller->shareParameter()->feeling = controller->selectedFeeling();
  if (externalStrip_->channels().empty()) {
    if (auto strip = socialMediaExternalCollectionView.lock())
      strip->setHidden(true);
    // The card takes its room too.
    vxSetConstant(stripHeightConstraint, 0);
    // The strip's top and bottom lines are children of the root and would otherwise remain, two
    // lines around nothing. The gap above the strip stays, so on a 603 high root with the feelings
    // closed the card gets 603 - 156 = 447.
    for (size_t i : {5u, 6u})
      if (auto line = separatorHairlineViews[i].lock())
        line->setHidden(true);
  }
}

void VXShareViewController::styleUI() {
  auto s = shareSheet();
  if (!s)
    return;
  const auto fallback = platform::graphics::Color::blackColor();
  view()->setOpaque(true);
  view()->setBackgroundColor(s->bgColorMain());
  // The collection views are cast so that the three share one type. A lost outlet stays null
  // through the cast and is skipped.
  for (auto v : {mainInputView.lock(),
                 std::static_pointer_cast<View>(additionalOptionsCollectionView.lock()),
                 std::static_pointer_cast<View>(socialMediaExternalCollectionView.lock())})
    if (v) {
      v->setOpaque(true);
      v->setBackgroundColor(s->cardBgColor());
    }
  const auto separator = s->tableCellSeparatorColor();
  if (auto table = socialMediaTableView.lock()) {
    table->setSeparatorColor(separator.value_or(fallback));
    table->setBackgroundColor(s->cardBgColor());
  }
  if (auto dashed = dashedSeparatorView.lock()) {
    dashed->setLineColor(separator);
    dashed->setDashPattern({2, 3});
  }
  // Only the first seven: the like container's two lines are coloured in setupFBLikeControl, which
  // runs only as far as that when the like control is enabled.
  for (size_t i = 0; i < 7 && i < separatorHairlineViews.size(); ++i)
    if (auto line = separatorHairlineViews[i].lock())
      line->setBackgroundColor(separator);
  if (auto indicator = loadIndicator.lock()) {
    indicator->setColor(s->tintColor());
    // Spins until shareControllerFetchedPredefinedText stops and hides it.
    indicator->startAnimating();
  }
  // Empty when the screen is not inside a navigation controller at load time; the bar then keeps
  // its own look.
  if (auto nav = navigationController()) {
    auto bar = nav->navigationBar();
    bar->setTranslucent(false);
    bar->setBarTintColor(s->tintColor());
    bar->setTintColor(s->fontColorWhite());
    if (auto font = s->navBarFont()) {
      platform::graphics::TextAttributes title;
      title.font = font->font();
      title.foregroundColor = s->fontColorWhite();
      bar->setTitleTextAttributes(title);
    }
  }
  messageField_->attach();
  if (auto label = serverMessageLabel.lock())
    setStyleSheetFont(*label, s->fontBodyText());
}

void VXShareViewController::setupFBLikeControl() {
  auto handler = VXShareHandler::sharedInstance();
  // Leaving here keeps the layout as built: the container hidden and the strip ending at the
  // screen's bottom.
  if (!handler || !handler->isFBLikeControlEnabled())
    return;
  auto s = shareSheet();
  if (auto label = fbLikeUsLabel.lock()) {
    label->setText(vxsLocalized("Like Kestravon on Facebook"));
    if (s)
      setStyleSheetFont(*label, s->fontH2());
  }
  // The kit's plain like button, liking the maker's page.
  fbLikeControl_ = std::make_shared<platform::ui::Button>(Rect(0, 0, 72, 28));
  fbLikeControl_->setTitle(std::string("Like"), platform::ui::kControlStateNormal);
  fbLikeControl_->setTitleColor(platform::graphics::Color::whiteColor(),
                                platform::ui::kControlStateNormal);
  fbLikeControl_->setBackgroundColor(platform::graphics::Color::fromRgbHex(0x4267B2));
  fbLikeControl_->layer()->setCornerRadius(3);
  std::weak_ptr<VXShareViewController> weak = strong();
  fbLikeControl_->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->fbLikeControlTapped();
      },
      platform::ui::kControlEventTouchUpInside);
  if (auto slot = fbLikeControlContainerView.lock())
    slot->addSubview(fbLikeControl_);
  // The slot starts with no width, and the button inside it is placed by frame, so nothing else
  // would widen it.
  vxSetConstant(fbLikeContainerViewWidthConstraint, fbLikeControl_->frame().width());
  if (auto container = fbLikeContainerView.lock()) {
    if (s)
      container->setBackgroundColor(s->cardBgColor());
    container->setHidden(false);
  }
  // The like container, below the strip, now ends at the screen's bottom.
  if (auto strip = stripBottomConstraint.lock())
    strip->setActive(false);
  // The strip's constraint goes off first. With both active, strip and container would each have
  // to end at the root's bottom, though the container ends 60 lower.
  if (auto like = likeBottomConstraint.lock())
    like->setActive(true);
  // The container's lines are hidden in the layout and do not follow its hidden flag, so they are
  // shown one by one.
  for (size_t i : {7u, 8u})
    if (auto line = separatorHairlineViews[i].lock()) {
      if (s)
        line->setBackgroundColor(s->tableCellSeparatorColor());
      line->setHidden(false);
    }
}

void VXShareViewController::fbLikeControlTapped() {
  if (auto handler = VXShareHandler::sharedInstance())
    handler->sendFbLikeControlDelegate();
}

void VXShareViewController::registerNotifications() {
  std::weak_ptr<VXShareViewController> weak = strong();
  // The returned observer is kept in a member, tied to this screen. The block still checks the
  // screen, in case a notification comes after it has gone.
  foregroundObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kUIApplicationWillEnterForegroundNotification, nullptr,
      [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->applicationWillEnterForeground();
      });
}

// --- Connect hint ------------------------------------------------------------------------

void VXShareViewController::setupRulez() {
  // The rule goes to an engine shared by the whole application, so both blocks hold the screen
  // weakly, and a screen that has gone makes the condition false.
  std::weak_ptr<VXShareViewController> weak = strong();
  auto rule = VXHitRule::hitRuleWithName(
      kConnectHintRuleName,
      "Shows the user how to connect to a social media channel if he see's this screen the first "
      "time.",
      VXRuleEngine::eventIdentifierForScreen(kAppearanceEvent), 2,
      [weak](const std::shared_ptr<VXRuleEvent>&) {
        auto self = weak.lock();
        auto controller = self ? self->shareController() : nullptr;
        auto settings = VXSettings::settings();
        // The hint is for people who have connected nothing: one granted network is enough to
        // suppress it, and the controller can forbid it as well. The settings are read when the
        // event comes, not when the rule is made.
        return controller && !settings->get(settings::facebookReadPermissionGranted) &&
               !settings->get(settings::twitterPermissionGranted) &&
               controller->onboardingBubbleAllowed();
      },
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        if (auto self = weak.lock())
          self->showConnectHintBubble();
      });
  VXRuleEngine::defaultEngine()->addRule(rule);
}

void VXShareViewController::showConnectHintBubble() {
  auto table = socialMediaTableView.lock();
  auto row = table ? std::dynamic_pointer_cast<VXSocialMediaTableViewCell>(
                         table->cellForRowAtIndexPath(IndexPath::forRow(0, 0)))
                   : nullptr;
  // The bubble needs a rectangle in a window, so there is no hint when the row has no cell or the
  // view is not on screen.
  if (!row || !view()->window())
    return;
  // The frame is relative to the button's parent, so the conversion starts there; a null target
  // means window coordinates. Row 0 is the Facebook row, so the hint points at its button.
  const Rect rect =
      row->connectButton->superview()->convertRectToView(row->connectButton->frame(), nullptr);
  connectHintBubble_ = VXHintBubble::initWithRectInWindow(
      rect, vxsLocalized("Share your success"),
      vxsLocalized("Show friends what you've accomplished, boost motivation & gain support!"), true,
      false);
  connectHintBubble_->showHintBubble();
}

void VXShareViewController::hideConnectHint() {
  // The pointer is kept after hiding, so this may run several times for one bubble, as it does
  // when the screen closes.
  if (connectHintBubble_)
    connectHintBubble_->hideHintBubble();
}

// --- Share and Close ---------------------------------------------------------------------

void VXShareViewController::share() {
  // The handler is told before the delegate, so the share is on its way by the time the screen is
  // dismissed. The networks to post to are not passed: they were stored in the share parameter by
  // updateSharingPermissions.
  auto controller = shareController();
  if (auto handler = VXShareHandler::sharedInstance(); handler && controller)
    handler->sendSharingNotificationWithShareController(*controller, false);
  if (auto d = delegate())
    d->shareViewControllerWantsToDismiss(*this);
  hideConnectHint();
  if (auto field = userMessageTextView.lock())
    field->resignFirstResponder();
}

void VXShareViewController::cancelShareView() {
  // Same order as share, but true marks the notification as cancelled and the delegate gets the
  // cancel call. Giving up first responder puts the keyboard away.
  auto controller = shareController();
  if (auto handler = VXShareHandler::sharedInstance(); handler && controller)
    handler->sendSharingNotificationWithShareController(*controller, true);
  if (auto d = delegate())
    d->shareViewControllerWantsToCancel(*this);
  hideConnectHint();
  if (auto field = userMessageTextView.lock())
    field->resignFirstResponder();
}

// --- Network rows -------------------------------------------------------------------------

void VXShareViewController::updateSharingPermissions() {
  // Called after each change of login, switch or text height. It can run before the helpers or the
  // button exist, which is why each is checked.
  auto controller = shareController();
  if (!controller)
    return;
  // Comes first, because the flags read below come from the share parameter this brings up to
  // date.
  if (networkRows_)
    networkRows_->storeSharingChoice();
  const auto& parameter = *controller->shareParameter();
  // The message field's hint names where the message goes.
  if (auto field = userMessageTextView.lock(); field && controller->placeholderUserMessage())
    field->setPlaceholderText(controller->placeholderUserMessage());
  // The state before the change, compared at the end so that the bar is redrawn only when Share
  // switched.
  const bool wasEnabled = shareButtonItem_ && shareButtonItem_->enabled;
  // Facebook decides the feeling row, either network the button. Twitter alone gives an active
  // Share and no feelings; Facebook with feelings allowed opens the row to 50, which the card
  // above gives up; neither turns Share off.
  if (parameter.facebookSharingEnabled) {
    if (shareButtonItem_)
      shareButtonItem_->enabled = true;
    vxSetConstant(additionalCollectionViewHeightConstraint,
                  controller->feelingVisible() ? kShareFeelingRowHeight : 0);
  } else {
    if (shareButtonItem_)
      shareButtonItem_->enabled = parameter.twitterSharingEnabled;
    vxSetConstant(additionalCollectionViewHeightConstraint, 0);
  }
  // The bar draws its items' state: a Share that turned on or off must be drawn again.
  if (auto nav = navigationController();
      nav && shareButtonItem_ && shareButtonItem_->enabled != wasEnabled)
    nav->navigationBar()->setNeedsDisplay();
  std::weak_ptr<VXShareViewController> weak = strong();
  // Changing a constant moves nothing yet; the layout pass inside the animation does, so the row
  // opens smoothly. The view is checked so that this does not load it.
  View::animateWithDuration(0.35, [weak] {
    if (auto self = weak.lock())
      if (self->isViewLoaded())
        self->view()->layoutIfNeeded();
  });
}

// --- Lifecycle ---------------------------------------------------------------------------

void VXShareViewController::viewDidAppear(bool animated) {
  VXViewController::viewDidAppear(animated);
  // This event is what the rule from setupRulez waits for. It is sent on appearance, not at load,
  // because the hint needs the view to be in a window.
  VXRuleEngine::defaultEngine()->reportScreen(kAppearanceEvent);
}

void VXShareViewController::viewWillDisappear(bool animated) {
  VXViewController::viewWillDisappear(animated);
  hideConnectHint();
  // An external share still marked as running ends with the screen, so the strip does not show it
  // as busy on return.
  endExternalShare();
  // The row comes back to life on every way out of a collapse.
  if (feelingRow_)
    feelingRow_->restoreAnimations();
}

void VXShareViewController::viewDidDisappear(bool animated) {
  VXViewController::viewDidDisappear(animated);
  // Once more after the move, in case a hint came up while the screen was leaving.
  hideConnectHint();
}

void VXShareViewController::applicationWillEnterForeground() {
  if (!isViewLoaded())
    return;
  std::weak_ptr<VXShareViewController> weak = strong();
  // Put off to a later turn of the main loop, so the strip is not changed in the middle of the
  // notification. The screen is checked again, since it may close in between.
  platform::RunLoop::main().post([weak] {
    if (auto self = weak.lock())
      self->endExternalShare();
  });
}

void VXShareViewController::endExternalShare() {
  // Goes on only if the strip reports that it ended a share; coming to the foreground for another
  // reason changes nothing.
  if (!externalStrip_->endShare())
    return;
  auto label = serverMessageLabel.lock();
  // An empty label means the server's text has not arrived or was empty, so it is asked for again.
  // Text already shown is left alone.
  if (label && label->text().empty())
    if (auto handler = VXShareHandler::sharedInstance())
      handler->fetchPredefinedText();
}

// --- Registration ------------------------------------------------------------------------

void VXRegisterShareScreen() {
  // Makes the share screen available to the share handler, and has to run before the handler is
  // asked to show one. The nib check lets it run more than once, or after a screen has already
  // registered the layout itself.
  VXRegisterShareCellNibs();
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(VXShareViewController::kNibName))
    registry.registerNib(VXShareViewController::kNibName, shareScreenNib);
  // The handler gets a function, not the class, so it can create the screen knowing only the
  // VXShareScreen interface.
  VXShareHandler::setShareScreenFactory(
      [](const std::shared_ptr<VXShareControllerBase>& controller,
         const std::vector<std::shared_ptr<VXExternalSocialMediaChannel>>& channels)
          -> std::shared_ptr<VXShareScreen> {
        return VXShareViewController::initWithShareController(controller, channels);
      });
}
