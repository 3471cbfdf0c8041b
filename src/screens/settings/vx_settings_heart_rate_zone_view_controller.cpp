#include "src/screens/settings/vx_settings_heart_rate_zone_view_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/graphics/text.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/uikit/pickers/vx_picker_cells.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/vx_user_module.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::Label;
using platform::ui::TableView;
using platform::ui::View;

namespace {

std::shared_ptr<VXStyleSheet> zoneSheet() {
  return VXStyleSheet::globalStyleSheet();
}

std::shared_ptr<VXDatabaseUser> zoneEditorUser() {
  auto module = VXUserModule::sharedModule();
  return module ? module->currentUser() : nullptr;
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
  header = std::make_unique<VXHeartRateZoneHeader>();
  header->addTo(*root);
  const double top = VXHeartRateZoneHeader::kHeight;
  auto table = std::make_shared<TableView>(Rect(0, top, 320, 568 - top),
                                           platform::ui::TableViewStyle::Plain);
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
  header->layout(view()->bounds().size.width);
  layoutTable();
}

void VXSettingsHeartRateZoneViewController::layoutTable() {
  auto table = tableView();
  if (!table || !view())
    return;
  const auto size = view()->bounds().size;
  const double y = VXHeartRateZoneHeader::kHeight + tableViewTopConstraint;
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
  sections.closePicker();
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
  // Style.
  styleTableView();
  table->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
  table->setScrollEnabled(false);
  table->setBounces(false);
  view()->setBackgroundColor(zoneSheet()->bgColorMain());
  header->style([weak] {
    if (auto self = weak.lock())
      self->toggleRestMaxHeartRatePicker();
  });

  VXSettingsServeTable(*table, sharedAs<VXSettingsHeartRateZoneViewController>());
}

void VXSettingsHeartRateZoneViewController::viewWillDisappear(bool animated) {
  VXKestravonBaseViewController::viewWillDisappear(animated);
  if (auto user = zoneEditorUser())
    zoneModel.store(*user);
}

void VXSettingsHeartRateZoneViewController::back() {
  if (auto* navigation = navigationController())
    navigation->popViewControllerAnimated(true);
}

// --- working values

void VXSettingsHeartRateZoneViewController::loadHeartRateZonesForCurrentUser() {
  zoneModel.load(zoneEditorUser().get());
  updateOverViewValues();
  if (auto table = tableView())
    table->reloadData();
}

void VXSettingsHeartRateZoneViewController::resetHeartRateZones() {
  // Only the working values change; leaving with invalid borders keeps the stored ones.
  zoneModel.reset(zoneEditorUser().get(), platform::Date(platform::Clock::current().now()));
  updateOverViewValues();
  if (auto table = tableView())
    table->reloadData();
}

void VXSettingsHeartRateZoneViewController::updateOverViewValues() {
  header->setRates(zoneModel.restHeartRate().value_or(0), zoneModel.maxHeartRate().value_or(0));
  if (view())
    view()->setNeedsLayout();
}

void VXSettingsHeartRateZoneViewController::reloadZoneCells() {
  auto table = tableView();
  if (!table)
    return;
  for (int zone = VXHeartRateZoneModel::kZoneCount - 1; zone >= 0; --zone)
    table->reloadSections({sections.sectionForZone(zone)},
                          platform::ui::TableViewRowAnimation::None);
}

void VXSettingsHeartRateZoneViewController::removeActiveInlinePicker() {
  if (!sections.pickerOpen())
    return;
  if (auto table = tableView())
    table->scrollToRowAtIndexPath(IndexPath::forRow(0, 0),
                                  platform::ui::TableViewScrollPosition::Top, false);
  sections.closePicker();
}

void VXSettingsHeartRateZoneViewController::toggleRestMaxHeartRatePicker() {
  if (sections.restMaxPickerOpen()) {
    removeActiveInlinePicker();
    setTableTop(0, true);
  } else {
    removeActiveInlinePicker();
    sections.openRestMaxPicker();
    resetHeartRateZoneInfo();
    setTableTop(-VXHeartRateZoneHeader::restMaxOffset(), true);
  }
  if (auto table = tableView())
    table->reloadData();
}

void VXSettingsHeartRateZoneViewController::showHeartRateZoneInfo(int zone) {
  setTableTop(18, false);
  header->showZone(VXHeartRateZoneModel::zoneName(zone),
                   VXHeartRateZoneModel::zoneDescription(zone));
}

void VXSettingsHeartRateZoneViewController::resetHeartRateZoneInfo() {
  setTableTop(sections.restMaxPickerOpen() ? -VXHeartRateZoneHeader::restMaxOffset() : 0, false);
  header->showRates();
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

// --- table

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsHeartRateZoneViewController::tableViewCellForRowAtIndexPath(TableView& table,
                                                                      const IndexPath& indexPath) {
  const int section = indexPath.section;
  const Color white = Color::whiteColor();
  std::weak_ptr<VXHeartRatePickerViewDelegate> delegate =
      std::static_pointer_cast<VXHeartRatePickerViewDelegate>(
          sharedAs<VXSettingsHeartRateZoneViewController>());
  if (sections.isRestMaxPicker(section)) {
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
    picker->setCurrentMaxHeartRate(zoneModel.maxHeartRate().value_or(0));
    picker->setCurrentAvgHeartRate(zoneModel.restHeartRate().value_or(0));
    picker->selectCurrentValue();
    picker->setBackgroundColor(white);
    cell->setBackgroundColor(Color::rgba(0.859, 0.871, 0.882));
    cell->setClipsToBounds(true);
    return cell;
  }
  if (sections.isBorderPicker(section)) {
    auto cell = std::dynamic_pointer_cast<VXBpmPickerCell>(
        table.dequeueReusableCellWithIdentifier(VXBpmPickerCell::cellIdentifier(), indexPath));
    if (!cell)
      cell = std::make_shared<VXBpmPickerCell>();
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    // The wheel's outer rows stay inside the row.
    cell->setClipsToBounds(true);
    auto picker = cell->typedPickerView();
    const int zone = section - 1;
    const auto bounds = zoneModel.borderRange(zone);
    actMinValue = bounds[0];
    actMaxValue = bounds[1];
    picker->setDelegate(delegate);
    picker->setBackgroundColor(white);
    picker->setStepSize(1);
    picker->setMinValue(static_cast<double>(actMinValue));
    picker->setMaxValue(static_cast<double>(std::max(actMinValue, actMaxValue)));
    picker->setCurrentValue(zoneModel.border(zone));
    if (auto wheels = picker->pickerView())
      wheels->setAccessibilityLabel(VXHeartRateZoneModel::zoneName(zone));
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
  if (sections.isHint(section)) {
    label->setText(VXSettingsLocalized("Click on each zone to see the description."));
    setStyleSheetFont(*label, zoneSheet()->fontSubline());
    label->setNumberOfLines(0);
    cell->setBackgroundColor(Color::clearColor());
    auto frame = label->frame();
    label->setFrame(Rect(10, 25, frame.size.width, frame.size.height));
    return cell;
  }
  const int zone = sections.zoneForSection(section);
  label->setText(VXHeartRateZoneModel::zoneName(zone));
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
  if (sections.isRestMaxPicker(section))
    return 170 + VXHeartRateZoneHeader::restMaxOffset();
  if (sections.isBorderPicker(section))
    return 170.0;
  if (sections.isHint(section))
    return 80.0;
  return 50.0;
}

std::optional<double> VXSettingsHeartRateZoneViewController::tableViewHeightForFooterInSection(
    TableView&,
    int section) {
  return sections.isZone(section) ? 1.0 : 0.0;
}

std::shared_ptr<View> VXSettingsHeartRateZoneViewController::tableViewViewForFooterInSection(
    TableView&,
    int section) {
  if (!sections.isZone(section))
    return nullptr;
  return footerViewForHeartRateZone(sections.zoneForSection(section));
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
  badge->setTextColor(VXHeartRateZoneHeader::textColor());
  badge->setText(zoneModel.borderText(zone));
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
  if (!sections.isZone(s))
    return;
  const int zone = sections.zoneForSection(s);
  const std::optional<int> closedPicker = sections.borderPickerSection();
  if (sections.restMaxPickerOpen()) {
    toggleRestMaxHeartRatePicker();
  } else if (sections.pickerOpen()) {
    removeActiveInlinePicker();
    table.reloadData();
  }
  if (closedPicker && *closedPicker - 1 == s) {
    // A second tap on a zone closes its picker.
    resetHeartRateZoneInfo();
    table.deselectRowAtIndexPath(indexPath, true);
    return;
  }
  showHeartRateZoneInfo(zone);
  if (zoneModel.borderMovable(zone)) {
    // Borders that leave no value between their neighbours get no picker.
    sections.openBorderPicker(zone + 1);
    table.reloadData();
    const int count = sections.count();
    const double screenHeight = view()->window() ? view()->window()->bounds().size.height : 568;
    const bool nearEnd = screenHeight >= 568 ? zone >= count - 3 : zone >= count - 4;
    if (nearEnd) {
      table.setScrollEnabled(true);
      table.scrollToRowAtIndexPath(*sections.borderPickerIndexPath(),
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
  if (sections.restMaxPickerOpen()) {
    if (component == 0)
      zoneModel.setRestHeartRate(bpm);
    else
      zoneModel.setMaxHeartRate(bpm);
    updateOverViewValues();
    reloadZoneCells();
    return;
  }
  const auto pickerSection = sections.borderPickerSection();
  if (!pickerSection || !zoneModel.setBorder(*pickerSection - 1, bpm))
    return;
  if (auto table = tableView())
    table->reloadSections({*pickerSection - 1}, platform::ui::TableViewRowAnimation::None);
}
