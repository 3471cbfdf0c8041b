/*
 * Turns a session into display data: formatted value rows, accordion entries and the splits behind
 * the highest elevation. The row and accordion builders read the session object they are given, so
 * they belong where that object may be used, while the split calculation takes only an id and
 * opens its own context. The rows can therefore be shown first with a dash for the highest
 * elevation, and the caller fills that row in once the splits are done. Units come from the metric
 * setting at the time of the call, so rows built earlier do not follow a later change.
 */
#include "src/screens/sessiondetail/vx_session_detail_values.h"

#include <atomic>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/database/loaders/vx_network_engine_resource_loader_pool.h"
#include "src/database/loaders/vx_session_trace_loader.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_google_maps_polyline_encoder.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/maps/vx_u_map_helper.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/routes/screens/vx_route_location_session_adapter.h"
#include "src/routes/vx_route_module.h"
#include "src/rules/ads/vx_ad_utils.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/sessiondetail/vx_accordion_view.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_detail_cells.h"
#include "src/screens/sessiondetail/vx_section_boxes.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_style.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/parallax/vx_parallax_effect.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/workouts/vx_workout_helper.h"

using platform::Value;
using platform::graphics::Color;
using platform::graphics::Size;

namespace {

// A formatter may have no text for a value; the row then stays, with a blank value.
std::string detailValueText(const std::optional<std::string>& s) {
  return s.value_or("");
}

// Scales an icon to the sheet's accordion size, or to 17 by 17 without the app's sheet. A missing
// image gives a null icon, which the entries accept.
VXAccordionImage accordionIcon(const std::shared_ptr<const platform::graphics::Image>& image) {
  if (!image)
    return nullptr;
  auto sheet = sessionDetailStyleSheet();
  const Size size = sheet ? sheet->sessionDetailAccordionIconSize() : Size{17, 17};
  return resizedImageWithSize(*image, size);
}

// Tints the icon before scaling it, with the platform's grey when the sheet defines none.
VXAccordionImage namedAccordionIcon(const std::string& name) {
  auto grey = VXStyleSheet::globalStyleSheet()->colorGrey().value_or(Color::grayColor());
  return accordionIcon(imageNamed(name, grey));
}

}  // namespace

std::optional<VXDetailSplits> VXCalculateDetailSplits(const std::string& sessionObjectId) {
  if (sessionObjectId.empty())
    return std::nullopt;
  // A fresh context for this call, which is what lets it run away from the thread that owns the
  // page's session.
  auto context = VXDatabaseSession::createNewContext();
  if (!context)
    return std::nullopt;
  auto found = VXDatabaseSession::findByObjectId(sessionObjectId, context);
  // Two separate checks: the lookup itself may fail, or it may succeed and find no such session.
  if (!found || !*found)
    return std::nullopt;
  auto calculator = std::make_shared<VXSplitCalculator>();
  // The calculations have to be added before the run. Only the elevation is read here; the other
  // results go to the caller inside the calculator, so it need not run again for them.
  calculator->addCalculations({VXSplitCalculationClass::of<VXElevationSplitCalculation>(),
                               VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>(),
                               VXSplitCalculationClass::of<VXHeartRateSplitCalculation>(),
                               VXSplitCalculationClass::of<VXGradeSplitCalculation>()});
  calculator->calculateSplitsForSession(*found);
  VXDetailSplits splits;
  // Without a usable height the function still returns a result, with maxElevation unset. That
  // differs from nullopt, which means the session could not be read.
  const auto& model = calculator->model();
  // The model starts below any real height; without splits it stays there.
  if (model && !model->splitItems.empty() && model->maxElevation > -1.0e6f)
    splits.maxElevation = model->maxElevation;
  // The last use of the local pointer, which is null after the move. The result now keeps the
  // computed splits alive.
  splits.calculator = std::move(calculator);
  return splits;
}

// The limit is inclusive: 1000 m passes and 999.9 m does not. A manually entered session fails at
// any distance.
bool VXIsValidSessionForGhostRun(VXDatabaseSession& session) {
  return session.distance() >= 1000.0f && !session.manuallyEntered();
}

// Rows are shown in the order they are added. Most stay even when the session has no data for
// them; distance, average pace, dehydration and pause are the ones that can be left out.
VXSessionDetailValueRows VXSessionDetailValueRowsForSession(VXDatabaseSession& session) {
  // Read once, so every formatter below uses the same unit system.
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  const auto locale = platform::Locale::current();
  VXDistanceFormatter distance(2, metric, locale, false);
  // The unit stands in the row's title, apart from the number, so a short distance must not switch
  // to the smaller unit on its own.
  distance.setShowInLargeUnitOnly(true);
  VXDurationFormatter duration(1, metric);
  VXPaceFormatter pace(0, metric, true);
  VXCaloriesFormatter calories(1, metric, locale);
  VXSpeedFormatter speed(1, metric, locale, true);
  VXHeartrateFormatter heartRate(1, metric, true);
  VXElevationFormatter elevation(0, metric, locale, true);
  VXLiquidFormatter liquid(0, metric, locale, true);
  VXDurationFormatter pauseDuration(0, metric);
  auto L = [](const char* key) { return sessionDetailLocalized(key, key); };
  auto row = [&](const char* title, std::optional<std::string> value, const char* icon) {
    return VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
        L(title), detailValueText(value), icon);
  };

  VXSessionDetailValueRows rows;
  const auto sportType = session.sportType();
  // A deprecated sport type counts as having a distance without the second check being asked, so
  // its distance and pace rows stay.
  const bool distanceRelevant = VXSportTypesHelper::isDeprecatedSportType(sportType) ||
                                !VXSportTypesHelper::isDistanceIrrelevantSportType(sportType);
  const Value distanceValue(static_cast<float>(session.distance()));
  if (distanceRelevant) {
    // Builds a title such as "Distance (km)", with the unit taken from the same formatter that
    // writes the number.
    const std::string title =
        L("Distance") + " (" + detailValueText(distance.unit(distanceValue)) + ")";
    rows.top.push_back(VXSessionDetailData::initWithDescriptionString(
        title, detailValueText(distance.stringForObjectValue(distanceValue))));
  }
  // Scaled down by 1000 and cut to a whole number: 3,725,900 becomes 3725.
  rows.top.push_back(VXSessionDetailData::initWithDescriptionString(
      L("Duration"), detailValueText(duration.stringForObjectValue(
                         Value(static_cast<std::int32_t>(session.duration() / 1000))))));
  rows.top.push_back(VXSessionDetailData::initWithDescriptionString(
      L("Calories"), detailValueText(calories.stringForObjectValue(Value(session.calories())))));

  // Each of these may be null. The values then fall back to 0 and the rows stay, showing what the
  // formatter writes for zero.
  auto speedInfo = session.speedInfo();
  auto locationInfo = session.locationInfo();
  auto heartInfo = session.heartRateInfo();
  const float avgPace = speedInfo ? speedInfo->avgPace() : 0;
  const float avgSpeed = speedInfo ? speedInfo->avgSpeed() : 0;
  const float maxSpeed = speedInfo ? speedInfo->maxSpeed() : 0;
  // Pace depends on distance, so it goes when distance does; the two speed rows below stay for
  // every sport type.
  if (distanceRelevant)
    rows.list.push_back(
        row("Average Pace", pace.stringForObjectValue(Value(avgPace)), "ic_values_pace_avg"));
  rows.list.push_back(
      row("Average Speed", speed.stringForObjectValue(Value(avgSpeed)), "ic_values_speed_avg"));
  rows.list.push_back(
      row("Max. Speed", speed.stringForObjectValue(Value(maxSpeed)), "ic_values_speed_max"));
  rows.list.push_back(row(
      "Elevation Gain",
      elevation.stringForObjectValue(Value(locationInfo ? locationInfo->elevationGain() : 0.0f)),
      "ic_values_elevation_asc"));
  rows.list.push_back(row(
      "Elevation Loss",
      elevation.stringForObjectValue(Value(locationInfo ? locationInfo->elevationLoss() : 0.0f)),
      "ic_values_elevation_desc"));
  // The list and rows.maxElevation hold the same object, so filling in the height through the
  // latter also changes the row in the list. Replacing the pointer instead would leave the dash
  // there.
  rows.maxElevation = row("Max. Elevation", std::string("-"), "ic_values_elevation");
  rows.list.push_back(rows.maxElevation);
  rows.list.push_back(
      row("Average Heart Rate",
          heartRate.stringForObjectValue(Value(heartInfo ? heartInfo->avgHeartRate() : 0.0f)),
          "ic_values_heartrate_avg"));
  rows.list.push_back(
      row("Max. Heart Rate",
          heartRate.stringForObjectValue(Value(heartInfo ? heartInfo->maxHeartRate() : 0)),
          "ic_values_heartrate_max"));
  // Left out entirely when null, unlike the heart rate rows, which fall back to 0.
  const Value dehydration = session.dehydration();
  if (!dehydration.isNull())
    rows.list.push_back(
        row("Dehydration", liquid.stringForObjectValue(dehydration), "ic_values_dehydration"));
  // A pause of exactly 1000 gets no row. Dividing by 1000.0 keeps the fraction, so 1500 reaches
  // the formatter as 1.5, where the duration above is cut to whole numbers.
  if (session.pause() > 1000)
    rows.list.push_back(
        row("Pause",
            pauseDuration.stringForObjectValue(Value(static_cast<float>(session.pause() / 1000.0))),
            "ic_music_pause"));
  return rows;
}

// Builds the entries back to front: the sport type goes in first, then route, workout and story
// run are each put before what is there. With all four present the order reads story run, workout,
// route, sport type, so moving a block changes the order on screen.
std::vector<std::shared_ptr<VXAccordionItem>> VXSessionInfoAccordionItems(
    VXDatabaseSession& session) {
  std::vector<std::shared_ptr<VXAccordionItem>> items;
  const auto sportType = session.sportType();
  VXAccordionImage sportIcon;
  // A sport type without an image name, or whose image cannot be loaded, keeps its entry and only
  // loses the icon.
  if (auto name = VXSportTypesHelper::imageNameForSportType(sportType))
    if (auto image = platform::graphics::Image::imageNamed(*name))
      sportIcon = accordionIcon(colorWith(
          *image, VXStyleSheet::globalStyleSheet()->colorGrey().value_or(Color::grayColor())));
  items.push_back(std::make_shared<VXAccordionItem>(
      sportIcon, VXSportTypesHelper::stringForSportType(sportType)));

  // Inserts at the beginning, which is what turns the order of the blocks below around.
  auto front = [&](VXAccordionImage icon, std::string title) {
    items.insert(items.begin(), std::make_shared<VXAccordionItem>(icon, std::move(title)));
  };
  if (auto routeInfo = session.routeInfo())
    if (auto route = routeInfo->route())
      front(namedAccordionIcon("ic_routes"), route->name());
  // Needs a lookup that worked, a workout that exists and a type other than -1; otherwise there is
  // no workout entry.
  if (auto found = session.workout(); found && *found && (*found)->workoutType() != -1) {
    auto& workout = **found;
    // A workout from a training plan shows the plan's name and icon, whatever its own type is.
    if (auto plan = workout.trainingPlanWorkout()) {
      front(namedAccordionIcon("ic_workout_training_plan"), plan->name());
    } else {
      // Stays in place for each type the switch does not list.
      const char* icon = "ic_workout_goal";
      switch (workout.workoutType()) {
        case 100:
          icon = "ic_workout_interval_training";
          break;
        case 3:
          icon = "ic_values_pace";
          break;
        case 200:
          icon = "ic_muscle";
          break;
        default:
          break;
      }
      auto helper = VXWorkoutHelper::sharedInstance();
      // Without the helper the entry still appears, with its icon and a blank title.
      front(namedAccordionIcon(icon), helper ? helper->titleValueStringForWorkout(workout) : "");
    }
  }
  // An info object with an empty key adds no entry. A key the module does not know still adds one,
  // with a blank title, because the title is filled in only when the run is found.
  if (auto story = session.storyRunInfo(); story && !story->storyRunKey().empty()) {
    std::string title;
    if (auto module = VXStoryRunningModule::sharedModule())
      if (auto run = module->storyRunForKey(story->storyRunKey()))
        title = run->title();
    front(namedAccordionIcon("ic_storyrunning"), title);
  }
  return items;
}
