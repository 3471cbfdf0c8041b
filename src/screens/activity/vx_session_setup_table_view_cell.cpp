/*
 * Lays out one row of the session setup table and resets it for reuse. The constructor creates the
 * subviews, hands them to the content view and keeps weak references, through which the data
 * source later fills in texts, icon and spinner. The icon's width and height constraints are
 * exposed as well, so a row can be collapsed and grown back.
 */
#include "src/screens/activity/vx_session_setup_table_view_cell.h"

#include "src/screens/common/vx_activity_style.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_layout_helpers.h"

using platform::graphics::Color;
using namespace platform::ui;

VXSessionSetupTableViewCell::VXSessionSetupTableViewCell(TableViewCellStyle style,
                                                         const std::string& identifier)
    : TableViewCell(style, identifier) {
  auto& content = *contentView();
  auto icon = std::make_shared<ImageView>();
  auto title = std::make_shared<Label>();
  auto description = std::make_shared<Label>();
  auto value = std::make_shared<Label>();
  auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
  // The order is also the stacking order: the spinner comes after the icon and so is drawn on top
  // of it.
  for (auto view :
       {std::static_pointer_cast<View>(icon), std::static_pointer_cast<View>(title),
        std::static_pointer_cast<View>(description), std::static_pointer_cast<View>(value),
        std::static_pointer_cast<View>(spinner)}) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    content.addSubview(view);
  }
  icon->setContentMode(ContentMode::Center);
  spinner->setHidesWhenStopped(true);
  value->setTextAlignment(TextAlignment::Right);
  using A = LayoutAttribute;
  auto width = vxFixed(icon.get(), A::Width, kIconSide);
  auto height = vxFixed(icon.get(), A::Height, kIconSide);
  // The icon is pinned by its centre, at 16 + 36 / 2 = 34, so it spans 16 to 52 and shrinks
  // towards that point when its size goes to 0. The title has its own fixed start at 71 and
  // doesn't move with it.
  LayoutConstraint::activateConstraints({
      vxPin(icon.get(), A::CenterX, &content, A::Leading, 16 + kIconSide / 2),
      vxPin(icon.get(), A::CenterY, &content, A::CenterY),
      width,
      height,
      vxPin(title.get(), A::Leading, &content, A::Leading, 71),
      vxPin(title.get(), A::CenterY, &content, A::CenterY),
      vxPin(title.get(), A::Trailing, value.get(), A::Leading, -8),
      vxPin(description.get(), A::Leading, title.get(), A::Leading),
      vxPin(description.get(), A::Top, title.get(), A::Bottom, 2),
      vxPin(value.get(), A::Trailing, &content, A::Trailing, -8),
      vxPin(value.get(), A::CenterY, &content, A::CenterY),
      vxPin(spinner.get(), A::CenterX, icon.get(), A::CenterX),
      vxPin(spinner.get(), A::CenterY, icon.get(), A::CenterY),
  });
  // These members are weak: the content view keeps the subviews alive, and users have to lock them
  // first.
  titleLabel = title;
  descriptionLabel = description;
  valueLabel = value;
  iconImageView = icon;
  loadingIndicator = spinner;
  iconImageViewWidthConstraint = width;
  iconImageViewHeightConstraint = height;
  auto sheet = activitySheet();
  for (auto* label : {title.get(), description.get(), value.get()})
    label->setText("");
  setStyleSheetFont(*title, sheet->fontH2());
  setStyleSheetFont(*description, sheet->tableCellSublineFont());
  // Without a style sheet font the value label keeps its default one.
  if (auto font = sheet->fontH2())
    value->setFont(font->font());
  value->setTextColor(activityColor(sheet->fontColorGrey(), Color::grayColor()));
  setBackgroundColor(activityColor(sheet->tableBgColor(), Color::whiteColor()));
  setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
}

// Undoes what fillRow sets only for some rows: value text, spinner and accessory. The icon's image
// and size are left alone, since the data source sets them each time it prepares a cell.
void VXSessionSetupTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  for (const auto& weak : {titleLabel, descriptionLabel, valueLabel})
    if (auto label = weak.lock())
      label->setText("");
  // An accessory view takes precedence over the accessory type, so the arrow restored below would
  // stay hidden if this were left set.
  setAccessoryView(nullptr);
  if (auto title = titleLabel.lock())
    title->setAlpha(1.0);
  if (auto spinner = loadingIndicator.lock())
    spinner->stopAnimating();
  setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
}
