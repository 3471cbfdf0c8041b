/*
 * Turns a session into rows of text and lays them out in a collection view. buildSections formats
 * the values once and files them under section identifiers; configureOwnCell and ownItemSize then
 * answer for a section by the same identifiers, so a new section needs a branch in both. The
 * annotation rows and the note come from rows_, which is shared with the base class, and are
 * compared by pointer. The page is reached through the factory registered at the end, which hands
 * it the session before anyone can load its view.
 */
#include "src/screens/sessiondetail/vx_session_detail_manual_view_controller.h"

// The page of a session entered by hand: its values and details over the annotation rows.

#include <cmath>

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/locale.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_section_boxes.h"
#include "src/screens/sessiondetail/vx_session_annotation_page_parts.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"

// GCC 12 reports moves of Value's variant as possibly uninitialized (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using platform::Value;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::IndexPath;
using ManualPage = VXSessionDetailManualViewController;

// The page of a session entered by hand -------------------------------------------------------

ManualPage::VXSessionDetailManualViewController()
    : VXSessionAnnotationPage(
          Sections{kAnnotationSection, kPickerSection, 2, kAnnotationSection, kNoteSection}) {}

// The builder is registered once under this page's own name, and later pages reuse it. The
// collection view outlet has to exist, since it is used without a test, whereas layout_ becomes
// null if the layout is of another class.
void ManualPage::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildAnnotationPage);
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
  collectionView_ = contents->outlet<CollectionView>("collectionView");
  layout_ = std::dynamic_pointer_cast<VXBackgroundBoxCollectionViewFlowLayout>(
      collectionView_->collectionViewLayout());
}

// Without a session the values and details sections are still added, only empty, and the
// annotation rows and the note are there as usual.
void ManualPage::buildSections() {
  setLocalyticsScreenName(std::string("Activity - Details - Manual Activity"));
  std::vector<std::shared_ptr<VXSessionDetailData>> values;
  std::vector<std::shared_ptr<VXSessionDetailData>> details;
  if (session_) {
    auto& session = *session_;
    const bool metric = VXSettings::settings()->get(settings::isMetric);
    const auto locale = platform::Locale::current();
    const auto L = [](const char* key) { return sessionDetailLocalized(key, key); };
    const std::int64_t sport = session.sportType();
    // A deprecated sport type counts as having a distance whatever the second test says. Only a
    // current type marked as distance-irrelevant loses both the distance and the average pace row.
    const bool hasDistance = VXSportTypesHelper::isDeprecatedSportType(sport) ||
                             !VXSportTypesHelper::isDistanceIrrelevantSportType(sport);
    if (hasDistance) {
      // The unit goes into the label and the number into the value, both taken from the same
      // formatter so that they agree.
      VXDistanceFormatter distance(2, metric, locale, false);
      distance.setShowInLargeUnitOnly(true);
      const Value metres(static_cast<double>(session.distance()));
      values.push_back(VXSessionDetailData::initWithDescriptionString(
          L("Distance") + " (" + distance.unit(metres).value_or("") + ")",
          distance.stringForObjectValue(metres).value_or("-")));
    }
    // A value the session does not have shows as not set, not as zero.
    VXDurationFormatter duration(0, metric);
    // The test uses whole seconds, like the text: 999 ms gives 0 and shows a dash, while 90,500 ms
    // is formatted as 90 seconds.
    values.push_back(VXSessionDetailData::initWithDescriptionString(
        L("Duration"),
        session.duration() / 1000 > 0
            ? duration
                  .stringForObjectValue(Value(static_cast<std::int64_t>(session.duration() / 1000)))
                  .value_or("-")
            : std::string("-")));
    VXCaloriesFormatter calories(1, metric, locale);
    values.push_back(VXSessionDetailData::initWithDescriptionString(
        L("Calories"), session.calories() > 0
                           ? calories.stringForObjectValue(Value(session.calories())).value_or("-")
                           : std::string("-")));

    platform::DateFormatter clock;
    clock.setDateFormat("HH:mm");
    // Whole seconds: the milliseconds of the start are dropped, not rounded.
    const std::int64_t startSeconds = session.startUnixTimestamp() / 1000;
    details.push_back(VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
        L("Start time"), clock.stringFromDate(platform::Date(static_cast<double>(startSeconds))),
        "ic_values_time"));
    details.push_back(VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
        L("Sport Type"), VXSportTypesHelper::stringForSportType(sport),
        Tools::imageNameForSportType(sport)));
    // The pace row appears for each sport with a distance. A missing speed record is read as pace
    // 0, which shows a dash and not a pace of zero.
    if (hasDistance) {
      VXPaceFormatter pace(0, metric, true);
      auto speed = session.speedInfo();
      const float avgPace = speed ? speed->avgPace() : 0.0f;
      details.push_back(VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
          L("Average Pace"),
          avgPace > 0 ? pace.stringForObjectValue(Value(avgPace)).value_or("-") : std::string("-"),
          "ic_values_pace_avg"));
    }
    auto heart = session.heartRateInfo();
    // Both heart-rate rows depend on the average: if it is 0, the maximum is left out too. Unlike
    // the values above, these rows vanish when unset instead of showing a dash.
    if (heart && heart->avgHeartRate() != 0) {
      const std::string bpm = " " + sessionDetailLocalized("bpm", "unit bpm (beats per minute)");
      // lround rounds the average to the nearest whole beat, halves away from zero, so 142.5 shows
      // as 143.
      details.push_back(VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
          L("Average Heart Rate"),
          std::to_string(std::lround(static_cast<double>(heart->avgHeartRate()))) + bpm,
          "ic_values_heartrate_avg"));
      details.push_back(VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
          L("Max. Heart Rate"), std::to_string(heart->maxHeartRate()) + bpm,
          "ic_values_heartrate_max"));
    }
    const Value dehydration = session.dehydration();
    // Dehydration is a Value that may hold no number, and then the row is left out. A stored zero
    // is a number and does get a row.
    if (dehydration.isNumber()) {
      VXLiquidFormatter liquid(0, metric, locale, true);
      details.push_back(VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
          L("Dehydration"), liquid.stringForObjectValue(dehydration).value_or("-"),
          "ic_values_dehydration"));
    }
  }
  // Sections are added in ascending identifier order. kPickerSection gets no rows here.
  rows_.addSection(kValuesSection, std::move(values));
  // Indoors as outdoors: the manual page always offers the surface.
  rows_.addSection(kAnnotationSection,
                   {rows_.feeling, rows_.weather, rows_.temperature, rows_.surface});
  rows_.addSection(kDetailsSection, std::move(details));
  rows_.addSection(kNoteSection, {rows_.note});
}

// Returns null for a missing row and for sections other than values and details. The cells come
// from the reuse queue, so whatever depends on the row has to be set again on each call.
std::shared_ptr<platform::ui::CollectionViewCell> ManualPage::configureOwnCell(
    CollectionView& view,
    const std::shared_ptr<VXSessionDetailData>& row,
    std::int64_t identifier,
    const IndexPath& path) {
  if (!row)
    return nullptr;
  auto items = dataSource_->sectionForIdentifier(identifier);
  // Items count from 0, so in a section of three the item 2 is the last (2 + 1 == 3). An unknown
  // section gives false.
  const bool last = items && path.item() + 1 == static_cast<int>(items->size());
  if (identifier == kValuesSection) {
    auto cell = std::dynamic_pointer_cast<VXSmallDataCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(
            VXSmallDataCollectionViewCell::kNibName, path));
    if (cell) {
      cell->setBackgroundColor(Color::clearColor());
      cell->fillWithData(*row, last);
    }
    return cell;
  }
  if (identifier == kDetailsSection) {
    auto cell = std::dynamic_pointer_cast<VXDataRowCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(
            VXDataRowCollectionViewCell::kNibName, path));
    if (cell) {
      cell->setBackgroundColor(Color::clearColor());
      cell->fillWithData(*row, last);
      // A reused cell may have had another size, so its content is stretched to the current
      // bounds.
      cell->contentView()->setFrame(cell->bounds());
    }
    return cell;
  }
  return nullptr;
}

// Works from the section alone; the item index is ignored, so items of one section are equally
// large.
Size ManualPage::ownItemSize(std::int64_t identifier, std::int32_t, double width) {
  switch (identifier) {
    case kValuesSection: {
      auto items = dataSource_->sectionForIdentifier(kValuesSection);
      // The values share one line: at width 375, three of them get 125 each, and two, for a sport
      // without distance, get 187.5. An empty or missing section counts as one item, which avoids
      // dividing by zero.
      const double count = items && !items->empty() ? static_cast<double>(items->size()) : 1;
      return Size{width / count, 56};
    }
    case kAnnotationSection:
      // Four to a line, matching the four annotation rows that buildSections adds; a fifth would
      // need a new divisor here.
      return Size{width / 4, 56};
    case kDetailsSection:
      return Size{width, 56};
    default:
      return Size{0, 0};
  }
}

// Opening the chooser of feeling or surface makes the other three annotation rows give way.
// Weather and temperature return an empty list because they open the picker instead, as
// opensPicker says.
std::vector<std::shared_ptr<VXSessionDetailData>> ManualPage::rowsGivingWayTo(
    const std::shared_ptr<VXSessionDetailData>& chooser) {
  if (chooser == rows_.feeling)
    return {rows_.weather, rows_.temperature, rows_.surface};
  if (chooser == rows_.surface)
    return {rows_.feeling, rows_.weather, rows_.temperature};
  return {};
}

// The third inset depends on screen height: 568 points or less gives 70, anything taller, such as
// 667, gives 150.
EdgeInsets ManualPage::contentInsets() const {
  return EdgeInsets{0, 0, Tools::screenHeight() <= 568 ? 70.0 : 150.0, 0};
}

// Has to run before a manual session is opened; the detail screen looks the page up by this exact
// name and would otherwise stay without a page.
void VXRegisterSessionDetailManualPage() {
  VXSessionDetailPages::registerPage(ManualPage::kNibName,
                                     [](const std::shared_ptr<VXDatabaseSession>& session,
                                        const std::shared_ptr<VXSlidingTabViewController>& tabs)
                                         -> std::shared_ptr<platform::ui::ViewController> {
                                       auto page = std::make_shared<ManualPage>();
                                       page->slidingTabViewController = tabs;
                                       // Set before the page is returned, because buildSections
                                       // reads the session when it fills the rows.
                                       page->setSession(session);
                                       return page;
                                     });
}
