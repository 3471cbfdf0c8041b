/*
 * Turns visits to the story, training plan and interval screens into analytics events. The
 * handlers fill a dictionary with starting values, let the notifications they listen to overwrite
 * single attributes, and pass the result on when asked to send. The story detail handler differs:
 * it copies its dictionary as a page is leaving and sends that copy itself once the page is gone.
 * A finished story download goes out at once as an event of its own, apart from the summary.
 */
#include "src/analytics/summaries/vx_localytics_story_plan_interval_events_handlers.h"

#include "src/analytics/buckets/vx_localytics_helper.h"
#include "src/analytics/localytics/vx_localytics_tracker.h"
#include "src/analytics/vx_analytics_sources.h"
#include "src/screens/training/vx_training_notifications.h"
#include "src/stories/screens/vx_story_run_page_notifications.h"
#include "src/stories/vx_story_running_notifications.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"

namespace {

using platform::Notification;
using platform::Value;

// The story's English title; a story the module does not know keeps its key.
std::string storyName(const VXAnalyticsStoryRun& story) {
  return VXLocalyticsHelper::storyRunNameForStoryRunTitleKey(story.titleKey)
      .value_or(story.titleKey);
}

// A key that is not a string and a lookup that is not set both give nullopt, the same answer as a
// story that is not found, so callers need only one check.
std::optional<VXAnalyticsStoryRun> storyForKey(const Value& key) {
  const auto& source = VXAnalyticsSources::shared().storyRunForKey;
  if (!key.isString() || !source)
    return std::nullopt;
  return source(key.stringValue());
}

}  // namespace

void VXLocalyticsStoryRunMainEventsHandler::registerNotifications() {
  using Self = VXLocalyticsStoryRunMainEventsHandler;
  // The controller is recognised by its literal name, so this text must stay equal to the one the
  // notification carries.
  on<Self>(kNotifyVXViewControllerDidAppear, [](Self& self, const Notification& note) {
    const auto& name = userObjectOf(note);
    if (name.isString() && name.stringValue() == "VXStoryRunInfoViewController")
      self.set("Viewed Information Carousel", "Yes");
  });
  on<Self>(kNotifyStoryRunViewedWithObject, [](Self& self, const Notification& note) {
    if (userObjectOf(note).isString())
      self.viewedStoryRuns_.insert(userObjectOf(note).stringValue());
  });
  // Works from the notification's object and leaves the summary's dictionary untouched. Without a
  // lookup or a matching story nothing is sent. Language 0 is reported as "en" and any other value
  // as "de".
  on<Self>(kNotifyStoryRunDownloadDidFinish, [](Self&, const Notification& note) {
    const auto& source = VXAnalyticsSources::shared().storyRun;
    const auto story = source ? source(userObjectOf(note)) : std::nullopt;
    if (!story)
      return;
    VXLocalyticsTracker::trackEventWithName(
        "Story Running - Download Complete",
        Value::dictionary({{"Name of Story", storyName(*story)},
                           {"Language Chosen", story->selectedLanguage == 0 ? "en" : "de"}}));
  });
}

void VXLocalyticsStoryRunMainEventsHandler::initializeDictionary() {
  set("Viewed Information Carousel", "No");
  set("Total Stories Viewed", "0");
}

// Views only add keys to viewedStoryRuns_; the total is worked out here, replacing the "0" from
// initializeDictionary.
void VXLocalyticsStoryRunMainEventsHandler::sendLocalyticsEvent() {
  set("Total Stories Viewed", std::to_string(viewedStoryRuns_.size()));
  tagEvent("Story Running Summary");
}

void VXLocalyticsStoryRunDetailEventsHandler::registerNotifications() {
  using Self = VXLocalyticsStoryRunDetailEventsHandler;
  on<Self>(kNotifyVXViewControllerDidAppear, [](Self& self, const Notification& note) {
    const auto& name = userObjectOf(note);
    if (name.isString() && name.stringValue() == "VXYouTubeVideoPlayerViewController")
      self.set("Viewed Video", "Yes");
  });
  // A newly shown story also clears the marks of the one before. Without the two resets, a video
  // watched for story A would be reported for story B as well.
  on<Self>(kNotifyStoryRunViewedWithObject, [](Self& self, const Notification& note) {
    const auto story = storyForKey(userObjectOf(note));
    // A key the story module does not know names the story by its key.
    self.set("Name of Story", story                           ? storyName(*story)
                              : userObjectOf(note).isString() ? userObjectOf(note).stringValue()
                                                              : std::string("NV"));
    self.set("Viewed Video", "No");
    self.set("Listen to Audio Preview", "No");
  });
  on<Self>(kNotifyStoryRunListenToPreviewWithObject,
           [](Self& self, const Notification&) { self.set("Listen to Audio Preview", "Yes"); });
  // Copies the attributes while they still belong to the leaving page. If story B is shown before
  // A's page has fully disappeared, dict_ already names B but the copy still names A.
  on<Self>(kNotifyStoryRunViewControllerWillDisappear,
           [](Self& self, const Notification&) { self.previousViewControllerDict_ = self.dict_; });
  on<Self>(kNotifyStoryRunViewControllerDidDisappear,
           [](Self& self, const Notification&) { self.sendLocalyticsEvent(); });
}

void VXLocalyticsStoryRunDetailEventsHandler::initializeDictionary() {
  set("Name of Story", "NV");
  set("Viewed Video", "No");
  set("Listen to Audio Preview", "No");
}

// Sends the copy and not dict_, so the will-disappear notification has to arrive before the
// did-disappear one that leads here.
void VXLocalyticsStoryRunDetailEventsHandler::sendLocalyticsEvent() {
  VXLocalyticsTracker::trackEventWithName("Story Running - Story Viewed",
                                          previousViewControllerDict_);
}

// The answer is that of the moment the dictionary is filled.
void VXLocalyticsTrainingPlanMainEventsHandler::initializeDictionary() {
  set("Has Active Training Plan", VXLocalyticsHelper::yesNoString(analytics_sources::ask(
                                      VXAnalyticsSources::shared().hasActiveTrainingPlan)));
}

void VXLocalyticsTrainingPlanMainEventsHandler::sendLocalyticsEvent() {
  // Comes before tagging so that the time can be part of the event.
  setTimeSpent();
  tagEvent("Training Plans Summary");
}

void VXLocalyticsTrainingPlanDetailEventsHandler::registerNotifications() {
  using Self = VXLocalyticsTrainingPlanDetailEventsHandler;
  on<Self>(kNotifyTrainigPlanUserDetailViewedWithObject, [](Self& self, const Notification& note) {
    const auto& source = VXAnalyticsSources::shared().userTrainingPlan;
    // A plan the module does not know leaves the defaults.
    const auto plan = source ? source(userObjectOf(note)) : std::nullopt;
    // The three attributes are set together or not at all, so category, name and status describe
    // the same plan.
    if (!plan)
      return;
    self.set("Category Name", VXLocalyticsHelper::uglyCategoryNameForId(plan->categoryGlobalId));
    self.set("Plan Name", VXLocalyticsHelper::uglyTrainingPlanNameForId(plan->productId));
    self.set("Plan Status", VXLocalyticsHelper::statusStringForTrainingPlan(*plan));
  });
}

void VXLocalyticsTrainingPlanDetailEventsHandler::initializeDictionary() {
  set("Category Name", "Unknown Plans");
  set("Plan Name", "Unknown");
  set("Plan Status", "Shop");
}

void VXLocalyticsTrainingPlanDetailEventsHandler::sendLocalyticsEvent() {
  tagEvent("Training Plan Viewed");
}

namespace {
// Links the number carried by the notification to its attribute, with -1 for custom intervals. The
// same rows supply the "No" defaults, so a new row is both initialised and reported.
constexpr std::pair<std::int64_t, const char*> kIntervalDetails[] = {
    {0, "Viewed Low Intensity Intervals"}, {1, "Viewed Short Intervals"},
    {2, "Viewed Medium Intervals"},        {3, "Viewed Long Intervals"},
    {-1, "Viewed Custom Intervals"},
};
}  // namespace

void VXLocalyticsIntervalMainEventsHandler::registerNotifications() {
  using Self = VXLocalyticsIntervalMainEventsHandler;
  // An order of 2 sets "Viewed Medium Intervals"; a number outside the table, such as 4, matches
  // no row and changes nothing. Earlier marks remain, so one summary can show several kinds as
  // viewed.
  on<Self>(kNotifyIntervalDetailShownWithOptions, [](Self& self, const Notification& note) {
    const auto& order = userObjectOf(note);
    if (!order.isNumber())
      return;
    for (const auto& [value, key] : kIntervalDetails)
      if (order.intValue() == value)
        self.set(key, "Yes");
  });
  setYesOn({kNotifyIntervalWorkoutCreated}, "Created Custom Intervals");
  setYesOn({kNotifyIntervalWorkoutEdited}, "Edited Custom Intervals");
  setYesOn({kNotifyIntervalWorkoutDeleted}, "Deleted Custom Intervals");
  // The six speed bounds share one attribute: the event tells that the zones were edited, not
  // which bound.
  for (const char* key : {"fastHighBoundSpeed", "fastLowBoundSpeed", "mediumHighBoundSpeed",
                          "mediumLowBoundSpeed", "slowHighBoundSpeed", "slowLowBoundSpeed"})
    onSetting(key, [](auto& self) { self.set("Edited Interval Zones", "Yes"); });
}

void VXLocalyticsIntervalMainEventsHandler::initializeDictionary() {
  for (const auto& [value, key] : kIntervalDetails)
    set(key, "No");
  for (const char* key : {"Created Custom Intervals", "Edited Custom Intervals",
                          "Deleted Custom Intervals", "Edited Interval Zones"})
    set(key, "No");
}

void VXLocalyticsIntervalMainEventsHandler::sendLocalyticsEvent() {
  setTimeSpent();
  tagEvent("Interval Training Summary");
}
