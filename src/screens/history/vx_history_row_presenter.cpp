/*
 * Turns session records into the texts and images of history cells. A session is first reduced to
 * a row model, cached by object id, and the cell's labels, sport image and icons are then filled
 * from that model. Images go through a second cache, shared by strip icons and sport images, that
 * clearing the row models leaves alone. The measurement formatters depend on the unit setting and
 * are replaced as a group, while the date formatters are made once. Cells already on screen keep
 * their old texts until they are configured again.
 */
#include "src/screens/history/vx_history_row_presenter.h"

#include <cmath>

#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/history/cells/vx_history_cells.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_history_list_model.h"
#include "src/screens/history/vx_history_parts.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::Value;
using platform::graphics::Color;

// The formatters that depend on units come from updateFormatters, so construction and a later unit
// change build them the same way. The day and the time of day have separate formatters because a
// row of today shows the day alone.
VXHistoryRowPresenter::VXHistoryRowPresenter() {
  updateFormatters();
  sessionDateFormatter_ =
      std::make_shared<VXRelativeDateFormatter>(platform::DateFormatter::Style::Medium);
  sessionTimeFormatter_ = std::make_shared<platform::DateFormatter>();
  sessionTimeFormatter_->setDateStyle(platform::DateFormatter::Style::None);
  sessionTimeFormatter_->setTimeStyle(platform::DateFormatter::Style::Short);
}

VXHistoryRowPresenter::~VXHistoryRowPresenter() = default;

// Replaces the formatters instead of changing them; the next configureCell or relativeDateText
// call uses whatever is held then. The setting is read only here, so a unit change shows in rows
// only after this call and a new configureCell.
void VXHistoryRowPresenter::updateFormatters() {
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  distanceFormatter_ = std::make_shared<VXDistanceFormatter>(2, metric, false);
  distanceFormatter_->setShowInLargeUnitOnly(true);
  caloriesFormatter_ = std::make_shared<VXCaloriesFormatter>(1, metric);
  durationFormatter_ = std::make_shared<VXDurationFormatter>(1, metric);
}

std::string VXHistoryRowPresenter::relativeDateText(const platform::Date& date) const {
  return sessionDateFormatter_->stringForObjectValue(date);
}

std::shared_ptr<VXHistoryCellDataModel> VXHistoryRowPresenter::rowModelFor(
    const std::shared_ptr<VXDatabaseSession>& session) {
  // The key is the record's identifier, not the pointer, so two session objects for one record
  // share a model. Later changes to the session do not reach a model already stored here;
  // clearRowModels has to run first.
  const std::string id = session->objectId();
  auto it = rowModels_.find(id);
  if (it != rowModels_.end())
    return it->second;
  auto model = VXHistoryCellDataModel::initWithDatabaseSession(session);
  rowModels_[id] = model;
  return model;
}

std::shared_ptr<const platform::graphics::Image> VXHistoryRowPresenter::cachedIcon(
    const std::string& name) {
  auto it = images_.find(name);
  if (it != images_.end())
    return it->second;
  std::shared_ptr<const platform::graphics::Image> image;
  auto sheet = VXStyleSheet::globalStyleSheet();
  // Weather icons keep their own colours and are scaled to 15 by 15. Other names are tinted with
  // the sheet's grey, or a plain grey without a sheet, and scaled to 14 by 14.
  if (name.rfind("ic_weather_", 0) == 0) {
    if (auto icon = platform::graphics::Image::imageNamed(name))
      image = resizedImageWithSize(*icon, {15, 15});
  } else if (auto icon =
                 imageNamed(name, historySheetColor(sheet ? sheet->colorGrey() : std::nullopt,
                                                    Color::grayColor()))) {
    image = resizedImageWithSize(*icon, {14, 14});
  }
  // A null image is stored as well, so a name without a picture is looked up only once.
  images_[name] = image;
  return image;
}

std::shared_ptr<const platform::graphics::Image> VXHistoryRowPresenter::sportImage(
    std::int64_t sportType) {
  // The prefix keeps sport keys apart from the icon names in the same map; sport type 5 is stored
  // as "sportType:5".
  const std::string key = "sportType:" + std::to_string(sportType);
  auto it = images_.find(key);
  if (it != images_.end())
    return it->second;
  std::shared_ptr<const platform::graphics::Image> image;
  if (auto name = VXSportTypesHelper::imageNameForSportType(sportType)) {
    // The lookup below takes a name without its extension, so "run.png" becomes "run"; a name
    // without ".png" passes unchanged.
    std::string base = *name;
    if (auto dot = base.rfind(".png"); dot != std::string::npos)
      base.erase(dot);
    auto sheet = VXStyleSheet::globalStyleSheet();
    image = imageNamed(
        base, historySheetColor(sheet ? sheet->tintColor() : std::nullopt, Color::blueColor()));
  }
  images_[key] = image;
  return image;
}

void VXHistoryRowPresenter::configureCell(VXHistoryTableViewCell& cell,
                                          const std::shared_ptr<VXDatabaseSession>& session) {
  // A null session leaves the cell exactly as it was.
  if (auto model = session ? rowModelFor(session) : nullptr)
    configureCell(cell, *model);
}

void VXHistoryRowPresenter::configureCell(VXHistoryTableViewCell& cell,
                                          const VXHistoryCellDataModel& model) {
  // The model counts milliseconds and Date takes seconds, so 1500 becomes 1.5. Dividing by a
  // double keeps the fraction.
  const platform::Date end(static_cast<double>(model.endUnixTimestamp) / 1000.0);
  const platform::Date start(static_cast<double>(model.startUnixTimestamp) / 1000.0);
  if (auto label = cell.dateLabel.lock()) {
    // The end decides whether the row counts as today's: a session begun before midnight and
    // finished after it shows today's name. Other rows show the day and time of the start.
    if (VXHistoryListModel::calendar().isDateInToday(end))
      label->setText(historyFormat("%@", {sessionDateFormatter_->stringForObjectValue(end)}));
    else
      label->setText(historyFormat("%@, %@", {sessionDateFormatter_->stringForObjectValue(start),
                                              sessionTimeFormatter_->stringFromDate(start)}));
  }
  if (auto label = cell.durationValueLabel.lock())
    label->setText(durationFormatter_
                       ->stringForObjectValue(Value(static_cast<long long>(model.duration / 1000)))
                       .value_or(""));
  auto value = cell.distanceValueLabel.lock();
  auto description = cell.distanceDescriptionLabel.lock();
  // Both branches write the value and its caption, so a reused cell cannot keep a distance caption
  // beside a calorie number.
  if (VXSportTypesHelper::isDistanceIrrelevantSportType(model.sportType)) {
    if (value)
      value->setText(
          caloriesFormatter_->stringForObjectValue(Value(static_cast<long long>(model.calories)))
              .value_or(""));
    if (description)
      description->setText(historyLocalized("Calories"));
  } else {
    // A NaN or infinite distance is shown as zero, and the unit in the caption is asked for that
    // same number.
    const double distance = std::isfinite(model.distance) ? model.distance : 0.0;
    if (value)
      value->setText(distanceFormatter_->stringForObjectValue(Value(distance)).value_or(""));
    if (description)
      description->setText(historyFormat(
          "%@ (%@)",
          {historyLocalized("Distance"), distanceFormatter_->unit(Value(distance)).value_or("")}));
  }
  if (auto image = cell.sportTypeImageView.lock())
    image->setImage(sportImage(model.sportType));
  std::vector<std::shared_ptr<const platform::graphics::Image>> icons;
  for (const auto& name : VXHistoryRowIconNames(model))
    if (auto icon = cachedIcon(name))
      icons.push_back(icon);
  // Set even when the list is empty, which clears the icons a reused cell had before. Names
  // without an image were left out above, and the others keep their order.
  cell.setIconsViewDataSource(std::move(icons));
}
