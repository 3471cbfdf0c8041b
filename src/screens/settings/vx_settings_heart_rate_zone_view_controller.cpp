#include "src/screens/settings/vx_settings_heart_rate_zone_view_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/session/zones/vx_heart_rate_zones_helper.h"
#include "src/session/zones/vx_user_heart_rate.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_picker_cells.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/user/vx_user_module.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::Label;
using platform::ui::TableView;
using platform::ui::View;

namespace {

// What a user without a stored resting rate shows.
constexpr std::int32_t kZoneDefaultRestingRate = 75;

std::shared_ptr<VXStyleSheet> zoneSheet() {
  return VXStyleSheet::globalStyleSheet();
}

Color zoneGreyDark() {
  return zoneSheet()->colorGreyDark().value_or(Color::rgba(0.3, 0.3, 0.3));
}

std::shared_ptr<Label> zoneLabel(const std::optional<VXStyleSheetFont>& font) {
  auto label = std::make_shared<Label>();
  if (font)
    label->setFont(font->font());
  label->setTextColor(zoneGreyDark());
  return label;
}

std::shared_ptr<VXDatabaseUser> zoneEditorUser() {
  auto module = VXUserModule::sharedModule();
  return module ? module->currentUser() : nullptr;
}

std::string zoneCapitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string zoneUpper(std::string text) {
  for (auto& c : text)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

// --- view

void VXSettingsHeartRateZoneViewController::loadView() {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 568));
  setView(root);
  heartRatesView = std::make_shared<View>();
  heartRatesInlineView = std::make_shared<View>();
  heartRatesView->addSubview(heartRatesInlineView);
  restImageView = std::make_shared<platform::ui::ImageView>();
  maxImageView = std::make_shared<platform::ui::ImageView>();
  auto body = zoneSheet()->fontBodyText();
  restLabel = zoneLabel(body);
  maxLabel = zoneLabel(body);
  restValueLabel = zoneLabel(body);
  maxValueLabel = zoneLabel(body);
  restHeartRateUnitLabel = zoneLabel(body);
  maxHeartRateUnitLabel = zoneLabel(body);
  for (const auto& v : std::initializer_list<std::shared_ptr<View>>{
           restImageView, maxImageView, restLabel, maxLabel, restValueLabel, maxValueLabel,
           restHeartRateUnitLabel, maxHeartRateUnitLabel})
    heartRatesInlineView->addSubview(v);
  heartRateZoneInfoView = std::make_shared<View>();
  heartRateZoneLabel = zoneLabel(zoneSheet()->fontH2());
  heartRateZoneDescriptionLabel = zoneLabel(body);
  heartRateZoneDescriptionLabel->setNumberOfLines(0);
  heartRateZoneInfoView->addSubview(heartRateZoneLabel);
  heartRateZoneInfoView->addSubview(heartRateZoneDescriptionLabel);
  hairlineView = std::make_shared<VXHairlineView>();
  auto table = std::make_shared<TableView>(Rect(0, kHeaderHeight, 320, 568 - kHeaderHeight),
                                           platform::ui::TableViewStyle::Plain);
  root->addSubview(heartRatesView);
  root->addSubview(heartRateZoneInfoView);
  root->addSubview(hairlineView);
  // Above the header: the open rest/max picker moves up over its lower part.
  root->addSubview(table);
  setTableView(table);
}

void VXSettingsHeartRateZoneViewController::viewDidAppear(bool animated) {
  VXKestravonBaseViewController::viewDidAppear(animated);
  fitTitleIntoBar();
}

void VXSettingsHeartRateZoneViewController::fitTitleIntoBar() {
  auto nav = navigationController();
  auto bar = nav ? nav->navigationBar() : nullptr;
  if (!bar || nav->topViewController().get() != this)
    return;
  // Centred, and this far from the items on both sides.
  constexpr double kClearance = 16;
  constexpr double kSmallestScale = 0.7;
  const Rect b = bar->bounds();
  double reach = 0;  // how far the items reach in from either edge
  if (auto back = bar->backButtonFrame())
    reach = std::max(reach, back->maxX() - b.minX());
  for (const auto& [item, frame] : bar->buttonItemFrames())
    reach = std::max(reach,
                     frame.midX() < b.midX() ? frame.maxX() - b.minX() : b.maxX() - frame.minX());
  const double room = b.width() - 2 * (reach + kClearance);
  const std::string text = title();
  const auto attributes = bar->titleTextAttributes();
  const auto font = attributes.font.value_or(platform::graphics::Font::systemFontOfSize(18));
  platform::graphics::TextAttributes measured = attributes;
  measured.font = font;
  const double natural = platform::graphics::sizeWithAttributes(text, measured).width;
  if (natural <= room || room <= 0) {
    if (titleLabel_) {
      titleLabel_.reset();
      navigationItem()->titleView = nullptr;
      bar->setNeedsLayout();
    }
    return;
  }
  const double size =
      std::floor(font.pointSize() * std::max(kSmallestScale, room / natural) * 2) / 2;
  if (titleLabel_ && titleLabel_->text() == text && titleLabel_->font().pointSize() == size)
    return;
  titleLabel_ = std::make_shared<platform::ui::Label>();
  titleLabel_->setText(text);
  titleLabel_->setFont(font.fontWithSize(size));
  titleLabel_->setTextColor(attributes.foregroundColor.value_or(Color::whiteColor()));
  titleLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
  titleLabel_->sizeToFit();
  navigationItem()->titleView = titleLabel_;
  bar->setNeedsLayout();
  bar->setNeedsDisplay();
}

void VXSettingsHeartRateZoneViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  const double w = view()->bounds().size.width;
  heartRatesView->setFrame(Rect(0, 0, w, kHeaderHeight));
  heartRateZoneInfoView->setFrame(Rect(0, 0, w, kHeaderHeight));
  hairlineView->setFrame(Rect(0, kHeaderHeight - 1, w, 1));
  const double top = (kHeaderHeight - kInlineHeight) / 2;
  heartRatesInlineView->setFrame(Rect(0, top, w, kInlineHeight));
  // Two halves: icon, title, then the value with its unit below.
  const double icon = zoneSheet()->tableIconSize().value_or(platform::graphics::Size(22, 22)).width;
  auto half = [&](double x0, auto& image, auto& title, auto& value, auto& unit) {
    image->setFrame(Rect(x0 + 15, 6, icon, icon));
    title->setFrame(Rect(x0 + 20 + icon, 6, w / 2 - 35 - icon, icon));
    value->sizeToFit();
    const double vw = value->frame().size.width;
    value->setFrame(Rect(x0 + 15, 32, vw, 22));
    unit->setFrame(Rect(x0 + 20 + vw, 32, w / 2 - 35 - vw, 22));
  };
  half(0, restImageView, restLabel, restValueLabel, restHeartRateUnitLabel);
  half(w / 2, maxImageView, maxLabel, maxValueLabel, maxHeartRateUnitLabel);
  heartRateZoneLabel->setFrame(Rect(15, 8, w - 30, 28));
  heartRateZoneDescriptionLabel->setFrame(Rect(15, 36, w - 30, kHeaderHeight - 40));
  layoutTable();
}

void VXSettingsHeartRateZoneViewController::layoutTable() {
  auto table = tableView();
  if (!table || !view())
    return;
  const auto size = view()->bounds().size;
  const double y = kHeaderHeight + tableViewTopConstraint;
  table->setFrame(Rect(0, y, size.width, std::max(0.0, size.height - y)));
}

void VXSettingsHeartRateZoneViewController::setTableTop(double top, bool animated) {
  tableViewTopConstraint = top;
  if (!animated) {
    layoutTable();
    return;
  }
  std::weak_ptr<VXSettingsHeartRateZoneViewController> weak =
      sharedAs<VXSettingsHeartRateZoneViewController>();
  View::animateWithDuration(0.3, [weak] {
    if (auto self = weak.lock())
      self->layoutTable();
  });
}

void VXSettingsHeartRateZoneViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("settings_heart_rate_zones"));
  inlinePickerVisible = false;
  restMaxPickerVisible = false;
  inlinePickerIndexPath.reset();
  for (int zone = 0; zone < kZoneCount; ++zone) {
    static const char* const names[] = {"Red Line", "Anaerobic", "Aerobic", "Fat Burning", "Easy"};
    heartRateZones[zone] =
        VXSettingsLocalized(names[zone], std::string(names[zone]) + " (heart rate zone)");
  }
  auto table = tableView();
  table->registerClassForCellReuseIdentifier<VXHeartRatePickerCell>(
      VXHeartRatePickerCell::cellIdentifier());
  table->registerClassForCellReuseIdentifier<VXBpmPickerCell>(VXBpmPickerCell::cellIdentifier());
  table->registerClassForCellReuseIdentifier<platform::ui::TableViewCell>(kNormalCellIdentifier);
  loadHeartRateZonesForCurrentUser();

  // Set-up.
  std::weak_ptr<VXSettingsHeartRateZoneViewController> weak =
      sharedAs<VXSettingsHeartRateZoneViewController>();
  navigationItem()->setRightBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
      VXSettingsLocalized("Reset"), platform::ui::BarButtonItemStyle::Plain,
      [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->resetHeartRateZones();
      }));
  setTitle(VXSettingsLocalized("Heart Rate Zones"));
  resetHeartRateZoneInfo();
  const Color tint = zoneGreyDark();
  if (auto image = platform::graphics::Image::imageNamed("ic_values_heartrate_min"))
    restImageView->setImage(colorWith(*image, tint));
  if (auto image = platform::graphics::Image::imageNamed("ic_values_heartrate_max"))
    maxImageView->setImage(colorWith(*image, tint));

  // Style.
  styleTableView();
  table->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
  table->setScrollEnabled(false);
  table->setBounces(false);
  view()->setBackgroundColor(zoneSheet()->bgColorMain());
  heartRatesView->setBackgroundColor(zoneSheet()->bgColorMain());
  hairlineView->setBackgroundColor(zoneSheet()->tableCellSeparatorColor());
  heartRateZoneInfoView->setBackgroundColor(zoneSheet()->bgColorMain());

  // Texts.
  const std::string bpm = VXSettingsLocalized("bpm", "unit bpm (beats per minute)");
  restHeartRateUnitLabel->setText(bpm);
  maxHeartRateUnitLabel->setText(bpm);
  maxLabel->setText(zoneCapitalized(VXSettingsLocalized("max")));
  restLabel->setText(zoneCapitalized(VXSettingsLocalized("rest")));

  heartRatesView->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
      [weak](platform::ui::GestureRecognizer&) {
        if (auto self = weak.lock())
          self->toggleRestMaxHeartRatePicker();
      }));
  VXSettingsServeTable(*table, sharedAs<VXSettingsHeartRateZoneViewController>());
}

void VXSettingsHeartRateZoneViewController::viewWillDisappear(bool animated) {
  VXKestravonBaseViewController::viewWillDisappear(animated);
  if (!VXHeartRateZonesValid(&customHeartRateZones))
    return;
  auto user = zoneEditorUser();
  if (!user)
    return;
  user->setHeartRateZones(customHeartRateZones);
  user->setMaxHeartRate(customMaxHeartRate);
  user->setRestingHeartRate(customRestHeartRate);
  if (auto saved = user->save(); !saved)
    platform::logWarning("heart-rate zones not saved: " + saved.error().localizedDescription());
}

void VXSettingsHeartRateZoneViewController::back() {
  if (auto* navigation = navigationController())
    navigation->popViewControllerAnimated(true);
}

// --- working values

void VXSettingsHeartRateZoneViewController::loadHeartRateZonesForCurrentUser() {
  if (auto user = zoneEditorUser()) {
    customHeartRateZones = VXDisplayableHeartRateZones(*user);
    customMaxHeartRate = VXDisplayableMaxHeartRate(*user);
    customRestHeartRate = VXDisplayableRestingHeartRate(*user);
  } else {
    customHeartRateZones = {};
    customMaxHeartRate.reset();
    customRestHeartRate.reset();
  }
  updateOverViewValues();
  if (auto table = tableView())
    table->reloadData();
}

void VXSettingsHeartRateZoneViewController::resetHeartRateZones() {
  auto user = zoneEditorUser();
  if (user) {
    // Only the working values change; leaving with invalid borders keeps the stored ones.
    const platform::Date now(platform::Clock::current().now());
    const std::int32_t maximum =
        VXAgeBasedMaxHeartRate(user->genderIsMale(), VXUserAgeInYears(user->birthday(), now));
    customHeartRateZones =
        VXHeartRateZonesHelper::heartRateZonesForMaxHeartRate(maximum, kZoneDefaultRestingRate);
    customMaxHeartRate = maximum;
    customRestHeartRate = kZoneDefaultRestingRate;
  } else {
    customHeartRateZones = {};
  }
  updateOverViewValues();
  if (auto table = tableView())
    table->reloadData();
}

void VXSettingsHeartRateZoneViewController::recalculateZones() {
  customHeartRateZones = VXHeartRateZonesHelper::heartRateZonesForMaxHeartRate(
      customMaxHeartRate.value_or(0), customRestHeartRate.value_or(0));
  reloadZoneCells();
}

void VXSettingsHeartRateZoneViewController::updateOverViewValues() {
  maxValueLabel->setText(std::to_string(customMaxHeartRate.value_or(0)));
  restValueLabel->setText(std::to_string(customRestHeartRate.value_or(0)));
  if (view())
    view()->setNeedsLayout();
}

void VXSettingsHeartRateZoneViewController::reloadZoneCells() {
  auto table = tableView();
  if (!table)
    return;
  for (int zone = kZoneCount - 1; zone >= 0; --zone)
    table->reloadSections({sectionForHeartRateZone(zone)},
                          platform::ui::TableViewRowAnimation::None);
}

void VXSettingsHeartRateZoneViewController::removeActiveInlinePicker() {
  if (!inlinePickerVisible)
    return;
  if (auto table = tableView())
    table->scrollToRowAtIndexPath(IndexPath::forRow(0, 0),
                                  platform::ui::TableViewScrollPosition::Top, false);
  if (restMaxPickerVisible)
    restMaxPickerVisible = false;
  else
    inlinePickerIndexPath.reset();
  inlinePickerVisible = false;
}

void VXSettingsHeartRateZoneViewController::toggleRestMaxHeartRatePicker() {
  if (restMaxPickerVisible) {
    removeActiveInlinePicker();
    setTableTop(0, true);
  } else {
    if (inlinePickerVisible)
      removeActiveInlinePicker();
    inlinePickerVisible = true;
    restMaxPickerVisible = true;
    resetHeartRateZoneInfo();
    setTableTop(-restMaxOffset(), true);
  }
  if (auto table = tableView())
    table->reloadData();
}

void VXSettingsHeartRateZoneViewController::showHeartRateZoneInfo(int zone) {
  setTableTop(18, false);
  heartRateZoneLabel->setText(heartRateZones.count(zone) ? heartRateZones[zone] : std::string());
  heartRateZoneDescriptionLabel->setText(descriptionForHeartRateZone(zone));
  auto overview = heartRatesView;
  auto info = heartRateZoneInfoView;
  View::animateWithDuration(0.3, [overview, info] {
    overview->setAlpha(0);
    info->setAlpha(1);
  });
}

void VXSettingsHeartRateZoneViewController::resetHeartRateZoneInfo() {
  setTableTop(restMaxPickerVisible ? -restMaxOffset() : 0, false);
  auto overview = heartRatesView;
  auto info = heartRateZoneInfoView;
  View::animateWithDuration(0.3, [overview, info] {
    overview->setAlpha(1);
    info->setAlpha(0);
  });
}

// --- per zone

Color VXSettingsHeartRateZoneViewController::colorForHeartRateZone(int zone) {
  auto s = zoneSheet();
  const Color grey = s->colorGreyLight().value_or(Color::rgba(0.8, 0.8, 0.8));
  switch (zone) {
    case 0:
      return s->colorRed().value_or(grey);
    case 1:
      return s->colorOrange().value_or(grey);
    case 2:
      return s->colorGreenLight().value_or(grey);
    case 3:
      return s->colorGreen().value_or(grey);
    case 4:
      return s->colorBlueLight().value_or(grey);
    default:
      return grey;
  }
}

std::string VXSettingsHeartRateZoneViewController::descriptionForHeartRateZone(int zone) {
  static const char* const texts[] = {
      "Do not train in this zone, unless you're a serious athlete. Here you can develop speed, "
      "but be careful! You should only train in this zone for short intervals.",
      "Use this zone to increase anaerobic threshold (AT). Training here will delay the point at "
      "which your body cannot remove lactic acid from muscles.",
      "If you want to increase your cardio capacity and pace, this zone is for you! Here you will "
      "gain muscle strength and burn stored body fat.",
      "If your aim is endurance, use the fat burning zone. You'll improve the supply of energy to "
      "your muscles, strengthen your heart & burn stored body fat!",
      "If you are a beginner or have not exercised in a while, use the easy zone. This zone will "
      "increase your fitness levels and burn fat as well."};
  if (zone < 0 || zone >= kZoneCount)
    return {};
  return VXSettingsLocalized(texts[zone]);
}

std::int32_t VXSettingsHeartRateZoneViewController::bpmValueForHeartRateZone(int zone) const {
  const auto& z = customHeartRateZones;
  switch (zone) {
    case 0:
      return z.zone45;
    case 1:
      return z.zone34;
    case 2:
      return z.zone23;
    case 3:
      return z.zone12;
    case 4:
      return z.zoneBegin;
    default:
      return 0;
  }
}

std::string VXSettingsHeartRateZoneViewController::bpmStringForHeartRateZone(int zone) const {
  return VXSettingsFormat("%@  %@", {std::to_string(bpmValueForHeartRateZone(zone)),
                                     VXSettingsLocalized("bpm", "unit bpm (beats per minute)")});
}

void VXSettingsHeartRateZoneViewController::updateHeartRateValue(std::int32_t value, int zone) {
  auto& z = customHeartRateZones;
  switch (zone) {
    case 0:
      z.zone45 = value;
      break;
    case 1:
      z.zone34 = value;
      break;
    case 2:
      z.zone23 = value;
      break;
    case 3:
      z.zone12 = value;
      break;
    case 4:
      z.zoneBegin = value;
      break;
    default:
      break;
  }
}

std::array<std::int64_t, 2> VXSettingsHeartRateZoneViewController::minMaxValuesForHeartRateZone(
    int zone) const {
  const auto& z = customHeartRateZones;
  switch (zone) {
    case 0:
      return {std::int64_t{z.zone34} + 1, std::int64_t{customMaxHeartRate.value_or(0)}};
    case 1:
      return {std::int64_t{z.zone23} + 1, std::int64_t{z.zone45}};
    case 2:
      return {std::int64_t{z.zone12} + 1, std::int64_t{z.zone34}};
    case 3:
      return {std::int64_t{z.zoneBegin} + 1, std::int64_t{z.zone23}};
    case 4:
      return {24, std::int64_t{z.zone12}};
    default:
      return {0, 0};
  }
}

// --- section arithmetic

int VXSettingsHeartRateZoneViewController::zoneForSection(int section) const {
  const int r = restMaxPickerVisible ? 1 : 0;
  const bool below = inlinePickerIndexPath && inlinePickerIndexPath->section < section;
  return section - r - (below ? 1 : 0);
}

int VXSettingsHeartRateZoneViewController::sectionForHeartRateZone(int zone) const {
  const int r = restMaxPickerVisible ? 1 : 0;
  const bool below = inlinePickerIndexPath && inlinePickerIndexPath->section <= zone + r;
  return zone + r + (below ? 1 : 0);
}

bool VXSettingsHeartRateZoneViewController::isRestMaxPickerSection(int section) const {
  return restMaxPickerVisible && section == 0;
}

bool VXSettingsHeartRateZoneViewController::isRegularInlinePicker(int section) const {
  return inlinePickerIndexPath && inlinePickerIndexPath->section == section;
}

bool VXSettingsHeartRateZoneViewController::isLastSection(int section) const {
  return section == numberOfSections() - 1;
}

double VXSettingsHeartRateZoneViewController::restMaxOffset() {
  return std::floor(static_cast<float>((kHeaderHeight - kInlineHeight) * 0.5f));
}

// --- table

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsHeartRateZoneViewController::tableViewCellForRowAtIndexPath(TableView& table,
                                                                      const IndexPath& indexPath) {
  const int section = indexPath.section;
  const Color white = Color::whiteColor();
  std::weak_ptr<VXHeartRatePickerViewDelegate> delegate =
      std::static_pointer_cast<VXHeartRatePickerViewDelegate>(
          sharedAs<VXSettingsHeartRateZoneViewController>());
  if (isRestMaxPickerSection(section)) {
    auto cell =
        std::dynamic_pointer_cast<VXHeartRatePickerCell>(table.dequeueReusableCellWithIdentifier(
            VXHeartRatePickerCell::cellIdentifier(), indexPath));
    if (!cell)
      cell = std::make_shared<VXHeartRatePickerCell>();
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    auto picker = cell->typedPickerView();
    picker->pickerView()->setLeftLabelText(zoneUpper(VXSettingsLocalized("Rest")));
    picker->pickerView()->setRightLabelText(zoneUpper(VXSettingsLocalized("Max")));
    picker->pickerView()->setAccessibilityLabel(VXSettingsLocalized("Rest") + " / " +
                                                VXSettingsLocalized("Max"));
    picker->setDelegate(delegate);
    picker->setShouldShowNullValue(false);
    picker->setMinimumGapBetweenAvgAndMax(15);
    picker->setMinValue(25);
    picker->setMaxValue(230);
    picker->setCurrentMaxHeartRate(customMaxHeartRate.value_or(0));
    picker->setCurrentAvgHeartRate(customRestHeartRate.value_or(0));
    picker->selectCurrentValue();
    picker->setBackgroundColor(white);
    cell->setBackgroundColor(Color::rgba(0.859, 0.871, 0.882));
    cell->setClipsToBounds(true);
    return cell;
  }
  if (isRegularInlinePicker(section)) {
    auto cell = std::dynamic_pointer_cast<VXBpmPickerCell>(
        table.dequeueReusableCellWithIdentifier(VXBpmPickerCell::cellIdentifier(), indexPath));
    if (!cell)
      cell = std::make_shared<VXBpmPickerCell>();
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    // The wheel's outer rows stay inside the row.
    cell->setClipsToBounds(true);
    auto picker = cell->typedPickerView();
    const int zone = section - 1;
    const auto bounds = minMaxValuesForHeartRateZone(zone);
    actMinValue = bounds[0];
    actMaxValue = bounds[1];
    picker->setDelegate(delegate);
    picker->setBackgroundColor(white);
    picker->setStepSize(1);
    picker->setMinValue(static_cast<double>(actMinValue));
    picker->setMaxValue(static_cast<double>(std::max(actMinValue, actMaxValue)));
    picker->setCurrentValue(bpmValueForHeartRateZone(zone));
    if (auto wheels = picker->pickerView())
      wheels->setAccessibilityLabel(heartRateZones.count(zone) ? heartRateZones[zone] : "");
    return cell;
  }
  auto cell = table.dequeueReusableCellWithIdentifier(kNormalCellIdentifier, indexPath);
  if (!cell)
    cell = std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Default,
                                                         kNormalCellIdentifier);
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  // A reused cell may carry the top line of the first row.
  for (const auto& sub : cell->contentView()->subviews())
    if (sub->tag() == 1)
      sub->removeFromSuperview();
  auto label = cell->textLabel();
  if (isLastSection(section)) {
    label->setText(VXSettingsLocalized("Click on each zone to see the description."));
    setStyleSheetFont(*label, zoneSheet()->fontSubline());
    label->setNumberOfLines(0);
    cell->setBackgroundColor(Color::clearColor());
    auto frame = label->frame();
    label->setFrame(Rect(10, 25, frame.size.width, frame.size.height));
    return cell;
  }
  const int zone = zoneForSection(section);
  label->setText(heartRateZones.count(zone) ? heartRateZones[zone] : std::string());
  if (auto h2 = zoneSheet()->fontH2())
    label->setFont(h2->font());
  // The lighter zones (yellow, greens, light blue) take dark text.
  label->setTextColor(VXStyleTextColorOn(colorForHeartRateZone(zone)));
  label->setNumberOfLines(1);
  cell->setBackgroundColor(colorForHeartRateZone(zone));
  if (section == 0) {
    auto line = std::make_shared<View>(Rect(0, 0, table.bounds().size.width, 1));
    line->setTag(1);
    line->setBackgroundColor(white);
    cell->contentView()->addSubview(line);
  }
  return cell;
}

std::optional<double> VXSettingsHeartRateZoneViewController::tableViewHeightForRowAtIndexPath(
    TableView&,
    const IndexPath& indexPath) {
  const int section = indexPath.section;
  if (isRestMaxPickerSection(section))
    return 170 + restMaxOffset();
  if (isRegularInlinePicker(section))
    return 170.0;
  if (isLastSection(section))
    return 80.0;
  return 50.0;
}

std::optional<double> VXSettingsHeartRateZoneViewController::tableViewHeightForFooterInSection(
    TableView&,
    int section) {
  if (isRestMaxPickerSection(section) || isRegularInlinePicker(section) || isLastSection(section))
    return 0.0;
  return 1.0;
}

std::shared_ptr<View> VXSettingsHeartRateZoneViewController::tableViewViewForFooterInSection(
    TableView&,
    int section) {
  if (isRestMaxPickerSection(section) || isRegularInlinePicker(section) || isLastSection(section))
    return nullptr;
  return footerViewForHeartRateZone(zoneForSection(section));
}

std::shared_ptr<View> VXSettingsHeartRateZoneViewController::footerViewForHeartRateZone(int zone) {
  const double w = view()->bounds().size.width;
  auto footer = std::make_shared<View>(Rect(0, 0, w, 1));
  footer->setBackgroundColor(Color::whiteColor());
  footer->setClipsToBounds(false);
  auto badge = std::make_shared<Label>();
  badge->setBackgroundColor(Color::rgba(0.976, 0.98, 0.984));
  badge->layer()->setCornerRadius(4);
  badge->setClipsToBounds(true);
  badge->setTextAlignment(platform::ui::TextAlignment::Center);
  if (auto font = zoneSheet()->fontSubline())
    badge->setFont(font->font());
  badge->setTextColor(zoneGreyDark());
  badge->setText(bpmStringForHeartRateZone(zone));
  // 60 points wide unless a longer unit (German "S/min") needs more.
  const double width = std::max(60.0, std::ceil(badge->sizeThatFits({1e6, 25}).width) + 12);
  badge->setFrame(Rect(w - 10 - width, 0.5 - 12.5, width, 25));
  footer->addSubview(badge);
  return footer;
}

void VXSettingsHeartRateZoneViewController::tableViewDidSelectRowAtIndexPath(
    TableView& table,
    const IndexPath& indexPath) {
  const int s = indexPath.section;
  if (isRestMaxPickerSection(s) || isRegularInlinePicker(s) || isLastSection(s))
    return;
  const bool pickerAbove = inlinePickerIndexPath && inlinePickerIndexPath->section < s;
  const int c = pickerAbove ? 1 : (restMaxPickerVisible ? 1 : 0);
  const std::optional<int> closedPicker =
      inlinePickerIndexPath ? std::optional<int>(inlinePickerIndexPath->section) : std::nullopt;
  if (restMaxPickerVisible) {
    toggleRestMaxHeartRatePicker();
  } else if (inlinePickerVisible) {
    removeActiveInlinePicker();
    table.reloadData();
  }
  if (closedPicker && *closedPicker - 1 == s) {
    // A second tap on a zone closes its picker.
    resetHeartRateZoneInfo();
    table.deselectRowAtIndexPath(indexPath, true);
    return;
  }
  const int zone = s - c;
  showHeartRateZoneInfo(zone);
  const auto bounds = minMaxValuesForHeartRateZone(zone);
  if (bounds[1] - bounds[0] >= 1) {
    // Borders that leave no value between their neighbours get no picker.
    inlinePickerVisible = true;
    inlinePickerIndexPath = IndexPath::forRow(0, s + 1 - c);
    table.reloadData();
    const int zoneSection = s - c;
    const int sections = numberOfSections();
    const double screenHeight = view()->window() ? view()->window()->bounds().size.height : 568;
    const bool nearEnd =
        screenHeight >= 568 ? zoneSection >= sections - 3 : zoneSection >= sections - 4;
    if (nearEnd) {
      table.setScrollEnabled(true);
      table.scrollToRowAtIndexPath(*inlinePickerIndexPath,
                                   platform::ui::TableViewScrollPosition::Middle, true);
      table.setScrollEnabled(false);
    }
  } else {
    table.reloadData();
  }
  table.deselectRowAtIndexPath(indexPath, true);
}

void VXSettingsHeartRateZoneViewController::pickerViewDidChangeCurrentValue(VXBasePickerView&,
                                                                            double value,
                                                                            int component) {
  const auto bpm = static_cast<std::int32_t>(value);
  if (restMaxPickerVisible) {
    if (component == 0)
      customRestHeartRate = bpm;
    else
      customMaxHeartRate = bpm;
    updateOverViewValues();
    recalculateZones();
    return;
  }
  if (!inlinePickerIndexPath)
    return;
  const int zone = inlinePickerIndexPath->section - 1;
  const auto bounds = minMaxValuesForHeartRateZone(zone);
  // Only values strictly between the neighbours keep the borders ascending.
  if (bpm < bounds[0] || bpm >= bounds[1])
    return;
  updateHeartRateValue(bpm, zone);
  if (auto table = tableView())
    table->reloadSections({inlinePickerIndexPath->section - 1},
                          platform::ui::TableViewRowAnimation::None);
}
