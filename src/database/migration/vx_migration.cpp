/*
 * Brings an installation up to the latest version step by step, with the stored
 * lastMigratedVersion as the only record of progress. migrate() puts run() on a serial worker
 * queue, which collects the migrations, sorts them by version and executes those that follow on
 * from the stored version, saving the new version after each success. The delegate hears of each
 * stage on the main thread while the worker waits. The mutex guards the handler's list, delegate,
 * queue and done flag, and is released before blocks or delegate calls run.
 */
#include "src/database/migration/vx_migration.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"

using platform::Error;

namespace {

Error migrationError(const std::string& message) {
  return Error(kVXMigrationErrorDomain, kVXMigrationErrorFailed, message);
}

std::int32_t storedVersion() {
  return VXSettings::settings()->get(settings::lastMigratedVersion);
}

}  // namespace

VXMigration::VXMigration(int version, SimpleBlock simple, AdvancedBlock advanced)
    : version_(version), simple_(std::move(simple)), advanced_(std::move(advanced)) {}

std::shared_ptr<VXMigration> VXMigration::migrateToVersionSimpleMigrationBlock(int version,
                                                                               SimpleBlock block) {
  return std::make_shared<VXMigration>(version, std::move(block), nullptr);
}

std::shared_ptr<VXMigration> VXMigration::migrateToVersionAdvancedMigrationBlock(
    int version,
    AdvancedBlock block) {
  return std::make_shared<VXMigration>(version, nullptr, std::move(block));
}

// The blocks are moved out under the lock, so they run at most once and without the mutex held; a
// second call finds both empty and returns false. An advanced block decides the result itself,
// while a simple one counts as a success once it returns.
bool VXMigration::execute() {
  SimpleBlock simple;
  AdvancedBlock advanced;
  {
    std::lock_guard lock(mutex_);
    simple.swap(simple_);
    advanced.swap(advanced_);
  }
  if (advanced)
    return advanced();
  if (simple) {
    simple();
    return true;
  }
  return false;
}

std::string VXMigration::description() const {
  return "VXMigration (Version " + std::to_string(previousVersion()) + " --> " +
         std::to_string(version_) + ")";
}

// The runner.

VXMigrationBaseHandler::~VXMigrationBaseHandler() = default;

void VXMigrationBaseHandler::init() {
  VXSettings::defaults()->set(settings::lastMigratedVersion, 0);
  // The launch is counted before the handler is made: 1 is a new installation.
  if (VXSettings::settings()->get(settings::numberOfAppLaunches) == 1)
    VXSettings::settings()->set(settings::lastMigratedVersion, latestMigrationVersion());
}

bool VXMigrationBaseHandler::migrationNeeded() const {
  return storedVersion() != latestMigrationVersion();
}

void VXMigrationBaseHandler::markForInitialMigration() {
  VXSettings::settings()->set(settings::lastMigratedVersion, 0);
}

void VXMigrationBaseHandler::addMigration(const VXMigrationPtr& migration) {
  // A migration equal to the stored version still enters the list; run() sorts out whether it
  // applies.
  if (!migration || migration->version() < storedVersion())
    return;
  std::lock_guard lock(mutex_);
  migrations_.push_back(migration);
}

bool VXMigrationBaseHandler::isMigrationDone() const {
  std::lock_guard lock(mutex_);
  return migrationDone_;
}

std::shared_ptr<VXMigrationDelegate> VXMigrationBaseHandler::delegate() const {
  std::lock_guard lock(mutex_);
  // The handler doesn't own its delegate, so this is nullptr once the delegate is gone.
  return delegate_.lock();
}

void VXMigrationBaseHandler::setDelegate(std::weak_ptr<VXMigrationDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::vector<VXMigrationPtr> VXMigrationBaseHandler::migrations() const {
  std::lock_guard lock(mutex_);
  return migrations_;
}

platform::DispatchQueuePtr VXMigrationBaseHandler::workerQueue() const {
  std::lock_guard lock(mutex_);
  return workerQueue_;
}

void VXMigrationBaseHandler::migrate() {
  if (!migrationNeeded()) {
    // With nothing to do, the handler is done at once: no queue is made and the delegate hears
    // nothing.
    std::lock_guard lock(mutex_);
    migrationDone_ = true;
    return;
  }
  auto queue = platform::DispatchQueue::createSerial("migrationWorkerQueue");
  {
    std::lock_guard lock(mutex_);
    // Cleared before the work is queued, so the flag cannot overwrite the true that run() sets at
    // its end.
    migrationDone_ = false;
    workerQueue_ = queue;
  }
  queue->async([self = sharedAs<VXMigrationBaseHandler>()] { self->run(); });
}

// Callers must not hold mutex_, since delegate() takes it. Capturing the call by reference works
// because both paths finish before returning. On the main thread the work runs directly, as a sync
// onto its own queue would deadlock; for the same reason the main thread must not block waiting
// for run().
void VXMigrationBaseHandler::tellDelegate(const std::function<void(VXMigrationDelegate&)>& call) {
  auto work = [this, &call] {
    if (auto d = delegate())
      call(*d);
  };
  if (platform::isMainThread())
    work();
  else
    platform::DispatchQueue::main()->sync(work);
}

void VXMigrationBaseHandler::run() {
  {
    // A second run starts from the list its own createMigrations makes.
    std::lock_guard lock(mutex_);
    migrations_.clear();
  }
  createMigrations();
  std::vector<VXMigrationPtr> list;
  {
    std::lock_guard lock(mutex_);
    std::stable_sort(migrations_.begin(), migrations_.end(),
                     [](const auto& a, const auto& b) { return a->version() < b->version(); });
    // The loop works on a copy, so the lock isn't held while migrations execute.
    list = migrations_;
  }
  tellDelegate([&](VXMigrationDelegate& d) { d.migrationsWillStart(list); });

  bool failed = false;
  for (const auto& migration : list) {
    // Read afresh each round, because the previous migration may have moved it. With 3 stored,
    // version 2 is skipped, and version 5 stops the run unless its previousVersion() is 3.
    const std::int32_t current = storedVersion();
    if (migration->previousVersion() != current) {
      // One already done is skipped; one beyond a missing number cannot run, and the run
      // must not pass for a success that leaves the installation behind.
      if (migration->version() <= current)
        continue;
      const Error error = migrationError("Migration with version " +
                                         std::to_string(migration->version()) + " failed!");
      tellDelegate([&](VXMigrationDelegate& d) { d.migrationDidFail(migration, error); });
      failed = true;
      break;
    }
    tellDelegate([&](VXMigrationDelegate& d) { d.migrationWillRun(migration); });
    if (!migration->execute()) {
      const Error error = migrationError("Migration with version " +
                                         std::to_string(migration->version()) + " failed!");
      tellDelegate([&](VXMigrationDelegate& d) { d.migrationDidFail(migration, error); });
      failed = true;
      break;
    }
    // Saved only after success, so a failure leaves the last completed version and a later run
    // resumes from there.
    VXSettings::settings()->set(settings::lastMigratedVersion, migration->version());
    tellDelegate([&](VXMigrationDelegate& d) { d.migrationDidRun(migration); });
  }
  // The list ran out below the latest version: a migration is missing.
  if (!failed && storedVersion() < latestMigrationVersion())
    failed = true;
  if (!failed) {
    tellDelegate([&](VXMigrationDelegate& d) { d.migrationsDidSucceed(list); });
  } else {
    const Error error = migrationError("The app migration failed!");
    tellDelegate([&](VXMigrationDelegate& d) { d.migrationsDidFailWithError(error); });
  }
  std::lock_guard lock(mutex_);
  // Set after failures too: done means the run has ended, not that it succeeded.
  migrationDone_ = true;
}
