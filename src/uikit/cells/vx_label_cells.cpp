/*
 * Builds the rows of a settings list in code and fills them from a model. buildCell lays out the
 * icon, title and disclosure column common to all kinds and adds the control of one kind; cellNibs
 * pairs these builders with the names under which they are registered. A cell that wakes from its
 * nib takes fonts and colours from the global style sheet. updateWithModel then rewrites content
 * and constraint constants for each row, and the derived cells call the base version first. Views
 * are checked before use, so a missing outlet is skipped.
 */
#include "src/uikit/cells/vx_label_cells.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/ui/lists/reuse_pool.h"
#include "platform/ui/nib_registry.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/image/vx_image_view_overlay.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::LayoutAttribute;
using platform::ui::NibContents;
using platform::ui::View;

namespace {

// Counts circles really drawn, not those found in a cache.
std::atomic<size_t> gCircleIconDraws{0};

std::shared_ptr<VXStyleSheet> cellSheet() {
  return VXStyleSheet::globalStyleSheet();
}

template <typename T>
std::shared_ptr<T> addConstrained(View& parent, std::shared_ptr<T> v) {
  // Without this the view's autoresizing mask would be turned into constraints of its own, which
  // would conflict with the ones made here.
  v->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(v);
  return v;
}

// The control of a derived cell at the right, before the disclosure column.
void placeAtRight(View& content,
                  View& control,
                  View& disclosure,
                  std::vector<std::shared_ptr<platform::ui::LayoutConstraint>>& constraints,
                  double width,
                  double height) {
  // The control hangs on the left edge of the disclosure column with a gap of 8, so it moves right
  // when updateWithModel narrows that column to 0.
  constraints.push_back(
      vxPin(&disclosure, LayoutAttribute::Leading, &control, LayoutAttribute::Trailing, 8));
  constraints.push_back(
      vxPin(&control, LayoutAttribute::CenterY, &content, LayoutAttribute::CenterY));
  // A width or height of 0 adds no constraint and leaves that side to the control's own content
  // size, as for the switch and the value label.
  if (width > 0)
    constraints.push_back(vxFixed(&control, LayoutAttribute::Width, width));
  if (height > 0)
    constraints.push_back(vxFixed(&control, LayoutAttribute::Height, height));
}

enum class CellKind { Label, Switch, Subline, Segment, Button, Slider, Value };

template <typename Cell>
NibContents buildCell(CellKind kind, const char* name) {
  // The name becomes the reuse identifier, the same string under which registerCells registers the
  // nib with a table.
  auto cell = std::make_shared<Cell>(name);
  cell->setFrame(Rect(0, 0, 320, 44));
  auto content = cell->contentView();
  auto& c = *content;
  auto icon = addConstrained(c, std::make_shared<platform::ui::ImageView>());
  icon->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  auto title = addConstrained(c, std::make_shared<platform::ui::Label>());
  auto disclosure = addConstrained(c, std::make_shared<platform::ui::ImageView>());
  disclosure->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  // These four pins chain the content's left edge, icon, title, disclosure and right edge. The
  // item further right comes first in each, so a positive constant is a gap; styleCell and
  // updateWithModel set the constants later.
  auto cellLeft = vxPin(icon.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading);
  auto titleLeft =
      vxPin(title.get(), LayoutAttribute::Leading, icon.get(), LayoutAttribute::Trailing);
  auto titleRight =
      vxPin(disclosure.get(), LayoutAttribute::Leading, title.get(), LayoutAttribute::Trailing);
  auto cellRight =
      vxPin(&c, LayoutAttribute::Trailing, disclosure.get(), LayoutAttribute::Trailing);
  auto disclosureWidth = vxFixed(disclosure.get(), LayoutAttribute::Width, 13);
  auto disclosureHeight = vxFixed(disclosure.get(), LayoutAttribute::Height, 13);
  // The icon starts with no size and takes up room only once setIconSize is called.
  auto iconWidth = vxFixed(icon.get(), LayoutAttribute::Width, 0);
  auto iconHeight = vxFixed(icon.get(), LayoutAttribute::Height, 0);
  std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> constraints = {
      cellLeft,
      titleLeft,
      titleRight,
      cellRight,
      disclosureWidth,
      disclosureHeight,
      iconWidth,
      iconHeight,
      vxPin(icon.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY),
      vxPin(disclosure.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY)};
  NibContents contents;
  contents.view = cell;
  if (kind == CellKind::Subline) {
    auto subline = addConstrained(c, std::make_shared<platform::ui::Label>());
    // The title sits 9 above the centre and the subline 10 below it: in a row 44 high their
    // centres lie at 13 and 32.
    auto titleY = vxPin(title.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY, -9);
    auto sublineY =
        vxPin(subline.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY, 10);
    constraints.insert(
        constraints.end(),
        {titleY, sublineY,
         vxPin(subline.get(), LayoutAttribute::Leading, title.get(), LayoutAttribute::Leading),
         vxPin(subline.get(), LayoutAttribute::Trailing, title.get(), LayoutAttribute::Trailing)});
    // The kind is tested at run time, so this branch is compiled for each Cell type. The cast lets
    // it compile for classes that lack these outlets; the same holds for the casts in the switch
    // below.
    if (auto s = std::dynamic_pointer_cast<VXLabelSublineCell>(cell)) {
      s->sublineLabel = subline;
      s->titleLabelYAlignment = titleY;
      s->sublineYAlignment = sublineY;
    }
    contents.outlets = {{"sublineLabel", subline},
                        {"titleLabelYAlignment", titleY},
                        {"sublineYAlignment", sublineY}};
  } else {
    constraints.push_back(
        vxPin(title.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY));
  }
  switch (kind) {
    case CellKind::Switch: {
      auto toggle = addConstrained(c, std::make_shared<platform::ui::Switch>());
      auto spinner = addConstrained(c, std::make_shared<platform::ui::ActivityIndicatorView>(
                                           platform::ui::ActivityIndicatorViewStyle::Gray));
      // The spinner lies centred on the switch, and stopping it is enough to make it vanish.
      spinner->setHidesWhenStopped(true);
      placeAtRight(c, *toggle, *disclosure, constraints, 0, 0);
      constraints.push_back(
          vxPin(spinner.get(), LayoutAttribute::CenterX, toggle.get(), LayoutAttribute::CenterX));
      constraints.push_back(
          vxPin(spinner.get(), LayoutAttribute::CenterY, toggle.get(), LayoutAttribute::CenterY));
      if (auto s = std::dynamic_pointer_cast<VXLabelSwitchCell>(cell)) {
        s->enabledSwitch = toggle;
        s->loadingIndicator = spinner;
      }
      contents.outlets = {{"enabledSwitch", toggle}, {"loadingIndicator", spinner}};
      break;
    }
    case CellKind::Segment: {
      // Two placeholder segments, which the segment cell's updateWithModel retitles and adds to as
      // the model asks.
      auto segments = addConstrained(c, std::make_shared<platform::ui::SegmentedControl>(
                                            std::vector<std::string>{"First", "Second"}));
      placeAtRight(c, *segments, *disclosure, constraints, 150, 29);
      if (auto s = std::dynamic_pointer_cast<VXLabelSegmentCell>(cell))
        s->segmentedControl = segments;
      contents.outlets = {{"segmentedControl", segments}};
      break;
    }
    case CellKind::Button: {
      auto button = addConstrained(c, std::make_shared<platform::ui::Button>());
      placeAtRight(c, *button, *disclosure, constraints, 60, 30);
      if (auto s = std::dynamic_pointer_cast<VXLabelButtonCell>(cell))
        s->button = button;
      contents.outlets = {{"button", button}};
      break;
    }
    case CellKind::Slider: {
      auto slider = addConstrained(c, std::make_shared<platform::ui::Slider>());
      placeAtRight(c, *slider, *disclosure, constraints, 150, 31);
      if (auto s = std::dynamic_pointer_cast<VXLabelSliderCell>(cell))
        s->slider = slider;
      contents.outlets = {{"slider", slider}};
      break;
    }
    case CellKind::Value: {
      auto value = addConstrained(c, std::make_shared<platform::ui::Label>());
      value->setTextAlignment(platform::graphics::TextAlignment::Right);
      placeAtRight(c, *value, *disclosure, constraints, 0, 0);
      if (auto s = std::dynamic_pointer_cast<VXLabelValueCell>(cell))
        s->valueLabel = value;
      contents.outlets = {{"valueLabel", value}};
      break;
    }
    // A plain label row has no further control, and the subline was already added above.
    default:
      break;
  }
  // The constraints are added only now, when the views they join are all inside the content view.
  platform::ui::addConstraints(c, constraints);
  cell->iconImageView = icon;
  cell->setTitleLabel(title);
  cell->disclosureIconImageView = disclosure;
  cell->cellLeftPaddingConstraint = cellLeft;
  cell->titleLabelLeftPaddingConstraint = titleLeft;
  cell->titleLabelRightPaddingConstraint = titleRight;
  cell->cellRightPaddingConstraint = cellRight;
  cell->disclosureIconWidthConstraint = disclosureWidth;
  cell->disclosureIconHeightConstraint = disclosureHeight;
  cell->iconWidthConstraint = iconWidth;
  cell->iconHeightConstraint = iconHeight;
  // The branches above assign the whole outlet map, so the common outlets have to be inserted
  // after them; earlier entries would be lost.
  contents.outlets.insert({{"iconImageView", icon},
                           {"titleLabel", title},
                           {"disclosureIconImageView", disclosure},
                           {"cellLeftPaddingConstraint", cellLeft},
                           {"titleLabelLeftPaddingConstraint", titleLeft},
                           {"titleLabelRightPaddingConstraint", titleRight},
                           {"cellRightPaddingConstraint", cellRight},
                           {"disclosureIconWidthConstraint", disclosureWidth},
                           {"disclosureIconHeightConstraint", disclosureHeight},
                           {"iconWidthConstraint", iconWidth},
                           {"iconHeightConstraint", iconHeight}});
  return contents;
}

struct CellNib {
  const char* name;
  platform::ui::NibRegistry::Builder builder;
};

// Both registration functions walk this list, so a new kind of cell needs an entry here as well as
// a CellKind and its branch in buildCell. The list is built once, on first use.
const std::vector<CellNib>& cellNibs() {
  static const std::vector<CellNib> nibs = {
      {"VXLabelCell", [](auto&) { return buildCell<VXLabelCell>(CellKind::Label, "VXLabelCell"); }},
      {"VXLabelSwitchCell",
       [](auto&) { return buildCell<VXLabelSwitchCell>(CellKind::Switch, "VXLabelSwitchCell"); }},
      {"VXLabelSublineCell",
       [](auto&) {
         return buildCell<VXLabelSublineCell>(CellKind::Subline, "VXLabelSublineCell");
       }},
      {"VXLabelSegmentCell",
       [](auto&) {
         return buildCell<VXLabelSegmentCell>(CellKind::Segment, "VXLabelSegmentCell");
       }},
      {"VXLabelButtonCell",
       [](auto&) { return buildCell<VXLabelButtonCell>(CellKind::Button, "VXLabelButtonCell"); }},
      {"VXLabelSliderCell",
       [](auto&) { return buildCell<VXLabelSliderCell>(CellKind::Slider, "VXLabelSliderCell"); }},
      {"VXLabelValueCell",
       [](auto&) { return buildCell<VXLabelValueCell>(CellKind::Value, "VXLabelValueCell"); }},
  };
  return nibs;
}

}  // namespace

std::string VXCircleIconCacheKey(const platform::graphics::Image& image,
                                 const Color& circleColor,
                                 const Color& iconColor,
                                 double circleWidth,
                                 Size iconSize) {
  // The image enters the key by its address and size, not by its pixels, so two equal copies get
  // separate entries.
  char identity[96];
  std::snprintf(identity, sizeof identity, "<Image %p %gx%g>", static_cast<const void*>(&image),
                image.size().width, image.size().height);
  char sizes[64];
  // A circle 29 wide with an icon of 17 by 17 adds "+29+17x17".
  std::snprintf(sizes, sizeof sizes, "+%g+%gx%g", circleWidth, iconSize.width, iconSize.height);
  return tintedImageCacheKey(identity, circleColor) + tintedImageCacheKey("", iconColor) + sizes;
}

// --- the base cell ---

VXLabelCell::VXLabelCell(std::string reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

// A name that is already registered is left alone, so repeated calls are harmless and a builder
// registered earlier under one of these names stays in force.
void VXLabelCell::registerNibs() {
  auto& registry = platform::ui::NibRegistry::shared();
  for (const auto& nib : cellNibs())
    if (!registry.hasNib(nib.name))
      registry.registerNib(nib.name, nib.builder);
}

// The registry is filled first, so that the names handed to the table have builders behind them.
void VXLabelCell::registerCells(platform::ui::TableView& table) {
  registerNibs();
  for (const auto& nib : cellNibs())
    table.registerNibForCellReuseIdentifier(nib.name, nib.name);
}

// Makes a single cell without a table. It calls awakeFromNib itself, since the styling starts
// there, and returns null when the nib yields no VXLabelCell.
std::shared_ptr<VXLabelCell> VXLabelCell::cellFromNib(const std::string& nibName) {
  registerNibs();
  auto cell = platform::ui::viewFromNib<VXLabelCell>(nibName);
  if (cell)
    cell->awakeFromNib();
  return cell;
}

size_t VXLabelCell::circleIconDrawCount() {
  return gCircleIconDraws;
}

// Derived cells call this before their own init method, so the common styling is in place when
// they style their control.
void VXLabelCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  initVXLabelCell();
}

void VXLabelCell::initVXLabelCell() {
  styleCell();
}

// Sets what does not depend on the row: background, title font, outer padding and disclosure
// image. updateWithModel leaves these as they are, so they carry over when a cell is reused.
void VXLabelCell::styleCell() {
  auto s = cellSheet();
  contentView()->setBackgroundColor(Color::clearColor());
  setBackgroundColor(s->tableBgColor());
  if (auto title = titleLabel())
    setStyleSheetFont(*title, s->tableCellLabelFont());
  double padding = s->minimumPadding().value_or(12);
  vxSetConstant(cellLeftPaddingConstraint, padding);
  vxSetConstant(cellRightPaddingConstraint, padding);
  if (auto disclosure = disclosureIconImageView.lock())
    disclosure->setImage(imageNamed("ic_detail_disclosure",
                                    s->tableDisclosureIconColor().value_or(Color::grayColor())));
}

// The icon's box is square, with one size for both sides. Layout runs at once, so the icon and
// title frames are current when this returns.
void VXLabelCell::setIconSize(double size) {
  iconSize_ = size;
  vxSetConstant(iconWidthConstraint, size);
  vxSetConstant(iconHeightConstraint, size);
  setNeedsLayout();
  layoutIfNeeded();
}

// Hides only the image; its column keeps its width until updateWithModel sets the width constraint
// to 0.
void VXLabelCell::setShowDisclosureIcon(bool show) {
  showDisclosureIcon_ = show;
  if (auto disclosure = disclosureIconImageView.lock())
    disclosure->setHidden(!show);
}

// An image wins over an image name, and with neither the icon column closes. Each branch sets the
// picture, the icon size and the gap before the title, because a reused cell still holds those of
// its previous row.
void VXLabelCell::updateWithModel(const VXSettingsCell& model) {
  auto s = cellSheet();
  if (auto title = titleLabel())
    title->setText(model.title.value_or(""));
  drawCircleAroundIcon_ = model.drawCircleAroundIcon;
  auto icon = iconImageView.lock();
  double padding = s->minimumPadding().value_or(12);
  // The model's colour comes first, then the style sheet's, then grey. A named image receives this
  // colour too, although no circle is drawn for it.
  Color circleColor =
      model.circleColor.value_or(s->tableCircleBgColor().value_or(Color::grayColor()));
  if (model.image) {
    if (drawCircleAroundIcon_) {
      // The circle's diameter is also the size of the icon view. Without values in the sheet, a 17
      // by 17 icon goes into a circle of 29.
      double width = s->tableCircleWidth().value_or(29);
      Size iconSize = s->tableCircleIconSize().value_or(Size{17, 17});
      Color iconColor = s->tableCircleIconColor().value_or(Color::whiteColor());
      setIconSize(width);
      // Keyed by everything the drawing depends on, so another colour is drawn anew.
      auto cache = model.imageCache.lock();
      std::string key = VXCircleIconCacheKey(*model.image, circleColor, iconColor, width, iconSize);
      std::shared_ptr<platform::graphics::Image> circle;
      // With no cache, or one that is gone, both lookup and storing are skipped and the circle is
      // drawn on each update.
      if (cache)
        circle = cache->objectForKey(key).value_or(nullptr);
      if (!circle) {
        auto tinted = colorWith(*model.image, iconColor);
        // If tinting fails, circle stays null: the icon view is given no picture and nothing is
        // stored, so the next update tries again.
        if (tinted) {
          // The view only serves to render the circle and ends with this block; its image lives
          // on. The cast is there because the cache holds pointers to non-const images, but rows
          // can share the result, so it must not be changed.
          VXImageIconView view(*tinted, circleColor, Size{width, width}, {}, iconSize);
          circle = std::const_pointer_cast<platform::graphics::Image>(view.image());
          ++gCircleIconDraws;
        }
        if (cache && circle)
          cache->setObject(key, circle);
      }
      if (icon)
        icon->setImage(circle);
    } else {
      // Only the width counts, as the box is square: a sheet size of 20 by 16 gives 20 by 20.
      setIconSize(s->tableIconSize().value_or(Size{16, 16}).width);
      if (icon)
        icon->setImage(model.image);
    }
    // With the default padding of 12 and an icon of 16, the title starts at 12 + 16 + 12 = 40.
    vxSetConstant(titleLabelLeftPaddingConstraint, padding);
  } else if (model.imageName) {
    setIconSize(s->tableIconSize().value_or(Size{16, 16}).width);
    if (icon)
      setImageNamed(*icon, *model.imageName, circleColor);
    vxSetConstant(titleLabelLeftPaddingConstraint, padding);
  } else {
    if (icon)
      icon->setImage(nullptr);
    // With no gap and an icon of size 0, the title starts right at the cell's left padding.
    vxSetConstant(titleLabelLeftPaddingConstraint, 0);
    setIconSize(0);
  }
  setShowDisclosureIcon(model.showDisclosureIcon);
  // A custom accessory view takes the place of the disclosure icon, so the column closes even when
  // the model asks for both.
  if (!model.showDisclosureIcon || model.customAccessoryView) {
    vxSetConstant(disclosureIconWidthConstraint, 0);
    vxSetConstant(titleLabelRightPaddingConstraint, 0);
    // A reused cell must not keep the previous row's accessory.
    setAccessoryView(model.customAccessoryView);
  } else {
    double size = s->tableDisclosureIconSize().value_or(13);
    vxSetConstant(disclosureIconWidthConstraint, size);
    vxSetConstant(disclosureIconHeightConstraint, size);
    // Gives the title back the gap that a previous row without a disclosure icon may have set to
    // 0.
    vxSetConstant(titleLabelRightPaddingConstraint, padding);
    setAccessoryView(nullptr);
  }
  setNeedsLayout();
}

// The order matters: the base class places the content view, the content view then solves its
// constraints, and only after that is the title's frame fit to read.
void VXLabelCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // Separators start under the title, wherever the content's layout puts it now.
  contentView()->layoutIfNeeded();
  if (auto title = titleLabel())
    setSeparatorInset({0, title->frame().minX(), 0, 0});
}

// --- switch ---

void VXLabelSwitchCell::awakeFromNib() {
  VXLabelCell::awakeFromNib();
  initVXLabelSwitchCell();
}

void VXLabelSwitchCell::initVXLabelSwitchCell() {
  if (auto toggle = enabledSwitch.lock())
    toggle->setOnTintColor(cellSheet()->switchTintColor());
}

void VXLabelSwitchCell::updateWithModel(const VXSettingsCell& model) {
  VXLabelCell::updateWithModel(model);
  if (auto toggle = enabledSwitch.lock()) {
    // Set without animation, so a reused row does not visibly flip from the previous row's state.
    toggle->setOn(model.switchOn, false);
    toggle->setAccessibilityLabel(model.title.value_or(""));
  }
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
}

// The switch is hidden, not removed, because the spinner's position is pinned to its centre and a
// hidden view still takes part in layout.
void VXLabelSwitchCell::startLoadingIndicatorAnimation() {
  if (auto toggle = enabledSwitch.lock())
    toggle->setHidden(true);
  if (auto spinner = loadingIndicator.lock()) {
    spinner->setHidden(false);
    spinner->startAnimating();
  }
}

void VXLabelSwitchCell::stopLoadingIndicatorAnimation() {
  if (auto toggle = enabledSwitch.lock())
    toggle->setHidden(false);
  // The spinner needs no hiding here, since buildCell told it to hide when stopped.
  if (auto spinner = loadingIndicator.lock())
    spinner->stopAnimating();
}

// updateWithModel does not touch the spinner, so a cell recycled while loading would otherwise
// carry it, and a hidden switch, into its next row.
void VXLabelSwitchCell::prepareForReuse() {
  VXLabelCell::prepareForReuse();
  stopLoadingIndicatorAnimation();
}

// --- subline ---

void VXLabelSublineCell::awakeFromNib() {
  VXLabelCell::awakeFromNib();
  initVXLabelSublineCell();
}

void VXLabelSublineCell::initVXLabelSublineCell() {
  if (auto label = sublineLabel.lock())
    setStyleSheetFont(*label, cellSheet()->tableCellSublineFont());
}

void VXLabelSublineCell::updateWithModel(const VXSettingsCell& model) {
  VXLabelCell::updateWithModel(model);
  // A missing text empties the label, so the previous row's subline goes away. The title keeps its
  // raised position.
  if (auto label = sublineLabel.lock())
    label->setText(model.sublineText.value_or(""));
}

// --- segments ---

void VXLabelSegmentCell::awakeFromNib() {
  VXLabelCell::awakeFromNib();
  initVXLabelSegmentCell();
}

void VXLabelSegmentCell::initVXLabelSegmentCell() {
  auto control = segmentedControl.lock();
  if (!control)
    return;
  auto s = cellSheet();
  platform::graphics::TextAttributes normal, selected;
  normal.foregroundColor = s->segmentedControlFontColorUnselected();
  selected.foregroundColor = s->segmentedControlFontColorSelected();
  control->setTitleTextAttributes(normal, platform::ui::kControlStateNormal);
  control->setTitleTextAttributes(selected, platform::ui::kControlStateSelected);
  control->setTintColor(s->segmentedControlHighlightColor());
}

void VXLabelSegmentCell::updateWithModel(const VXSettingsCell& model) {
  VXLabelCell::updateWithModel(model);
  if (auto control = segmentedControl.lock()) {
    const auto& titles = model.segments;
    // For three titles on a fresh cell, indexes 0 and 1 are retitled and 2 is inserted. Each
    // insertion raises the count by one, so a new segment goes exactly at the end.
    for (size_t i = 0; i < titles.size(); ++i) {
      if (i < control->numberOfSegments())
        control->setTitle(titles[i], i);
      else
        control->insertSegmentWithTitle(titles[i], i, false);
    }
    // A reused cell keeps no segments of an earlier row beyond the nib's two.
    size_t keep = std::max<size_t>(2, titles.size());
    // Removing from the end leaves the other indexes in place: a cell with five segments reused
    // for three titles loses index 4, then 3.
    while (control->numberOfSegments() > keep)
      control->removeSegmentAtIndex(control->numberOfSegments() - 1, false);
    // Selected last, once the row's segments exist, so that an index beyond the first two has a
    // segment to refer to.
    control->setSelectedSegmentIndex(int(model.selectedSegmentIndex));
  }
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
}

// --- button ---

void VXLabelButtonCell::awakeFromNib() {
  VXLabelCell::awakeFromNib();
  initVXLabelButtonCell();
}

void VXLabelButtonCell::initVXLabelButtonCell() {
  if (auto b = button.lock())
    cellSheet()->styleSmallButton(*b, true);
}

void VXLabelButtonCell::updateWithModel(const VXSettingsCell& model) {
  VXLabelCell::updateWithModel(model);
  if (auto b = button.lock()) {
    b->setImage(model.buttonImage, platform::ui::kControlStateNormal);
    // The model gives the button an image but no title, so the row's title serves as its spoken
    // name.
    b->setAccessibilityLabel(model.title.value_or(""));
  }
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
}

// --- slider ---

void VXLabelSliderCell::awakeFromNib() {
  VXLabelCell::awakeFromNib();
  initVXLabelSliderCell();
}

void VXLabelSliderCell::updateWithModel(const VXSettingsCell& model) {
  VXLabelCell::updateWithModel(model);
  if (auto s = slider.lock()) {
    // Neither this method nor buildCell sets the slider's range, so the model's value has to suit
    // the range the slider already has.
    s->setValue(model.sliderValue);
    s->setAccessibilityLabel(model.title.value_or(""));
  }
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
}

// --- value ---

void VXLabelValueCell::awakeFromNib() {
  VXLabelCell::awakeFromNib();
  initVXLabelValueCell();
}

void VXLabelValueCell::initVXLabelValueCell() {
  auto label = valueLabel.lock();
  if (!label)
    return;
  auto s = cellSheet();
  // Without a sheet font the label keeps the one it has, while a missing colour falls back to
  // grey.
  if (auto font = s->fontH2())
    label->setFont(font->font());
  label->setTextColor(s->fontColorGrey().value_or(Color::grayColor()));
}

void VXLabelValueCell::updateWithModel(const VXSettingsCell& model) {
  VXLabelCell::updateWithModel(model);
  // An absent value is written as empty text, which clears what a reused cell showed before.
  if (auto label = valueLabel.lock())
    label->setText(model.valueText.value_or(""));
}
