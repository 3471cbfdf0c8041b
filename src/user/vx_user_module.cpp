/*
 * Holds the app's current user and carries a change of it to the engine, the remembered id, the
 * saved states and the listeners. At start the remembered id is turned back into a stored record,
 * and once startup ends the engine is told of it and observing begins. A new user goes through
 * updateOrCreateUser first, and the record that comes out, not the object passed in, becomes
 * current. The pointer to the current user is guarded by a mutex, and readers get their own shared
 * copy of it. The login type migration works on the stored records.
 */
#include "src/user/vx_user_module.h"
#include "src/user/vx_user_module_internal.h"

#include <utility>

#include "platform/foundation/application.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/time_zone.h"
#include "src/database/core/vx_database.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/core/vx_framework.h"
#include "src/framework/helpers/helper.h"
#include "src/network/client/vx_server_operation.h"
#include "src/user/vx_user_conversion.h"
#include "src/user/vx_user_module_helper.h"
#include "src/user/vx_user_module_internal.h"

using platform::Value;
using user_module::logError;

namespace {

bool hasText(const std::string& text) {
  return !text.empty();
}

}  // namespace

VXUserModule::VXUserModule() {
  // A missing id is saved as a null value, and anything but a string is read back as no id. Both
  // closures hold a bare this, so they must not run once the module is destroyed.
  registerAutoSavedProperty(
      "lastLoggedInUserId",
      [this] { return lastLoggedInUserId_ ? Value(*lastLoggedInUserId_) : Value(); },
      [this](const Value& v) {
        lastLoggedInUserId_ =
            v.isString() ? std::optional<std::string>(v.asString()) : std::nullopt;
      });
  transformers_.reserve(10);
  // A failed setup is logged and construction goes on, so later code has to cope with lookups that
  // fail and objects that cannot be created, as updateOrCreateUser does.
  if (const auto* cls = VXDatabaseClassNamed(VXDatabaseUser::kClassName)) {
    if (auto st = VXDatabase::setupDatabaseStackWithDatabaseClasses({cls}); !st)
      logError("User store: " + st.error().localizedDescription());
  }
}

VXUserModule::~VXUserModule() = default;

// --- module life -----------------------------------------------------------------

bool VXUserModule::checkForCorrectConfiguration() {
  // The engine must be set before this is asked: without one the configuration counts as wrong,
  // just as with an empty key, secret or version.
  auto e = engine();
  auto filled = [](const std::optional<std::string>& v) { return v && !v->empty(); };
  return e && filled(e->appKey()) && filled(e->appSecret()) && filled(e->appVersion());
}

// The id comes from the member, not from the dictionary, so the auto-saved property has to be
// restored before this runs.
void VXUserModule::loadState(const platform::Dictionary&) {
  loadLastLoggedInUser();
}

void VXUserModule::setLastLoggedInUserId(std::optional<std::string> objectId) {
  lastLoggedInUserId_ = std::move(objectId);
}

// The store is read outside the lock, so readers of the current user do not wait for it. With no
// id or a failed read the current user becomes null, while the id itself stays untouched.
void VXUserModule::loadLastLoggedInUser() {
  UserPtr user;
  if (lastLoggedInUserId_ && !lastLoggedInUserId_->empty()) {
    auto found = VXDatabaseUser::findByObjectId(*lastLoggedInUserId_);
    if (found)
      user = *found;
    else
      logError("Cannot read the last user: " + found.error().localizedDescription());
  }
  std::lock_guard lock(userMutex_);
  currentUser_ = std::move(user);
}

// Loading only set the pointer, so the engine gets the restored user here, provided its global id
// is not 0. No change notification is posted for a restored user.
void VXUserModule::frameworkDidFinishStartup() {
  if (isCurrentUserLoggedIn()) {
    if (auto e = engine())
      e->setUser(networkUserForDatabaseUser(currentUser()));
  }
  registerNotifications();
}

void VXUserModule::registerNotifications() {
  auto& center = platform::NotificationCenter::defaultCenter();
  // Held weakly, so the observers do not keep the module alive and do nothing once it is gone.
  std::weak_ptr<VXUserModule> weakSelf = sharedAs<VXUserModule>();
  userDataObserver_ =
      center.addObserver(VXNUserDataChanged, nullptr, [weakSelf](const platform::Notification& n) {
        if (auto self = weakSelf.lock())
          self->userDataDidChange(n);
      });
  if (VXHelper::isBackgroundSupported()) {
    foregroundObserver_ =
        center.addObserver(platform::kUIApplicationWillEnterForegroundNotification, nullptr,
                           [weakSelf](const platform::Notification&) {
                             if (auto self = weakSelf.lock())
                               self->applicationWillEnterForeground();
                           });
  }
}

// Unlike logout, this keeps lastLoggedInUserId_ and the record's secrets, so the same user can be
// restored at the next start.
void VXUserModule::shutdownModule() {
  userDataObserver_.reset();
  foregroundObserver_.reset();
  transformers_.clear();
  delegates_.clear();
  {
    std::lock_guard lock(userMutex_);
    currentUser_.reset();
  }
  if (auto e = engine())
    e->setUser(std::nullopt);
}

void VXUserModule::saveModuleStates() {
  if (auto framework = this->framework())
    framework->saveStatesForAllModules();
}

void VXUserModule::postNotification(const char* name, Value userObject) {
  notifications::postNotificationName(name, sharedAs<platform::Object>(), std::move(userObject));
}

// --- the current user --------------------------------------------------------------

VXUserModule::UserPtr VXUserModule::currentUser() const {
  std::lock_guard lock(userMutex_);
  return currentUser_;
}

bool VXUserModule::isCurrentUserLoggedIn() const {
  // One copy of the pointer serves both the null check and the read, so a change on another thread
  // cannot come between them.
  auto user = currentUser();
  return user && user->globalId() != 0;
}

// The user is transient: it reaches the store when updateOrCreateUser copies it into a record.
VXUserModule::UserPtr VXUserModule::defaultUser() const {
  auto user = VXDatabaseUser::createTransientObject();
  const auto today = VXUserModuleHelper::timeZoneIndependentDateFromDate(platform::Date::now());
  // The date is split and put together again by the same GMT calendar, so the device's time zone
  // cannot move the day.
  platform::Calendar gmt(platform::Locale::current(), platform::TimeZone::gmt());
  auto parts = gmt.components(
      platform::kCalendarUnitYear | platform::kCalendarUnitMonth | platform::kCalendarUnitDay,
      today);
  parts.year -= 12;
  parts.day += 1;
  user->setBirthday(gmt.dateFromComponents(parts));
  const bool metric = VXHelper::currentLocaleUsesMetric();
  // For weight, temperature and liquid alike, 0 goes with the metric system and 1 with the other.
  user->setUsesMetricSystem(metric);
  user->setWeightUnit(metric ? 0 : 1);
  user->setTemperatureUnit(metric ? 0 : 1);
  user->setLiquidUnit(metric ? 0 : 1);
  user->setGenderIsMale(true);
  // Empty, not missing: the form shows blank fields.
  user->proxy()->setValueForKey("firstName", Value(""));
  user->proxy()->setValueForKey("lastName", Value(""));
  user->setLoginType(VXLoginTypeUndefined);
  return user;
}

// The order matters: the pointer is set first because isCurrentUserLoggedIn reads it, the id is
// settled before the states are saved, and listeners are told last, when all of that is in place.
void VXUserModule::changeCurrentUserTo(const UserPtr& user) {
  {
    std::lock_guard lock(userMutex_);
    currentUser_ = user;
  }
  if (auto e = engine())
    e->setUser(networkUserForDatabaseUser(user));
  // A user with a global id is remembered and null forgets the id. A local user takes neither
  // branch and leaves the id as it was, which is why loginAnonymously clears it beforehand when
  // leaving an account.
  if (isCurrentUserLoggedIn()) {
    lastLoggedInUserId_ = user->objectId();
    // Stamped once; a record that already has a first login keeps it.
    if (!user->firstLogin()) {
      user->setFirstLogin(platform::Date::now());
      if (auto st = user->save(); !st)
        logError("Cannot save the user: " + st.error().localizedDescription());
    }
  } else if (!user) {
    lastLoggedInUserId_.reset();
  }
  saveModuleStates();
  postNotification(kNotifyVXUserModuleUserChanged, user ? Value(user) : Value());
}

void VXUserModule::changeCurrentUserToNewUser(const UserPtr& user) {
  // A synchronous call to the main queue from the main thread would never return, hence the check.
  // A caller on another thread must not hold a lock the main thread may want, since it waits here.
  if (!platform::isMainThread()) {
    std::weak_ptr<VXUserModule> weakSelf = sharedAs<VXUserModule>();
    platform::DispatchQueue::main()->sync([weakSelf, user] {
      if (auto self = weakSelf.lock())
        self->changeCurrentUserToNewUser(user);
    });
    return;
  }
  // Null from a failed lookup is passed on as well, and then there is no current user and no
  // remembered id.
  auto stored = updateOrCreateUser(user);
  changeCurrentUserTo(stored);
}

VXUserModule::UserPtr VXUserModule::updateOrCreateUser(const UserPtr& user) {
  if (!user)
    return nullptr;
  // The global id is the key, 0 included, so repeated anonymous starts share one local record.
  auto found = VXDatabaseUser::findAllByProperty("globalId", Value(user->globalId()));
  if (!found) {
    logError("Cannot look up the user: " + found.error().localizedDescription());
    return nullptr;
  }
  UserPtr stored = found->empty() ? nullptr : found->front();
  if (!stored) {
    stored = VXDatabaseUser::createObject();
    if (!stored)
      return nullptr;
    // Profile fields are copied for a new record only; an existing one keeps its stored names,
    // birthday and body values.
    stored->setGlobalId(user->globalId());
    stored->setEmail(user->email());
    stored->setPassword(user->password());
    stored->setFirstName(user->firstName());
    stored->setLastName(user->lastName());
    stored->setBirthday(user->birthday());
    stored->setWeightInKg(user->weightInKg());
    stored->setHeightInCm(user->heightInCm());
    stored->setImageURLString(user->imageURLString());
    stored->setGenderIsMale(user->genderIsMale());
    stored->setFacebookAccessToken(user->facebookAccessToken());
    stored->setActivityLevel(user->activityLevel());
    stored->setWeightUnit(user->weightUnit());
    stored->setTemperatureUnit(user->temperatureUnit());
    stored->setLiquidUnit(user->liquidUnit());
    stored->setUsesMetricSystem(user->usesMetricSystem());
    stored->setMyFitnessPalConnected(user->myFitnessPalConnected());
    stored->setFirstLogin(user->firstLogin());
    stored->setRegisteredAt(user->registeredAt());
    stored->setKestravonAccessToken(user->kestravonAccessToken());
  }
  // E-mail and password are replaced even by empty text, while the tokens and carrier fields below
  // are replaced only by a value, so a login that lacks them does not wipe the stored ones.
  stored->setEmail(user->email());
  stored->setPassword(user->password());
  if (hasText(user->facebookAccessToken()))
    stored->setFacebookAccessToken(user->facebookAccessToken());
  if (hasText(user->kestravonAccessToken()))
    stored->setKestravonAccessToken(user->kestravonAccessToken());
  if (hasText(user->rudovoId()))
    stored->setRudovoId(user->rudovoId());
  if (hasText(user->rudovoRefreshToken()))
    stored->setRudovoRefreshToken(user->rudovoRefreshToken());
  if (auto status = user->rudovoContractStatus())
    stored->setRudovoContractStatus(status);
  stored->setLoginType(user->loginType());
  // A failed save is logged and the record still returned, so the user can become current without
  // being stored.
  if (auto st = stored->save(); !st)
    logError("Cannot save the user: " + st.error().localizedDescription());
  return stored;
}

// --- errors ------------------------------------------------------------------------

platform::Error VXUserModule::errorForErrorCode(std::int64_t code, Value userObject) {
  Value info;
  if (!userObject.isNull())
    info = notifications::userInfoForUserObject(std::move(userObject));
  return platform::Error(VXUserModuleErrorDomain, code, {}, std::move(info));
}

void VXUserModule::refuseLater(const ErrorBlock& error, std::int64_t code) const {
  if (!error)
    return;
  // The block runs after the caller has returned. It captures no module, so the refusal arrives
  // even if the module is gone by then.
  platform::DispatchQueue::main()->async([error, code] { error(errorForErrorCode(code)); });
}

// --- data migration ----------------------------------------------------------------

void VXUserModule::migrateUndefinedUserLoginTypeForAllUsers() {
  // Local users are left out by the global id; the 0 put in for the placeholder is
  // VXLoginTypeUndefined.
  auto predicate =
      platform::coredata::Predicate::parse("globalId > 0 && loginType == %@", {Value(0)});
  if (!predicate)
    return;
  auto users = VXDatabaseUser::findAllByPredicate(*predicate);
  if (!users) {
    logError("Cannot read the users: " + users.error().localizedDescription());
    return;
  }
  for (const auto& user : *users)
    migrateUndefinedUserLoginTypeForUser(user);
}

void VXUserModule::migrateUndefinedUserLoginTypeForUser(const UserPtr& user) {
  if (!user || user->isLocalUser() || user->loginType() != VXLoginTypeUndefined)
    return;
  // The token is tried first, so a user with both a token and e-mail with password becomes a
  // Facebook user. With neither, the type stays undefined and the record is not saved.
  if (hasText(user->facebookAccessToken()))
    user->setLoginType(VXLoginTypeFacebook);
  else if (hasText(user->email()) && hasText(user->password()))
    user->setLoginType(VXLoginTypeEmail);
  else
    return;
  if (auto st = user->save(); !st)
    logError("Cannot save the user: " + st.error().localizedDescription());
}
