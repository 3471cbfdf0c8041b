/*
 * Builds the partner table's three kinds of cell in code and registers them as nibs under their
 * reuse identifiers. A builder creates the subviews, ties them with constraints and stores them in
 * the cell's outlets, which awakeFromNib then needs in order to apply the style sheet. Afterwards
 * the screen fills a cell through its setters at each use. The cells refer to their subviews
 * weakly, so the setters lock an outlet first and skip a view that is gone.
 */
#include "src/user/partners/vx_partner_cells.h"

#include "platform/ui/nib_registry.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"

using platform::graphics::Color;
using platform::ui::LayoutAttribute;
using platform::ui::NibContents;
using platform::ui::View;

namespace {

// Turns off the constraints a view would derive from its frame, which would conflict with the ones
// the builders add. The view must also be in the parent before constraints between the two are
// added. Returns the same pointer with its concrete type, so creation and insertion fit in one
// expression.
template <typename V>
std::shared_ptr<V> partnerSubview(View& parent, std::shared_ptr<V> view) {
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(view);
  return view;
}

// A color or font the style sheet does not define leaves the label's own value in place.
void stylePartnerTitleLabel(platform::ui::Label& label) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (auto color = sheet->partnerCellTitleFontColor())
    label.setTextColor(*color);
  if (auto font = sheet->partnerCellTitleFont())
    label.setFont(*font);
}

void stylePartnerCellBackground(platform::ui::TableViewCell& cell) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  // The row itself is not something to select; its button or switch does the work, so a touch
  // should not highlight it.
  cell.setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  if (auto color = sheet->partnerCellBackgroundColor()) {
    // Both are colored, because the cell can extend beyond its content view and would show another
    // color there.
    cell.contentView()->setBackgroundColor(*color);
    cell.setBackgroundColor(*color);
  }
}

// Logo at the left, title after it, the control at the right, all centred.
template <typename Cell, typename Control>
NibContents buildPartnerTitleCell(std::shared_ptr<Control> control) {
  auto cell = std::make_shared<Cell>();
  auto& c = *cell->contentView();
  auto logo = partnerSubview(c, std::make_shared<platform::ui::ImageView>());
  logo->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  auto title = partnerSubview(c, std::make_shared<platform::ui::Label>());
  partnerSubview(c, control);
  // Kept in variables because the button cell adjusts both to its logo later. The switch cell
  // stays at 30 by 30, where the aspect-fit mode scales the image: one of 60 by 20 appears as 30
  // by 10.
  auto width = vxFixed(logo.get(), LayoutAttribute::Width, 30);
  auto height = vxFixed(logo.get(), LayoutAttribute::Height, 30);
  // For the right edge the content view is named first, so that a positive constant means an
  // inset: content trailing equals control trailing plus 15.
  platform::ui::addConstraints(
      c, {vxPin(logo.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading, 15),
          vxPin(logo.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY), width, height,
          vxPin(title.get(), LayoutAttribute::Leading, logo.get(), LayoutAttribute::Trailing, 10),
          vxPin(title.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY),
          vxPin(&c, LayoutAttribute::Trailing, control.get(), LayoutAttribute::Trailing, 15),
          vxPin(control.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY)});
  cell->titleLabel = title;
  cell->logoImageView = logo;
  NibContents contents;
  contents.view = cell;
  contents.outlets = {{"titleLabel", title}, {"logoImageView", logo}};
  // Only the branch that fits the cell type is compiled, so neither cell needs the other's
  // members. Cell and control must be passed as a matching pair: a button for
  // VXPartnerTitleCellButton, a switch otherwise.
  if constexpr (std::is_same_v<Cell, VXPartnerTitleCellButton>) {
    cell->connectButton = control;
    cell->logoImageWidthConstraint = width;
    cell->logoImageHeightConstraint = height;
    contents.outlets.insert({{"connectButton", control},
                             {"logoImageWidthConstraint", width},
                             {"logoImageHeightConstraint", height}});
  } else {
    cell->connectSwitch = control;
    contents.outlets.insert({"connectSwitch", control});
  }
  return contents;
}

// Title and description hang from the top edge, while the support text stands on the bottom edge.
// No constraint links the two groups, so the row height chosen by the screen has to leave room for
// both.
NibContents buildPartnerDetailCell(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXPartnerDetailCell>();
  auto& c = *cell->contentView();
  auto title = partnerSubview(c, std::make_shared<platform::ui::Label>());
  auto detail = partnerSubview(c, std::make_shared<platform::ui::Label>());
  // Zero means no limit on the number of lines; layoutSubviews supplies the width at which they
  // wrap.
  detail->setNumberOfLines(0);
  auto support = partnerSubview(c, std::make_shared<platform::ui::Label>());
  // Laid over the support label and 6 points beyond it above and below, which enlarges the area to
  // touch: a label 20 high gets a button 32 high.
  auto button =
      partnerSubview(c, std::make_shared<platform::ui::Button>(platform::graphics::Rect(),
                                                               platform::ui::ButtonType::Custom));
  // Held separately because setSupportLabelText changes this gap when the text is empty.
  auto bottom = vxPin(&c, LayoutAttribute::Bottom, support.get(), LayoutAttribute::Bottom, 8);
  platform::ui::addConstraints(
      c,
      {vxPin(title.get(), LayoutAttribute::Top, &c, LayoutAttribute::Top, 10),
       vxPin(title.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading, 15),
       vxPin(&c, LayoutAttribute::Trailing, title.get(), LayoutAttribute::Trailing, 15),
       vxPin(detail.get(), LayoutAttribute::Top, title.get(), LayoutAttribute::Bottom, 6),
       vxPin(detail.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading, 15),
       vxPin(&c, LayoutAttribute::Trailing, detail.get(), LayoutAttribute::Trailing, 15),
       vxPin(support.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading, 15),
       vxPin(&c, LayoutAttribute::Trailing, support.get(), LayoutAttribute::Trailing, 15), bottom,
       vxPin(button.get(), LayoutAttribute::Leading, support.get(), LayoutAttribute::Leading),
       vxPin(button.get(), LayoutAttribute::Trailing, support.get(), LayoutAttribute::Trailing),
       vxPin(button.get(), LayoutAttribute::Top, support.get(), LayoutAttribute::Top, -6),
       vxPin(button.get(), LayoutAttribute::Bottom, support.get(), LayoutAttribute::Bottom, 6)});
  cell->titleLabel = title;
  cell->detailLabel = detail;
  cell->supportLabel = support;
  cell->supportLabelBottomConstraint = bottom;
  cell->supportButton = button;
  // Over the support text only once a screen gives it a text and an action: an empty one would
  // be a control nobody sees.
  button->setHidden(true);
  NibContents contents;
  contents.view = cell;
  contents.outlets = {{"titleLabel", title},
                      {"detailLabel", detail},
                      {"supportLabel", support},
                      {"supportLabelBottomConstraint", bottom},
                      {"supportButton", button}};
  return contents;
}

}  // namespace

// May be called repeatedly, as each partner screen does when its view loads; an identifier already
// registered is left alone.
void VXRegisterPartnerCellNibs() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(VXPartnerTitleCellButton::kIdentifier))
    registry.registerNib(VXPartnerTitleCellButton::kIdentifier,
                         [](const std::shared_ptr<platform::Object>&) {
                           // The button is created inside the block, so each cell built gets its
                           // own. A shared one would move from cell to cell, since a view has a
                           // single parent.
                           return buildPartnerTitleCell<VXPartnerTitleCellButton>(
                               std::make_shared<platform::ui::Button>(
                                   platform::graphics::Rect(), platform::ui::ButtonType::Custom));
                         });
  if (!registry.hasNib(VXPartnerTitleCellSwitch::kIdentifier))
    registry.registerNib(VXPartnerTitleCellSwitch::kIdentifier,
                         [](const std::shared_ptr<platform::Object>&) {
                           // As with the button, a new switch is made for each cell.
                           return buildPartnerTitleCell<VXPartnerTitleCellSwitch>(
                               std::make_shared<platform::ui::Switch>());
                         });
  if (!registry.hasNib(VXPartnerDetailCell::kIdentifier))
    registry.registerNib(VXPartnerDetailCell::kIdentifier, buildPartnerDetailCell);
}

// The button cell.

void VXPartnerTitleCellButton::awakeFromNib() {
  TableViewCell::awakeFromNib();
  // Styling belongs here because the outlets have been set by now; an outlet without a view is
  // simply left unstyled.
  stylePartnerCellBackground(*this);
  if (auto button = connectButton.lock())
    VXStyleSheet::globalStyleSheet()->stylePartnerConnectButton(*button);
  if (auto label = titleLabel.lock())
    stylePartnerTitleLabel(*label);
}

// Adds to the targets already present and does not replace them. Returns -1 when the button is
// gone, otherwise what the button returns.
int VXPartnerTitleCellButton::addTarget(platform::ui::Control::Action action, unsigned events) {
  auto button = connectButton.lock();
  return button ? button->addTarget(std::move(action), events) : -1;
}

void VXPartnerTitleCellButton::setLogoImage(
    const std::shared_ptr<platform::graphics::Image>& image) {
  auto logo = logoImageView.lock();
  if (!image || !logo)
    return;
  logo->setHidden(false);
  logo->setImage(image);
  auto size = image->size();
  // Logos are only ever shrunk. One twice as high as the limit gets a scale of 0.5, and one at or
  // below the limit keeps its size through a scale of 1.0.
  double scale = size.height > kMaximumLogoHeight ? kMaximumLogoHeight / size.height : 1.0;
  // The same scale goes to both sides, which keeps the logo's proportions. The title is pinned to
  // the logo's right edge, so it moves along with the width.
  vxSetConstant(logoImageWidthConstraint, size.width * scale);
  vxSetConstant(logoImageHeightConstraint, size.height * scale);
}

void VXPartnerTitleCellButton::setTitle(const std::optional<std::string>& title) {
  auto label = titleLabel.lock();
  // An absent title leaves the label as it is, whereas an empty string counts as a title and
  // blanks it.
  if (!title || !label)
    return;
  label->setHidden(false);
  label->setText(*title);
}

void VXPartnerTitleCellButton::setTitleColor(const platform::graphics::Color& color) {
  if (auto label = titleLabel.lock())
    label->setTextColor(color);
}

void VXPartnerTitleCellButton::setConnectButtonTitle(const std::string& title, unsigned state) {
  if (auto button = connectButton.lock())
    button->setTitle(title, state);
}

// Hiding keeps the button and its constraints in the cell, so that a later use for another account
// can show it again.
void VXPartnerTitleCellButton::hideButton(bool hide) {
  if (auto button = connectButton.lock())
    button->setHidden(hide);
}

// The switch cell.

void VXPartnerTitleCellSwitch::awakeFromNib() {
  TableViewCell::awakeFromNib();
  // Only the background and the title are styled; unlike the button, the switch receives nothing
  // from the style sheet here.
  stylePartnerCellBackground(*this);
  if (auto label = titleLabel.lock())
    stylePartnerTitleLabel(*label);
}

// Follows the same contract as the button cell: adds a target, or returns -1 when there is no
// switch.
int VXPartnerTitleCellSwitch::addTarget(platform::ui::Control::Action action, unsigned events) {
  auto s = connectSwitch.lock();
  return s ? s->addTarget(std::move(action), events) : -1;
}

// Leaves the size constraints alone, unlike the button cell, so a logo of any size is fitted into
// the fixed 30 by 30 box.
void VXPartnerTitleCellSwitch::setLogoImage(
    const std::shared_ptr<platform::graphics::Image>& image) {
  if (auto logo = logoImageView.lock(); logo && image)
    logo->setImage(image);
}

void VXPartnerTitleCellSwitch::setTitle(const std::optional<std::string>& title) {
  auto label = titleLabel.lock();
  if (!title || !label)
    return;
  label->setHidden(false);
  label->setText(*title);
}

void VXPartnerTitleCellSwitch::setTitleColor(const platform::graphics::Color& color) {
  if (auto label = titleLabel.lock())
    label->setTextColor(color);
}

// The switch stays in the cell while hidden, ready for the next account that allows changes.
void VXPartnerTitleCellSwitch::hideSwitch(bool hide) {
  if (auto s = connectSwitch.lock())
    s->setHidden(hide);
}

// Set without animation, since this shows a state that already holds and not a movement by the
// user.
void VXPartnerTitleCellSwitch::setOn(bool on) {
  if (auto s = connectSwitch.lock())
    s->setOn(on, false);
}

// The detail cell.

void VXPartnerDetailCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  stylePartnerCellBackground(*this);
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (auto label = titleLabel.lock())
    stylePartnerTitleLabel(*label);
  if (auto label = detailLabel.lock()) {
    if (auto color = sheet->partnerCellDetailFontColor())
      label->setTextColor(*color);
    if (auto font = sheet->partnerCellDetailFont())
      label->setFont(*font);
  }
  if (auto label = supportLabel.lock()) {
    // Blue sets the support text apart as a link, while its font is the one used for titles.
    if (auto color = sheet->fontColorBlue())
      label->setTextColor(*color);
    if (auto font = sheet->partnerCellTitleFont())
      label->setFont(*font);
  }
}

void VXPartnerDetailCell::layoutSubviews() {
  // The description wraps within the row's margins.
  if (auto label = detailLabel.lock()) {
    // The 30 is the left and right margin of 15 each, matching the builder's constraints, so a
    // content view 320 wide gives 290. Before the cell has a size the result would be -30, which
    // is raised to 0.
    double width = std::max(0.0, contentView()->bounds().width() - 30);
    // Invalidating the size asks for another layout pass, so it is done only when the width has
    // really changed; otherwise each pass would request the next.
    if (label->preferredMaxLayoutWidth() != width) {
      label->setPreferredMaxLayoutWidth(width);
      label->invalidateIntrinsicContentSize();
    }
  }
  // Comes last, so that this pass already works with the new wrapping width.
  TableViewCell::layoutSubviews();
}

void VXPartnerDetailCell::setTitleLabelText(const std::string& text) {
  if (auto label = titleLabel.lock())
    label->setText(text);
}

void VXPartnerDetailCell::setDetailLabelText(const std::string& text) {
  if (auto label = detailLabel.lock())
    label->setText(text);
}

void VXPartnerDetailCell::setSupportLabelText(const std::string& text) {
  if (auto label = supportLabel.lock())
    label->setText(text);
  // Without a text the 8-point gap at the bottom is closed too. Each call sets the constant again,
  // so a reused cell regains the gap with its next text.
  vxSetConstant(supportLabelBottomConstraint, text.empty() ? 0 : 8);
}

void VXPartnerDetailCell::setSupportButtonTarget(platform::ui::Control::Action action) {
  // If the button is gone the action is dropped, and nothing reports this to the caller.
  auto button = supportButton.lock();
  if (!button)
    return;
  // Only the newest target: cells are reused for other accounts.
  button->removeAllTargets();
  button->addTarget(std::move(action), platform::ui::kControlEventTouchUpInside);
}
