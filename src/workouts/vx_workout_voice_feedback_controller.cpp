/*
 * Turns the current workout item into a list of spoken cues and posts them as the session reaches
 * them. createWorkoutEventArrays picks a builder by workout type, and the builders append events
 * in the order they fall due. On each tick checkWorkoutEventsForAction tests the front event,
 * removes it when reached and hands it to executeEvent, which posts the text together with any
 * queue lock or audio session change. Some events leave a follow-up on the main run loop, whose
 * token is kept so that it can be cancelled. The list must be rebuilt after the progress
 * controller has moved its index and target value.
 */
#include "src/workouts/vx_workout_voice_feedback_controller.h"

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/voice/vx_audio_session_module.h"
#include "src/voice/vx_voice_feedback_controller_helper.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_progress_controller.h"
#include "src/workouts/vx_workout_voice_feedback_helper.h"

namespace {

// "%@1 half %@2" with "intervalDone" gives "intervalDone1 half intervalDone2"; a plain "%@"
// takes the next argument.
std::string formWithPreSuffix(const std::string& format,
                              const std::string& preSuffix,
                              const std::vector<std::string>& args = {}) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format.compare(i, 2, "%@") == 0) {
      // The length test comes first because "%@" may be the last thing in the format, with no
      // digit to look at.
      if (i + 2 < format.size() && (format[i + 2] == '1' || format[i + 2] == '2')) {
        out += preSuffix;
        out += format[i + 2];
        // The loop's own increment takes the third character, so the marker and its digit are
        // skipped together.
        i += 2;
      } else {
        // A placeholder with no argument left becomes empty text.
        out += next < args.size() ? args[next++] : std::string();
        i += 1;
      }
    } else {
      out += format[i];
    }
  }
  return out;
}

void postPlain(const char* name) {
  platform::NotificationCenter::defaultCenter().post(name);
}

}  // namespace

VXWorkoutVoiceFeedbackController::VXWorkoutVoiceFeedbackController(
    std::weak_ptr<VXWorkoutProgressController> c)
    : progressController_(std::move(c)) {}

// The follow-ups do not refer to this object and would still run after it is gone, so they are
// cancelled here.
VXWorkoutVoiceFeedbackController::~VXWorkoutVoiceFeedbackController() {
  cancelDelayedActions();
}

// Null when the progress controller is gone, has no progress record, or its index is outside the
// items.
std::shared_ptr<VXDatabaseWorkoutItem> VXWorkoutVoiceFeedbackController::currentWorkoutItem()
    const {
  auto controller = progressController_.lock();
  return controller ? controller->currentWorkoutItem() : nullptr;
}

std::shared_ptr<VXDatabaseWorkout> VXWorkoutVoiceFeedbackController::choosenWorkout() const {
  auto controller = progressController_.lock();
  return controller ? controller->currentWorkout() : nullptr;
}

// Adds the item's own value to the target at which the previous item ended: after a target of
// 600000, an item of 300000 ends at 900000. A missing record or value counts as 0.
float VXWorkoutVoiceFeedbackController::nextIntervalAtTargetValue() const {
  auto controller = progressController_.lock();
  auto item = currentWorkoutItem();
  const float start = controller && controller->currentProgress()
                          ? controller->currentProgress()->lastWorkoutItemTargetValue
                          : 0;
  return start + (item ? static_cast<float>(item->value().value_or(0)) : 0);
}

void VXWorkoutVoiceFeedbackController::giveVFBForNewWorkoutItem(
    const std::shared_ptr<VXDatabaseWorkoutItem>& item) {
  if (!item)
    return;
  // The helper may return no text, in which case the item starts without a sentence.
  auto text = VXWorkoutVoiceFeedbackHelper::voiceFeedbackStringForWorkoutItem(
      *item, VXSettings::settings()->get(settings::isMetric));
  if (text)
    sayHighPriorityVFB(*text);
}

void VXWorkoutVoiceFeedbackController::giveVFBForWorkoutDone() {
  // Drops what is left of the last item's cues, so none of them can follow the closing sentence.
  clearWorkoutEventArrays();
  sayHighPriorityVFB("intervalWorkoutDone");
}

void VXWorkoutVoiceFeedbackController::giveVFBForWorkoutSuccess(bool success) {
  clearWorkoutEventArrays();
  sayHighPriorityVFB(success ? "workoutSuccessful" : "workoutNotSuccessful");
}

// Same message as sayHighPriorityVFB but with priority 0 instead of 1. Neither looks at the
// vfbEnabled setting; executeEvent does.
void VXWorkoutVoiceFeedbackController::sayVFB(const std::string& text) {
  platform::Dictionary info;
  info["vfbText"] = platform::Value(text);
  info["priority"] = platform::Value(0);
  platform::NotificationCenter::defaultCenter().post(kNotifyVoiceFeedbackTextWithObjectAndPriority,
                                                     static_cast<const void*>(this),
                                                     platform::Value(std::move(info)));
}

void VXWorkoutVoiceFeedbackController::sayHighPriorityVFB(const std::string& text) {
  platform::Dictionary info;
  info["vfbText"] = platform::Value(text);
  info["priority"] = platform::Value(1);
  platform::NotificationCenter::defaultCenter().post(kNotifyVoiceFeedbackTextWithObjectAndPriority,
                                                     static_cast<const void*>(this),
                                                     platform::Value(std::move(info)));
}

// Looks at the front event alone, so the list has to be in due order: an unreached event holds
// back those behind it. If a tick lands at 600 with cues at 250, 500 and 750, this tick fires 250
// and the next one 500.
void VXWorkoutVoiceFeedbackController::checkWorkoutEventsForAction() {
  if (!events_ || events_->empty())
    return;
  auto controller = progressController_.lock();
  auto session = controller ? controller->currentSession() : nullptr;
  auto first = events_->front();
  if (!first->isEventReached(session.get()))
    return;
  // Removed before it fires, so a rebuild of the list cannot count it among the discarded events.
  // The local pointer keeps the event alive, since executeEvent posts its address.
  events_->erase(events_->begin());
  executeEvent(*first);
}

void VXWorkoutVoiceFeedbackController::executeEvent(const VXWorkoutEventItem& event) {
  // With voice feedback off, the event is used up without text, lock or audio change.
  if (!VXSettings::settings()->get(settings::vfbEnabled))
    return;
  // The lock and the audio activation are issued ahead of the text they belong to.
  if (event.shouldLockVFBQueueForHighPriorityVFB)
    postPlain(kNotifyLockVoiceFeedbackQueueForHighPriorityTexts);
  auto audio = audioSessionModule.lock();
  if (event.shouldActivateAudioSession && audio)
    audio->setActive();
  platform::Dictionary info;
  info["vfbText"] = platform::Value(event.vfbString);
  info["priority"] = platform::Value(1);
  platform::NotificationCenter::defaultCenter().post(kNotifyVoiceFeedbackTextWithObjectAndPriority,
                                                     static_cast<const void*>(&event),
                                                     platform::Value(std::move(info)));
  // The follow-ups hold the module weakly and are cancelled with the session's reset.
  if (event.shouldDeactivateAudioSession) {
    std::weak_ptr<VXAudioSessionModule> weak = audioSessionModule;
    // Waits 3 seconds after the text is posted before deactivating. The token stays in delayed_
    // after the block has run, so cancelDelayedActions may also pass finished tokens to cancel.
    delayed_.push_back(platform::RunLoop::main().postAfter(3.0, [weak] {
      if (auto module = weak.lock())
        module->setInActive();
    }));
  }
  if (event.shouldUnlockVFBQueueForHighPriorityVFB)
    delayed_.push_back(platform::RunLoop::main().postAfter(
        3.0, [] { postPlain(kNotifyUnlockVoiceFeedbackQueueForHighPriorityTexts); }));
}

void VXWorkoutVoiceFeedbackController::cancelDelayedActions() {
  for (auto token : delayed_)
    platform::RunLoop::main().cancel(token);
  delayed_.clear();
}

// Unlike createWorkoutEventArrays, drops the events without carrying out their audio and lock
// effects.
void VXWorkoutVoiceFeedbackController::clearWorkoutEventArrays() {
  events_.reset();
}

// Creates the list when there is none, so builders also work after the list has been cleared.
void VXWorkoutVoiceFeedbackController::add(std::shared_ptr<VXWorkoutEventItem> event) {
  if (!events_)
    events_.emplace();
  events_->push_back(std::move(event));
}

void VXWorkoutVoiceFeedbackController::createWorkoutEventArrays() {
  // What the discarded events would have done, so the audio session's count and the voice
  // queue's lock end as if they had fired.
  if (events_) {
    auto audio = audioSessionModule.lock();
    // If "#3" has fired and "#2" and "#1" are still waiting, the activation is already done, so
    // just the deactivation and unlock of "#1" are carried out here, at once rather than after 3
    // seconds.
    for (const auto& event : *events_) {
      if (event->shouldActivateAudioSession && audio)
        audio->setActive();
      if (event->shouldDeactivateAudioSession && audio)
        audio->setInActive();
      if (event->shouldLockVFBQueueForHighPriorityVFB)
        postPlain(kNotifyLockVoiceFeedbackQueueForHighPriorityTexts);
      if (event->shouldUnlockVFBQueueForHighPriorityVFB)
        postPlain(kNotifyUnlockVoiceFeedbackQueueForHighPriorityTexts);
    }
  }
  // Starts from an empty list, which is what remains for a missing workout or a type without cues.
  events_.emplace();
  auto workout = choosenWorkout();
  if (!workout)
    return;
  switch (workout->workoutType()) {
    case VXWorkoutTypeDistance:
    case VXWorkoutTypeDistanceAndDuration:
    case VXWorkoutTypeDuration:
      createWorkoutEventsForDistanceAndTime();
      break;
    case VXWorkoutTypeInterval:
      createWorkoutEventsForIntervalWorkout();
      break;
    default:
      break;
  }
}

// Covers workouts measured against their first item alone. Passing a null item makes the quarters
// shares of the whole target, and a combined distance and duration workout gets its cues by
// distance.
void VXWorkoutVoiceFeedbackController::createWorkoutEventsForDistanceAndTime() {
  auto workout = choosenWorkout();
  auto first = workout ? workout->firstWorkoutItem() : nullptr;
  if (!first)
    return;
  const float end = static_cast<float>(first->value().value_or(0));
  if (workout->workoutType() == VXWorkoutTypeDuration)
    createQuarterWorkoutEventsForDurationItem(nullptr, end, "workoutCompleted");
  else
    createQuarterWorkoutEventsForDistanceItem(nullptr, end, "workoutCompleted");
}

namespace {
// The two arrays are matched by index. The shares are the part still to go, so 0.75 belongs to the
// first quarter and the cues come out in rising order.
const char* const kQuarterFormats[] = {"%@1 quarter %@2", "%@1 half %@2", "%@1 threeQuarter %@2"};
const float kQuarterShares[] = {0.75f, 0.5f, 0.25f};
}  // namespace

// Places the quarters inside the item by counting back from its end: an item of 1000 ending at
// 3000 gets cues at 2250, 2500 and 2750. With a null item, end itself is the length, so 10000
// gives 2500, 5000 and 7500.
void VXWorkoutVoiceFeedbackController::createQuarterWorkoutEventsForDistanceItem(
    const VXDatabaseWorkoutItem* item,
    float end,
    const std::string& preSuffix) {
  const float v = item ? static_cast<float>(item->value().value_or(0)) : end;
  for (int i = 0; i < 3; ++i) {
    auto event = VXWorkoutEventItem::distanceWorkoutEventItem();
    event->distance = end - kQuarterShares[i] * v;
    event->vfbString = formWithPreSuffix(kQuarterFormats[i], preSuffix);
    add(event);
  }
}

void VXWorkoutVoiceFeedbackController::createQuarterWorkoutEventsForDurationItem(
    const VXDatabaseWorkoutItem* item,
    float end,
    const std::string& preSuffix) {
  const float v = item ? static_cast<float>(item->value().value_or(0)) : end;
  for (int i = 0; i < 3; ++i) {
    auto event = VXWorkoutEventItem::durationWorkoutEventItem();
    // The cast drops the fraction: with a null item and an end of 90001, the first cue is at
    // 22500.25 and is stored as 22500.
    event->duration = static_cast<std::int32_t>(end - kQuarterShares[i] * v);
    event->vfbString = formWithPreSuffix(kQuarterFormats[i], preSuffix);
    add(event);
  }
}

// Durations are in milliseconds, so an end of 90000 gives "#3" at 87000, "#2" at 88000 and "#1" at
// 89000.
void VXWorkoutVoiceFeedbackController::createCountdownWorkoutEventsForNextIntervalAtDuration(
    float end) {
  const char* const words[] = {"#3", "#2", "#1"};
  for (int i = 0; i < 3; ++i) {
    auto event = VXWorkoutEventItem::durationWorkoutEventItem();
    event->duration = static_cast<std::int32_t>(end - static_cast<float>((3 - i) * 1000));
    event->vfbString = words[i];
    // The first word opens the audio session and the last one releases it, so the three events
    // belong together.
    if (i == 0)
      event->shouldActivateAudioSession = true;
    if (i == 2) {
      event->shouldDeactivateAudioSession = true;
      event->shouldUnlockVFBQueueForHighPriorityVFB = true;
    }
    add(event);
  }
}

// The seconds must be listed from largest to smallest, as the events are appended in that order
// and the final countdown follows them.
void VXWorkoutVoiceFeedbackController::createExtendedCountdownWorkoutEvents(
    const VXDatabaseWorkoutItem& item,
    float end,
    const std::vector<int>& seconds,
    const std::string& preSuffix) {
  auto controller = progressController_.lock();
  auto session = controller ? controller->currentSession() : nullptr;
  const std::int32_t now = session ? session->traceDuration() : 0;
  const auto v = static_cast<std::int64_t>(item.value().value_or(0));
  for (size_t i = 0; i < seconds.size(); ++i) {
    const int s = seconds[i];
    // A cue as long as the whole item would fall on its start, where the new item's sentence is
    // spoken: 60 is skipped for an item of 60000.
    if (static_cast<std::int64_t>(s) * 1000 == v)
      continue;
    const auto due = static_cast<std::int32_t>(end - static_cast<float>(s * 1000));
    // Drops cues whose moment has passed, as on a resume or in a short item. With now at 600000
    // and the end at 615000, the 20 second cue would be due at 595000 and is left out, while the
    // 10 second cue at 605000 stays.
    if (due <= now)
      continue;
    auto event = VXWorkoutEventItem::durationWorkoutEventItem();
    event->duration = due;
    event->vfbString = formWithPreSuffix("%@1 %@ %@2", preSuffix,
                                         {VXVoiceFeedbackControllerHelper::getDurationText(s)});
    // The last listed cue locks the queue for the countdown, and the follow-up of "#1" unlocks it.
    // The test goes by position in the list, so no lock is set if that last cue was skipped.
    if (i + 1 == seconds.size())
      event->shouldLockVFBQueueForHighPriorityVFB = true;
    add(event);
  }
  // Added even when all the cues above were skipped.
  createCountdownWorkoutEventsForNextIntervalAtDuration(end);
}

void VXWorkoutVoiceFeedbackController::createWorkoutEventsForIntervalWorkout() {
  auto item = currentWorkoutItem();
  auto workout = choosenWorkout();
  if (!item || !workout)
    return;
  const float end = nextIntervalAtTargetValue();
  switch (item->intensity()) {
    case VXWorkoutIntensityWarmUp: {
      // Warm-up cues use the workout's warm-up duration as a session time, not the item's end:
      // 600000 gives the half cue at 300000 and the countdown from 597000.
      const double warmup = workout->warmupDuration();
      auto half = VXWorkoutEventItem::durationWorkoutEventItem();
      half->duration = static_cast<std::int32_t>(warmup / 2);
      half->vfbString = "warmupHalf";
      add(half);
      createCountdownWorkoutEventsForNextIntervalAtDuration(static_cast<float>(warmup));
      return;
    }
    case VXWorkoutIntensityCoolDown:
      // A cool-down has no cues; with no list, checkWorkoutEventsForAction returns straight away.
      events_.reset();
      return;
    default:
      break;
  }
  if (item->isShortWorkoutInterval())
    createWorkoutEventsForShortInterval(*item, end);
  else
    createWorkoutEventsForLongInterval(*item, end);
}

// The intensity picks the wording and the item type picks the measure: distance items get
// quarters, duration items a spoken countdown, and in the non-race cases other item types get
// nothing.
void VXWorkoutVoiceFeedbackController::createWorkoutEventsForShortInterval(
    const VXDatabaseWorkoutItem& item,
    float end) {
  const auto type = item.itemType();
  const bool distance = type == VXWorkoutItemTypeDistance;
  const bool duration = type == VXWorkoutItemTypeDuration;
  switch (item.intensity()) {
    case VXWorkoutIntensitySlow:
    case VXWorkoutIntensityActiveBreak:
    case VXWorkoutIntensityWalk:
      if (distance)
        createQuarterWorkoutEventsForDistanceItem(&item, end, "intervalDone");
      else if (duration)
        createExtendedCountdownWorkoutEvents(item, end, {60, 20, 10}, "recoveryToGo");
      break;
    case VXWorkoutIntensitySteady:
    case VXWorkoutIntensityComfortable:
      if (distance)
        createQuarterWorkoutEventsForDistanceItem(&item, end, "intervalDone");
      else if (duration)
        createExtendedCountdownWorkoutEvents(item, end, {60, 20, 10}, "toGo");
      break;
    case VXWorkoutIntensityFast:
      if (distance)
        createQuarterWorkoutEventsForDistanceItem(&item, end, "intervalDone");
      else if (duration)
        createExtendedCountdownWorkoutEvents(item, end, {30, 20, 10}, "toGo");
      break;
    case VXWorkoutIntensityRaceDistance:
    case VXWorkoutIntensityTestRace:
      // Races pass no item, so the quarters divide the whole end value, and the item type is not
      // consulted.
      createQuarterWorkoutEventsForDistanceItem(nullptr, end, "workoutCompleted");
      break;
    case VXWorkoutIntensityRaceDuration:
      createQuarterWorkoutEventsForDurationItem(nullptr, end, "workoutCompleted");
      break;
    default:
      break;
  }
}

void VXWorkoutVoiceFeedbackController::createWorkoutEventsForLongInterval(
    const VXDatabaseWorkoutItem& item,
    float end) {
  const auto type = item.itemType();
  if (type != VXWorkoutItemTypeDistance && type != VXWorkoutItemTypeDuration)
    return;
  const float v = static_cast<float>(item.value().value_or(0));
  const char* const labels[] = {"quarter", "half", "threeQuarter"};
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  for (int n = 3, i = 0; n >= 1; --n, ++i) {
    // The part still to go, cut to a whole number. For a duration item of 1200000 the first pass
    // gives 900000, so the "quarter" cue falls 900000 before the end and speaks 900 seconds.
    const auto remaining = static_cast<std::int64_t>(static_cast<float>(n) * 0.25f * v);
    std::shared_ptr<VXWorkoutEventItem> event;
    std::string spoken;
    if (type == VXWorkoutItemTypeDuration) {
      event = VXWorkoutEventItem::durationWorkoutEventItem();
      event->duration = static_cast<std::int32_t>(end - static_cast<float>(remaining));
      spoken = VXVoiceFeedbackControllerHelper::getDurationText(
          static_cast<std::int32_t>(remaining / 1000));
    } else {
      event = VXWorkoutEventItem::distanceWorkoutEventItem();
      event->distance = end - static_cast<float>(remaining);
      spoken =
          VXVoiceFeedbackControllerHelper::getDistanceText(static_cast<float>(remaining), metric);
    }
    // This format spells out its own prefixes, so the prefix argument is empty and the two plain
    // placeholders take the label and then the remaining amount.
    event->vfbString =
        formWithPreSuffix("intervalDone1 %@ intervalDone2 toGo1 %@ toGo2", {}, {labels[i], spoken});
    add(event);
  }
  // The countdown runs on session time, so a distance item, whose end is a distance, gets none.
  if (type == VXWorkoutItemTypeDuration)
    createCountdownWorkoutEventsForNextIntervalAtDuration(end);
}
