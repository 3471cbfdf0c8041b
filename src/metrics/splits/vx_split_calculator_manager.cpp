/*
 * Feeds a split calculator from session events. A start binds the session, a resume rebuilds its
 * splits and a reset clears them, each after the base class has handled the event. While the
 * session runs, every duration update sends the newest location and its trace index on to the
 * calculator.
 */
#include "src/metrics/splits/vx_split_calculator_manager.h"

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/common/vx_notification_helpers.h"

VXSplitCalculatorManager::VXSplitCalculatorManager(
    float splitValue,
    unsigned splitType,
    const std::vector<VXSplitCalculationClass>& calculationClasses)
    : splitCalculator_(std::make_shared<VXSplitCalculator>(splitValue, splitType)) {
  splitCalculator_->setEnableNotifications(true);
  splitCalculator_->addCalculations(calculationClasses);
  // The callback holds a bare this, so the destructor has to remove the observer.
  notifications::addObserver(this, kNotifySessionDurationUpdate,
                             [this](const platform::Notification& n) { onDurationUpdate(n); });
}

VXSplitCalculatorManager::~VXSplitCalculatorManager() {
  notifications::removeObserver(this);
}

void VXSplitCalculatorManager::sessionWillStart(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillStart(n);
  splitCalculator_->setSessionForCalculation(currentSession());
}

void VXSplitCalculatorManager::sessionWillResumeOld(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillResumeOld(n);
  splitCalculator_->recoverSplitsForSession(currentSession());
}

void VXSplitCalculatorManager::sessionDidReset(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidReset(n);
  splitCalculator_->reset();
}

// Notifications tell only of later events; a manager made in mid-session catches up here, binding
// the session before its splits are rebuilt.
void VXSplitCalculatorManager::recoverRunningSession() {
  if (!sessionIsActive())
    return;
  auto session = currentSession();
  if (!session)
    return;
  splitCalculator_->setSessionForCalculation(session);
  splitCalculator_->recoverSplitsForSession(session);
}

void VXSplitCalculatorManager::onDurationUpdate(const platform::Notification& n) {
  auto session = currentSession();
  auto info = session ? session->locationInfo() : nullptr;
  auto last = info ? info->lastLocation() : nullptr;
  if (!last)
    return;
  // The duration goes into a copy, so the stored location keeps its own. Without a new location
  // since the last tick, the same point is sent again with a later duration.
  auto copy = VXTransientLocationCopy(*last);
  copy->setSessionDuration(static_cast<std::int32_t>(notifications::userObject(n).integerValue()));
  // Five stored locations give index 4.
  processLocation(copy, static_cast<std::int64_t>(info->locationsCount()) - 1);
}

void VXSplitCalculatorManager::processLocation(const VXSplitCalculator::Location& location,
                                               std::int64_t gpsTraceIndex) {
  if (!sessionIsRunning())
    return;
  splitCalculator_->calculateSplitWithNewLocation(location, gpsTraceIndex, false);
}
