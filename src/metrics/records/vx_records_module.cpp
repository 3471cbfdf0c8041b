/*
 * Runs the record search for the current session and translates its records to and from their
 * network form. A new GPS location goes into both split calculators; a split they complete comes
 * back as a notification and is passed to the records calculator. Starting or resuming a session
 * makes a new calculator, and the observers must be registered after that because they are bound
 * to its models. When the session stops, the last location is fed in and the session is saved. The
 * two write methods work on stored rows alone and need no calculator.
 */
#include "src/metrics/records/vx_records_module.h"

#include "src/database/objects/vx_database_record.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/network/objects/session.h"
#include "src/session/vx_gps_notifications.h"

VXRecordsModule::VXRecordsModule() = default;

// The observers capture a raw this, so they have to be gone before the object is. The GPS module
// is optional and held weakly, hence the lock.
VXRecordsModule::~VXRecordsModule() {
  removeSelfAsTransformer();
  unRegisterNotifications();
  if (auto gps = gpsModule.lock())
    gps->removeDelegate(this);
}

void VXRecordsModule::frameworkDidFinishStartup() {
  registerSelfAsTransformer();
  if (auto gps = gpsModule.lock())
    gps->addDelegate(sharedAs<VXRecordsModule>());
}

void VXRecordsModule::shutdownModule() {
  if (auto gps = gpsModule.lock())
    gps->removeDelegate(this);
}

void VXRecordsModule::sessionWillStart(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillStart(n);
  recordsCalculator_ = std::make_shared<VXRecordsCalculator>(currentSession());
  // Removing first keeps a second start without a reset from leaving two sets of observers, which
  // would handle each location twice.
  unRegisterRecordsNotifications();
  registerRecordsNotifications();
}

void VXRecordsModule::sessionWillResumeOld(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillResumeOld(n);
  recordsCalculator_ = std::make_shared<VXRecordsCalculator>(currentSession());
  // Done before the observers are registered, so a split announced while the old ones are
  // recovered does not reach the handlers here.
  recordsCalculator_->resetRecoveringSplits(true);
  unRegisterRecordsNotifications();
  registerRecordsNotifications();
}

void VXRecordsModule::sessionWillStop(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillStop(n);
  // Only the observers go; the calculator stays, because sessionDidStopWillMoveLocationDataToDisk
  // still feeds it.
  unRegisterRecordsNotifications();
}

void VXRecordsModule::sessionDidReset(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidReset(n);
  // Otherwise the next location to arrive would be handled together with one from before the
  // reset.
  previousLocation_.reset();
  if (recordsCalculator_)
    recordsCalculator_->reset();
  unRegisterRecordsNotifications();
}

void VXRecordsModule::registerRecordsNotifications() {
  notifications::addObserver(this, kNotifyGpsDataValid,
                             [this](const platform::Notification& n) { newLocationAvailable(n); });
  if (!recordsCalculator_)
    return;
  // Both calculators announce splits under the same name, so the model given as sender is what
  // separates 100 m splits from 161 m ones.
  notifications::addObserver(this, kSplitCalculatorNewSplitAvailable,
                             recordsCalculator_->kmSplitCalculator()->model().get(),
                             [this](const platform::Notification& n) { newKmSplitAvailable(n); });
  notifications::addObserver(this, kSplitCalculatorNewSplitAvailable,
                             recordsCalculator_->miSplitCalculator()->model().get(),
                             [this](const platform::Notification& n) { newMiSplitAvailable(n); });
}

void VXRecordsModule::unRegisterRecordsNotifications() {
  notifications::removeObserver(this, kNotifyGpsDataValid);
  notifications::removeObserver(this, kSplitCalculatorNewSplitAvailable);
}

void VXRecordsModule::unRegisterNotifications() {
  notifications::removeObserver(this);
}

void VXRecordsModule::newLocationAvailable(const platform::Notification& n) {
  auto location = notifications::userObject(n).asObjectOf<VXDatabaseLocation>();
  auto session = currentSession();
  auto info = session ? session->locationInfo() : nullptr;
  if (!location || !info || !recordsCalculator_)
    return;
  // One location behind, so the standstill rule sees the following location.
  const auto index = static_cast<std::int64_t>(info->locationsCount()) - 2;
  // The index belongs to previousLocation_, not to the new location: with 5 stored locations the
  // new one is at 4 and index is 3. On the first location previousLocation_ is null and index is
  // -1; the signed cast keeps that from wrapping.
  for (const auto& calculator :
       {recordsCalculator_->kmSplitCalculator(), recordsCalculator_->miSplitCalculator()})
    calculator->calculateSplitWithNewLocation(previousLocation_, location.get(), index, false);
  // Moves on only after both calculators have used the old value.
  previousLocation_ = location;
}

void VXRecordsModule::newKmSplitAvailable(const platform::Notification& n) {
  auto split = notifications::userObject(n).asObjectOf<VXSplitItem>();
  if (split && recordsCalculator_)
    recordsCalculator_->calculateRecordsWithNewSplit(*split, kRecordsSplitDistanceKm);
}

void VXRecordsModule::newMiSplitAvailable(const platform::Notification& n) {
  auto split = notifications::userObject(n).asObjectOf<VXSplitItem>();
  if (split && recordsCalculator_)
    recordsCalculator_->calculateRecordsWithNewSplit(*split, kRecordsSplitDistanceMi);
}

// Live feeding runs one location behind, so the newest one is still pending here. With 5 stored
// locations, indices up to 3 have been fed and this adds 4. The records taken from totals come
// next, and the save is last so that it includes them.
void VXRecordsModule::sessionDidStopWillMoveLocationDataToDisk() {
  auto session = currentSession();
  auto info = session ? session->locationInfo() : nullptr;
  if (!info || !recordsCalculator_)
    return;
  previousLocation_ = info->lastLocation();
  addLastLocationToSplitCalculatorsWithNewLocation(
      previousLocation_, static_cast<std::int64_t>(info->locationsCount()) - 1);
  recordsCalculator_->checkAndSetCalculatableRecords();
  (void)session->save();
}

void VXRecordsModule::addLastLocationToSplitCalculatorsWithNewLocation(
    const std::shared_ptr<VXDatabaseLocation>& location,
    std::int64_t gpsTraceIndex) {
  if (!recordsCalculator_)
    return;
  // No location follows the last one, hence nullptr; the final true marks it as the end of the
  // trace.
  for (const auto& calculator :
       {recordsCalculator_->kmSplitCalculator(), recordsCalculator_->miSplitCalculator()})
    calculator->calculateSplitWithNewLocation(location, nullptr, gpsTraceIndex, true);
}

std::optional<std::uint64_t> VXRecordsModule::recordTypeForName(const std::string& name) {
  // The bound must grow with the enum, whose types run from 0 to 9; a type beyond it would not be
  // found by name.
  for (std::uint64_t type = 0; type < 10; ++type)
    if (VXDatabaseRecord::nameForType(type) == name)
      return type;
  return std::nullopt;
}

void VXRecordsModule::writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& session,
                                          VXNetworkSession& network) {
  auto info = session ? session->recordsInfo() : nullptr;
  if (!info)
    return;
  const auto records = info->records();
  // Leaves network.records as it was, whereas a session whose records are all unset sends an empty
  // list. The difference matters to writeNetworkObject, which ignores a missing list but lets an
  // empty one clear the session.
  if (records.empty())
    return;
  std::vector<VXNetworkRecord> out;
  for (const auto& record : records) {
    // A duration of 0 only marks a record not yet set; the server would take it as 0 ms.
    const double duration = record ? record->duration().value_or(0) : 0;
    // Also skips a null record, counted as 0 above, before it is dereferenced, and a NaN duration,
    // which fails the comparison.
    if (!(duration > 0))
      continue;
    VXNetworkRecord sent;
    sent.name = record->name();
    // The fraction is dropped: 245000.7 is sent as 245000.
    sent.duration = static_cast<std::int64_t>(duration);
    sent.timestamp = record->timestamp();
    out.push_back(std::move(sent));
  }
  network.records = std::move(out);
}

void VXRecordsModule::writeNetworkObject(const VXNetworkSession& network,
                                         const std::shared_ptr<VXDatabaseSession>& session) {
  // The received list replaces the session's records instead of being merged with them. The new
  // rows are all built before an old one is touched, so an early return leaves the session's
  // records in place.
  if (!network.records || !session)
    return;
  auto info = session->recordsInfo();
  if (!info)
    return;
  std::vector<std::shared_ptr<VXDatabaseRecord>> received;
  for (const auto& record : *network.records) {
    if (record.duration && *record.duration < 0)
      continue;  // no time is below 0
    auto row = VXDatabaseRecord::createObject();
    if (!row)
      return;  // nothing replaced when the store cannot make rows
    const std::string name = record.name.value_or("");
    row->setName(name);
    // A name outside the table still gets its row, only without a type being set.
    if (auto type = recordTypeForName(name))
      row->setType(*type);
    if (record.duration)
      row->setDuration(static_cast<double>(*record.duration));
    row->setTimestamp(record.timestamp);
    received.push_back(std::move(row));
  }
  for (const auto& old : info->records()) {
    info->removeRecord(old);
    (void)old->deleteObject();
  }
  // Two received entries with the same name give two rows; nothing here joins them.
  for (const auto& row : received)
    info->addRecord(row);
}
