/*
 * Ties the names of the default screen summary handlers to factories that build them. What is
 * passed on is a way to create a handler, not a handler, so registering alone starts no summary.
 * The app session and session-aware handlers aren't entered here, as they come from their own
 * create() methods.
 */
#include "src/analytics/hub/vx_localytics_handler.h"
#include "src/analytics/summaries/vx_localytics_history_share_events_handlers.h"
#include "src/analytics/summaries/vx_localytics_routes_events_handlers.h"
#include "src/analytics/summaries/vx_localytics_settings_events_handler.h"
#include "src/analytics/summaries/vx_localytics_story_plan_interval_events_handlers.h"

namespace {

// The lambda captures nothing and calls make for T anew each time it runs. The name is a separate
// argument because the type can't supply its own text, so the two have to be kept in step by hand.
template <typename T>
void registerHandlerClass(const char* name) {
  VXLocalyticsHandler::registerEventsHandlerClass(
      name, [] { return VXLocalyticsEventsHandler::make<T>(); });
}

}  // namespace

// A handler class meant to be available by default needs a line here. The shared base
// VXLocalyticsRoutesEventsHandler has none, since it reports no event itself.
void VXLocalyticsHandler::registerDefaultEventsHandlerClasses() {
  registerHandlerClass<VXLocalyticsHistoryEventsHandler>("VXLocalyticsHistoryEventsHandler");
  registerHandlerClass<VXLocalyticsSessionDetailEventsHandler>(
      "VXLocalyticsSessionDetailEventsHandler");
  registerHandlerClass<VXLocalyticsShareEventsHandler>("VXLocalyticsShareEventsHandler");
  registerHandlerClass<VXLocalyticsSettingsEventsHandler>("VXLocalyticsSettingsEventsHandler");
  registerHandlerClass<VXLocalyticsTrainingPlanMainEventsHandler>(
      "VXLocalyticsTrainingPlanMainEventsHandler");
  registerHandlerClass<VXLocalyticsTrainingPlanDetailEventsHandler>(
      "VXLocalyticsTrainingPlanDetailEventsHandler");
  registerHandlerClass<VXLocalyticsNewsfeedEventsHandler>("VXLocalyticsNewsfeedEventsHandler");
  registerHandlerClass<VXLocalyticsIntervalMainEventsHandler>(
      "VXLocalyticsIntervalMainEventsHandler");
  registerHandlerClass<VXLocalyticsStoryRunMainEventsHandler>(
      "VXLocalyticsStoryRunMainEventsHandler");
  registerHandlerClass<VXLocalyticsStoryRunDetailEventsHandler>(
      "VXLocalyticsStoryRunDetailEventsHandler");
  registerHandlerClass<VXLocalyticsManualActivityEventsHandler>(
      "VXLocalyticsManualActivityEventsHandler");
  registerHandlerClass<VXLocalyticsRoutesMainEventsHandler>("VXLocalyticsRoutesMainEventsHandler");
  registerHandlerClass<VXLocalyticsRoutesDetailEventsHandler>(
      "VXLocalyticsRoutesDetailEventsHandler");
  registerHandlerClass<VXLocalyticsRoutesSearchEventsHandler>(
      "VXLocalyticsRoutesSearchEventsHandler");
}
