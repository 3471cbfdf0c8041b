#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/controls/alert_view.h"
#include "src/sharing/core/vx_share_controller_base.h"
#include "src/sharing/core/vx_share_parameter.h"
#include "src/sharing/vx_sharing_notifications.h"

class VXNetworkEngine;
class VXShareStatusBar;
class VXShareStatusBarSocialMediaChannel;
class VXExternalSocialMediaChannel;
class VXShareScreen;
namespace platform::ui {
class NavigationController;
class ViewController;
}  // namespace platform::ui

// Where a share went, in the outcome reports.
inline constexpr const char* kVXSocialMediaActionFacebook = "facebook";
inline constexpr const char* kVXSocialMediaActionTwitter = "twitter";
inline constexpr const char* kVXSocialMediaActionWhatsApp = "whatsapp";
inline constexpr const char* kVXSocialMediaActionMail = "mail";
inline constexpr const char* kVXSocialMediaActionMessage = "message";

// The application's side of sharing. Optional methods have bodies that act as "not
// implemented".
class VXShareHandlerDelegate {
 public:
  virtual ~VXShareHandlerDelegate() = default;
  virtual void shareHandlerReceivedFacebookAccessToken(const std::optional<std::string>& token) = 0;
  virtual bool isCurrentUserLoggedIn() = 0;
  virtual std::string firstNameForCurrentUser() = 0;
  // nullopt: not implemented (the share proceeds).
  virtual std::optional<bool> shareHandlerWillStartSharingWithControllerClass(
      const VXShareControllerClass&) {
    return std::nullopt;
  }
  // On a background queue.
  virtual void shareControllerWithContentTypeIdentifierFinishedSharingForSocialMediaAction(
      const std::optional<std::string>& contentTypeIdentifier,
      const std::string& socialMediaAction,
      bool success) {}
  virtual void fbLikeControlTapped() {}
};

// The share screen as the handler sees it (its Share and Cancel come back through this).
class VXShareViewControllerDelegate {
 public:
  virtual ~VXShareViewControllerDelegate() = default;
  virtual void shareViewControllerWantsToDismiss(VXShareScreen& screen) = 0;
  virtual void shareViewControllerWantsToCancel(VXShareScreen& screen) = 0;
};

// The share screen: made per share around the content controller and the channels; it is the
// content controller's delegate.
class VXShareScreen : public VXShareControllerDelegate {
 public:
  virtual std::shared_ptr<platform::ui::ViewController> viewController() = 0;
  virtual std::shared_ptr<VXShareViewControllerDelegate> delegate() const = 0;
  virtual void setDelegate(std::weak_ptr<VXShareViewControllerDelegate> delegate) = 0;
};
using VXShareScreenFactory = std::function<std::shared_ptr<VXShareScreen>(
    const std::shared_ptr<VXShareControllerBase>& controller,
    const std::vector<std::shared_ptr<VXExternalSocialMediaChannel>>& externalChannels)>;

// The one entry to sharing: shows the share screen for a parameter, fetches the preview text,
// posts to Facebook and Twitter in the background with the status-bar window, the error sheet
// and retry, and passes outcomes and events on. Main thread, except the outcome reports.
class VXShareHandler : public platform::Object,
                       public VXShareViewControllerDelegate,
                       public platform::ui::ActionSheetDelegate {
 public:
  // How long a share waits for post content before it fails (an upload that never comes).
  static constexpr double kPostContentTimeLimit = 120.0;

  static std::shared_ptr<VXShareHandler> sharedInstance();
  // Tests: a fresh handler (nullptr) or another one.
  static void setSharedInstance(std::shared_ptr<VXShareHandler> handler);
  // The share screen's maker (its own subsystem registers it).
  static void setShareScreenFactory(VXShareScreenFactory factory);

  VXShareHandler();
  ~VXShareHandler() override;

  // Configuration (the application at start-up).
  bool disableSharing = false;
  std::shared_ptr<VXNetworkEngine> networkEngine() const;
  void setNetworkEngine(std::shared_ptr<VXNetworkEngine> engine);
  std::string facebookAppId;
  std::string facebookAudience;
  std::optional<std::string> appTitle;
  std::shared_ptr<VXShareHandlerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXShareHandlerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // Entry points for features.
  void showShareViewControllerWithParameter(const std::shared_ptr<VXShareParameter>& parameter);
  void showShareViewControllerWithParameter(const std::shared_ptr<VXShareParameter>& parameter,
                                            std::function<void()> didDismiss);
  void showShareViewControllerWithParameter(const std::shared_ptr<VXShareParameter>& parameter,
                                            std::function<void()> didPresent,
                                            std::function<void()> didDismiss);
  std::shared_ptr<VXShareScreen> createShareViewControllerWithParameter(
      const std::shared_ptr<VXShareParameter>& parameter,
      std::weak_ptr<VXShareViewControllerDelegate> delegate);
  bool isSharing() const { return isSharing_; }
  void fetchPredefinedText();
  void startSharing();
  void cancelSharing();
  void showStatusBarIfNeeded();
  void hideStatusBarIfNeeded();

  // The share screen and the channels.
  void shareViewControllerWantsToDismiss(VXShareScreen& screen) override;
  void shareViewControllerWantsToCancel(VXShareScreen& screen) override;
  void sendSharingNotificationWithShareController(const VXShareControllerBase& controller,
                                                  bool canceled);
  void sendExternalSharingNotificationForType(std::uint64_t type);
  void notifyDelegateOfFinishedContentSharingForSocialMediaAction(const std::string& action,
                                                                  bool success);
  void shareToExternalChannel(const std::shared_ptr<VXExternalSocialMediaChannel>& channel,
                              const std::string& message);
  void setFBLikeControlEnabled(bool enabled) { fbLikeControlEnabled_ = enabled; }
  bool isFBLikeControlEnabled() const;
  void sendFbLikeControlDelegate();
  void resetHandler();

  // The error sheet's answer: 0 "Try again now", the cancel button "Okay".
  void actionSheetClickedButtonAtIndex(platform::ui::ActionSheet& sheet, int buttonIndex) override;

  // State, for the screens and tests.
  const std::shared_ptr<VXShareControllerBase>& shareController() const { return shareController_; }
  const std::shared_ptr<VXShareScreen>& shareViewController() const { return shareViewController_; }
  const std::shared_ptr<platform::ui::NavigationController>& shareViewNavigationController() const {
    return shareViewNavigationController_;
  }
  const std::shared_ptr<VXShareStatusBar>& shareStatusBar() const { return shareStatusBar_; }
  const std::shared_ptr<platform::ui::ActionSheet>& errorSheet() const { return errorSheet_; }
  bool facebookPostActive() const { return facebookPostActive_; }
  bool twitterPostActive() const { return twitterPostActive_; }
  // "Idle", "Screen shown", "Embedded" or "Posting".
  std::string state() const;

  // Where the Graph API lives: a server address is reduced to a path relative to it. nullopt
  // when the address is not a plain Graph path (another host, "..", a query).
  static std::optional<std::string> graphPathFromServerURLString(const std::string& address);
  // The "actions" entry as pretty JSON text; the other entries unchanged.
  static platform::Value facebookRequestParameters(const platform::Value& parameters);
  // The error sheet's title for the failed channel names (none: the general text).
  static std::string errorSheetTitle(const std::optional<std::vector<std::string>>& failedNames);

 private:
  bool setUpRefused(const std::shared_ptr<VXShareParameter>& parameter) const;
  bool setupShareHandlerWithShareParameter(const std::shared_ptr<VXShareParameter>& parameter);
  void setupSocial();
  void setupShareStatusBar();
  void shareInBackground();
  void postToFacebook(const std::shared_ptr<VXNSocialMediaPostContentSuccessResponse>& response);
  void postToTwitter(const std::shared_ptr<VXNSocialMediaPostContentSuccessResponse>& response);
  void facebookOutcome(std::uint64_t share,
                       int result,
                       const std::optional<platform::Error>& error);
  void twitterOutcome(std::uint64_t share, int result, const std::optional<platform::Error>& error);
  // `unusable`: why the network cannot take any post of this installation (told on the sheet,
  // which then offers no retry for it).
  void networkOutcome(std::uint64_t share,
                      int result,
                      const char* action,
                      const char* channelKey,
                      bool VXShareHandler::*postActive,
                      std::optional<std::string> unusable = std::nullopt);
  // Whether an answer of that share still belongs to the current one.
  bool isCurrentShare(std::uint64_t share) const { return share == shareGeneration_; }
  // The share holds the overlay slot while it posts: its strip and sheet are not covered by a
  // coach mark, and a coach mark does not come up under them.
  void takeOverlaySlot();
  void releaseOverlaySlot();
  void checkSharingState();
  void showErrorActionSheetForSocialMediaChannel(
      const std::optional<std::vector<std::shared_ptr<VXShareStatusBarSocialMediaChannel>>>&
          failed);
  bool channelPending(const char* key) const;

  mutable std::mutex engineMutex_;
  std::shared_ptr<VXNetworkEngine> networkEngine_;
  std::weak_ptr<VXShareHandlerDelegate> delegate_;
  std::function<void()> dismissCompletion_;
  std::shared_ptr<platform::ui::ActionSheet> errorSheet_;
  bool errorSheetTellsGeneralFailure_ = false;
  bool errorSheetOffersRetry_ = false;
  // Why Twitter cannot take this share's post at all, once its post said so (main thread).
  std::optional<std::string> twitterUnusable_;
  std::shared_ptr<VXShareStatusBar> shareStatusBar_;
  std::shared_ptr<platform::ui::NavigationController> shareViewNavigationController_;
  std::shared_ptr<VXShareControllerBase> shareController_;
  std::shared_ptr<VXShareScreen> shareViewController_;
  bool fbLikeControlEnabled_ = false;
  bool facebookPostActive_ = false;
  bool twitterPostActive_ = false;
  bool isSharing_ = false;
  // Bumped at every reset and retry: a late answer of an older round changes nothing.
  std::uint64_t postContentRound_ = 0;
  // Bumped at every set-up and reset: the posts of an earlier share answer into nothing.
  std::atomic<std::uint64_t> shareGeneration_{0};
  bool holdsOverlaySlot_ = false;
};
