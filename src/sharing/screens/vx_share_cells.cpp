/*
 * Builds the cells for sharing in code and registers a factory for each of three of them under a
 * nib name. A factory creates the cell and lists its subviews as outlets; awakeFromNib then relies
 * on those subviews to attach actions, colours and texts. A network row must have its tag before
 * its username and its icon background before its image, because those setters read the earlier
 * value on the spot. Taps and switch changes go to a weakly held delegate; the row itself neither
 * connects an account nor stores a setting.
 */
#include "src/sharing/screens/vx_share_cells.h"

#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sharing/social/vxs_social_settings.h"
#include "src/sharing/social/vxs_text.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::LayoutAttribute;

namespace {

// May be null, so callers test the sheet before they take colours or fonts from it.
std::shared_ptr<VXStyleSheet> cellSheet() {
  return VXStyleSheet::globalStyleSheet();
}

// Turns off the constraints a view would derive from its frame; they would conflict with the
// explicit ones added below.
template <typename V>
std::shared_ptr<V> cellConstrained(std::shared_ptr<V> view) {
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  return view;
}

// Creates the network row with its subviews and constraints. The row's constructor makes no
// subviews, so a row built without this factory has null outlets and must not reach awakeFromNib
// or the setters that use them.
platform::ui::NibContents socialMediaCellNib(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXSocialMediaTableViewCell>();
  auto& content = *cell->contentView();
  cell->socialMediaImageView = cellConstrained(std::make_shared<platform::ui::ImageView>());
  cell->socialMediaTitleLabel = cellConstrained(std::make_shared<platform::ui::Label>());
  cell->socialMediaUsernameLabel = cellConstrained(std::make_shared<platform::ui::Label>());
  cell->connectButton = cellConstrained(std::make_shared<platform::ui::Button>());
  cell->shareEnabledSwitch = cellConstrained(std::make_shared<platform::ui::Switch>());
  for (const std::shared_ptr<platform::ui::View>& v :
       std::initializer_list<std::shared_ptr<platform::ui::View>>{
           cell->socialMediaImageView, cell->socialMediaTitleLabel, cell->socialMediaUsernameLabel,
           cell->connectButton, cell->shareEnabledSwitch})
    content.addSubview(v);
  auto* image = cell->socialMediaImageView.get();
  auto* title = cell->socialMediaTitleLabel.get();
  auto* name = cell->socialMediaUsernameLabel.get();
  auto* button = cell->connectButton.get();
  auto* toggle = cell->shareEnabledSwitch.get();
  // Kept in a field because the connection state later changes its constant. The content view is
  // the first item, so a positive constant lifts the title: 8 puts its centre 8 points above the
  // row's centre.
  cell->socialMediaTitleYConstraint =
      vxPin(&content, LayoutAttribute::CenterY, title, LayoutAttribute::CenterY, 0);
  // Button and switch share the same place, 15 points from the right edge, since the connection
  // state shows one and fades out the other. The name ends 8 points before the switch, so a long
  // account name does not run under it.
  platform::ui::addConstraints(
      content,
      {vxPin(image, LayoutAttribute::Leading, &content, LayoutAttribute::Leading, 15),
       vxPin(image, LayoutAttribute::CenterY, &content, LayoutAttribute::CenterY, 0),
       vxFixed(image, LayoutAttribute::Width, 35), vxFixed(image, LayoutAttribute::Height, 35),
       vxPin(title, LayoutAttribute::Leading, image, LayoutAttribute::Trailing, 12),
       cell->socialMediaTitleYConstraint,
       vxPin(name, LayoutAttribute::Leading, title, LayoutAttribute::Leading, 0),
       vxPin(name, LayoutAttribute::Top, title, LayoutAttribute::Bottom, 0),
       vxPin(name, LayoutAttribute::Trailing, toggle, LayoutAttribute::Leading, -8),
       vxPin(&content, LayoutAttribute::Trailing, button, LayoutAttribute::Trailing, 15),
       vxPin(button, LayoutAttribute::CenterY, &content, LayoutAttribute::CenterY, 0),
       vxFixed(button, LayoutAttribute::Height, 30), vxFixed(button, LayoutAttribute::Width, 110),
       vxPin(&content, LayoutAttribute::Trailing, toggle, LayoutAttribute::Trailing, 15),
       vxPin(toggle, LayoutAttribute::CenterY, &content, LayoutAttribute::CenterY, 0)});
  platform::ui::NibContents contents;
  contents.view = cell;
  // The fields already hold these objects; the list offers the same ones by name, and each key
  // equals its field's name.
  contents.outlets = {{"connectButton", cell->connectButton},
                      {"shareEnabledSwitch", cell->shareEnabledSwitch},
                      {"socialMediaTitleLabel", cell->socialMediaTitleLabel},
                      {"socialMediaUsernameLabel", cell->socialMediaUsernameLabel},
                      {"socialMediaImageView", cell->socialMediaImageView},
                      {"socialMediaTitleYConstraint", cell->socialMediaTitleYConstraint}};
  return contents;
}

// The cell's constructor has already made and added both labels, so the factory has only to list
// them.
platform::ui::NibContents feelingCellNib(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXFeelingCollectionViewCell>();
  platform::ui::NibContents contents;
  contents.view = cell;
  contents.outlets = {{"titleLabel", cell->titleLabel}, {"valueLabel", cell->valueLabel}};
  return contents;
}

platform::ui::NibContents externalCellNib(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXSocialMediaExternalCollectionViewCell>();
  platform::ui::NibContents contents;
  contents.view = cell;
  contents.outlets = {{"iconImageView", cell->iconImageView},
                      {"separatorHairlineView", cell->separatorHairlineView},
                      {"loadIndicator", cell->loadIndicator}};
  return contents;
}

}  // namespace

// --- Network row -------------------------------------------------------------------------

VXSocialMediaTableViewCell::VXSocialMediaTableViewCell(const std::string& reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::Default, reuseIdentifier) {}

// Needs the button, the switch and both labels in place. The handlers hold the cell weakly: the
// cell owns the controls and the controls keep the handlers, so a strong pointer would form a
// cycle and the cell would never be freed.
void VXSocialMediaTableViewCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  std::weak_ptr<VXSocialMediaTableViewCell> weak = sharedAs<VXSocialMediaTableViewCell>();
  connectButton->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->connectToSocialMediaChannel();
      },
      platform::ui::kControlEventTouchUpInside);
  shareEnabledSwitch->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->shareEnabledSwitchValueChanged();
      },
      platform::ui::kControlEventValueChanged);
  styleUI();
  localizeUI();
}

// The selection style is set before the sheet is tested, so a row without a style sheet still
// shows no selection; it just keeps its default colours and fonts.
void VXSocialMediaTableViewCell::styleUI() {
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  auto s = cellSheet();
  if (!s)
    return;
  // The separator starts under the title: icon inset 15 + icon 35 + gap 12.
  setSeparatorInset({0, 62, 0, 0});
  setBackgroundColor(s->cardBgColor());
  connectButton->layer()->setCornerRadius(4);
  connectButton->setBackgroundColor(s->tintColor());
  connectButton->setTitleColor(s->colorWhite(), platform::ui::kControlStateNormal);
  setStyleSheetFont(*socialMediaTitleLabel, s->tableCellLabelFont());
  setStyleSheetFont(*socialMediaUsernameLabel, s->tableCellSublineFont());
}

void VXSocialMediaTableViewCell::localizeUI() {
  connectButton->setTitle(vxsLocalized("Connect"), platform::ui::kControlStateNormal);
}

// Draws the picture into a 35 by 35 icon, the size the constraints give the image view. The
// background colour is read now, grey if none is set; changing it afterwards does not redraw the
// icon until an image is set again. Null clears the icon.
void VXSocialMediaTableViewCell::setSocialMediaImage(
    std::shared_ptr<const platform::graphics::Image> image) {
  socialMediaImage_ = std::move(image);
  if (!socialMediaImage_) {
    socialMediaImageView->setImage(nullptr);
    return;
  }
  VXImageIconView icon(
      *socialMediaImage_,
      socialMediaImageBackgroundColor_.value_or(platform::graphics::Color::grayColor()),
      Size{35, 35}, {}, Size{20, 20});
  socialMediaImageView->setImage(icon.image());
}

// Sets the whole connection state of the row. No value means not connected, while an empty string
// still counts as a connected account with a blank name.
void VXSocialMediaTableViewCell::setSocialMediaUsername(std::optional<std::string> username) {
  connected_ = username.has_value();
  socialMediaUsername_ = std::move(username);
  // The tag picks the setting, so it must be set before this call. The stored choice replaces
  // whatever the switch showed, including a change that has not been written to the settings.
  shareEnabled_ = tag() == 0 ? VXSettings::settings()->get(settings::facebookShareEnabled)
                             : VXSettings::settings()->get(settings::twitterShareEnabled);
  updateConnectionStateWithUsername(socialMediaUsername_);
}

// Moves the row between its two looks. With a name, "Connect" fades out, the switch and the name
// fade in and the title rises; without one, the reverse happens and the name text is emptied.
void VXSocialMediaTableViewCell::updateConnectionStateWithUsername(
    const std::optional<std::string>& username) {
  const bool isConnected = username.has_value();
  const bool on = shareEnabled_;
  std::weak_ptr<VXSocialMediaTableViewCell> weak = sharedAs<VXSocialMediaTableViewCell>();
  // State and name are captured by value, so the block does not depend on the caller's reference,
  // and the weak pointer lets the cell go away first.
  platform::ui::View::animateWithDuration(0.5, [weak, isConnected, on, username] {
    auto self = weak.lock();
    if (!self)
      return;
    self->connectButton->setAlpha(isConnected ? 0 : 1);
    self->shareEnabledSwitch->setAlpha(isConnected ? 1 : 0);
    self->shareEnabledSwitch->setOn(on);
    self->socialMediaUsernameLabel->setAlpha(isConnected ? 1 : 0);
    self->socialMediaUsernameLabel->setText(isConnected ? *username : std::string());
    // Lifting the title by 8 makes room for the account name, which hangs from the title's bottom
    // edge; at 0 the title is centred alone.
    self->socialMediaTitleYConstraint->setConstant(isConnected ? 8 : 0);
    // Laying out inside the block makes the title's move part of the animation; otherwise it would
    // jump at the next layout pass.
    self->layoutIfNeeded();
  });
  // A hidden control takes no taps.
  connectButton->setUserInteractionEnabled(!isConnected);
  shareEnabledSwitch->setUserInteractionEnabled(isConnected);
}

// Only passes the request on, with the current state. The row changes when setSocialMediaUsername
// is called with the outcome.
void VXSocialMediaTableViewCell::connectToSocialMediaChannel() {
  if (auto d = delegate())
    d->tableViewCellRequestConnect(*this, connected_);
}

// The field is updated before the delegate is told, so a delegate that asks shareEnabled() gets
// the new value. Writing the setting is left to others.
void VXSocialMediaTableViewCell::shareEnabledSwitchValueChanged() {
  shareEnabled_ = shareEnabledSwitch->isOn();
  if (auto d = delegate())
    d->tableViewCellChangedSharePermission(*this, shareEnabled_);
}

// --- Feeling row item --------------------------------------------------------------------

VXFeelingCollectionViewCell::VXFeelingCollectionViewCell()
    : CollectionViewCell(Rect(0, 0, 315, 50)) {
  titleLabel = std::make_shared<platform::ui::Label>();
  valueLabel = std::make_shared<platform::ui::Label>();
  contentView()->addSubview(titleLabel);
  contentView()->addSubview(valueLabel);
}

// Splits the width left after margins of 8 on the left and 16 on the right. At 315 wide, each half
// is (315 - 24) / 2 = 145.5: the title spans 8 to 153.5 and the value 153.5 to 299. The lower
// bound stops a cell narrower than 24 from giving negative widths.
void VXFeelingCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  const double half = std::max(0.0, (b.width() - 24) / 2);
  titleLabel->setFrame(Rect(8, 0, half, b.height()));
  valueLabel->setFrame(Rect(b.width() - 16 - half, 0, half, b.height()));
}

// --- External channel item ---------------------------------------------------------------

VXSocialMediaExternalCollectionViewCell::VXSocialMediaExternalCollectionViewCell()
    : CollectionViewCell(Rect(0, 0, 125, 60)) {
  iconImageView = std::make_shared<platform::ui::ImageView>();
  // The image view fills the whole item, so centring keeps the icon at its own size instead of
  // stretching it.
  iconImageView->setContentMode(platform::ui::ContentMode::Center);
  separatorHairlineView = std::make_shared<VXHairlineView>();
  loadIndicator = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::Gray);
  loadIndicator->setHidesWhenStopped(true);
  contentView()->addSubview(iconImageView);
  contentView()->addSubview(separatorHairlineView);
  contentView()->addSubview(loadIndicator);
}

// Colours need the style sheet, but the spinner is put away in either case, so a fresh item starts
// with its icon showing.
void VXSocialMediaExternalCollectionViewCell::awakeFromNib() {
  CollectionViewCell::awakeFromNib();
  if (auto s = cellSheet()) {
    loadIndicator->setColor(s->tintColor());
    separatorHairlineView->setBackgroundColor(s->tableCellSeparatorColor());
  }
  setLoadingIndicatorVisible(false);
}

void VXSocialMediaExternalCollectionViewCell::setIconImage(
    std::shared_ptr<const platform::graphics::Image> image) {
  iconImageView->setImage(std::move(image));
}

// Icon and spinner exclude each other. Both directions set everything, so a reused item keeps
// nothing of its former state.
void VXSocialMediaExternalCollectionViewCell::setLoadingIndicatorVisible(bool visible) {
  loading_ = visible;
  if (visible) {
    loadIndicator->setHidden(false);
    loadIndicator->startAnimating();
  } else {
    loadIndicator->stopAnimating();
    loadIndicator->setHidden(true);
  }
  iconImageView->setHidden(visible);
}

// At the initial 125 by 60, the separator stands at x = 124 and runs from y = 8 to y = 52. Heights
// under 16 give it a height of zero rather than a negative one.
void VXSocialMediaExternalCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  iconImageView->setFrame(b);
  loadIndicator->setCenter({b.midX(), b.midY()});
  // The separator stands at the item's right edge.
  separatorHairlineView->setFrame(Rect(b.width() - 1, 8, 1, std::max(0.0, b.height() - 16)));
}

// --- Friend tagging ----------------------------------------------------------------------

VXFriendTaggingCell::VXFriendTaggingCell(const Rect& frame) : CollectionViewCell(frame) {
  separatorView =
      std::make_shared<platform::ui::View>(Rect(frame.width() - 1, 0, 1, frame.height()));
  contentView()->addSubview(separatorView);
}

// Sets the separator's width to a single device pixel: 1 / 2 = 0.5 points at scale 2. Position and
// height stay as the constructor set them.
void VXFriendTaggingCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  Rect r = separatorView->frame();
  const double scale = platform::ui::Screen::mainScreen().scale();
  // Divides the designed width, not the present one, so repeated layout passes do not make the
  // line ever thinner. A scale of zero or less counts as 1.
  r.size.width = designedWidth_ / (scale > 0 ? scale : 1);
  separatorView->setFrame(r);
}

// The tests make repeated calls harmless and leave a nib already registered under the same name in
// place.
void VXRegisterShareCellNibs() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(VXSocialMediaTableViewCell::kNibName))
    registry.registerNib(VXSocialMediaTableViewCell::kNibName, socialMediaCellNib);
  if (!registry.hasNib(VXFeelingCollectionViewCell::kNibName))
    registry.registerNib(VXFeelingCollectionViewCell::kNibName, feelingCellNib);
  if (!registry.hasNib(VXSocialMediaExternalCollectionViewCell::kNibName))
    registry.registerNib(VXSocialMediaExternalCollectionViewCell::kNibName, externalCellNib);
}
