/*
 * Runs the screen that finds a heart rate sensor and shows its readings. Button taps and locator
 * callbacks end in setCurrentState, which stores the state and redraws the button and the cards
 * from it. Taps queue start and stop calls to the locator; its findings come back as a device
 * type, where none means an error. When the locator meets something in the audio jack, the
 * receiver question is asked and its answer lets the search continue. The delegate hears of a
 * connected sensor once per search, guarded by didNotifySensorConnected_.
 */
#include "src/sensors/screens/vx_heart_rate_search_view_controller.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/foundation/device.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sensors/vx_sensor_settings.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"

using namespace platform::ui;
using platform::graphics::Color;
using platform::graphics::Rect;

namespace {

// Screen height for which the layout built in loadView is kept as it is; initializeUI tightens the
// box for other heights.
constexpr double kTallScreenHeight = 568;
constexpr double kBoxTop = 20;
constexpr double kBoxHeight = 300;
constexpr double kCompactBoxHeight = 270;
constexpr unsigned kOrientationMaskPortrait = 2;
// 30 is 2 + 4 + 8 + 16, so it includes the portrait bit above.
constexpr unsigned kOrientationMaskAll = 30;

Color screenColor(std::optional<Color> color, Color fallback = Color::blackColor()) {
  return color.value_or(fallback);
}

// Adds the view to its parent and hands it back, so that loadView can create, place and store it
// in one statement. Translation of the autoresizing mask is turned off because loadView positions
// these views by constraints, and generated ones would conflict with them. Later calls on the same
// parent stack their views above earlier ones.
template <typename T>
std::shared_ptr<T> placed(View& parent, std::shared_ptr<T> view) {
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(view);
  return view;
}

// Describes a storyboard with a single scene whose factory makes a new controller, so the screen
// can be created through the storyboard calls without a layout file.
StoryboardDescription searchStoryboard() {
  StoryboardDescription description;
  description.initialScene = "VXHeartRateSearchViewController";
  description.scenes["VXHeartRateSearchViewController"] = [] {
    return std::static_pointer_cast<ViewController>(
        std::make_shared<VXHeartRateSearchViewController>());
  };
  return description;
}

}  // namespace

std::shared_ptr<VXHeartRateSearchViewController>
VXHeartRateSearchViewController::heartrateSearchViewController() {
  auto& nibs = NibRegistry::shared();
  // Registered on first use; later calls find the name and reuse the registration.
  if (!nibs.hasStoryboard(kStoryboardName))
    nibs.registerStoryboard(kStoryboardName, searchStoryboard());
  auto storyboard = Storyboard::storyboardWithName(kStoryboardName);
  if (!storyboard)
    return nullptr;
  // The result is null when the storyboard's first scene is a controller of another class.
  return std::dynamic_pointer_cast<VXHeartRateSearchViewController>(
      storyboard->instantiateInitialViewController());
}

VXHeartRateSearchViewController::VXHeartRateSearchViewController() {
  setScreenName(std::string("settings_heart_rate_connect"));
}

VXHeartRateSearchViewController::~VXHeartRateSearchViewController() = default;

std::shared_ptr<VXHeartRateSearchViewController> VXHeartRateSearchViewController::self() {
  return sharedAs<VXHeartRateSearchViewController>();
}

// Builds the view tree in code: first all views, then the constraints between them, then the
// button targets, and last the root is handed to the controller. A view must be placed before it
// appears in a constraint, since both ends need a common ancestor.
void VXHeartRateSearchViewController::loadView() {
  const Rect screen = Screen::mainScreen().bounds();
  auto root = std::make_shared<View>(Rect(0, 0, screen.size.width, screen.size.height));
  View& r = *root;
  using A = LayoutAttribute;
  const Rect card(0, 0, screen.size.width, kBoxHeight);

  // The four cards made next lie on top of each other and all fill this box;
  // updateMainContainerView decides which one is visible.
  boxView = placed(r, std::make_shared<View>());
  startView = placed(*boxView, VXHeartRateSearchStartView::make(card));
  searchView = placed(*boxView, VXHeartRateSearchView::make(card));
  successfulConnectedView = placed(*boxView, VXHeartRateSearchSuccessfulView::make(card));
  errorView = placed(*boxView, VXHeartRateSearchErrorView::make(card));
  topBorderView = placed(*boxView, std::make_shared<VXHairlineView>());
  bottomBorderView = placed(*boxView, std::make_shared<VXHairlineView>());
  searchButton = placed(r, Button::buttonWithType(ButtonType::Custom));

  dongleWarningView = placed(r, std::make_shared<View>());
  View& warning = *dongleWarningView;
  dongleWarningSpeakerImageView = placed(warning, std::make_shared<ImageView>());
  dongleWarningSpeakerImageView->setContentMode(ContentMode::ScaleAspectFit);
  dongleWarningTitleLabel = placed(warning, std::make_shared<Label>());
  dongleWarningDescriptionLabel = placed(warning, std::make_shared<Label>());
  dongleWarningDescriptionLabel->setNumberOfLines(0);
  // 288 is a width of 320 less the 16 points of inset that the constraints below put on each side.
  dongleWarningDescriptionLabel->setPreferredMaxLayoutWidth(288);
  dongleWarningBarImageView = placed(warning, std::make_shared<ImageView>());
  dongleWarningBarImageView->setContentMode(ContentMode::ScaleAspectFit);
  dongleWarningTopBorderView = placed(warning, std::make_shared<VXHairlineView>());
  dongleWarningBottomBorderView = placed(warning, std::make_shared<VXHairlineView>());

  reconnectButtonView = placed(r, std::make_shared<View>());
  View& reconnect = *reconnectButtonView;
  reconnectLabel = placed(reconnect, std::make_shared<Label>());
  reconnectLabel->setNumberOfLines(0);
  // 280 is likewise 320 less an inset of 20 on each side.
  reconnectLabel->setPreferredMaxLayoutWidth(280);
  reconnectLabel->setTextAlignment(TextAlignment::Center);
  reconnectButton = placed(reconnect, Button::buttonWithType(ButtonType::Custom));
  reconnectButtonViewBottomSeparator = placed(reconnect, std::make_shared<VXHairlineView>());

  // These three constraints get names because they are also stored in members further down; the
  // top and height of the box are changed once the screen height is checked.
  auto boxTop = vxPin(boxView.get(), A::Top, &r, A::Top, kBoxTop);
  auto boxHeight = vxFixed(boxView.get(), A::Height, kBoxHeight);
  // The warning starts 20 below the box, the same place as the search button. They do not collide
  // because the warning needs the connected state and the button is hidden before the warning is
  // shown.
  auto warningTop = vxPin(&warning, A::Top, boxView.get(), A::Bottom, 20);
  std::vector<LayoutConstraintPtr> constraints = {
      boxTop,
      boxHeight,
      vxPin(boxView.get(), A::Leading, &r, A::Leading),
      vxPin(boxView.get(), A::Trailing, &r, A::Trailing),
      vxPin(topBorderView.get(), A::Top, boxView.get(), A::Top),
      vxPin(bottomBorderView.get(), A::Bottom, boxView.get(), A::Bottom),
      vxPin(searchButton.get(), A::Top, boxView.get(), A::Bottom, 20),
      vxPin(searchButton.get(), A::Leading, &r, A::Leading, 20),
      vxPin(searchButton.get(), A::Trailing, &r, A::Trailing, -20),
      vxFixed(searchButton.get(), A::Height, 46),
      warningTop,
      vxPin(&warning, A::Leading, &r, A::Leading),
      vxPin(&warning, A::Trailing, &r, A::Trailing),
      vxFixed(&warning, A::Height, 96),
      vxPin(dongleWarningTopBorderView.get(), A::Top, &warning, A::Top),
      vxPin(dongleWarningBottomBorderView.get(), A::Bottom, &warning, A::Bottom),
      vxPin(dongleWarningSpeakerImageView.get(), A::Leading, &warning, A::Leading, 16),
      vxPin(dongleWarningSpeakerImageView.get(), A::Top, &warning, A::Top, 14),
      vxFixed(dongleWarningSpeakerImageView.get(), A::Width, 22),
      vxFixed(dongleWarningSpeakerImageView.get(), A::Height, 22),
      vxPin(dongleWarningTitleLabel.get(), A::Leading, dongleWarningSpeakerImageView.get(),
            A::Trailing, 10),
      vxPin(dongleWarningTitleLabel.get(), A::CenterY, dongleWarningSpeakerImageView.get(),
            A::CenterY),
      vxPin(dongleWarningBarImageView.get(), A::Trailing, &warning, A::Trailing, -16),
      vxPin(dongleWarningBarImageView.get(), A::CenterY, dongleWarningSpeakerImageView.get(),
            A::CenterY),
      vxFixed(dongleWarningBarImageView.get(), A::Width, 60),
      vxFixed(dongleWarningBarImageView.get(), A::Height, 22),
      vxPin(dongleWarningDescriptionLabel.get(), A::Top, dongleWarningSpeakerImageView.get(),
            A::Bottom, 8),
      vxPin(dongleWarningDescriptionLabel.get(), A::Leading, &warning, A::Leading, 16),
      vxPin(dongleWarningDescriptionLabel.get(), A::Trailing, &warning, A::Trailing, -16),
      vxPin(&reconnect, A::Bottom, &r, A::Bottom),
      vxPin(&reconnect, A::Leading, &r, A::Leading),
      vxPin(&reconnect, A::Trailing, &r, A::Trailing),
      vxFixed(&reconnect, A::Height, 110),
      vxPin(reconnectLabel.get(), A::Top, &reconnect, A::Top, 14),
      vxPin(reconnectLabel.get(), A::Leading, &reconnect, A::Leading, 20),
      vxPin(reconnectLabel.get(), A::Trailing, &reconnect, A::Trailing, -20),
      vxPin(reconnectButton.get(), A::Top, reconnectLabel.get(), A::Bottom, 10),
      vxPin(reconnectButton.get(), A::CenterX, &reconnect, A::CenterX),
      vxFixed(reconnectButton.get(), A::Width, 160),
      vxFixed(reconnectButton.get(), A::Height, 34),
      vxPin(reconnectButtonViewBottomSeparator.get(), A::Bottom, &reconnect, A::Bottom),
  };
  for (View* line : std::vector<View*>{topBorderView.get(), bottomBorderView.get()}) {
    constraints.push_back(vxPin(line, A::Leading, boxView.get(), A::Leading));
    constraints.push_back(vxPin(line, A::Trailing, boxView.get(), A::Trailing));
    constraints.push_back(vxFixed(line, A::Height, 1));
  }
  // These lines span whatever view they were placed in, so superview() must already be set here.
  for (View* line :
       std::vector<View*>{dongleWarningTopBorderView.get(), dongleWarningBottomBorderView.get(),
                          reconnectButtonViewBottomSeparator.get()}) {
    View* parent = line->superview();
    constraints.push_back(vxPin(line, A::Leading, parent, A::Leading));
    constraints.push_back(vxPin(line, A::Trailing, parent, A::Trailing));
    constraints.push_back(vxFixed(line, A::Height, 1));
  }
  for (View* content : std::vector<View*>{startView.get(), searchView.get(),
                                          successfulConnectedView.get(), errorView.get()}) {
    constraints.push_back(vxPin(content, A::Top, boxView.get(), A::Top));
    constraints.push_back(vxPin(content, A::Bottom, boxView.get(), A::Bottom));
    constraints.push_back(vxPin(content, A::Leading, boxView.get(), A::Leading));
    constraints.push_back(vxPin(content, A::Trailing, boxView.get(), A::Trailing));
  }
  addConstraints(r, constraints);
  // Kept so that initializeUI can change the constants without rebuilding the layout.
  boxViewTopConstraint = boxTop;
  boxViewHeightConstraint = boxHeight;
  dongleWarningViewTopConstraint = warningTop;

  // The controller holds the buttons and the buttons hold these handlers, so a strong pointer here
  // would form a cycle.
  std::weak_ptr<VXHeartRateSearchViewController> weak = self();
  searchButton->addTarget(
      [weak](Control&, const Event*) {
        if (auto strong = weak.lock())
          strong->searchButtonPressed();
      },
      kControlEventTouchUpInside);
  reconnectButton->addTarget(
      [weak](Control&, const Event*) {
        if (auto strong = weak.lock())
          strong->reconnectButtonPressed();
      },
      kControlEventTouchUpInside);
  setView(root);
}

void VXHeartRateSearchViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  // The question is made before the locator gets its delegate, because a locator callback about
  // the audio jack goes straight to receiverQuestion_.
  receiverQuestion_ =
      VXHeartRateReceiverQuestion::make(std::weak_ptr<VXHeartRateReceiverQuestionDelegate>(self()));
  // Set before initializeUI, whose first setCurrentState passes this type on to the warning view.
  currentDeviceType_ = VXHeartRateDeviceTypeNone;
  deviceLocator_ = VXHeartRateDeviceLocator::create();
  deviceLocator_->setDelegate(std::weak_ptr<VXHeartRateDeviceLocatorDelegate>(self()));
  initializeUI();
}

void VXHeartRateSearchViewController::initializeUI() {
  // Shows a dash in place of a number until a rate is set.
  if (auto label = successfulConnectedView->heartrateLabel.lock())
    label->setText("- " + vxHeartRateSearchLocalized("bpm", "unit bpm (beats per minute)"));
  styleUI();
  localizeUI();
  // Comes after styling, so the button colour that belongs to the state is applied last.
  setCurrentState(VXHeartRateSearchStateStart);
  const double height = Screen::mainScreen().bounds().size.height;
  // Any height other than 568 gets the compact box, whether smaller or larger: 480 differs by 88
  // and 667 by 99, and both end with a top of 0 and a height of 270 instead of 20 and 300.
  if (std::fabs(height - kTallScreenHeight) >= std::numeric_limits<double>::epsilon()) {
    vxSetConstant(boxViewTopConstraint, 0);
    vxSetConstant(boxViewHeightConstraint, kCompactBoxHeight);
    // Applies the new constants now rather than in a later layout pass.
    view()->layoutIfNeeded();
  }
}

void VXHeartRateSearchViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  view()->setBackgroundColor(sheet->bgColorMain());
  sheet->styleBigButton(*searchButton, true);
  for (View* card :
       std::vector<View*>{boxView.get(), dongleWarningView.get(), reconnectButtonView.get()})
    card->setBackgroundColor(sheet->cardBgColor());
  for (VXHairlineView* line :
       {topBorderView.get(), bottomBorderView.get(), dongleWarningTopBorderView.get(),
        dongleWarningBottomBorderView.get(), reconnectButtonViewBottomSeparator.get()})
    line->setBackgroundColor(sheet->cardBorderColor());
  topBorderView->setDisableOriginAdjustment(true);
  dongleWarningTopBorderView->setDisableOriginAdjustment(true);
  const Color greyDark = screenColor(sheet->colorGreyDark());
  dongleWarningSpeakerImageView->setImage(imageNamed("ic_sound_on", greyDark));
  dongleWarningBarImageView->setImage(imageNamed("img_volume_control", greyDark));
  setStyleSheetFont(*dongleWarningTitleLabel, sheet->fontH2());
  setStyleSheetFont(*dongleWarningDescriptionLabel, sheet->fontBodyText());
  setStyleSheetFont(*reconnectLabel, sheet->fontBodyText());
  sheet->styleSmallButton(*reconnectButton, true);
  // The flag is read at this moment, so changing it later reaches the start image only if the
  // styling runs again.
  if (showHitoeConnect_)
    startView->setImage(platform::graphics::Image::imageNamed("img_hitoe"));
}

void VXHeartRateSearchViewController::localizeUI() {
  // Uses the same flag as the start image, so the title, the headline and the instructions match
  // the picture.
  const VXHeartRateSearchTexts texts(showHitoeConnect_);
  setTitle(texts.title());
  navigationItem()->title = texts.title();
  searchView->setSearchLabelText(
      vxHeartRateSearchLocalized("Searching ...", "Searching ... -  used for device search"));
  searchView->setConnectedSearchLabelText(vxHeartRateSearchLocalized("Connected", "Connected"));
  auto headline = startView->startViewHeadlineLabel.lock();
  auto description = startView->startViewDescriptionLabel.lock();
  // Both labels are needed; if either is gone, neither text is set.
  if (headline && description) {
    headline->setText(texts.startHeadline());
    description->setText(texts.startDescription());
  }
  dongleWarningTitleLabel->setText(vxHeartRateSearchLocalized("Warning", "Warning"));
  dongleWarningDescriptionLabel->setText(volumeWarningText());
  const auto errorTexts = VXHeartRateSearchTexts::errorTexts();
  // Must stay in the order of errorTexts(): headline, damp contacts, Bluetooth, receiver. The loop
  // below pairs them by index.
  const std::weak_ptr<Label> errorLabels[4] = {errorView->headlineLabel, errorView->topHelpLabel,
                                               errorView->bluetoothHelpLabel,
                                               errorView->dongleHelpLabel};
  for (int i = 0; i < 4; ++i)
    if (auto label = errorLabels[i].lock())
      label->setText(errorTexts[i]);
  reconnectButton->setTitle(vxHeartRateSearchLocalized("Reconnect", "Reconnect"),
                            kControlStateNormal);
  reconnectLabel->setText(
      vxHeartRateSearchLocalized("To connect to a different heart rate monitor, click here.",
                                 "To connect to a different heart rate monitor, click here."));
}

// Brings the screen in line with the locator, which may already hold a sensor connected before the
// screen appeared. Without one, the present state is simply redrawn; with one, the screen goes to
// connected without a search.
void VXHeartRateSearchViewController::viewWillAppear(bool animated) {
  VXViewController::viewWillAppear(animated);
  const VXHeartRateDeviceType type = deviceLocator_->connectedSensorType();
  if (type == VXHeartRateDeviceTypeNone) {
    updateSearchButtonWithState(currentState_);
    updateMainContainerView();
    return;
  }
  // Stored before the state changes, because the redraw reads it to decide about the receiver's
  // volume warning.
  currentDeviceType_ = type;
  if (type == VXHeartRateDeviceTypeKestravonReceiver) {
    // This receiver was connected without the question being asked here, so the microphone
    // permission has not been checked on this path.
    receiverQuestion_->checkMicrophone();
  }
  setCurrentState(VXHeartRateSearchStateConnected);
  updateSuccessfulConnectedViewWithHeartrateDeviceType(type);
  successfulConnectedView->updateHeatrateLabelWithHeatrate(0);
}

void VXHeartRateSearchViewController::viewDidAppear(bool animated) {
  startSearchAnimation();
  // Reports a sensor that viewWillAppear found already connected; in other states, or after an
  // earlier report, it does nothing.
  notifyAboutConnectedSensorOnce();
  VXViewController::viewDidAppear(animated);
}

void VXHeartRateSearchViewController::viewWillDisappear(bool animated) {
  VXViewController::viewWillDisappear(animated);
  stopSearchAnimation();
  // While the question is open the search must survive, since the answer is passed on to continue
  // it. Otherwise leaving the screen ends the search.
  if (!receiverQuestion_->isAsking())
    deviceLocator_->stopSensorSearch();
}

// Phones stay in portrait; other devices may turn freely.
unsigned VXHeartRateSearchViewController::supportedInterfaceOrientations() const {
  return platform::Device::currentDevice()->userInterfaceIdiom() ==
                 platform::UserInterfaceIdiom::Phone
             ? kOrientationMaskPortrait
             : kOrientationMaskAll;
}

// The state is stored first because updateMainContainerView reads the member rather than taking an
// argument. Setting currentState_ directly skips the redraw, which reconnectButtonPressed relies
// on.
void VXHeartRateSearchViewController::setCurrentState(VXHeartRateSearchState state) {
  currentState_ = state;
  updateSearchButtonWithState(state);
  updateMainContainerView();
}

void VXHeartRateSearchViewController::updateSearchButtonWithState(VXHeartRateSearchState state) {
  const auto title = VXHeartRateSearchTexts::searchButtonTitle(state);
  // Connected has no title, so the button keeps its "Cancel" title and red colour while the
  // connected animation plays, until it is hidden.
  if (!title)
    return;
  searchButton->setTitle(*title, kControlStateNormal);
  searchButton->setBackgroundColor(state == VXHeartRateSearchStateSearching
                                       ? VXStyleSheet::globalStyleSheet()->colorRed()
                                       : VXStyleColorGreenDark());
}

// Shows the card for currentState_ and hides the others. Start, searching and error switch at once
// and also start or stop the search animation. Connected has two ways: a direct switch when the
// search card is hidden, or an animation on that card whose completion makes the switch.
void VXHeartRateSearchViewController::updateMainContainerView() {
  switch (currentState_) {
    case VXHeartRateSearchStateStart:
    case VXHeartRateSearchStateSearching:
    case VXHeartRateSearchStateError: {
      const bool start = currentState_ == VXHeartRateSearchStateStart;
      const bool searching = currentState_ == VXHeartRateSearchStateSearching;
      startView->setHidden(!start);
      searchView->setHidden(!searching);
      searchButton->setHidden(false);
      searchButton->setUserInteractionEnabled(true);
      successfulConnectedView->setHidden(true);
      errorView->setHidden(currentState_ != VXHeartRateSearchStateError);
      reconnectButtonView->setHidden(true);
      if (searching)
        startSearchAnimation();
      else
        stopSearchAnimation();
      break;
    }
    case VXHeartRateSearchStateConnected:
      // Taken when a sensor was already there as the screen appeared, and for readings that arrive
      // after the animation has finished and hidden the search card.
      if (searchView->isHidden()) {
        startView->setHidden(true);
        searchButton->setHidden(true);
        successfulConnectedView->setHidden(false);
        errorView->setHidden(true);
        reconnectButtonView->setHidden(false);
        break;
      }
      // The button is still visible during the animation, and a tap would start a new search,
      // since the state is no longer searching.
      searchButton->setUserInteractionEnabled(false);
      {
        std::weak_ptr<VXHeartRateSearchViewController> weak = self();
        // The completion makes the same switch as the direct branch. It holds the controller
        // weakly, so nothing happens if the screen has gone by then.
        searchView->doSuccessfullConnectedAnimation([weak] {
          auto strong = weak.lock();
          if (!strong)
            return;
          strong->startView->setHidden(true);
          strong->searchView->setHidden(true);
          strong->searchButton->setHidden(true);
          // Turned back on although the button is hidden, so that it responds when a later state
          // shows it again.
          strong->searchButton->setUserInteractionEnabled(true);
          strong->successfulConnectedView->setHidden(false);
          strong->reconnectButtonView->setHidden(false);
          strong->errorView->setHidden(true);
          // Cleared here so that the next search can start the animation again;
          // startSearchAnimation returns early while the flag is set.
          strong->searchViewIsAnimating_ = false;
          // Reads the type at the end of the animation, because
          // heartRateDeviceLocatorDidFindHeartRateDevice stores it after setCurrentState has
          // returned.
          strong->updateDongleWarningView(strong->currentDeviceType_);
        });
      }
      // Returns instead of breaking, so the volume warning waits for the completion and does not
      // appear beneath a button that is still visible.
      return;
    default:
      break;
  }
  updateDongleWarningView(currentDeviceType_);
}

// The volume warning needs both the connected state and the receiver as device; any other
// combination hides it, so callers may call this at any time.
void VXHeartRateSearchViewController::updateDongleWarningView(VXHeartRateDeviceType type) {
  dongleWarningView->setHidden(!(currentState_ == VXHeartRateSearchStateConnected &&
                                 type == VXHeartRateDeviceTypeKestravonReceiver));
}

void VXHeartRateSearchViewController::updateSuccessfulConnectedViewWithHeartrateDeviceType(
    VXHeartRateDeviceType type) {
  const auto name = VXHeartRateSearchTexts::deviceName(type);
  // An unknown type or none leaves the card as it was.
  if (!name)
    return;
  auto& connected = *successfulConnectedView;
  if (auto picture = connected.deviceImageView.lock()) {
    const auto image = VXHeartRateSearchTexts(showHitoeConnect_).devicePicture(type);
    // A device without a picture clears the image, so that of an earlier device does not remain.
    picture->setImage(image ? platform::graphics::Image::imageNamed(*image) : nullptr);
  }
  if (auto headline = connected.headlineLabel.lock())
    headline->setText(*name);
  // Connected before this screen loaded, the locator has read no channel: the paired strap
  // is in the settings.
  const int channel = type != VXHeartRateDeviceTypeKestravonReceiver
                          ? -1
                          : deviceLocator_->currentKestravonDongleChannel().value_or(
                                VXSettings::settings()->get(settings::pairedKestravonSensorCode));
  // Callers set the heart rate label after this method: 0 when a sensor has just been found, or
  // the value of the reading that arrived.
  connected.startSearchingForHeartrateAnimation();
  if (auto label = connected.descriptionLabel.lock())
    label->setText(VXHeartRateSearchTexts::connectedDescription(type, channel));
}

// The flag makes start and stop safe to repeat: several paths call them without knowing whether
// the animation runs, and a second call in a row has no effect.
void VXHeartRateSearchViewController::startSearchAnimation() {
  if (searchViewIsAnimating_)
    return;
  searchView->startAnimation();
  searchViewIsAnimating_ = true;
}

void VXHeartRateSearchViewController::stopSearchAnimation() {
  if (!searchViewIsAnimating_)
    return;
  searchView->stopAnimation();
  searchViewIsAnimating_ = false;
}

// One button serves as a toggle: while searching it cancels, and in other states it starts a new
// search, which covers both "Connect Now" and "Try again".
void VXHeartRateSearchViewController::searchButtonPressed() {
  std::weak_ptr<VXHeartRateSearchViewController> weak = self();
  if (currentState_ == VXHeartRateSearchStateSearching) {
    setCurrentState(VXHeartRateSearchStateStart);
    currentDeviceType_ = VXHeartRateDeviceTypeNone;
    // The screen changes at once and the locator call follows on the main queue. Since that queue
    // keeps its order, a cancel followed quickly by a new start reaches the locator as stop, then
    // start.
    platform::DispatchQueue::main()->async([weak] {
      if (auto strong = weak.lock())
        strong->deviceLocator_->stopSensorSearch();
    });
    return;
  }
  setCurrentState(VXHeartRateSearchStateSearching);
  currentDeviceType_ = VXHeartRateDeviceTypeNone;
  // A new search may report a sensor to the delegate again, even the same one as before.
  didNotifySensorConnected_ = false;
  platform::DispatchQueue::main()->async([weak] {
    if (auto strong = weak.lock())
      strong->deviceLocator_->startSensorSearch();
  });
}

void VXHeartRateSearchViewController::reconnectButtonPressed() {
  // Set directly to make searchButtonPressed take its start branch, without drawing the start card
  // for a moment before the search card.
  currentState_ = VXHeartRateSearchStateStart;
  searchButtonPressed();
}

// Works on the locator at once rather than through the main queue: the search is stopped first, so
// it is no longer running when the connections are dropped.
void VXHeartRateSearchViewController::resetAllSensorConnections() {
  deviceLocator_->stopSensorSearch();
  deviceLocator_->resetAllConnections();
  setCurrentState(VXHeartRateSearchStateStart);
  currentDeviceType_ = VXHeartRateDeviceTypeNone;
}

void VXHeartRateSearchViewController::heartRateDeviceLocatorDidFindHeartRateDevice(
    VXHeartRateDeviceLocator&,
    VXHeartRateDeviceType type) {
  // The locator reports a failed search as a device of type none.
  if (type == VXHeartRateDeviceTypeNone) {
    setCurrentState(VXHeartRateSearchStateError);
    return;
  }
  setCurrentState(VXHeartRateSearchStateConnected);
  updateSuccessfulConnectedViewWithHeartrateDeviceType(type);
  currentDeviceType_ = type;
  // No reading has come yet, so the label is given 0.
  successfulConnectedView->updateHeatrateLabelWithHeatrate(0);
  // Must come after setCurrentState, because the report is skipped unless the state is connected.
  notifyAboutConnectedSensorOnce();
}

// Each reading goes through the whole connected path, not just the label. A screen showing the
// error card after a timeout therefore returns to the connected card as soon as a reading arrives.
void VXHeartRateSearchViewController::heartRateDeviceLocatorHeartRateDeviceHasNewHeartrate(
    VXHeartRateDeviceLocator&,
    VXHeartRateDeviceType type,
    const platform::Value& value) {
  if (type == VXHeartRateDeviceTypeNone) {
    setCurrentState(VXHeartRateSearchStateError);
    return;
  }
  notifyAboutConnectedSensorOnce();
  setCurrentState(VXHeartRateSearchStateConnected);
  updateSuccessfulConnectedViewWithHeartrateDeviceType(type);
  currentDeviceType_ = type;
  successfulConnectedView->updateHeatrateLabelWithHeatrate(value.doubleValue());
}

void VXHeartRateSearchViewController::heartRateDeviceLocatorNoDeviceFoundTimeoutReached(
    VXHeartRateDeviceLocator&) {
  setCurrentState(VXHeartRateSearchStateError);
}

// Tells the delegate about the connected sensor at most once until searchButtonPressed starts
// another search and clears the flag. It can thus be called from viewDidAppear, from the find
// callback and from every reading.
void VXHeartRateSearchViewController::notifyAboutConnectedSensorOnce() {
  if (currentState_ != VXHeartRateSearchStateConnected || didNotifySensorConnected_)
    return;
  // Set before the delegate is fetched, so a connection without a delegate also counts as reported
  // and is not repeated for one set later.
  didNotifySensorConnected_ = true;
  auto target = delegate();
  if (!target)
    return;
  // Read once so that both calls below carry the same value; the second call adds the device type.
  const bool ours = deviceLocator_->isConnectedSensorAKestravonSensor();
  target->heartRateSearchViewControllerDidFindHeartRateDevice(*this, ours);
  target->heartRateSearchViewControllerDidFindHeartRateDeviceOfType(
      *this, deviceLocator_->connectedSensorType(), ours);
}

bool VXHeartRateSearchViewController::heartRateDeviceLocatorHeadphonesOrKestravonDongleConnected(
    VXHeartRateDeviceLocator&) {
  // Returns without waiting for the user. The answer comes later through
  // receiverQuestionDidAnswer, and if the question is already open no second one appears.
  receiverQuestion_->ask();
  return true;
}

void VXHeartRateSearchViewController::receiverQuestionDidAnswer(bool useReceiver) {
  // Called for both outcomes, so the locator also hears when the receiver is not to be used. False
  // covers a "No" as well as a "Yes" with the microphone denied.
  deviceLocator_->continueKestravonDongleSearch(useReceiver);
  if (useReceiver)
    startSearchAnimation();
}

// Takes the screen back to the start card at once, while the search is stopped and the connections
// are reset in the next turn of the main queue. The user then has to tap the button to search
// again.
void VXHeartRateSearchViewController::receiverQuestionDidDismissMicrophoneWarning() {
  setCurrentState(VXHeartRateSearchStateStart);
  currentDeviceType_ = VXHeartRateDeviceTypeNone;
  std::weak_ptr<VXHeartRateSearchViewController> weak = self();
  platform::DispatchQueue::main()->async([weak] {
    if (auto strong = weak.lock()) {
      strong->deviceLocator_->stopSensorSearch();
      strong->deviceLocator_->resetAllConnections();
    }
  });
}
