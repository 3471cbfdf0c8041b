/*
 * Turns a session's annotation and live-tracking counts into row models, and finds those rows
 * again in the list's data source. Callers load the rows, set the data source and then add
 * sections; without a data source, adding and lookups quietly do nothing. Sections are addressed
 * by identifier because their list positions shift when the picker's section is inserted or
 * removed. That section's presence in the data source is the only record of the picker being open.
 */
#include "src/screens/sessiondetail/vx_annotation_rows.h"

#include <array>
#include <string>

#include "platform/foundation/locale.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_reuseable_collection_view_data_source.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"

// GCC 12 reports moves of Value's variant as possibly uninitialized (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using platform::Value;
using platform::ui::IndexPath;

namespace {

// Fractions are cut off, not rounded: 12.9 gives "12". Anything that is not a number gives "-", so
// a missing count differs from a real 0.
std::string annotationRowCount(const Value& v) {
  if (!v.isNumber())
    return "-";
  return std::to_string(static_cast<long long>(v.doubleValue()));
}

// The code order here is the option order. load() passes the icon helper's index along with these
// pairs, so that index has to count in the same order: code 5 is at index 1 of the feelings but at
// index 4 of the surfaces.
std::vector<std::array<std::string, 2>> annotationOptionPairs(bool feeling) {
  static constexpr std::int64_t kFeelings[] = {1, 5, 2, 3, 4};
  static constexpr std::int64_t kSurfaces[] = {1, 4, 2, 3, 5};
  std::vector<std::array<std::string, 2>> pairs;
  for (std::int64_t code : feeling ? kFeelings : kSurfaces) {
    if (feeling)
      pairs.push_back({VXAdditionalInfoIconHelper::feelingImageNameForFeeling(code, false),
                       VXAdditionalInfoIconHelper::feelingImageNameForFeeling(code, true)});
    else
      pairs.push_back({VXAdditionalInfoIconHelper::surfaceImageNameForSurface(code, false),
                       VXAdditionalInfoIconHelper::surfaceImageNameForSurface(code, true)});
  }
  return pairs;
}

}  // namespace

VXAnnotationRows::VXAnnotationRows() = default;
VXAnnotationRows::~VXAnnotationRows() = default;

// Makes new row objects on every call. Rows are matched by pointer, so sections filled before a
// reload still hold the old objects, and positionOf() will not find the new ones until they are
// added again.
void VXAnnotationRows::load(VXDatabaseSession* session) {
  // Kept as a member so that showTemperature() formats a picked value just as the loaded one. The
  // unit is read here, so a changed setting takes effect at the next load().
  temperatureFormatter_ = std::make_shared<VXTemperatureFormatter>(
      1, VXSettings::settings()->get(settings::isCelsius), platform::Locale::current(), true);
  auto info = session ? session->additionInfo() : nullptr;
  const std::int64_t weatherCode = info ? info->weather() : 0;
  const Value degrees = info ? info->temperature() : Value();
  weather = VXSessionDetailData::initWithValueImageName(
      VXAdditionalInfoIconHelper::weatherImageNameForWeather(weatherCode, true));
  temperature = VXSessionDetailData::initWithValueString(
      temperatureFormatter_->stringForObjectValue(degrees).value_or("-"));
  const Value kph = info ? info->windSpeedInKph() : Value();
  std::string windText = "-";
  if (kph.isNumber()) {
    VXSpeedFormatter speed(1, VXSettings::settings()->get(settings::isMetric),
                           platform::Locale::current(), true);
    // The speed formatter is given metres per second, so km/h is divided by 3.6: a stored 36 is
    // passed on as 10.
    windText = speed.stringForObjectValue(Value(kph.doubleValue() / 3.6)).value_or("-");
  }
  wind = VXSessionDetailData::initWithValueString(windText, "ic_wind");
  // The number check comes before the sign is added, so a missing humidity reads "-" and not "-%";
  // 64.7 reads "64%".
  const Value percent = info ? info->humidityInPercent() : Value();
  humidity = VXSessionDetailData::initWithValueString(
      percent.isNumber() ? annotationRowCount(percent) + "%" : std::string("-"), "ic_humidity");
  feeling = VXSessionDetailData::initWithOptionImageNames(
      annotationOptionPairs(true),
      static_cast<long>(
          VXAdditionalInfoIconHelper::feelingIndexForFeeling(info ? info->feeling() : 0)));
  surface = VXSessionDetailData::initWithOptionImageNames(
      annotationOptionPairs(false),
      static_cast<long>(
          VXAdditionalInfoIconHelper::surfaceIndexForSurface(info ? info->surface() : 0)));
  note = VXSessionDetailData::initWithValueString(info ? info->note() : std::string());
  // The counts come from live tracking, not from the annotation, so these two tiles can hold
  // numbers while the others show "-", and the reverse.
  auto live = session ? session->liveTrackingInfo() : nullptr;
  cheers = VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
      sessionDetailLocalized("Cheers", "cheers tile"),
      annotationRowCount(live ? live->numberOfCheers() : Value()), "ic_cheers");
  friends = VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
      sessionDetailLocalized("Friends", "friends tile"),
      annotationRowCount(live ? live->numberOfFriends() : Value()), "ic_user_male");
}

void VXAnnotationRows::setDataSource(std::shared_ptr<VXReuseableCollectionViewDataSource> source) {
  dataSource_ = std::move(source);
}

// Dropping an absent row moves the later ones up: {weather, nullptr, wind} puts wind at index 1.
// Callers therefore can't rely on the index in the vector they passed and should ask positionOf().
void VXAnnotationRows::addSection(std::int64_t identifier,
                                  std::vector<std::shared_ptr<VXSessionDetailData>> rows) {
  if (!dataSource_)
    return;
  auto items = std::make_shared<VXReuseableCollectionViewDataSource::Items>();
  for (auto& row : rows)
    if (row)
      items->push_back(Value(std::move(row)));
  dataSource_->addSection(items, identifier, false, {});
}

// A missing item becomes an empty Value, so that a bad index and an item of another type both end
// as nullptr.
std::shared_ptr<VXSessionDetailData> VXAnnotationRows::rowAt(std::int64_t identifier,
                                                             std::int32_t index) const {
  if (!dataSource_)
    return nullptr;
  return dataSource_->itemForSectionIdentifier(identifier, index)
      .value_or(Value())
      .asObjectOf<VXSessionDetailData>();
}

// The section number in a path holds only for the list's current state, so it is turned into an
// identifier first.
std::shared_ptr<VXSessionDetailData> VXAnnotationRows::rowAt(const IndexPath& path) const {
  auto identifier =
      dataSource_ ? dataSource_->identifierForIndexPathSection(path.section) : std::nullopt;
  return identifier ? rowAt(*identifier, path.item()) : nullptr;
}

// Compares pointers, not contents: two rows with equal text stay distinct, and a copy of a row is
// not found.
std::optional<std::int32_t> VXAnnotationRows::positionOf(
    std::int64_t identifier,
    const std::shared_ptr<VXSessionDetailData>& row) const {
  auto items = dataSource_ ? dataSource_->sectionForIdentifier(identifier) : nullptr;
  if (!items || !row)
    return std::nullopt;
  for (std::size_t i = 0; i < items->size(); ++i)
    if ((*items)[i].asObjectOf<VXSessionDetailData>() == row)
      return static_cast<std::int32_t>(i);
  return std::nullopt;
}

// The section's position is looked up on each call, because opening the picker pushes the sections
// after it down by one. A path kept from before that would point at the wrong section.
std::optional<IndexPath> VXAnnotationRows::indexPathOf(
    std::int64_t identifier,
    const std::shared_ptr<VXSessionDetailData>& row) const {
  auto section = dataSource_ ? dataSource_->indexPathSectionForIdentifer(identifier) : std::nullopt;
  auto item = positionOf(identifier, row);
  if (!section || !item)
    return std::nullopt;
  return IndexPath::forItem(*item, static_cast<int>(*section));
}

// Call this while the picker is closed: an open section keeps its old identifier, and pickerOpen()
// and closePicker() would then look for the new one.
void VXAnnotationRows::setPickerSection(std::int64_t identifier, std::int32_t index) {
  pickerSection_ = identifier;
  pickerIndex_ = index;
}

bool VXAnnotationRows::pickerOpen() const {
  return dataSource_ && dataSource_->sectionForIdentifier(pickerSection_);
}

// Where the picker is already open this returns without running `opened`, unlike closePicker(),
// which runs its callback in that case too.
void VXAnnotationRows::openPicker(std::function<void(std::size_t section)> opened) {
  if (!dataSource_ || pickerOpen())
    return;
  // The completion may run after this object is gone, so it captures the source weakly and a copy
  // of the identifier, but not `this`.
  std::weak_ptr<VXReuseableCollectionViewDataSource> weak = dataSource_;
  const std::int64_t picker = pickerSection_;
  // The section needs one item to have a cell. An empty dictionary serves, and as it is no
  // VXSessionDetailData, rowAt() answers nullptr for it.
  dataSource_->insertSection(
      std::make_shared<VXReuseableCollectionViewDataSource::Items>(
          VXReuseableCollectionViewDataSource::Items{Value::dictionary({})}),
      picker, pickerIndex_, true, [weak, picker, opened = std::move(opened)](bool) {
        // Looks the section up again instead of using pickerIndex_, since the list may have
        // changed during the animation. If the section is gone by then, `opened` is not run.
        auto source = weak.lock();
        auto section = source ? source->indexPathSectionForIdentifer(picker) : std::nullopt;
        if (section && opened)
          opened(*section);
      });
}

// `closed` is copied into the completion, not moved, because it is still needed below if the
// removal does not start.
void VXAnnotationRows::closePicker(std::function<void()> closed) {
  const bool started =
      pickerOpen() && dataSource_->removeSectionWithIdentifer(pickerSection_, true, [closed](bool) {
        if (closed)
          closed();
      });
  // Covers both a closed picker and a removal that the data source refused. `closed` then runs
  // before this method returns, so callers must be ready for either timing.
  if (!started && closed)
    closed();
}

// Changes the row model only; the cell on screen is not refreshed here.
void VXAnnotationRows::showWeather(std::int64_t code) {
  if (weather)
    weather->valueImageName = VXAdditionalInfoIconHelper::weatherImageNameForWeather(code, true);
}

// Needs load() to have run, as that makes both the row and the formatter; before that it does
// nothing.
void VXAnnotationRows::showTemperature(double degrees) {
  if (temperature && temperatureFormatter_)
    temperature->valueString =
        temperatureFormatter_->stringForObjectValue(Value(degrees)).value_or("-");
}
