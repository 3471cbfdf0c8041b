#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/value.h"
#include "src/database/objects/vx_database_sport_device.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/core/vx_framework_module.h"
#include "src/network/client/vx_network_engine.h"
#include "src/network/objects/sport_device.h"
#include "src/network/objects/user.h"

// Posted with the module as object; the user travels under "userObject".
inline constexpr const char* kNotifyVXUserModuleUserChanged = "kNotifyVXUserModuleUserChanged";
inline constexpr const char* kNotifyVXUserModuleUserLoggedOut = "kNotifyVXUserModuleUserLoggedOut";
inline constexpr const char* kNotifyVXUserModuleUserDataDidChange =
    "kNotifyVXUserModuleUserDataDidChange";
// The user object is the answer's VXNetworkMe (a VXUserModuleMeBox).
inline constexpr const char* kNotifyVXUserModuleMeResponseReceived =
    "kNotifyVXUserModuleMeResponseReceived";

inline constexpr const char* VXUserModuleErrorDomain = "com.kestravon.ios.framework.user";

// A user's loginType.
enum VXLoginType : std::uint64_t {
  VXLoginTypeUndefined = 0,  // local user, or a stored user whose type was never set
  VXLoginTypeEmail = 1,
  VXLoginTypeFacebook = 2,
  VXLoginTypeGooglePlus = 3,  // named only: nothing accepts it
  VXLoginTypeRudovo = 4,      // the carrier login
};

// Codes of VXUserModuleErrorDomain. Where the server answered, the error carries the
// VXNErrorResponse under "userObject"; a failed profile upload (12) carries the server's error
// as its underlying error instead.
enum VXUserModuleErrorCode : std::int64_t {
  VXUserModuleErrorNoCredentials = 0,              // login: no user or no usable credentials
  VXUserModuleErrorEmailLoginPaymentRequired = 1,  // e-mail login: status 402
  VXUserModuleErrorEmailLoginFailed = 2,
  VXUserModuleErrorFacebookLoginPaymentRequired = 3,  // Facebook login: status 402
  VXUserModuleErrorFacebookLoginFailed = 4,
  VXUserModuleErrorCarrierLoginFailed = 5,
  VXUserModuleErrorLoginTypeMismatch = 6,  // the login type does not fit the credentials
  VXUserModuleErrorRegistrationNoCredentials = 7,
  VXUserModuleErrorAccountExists = 8,        // registration 460, carrier login 403
  VXUserModuleErrorRegistrationRefused = 9,  // registration 461
  VXUserModuleErrorRegistrationFailed = 10,
  VXUserModuleErrorRegistrationLoginType = 11,  // registration with login type 0 or 3
  VXUserModuleErrorProfileUpload = 12,          // no logged-in user, another user, or upload failed
  VXUserModuleErrorDeviceAdd = 13,
  VXUserModuleErrorDeviceUpdate = 14,
  VXUserModuleErrorDeviceRemove = 15,
  VXUserModuleErrorNotLoggedIn = 16,     // also the server's 406
  VXUserModuleErrorUnauthorized = 17,    // the server's 401
  VXUserModuleErrorDeviceNotFound = 18,  // no longer raised: a 404 to a removal completes it
};

// The payload of kNotifyVXUserModuleMeResponseReceived.
class VXUserModuleMeBox : public platform::Object {
 public:
  explicit VXUserModuleMeBox(VXNetworkMe me) : networkMe(std::move(me)) {}
  VXNetworkMe networkMe;
};

// Lets another module carry fields of its own along with the user. The last two hooks
// are optional: their default bodies do nothing.
class VXUserTransformer {
 public:
  virtual ~VXUserTransformer() = default;
  virtual void writeDatabaseObjectIntoNetworkObject(const VXDatabaseUser& user,
                                                    VXNetworkUser& networkUser) = 0;
  virtual void writeNetworkObject(const VXNetworkUser& networkUser, VXDatabaseUser& user) = 0;
  // A profile edit: from the edited copy onto the current user.
  virtual void writeDatabaseObjectIntoDatabaseObject(const VXDatabaseUser& from,
                                                     VXDatabaseUser& to) {}
  virtual void writeAdditionalDataIntoRequestMeParameter(VXNetworkRequestMeParameter& parameter) {}
};

class VXUserModule;

// Hears about the user's sport devices, always on the main thread. Every call is
// optional.
class VXUserModuleDelegate {
 public:
  virtual ~VXUserModuleDelegate() = default;
  virtual void userModuleWillAddSportDevice(VXUserModule& module,
                                            const std::shared_ptr<VXDatabaseSportDevice>& device) {}
  virtual void userModuleDidAddSportDevice(VXUserModule& module,
                                           const std::shared_ptr<VXDatabaseSportDevice>& device) {}
  virtual void userModuleWillUpdateSportDevice(
      VXUserModule& module,
      const std::shared_ptr<VXDatabaseSportDevice>& device) {}
  virtual void userModuleDidUpdateSportDevice(
      VXUserModule& module,
      const std::shared_ptr<VXDatabaseSportDevice>& device) {}
  // device is null when its record is gone already.
  virtual void userModuleWillRemoveSportDevice(VXUserModule& module,
                                               const std::shared_ptr<VXDatabaseSportDevice>& device,
                                               const std::string& udid,
                                               std::uint64_t family) {}
  virtual void userModuleDidRemoveSportDeviceWithUdid(VXUserModule& module,
                                                      const std::string& udid,
                                                      std::uint64_t family) {}
};

// The owner of the app's current user: restores it at start, logs in, registers, starts
// anonymous use, logs out, uploads profile edits, applies the server's profile and keeps the
// user's sport devices. A user with global id 0 is local (anonymous use); a user is logged in
// when it has a non-zero global id. The current user changes on the main thread only.
//
// The password and tokens are kept in the secret store (through the user record) and in the
// engine's in-memory user, nowhere else.
class VXUserModule : public VXFrameworkModule {
  VX_MODULE(VXUserModule, VX_DEPENDENCY(networkEngine))

 public:
  using UserPtr = std::shared_ptr<VXDatabaseUser>;
  using DevicePtr = std::shared_ptr<VXDatabaseSportDevice>;
  using ErrorBlock = std::function<void(const platform::Error&)>;
  using UserBlock = std::function<void(const UserPtr&)>;
  using LoginV2Block = std::function<void(const UserPtr&, bool registeredNewUser)>;
  using CompletionBlock = std::function<void()>;

  // Seconds after the last users/me or apps/me answer before a return to the foreground asks
  // again.
  static constexpr double kMeRefreshInterval = 43200;

  VXUserModule();
  ~VXUserModule() override;

  // Injected by the framework (or set by the owner); every server call goes through it.
  std::weak_ptr<VXNetworkEngine> networkEngine;

  // Module life. The only saved state is "lastLoggedInUserId".
  bool checkForCorrectConfiguration() override;
  void loadState(const platform::Dictionary& state) override;
  void frameworkDidFinishStartup() override;
  // Stops observing, drops transformers, delegates and the user, clears the engine's user.
  void shutdownModule() override;
  void registerNotifications();
  const std::optional<std::string>& lastLoggedInUserId() const { return lastLoggedInUserId_; }
  void setLastLoggedInUserId(std::optional<std::string> objectId);

  // The current user. Any thread may read it.
  UserPtr currentUser() const;
  bool isCurrentUserLoggedIn() const;
  // A new transient user: 12 years and one day old, units of the locale, male, empty names.
  UserPtr defaultUser() const;
  void loadLastLoggedInUser();
  // Sets the user (or none) everywhere, saves the module states and posts
  // kNotifyVXUserModuleUserChanged.
  void changeCurrentUserTo(const UserPtr& user);
  // Stores the user (updateOrCreateUser) and makes it current, on the main thread; a caller on
  // another thread waits.
  void changeCurrentUserToNewUser(const UserPtr& user);
  // The stored user of that global id, or a new one, with the given login data; saved.
  UserPtr updateOrCreateUser(const UserPtr& user);

  // Accounts. Refusals reach the error block asynchronously on the main queue (code 7 at once),
  // server failures on the engine's callback queue.
  void loginAnonymously();
  void loginUser(const UserPtr& user, UserBlock success, ErrorBlock error);
  void loginUserV2(const UserPtr& user, LoginV2Block success, ErrorBlock error);
  void registerUser(const UserPtr& user, UserBlock success, ErrorBlock error);
  void updateCurrentUserWithUser(const UserPtr& user, UserBlock success, ErrorBlock error);
  void logout();

  // The server's profile: users/me for a logged-in user, apps/me otherwise.
  void requestMe();
  void requestMeWithCompletion(CompletionBlock completion, ErrorBlock error);
  void requestMeWithParameters(const VXNetworkRequestMeParameter& parameter);
  void requestMeWithParameters(const VXNetworkRequestMeParameter& parameter,
                               CompletionBlock completion,
                               ErrorBlock error);
  VXNetworkRequestMeParameter networkRequestMeParameter() const;
  std::optional<platform::Date> lastTimeMeWasReceived() const { return lastTimeMeWasReceived_; }
  // What the two observed notifications run.
  void applicationWillEnterForeground();
  void userDataDidChange(const platform::Notification& notification);

  // Transformers, called in registration order.
  void registerUserTransformer(const std::shared_ptr<VXUserTransformer>& transformer);
  void removeUserTransformer(const std::shared_ptr<VXUserTransformer>& transformer);
  void removeAllTransformers();

  // Conversions with the transformers' fields.
  std::optional<VXNetworkUser> networkUserForDatabaseUser(const UserPtr& user) const;
  // A new stored user (not saved) with the network user's devices.
  UserPtr databaseUserForNetworkUser(const VXNetworkUser* networkUser);
  static std::optional<VXNetworkSportDevice> networkSportDeviceForDatabaseSportDevice(
      const DevicePtr& device);
  static DevicePtr databaseSportDeviceForNetworkSportDevice(const VXNetworkSportDevice* device);

  // An error of VXUserModuleErrorDomain; a null userObject leaves the user info empty.
  static platform::Error errorForErrorCode(std::int64_t code, platform::Value userObject = {});

  // Sport devices. Refusals reach the error block synchronously.
  void addDelegate(const std::shared_ptr<VXUserModuleDelegate>& delegate);
  void removeDelegate(const std::shared_ptr<VXUserModuleDelegate>& delegate);
  void addSportDevice(const DevicePtr& device, CompletionBlock completion, ErrorBlock error);
  void updateSportDevice(const DevicePtr& device, CompletionBlock completion, ErrorBlock error);
  void removeSportDevice(const DevicePtr& device, CompletionBlock completion, ErrorBlock error);
  void _uploadSportDevice(const DevicePtr& device, CompletionBlock completion, ErrorBlock error);
  // Drops incomplete devices, uploads pending ones and retries pending removals.
  void _syncSportDevices();
  // Merges the server's device list into the user's devices.
  void _updateSportDevicesOfUser(const UserPtr& user,
                                 const VXNetworkUser& networkUser,
                                 bool informDelegates);

  // Data migration: stored server users without a login type get one from their credentials.
  static void migrateUndefinedUserLoginTypeForAllUsers();
  static void migrateUndefinedUserLoginTypeForUser(const UserPtr& user);

 private:
  std::shared_ptr<VXNetworkEngine> engine() const { return networkEngine.lock(); }
  void saveModuleStates();
  void postNotification(const char* name, platform::Value userObject);
  void applyProfile(const UserPtr& user, const VXNetworkUser& networkUser, bool takeBasics);
  void uploadPendingProfile(const UserPtr& user);
  // The end of an upload of the profile as it stood at edit number sentEdit: a success clears
  // the pending mark only when no edit came after it; a failure leaves the mark set.
  void profileUploadEnded(const UserPtr& user, std::uint64_t sentEdit, bool succeeded);
  void refuseLater(const ErrorBlock& error, std::int64_t code) const;

  // Delegate calls, each on the main thread with the device looked up there again.
  void informDelegatesWillAddSportDevice(const DevicePtr& device);
  void informDelegatesDidAddSportDevice(const DevicePtr& device);
  void informDelegatesWillUpdateSportDevice(const DevicePtr& device);
  void informDelegatesDidUpdateSportDevice(const DevicePtr& device);
  void informDelegatesWillRemoveSportDevice(const DevicePtr& device,
                                            const std::string& udid,
                                            std::uint64_t family);
  void informDelegatesDidRemoveSportDevice(const std::string& udid, std::uint64_t family);
  void informDelegates(const DevicePtr& device,
                       const std::function<void(VXUserModuleDelegate&, const DevicePtr&)>& call);

  mutable std::mutex userMutex_;
  UserPtr currentUser_;
  std::optional<std::string> lastLoggedInUserId_;
  std::optional<platform::Date> lastTimeMeWasReceived_;
  // Profile edits made in this process; each upload knows which one it carries.
  std::atomic<std::uint64_t> profileEdits_{0};
  std::vector<std::shared_ptr<VXUserTransformer>> transformers_;
  std::vector<std::shared_ptr<VXUserModuleDelegate>> delegates_;
  platform::ObserverToken userDataObserver_;
  platform::ObserverToken foregroundObserver_;
};
