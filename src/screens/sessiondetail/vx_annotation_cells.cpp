/*
 * Builds the cells of the annotation rows in code and fills them with a session's values.
 * Registration hands two builder functions to the nib registry; a builder makes a cell, adds its
 * subviews and constraints and sets the outlets, and awakeFromNib then applies fonts and colours,
 * so the outlets have to be in place before it runs. The nib-built cells refer to their subviews
 * weakly and check each one before use. The two social interaction cells work differently: their
 * constructors create the subviews and the cells own them.
 */
#include "src/screens/sessiondetail/vx_annotation_cells.h"

#include <cstdio>

#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/screens/sessiondetail/vx_icon_bounce.h"
#include "src/screens/sessiondetail/vx_session_detail_style.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/uikit/views/vx_foundation_version.h"
#include "src/uikit/views/vx_layout_helpers.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::LayoutAttribute;
using platform::ui::NibContents;
using platform::ui::View;

namespace {

// Turning off the autoresizing translation leaves placement to the constraints alone; with it on,
// the view's frame would add constraints of its own that conflict with them. The typed pointer
// comes back so that the caller can go on configuring the view and pin it.
template <typename V>
std::shared_ptr<V> annotationSubview(View& parent, std::shared_ptr<V> view) {
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(view);
  return view;
}

// Two layouts lie on top of each other in the tile: a big icon and a big label, both centred, and
// a small icon with a small label under it. All four views exist from the start, and updateContent
// decides which of them get content.
NibContents buildWeatherSectionCell(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXSessionDetailWeatherSectionCell>();
  auto& c = *cell->contentView();
  auto bigImage = annotationSubview(c, std::make_shared<platform::ui::ImageView>());
  bigImage->setContentMode(platform::ui::ContentMode::Center);
  auto bigLabel = annotationSubview(c, std::make_shared<platform::ui::Label>());
  bigLabel->setTextAlignment(platform::ui::TextAlignment::Center);
  // A long value first shrinks to as little as half the font size before it is cut off.
  bigLabel->setAdjustsFontSizeToFitWidth(true);
  bigLabel->setMinimumScaleFactor(0.5);
  auto smallImage = annotationSubview(c, std::make_shared<platform::ui::ImageView>());
  smallImage->setContentMode(platform::ui::ContentMode::Center);
  auto smallLabel = annotationSubview(c, std::make_shared<platform::ui::Label>());
  smallLabel->setTextAlignment(platform::ui::TextAlignment::Center);
  smallLabel->setAdjustsFontSizeToFitWidth(true);
  smallLabel->setMinimumScaleFactor(0.6);
  auto separator = annotationSubview(c, std::make_shared<VXHairlineView>());
  // In the trailing and bottom pins the container comes first, so a positive constant is an inset
  // there as well. The small icon ends 2 points below the centre and its label starts 4 points
  // further down: in a tile 80 high the icon ends at 42 and the label begins at 46.
  platform::ui::addConstraints(
      c,
      {vxPin(bigImage.get(), LayoutAttribute::CenterX, &c, LayoutAttribute::CenterX),
       vxPin(bigImage.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY),
       vxPin(bigLabel.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading, 4),
       vxPin(&c, LayoutAttribute::Trailing, bigLabel.get(), LayoutAttribute::Trailing, 4),
       vxPin(bigLabel.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY),
       vxPin(smallImage.get(), LayoutAttribute::CenterX, &c, LayoutAttribute::CenterX),
       vxPin(smallImage.get(), LayoutAttribute::Bottom, &c, LayoutAttribute::CenterY, 2),
       vxPin(smallLabel.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading, 4),
       vxPin(&c, LayoutAttribute::Trailing, smallLabel.get(), LayoutAttribute::Trailing, 4),
       vxPin(smallLabel.get(), LayoutAttribute::Top, smallImage.get(), LayoutAttribute::Bottom, 4),
       vxPin(&c, LayoutAttribute::Trailing, separator.get(), LayoutAttribute::Trailing),
       vxFixed(separator.get(), LayoutAttribute::Width, 1),
       vxPin(separator.get(), LayoutAttribute::Top, &c, LayoutAttribute::Top, 12),
       vxPin(&c, LayoutAttribute::Bottom, separator.get(), LayoutAttribute::Bottom, 12)});
  // The cell's fields are weak; the content view is what keeps these subviews alive, so removing
  // one from it empties the matching field.
  cell->separatorView = separator;
  cell->bigImage = bigImage;
  cell->bigLabel = bigLabel;
  cell->smallImage = smallImage;
  cell->smallLabel = smallLabel;
  NibContents contents;
  contents.view = cell;
  contents.outlets = {{"separatorView", separator},
                      {"bigImage", bigImage},
                      {"bigLabel", bigLabel},
                      {"smallImage", smallImage},
                      {"smallLabel", smallLabel}};
  return contents;
}

// Text view at the left after the pencil, a line above and one below.
NibContents buildAdditionalInfoNoteCell(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXAdditionalInfoNoteCell>();
  // The start size agrees with the text frame below: 320 less 40 on the left and 15 on the right
  // gives 265, and 60 less 8 above and below gives 44. awakeFromNib reads that width before any
  // layout has run, so the two have to change together.
  cell->setFrame(Rect(0, 0, 320, 60));
  auto& c = *cell->contentView();
  auto pencil = annotationSubview(c, std::make_shared<platform::ui::ImageView>());
  pencil->setContentMode(platform::ui::ContentMode::Center);
  auto text = annotationSubview(c, std::make_shared<VXTextView>(Rect(40, 8, 265, 44)));
  text->setBackgroundColor(Color::clearColor());
  // A screen reader says what the field is for, also once the placeholder gave way to text.
  text->setAccessibilityLabel(VXAccessibilityText("Note"));
  auto top = annotationSubview(c, std::make_shared<VXHairlineView>());
  auto bottom = annotationSubview(c, std::make_shared<VXHairlineView>());
  // The text's insets of 40 and 15 add up to the 55 that layoutSubviews subtracts; change one and
  // the other must follow. The pencil spans 15 to 32, which leaves 8 points before the text.
  platform::ui::addConstraints(
      c, {vxPin(pencil.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading, 15),
          vxPin(pencil.get(), LayoutAttribute::Top, &c, LayoutAttribute::Top, 16),
          vxFixed(pencil.get(), LayoutAttribute::Width, 17),
          vxFixed(pencil.get(), LayoutAttribute::Height, 17),
          vxPin(text.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading, 40),
          vxPin(&c, LayoutAttribute::Trailing, text.get(), LayoutAttribute::Trailing, 15),
          vxPin(text.get(), LayoutAttribute::Top, &c, LayoutAttribute::Top, 8),
          vxPin(&c, LayoutAttribute::Bottom, text.get(), LayoutAttribute::Bottom, 8),
          vxPin(top.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading),
          vxPin(&c, LayoutAttribute::Trailing, top.get(), LayoutAttribute::Trailing),
          vxPin(top.get(), LayoutAttribute::Top, &c, LayoutAttribute::Top),
          vxFixed(top.get(), LayoutAttribute::Height, 1),
          vxPin(bottom.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading),
          vxPin(&c, LayoutAttribute::Trailing, bottom.get(), LayoutAttribute::Trailing),
          vxPin(&c, LayoutAttribute::Bottom, bottom.get(), LayoutAttribute::Bottom),
          vxFixed(bottom.get(), LayoutAttribute::Height, 1)});
  cell->textView = text;
  cell->noteImageView = pencil;
  cell->separatorView = top;
  cell->bottomSeparator = bottom;
  NibContents contents;
  contents.view = cell;
  contents.outlets = {{"textView", text},
                      {"noteImageView", pencil},
                      {"separatorView", top},
                      {"bottomSeparator", bottom}};
  return contents;
}

}  // namespace

// Weather tile.

void VXSessionDetailWeatherSectionCell::awakeFromNib() {
  CollectionViewCell::awakeFromNib();
  styleUI();
}

// The session detail sheet may be absent, and the big label is then handed an empty font. The card
// colours and the small label's font come from the global sheet, which is used without a check.
void VXSessionDetailWeatherSectionCell::styleUI() {
  auto common = VXStyleSheet::globalStyleSheet();
  auto sheet = sessionDetailStyleSheet();
  setBackgroundColor(common->cardBgColor());
  if (auto l = bigLabel.lock())
    setStyleSheetFont(*l, sheet ? sheet->sessionDetailBigLabelFont() : std::nullopt);
  if (auto l = smallLabel.lock())
    setStyleSheetFont(*l, common->fontBodyText());
  if (auto s = separatorView.lock())
    s->setBackgroundColor(common->tableCellSeparatorColor());
}

// The flag is kept even when the line view is gone. prepareForReuse hides the line without
// touching the flag, so a reused tile shows no line until this is called again.
void VXSessionDetailWeatherSectionCell::setShowSeparator(bool show) {
  showSeparator_ = show;
  if (auto s = separatorView.lock())
    s->setHidden(!show);
}

void VXSessionDetailWeatherSectionCell::setImage(
    std::shared_ptr<const platform::graphics::Image> image) {
  image_ = std::move(image);
  updateContent();
}

void VXSessionDetailWeatherSectionCell::setText(std::optional<std::string> text) {
  text_ = std::move(text);
  updateContent();
}

// An icon with a text goes to the small pair, an icon or a text alone to the big view. All four
// views are emptied first, so a tile that changes from icon alone to icon and text does not keep
// the big icon behind the small one. An empty string still counts as a text and moves the icon to
// the small view. If any view is gone nothing is drawn, but the values stay stored.
void VXSessionDetailWeatherSectionCell::updateContent() {
  auto bi = bigImage.lock();
  auto bl = bigLabel.lock();
  auto si = smallImage.lock();
  auto sl = smallLabel.lock();
  if (!bi || !bl || !si || !sl)
    return;
  bi->setImage(nullptr);
  si->setImage(nullptr);
  bl->setText("");
  sl->setText("");
  if (image_ && text_) {
    si->setImage(image_);
    sl->setText(*text_);
  } else if (image_) {
    bi->setImage(image_);
  } else if (text_) {
    bl->setText(*text_);
  }
}

void VXSessionDetailWeatherSectionCell::animateImageWithCompletion(
    std::function<void()> completion) {
  // The choice mirrors updateContent: the big view holds the icon only when there is no text.
  auto view = image_ && !text_ ? bigImage.lock() : smallImage.lock();
  // Without a view there is nothing to bounce, yet the completion still runs, at once and before
  // this call returns, so a caller waiting for it can go on.
  if (!view) {
    if (completion)
      completion();
    return;
  }
  VXBounceIcon(view, std::move(completion));
}

void VXSessionDetailWeatherSectionCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  if (auto s = separatorView.lock())
    s->setHidden(true);
  for (auto& l : {bigLabel.lock(), smallLabel.lock()})
    if (l)
      l->setText("");
  for (auto& i : {bigImage.lock(), smallImage.lock()})
    if (i)
      i->setImage(nullptr);
}

// Note cell.

void VXAdditionalInfoNoteCell::awakeFromNib() {
  CollectionViewCell::awakeFromNib();
  auto common = VXStyleSheet::globalStyleSheet();
  auto sheet = sessionDetailStyleSheet();
  if (auto text = textView.lock()) {
    // This holds the built frame's 265 until the first layoutSubviews replaces it with the width
    // for the real bounds.
    initialTextViewWidth = text->frame().size.width;
    if (auto font = sheet ? sheet->sessionDetailAdditionalInfoNoteFont() : std::nullopt) {
      text->setFont(font->font());
      text->setTextColor(font->fontColor());
    }
  }
  if (auto pencil = noteImageView.lock()) {
    // Without a tint colour in the style sheet the pencil is drawn black. If the picture cannot be
    // loaded or resized, the image view stays empty and the cell works on without it.
    const Color tint = common->tintColor().value_or(Color::blackColor());
    if (auto tinted = imageNamed("ic_pencil", tint))
      if (auto sized = resizedImageWithSize(*tinted, {17, 17}))
        pencil->setImage(colorWith(*sized, tint));
  }
  setBackgroundColor(common->bgColorGrey());
  if (auto top = separatorView.lock())
    top->setDisableOriginAdjustment(true);
  // The lower line shows only where the version check holds; elsewhere the cell has its upper line
  // alone.
  if (auto bottom = bottomSeparator.lock())
    bottom->setHidden(!VXFoundationAbove1047_25());
}

void VXAdditionalInfoNoteCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  // The width is worked out from the bounds rather than read from the text view, whose frame may
  // not have been laid out yet. A cell 375 wide gives 320.
  initialTextViewWidth = bounds().size.width - 55;
}

void VXAdditionalInfoNoteCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  // The field is public, so a page may have changed the setting since; the next row starts with it
  // on again.
  if (auto top = separatorView.lock())
    top->setDisableOriginAdjustment(true);
}

// Both lines take the same colour, and an empty one is passed on to them as it is.
void VXAdditionalInfoNoteCell::setSeparatorColor(std::optional<Color> color) {
  separatorColor_ = color;
  if (auto top = separatorView.lock())
    top->setBackgroundColor(color);
  if (auto bottom = bottomSeparator.lock())
    bottom->setBackgroundColor(color);
}

// Social interaction.

VXSocialInteractionCell::VXSocialInteractionCell()
    : socialInteractionProgressView(std::make_shared<platform::ui::ProgressView>()),
      bigScoreLabel(std::make_shared<platform::ui::Label>()) {
  contentView()->addSubview(bigScoreLabel);
  contentView()->addSubview(socialInteractionProgressView);
}

// The label prints the score without trailing zeros, so 80.0 reads 80 and 72.5 reads 72.5. The bar
// takes the score as a share of 100: 72 fills 0.72 of it and 130 stops at 1. Without a score the
// label is empty and the bar stands at 0.
void VXSocialInteractionCell::setSocialInteractionScore(std::optional<double> score) {
  score_ = score;
  char text[32] = "";
  if (score)
    std::snprintf(text, sizeof text, "%g", *score);
  bigScoreLabel->setText(text);
  socialInteractionProgressView->setProgress(std::min(1.0, score.value_or(0) / 100), true);
}

VXSocialInteractionDetailCell::VXSocialInteractionDetailCell()
    : textLabel(std::make_shared<platform::ui::Label>()),
      imageView(std::make_shared<platform::ui::ImageView>()),
      separatorView(std::make_shared<View>()) {
  contentView()->addSubview(imageView);
  contentView()->addSubview(textLabel);
  contentView()->addSubview(separatorView);
}

void VXSocialInteractionDetailCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const Rect f = separatorView->frame();
  const Rect line(f.origin.x, f.origin.y, f.size.width,
                  1 / platform::ui::Screen::mainScreen().scale());
  if (line != f)
    separatorView->setFrame(line);
}

// A name that is already registered is left alone, so repeated calls do no harm and an earlier
// registration wins. Both note names lead to the same builder.
void VXRegisterAnnotationCellNibs() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(VXSessionDetailWeatherSectionCell::kNibName))
    registry.registerNib(VXSessionDetailWeatherSectionCell::kNibName, buildWeatherSectionCell);
  for (const char* name :
       {VXAdditionalInfoNoteCell::kNibName, VXAdditionalInfoNoteCell::kAfterSessionNibName})
    if (!registry.hasNib(name))
      registry.registerNib(name, buildAdditionalInfoNoteCell);
}
