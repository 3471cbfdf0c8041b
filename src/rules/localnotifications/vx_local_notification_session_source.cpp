/*
 * Answers the questions the reminders ask about the current user, from the session database and
 * the user module. User and database context are looked up anew for each call and nothing is kept,
 * so a change of user counts from the next call on. A missing user, context or result gives no
 * value, or zero for the count.
 */
#include "platform/coredata/fetch_request.h"
#include "platform/coredata/managed_object_context.h"
#include "platform/coredata/predicate.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/rules/localnotifications/vx_local_notification_manager.h"
#include "src/user/vx_user_module.h"

using namespace platform;
using namespace platform::coredata;

namespace {

// The current user's sessions in the session database.
class DatabaseSessionSource : public VXLocalNotificationSessionSource {
 public:
  std::optional<Date> lastSessionDate() override {
    auto userId = currentUserId();
    auto context = sessionContext();
    if (!userId || !context)
      return std::nullopt;
    auto request = FetchRequest::withEntityName("VXCoreDataSession");
    auto predicate = Predicate::parse("self.sessionInfo.userId == %@", {Value(*userId)});
    if (!predicate)
      return std::nullopt;
    request.predicate = *predicate;
    // Newest first with a limit of one, so the only row fetched is the latest session.
    request.sortDescriptors = {{"startUnixTimestamp", false}};
    request.fetchLimit = 1;
    auto rows = context->executeFetchRequest(request);
    if (!rows || rows->empty())
      return std::nullopt;
    std::int64_t millis = rows->front()->valueForKey("startUnixTimestamp").integerValue();
    // Stored times are in milliseconds. The integer division drops the fraction, so 5999 becomes 5
    // seconds.
    return Date(static_cast<double>(millis / 1000));
  }

  std::int64_t numberOfSessionsSince(Date start) override {
    auto userId = currentUserId();
    auto context = sessionContext();
    if (!userId || !context)
      return 0;
    auto request = FetchRequest::withEntityName("VXCoreDataSession");
    // The start is turned from seconds into the stored milliseconds, and a session at exactly that
    // instant counts.
    auto predicate = Predicate::parse("startUnixTimestamp >= %@ && self.sessionInfo.userId == %@",
                                      {Value(start.secondsSince1970 * 1000.0), Value(*userId)});
    if (!predicate)
      return 0;
    request.predicate = *predicate;
    auto count = context->countForFetchRequest(request);
    return count ? static_cast<std::int64_t>(*count) : 0;
  }

  std::optional<std::string> usersFirstName() override {
    auto module = VXUserModule::sharedModule();
    // Needs a login, unlike the session queries, which only need a current user.
    if (!module || !module->isCurrentUserLoggedIn())
      return std::nullopt;
    auto user = module->currentUser();
    if (!user || user->firstName().empty())
      return std::nullopt;
    return user->firstName();
  }

 private:
  static std::optional<std::string> currentUserId() {
    auto module = VXUserModule::sharedModule();
    auto user = module ? module->currentUser() : nullptr;
    if (!user)
      return std::nullopt;
    return user->objectId();
  }
  static ManagedObjectContextPtr sessionContext() {
    // The context belongs to the calling thread, so fetch it in each call and don't store it in
    // the object.
    auto context = VXDatabaseContexts::contextForCurrentThread(VXDatabaseSession::databaseClassInfo());
    return context ? *context : nullptr;
  }
};

}  // namespace

std::shared_ptr<VXLocalNotificationSessionSource> VXLocalNotificationSessionSource::databaseSource() {
  return std::make_shared<DatabaseSessionSource>();
}
