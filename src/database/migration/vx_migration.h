#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "src/framework/settings/vx_settings_key.h"

inline constexpr const char* kVXMigrationErrorDomain = "com.kestravon.ios.kestravon.migration";
inline constexpr std::int64_t kVXMigrationErrorFailed = 2;

namespace settings {
// The version reached by the last successful migration (default 0).
VX_SETTING(std::int32_t, lastMigratedVersion);
}  // namespace settings

// One numbered data migration: it runs when the stored version is its version minus 1.
class VXMigration : public platform::Object {
 public:
  using SimpleBlock = std::function<void()>;
  using AdvancedBlock = std::function<bool()>;

  VXMigration(int version, SimpleBlock simple, AdvancedBlock advanced);
  // Work that cannot fail.
  static std::shared_ptr<VXMigration> migrateToVersionSimpleMigrationBlock(int version,
                                                                           SimpleBlock block);
  // Work that reports success.
  static std::shared_ptr<VXMigration> migrateToVersionAdvancedMigrationBlock(int version,
                                                                             AdvancedBlock block);

  int version() const { return version_; }
  int previousVersion() const { return version_ - 1; }
  // Runs the work once (the blocks are dropped after); false without any work.
  bool execute();
  // "VXMigration (Version 1 --> 2)".
  std::string description() const;

 private:
  const int version_;
  std::mutex mutex_;
  SimpleBlock simple_;
  AdvancedBlock advanced_;
};

using VXMigrationPtr = std::shared_ptr<VXMigration>;

// Progress of a run, every call on the main thread (the worker waits for it). Optional.
class VXMigrationDelegate {
 public:
  virtual ~VXMigrationDelegate() = default;
  virtual void migrationsWillStart(const std::vector<VXMigrationPtr>& migrations) {}
  virtual void migrationWillRun(const VXMigrationPtr& migration) {}
  virtual void migrationDidRun(const VXMigrationPtr& migration) {}
  virtual void migrationDidFail(const VXMigrationPtr& migration, const platform::Error& error) {}
  virtual void migrationsDidSucceed(const std::vector<VXMigrationPtr>& migrations) {}
  virtual void migrationsDidFailWithError(const platform::Error& error) {}
};

// Runs the missing migrations in ascending order on a worker queue and stores progress after
// each, so a run that ends early resumes at the next launch. Subclasses list their migrations
// and the latest version; make them with create<T>() so the start-up rules see the subclass.
class VXMigrationBaseHandler : public platform::Object {
 public:
  template <typename T, typename... Args>
  static std::shared_ptr<T> create(Args&&... args) {
    auto handler = std::make_shared<T>(std::forward<Args>(args)...);
    handler->init();
    return handler;
  }

  ~VXMigrationBaseHandler() override;

  bool migrationNeeded() const;
  void migrate();
  // Every migration runs at the next migrate().
  void markForInitialMigration();
  // Kept only when its version is not below the stored version.
  void addMigration(const VXMigrationPtr& migration);

  bool isMigrationDone() const;
  std::shared_ptr<VXMigrationDelegate> delegate() const;
  void setDelegate(std::weak_ptr<VXMigrationDelegate> delegate);
  std::vector<VXMigrationPtr> migrations() const;
  platform::DispatchQueuePtr workerQueue() const;

  virtual int latestMigrationVersion() const { return 0; }
  virtual void createMigrations() {}

 protected:
  VXMigrationBaseHandler() = default;
  // Registers the default of the stored version; a first launch starts at the latest version.
  void init();

 private:
  void run();
  void tellDelegate(const std::function<void(VXMigrationDelegate&)>& call);

  mutable std::mutex mutex_;
  bool migrationDone_ = false;
  std::weak_ptr<VXMigrationDelegate> delegate_;
  std::vector<VXMigrationPtr> migrations_;
  platform::DispatchQueuePtr workerQueue_;
};
