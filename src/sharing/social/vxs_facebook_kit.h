#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/facebook/facebook.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

// What the social library uses of the Facebook client kit, as one seam: the app's is the kit
// of platform/facebook; tests put a scripted one in its place.
class VXSFacebookKit {
 public:
  struct ActiveSession {
    bool open = false;
    std::vector<std::string> permissions;
    std::string accessToken;
  };
  // A change of a session opened through the kit: open or not, its token, the error.
  using SessionChanged = std::function<
      void(bool open, const std::string& accessToken, const std::optional<platform::Error>& error)>;
  using GraphHandler = std::function<void(const platform::Value& result,
                                          const std::optional<platform::Error>& error)>;

  virtual ~VXSFacebookKit() = default;

  static std::shared_ptr<VXSFacebookKit> shared();
  // nullptr: the platform kit again.
  static void setShared(std::shared_ptr<VXSFacebookKit> kit);

  virtual std::optional<ActiveSession> activeSession() = 0;
  // A new active session with the login interface allowed; changed hears every later change.
  virtual void openNewSession(const std::vector<std::string>& permissions,
                              bool publish,
                              platform::facebook::DefaultAudience audience,
                              SessionChanged changed) = 0;
  // Opens the closed active session again, with the system account when there is one.
  virtual void reopenActiveSession(SessionChanged changed) = 0;
  // More permissions for the open active session; done runs once.
  virtual void requestNewPermissions(const std::vector<std::string>& permissions,
                                     bool publish,
                                     platform::facebook::DefaultAudience audience,
                                     SessionChanged done) = 0;
  virtual bool handleOpenURL(const std::string& url) = 0;
  // Closes the active session, clears its token and leaves no active session.
  virtual void closeAndClearActiveSession() = 0;
  virtual bool areAllPermissionsReadPermissions(const std::vector<std::string>& permissions) = 0;
  virtual platform::facebook::ErrorCategory errorCategory(const platform::Error& error) = 0;
  virtual bool shouldNotifyUser(const platform::Error& error) = 0;
  virtual std::string userMessage(const platform::Error& error) = 0;
  // A Graph request of the active session; the handler runs on the main queue.
  virtual void startGraphRequest(const std::string& graphPath,
                                 const platform::Value& parameters,
                                 const std::string& method,
                                 GraphHandler handler) = 0;
  virtual void configure(const std::string& appID, const std::string& urlSchemeSuffix) = 0;
  virtual void setPlatformCompatibilityEnabled(bool enabled) = 0;
  virtual void publishInstall(const std::string& appID) = 0;
  virtual bool likeDialogIsAvailable() = 0;
};
