/*
 * Fills the table of the session setup page, turning settings, start parameters and sensor state
 * into cells. For each row, contentForRow first gathers plain content (texts, glyph name, flags),
 * and fillRow then draws that content into a new or recycled cell. Nothing is cached between
 * calls, so a reload picks up the current choices. The row set through setSelectedSection is drawn
 * collapsed, with its icon at size zero and its title transparent, and whether it showed a mere
 * prompt is remembered for the page to read back.
 */
#include "src/screens/activity/vx_session_setup_rows_data_source.h"

#include "platform/graphics/image_context.h"
#include "platform/media/media_item.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/metrics/heartrate/vx_heart_rate_module.h"
#include "src/routes/vx_route_module.h"
#include "src/screens/activity/vx_session_setup_table_view_cell.h"
#include "src/screens/activity/vx_session_start_handler.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/screens/common/vx_sport_type_chooser_cell.h"
#include "src/screens/common/vx_sport_type_chooser_view_controller.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/voice/vx_music_player_module.h"
#include "src/voice/vx_voice_settings.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace {

// Takes the row's colour from the app style sheet, or the tint colour when there is no such sheet
// or its list is too short: with three colours, row 4 gets the tint. The sign is checked before
// the cast, which would turn a negative row into a huge index.
Color setupRowCircleColor(int row) {
  auto app = activityAppSheet();
  if (app) {
    auto colors = app->circleColors();
    if (row >= 0 && static_cast<std::size_t>(row) < colors.size())
      return colors[row];
  }
  return activityColor(activitySheet()->tintColor());
}

// Puts a white glyph on a coloured circle. An empty glyph name and a name without an image both
// end in the plain disc, so the result is not null.
std::shared_ptr<ImageView> setupRowCircleIcon(const std::string& glyph,
                                              const Color& circle,
                                              Size circleSize,
                                              Size imageSize) {
  auto icon =
      glyph.empty()
          ? nullptr
          : imageNamed(glyph, activityColor(activitySheet()->colorWhite(), Color::whiteColor()));
  if (!icon) {
    // A plain disc: no glyph to draw in it.
    platform::graphics::beginImageContextWithOptions(circleSize, false, 0);
    // The begin and end calls must stay paired, and the image has to be taken before the context
    // ends.
    auto ctx = platform::graphics::currentContext();
    ctx->setFillColor(circle);
    ctx->fillEllipseInRect(Rect(0, 0, circleSize.width, circleSize.height));
    auto disc = platform::graphics::imageFromCurrentImageContext();
    platform::graphics::endImageContext();
    auto view = std::make_shared<ImageView>(Rect(0, 0, circleSize.width, circleSize.height));
    view->setImage(disc);
    return view;
  }
  return std::make_shared<VXImageIconView>(*icon, circle, circleSize, EdgeInsets(), imageSize);
}

// A training plan workout gets the plan glyph whatever its type, so that test has to come before
// the switch.
const char* workoutGlyph(const VXDatabaseWorkout& workout) {
  if (workout.trainingPlanWorkout())
    return "ic_workout_training_plan";
  switch (workout.workoutType()) {
    case 100:
      return "ic_workout_interval_training";
    case 3:
      return "ic_values_pace";
    case 200:
      return "ic_muscle";
    default:
      return "ic_workout_goal";
  }
}

// A selected workout wins over a challenge that is still loading, and the basic workout is what
// remains. The loading content has an empty glyph, which fillRow draws as a plain disc under the
// spinner.
VXSessionSetupRowContent workoutRowContent(const VXSessionStartParameters* params) {
  auto workout = params ? params->value(kStartKeySelectedWorkout) : nullptr;
  if (workout) {
    auto plan = workout->trainingPlanWorkout();
    return {plan ? plan->name() : VXWorkoutTitle(*workout), false, std::nullopt,
            workoutGlyph(*workout)};
  }
  if (params && params->value(kStartKeyIsLoadingGhostRun))
    return {activityLocalized("Preparing Challenge..."), false, std::nullopt, "", true};
  return {activityLocalized("Basic Workout"), false, std::nullopt, "ic_workout_basic"};
}

// Chooses by priority: selected story, then selected collection, then "Now Playing", then the
// prompt. The first two also set the glyph.
VXSessionSetupRowContent musicRowContent(const VXSessionStartParameters* params) {
  auto settings = VXSettings::settings();
  VXSessionSetupRowContent content{"", false, std::nullopt, "ic_music"};
  std::optional<std::string> text;
  auto story = params ? params->value(kStartKeySelectedStoryRun) : nullptr;
  const auto collection = settings->get(settings::selectedCollectionId);
  if (story) {
    text = story->title();
    content.glyph = "ic_storyrunning";
  } else if (!collection.isNull()) {
    // The glyph follows the stored selection, while the title needs the collection to be found by
    // the player module. If it isn't, text stays unset and the title comes from the checks further
    // down.
    content.glyph = "ic_music_playlist";
    if (auto music = VXMusicPlayerModule::sharedModule()) {
      if (settings->get(settings::collectionType).integerValue() == 1) {
        auto album = music->albumCollectionForPersistentIdValue(collection);
        // An album's title is read from its first item, so an album without items yields no text.
        if (album && !album->items().empty())
          text =
              album->items().front()->albumArtist() + " - " + album->items().front()->albumTitle();
      } else if (auto playlist = music->playlistCollectionForPersistentIdValue(collection)) {
        text = playlist->name();
      }
    }
  }
  if (text) {
    content.title = *text;
  } else if (settings->get(settings::nowPlayingSelected)) {
    content.title = activityLocalized("Now Playing");
  } else {
    content.title = activityLocalized("Music & Story Running");
    content.placeholder = true;
  }
  return content;
}

// A missing sensor module counts as not connected. Once connected, a rate of 72 gives "72  bpm",
// while a rate of 0 gives an empty value, so the row reads just "Connected".
VXSessionSetupRowContent heartRateRowContent() {
  auto sensors = VXSensorModule::sharedModule();
  if (!sensors || !sensors->isHeartRateSensorConnected())
    return {activityLocalized("Connect Heart Rate Monitor"), true, std::nullopt,
            "ic_values_heartrate"};
  auto hr = VXHeartRateModule::sharedModule();
  const int rate = hr ? hr->currentHeartrate() : 0;
  return {activityLocalized("Connected"), false,
          rate != 0 ? std::to_string(rate) + "  " +
                          activityLocalized("bpm", "unit bpm (beats per minute)")
                    : "",
          "ic_values_heartrate"};
}

}  // namespace

// Null when there is no start handler. The row builders accept that and fall back to their
// unselected content.
std::shared_ptr<VXSessionStartParameters> VXSessionSetupRowsDataSource::startParameters() {
  auto handler = VXSessionStartHandler::sharedInstance();
  return handler ? handler->startParameters() : nullptr;
}

// Has no side effects on the cells, so it can be called for a row that isn't on screen. An unknown
// row gives empty content.
VXSessionSetupRowContent VXSessionSetupRowsDataSource::contentForRow(int row) {
  auto params = startParameters();
  switch (row) {
    case kSportType: {
      // No glyph is set for this row because fillRow draws the sport's own picture instead.
      const auto name = VXSportTypesHelper::stringForSportType(
          VXSettings::settings()->get(settings::currentSportType));
      if (name.empty())
        return {activityLocalized("Select your activity type"), true};
      return {name, false};
    }
    case kWorkout:
      return workoutRowContent(params.get());
    case kMusic:
      return musicRowContent(params.get());
    case kRoute: {
      auto route = params ? params->value(kStartKeySelectedRoute) : nullptr;
      if (route)
        return {route->name(), false, std::nullopt, "ic_routes"};
      return {activityLocalized("Select Route"), true, std::nullopt, "ic_routes"};
    }
    case kHeartRate:
      return heartRateRowContent();
    default:
      return {};
  }
}

std::shared_ptr<TableViewCell> VXSessionSetupRowsDataSource::tableViewCellForRowAtIndexPath(
    TableView& table,
    const IndexPath& p) {
  auto cell = std::dynamic_pointer_cast<VXSessionSetupTableViewCell>(
      table.dequeueReusableCellWithIdentifier(VXSessionSetupTableViewCellIdentifier, p));
  if (!cell)
    cell = std::make_shared<VXSessionSetupTableViewCell>(TableViewCellStyle::Default,
                                                         VXSessionSetupTableViewCellIdentifier);
  cell->setTag(p.row);
  // Must run before the collapse below, which reads the title alpha that fillRow has just set and
  // then overwrites it.
  fillRow(*cell, p.row);
  auto title = cell->titleLabel.lock();
  const double side = VXSessionSetupTableViewCell::kIconSide;
  // With nothing selected the value is kNoSection, 5, which matches none of the rows 0 to 4.
  if (p.row == selectedSection_) {
    // The exact float comparison works because 0.75 has an exact binary form, so it survives the
    // trip through the label's alpha. It has to be read before the alpha becomes 0.
    isSelectedCellDefault_ = title && static_cast<float>(title->alpha()) ==
                                          VXSessionSetupTableViewCell::kPlaceholderAlpha;
    if (title)
      title->setAlpha(0);
    vxSetConstant(cell->iconImageViewWidthConstraint, 0);
    vxSetConstant(cell->iconImageViewHeightConstraint, 0);
  } else {
    // A recycled cell may come from the collapsed row with its icon at zero, so the full size is
    // set again here.
    vxSetConstant(cell->iconImageViewWidthConstraint, side);
    vxSetConstant(cell->iconImageViewHeightConstraint, side);
  }
  // An inset as wide as the table pushes the last row's separator out of view. The other rows
  // start theirs at 71, where the cell places its title.
  const double left = p.row == kHeartRate ? table.bounds().size.width : 71;
  cell->setSeparatorInset(EdgeInsets(0, left, 0, 0));
  return cell;
}

// Draws the content into the cell. Value, spinner and accessory are touched only when the content
// asks for them, so a recycled cell must have gone through prepareForReuse first, or it would keep
// the previous row's.
void VXSessionSetupRowsDataSource::fillRow(VXSessionSetupTableViewCell& cell, int row) {
  auto sheet = activitySheet();
  const auto content = contentForRow(row);
  if (auto title = cell.titleLabel.lock()) {
    title->setText(content.title);
    title->setAlpha(content.placeholder ? VXSessionSetupTableViewCell::kPlaceholderAlpha : 1.0);
  }
  if (content.value)
    if (auto value = cell.valueLabel.lock())
      value->setText(*content.value);
  // The spinner turns over the disc, and a small grey circle with a cross takes the place of the
  // disclosure arrow.
  if (content.loading) {
    if (auto spinner = cell.loadingIndicator.lock())
      spinner->startAnimating();
    cell.setAccessoryType(TableViewCellAccessoryType::None);
    cell.setAccessoryView(
        setupRowCircleIcon("ic_close_x", activityColor(sheet->colorGreyLight(), Color::grayColor()),
                           Size(20, 20), Size(13, 13)));
  }

  const Color white = activityColor(sheet->colorWhite(), Color::whiteColor());
  const Size big(VXSessionSetupTableViewCell::kIconSide, VXSessionSetupTableViewCell::kIconSide);
  const Size glyphSize(18, 18);
  std::shared_ptr<const platform::graphics::Image> icon;
  if (row == kSportType) {
    // The sport's own picture, or none while no sport is chosen.
    auto image = content.placeholder
                     ? nullptr
                     : activitySportTypeImage(
                           VXSettings::settings()->get(settings::currentSportType), white);
    // The icon view is a temporary used to compose glyph and circle; only its image is kept. The
    // uneven insets shift the picture within the circle.
    if (image)
      icon = VXImageIconView(*image, setupRowCircleColor(row), big, EdgeInsets(1, 2, 2, 2)).image();
  } else if (content.glyph == "ic_workout_basic") {
    // Unlike the glyphs drawn by setupRowCircleIcon, this one has no disc to fall back on: without
    // the image the row shows no icon.
    if (auto image = imageNamed(content.glyph, white))
      icon = VXImageIconView(*image, setupRowCircleColor(row), big, EdgeInsets(5, 2, 4, 4)).image();
  } else if (row == kHeartRate) {
    // Red while a strap is connected, grey while the row only invites connecting one.
    const Color circle = content.placeholder
                             ? activityColor(sheet->colorGreyLight(), Color::grayColor())
                             : activityColor(sheet->colorRed(), Color::redColor());
    icon = setupRowCircleIcon(content.glyph, circle, big, glyphSize)->image();
  } else {
    icon = setupRowCircleIcon(content.glyph, setupRowCircleColor(row), big, glyphSize)->image();
  }
  // Set even when icon is null, because prepareForReuse does not clear the image and the previous
  // row's picture would stay.
  if (auto view = cell.iconImageView.lock())
    view->setImage(std::move(icon));
}
