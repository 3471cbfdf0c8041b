#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/healthkit/health_types.h"

struct sqlite3;

namespace platform {

// Asks the user which types the app may share (write) and read. Called on the
// store's queue with the types not answered before; answers are remembered.
class HealthPermissionSheet {
 public:
  struct Answers {
    std::set<std::string> shareAllowed;  // identifiers
    std::set<std::string> readAllowed;
  };
  virtual ~HealthPermissionSheet() = default;
  virtual Answers ask(const std::set<HealthObjectType>& toShare, const std::set<HealthObjectType>& toRead) = 0;
};

// The sheet of this build: the answers stand in the standard user defaults
// under kHealthPermissionSettingKey, a dictionary of identifier to
// "share"/"read"/"both"/"none"; a type not listed is refused.
class SettingsHealthPermissionSheet : public HealthPermissionSheet {
 public:
  static constexpr const char* kHealthPermissionSettingKey = "KVHealthPermissions";
  Answers ask(const std::set<HealthObjectType>& toShare, const std::set<HealthObjectType>& toRead) override;
};

// Answers from a script (tests); counts how often it was shown.
class ScriptedHealthPermissionSheet : public HealthPermissionSheet {
 public:
  explicit ScriptedHealthPermissionSheet(Answers answers) : answers_(std::move(answers)) {}
  Answers ask(const std::set<HealthObjectType>& toShare, const std::set<HealthObjectType>& toRead) override;
  int timesShown() const { return shown_; }

 private:
  Answers answers_;
  std::atomic<int> shown_{0};
};

// The health store: authorization, saving and reading, kept in its own SQLite
// file (by default "Library/Health/HealthStore.sqlite"). Completions and query
// handlers run on the store's serial queue, never on the caller's thread.
class HealthStore : public Object {
 public:
  static constexpr const char* kErrorDomain = "com.apple.healthkit";
  // Codes as on the phone.
  static constexpr std::int64_t kErrorHealthDataUnavailable = 1;
  static constexpr std::int64_t kErrorInvalidArgument = 3;
  static constexpr std::int64_t kErrorAuthorizationDenied = 4;
  static constexpr std::int64_t kErrorDatabaseInaccessible = 6;
  static constexpr std::int64_t kErrorNoData = 11;

  using Completion = std::function<void(bool success, std::optional<Error> error)>;

  // Whether this system keeps health data; tests of callers may switch it off.
  static bool isHealthDataAvailable();
  static void setHealthDataAvailable(bool available);
  // Whether a health app of the system shares this store with the user, who enters data and
  // allows access there (the phone's Health app). This system has none: the store is the
  // app's own file, which no other program fills or reads, so nothing can be imported from it
  // and nothing shared into it is seen. Tests that stand in for a phone switch it on.
  static bool hasSystemHealthApp();
  static void setHasSystemHealthApp(bool present);
  static std::string defaultStorePath();

  // The store at the default path with the settings sheet.
  HealthStore();
  // A damaged file is moved aside to "<path>.damaged" and logged, and the store starts empty.
  HealthStore(std::string path, std::shared_ptr<HealthPermissionSheet> sheet);
  ~HealthStore() override;

  HealthAuthorizationStatus authorizationStatusForType(const HealthObjectType& type) const;
  // Shows the sheet for the types not answered yet, remembers the answers and
  // calls completion exactly once: success means the question was answered, not
  // that anything was allowed. A share type that may not be shared fails with
  // kErrorInvalidArgument and asks nothing.
  void requestAuthorizationToShareTypes(const std::set<HealthObjectType>& shareTypes,
                                        const std::set<HealthObjectType>& readTypes,
                                        Completion completion);

  // All or nothing: when any object's type is not authorized for sharing, or a
  // quantity's unit does not fit its type, nothing is written.
  void saveObjects(std::vector<HealthObject> objects, Completion completion);
  void saveObject(HealthObject object, Completion completion);

  // Characteristics; an error when reading is not allowed or nothing is set.
  Result<HealthBiologicalSex> biologicalSexWithError() const;
  Result<Date> dateOfBirthWithError() const;
  // The user's own entries (what the phone's Health app edits); no permission needed.
  Status setBiologicalSex(HealthBiologicalSex sex);
  Status setDateOfBirth(Date date);

  // Quantity samples of type, newest end date first (or oldest first), at most
  // limit (0: all). Without read permission the results are empty, as on the phone.
  struct SampleQuery {
    HealthObjectType sampleType;
    size_t limit = 0;
    bool newestFirst = true;
    std::function<void(std::vector<HealthQuantitySample>, std::optional<Error>)> resultsHandler;
  };
  void executeQuery(SampleQuery query);
  // Workouts saved, oldest first (what the app wrote; tests).
  std::vector<HealthWorkout> workouts() const;

  const std::string& path() const { return path_; }
  const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

 private:
  void open();
  bool readAllowed(const std::string& identifier) const;
  std::optional<std::string> characteristic(const std::string& identifier) const;
  Status setCharacteristic(const std::string& identifier, const std::string& value);

  std::string path_;
  std::shared_ptr<HealthPermissionSheet> sheet_;
  std::shared_ptr<DispatchQueue> queue_;
  mutable std::mutex mutex_;  // db_ and the caches
  sqlite3* db_ = nullptr;
  std::map<std::string, HealthAuthorizationStatus> share_;
  std::map<std::string, bool> read_;
};

}  // namespace platform
