/*
 * Provides a row of selectable icons, the collection cell around it and a small cell with an icon
 * and two text lines. In the row, tags carry the option index: a tap goes from the button through
 * onOptionClicked to setSelectedIndex, which swaps the images and tells the delegate. Code calls
 * setSelectedIndex directly and gets the same rules without the bounce. The small cell is put
 * together by a builder function that has to be registered under its nib name first, and both
 * cells reset themselves before reuse.
 */
#include "src/screens/sessiondetail/vx_visual_option_view.h"

#include <algorithm>

#include "platform/graphics/image.h"
#include "platform/ui/nib_registry.h"
#include "src/screens/sessiondetail/vx_icon_bounce.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::View;

// Option row.

VXVisualOptionView::VXVisualOptionView(const Rect& frame) : View(frame) {}

// Splits the row evenly: 300 points and three options give frames at 0, 100 and 200. The frames
// are computed once from the current width, so the row needs its final size before this call. The
// selection drops to -1 without telling the delegate, as the old index belonged to the old names.
void VXVisualOptionView::setNormalOptionImageNames(std::vector<std::string> normal,
                                                   std::vector<std::string> selected,
                                                   const std::vector<std::string>& labels) {
  selectedIndex_ = -1;
  normalNames_ = std::move(normal);
  selectedNames_ = std::move(selected);
  const auto count = normalNames_.size();
  // Leaves before the division by `count` below.
  if (count == 0)
    return;
  const float width = static_cast<float>(frame().size.width) / static_cast<float>(count);
  const double height = frame().size.height;
  for (size_t i = 0; i < count; ++i) {
    const Rect optionFrame(static_cast<double>(i) * width, 0, width, height);
    auto image = std::make_shared<platform::ui::ImageView>(optionFrame);
    image->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    image->setImage(Image::imageNamed(normalNames_[i]));
    // The tag is how showOptionImage finds the view again: option 2 has image tag 102 and button
    // tag 1002.
    image->setTag(kImageTagBase + static_cast<int>(i));
    auto button = std::make_shared<platform::ui::Button>(optionFrame);
    button->setTag(kButtonTagBase + static_cast<int>(i));
    if (i < labels.size())
      button->setAccessibilityLabel(labels[i]);
    // The button is a child of this row, so a strong pointer in its handler would keep the row
    // alive through its own child.
    std::weak_ptr<VXVisualOptionView> weak = sharedAs<VXVisualOptionView>();
    button->addTarget(
        [weak](platform::ui::Control& sender, const platform::ui::Event*) {
          if (auto self = weak.lock())
            self->onOptionClicked(sender);
        },
        platform::ui::kControlEventTouchUpInside);
    // The image goes in first, so the button with the same frame lies above it and takes the
    // touch.
    addSubview(image);
    addSubview(button);
  }
}

void VXVisualOptionView::clearVisualOptionView() {
  // A copy of the list, because each removal changes the row's own list of subviews.
  const auto children = subviews();
  for (const auto& child : children)
    child->removeFromSuperview();
}

void VXVisualOptionView::onOptionClicked(View& button) {
  // Set before the call below, which reads it to decide on the bounce and clears it at its end.
  optionWasClicked_ = true;
  setSelectedIndex(button.tag() - kButtonTagBase);
}

void VXVisualOptionView::showOptionImage(std::int32_t index, bool selected) {
  const auto& names = selected ? selectedNames_ : normalNames_;
  // Checked against the list in use, since the normal and selected names may differ in length.
  if (index < 0 || static_cast<size_t>(index) >= names.size())
    return;
  if (auto* image = dynamic_cast<platform::ui::ImageView*>(viewWithTag(kImageTagBase + index)))
    image->setImage(Image::imageNamed(names[static_cast<size_t>(index)]));
}

// Puts the old option's normal image back, then selects, clears or rejects. With 1 selected,
// passing 2 restores 1, shows 2 and reports 2; passing 1 again restores 1 and reports -1; an index
// past the selected names also ends at -1.
void VXVisualOptionView::setSelectedIndex(std::int32_t index) {
  const std::int32_t previous = selectedIndex_;
  selectedIndex_ = index;
  if (previous != -1)
    showOptionImage(previous, false);
  // Compared with `previous` because selectedIndex_ already holds the new index. The normal image
  // was restored above, so only the index is left to clear.
  if (index == previous) {
    selectedIndex_ = -1;
  } else if (index >= 0 && static_cast<size_t>(index) < selectedNames_.size()) {
    showOptionImage(index, true);
    if (optionWasClicked_) {
      if (auto* image = viewWithTag(kImageTagBase + index))
        VXBounceIcon(image->sharedAs<View>(), nullptr);
    }
  } else {
    selectedIndex_ = -1;
  }
  // Told on each call, even when the index stays the same. The click flag is still set here, so
  // the delegate can ask optionWasClicked() to tell a tap from a call by code.
  if (auto d = delegate_.lock())
    d->visualOptionViewDidSelectIndex(*this, selectedIndex_);
  optionWasClicked_ = false;
}

// Option cell.

VXVisualOptionViewCell::VXVisualOptionViewCell(const Rect& frame) : CollectionViewCell(frame) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  setBackgroundColor(sheet->cardBgColor());
  const double w = frame.size.width;
  const double h = frame.size.height;
  // A strip 40 high, centred in the cell: at 320 by 75 it starts at y 17.5 and is 300 wide.
  optionView_ = std::make_shared<VXVisualOptionView>(Rect(10, h / 2 - 20, w - 20, 40));
  separatorView_ = std::make_shared<VXHairlineView>(Rect(20, h - 1, w - 40, 1));
  addSubview(optionView_);
  addSubview(separatorView_);
}

void VXVisualOptionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  // The collection view sizes its cells after creation; the row follows the cell
  // until options are built, which keep their own frames.
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  const Rect row(10, h / 2 - 20, w - 20, 40);
  // Once prepareForReuse has removed the options, the row is empty and can follow the cell's size
  // again.
  if (optionView_->subviews().empty() && optionView_->frame() != row)
    optionView_->setFrame(row);
  const Rect line(20, h - 1, w - 40, 1);
  if (separatorView_->frame() != line)
    separatorView_->setFrame(line);
}

void VXVisualOptionViewCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  // Dropped so that a recycled cell does not report to the delegate of the item it showed before.
  optionView_->setDelegate({});
  optionView_->clearVisualOptionView();
  setTag(0);
}

// Small value cell.

namespace {

// Builds in code what a nib would hold. The frames fit a cell of 160 by 75 and are only a start,
// as layoutSubviews computes them anew.
platform::ui::NibContents buildAfterSessionSmallCell(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXAfterSessionSmallCell>();
  cell->setFrame(Rect(0, 0, 160, 75));
  auto image = std::make_shared<platform::ui::ImageView>(Rect(14, 22, 30, 30));
  image->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  auto firstDescription = std::make_shared<platform::ui::Label>(Rect(54, 16, 40, 20));
  auto firstValue = std::make_shared<platform::ui::Label>(Rect(98, 16, 60, 20));
  auto secondDescription = std::make_shared<platform::ui::Label>(Rect(54, 39, 40, 20));
  auto secondValue = std::make_shared<platform::ui::Label>(Rect(98, 39, 60, 20));
  auto separator = std::make_shared<VXHairlineView>(Rect(0, 74, 160, 1));
  for (const auto& view : std::initializer_list<std::shared_ptr<View>>{
           image, firstDescription, firstValue, secondDescription, secondValue, separator})
    cell->contentView()->addSubview(view);
  // The cell's outlets are weak; the content view, which received the views above, keeps them
  // alive after this function ends.
  cell->imageView = image;
  cell->firstLineDescriptionLabel = firstDescription;
  cell->firstLineValueLabel = firstValue;
  cell->secondLineDescriptionLabel = secondDescription;
  cell->secondLineValueLabel = secondValue;
  cell->separatorView = separator;
  platform::ui::NibContents contents;
  contents.view = cell;
  contents.outlets = {{"imageView", image},
                      {"firstLineDescriptionLabel", firstDescription},
                      {"firstLineValueLabel", firstValue},
                      {"secondLineDescriptionLabel", secondDescription},
                      {"secondLineValueLabel", secondValue},
                      {"separatorView", separator}};
  return contents;
}

}  // namespace

void VXAfterSessionSmallCell::awakeFromNib() {
  CollectionViewCell::awakeFromNib();
  initializeUI();
}

void VXAfterSessionSmallCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  initializeUI();
}

// Aligns both values behind the wider description. At a width of 160, 98 points are available;
// descriptions 30 and 44 wide give a column of 44, so the values start at 54 + 44 + 8 = 106 and
// are 46 wide.
void VXAfterSessionSmallCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const double w = contentView()->bounds().size.width;
  const double h = contentView()->bounds().size.height;
  constexpr double kTextLeft = 54;
  constexpr double kGap = 8;
  constexpr double kRightMargin = 8;
  auto set = [](const std::shared_ptr<View>& view, const Rect& frame) {
    if (view && view->frame() != frame)
      view->setFrame(frame);
  };
  if (auto image = imageView.lock())
    set(image, Rect(14, (h - 30) / 2, 30, 30));
  const double available = std::max(0.0, w - kTextLeft - kRightMargin);
  auto first = firstLineDescriptionLabel.lock();
  auto second = secondLineDescriptionLabel.lock();
  double column = 0;
  for (const auto& label : {first, second})
    if (label)
      column = std::max(column, std::min(available, label->intrinsicContentSize().width));
  const double lineHeight = 20;
  // Centres two lines of 20 with a gap of 3: a height of 75 gives 16 for the first line and 39 for
  // the second.
  const double top = (h - 2 * lineHeight - 3) / 2;
  const std::pair<std::shared_ptr<platform::ui::Label>, std::shared_ptr<platform::ui::Label>>
      lines[] = {{first, firstLineValueLabel.lock()}, {second, secondLineValueLabel.lock()}};
  for (size_t i = 0; i < 2; ++i) {
    const double y = top + static_cast<double>(i) * (lineHeight + 3);
    auto [description, value] = lines[i];
    const bool hasValue = value && !value->text().empty();
    // A line without a value lets its description run over the whole available width instead of
    // stopping at the column.
    const double descriptionWidth = hasValue ? column : available;
    set(description, Rect(kTextLeft, y, descriptionWidth, lineHeight));
    // The column may fill all available space: with 98 of 160 the value would start at 160 and get
    // a width of -8, which the maximum turns into 0.
    const double valueLeft = kTextLeft + column + kGap;
    set(value, Rect(valueLeft, y, std::max(0.0, w - kRightMargin - valueLeft), lineHeight));
  }
  if (auto line = separatorView.lock())
    set(line, Rect(0, h - 1, w, 1));
}

// Runs after loading and before each reuse, so a cell starts without old texts or icon and with
// its separator visible again.
void VXAfterSessionSmallCell::initializeUI() {
  if (auto s = separatorView.lock())
    s->setHidden(false);
  setBackgroundColor(VXStyleSheet::globalStyleSheet()->cardBgColor());
  for (const auto& label : {firstLineDescriptionLabel.lock(), firstLineValueLabel.lock(),
                            secondLineDescriptionLabel.lock(), secondLineValueLabel.lock()})
    if (label)
      label->setText("");
  if (auto image = imageView.lock())
    image->setImage(nullptr);
}

void VXRegisterVisualOptionNibs() {
  auto& registry = platform::ui::NibRegistry::shared();
  // Makes repeated calls harmless: a name that is already registered keeps its builder.
  if (!registry.hasNib(VXAfterSessionSmallCell::kNibName))
    registry.registerNib(VXAfterSessionSmallCell::kNibName, buildAfterSessionSmallCell);
}
