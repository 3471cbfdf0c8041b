#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

struct sqlite3;

namespace platform {
class DispatchQueue;
}

class VXClassicMigrationHandler;
class VXDatabaseUser;

inline constexpr const char* kVXClassicMigrationErrorDomain =
    "com.kestravon.ios.kestravon.classicMigration";

// Error codes of the import.
enum VXClassicMigrationErrorCode : std::int64_t {
  VXClassicMigrationErrorOpenDatabase = 1,
  VXClassicMigrationErrorGeoImages = 2,
  VXClassicMigrationErrorSessions = 3,
  VXClassicMigrationErrorGPSData = 4,
  VXClassicMigrationErrorHeartRateData = 5,
  VXClassicMigrationErrorUsers = 6,
  VXClassicMigrationErrorVoices = 7,
  VXClassicMigrationErrorWorkouts = 8,
  // The new stores hold data and no import was interrupted: nothing is wiped.
  VXClassicMigrationErrorStoresNotEmpty = 9,
  // The run ended, but some workers failed; the user info lists their errors.
  VXClassicMigrationErrorWorkersFailed = 10,
  // A user could not be stored, or its password or token not kept in the secret store.
  VXClassicMigrationErrorSavingUser = 11,
  // A step of the old file's schema upgrade could not be written; the upgrade stops there.
  VXClassicMigrationErrorUpgrade = 12,
};

inline constexpr const char* VXMigrationInfoDBUserIds = "VXMigrationInfoDBUserIds";
inline constexpr const char* VXMigrationInfoDBWorkoutIds = "VXMigrationInfoDBWorkoutIds";
inline constexpr const char* VXMigrationInfoDBSessionIds = "VXMigrationInfoDBSessionIds";
inline constexpr const char* VXMigrationInfoDBLastLoggedInUser =
    "VXMigrationInfoDBLastLoggedInUser";

// Outside a run only a failure to open the old file reaches databaseMigrationFailed. A run
// that started ends with exactly one call, succeeded or failed (error 10 listing the workers'
// errors), once every worker is done and the run is marked complete.
class VXClassicMigrationDelegate {
 public:
  virtual ~VXClassicMigrationDelegate() = default;
  virtual void databaseMigrationSucceeded(VXClassicMigrationHandler& /*handler*/) {}
  virtual void databaseMigrationFailed(VXClassicMigrationHandler& /*handler*/,
                                       const platform::Error& /*error*/) {}
  virtual void databaseMigration(VXClassicMigrationHandler& /*handler*/, float /*progress*/) {}
};

// One kind of data of the old file. Workers run one after another on the import's queue.
class VXClassicMigrationWorkerBase : public platform::Object {
 public:
  explicit VXClassicMigrationWorkerBase(std::weak_ptr<VXClassicMigrationHandler> handler)
      : handler_(std::move(handler)) {}
  virtual void migrateDatabase(sqlite3* /*connection*/) {}

 protected:
  std::shared_ptr<VXClassicMigrationHandler> handler() const { return handler_.lock(); }

 private:
  std::weak_ptr<VXClassicMigrationHandler> handler_;
};

using VXClassicMigrationWorkerClass = std::function<std::shared_ptr<VXClassicMigrationWorkerBase>(
    std::weak_ptr<VXClassicMigrationHandler>)>;

class VXClassicMigrationHandler : public platform::Object {
 public:
  // The default worker list.
  static std::shared_ptr<VXClassicMigrationHandler> create();
  static std::shared_ptr<VXClassicMigrationHandler> createWithWorkers(
      std::vector<VXClassicMigrationWorkerClass> workers);
  static std::vector<VXClassicMigrationWorkerClass> defaultWorkers();
  ~VXClassicMigrationHandler() override;

  bool shouldDoMigration();
  bool migrateDatabase();
  // During a run: kept for the run's final call, and the run goes on. Outside a run: reported
  // to the delegate on the main queue.
  void errorOccuredWithError(const platform::Error& error);
  void resetMigration();
  // The imported user who was logged in; nullptr when there is none.
  std::shared_ptr<VXDatabaseUser> lastLoggedInUser();
  sqlite3* initializeOldDatabase();

  std::shared_ptr<VXClassicMigrationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<VXClassicMigrationDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // Touched by the workers on the import queue only, one at a time.
  platform::Value& migrationInfo() { return migrationInfo_; }
  // One of the id maps of migrationInfo: old row id to the new record's objectId.
  void addToMigrationInfoObjectId(const char* map, const std::string& objectId, std::int64_t oldId);
  // Empty when the old row was not imported.
  std::string migratedObjectId(const char* map, std::int64_t oldId) const;
  sqlite3* databaseConnection() const { return connection_; }
  // Unix milliseconds, two calendar months before the handler was created.
  std::int64_t sessionsMigrationTimeStamp() const { return sessionsMigrationTimeStamp_; }
  const std::vector<VXClassicMigrationWorkerClass>& migrationWorkers() const { return workers_; }
  // True from the queued start of a run until its final call.
  bool isRunning() const { return running_; }
  // The user worker: the old user's password is in the secret store now, so the old file's
  // copy is cleared once the run is complete.
  void notePasswordStored(std::int64_t oldUserId);

  // An error with the connection's message in place of %s.
  platform::Error errorWithCode(std::int64_t code, const char* format) const;

 private:
  explicit VXClassicMigrationHandler(std::vector<VXClassicMigrationWorkerClass> workers);
  bool storesMayBeEmptied() const;
  void finishRun();
  void reportEnd();
  void closeConnection();
  // Clears the passwords a finished run still owes to the old file; kept for the next launch
  // when that fails.
  void clearPasswordsToClear();

  std::shared_ptr<VXClassicMigrationDelegate> delegate_;
  platform::Value migrationInfo_ = platform::Value(platform::Dictionary{});
  sqlite3* connection_ = nullptr;
  std::int64_t sessionsMigrationTimeStamp_ = 0;
  std::vector<VXClassicMigrationWorkerClass> workers_;
  std::shared_ptr<platform::DispatchQueue> workerQueue_;
  std::mutex errorsMutex_;
  std::vector<platform::Error> workerErrors_;
  std::atomic<bool> running_{false};
  // Import queue only, then read by finishRun after the workers.
  std::vector<std::int64_t> passwordsStored_;
};
