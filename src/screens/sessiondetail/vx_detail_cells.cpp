/*
 * Builds two collection view cells in code and registers the builders under nib names, so that
 * lists can load them as they would a nib. A builder creates the views and sets the outlets, and
 * awakeFromNib() then applies texts, fonts and colours, which is why the outlets must be set
 * first. The cells hold their subviews weakly and lock them at each use; the content view owns
 * them. Registration has to happen before a cell is asked for by its nib name.
 */
#include "src/screens/sessiondetail/vx_detail_cells.h"

#include "platform/ui/nib_registry.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_session_detail_style.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"

using platform::graphics::Rect;
using platform::ui::NibContents;

namespace {

// An upper limit: layoutSubviews() makes the button lower in a cell that is less high than this.
constexpr double kChallengeButtonHeight = 40;

NibContents buildChallengeCell(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXChallengeARunCell>();
  cell->setFrame(Rect(0, 0, 320, 50));
  auto button = std::make_shared<platform::ui::Button>();
  // The cell's own outlet is weak, so it is this parent that keeps the button alive after the
  // builder returns.
  cell->contentView()->addSubview(button);
  cell->challengeARunButton = button;
  NibContents contents;
  contents.view = cell;
  contents.outlets = {{"challengeARunButton", button}};
  return contents;
}

// Laid out for 160 by 50: the icon spans x 15 to 35, the labels x 45 to 150, with the large one at
// y 5 to 29 and the small one directly below to y 45. The separator fills the last point of height
// and runs to the right edge. The resizing masks stretch labels and separator with the width and
// keep the separator at the bottom.
NibContents buildCheersCell(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXSessionDetailCheersSectionCell>();
  cell->setFrame(Rect(0, 0, 160, 50));
  auto& c = *cell->contentView();
  auto icon = std::make_shared<platform::ui::ImageView>(Rect(15, 15, 20, 20));
  icon->setContentMode(platform::ui::ContentMode::Center);
  icon->setAutoresizingMask(platform::ui::kAutoresizingFlexibleTopMargin |
                            platform::ui::kAutoresizingFlexibleBottomMargin);
  auto big = std::make_shared<platform::ui::Label>(Rect(45, 5, 105, 24));
  big->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  auto small = std::make_shared<platform::ui::Label>(Rect(45, 29, 105, 16));
  small->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  auto separator = std::make_shared<VXHairlineView>(Rect(15, 49, 145, 1));
  separator->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                 platform::ui::kAutoresizingFlexibleTopMargin);
  // The list names the base type explicitly because its four elements are pointers to different
  // view classes.
  for (const std::shared_ptr<platform::ui::View>& v :
       std::initializer_list<std::shared_ptr<platform::ui::View>>{icon, big, small, separator})
    c.addSubview(v);
  cell->bigLabel = big;
  cell->smallLabel = small;
  cell->imageView = icon;
  cell->separatorView = separator;
  NibContents contents;
  contents.view = cell;
  contents.outlets = {
      {"bigLabel", big}, {"smallLabel", small}, {"imageView", icon}, {"separatorView", separator}};
  return contents;
}

}  // namespace

void VXChallengeARunCell::awakeFromNib() {
  CollectionViewCell::awakeFromNib();
  auto button = challengeARunButton.lock();
  if (!button)
    return;
  auto sheet = VXStyleSheet::globalStyleSheet();
  button->setTitle(sessionDetailLocalized("Challenge this Activity", "Challenge this Activity"),
                   platform::ui::kControlStateNormal);
  sheet->styleBigButton(*button, true);
  // Set after styleBigButton() so that this green is the colour that stays, whatever background
  // the shared style applies.
  button->setBackgroundColor(VXStyleColorGreenDark());
  setBackgroundColor(platform::graphics::Color::clearColor());
  // Worked out once, from the frame at load time: the builder's 320 points with a padding of 15
  // give 290. Layout later centres this width and does not compute it again.
  buttonWidth = frame().width() - 2 * sheet->minimumPadding().value_or(0);
  // Touches select the row; the row's selection starts the challenge.
  button->setUserInteractionEnabled(false);
  setNeedsLayout();
}

// The button takes no touches, so it would never highlight by itself; the cell passes its own
// state on.
void VXChallengeARunCell::setHighlighted(bool highlighted) {
  CollectionViewCell::setHighlighted(highlighted);
  if (auto button = challengeARunButton.lock())
    button->setHighlighted(highlighted);
}

// Centres the button both ways: content of 360 by 50 with a buttonWidth of 290 gives Rect(35, 5,
// 290, 40), while a cell 30 high gives a button 30 high.
void VXChallengeARunCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  auto button = challengeARunButton.lock();
  if (!button)
    return;
  const Rect b = contentView()->bounds();
  const double height = std::min(kChallengeButtonHeight, b.height());
  const Rect wanted((b.width() - buttonWidth) / 2, (b.height() - height) / 2, buttonWidth, height);
  if (button->frame() != wanted)
    button->setFrame(wanted);
}

// The label text set here is provisional, since updateContent() decides what stays. After
// setValue("3") alone both labels are blank; a following setText("Cheers") fills both, and the
// reverse order ends the same.
void VXSessionDetailCheersSectionCell::setValue(std::optional<std::string> value) {
  value_ = std::move(value);
  if (auto l = bigLabel.lock())
    l->setText(value_.value_or(""));
  updateContent();
}

void VXSessionDetailCheersSectionCell::setText(std::optional<std::string> text) {
  text_ = std::move(text);
  if (auto l = smallLabel.lock())
    l->setText(text_.value_or(""));
  updateContent();
}

// The image does not depend on the value and text pair, so it shows even while both labels are
// blank.
void VXSessionDetailCheersSectionCell::setImage(
    std::shared_ptr<const platform::graphics::Image> image) {
  image_ = std::move(image);
  if (auto v = imageView.lock())
    v->setImage(image_);
}

void VXSessionDetailCheersSectionCell::setShowSeparator(bool show) {
  showSeparator_ = show;
  if (auto s = separatorView.lock())
    s->setHidden(!show);
}

void VXSessionDetailCheersSectionCell::awakeFromNib() {
  CollectionViewCell::awakeFromNib();
  styleUI();
}

// A background or separator colour missing from the style sheet leaves the present one unchanged.
// The detail style sheet may itself be absent, and the large label is then given no font.
void VXSessionDetailCheersSectionCell::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto detail = sessionDetailStyleSheet();
  if (auto bg = sheet->cardBgColor())
    setBackgroundColor(*bg);
  if (auto l = bigLabel.lock())
    setStyleSheetFont(*l, detail ? detail->sessionDetailBigLabelFont() : std::nullopt);
  if (auto l = smallLabel.lock())
    setStyleSheetFont(*l, sheet->fontSubline());
  if (auto s = separatorView.lock())
    if (auto color = sheet->tableCellSeparatorColor())
      s->setBackgroundColor(*color);
}

// Only the labels and the separator are reset. value_, text_ and image_ keep their last contents,
// so whoever fills a reused cell has to set all of them again.
void VXSessionDetailCheersSectionCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  setShowSeparator(false);
  for (auto& label : {bigLabel.lock(), smallLabel.lock()})
    if (label)
      label->setText("");
}

// Shows both strings or neither. Blanking first means that clearing one half with nullopt also
// removes the other from view. An empty string counts as set, so value "" with text "Cheers" shows
// the caption alone.
void VXSessionDetailCheersSectionCell::updateContent() {
  auto big = bigLabel.lock();
  auto small = smallLabel.lock();
  if (big)
    big->setText("");
  if (small)
    small->setText("");
  if (!value_ || !text_)
    return;
  if (big)
    big->setText(*value_);
  if (small)
    small->setText(*text_);
}

// The checks allow repeated calls, for instance from several screens, and leave a builder already
// registered under the same name in place.
void VXRegisterDetailCellNibs() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(VXChallengeARunCell::kNibName))
    registry.registerNib(VXChallengeARunCell::kNibName, buildChallengeCell);
  if (!registry.hasNib(VXSessionDetailCheersSectionCell::kNibName))
    registry.registerNib(VXSessionDetailCheersSectionCell::kNibName, buildCheersCell);
}
