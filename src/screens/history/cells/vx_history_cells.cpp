/*
 * Builds and drives the views of the session history: the row cell, the four-button filter and the
 * band between sections. The cell and the filter's content come from builder functions registered
 * as nibs, which create the subviews and fill the weak outlets; frames and colours follow later,
 * in the layout and styling methods. A row's data takes a separate path: a session is copied into
 * a plain model, and the model is turned into icon names. The cell's icon strip has two uses,
 * icons or a text, and each one clears the other's views from the same container.
 */
#include "src/screens/history/cells/vx_history_cells.h"

#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::View;

namespace {

// The session's info record of that class, looked up only: a row never creates records.
template <typename Info>
std::shared_ptr<Info> existingInfo(const std::string& objectId) {
  // An empty id identifies no session, so it is not used as a search value.
  if (objectId.empty())
    return nullptr;
  auto found = Info::findAllByProperty("sessionObjectId", platform::Value(objectId));
  if (!found || found->empty())
    return nullptr;
  // If several records carry the same session id, the last one in the order of the query is used.
  return found->back();
}

// Has neither colour nor size yet: awakeFromNib colours it and layoutSubviews makes it half a
// point thick.
std::shared_ptr<View> hairline() {
  auto v = std::make_shared<View>();
  return v;
}

// Apart from the image, the subviews start with no frame, as layoutSubviews places them. The
// outlets must be assigned before awakeFromNib runs, because that method styles the views through
// them.
platform::ui::NibContents buildHistoryCell(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXHistoryTableViewCell>(platform::ui::TableViewCellStyle::Default,
                                                       VXHistoryTableViewCell::kNibName);
  cell->setFrame(Rect(0, 0, 375, 82));
  auto& content = *cell->contentView();
  auto image = std::make_shared<ImageView>(Rect(15, 21, 40, 40));
  image->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  auto date = std::make_shared<Label>();
  auto durationValue = std::make_shared<Label>();
  auto durationDescription = std::make_shared<Label>();
  auto distanceValue = std::make_shared<Label>();
  auto distanceDescription = std::make_shared<Label>();
  auto icons = std::make_shared<View>();
  auto first = hairline();
  auto second = hairline();
  auto horizontal = hairline();
  // The cell's outlets are weak and the local pointers end with this function, so a view that is
  // not added to the content view would be gone on return.
  for (const auto& v : std::initializer_list<std::shared_ptr<View>>{
           image, date, durationValue, durationDescription, distanceValue, distanceDescription,
           icons, first, second, horizontal})
    content.addSubview(v);
  cell->sportTypeImageView = image;
  cell->dateLabel = date;
  cell->durationValueLabel = durationValue;
  cell->durationDescriptionLabel = durationDescription;
  cell->distanceValueLabel = distanceValue;
  cell->distanceDescriptionLabel = distanceDescription;
  cell->iconContainerView = icons;
  cell->firstVerticalSeparator = first;
  cell->secondVerticalSeparator = second;
  cell->horizontalSeparator = horizontal;
  platform::ui::NibContents contents;
  contents.view = cell;
  contents.topLevelObjects = {cell};
  return contents;
}

platform::ui::NibContents buildSegmentContent(const std::shared_ptr<platform::Object>& owner) {
  // With no owner, or one of another class, the cast gives nullptr; the content is still built,
  // but no outlets are set and taps do nothing.
  auto segment = std::dynamic_pointer_cast<VXHistorySegmentView>(owner);
  auto content = std::make_shared<View>(Rect(0, 0, 375, 44));
  platform::ui::NibContents contents;
  contents.view = content;
  std::vector<std::shared_ptr<Button>> buttons;
  // Tags start at 1 because a selected index of 0 means that nothing is selected yet. The button
  // with tag t is at position t - 1 of the vector.
  for (int tag = 1; tag <= 4; ++tag) {
    auto button = std::make_shared<Button>();
    button->setTag(tag);
    // The segment owns the content and so, through it, the button and this handler; a shared
    // pointer here would close a cycle that keeps them all alive.
    std::weak_ptr<VXHistorySegmentView> weak = segment;
    button->addTarget(
        [weak](platform::ui::Control& sender, const platform::ui::Event*) {
          if (auto self = weak.lock())
            self->segmentedButtonSelected(static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);
    content->addSubview(button);
    buttons.push_back(button);
  }
  std::vector<std::shared_ptr<VXHairlineView>> separators;
  for (int i = 0; i < 3; ++i) {
    auto line = std::make_shared<VXHairlineView>();
    content->addSubview(line);
    separators.push_back(line);
  }
  if (segment) {
    segment->contentView = content;
    segment->firstSegmentButton = buttons[0];
    segment->secondSegmentButton = buttons[1];
    segment->thirdSegmentButton = buttons[2];
    segment->fouthSegmentButton = buttons[3];
    segment->firstSeparatorView = separators[0];
    segment->secondSeparatorView = separators[1];
    segment->thirdSeparatorView = separators[2];
  }
  contents.outlets = {{"contentView", content}};
  return contents;
}

}  // namespace

// Row model.

std::shared_ptr<VXHistoryCellDataModel> VXHistoryCellDataModel::initWithDatabaseSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  if (!session)
    return nullptr;
  auto model = std::make_shared<VXHistoryCellDataModel>();
  model->duration = session->duration();
  model->distance = session->distance();
  model->startUnixTimestamp = session->startUnixTimestamp();
  model->endUnixTimestamp = session->endUnixTimestamp();
  model->calories = session->calories();
  model->sportType = session->sportType();
  model->manuallyEntered = session->manuallyEntered();
  const std::string id = session->objectId();
  // Without a record the three fields keep 0, and a weather of 0 gives no icon.
  if (auto info = existingInfo<VXDatabaseAdditionalSessionInfo>(id)) {
    model->feeling = info->feeling();
    model->surface = info->surface();
    model->weather = info->weather();
  }
  if (auto images = existingInfo<VXDatabaseGeoImageInfo>(id))
    model->hasGeoImages = !images->geoImages().empty();
  // Either a global route id or a route object is enough for the row to count as having a route.
  if (auto route = existingInfo<VXDatabaseRouteInfo>(id))
    model->hasRoute = !route->globalRouteId().empty() || route->route() != nullptr;
  // Both the outer result and the pointer inside it can be empty. Without a workout the type stays
  // -1, which the icon list takes as no workout.
  if (auto workout = session->workout(); workout && *workout) {
    model->workoutType = (*workout)->workoutType();
    model->hasTrainingPlanWorkout = (*workout)->trainingPlanWorkout() != nullptr;
  }
  return model;
}

// Adds at most five names: weather, camera, pencil, one for the workout and route. Five icons of
// 15 with four gaps of 5 need 95, exactly the width that layoutSubviews gives the strip, so a
// sixth icon would not fit.
std::vector<std::string> VXHistoryRowIconNames(const VXHistoryCellDataModel& model) {
  std::vector<std::string> names;
  if (model.weather != 0)
    names.push_back("ic_weather_" + std::to_string(model.weather) + "_multi");
  if (model.hasGeoImages)
    names.push_back("ic_camera");
  if (model.manuallyEntered)
    names.push_back("ic_pencil");
  // Exactly one icon stands for a workout, and the training plan is tested first: type 100 inside
  // a plan shows the plan icon, not the interval one.
  if (model.workoutType != -1) {
    if (model.hasTrainingPlanWorkout)
      names.push_back("ic_workout_training_plan");
    else if (model.workoutType == 100)
      names.push_back("ic_workout_interval_training");
    else if (model.workoutType == 3)
      names.push_back("ic_values_pace");
    else if (model.workoutType == 200)
      names.push_back("ic_muscle");
    else
      names.push_back("ic_workout_goal");
  }
  if (model.hasRoute)
    names.push_back("ic_routes");
  return names;
}

// Row cell.

VXHistoryTableViewCell::VXHistoryTableViewCell(platform::ui::TableViewCellStyle style,
                                               std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {}

// Applies the fonts and colours that do not depend on the session. The duration caption is
// constant and is set here, whereas the distance caption gets only its font.
void VXHistoryTableViewCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return;
  setBackgroundColor(sheet->tableBgColor());
  contentView()->setBackgroundColor(sheet->tableBgColor());
  if (auto l = dateLabel.lock())
    setStyleSheetFont(*l, sheet->fontBodyText());
  const Color dark = sheet->colorGreyDark().value_or(Color::darkGrayColor());
  for (const auto& weak : {durationValueLabel, distanceValueLabel})
    if (auto l = weak.lock())
      setStyleSheetFont(*l, sheet->fontWithSize(VXFontSizeXXLarge, VXFontWeightMedium, dark));
  for (const auto& weak : {durationDescriptionLabel, distanceDescriptionLabel})
    if (auto l = weak.lock())
      setStyleSheetFont(*l, sheet->fontSubline());
  const Color line = sheet->tableCellSeparatorColor().value_or(Color::lightGrayColor());
  for (const auto& weak : {firstVerticalSeparator, secondVerticalSeparator, horizontalSeparator})
    if (auto v = weak.lock())
      v->setBackgroundColor(line);
  if (auto l = durationDescriptionLabel.lock())
    l->setText(historyLocalized("Duration"));
}

// For a row of 375 by 82, block is (375 - 70) / 2 = 152.5. The duration column starts at 70, its
// separator stands at 217.5, and the distance column runs from 227.5 to 365. The date is 195 wide
// and ends at 265, just where the icon strip begins, so the 110 taken off its width must stay
// equal to the strip's 95 plus its margin of 15.
void VXHistoryTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().width();
  const double h = contentView()->bounds().height();
  const double left = 70;
  const double block = (w - left) / 2;
  auto place = [](const auto& weak, Rect r) {
    // Writes a frame only if it differs, so a repeated pass with the same size changes nothing.
    if (auto v = weak.lock())
      if (v->frame() != r)
        v->setFrame(r);
  };
  place(sportTypeImageView, Rect(15, (h - 40) / 2, 40, 40));
  place(dateLabel, Rect(left, 8, w - left - 110, 20));
  place(iconContainerView, Rect(w - 15 - 95, 9, 95, 18));
  place(horizontalSeparator, Rect(left, 33, w - left, 0.5));
  place(durationValueLabel, Rect(left, 38, block - 10, 24));
  place(durationDescriptionLabel, Rect(left, 61, block - 10, 14));
  place(firstVerticalSeparator, Rect(left + block - 5, 40, 0.5, 34));
  place(distanceValueLabel, Rect(left + block + 5, 38, block - 15, 24));
  place(distanceDescriptionLabel, Rect(left + block + 5, 61, block - 15, 14));
  // Despite its name this line is the leftmost one, between the image, which ends at 55, and the
  // text at 70.
  place(secondVerticalSeparator, Rect(62, 12, 0.5, h - 24));
  if (auto icons = iconContainerView.lock()) {
    // The strip is laid out again for the container's size only when that size changed.
    if (icons->bounds().size != stripSize_) {
      // The size starts at zero, so the first layout with a real size always rebuilds the strip.
      // This matters for icons set before it: in a container of width 0 the first one was placed
      // at x = -15.
      stripSize_ = icons->bounds().size;
      if (additionalInfo_)
        setAdditionalInfo(additionalInfo_);
      else
        updateIconContainerView();
    }
  }
}

void VXHistoryTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  // Must be cleared along with the icons, or the next size change would bring the previous row's
  // text back. Setting an empty icon list also removes the text label, since the strip drops all
  // its subviews.
  additionalInfo_.reset();
  setIconsViewDataSource({});
}

void VXHistoryTableViewCell::setIconsViewDataSource(
    std::vector<std::shared_ptr<const platform::graphics::Image>> icons) {
  icons_ = std::move(icons);
  updateIconContainerView();
}

void VXHistoryTableViewCell::addIconToIconContainerView(
    std::shared_ptr<const platform::graphics::Image> image) {
  // The new icon takes the leftmost place, and the whole strip is built again.
  icons_.push_back(std::move(image));
  updateIconContainerView();
}

void VXHistoryTableViewCell::updateIconContainerView() {
  auto container = iconContainerView.lock();
  if (!container)
    return;
  // A copy of the list, so that removing views from the container does not disturb the loop.
  auto old = container->subviews();
  for (const auto& v : old)
    v->removeFromSuperview();
  const Rect b = container->bounds();
  // Fills the strip from right to left. In a container of 95 by 18 the icons sit at x = 80, 60,
  // 40, 20 and 0, with y = (18 - 15) / 2 = 1.5.
  double x = b.width() - iconSize.width;
  const double y = (b.height() - iconSize.height) / 2;
  for (const auto& image : icons_) {
    auto view = std::make_shared<ImageView>(Rect(x, y, iconSize.width, iconSize.height));
    view->setContentMode(platform::ui::ContentMode::Center);
    view->setImage(image);
    container->addSubview(view);
    x -= iconSize.width + iconSpacing;
  }
}

// Shows a text in place of the icons and forgets them. The text is stored before the container is
// looked up, so layoutSubviews can apply it again after a size change. It is taken by value, which
// lets that method pass the member itself.
void VXHistoryTableViewCell::setAdditionalInfo(std::optional<std::string> text) {
  additionalInfo_ = std::move(text);
  auto container = iconContainerView.lock();
  if (!container)
    return;
  auto old = container->subviews();
  for (const auto& v : old)
    v->removeFromSuperview();
  icons_.clear();
  auto label = std::make_shared<Label>(
      Rect(0, 0, container->bounds().width(), container->bounds().height()));
  label->setText(additionalInfo_.value_or(""));
  label->setTextAlignment(platform::ui::TextAlignment::Right);
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    setStyleSheetFont(*label, sheet->fontBodyText());
  container->addSubview(label);
}

// Can be called repeatedly, as initializeUI does for every segment: a name that already has a nib
// keeps it.
void VXRegisterHistoryCellNibs() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(VXHistoryTableViewCell::kNibName))
    registry.registerNib(VXHistoryTableViewCell::kNibName, buildHistoryCell);
  if (!registry.hasNib(VXHistorySegmentView::kNibName))
    registry.registerNib(VXHistorySegmentView::kNibName, buildSegmentContent);
}

// Filter segment.

VXHistorySegmentView::VXHistorySegmentView(const Rect& frame) : View(frame) {}

void VXHistorySegmentView::initializeUI() {
  // The content is held strongly and marks the view as set up, so a second call neither loads it
  // again nor resets the selection.
  if (content_)
    return;
  VXRegisterHistoryCellNibs();
  // Passing this view as the owner is what lets buildSegmentContent fill the outlets that the
  // colour and selection calls below rely on.
  auto contents = platform::ui::NibRegistry::shared().loadNib(kNibName, shared_from_this());
  if (!contents)
    return;
  content_ = contents->view;
  content_->setFrame(bounds());
  content_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                platform::ui::kAutoresizingFlexibleHeight);
  addSubview(content_);
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    setBackgroundColor(sheet->tableBgColor());
  // Has to be set before setSelectedIndex, which paints the chosen button with it. No button is
  // selected yet, so there is nothing to repaint.
  selectedColor_ = Color::blackColor();
  setSelectedTextColor(Color::whiteColor());
  setHighlightedTextColor(Color::whiteColor());
  // Goes through the normal path, so a delegate that is already set is told about index 1 during
  // the set-up.
  setSelectedIndex(1);
}

std::shared_ptr<Button> VXHistorySegmentView::buttonWithTag(int tag) const {
  switch (tag) {
    case 1:
      return firstSegmentButton.lock();
    case 2:
      return secondSegmentButton.lock();
    case 3:
      return thirdSegmentButton.lock();
    case 4:
      return fouthSegmentButton.lock();
    default:
      return nullptr;
  }
}

void VXHistorySegmentView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  // At a width of 375 each button is 93.75 wide. The separators are centred on the borders, at x =
  // 93.5, 187.25 and 281.
  const double w = b.width() / 4;
  for (int tag = 1; tag <= 4; ++tag)
    if (auto button = buttonWithTag(tag)) {
      const Rect r(w * (tag - 1), 0, w, b.height());
      if (button->frame() != r)
        button->setFrame(r);
    }
  int i = 1;
  for (const auto& weak : {firstSeparatorView, secondSeparatorView, thirdSeparatorView}) {
    if (auto line = weak.lock()) {
      const Rect r(w * i - 0.25, 0, 0.5, b.height());
      if (line->frame() != r)
        line->setFrame(r);
    }
    // Counts on even if a separator is gone, so the others keep their own borders.
    ++i;
  }
}

// Clears the old button before marking the new one, so choosing the same index again leaves it
// selected. An index outside 1 to 4 deselects the old button and marks none, but is still stored
// and reported.
void VXHistorySegmentView::setSelectedIndex(int index) {
  if (selectedIndex_ != 0)
    if (auto old = buttonWithTag(selectedIndex_)) {
      old->setBackgroundColor(Color::clearColor());
      old->setSelected(false);
    }
  if (auto button = buttonWithTag(index)) {
    button->setBackgroundColor(selectedColor_);
    button->setSelected(true);
  }
  // Stored before the delegate is told, so selectedIndex() already gives the new value inside the
  // callback. A delegate that sets the index from there is called again.
  selectedIndex_ = index;
  if (auto delegate = delegate_.lock())
    delegate->historySegmentViewSelectIndex(*this, index);
}

void VXHistorySegmentView::segmentedButtonSelected(Button& button) {
  setSelectedIndex(button.tag());
}

// Reaches only buttons that exist, so call the colour setters after initializeUI. A colour set
// earlier is stored but not shown, and the selected and highlighted ones are then replaced by
// white.
void VXHistorySegmentView::setTitleColor(const Color& c, unsigned state) {
  for (int tag = 1; tag <= 4; ++tag)
    if (auto button = buttonWithTag(tag))
      button->setTitleColor(c, state);
}

void VXHistorySegmentView::setTextColor(const Color& c) {
  textColor_ = c;
  setTitleColor(c, platform::ui::kControlStateNormal);
}

void VXHistorySegmentView::setHighlightedTextColor(const Color& c) {
  highlightedTextColor_ = c;
  setTitleColor(c, platform::ui::kControlStateHighlighted);
}

void VXHistorySegmentView::setSelectedTextColor(const Color& c) {
  selectedTextColor_ = c;
  setTitleColor(c, platform::ui::kControlStateSelected);
}

// Repaints the selected button at once; the others take the colour when setSelectedIndex chooses
// them.
void VXHistorySegmentView::setSelectedColor(const Color& c) {
  selectedColor_ = c;
  for (int tag = 1; tag <= 4; ++tag)
    if (auto button = buttonWithTag(tag); button && button->isSelected())
      button->setBackgroundColor(c);
}

void VXHistorySegmentView::setSeparatorColor(const Color& c) {
  separatorColor_ = c;
  for (const auto& weak : {firstSeparatorView, secondSeparatorView, thirdSeparatorView})
    if (auto line = weak.lock())
      line->setBackgroundColor(c);
}

// Section footer.

VXHistoryFooterView::VXHistoryFooterView(std::string reuseIdentifier)
    : TableViewHeaderFooterView(std::move(reuseIdentifier)) {
  inititalize();
}

// Creates the subviews once, from the constructor. The labels and the line are added even without
// a style sheet and then only lack the sheet's fonts and colours.
void VXHistoryFooterView::inititalize() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  dateTimeLabel = std::make_shared<Label>();
  dateTimeLabel->setBackgroundColor(Color::clearColor());
  nrOfSessionsLabel = std::make_shared<Label>();
  nrOfSessionsLabel->setBackgroundColor(Color::clearColor());
  nrOfSessionsLabel->setTextAlignment(platform::ui::TextAlignment::Right);
  bottomHairLine = std::make_shared<VXHairlineView>();
  if (sheet) {
    setStyleSheetFont(*dateTimeLabel,
                      sheet->fontWithSize(VXFontSizeSmall, VXFontWeightMedium,
                                          sheet->tintColor().value_or(Color::blueColor())));
    setStyleSheetFont(*nrOfSessionsLabel, sheet->fontSubline());
    bottomHairLine->setBackgroundColor(sheet->tableCellSeparatorColor());
    contentView()->setBackgroundColor(sheet->bgColorMain());
  }
  contentView()->addSubview(dateTimeLabel);
  contentView()->addSubview(nrOfSessionsLabel);
  contentView()->addSubview(bottomHairLine);
}

// With a width of 375 and a padding of 10, the count label runs from 177.5 to 365, which leaves
// the padding free at its right. The date label runs from 10 to 197.5; the two frames share 20
// points in the middle, but their texts start from opposite sides.
void VXHistoryFooterView::layoutForWidth(double width, double height) {
  const double padding = VXStyleSheet::globalStyleSheet()
                             ? VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(10)
                             : 10;
  auto place = [](View& v, Rect r) {
    if (v.frame() != r)
      v.setFrame(r);
  };
  place(*this, Rect(0, 0, width, height));
  place(*contentView(), Rect(0, 0, width, height));
  place(*dateTimeLabel, Rect(10, 0, width / 2, height));
  place(*nrOfSessionsLabel, Rect(width / 2 - padding, 0, width / 2, height));
  // The line takes the last point of the height, inside the band, so it does not add to the height
  // that the host reserves.
  if (bottomHairLine->frame() != Rect(0, height - 1, width, 1))
    bottomHairLine->setFrame(Rect(0, height - 1, width, 1));
}
