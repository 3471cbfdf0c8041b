/*
 * Shows session options as a grid of on/off tiles and keeps their state as bits in
 * currentSelectedSettings. Loading builds the options, reads the bits from the stored settings and
 * then fills the data source; each appearance reads them again, so changes made elsewhere show up.
 * A tap flips one bit, writes that one setting and reloads the tile. The reload hands title,
 * image, enabled and on state to the cell's setters, and the cell works out its colours from those
 * two flags.
 */
#include "src/screens/activity/vx_quick_setup_view_controller.h"

#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/session/vx_auto_pause_module.h"
#include "src/session/vx_session_module.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/user/vx_user_module.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace {

// Falls back to light grey both when there is no app sheet and when the sheet has no separator
// colour.
Color quickSetupSeparatorColor() {
  auto app = activityAppSheet();
  return activityColor(app ? app->mainTopAreaSeparatorColor() : std::nullopt,
                       Color::lightGrayColor());
}

}  // namespace

// The tile.

VXQuickSetupCell::VXQuickSetupCell() {
  auto& content = *contentView();
  auto image = std::make_shared<ImageView>();
  image->setContentMode(ContentMode::Center);
  auto title = std::make_shared<Label>();
  title->setTextAlignment(TextAlignment::Center);
  auto top = std::make_shared<VXHairlineView>();
  auto left = std::make_shared<VXHairlineView>();
  auto right = std::make_shared<VXHairlineView>();
  // The casts give the braced list a single element type; it could not be deduced from the
  // different pointer types.
  for (auto v : {std::static_pointer_cast<View>(image), std::static_pointer_cast<View>(title),
                 std::static_pointer_cast<View>(top), std::static_pointer_cast<View>(left),
                 std::static_pointer_cast<View>(right)})
    content.addSubview(v);
  // The members are weak, so the content view's hold on its subviews is what keeps these alive.
  // They must be added before the local pointers go out of scope, or each later lock() would give
  // null.
  imageView = image;
  titleLabel = title;
  topSeparatorView = top;
  leftSeparatorView = left;
  rightSeparatorView = right;
  auto sheet = activitySheet();
  setBackgroundColor(activityColor(sheet->bgColorMain(), Color::whiteColor()));
  setStyleSheetFont(
      *title, sheet->fontWithSize(1, 2, activityColor(sheet->colorGrey(), Color::grayColor())));
  const Color separator = quickSetupSeparatorColor();
  for (auto* s : {top.get(), left.get(), right.get()})
    s->setBackgroundColor(separator);
}

void VXQuickSetupCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const auto b = contentView()->bounds();
  const double w = b.size.width, h = b.size.height;
  // Image and title form one block centred on the tile, from h/2 - 34 to h/2 + 34. With h = 120
  // the image runs from 26 to 66 and the title from 70 to 94, a gap of 4 between them.
  imageView.lock()->setFrame(Rect(0, h / 2 - 34, w, 40));
  titleLabel.lock()->setFrame(Rect(8, h / 2 + 10, w - 16, 24));
  topSeparatorView.lock()->setFrame(Rect(0, 0, w, 1));
  leftSeparatorView.lock()->setFrame(Rect(0, 0, 1, h));
  rightSeparatorView.lock()->setFrame(Rect(w - 1, 0, 1, h));
}

void VXQuickSetupCell::setSetupTitle(const std::string& title) {
  titleLabel.lock()->setText(title);
}

void VXQuickSetupCell::setSetupImage(std::shared_ptr<const platform::graphics::Image> image) {
  // Kept in its untinted form, because updateUI colours a fresh copy from it whenever the state
  // changes.
  image_ = std::move(image);
  updateUI();
}

void VXQuickSetupCell::setSetupEnabled(bool enabled) {
  enabled_ = enabled;
  updateUI();
}

void VXQuickSetupCell::setSetupOn(bool on) {
  on_ = on;
  updateUI();
}

// Disabled wins over on: a tile with on_ set but enabled_ false still gets the light grey, so
// callers need not clear on_ when they disable a tile.
Color VXQuickSetupCell::stateColor() const {
  auto sheet = activitySheet();
  if (!enabled_)
    return activityColor(sheet->colorGreyLight(), Color::lightGrayColor());
  return on_ ? activityColor(sheet->tintColor())
             : activityColor(sheet->colorGrey(), Color::grayColor());
}

void VXQuickSetupCell::updateUI() {
  const Color color = stateColor();
  imageView.lock()->setImage(image_ ? colorWith(*image_, color) : nullptr);
  // A setting the session cannot use is an inactive title: the label dims the grey itself.
  auto title = titleLabel.lock();
  title->setEnabled(enabled_);
  title->setTextColor(enabled_ ? color
                               : activityColor(activitySheet()->colorGrey(), Color::grayColor()));
}

// The tab.

Size VXQuickSetupViewController::tileSize(std::size_t n, Size grid) {
  if (n == 0)
    return Size(0, 0);
  const std::size_t columns = n < 2 ? 1 : 2;
  // One line up to two tiles, then two per line rounded up. In a 320 x 200 grid one tile is 320 x
  // 200, two are 160 x 200 each, and three give (3 + 1) / 2 = 2 lines of 160 x 100, with the last
  // place left empty.
  const std::size_t lines = n + 1 < 4 ? 1 : (n + 1) / 2;
  return Size(grid.width / static_cast<double>(columns), grid.height / static_cast<double>(lines));
}

VXQuickSetupViewController::VXQuickSetupViewController() = default;

void VXQuickSetupViewController::loadView() {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 300));
  auto layout = std::make_shared<CollectionViewFlowLayout>();
  // tileSize splits the full grid width and height with nothing set aside for gaps. Any spacing
  // here would make two half-width tiles too wide for one line.
  layout->setMinimumLineSpacing(0);
  layout->setMinimumInteritemSpacing(0);
  collectionView = std::make_shared<CollectionView>(root->bounds(), layout);
  collectionView->setScrollEnabled(false);
  root->addSubview(collectionView);
  setView(root);
}

void VXQuickSetupViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  collectionView->registerCellFactory(VXQuickSetupCell::cellIdentifier, [](const std::string&) {
    return std::make_shared<VXQuickSetupCell>();
  });
  auto self = sharedAs<VXQuickSetupViewController>();
  collectionView->setDataSource(std::static_pointer_cast<CollectionViewDataSource>(self));
  collectionView->setDelegate(std::static_pointer_cast<CollectionViewDelegate>(
      std::static_pointer_cast<CollectionViewDelegateFlowLayout>(self)));
  // The bit ties an option to its setting: initializeSettings sets it, the tile tests it and
  // updateSettings switches on it. An option with a new bit needs a branch in both of those
  // methods.
  auto make = [](const char* title, const char* image, std::uint64_t bit) {
    return std::make_shared<VXSessionSetup>(activityLocalized(title),
                                            platform::graphics::Image::imageNamed(image), bit);
  };
  liveTrackingSetup = make("LIVE Tracking", "ic_live_tracking", VXQuickSetupLiveTracking);
  indoorModeSetup = make("Indoor Mode", "ic_indoor", VXQuickSetupIndoorMode);
  autoPauseSetup = make("Auto Pause", "ic_auto_pause", VXQuickSetupAutoPause);
  voiceFeedbackSetup = make("Voice Coach", "ic_voice_feedback", VXQuickSetupVoiceFeedback);
  showCountdownSetup = make("Countdown", "ic_countdown", VXQuickSetupShowCountdown);
  // Layout reads this copy, so a change to startControlOverlap after loading has no effect on the
  // grid.
  collectionViewBottomSpace = startControlOverlap;
  collectionViewTopSpace = 44;
  const Color background = quickSetupSeparatorColor();
  collectionView->setBackgroundColor(background);
  view()->setBackgroundColor(background);
  // The bits must be read before updateDataSource, whose reload makes the tiles show them.
  initializeSettings();
  updateDataSource();
}

void VXQuickSetupViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  const auto b = view()->bounds();
  // A view 400 high leaves 400 - 44 - 50 = 306 for the grid. Below 94 the difference turns
  // negative, and the max keeps the height at 0.
  const Rect frame(
      0, collectionViewTopSpace, b.size.width,
      std::max(0.0, b.size.height - collectionViewTopSpace - collectionViewBottomSpace));
  // Tile sizes come from the grid's bounds, so a new frame makes the old layout stale. Comparing
  // first avoids invalidating it on layout passes that change nothing.
  if (collectionView->frame() != frame) {
    collectionView->setFrame(frame);
    collectionView->collectionViewLayout()->invalidateLayout();
  }
}

void VXQuickSetupViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  // The session's sport may have changed while the tab was away. This and the bits must be up to
  // date before reloadData, since the cells read both.
  checkIfAutoPauseIsSupportedForCurrentSportType();
  initializeSettings();
  collectionView->reloadData();
}

// The device decides whether the auto pause tile exists at all; the sport only decides whether it
// is active. Without device support voice feedback is the single tile and fills the whole grid.
void VXQuickSetupViewController::updateDataSource() {
  collectionViewDataSource = {voiceFeedbackSetup};
  if (VXAutoPauseModule::isAutoPauseSupportedForCurrentDevice())
    collectionViewDataSource.push_back(autoPauseSetup);
  collectionView->reloadData();
}

void VXQuickSetupViewController::checkIfAutoPauseIsSupportedForCurrentSportType() {
  auto module = VXSessionModule::sharedModule();
  auto session = module ? module->currentSession() : nullptr;
  // With no session module or no current session, sport type 0 is what gets asked about.
  autoPauseSetup->enabled =
      VXAutoPauseModule::isAutoPauseSupportedForSportType(session ? session->sportType() : 0);
}

// Builds the set from zero and replaces the old one, so a bit whose setting has been switched off
// elsewhere does not linger.
void VXQuickSetupViewController::initializeSettings() {
  auto settings = VXSettings::settings();
  auto users = VXUserModule::sharedModule();
  std::uint64_t bits = 0;
  // This bit joins the stored value with the login state, so it can be off while the setting
  // itself is on.
  if (settings->get(settings::liveTrackingEnabled) && users && users->isCurrentUserLoggedIn())
    bits |= VXQuickSetupLiveTracking;
  if (settings->get(settings::indoorModeEnabled))
    bits |= VXQuickSetupIndoorMode;
  if (settings->get(settings::autoPauseEnabled))
    bits |= VXQuickSetupAutoPause;
  if (settings->get(settings::vfbEnabled))
    bits |= VXQuickSetupVoiceFeedback;
  if (settings->get(settings::countdownOnStartEnabled))
    bits |= VXQuickSetupShowCountdown;
  currentSelectedSettings = bits;
}

void VXQuickSetupViewController::updateSettings(std::uint64_t changedBit) {
  // Only the tapped option is written: writing every option from the bit set would switch
  // live tracking off for a user who is not logged in, where the bit reads off.
  auto settings = VXSettings::settings();
  // Reads the state after the change, so the caller must flip the bit before calling. changedBit
  // must be exactly one option: a combined value such as 12 (4 | 8) matches no case and writes
  // nothing.
  const bool on = (currentSelectedSettings & changedBit) != 0;
  switch (changedBit) {
    case VXQuickSetupLiveTracking:
      settings->set(settings::liveTrackingEnabled, on);
      break;
    case VXQuickSetupIndoorMode:
      settings->set(settings::indoorModeEnabled, on);
      break;
    case VXQuickSetupAutoPause:
      settings->set(settings::autoPauseEnabled, on);
      break;
    case VXQuickSetupVoiceFeedback:
      settings->set(settings::vfbEnabled, on);
      break;
    case VXQuickSetupShowCountdown:
      settings->set(settings::countdownOnStartEnabled, on);
      break;
    default:
      break;
  }
}

std::shared_ptr<CollectionViewCell>
VXQuickSetupViewController::collectionViewCellForItemAtIndexPath(CollectionView& view,
                                                                 const IndexPath& p) {
  // The cast relies on the factory registered in viewDidLoad, which makes this cell class for the
  // identifier.
  auto cell = std::dynamic_pointer_cast<VXQuickSetupCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(VXQuickSetupCell::cellIdentifier, p));
  const auto& option = collectionViewDataSource[static_cast<std::size_t>(p.item())];
  cell->setSetupTitle(option->title);
  cell->setSetupImage(option->image);
  if (option->enabled) {
    cell->setSetupEnabled(true);
    cell->setSetupOn((currentSelectedSettings & option->relatedQuickSetup) != 0);
  } else {
    // The on flag is left as it was, perhaps from an earlier use of the cell. It does not show,
    // because stateColor tests enabled first.
    cell->setSetupEnabled(false);
  }
  // Neighbours share an edge, so only one of them draws it: item 1 hides its left line because
  // item 0's right line is there. Items 0 and 1 hide the top line as the first row. Both are set
  // on each pass because a reused cell may come from another position.
  cell->leftSeparatorView.lock()->setHidden(p.item() % 2 == 1);
  cell->topSeparatorView.lock()->setHidden(p.item() < 2);
  cell->contentView()->setFrame(cell->bounds());
  return cell;
}

void VXQuickSetupViewController::collectionViewDidSelectItemAtIndexPath(CollectionView& view,
                                                                        const IndexPath& p) {
  const auto& option = collectionViewDataSource[static_cast<std::size_t>(p.item())];
  if (!option->enabled)
    return;
  // With bits 12 (auto pause and voice), a tap on auto pause gives 12 ^ 4 = 8; updateSettings then
  // finds 8 & 4 = 0 and stores false. A second tap brings back 12 and stores true.
  currentSelectedSettings ^= option->relatedQuickSetup;
  updateSettings(option->relatedQuickSetup);
  (void)view.reloadItemsAtIndexPaths({p});
}

std::optional<Size> VXQuickSetupViewController::collectionViewLayoutSizeForItemAtIndexPath(
    CollectionView& view,
    CollectionViewLayout&,
    const IndexPath&) {
  // The index path is ignored, as the tiles are all the same size.
  return tileSize(collectionViewDataSource.size(), view.bounds().size);
}
