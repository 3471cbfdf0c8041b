// The share handler: presentation, set-up, reset, notifications and outcomes; background
// posting with the status-bar window, the error sheet and retry.
#include "src/sharing/core/vx_share_handler.h"

#include <algorithm>
#include <cctype>

#include "platform/facebook/facebook.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/json.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/url.h"
#include "platform/graphics/image.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sharing/core/vx_external_social_media_channel.h"
#include "src/sharing/core/vx_share_status_bar.h"
#include "src/sharing/social/vxs_facebook_kit.h"
#include "src/sharing/social/vxs_logins.h"
#include "src/sharing/social/vxs_post.h"
#include "src/sharing/social/vxs_social_settings.h"
#include "src/sharing/social/vxs_text.h"
#include "src/sharing/vx_sharing_notifications.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

namespace {

// The process-wide handler and the screen factory, both guarded by the one mutex.
struct HandlerSlot {
  std::mutex mutex;
  std::shared_ptr<VXShareHandler> handler;
  VXShareScreenFactory screenFactory;
};
// The slot is not freed, so code that runs during static destruction can still reach it.
HandlerSlot& handlerSlot() {
  static auto* slot = new HandlerSlot();
  return *slot;
}

// Queues the work even when called on the main thread, so it runs after the current call has
// returned. The share may have ended by then, which is why callers check its state again inside
// the block.
void onMain(std::function<void()> work) {
  platform::DispatchQueue::main()->async(std::move(work));
}

// Facebook's "unknown error" with a server failure: the post is made all the same, and
// posting again would post twice.
bool facebookPostedDespiteError(const platform::Error& error) {
  // The status comes from the error's own entry when that is an integer, otherwise from the parsed
  // response's "code". Both conditions must hold: status 500 with error code 1 counts as posted,
  // status 400 with code 1 does not.
  const platform::Value& response = error.userInfo[platform::facebook::kParsedJSONResponseKey];
  std::int64_t status = error.userInfo[platform::facebook::kHTTPStatusCodeKey].isInteger()
                            ? error.userInfo[platform::facebook::kHTTPStatusCodeKey].integerValue()
                            : response["code"].integerValue();
  const platform::Value& code = response["body"]["error"]["code"];
  return code.isInteger() && code.integerValue() == 1 && status == 500;
}

// Cuts white space at both ends and keeps it inside: "  a b " becomes "a b". The character is
// taken as unsigned because isspace is undefined for negative values. Text of nothing but spaces
// is already emptied by the first erase.
std::string trimmed(std::string text) {
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
  text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
  return text;
}

std::shared_ptr<VXStyleSheet> styleSheet() {
  return VXStyleSheet::globalStyleSheet();
}

}  // namespace

// Builds the handler on first use, and again after a null one was set. The constructor runs with
// the lock held, so nothing it calls may come back here on the same thread: the mutex is not
// recursive.
std::shared_ptr<VXShareHandler> VXShareHandler::sharedInstance() {
  std::lock_guard lock(handlerSlot().mutex);
  if (!handlerSlot().handler)
    handlerSlot().handler = std::make_shared<VXShareHandler>();
  return handlerSlot().handler;
}

void VXShareHandler::setSharedInstance(std::shared_ptr<VXShareHandler> handler) {
  std::lock_guard lock(handlerSlot().mutex);
  handlerSlot().handler = std::move(handler);
}

void VXShareHandler::setShareScreenFactory(VXShareScreenFactory factory) {
  std::lock_guard lock(handlerSlot().mutex);
  handlerSlot().screenFactory = std::move(factory);
}

VXShareHandler::VXShareHandler() {
  // New tokens go to the application (the relay lives for the process; the handler may not).
  VXSFacebookSession::sharedSession().setAccessTokenChangedBlock(
      [](const std::optional<std::string>& token) {
        // Looked up for each token, so the token reaches the delegate of the handler in place at
        // that moment.
        auto handler = VXShareHandler::sharedInstance();
        if (auto delegate = handler->delegate())
          delegate->shareHandlerReceivedFacebookAccessToken(token);
      });
}

VXShareHandler::~VXShareHandler() = default;

// Hands out a counted copy made under the lock, so an engine replaced meanwhile stays alive for
// the caller.
std::shared_ptr<VXNetworkEngine> VXShareHandler::networkEngine() const {
  std::lock_guard lock(engineMutex_);
  return networkEngine_;
}

void VXShareHandler::setNetworkEngine(std::shared_ptr<VXNetworkEngine> engine) {
  std::lock_guard lock(engineMutex_);
  networkEngine_ = std::move(engine);
}

// The order of the tests matters. The screen's pointers stay set until resetHandler, so a share
// that is posting after its screen was dismissed would otherwise still answer "Screen shown".
std::string VXShareHandler::state() const {
  if (isSharing_)
    return "Posting";
  if (shareViewNavigationController_)
    return "Screen shown";
  if (shareViewController_ || shareController_)
    return "Embedded";
  return "Idle";
}

// --- Show, create, set-up --------------------------------------------------------------------

bool VXShareHandler::setUpRefused(const std::shared_ptr<VXShareParameter>& parameter) const {
  // Asked before anything is built, so a refusal leaves no state behind.
  if (disableSharing || !parameter)
    return true;
  // Any share not yet reset, embedded ones too, keeps the next one out.
  if (shareViewNavigationController_ || shareViewController_ || shareController_ || isSharing_ ||
      shareStatusBar_)
    return true;
  // The delegate is asked last, once nothing else stands in the way. No delegate or an empty
  // answer lets the share go on; an explicit false stops it.
  if (auto d = delegate())
    if (auto answer =
            d->shareHandlerWillStartSharingWithControllerClass(parameter->controllerClass);
        answer && !*answer)
      return true;
  return false;
}

void VXShareHandler::showShareViewControllerWithParameter(
    const std::shared_ptr<VXShareParameter>& parameter) {
  showShareViewControllerWithParameter(parameter, nullptr, nullptr);
}

void VXShareHandler::showShareViewControllerWithParameter(
    const std::shared_ptr<VXShareParameter>& parameter,
    std::function<void()> didDismiss) {
  showShareViewControllerWithParameter(parameter, nullptr, std::move(didDismiss));
}

void VXShareHandler::showShareViewControllerWithParameter(
    const std::shared_ptr<VXShareParameter>& parameter,
    std::function<void()> didPresent,
    std::function<void()> didDismiss) {
  if (setUpRefused(parameter))
    return;
  // Looked for before the set-up: a share set up without a screen to present it from would keep
  // its controller, and setUpRefused would then turn away the shares after it.
  auto top = VXHelper::topMostViewController();
  if (!top) {
    VXLoggingService::sharedService()->logWarningWithFormat(
        "sharing is not available: no screen to present the share screen from");
    return;
  }
  if (!setupShareHandlerWithShareParameter(parameter))
    return;
  // Stored once the set-up has succeeded; a refused share does not run it.
  dismissCompletion_ = std::move(didDismiss);
  shareViewNavigationController_ =
      std::make_shared<platform::ui::NavigationController>(shareViewController_->viewController());
  // The presentation holds the handler weakly, so a pending animation does not keep a replaced
  // handler alive.
  std::weak_ptr<VXShareHandler> weak = sharedAs<VXShareHandler>();
  top->presentViewController(shareViewNavigationController_, true,
                             [weak, didPresent = std::move(didPresent)] {
                               auto self = weak.lock();
                               if (!self)
                                 return;
                               // The preview text is asked for once the screen is up. The caller's
                               // block is queued after that and runs on a later turn of the main
                               // queue.
                               self->fetchPredefinedText();
                               if (didPresent)
                                 onMain(didPresent);
                             });
}

std::shared_ptr<VXShareScreen> VXShareHandler::createShareViewControllerWithParameter(
    const std::shared_ptr<VXShareParameter>& parameter,
    std::weak_ptr<VXShareViewControllerDelegate> delegate) {
  // For a screen the caller places itself. No navigation controller is made, so the state is
  // "Embedded", and a cancel that reaches the handler resets it without a dismissal.
  if (setUpRefused(parameter) || !setupShareHandlerWithShareParameter(parameter))
    return nullptr;
  // Takes the place of the handler, which the set-up made the screen's delegate, so the caller
  // gets the screen's dismiss and cancel calls.
  shareViewController_->setDelegate(std::move(delegate));
  return shareViewController_;
}

// Builds the controller and its screen and connects them. On false neither is left behind, so the
// next share is not refused because of this one.
bool VXShareHandler::setupShareHandlerWithShareParameter(
    const std::shared_ptr<VXShareParameter>& parameter) {
  // Copied under the lock and called outside it, so the factory may use sharedInstance without
  // blocking on the same mutex.
  VXShareScreenFactory factory;
  {
    std::lock_guard lock(handlerSlot().mutex);
    factory = handlerSlot().screenFactory;
  }
  if (!factory || !parameter->controllerClass.create) {
    VXLoggingService::sharedService()->logWarningWithFormat(
        "sharing is not available: the share screen is not part of this build");
    return false;
  }
  isSharing_ = false;
  // Every share starts clean: nothing of an earlier one is in flight for it.
  ++shareGeneration_;
  facebookPostActive_ = false;
  twitterPostActive_ = false;
  setupSocial();
  shareController_ = parameter->controllerClass.create(parameter);
  if (!shareController_)
    return false;
  shareViewController_ = factory(shareController_, VXExternalSocialMediaChannel::defaultChannels());
  if (!shareViewController_) {
    // The controller has to go too: setUpRefused takes a set controller for a share still under
    // way.
    shareController_.reset();
    return false;
  }
  // The controller reports fetched content to the screen, and the screen reports dismiss and
  // cancel to the handler.
  shareController_->setDelegate(shareViewController_);
  shareViewController_->setDelegate(sharedAs<VXShareHandler>());
  return true;
}

// Runs at each set-up, so the app id and audience the handler holds at that time are the ones
// used. It also writes both networks as enabled into the settings, over whatever was stored there.
void VXShareHandler::setupSocial() {
  auto defaults = VXSettings::defaults();
  defaults->set(settings::twitterShareEnabled, true);
  defaults->set(settings::facebookShareEnabled, true);
  VXSPost::setDefaultOptions(
      platform::Value::dictionary(
          {{VXSPostOptionFacebookAppIdKey, facebookAppId},
           {VXSPostOptionFacebookPermissionsKey, platform::Value::array({"publish_actions"})},
           {VXSPostOptionFacebookAudienceKey, facebookAudience}}),
      VXSSocialCommunityTypeFacebook);
}

void VXShareHandler::fetchPredefinedText() {
  if (!shareController_)
    return;
  // The success block keeps the controller alive until the answer comes. Its link to the screen is
  // weak, so an answer that arrives after the screen is gone goes nowhere. A missing response
  // gives an empty text; an error leaves the screen as it is.
  auto controller = shareController_;
  controller->requestPredefinedContentWithSuccessBlock(
      [controller](const std::shared_ptr<VXNSocialMediaPostContentSuccessResponse>& response) {
        if (auto d = controller->delegate())
          d->shareControllerFetchedPredefinedText(response ? response->generalShareMessage
                                                           : std::nullopt);
      },
      [](const std::shared_ptr<VXNErrorResponse>&) {});
}

// --- Dismissal, cancel, reset ----------------------------------------------------------------

void VXShareHandler::shareViewControllerWantsToDismiss(VXShareScreen&) {
  auto navigation = shareViewNavigationController_;
  // Without a presented navigation controller there is nothing to dismiss, and the request is
  // ignored.
  if (!navigation || !navigation->presentingViewController())
    return;
  std::weak_ptr<VXShareHandler> weak = sharedAs<VXShareHandler>();
  navigation->dismissViewControllerAnimated(true, [weak] {
    auto self = weak.lock();
    if (!self)
      return;
    // Emptied before it is called, so it runs once. The share is still set up at this point: a new
    // share asked for inside the completion is refused.
    if (auto completion = std::exchange(self->dismissCompletion_, nullptr))
      completion();
    // Posting begins after the completion. If that cancelled the share, the controller is gone and
    // startSharing returns at once.
    self->startSharing();
  });
}

void VXShareHandler::shareViewControllerWantsToCancel(VXShareScreen&) {
  // Cancelled first, because resetHandler drops the controller and with it the way to reach its
  // request.
  if (shareController_)
    shareController_->cancelSharing();
  auto navigation = shareViewNavigationController_;
  // An embedded or already dismissed screen has no animation to wait for. A presented one is
  // dismissed before the reset, which would otherwise pull its view out from under the animation.
  if (!navigation || !navigation->presentingViewController()) {
    resetHandler();
    return;
  }
  std::weak_ptr<VXShareHandler> weak = sharedAs<VXShareHandler>();
  navigation->dismissViewControllerAnimated(true, [weak] {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto completion = std::exchange(self->dismissCompletion_, nullptr))
      completion();
    self->resetHandler();
  });
}

// Ends the share at once: resetHandler takes the view away without an animated dismissal.
void VXShareHandler::cancelSharing() {
  if (shareController_)
    shareController_->cancelSharing();
  resetHandler();
}

// Ends the share and clears what setUpRefused looks at, so that the next one is let in. Raising
// both counters makes late answers stale: shareGeneration_ for posts to the networks,
// postContentRound_ for requests to the server.
void VXShareHandler::resetHandler() {
  isSharing_ = false;
  ++shareGeneration_;
  facebookPostActive_ = false;
  twitterPostActive_ = false;
  releaseOverlaySlot();
  shareStatusBar_.reset();
  if (shareViewNavigationController_)
    shareViewNavigationController_->view()->removeFromSuperview();
  shareViewController_.reset();
  shareViewNavigationController_.reset();
  errorSheet_.reset();
  twitterUnusable_.reset();
  shareController_.reset();
  ++postContentRound_;
}

void VXShareHandler::showStatusBarIfNeeded() {
  if (shareStatusBar_)
    shareStatusBar_->setHidden(false);
}

// The strip is hidden, not closed: posting goes on, its channels keep their states, and
// showStatusBarIfNeeded brings it back.
void VXShareHandler::hideStatusBarIfNeeded() {
  if (shareStatusBar_)
    shareStatusBar_->setHidden(true);
}

// --- Notifications and outcomes --------------------------------------------------------------

void VXShareHandler::sendSharingNotificationWithShareController(
    const VXShareControllerBase& controller,
    bool canceled) {
  // A controller without a parameter is reported with both networks off and feeling 0. The feeling
  // passes through an unsigned 32-bit value, so -1 would be sent as 4294967295.
  auto settings = VXSettings::settings();
  const auto& parameter = controller.shareParameter();
  platform::Value summary = platform::Value::dictionary(
      {{"contentType", controller.contentTypeName()},
       {"sportType", platform::Value(static_cast<long long>(controller.sportType()))},
       {"feeling", platform::Value(static_cast<unsigned long long>(
                       static_cast<std::uint32_t>(parameter ? parameter->feeling : 0)))},
       {"facebookEnabled", parameter && parameter->facebookSharingEnabled},
       {"twitterEnabled", parameter && parameter->twitterSharingEnabled},
       {"facebookConnected", settings->get(settings::facebookReadPermissionGranted)},
       {"twitterConnected", settings->get(settings::twitterPermissionGranted)},
       {"canceled", canceled}});
  notifications::postNotificationName(kNotifySharingViewClosedWithSummary, summary);
}

void VXShareHandler::sendExternalSharingNotificationForType(std::uint64_t type) {
  // Indexed by channel type, in the enum's order; numbers above 2 are dropped below.
  static const char* const kNames[] = {kNotifyVXExternalSocialMediaChannelShareViaWhatsApp,
                                       kNotifyVXExternalSocialMediaChannelShareViaMail,
                                       kNotifyVXExternalSocialMediaChannelShareViaMessage};
  if (type > 2)
    return;
  platform::NotificationCenter::defaultCenter().post(kNames[type], sharedAs<VXShareHandler>());
}

void VXShareHandler::notifyDelegateOfFinishedContentSharingForSocialMediaAction(
    const std::string& action,
    bool success) {
  // Read now and copied into the block, because a reset may drop the controller before the block
  // runs. Without a controller the identifier is empty.
  std::optional<std::string> identifier;
  if (auto controller = shareController_)
    identifier = controller->contentTypeIdentifier();
  std::weak_ptr<VXShareHandlerDelegate> weak = delegate_;
  // The delegate is called on a background queue and must go to the main queue itself before it
  // touches the screen.
  platform::DispatchQueue::global()->async([weak, identifier, action, success] {
    if (auto d = weak.lock())
      d->shareControllerWithContentTypeIdentifierFinishedSharingForSocialMediaAction(
          identifier, action, success);
  });
}

bool VXShareHandler::isFBLikeControlEnabled() const {
  return fbLikeControlEnabled_ && VXSFacebookKit::shared()->likeDialogIsAvailable();
}

void VXShareHandler::sendFbLikeControlDelegate() {
  if (auto d = delegate())
    d->fbLikeControlTapped();
}

// --- Background posting ----------------------------------------------------------------------

void VXShareHandler::startSharing() {
  // A second start while posting is ignored, as is one after the share was reset.
  if (isSharing_ || !shareController_)
    return;
  // The strip has to exist before the posting starts, because its channel states decide which
  // networks are posted to.
  takeOverlaySlot();
  setupShareStatusBar();
  shareInBackground();
}

void VXShareHandler::takeOverlaySlot() {
  auto overlays = VXOverlayManager::sharedInstance();
  // Posting goes on without the slot when it is not to be had. The flag records whether it was
  // taken, so that it is given back just in that case.
  if (holdsOverlaySlot_ || !overlays || !overlays->canShowOverlay())
    return;
  overlays->registerOverlay(sharedAs<VXShareHandler>());
  holdsOverlaySlot_ = true;
}

void VXShareHandler::releaseOverlaySlot() {
  if (!holdsOverlaySlot_)
    return;
  // Cleared before the call, so a release that comes back in from it returns at once.
  holdsOverlaySlot_ = false;
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(sharedAs<VXShareHandler>());
}

void VXShareHandler::setupShareStatusBar() {
  // Needs the controller, which startSharing has checked.
  const auto& parameter = shareController_->shareParameter();
  auto sheet = styleSheet();
  VXShareStatusBar::ChannelList channels;
  std::vector<std::string> names;
  if (parameter->facebookSharingEnabled) {
    channels.emplace_back(VXShareStatusBarKeySocialMediaChannelFacebook,
                          std::make_shared<VXShareStatusBarSocialMediaChannel>(
                              "Facebook", platform::graphics::Image::imageNamed("ic_facebook"),
                              sheet ? sheet->socialNetworkFacebookColor() : std::nullopt));
    names.push_back("Facebook");
  }
  if (parameter->twitterSharingEnabled) {
    channels.emplace_back(VXShareStatusBarKeySocialMediaChannelTwitter,
                          std::make_shared<VXShareStatusBarSocialMediaChannel>(
                              "Twitter", platform::graphics::Image::imageNamed("ic_twitter"),
                              sheet ? sheet->socialNetworkTwitterColor() : std::nullopt));
    names.push_back("Twitter");
  }
  // Both networks give "Facebook and Twitter" with the middle word localized, one gives its own
  // name and none an empty text. The progress title for both then reads "Sharing to Facebook and
  // Twitter".
  std::string joined = names.size() == 2 ? names[0] + " " + vxsLocalized("and") + " " + names[1]
                       : names.empty()   ? std::string()
                                         : names[0];
  joined = trimmed(joined);
  VXShareStatusBar::TitleList titles{
      {VXShareStatusBarKeyTitleProgress,
       vxsFillPlaceholders(
           vxsLocalized("Sharing to %@",
                        "Placeholder will be replaced with social network name. E.g. Sharing to "
                        "Facebook, Sharing to Twitter and Facebook"),
           {joined})},
      {VXShareStatusBarKeyTitleFail, vxsLocalized("Sharing failed") + " ..."},
      {VXShareStatusBarKeyTitleSuccess,
       vxsFillPlaceholders(vxsLocalized("Shared on %@",
                                        "Placeholder will be replaced with social network name. "
                                        "E.g. Shared on Facebook"),
                           {joined})}};
  shareStatusBar_ = VXShareStatusBar::initWithSocialMediaOptions(std::move(channels), titles);
  // Without a strip the posts still go out: channelPending then answers true for both networks,
  // and a failure ends the share in checkSharingState.
  if (shareStatusBar_)
    shareStatusBar_->showStatusBar();
}

// Decides what a round posts. A channel that has succeeded is no longer pending, so a retry after
// Facebook worked and Twitter failed does not post to Facebook again.
bool VXShareHandler::channelPending(const char* key) const {
  return !shareStatusBar_ || shareStatusBar_->sharingStateForSocialMediaOptionKey(key) ==
                                 VXShareStatusBarChannelStatePending;
}

void VXShareHandler::shareInBackground() {
  isSharing_ = true;
  auto controller = shareController_;
  if (!controller)
    return;
  std::weak_ptr<VXShareHandler> weak = sharedAs<VXShareHandler>();
  // Marks this request. A retry or a reset raises the number, so an older answer no longer
  // matches: if the first request is round 5 and the retry round 6, a late answer to 5 is dropped.
  std::uint64_t round = ++postContentRound_;
  controller->requestPostContentWithSuccessBlock(
      [weak, round](const std::shared_ptr<VXNSocialMediaPostContentSuccessResponse>& response) {
        auto self = weak.lock();
        if (!self || round != self->postContentRound_ || !self->shareController_)
          return;
        if (!response) {
          // No content means that the share failed as a whole, which the empty argument tells the
          // sheet. The checks are repeated on the main queue because the share may end or be
          // retried before the block runs.
          onMain([weak, round] {
            if (auto s = weak.lock(); s && round == s->postContentRound_ && s->isSharing_)
              s->showErrorActionSheetForSocialMediaChannel(std::nullopt);
          });
          return;
        }
        // Both are called in each round; a network that is switched off, already settled or still
        // posting skips itself.
        self->postToFacebook(response);
        self->postToTwitter(response);
      },
      [weak, round](const std::shared_ptr<VXNErrorResponse>&) {
        // A failed request is told like an empty answer: as a failure of the whole share, if this
        // round is still the current one.
        onMain([weak, round] {
          auto self = weak.lock();
          if (self && round == self->postContentRound_ && self->isSharing_)
            self->showErrorActionSheetForSocialMediaChannel(std::nullopt);
        });
      });
}

// Turns the server's address into a path below the Graph base, or nothing if it cannot be one.
// With the base in front, "me/feed" comes out as "me/feed"; "/me/feed", "me/../feed" and
// "me/feed?a=1" are refused.
std::optional<std::string> VXShareHandler::graphPathFromServerURLString(
    const std::string& address) {
  std::string path = address;
  // The kit's Graph base, and the one it is configured with, leave a path.
  std::vector<std::string> bases{"https://graph.facebook.com/"};
  std::string configured = platform::facebook::Settings::graphBaseURL().absoluteString();
  // The closing slash is cut out together with the base. Left in the path, it would stand at the
  // front and the address would be refused below.
  if (!configured.empty() && configured.back() != '/')
    configured += '/';
  bases.push_back(configured);
  // Searches from the start after each removal, so a base that forms only when another is cut out
  // goes too.
  for (const auto& base : bases)
    for (size_t at = path.find(base); at != std::string::npos; at = path.find(base))
      path.erase(at, base.size());
  // What is left must stay below the Graph base: the token goes wherever the post goes.
  if (path.empty() || path.find("://") != std::string::npos || path.front() == '/' ||
      path.find("..") != std::string::npos || path.find_first_of("?#\\@ ") != std::string::npos)
    return std::nullopt;
  // Lets visible ASCII through, 0x21 to 0x7e. Taken as unsigned, the bytes of other UTF-8
  // characters are 0x80 or more and are refused.
  for (unsigned char c : path)
    if (c < 0x21 || c >= 0x7f)
      return std::nullopt;
  return path;
}

platform::Value VXShareHandler::facebookRequestParameters(const platform::Value& parameters) {
  platform::Value out = parameters;
  const platform::Value& actions = parameters["actions"];
  // Works on the copy: "actions" is replaced by its JSON text, the other parameters stay as they
  // came. Actions that cannot be serialized become an empty text.
  if (!actions.isNull()) {
    auto json = platform::JSONSerialization::dataWithJSONObject(
        actions, platform::JSONSerialization::kWritingPrettyPrinted |
                     platform::JSONSerialization::kWritingFragmentsAllowed);
    out.set("actions", json ? platform::Value(*json) : platform::Value(""));
  }
  return out;
}

void VXShareHandler::postToFacebook(
    const std::shared_ptr<VXNSocialMediaPostContentSuccessResponse>& response) {
  const auto& parameter = shareController_->shareParameter();
  // The active flag covers the time between sending and the outcome, when the strip still says
  // pending: a retry in that time must not send the post again.
  if (!parameter->facebookSharingEnabled ||
      !channelPending(VXShareStatusBarKeySocialMediaChannelFacebook) || facebookPostActive_)
    return;
  facebookPostActive_ = true;
  std::weak_ptr<VXShareHandler> weak = sharedAs<VXShareHandler>();
  // Taken when the post starts; the outcome is compared with it, so a post of an earlier share
  // cannot count for a later one.
  const std::uint64_t share = shareGeneration_;
  auto facebook = response->facebookResponse;
  if (!facebook || !facebook->parametersDictionary.isDictionary()) {
    // No post is made here, so no outcome will come to clear the flag; left set, it would block
    // the retry.
    facebookPostActive_ = false;
    onMain([weak, share] {
      if (auto s = weak.lock(); s && s->isCurrentShare(share))
        s->showErrorActionSheetForSocialMediaChannel(std::nullopt);
    });
    return;
  }
  // A missing or empty address leaves this unset and the post goes out without a path. An address
  // that is present but refused fails the channel instead.
  std::optional<std::string> openGraph;
  if (facebook->serverURLString && !facebook->serverURLString->empty()) {
    openGraph = graphPathFromServerURLString(*facebook->serverURLString);
    if (!openGraph) {
      VXLoggingService::sharedService()->logWarningWithFormat(
          "not posting to Facebook: the server's address is not a Graph path");
      // Goes the same way as a failed post, so the strip, the error sheet and the active flag are
      // all brought up to date.
      facebookOutcome(share, VXSBackgroundPostingResultFailed,
                      platform::Error(VXSErrorDomain, VXSErrorInvalidOptions,
                                      "The server's Facebook address is not a Graph path."));
      return;
    }
  }
  auto post = VXSPost::postForSocialCommunityWithType(VXSSocialCommunityTypeFacebook);
  post->setRequestParameters(facebookRequestParameters(facebook->parametersDictionary));
  post->setOpenGraphUrl(openGraph);
  for (const auto& image : parameter->images)
    post->addImage(image);
  // The block holds the post so that it lives until its outcome, but the handler only weakly.
  post->publishInBackgroundWithCompletionHandler(
      [weak, post, share](int result, const std::optional<platform::Error>& error) {
        if (auto self = weak.lock())
          self->facebookOutcome(share, result, error);
      });
}

void VXShareHandler::postToTwitter(
    const std::shared_ptr<VXNSocialMediaPostContentSuccessResponse>& response) {
  const auto& parameter = shareController_->shareParameter();
  if (!parameter->twitterSharingEnabled ||
      !channelPending(VXShareStatusBarKeySocialMediaChannelTwitter) || twitterPostActive_)
    return;
  // Set before the post is made and cleared with its outcome, as for Facebook, so a retry does not
  // tweet twice.
  twitterPostActive_ = true;
  auto post = VXSPost::postForSocialCommunityWithType(VXSSocialCommunityTypeTwitter);
  post->setMessage(response->twitterResponse ? response->twitterResponse->message : std::nullopt);
  // Twitter gets the images under a switch of its own; Facebook gets them whenever it is posted
  // to.
  if (parameter->twitterImageSharingEnabled)
    for (const auto& image : parameter->images)
      post->addImage(image);
  std::weak_ptr<VXShareHandler> weak = sharedAs<VXShareHandler>();
  const std::uint64_t share = shareGeneration_;
  post->publishInBackgroundWithCompletionHandler(
      [weak, post, share](int result, const std::optional<platform::Error>& error) {
        if (auto self = weak.lock())
          self->twitterOutcome(share, result, error);
      });
}

void VXShareHandler::facebookOutcome(std::uint64_t share,
                                     int result,
                                     const std::optional<platform::Error>& error) {
  // Counted as posted before the common path sees it, so the strip shows success and this channel
  // is not offered for retry.
  if (result == VXSBackgroundPostingResultFailed && error && facebookPostedDespiteError(*error))
    result = VXSBackgroundPostingResultPosted;
  networkOutcome(share, result, kVXSocialMediaActionFacebook,
                 VXShareStatusBarKeySocialMediaChannelFacebook,
                 &VXShareHandler::facebookPostActive_);
}

void VXShareHandler::twitterOutcome(std::uint64_t share,
                                    int result,
                                    const std::optional<platform::Error>& error) {
  // Without the app's consumer key no retry can ever post: the sheet says so instead.
  std::optional<std::string> unusable;
  if (result == VXSBackgroundPostingResultFailed && error &&
      VXSTwitterLogin::isNoConsumerKeyError(*error))
    unusable = VXSTwitterLogin::signInFailureMessage(*error);
  networkOutcome(share, result, kVXSocialMediaActionTwitter,
                 VXShareStatusBarKeySocialMediaChannelTwitter, &VXShareHandler::twitterPostActive_,
                 std::move(unusable));
}

// The common end of both networks' posts; postActive names the flag of the network that has
// finished. The share is checked here and again on the main queue, since it can end between the
// two.
void VXShareHandler::networkOutcome(std::uint64_t share,
                                    int result,
                                    const char* action,
                                    const char* channelKey,
                                    bool VXShareHandler::*postActive,
                                    std::optional<std::string> unusable) {
  // A post of a share that has ended answers into nothing: it must not show on the strip of
  // the next share, nor count for it.
  if (!isCurrentShare(share)) {
    VXLoggingService::sharedService()->logInfoWithFormat(
        "a post of an earlier share answered late; dropped");
    return;
  }
  const bool posted = result == VXSBackgroundPostingResultPosted;
  // Successes are told from the post's queue; failures when the user gives up.
  if (posted)
    notifyDelegateOfFinishedContentSharingForSocialMediaAction(action, true);
  std::weak_ptr<VXShareHandler> weak = sharedAs<VXShareHandler>();
  onMain([weak, share, posted, channelKey, postActive, unusable = std::move(unusable)] {
    auto self = weak.lock();
    if (!self || !self->isCurrentShare(share))
      return;
    // Kept for the error sheet, which adds it to the title and decides by it whether a retry makes
    // sense.
    if (unusable)
      self->twitterUnusable_ = unusable;
    if (self->shareStatusBar_)
      self->shareStatusBar_->setSocialMediaOptionToState(
          posted ? VXShareStatusBarChannelStateSucceeded : VXShareStatusBarChannelStateFailed,
          channelKey);
    if (!posted)
      self->checkSharingState();
    (*self).*postActive = false;
  });
}

// Follows a failed post. Failed channels on the strip bring up the sheet; without a strip, or with
// none listed, there is nothing to retry from and the share ends.
void VXShareHandler::checkSharingState() {
  auto failed = shareStatusBar_
                    ? shareStatusBar_->failedSocialMediaChannels()
                    : std::vector<std::shared_ptr<VXShareStatusBarSocialMediaChannel>>{};
  if (!failed.empty())
    showErrorActionSheetForSocialMediaChannel(failed);
  else
    resetHandler();
}

// {"Twitter"} gives "Sharing to Twitter could not be completed." and two names are joined by a
// comma. Names after the second are left out. No names at all give the general text.
std::string VXShareHandler::errorSheetTitle(
    const std::optional<std::vector<std::string>>& failedNames) {
  if (!failedNames || failedNames->empty())
    return vxsLocalized("Sharing could not be completed. Please try again later.");
  std::string names = (*failedNames)[0];
  if (failedNames->size() > 1)
    names += ", " + (*failedNames)[1];
  return vxsFillPlaceholders("%@ %@ %@",
                             {vxsLocalized("Sharing to"), names,
                              vxsLocalized("could not be completed.", "could not be completed")});
}

// An empty argument means that the share failed as a whole; a list names the channels that failed.
void VXShareHandler::showErrorActionSheetForSocialMediaChannel(
    const std::optional<std::vector<std::shared_ptr<VXShareStatusBarSocialMediaChannel>>>& failed) {
  std::optional<std::vector<std::string>> names;
  if (failed) {
    names.emplace();
    for (const auto& channel : *failed)
      names->push_back(channel->socialMediaName);
  }
  std::string title = errorSheetTitle(names);
  // A Twitter that cannot post here is told why, and is no reason to try again.
  bool offerRetry = true;
  if (failed && twitterUnusable_ && names &&
      std::ranges::find(*names, VXShareStatusBarKeySocialMediaChannelTwitter) != names->end()) {
    title += "\n" + *twitterUnusable_;
    // If Twitter is the one failure there is nothing a retry could mend. With Facebook failed as
    // well, the list has two names and the retry is offered for Facebook's sake.
    offerRetry = names->size() > 1;
  }
  // The strip says what the sheet says: a share that failed as a whole stops its progress too.
  if (!failed && shareStatusBar_)
    shareStatusBar_->showSharingFailed();
  if (errorSheet_) {
    // A second failure while the sheet is up only renames it; a share that failed as a whole
    // stays told so, whichever channel gives up after it.
    if (failed && errorSheetTellsGeneralFailure_)
      return;
    errorSheetTellsGeneralFailure_ = !failed;
    // A new title is enough while the buttons stay the same. If an unusable Twitter fails first,
    // the sheet has no retry button; when Facebook then fails too, a retry is due and the sheet is
    // replaced.
    if (offerRetry == errorSheetOffersRetry_) {
      errorSheet_->setTitle(title);
      return;
    }
    // The sheet's buttons change with it: it goes (telling no choice) and the new one comes.
    auto replaced = std::exchange(errorSheet_, nullptr);
    replaced->dismissWithClickedButtonIndex(replaced->cancelButtonIndex(), false);
  }
  errorSheetTellsGeneralFailure_ = !failed;
  errorSheetOffersRetry_ = offerRetry;
  std::vector<std::string> others;
  // The retry is the one button besides "Okay", and the click handler expects it at index 0.
  if (offerRetry)
    others.push_back(vxsLocalized("Try again now"));
  errorSheet_ = platform::ui::ActionSheet::create(title, sharedAs<VXShareHandler>(),
                                                  vxsLocalized("Okay"), std::nullopt, others);
  errorSheet_->showInView(platform::ui::Application::shared().delegateWindow().get());
}

void VXShareHandler::actionSheetClickedButtonAtIndex(platform::ui::ActionSheet& sheet,
                                                     int buttonIndex) {
  // Tested before index 0: on a sheet without a retry button, the cancel button can itself be the
  // first one.
  if (buttonIndex == sheet.cancelButtonIndex()) {
    // The user gives up, so the failures are told now. Successes were told when their posts came
    // back.
    if (shareStatusBar_)
      for (const auto& channel : shareStatusBar_->failedSocialMediaChannels())
        notifyDelegateOfFinishedContentSharingForSocialMediaAction(
            channel->socialMediaName == VXShareStatusBarKeySocialMediaChannelFacebook
                ? kVXSocialMediaActionFacebook
            : channel->socialMediaName == VXShareStatusBarKeySocialMediaChannelTwitter
                ? kVXSocialMediaActionTwitter
                : "",
            false);
    // Taken out of the handler before it is closed, so whatever the closing calls back into finds
    // no strip to close a second time.
    auto bar = std::exchange(shareStatusBar_, nullptr);
    errorSheet_.reset();
    if (bar)
      bar->cancelStatusBar();
    else
      resetHandler();  // nothing left to close: the share ends here
  } else if (buttonIndex == 0) {
    // The failed channels are set back before the new round, because a round posts to pending
    // channels only. The content is then requested from the server afresh.
    if (shareStatusBar_)
      shareStatusBar_->retryAllFailedChannels();
    errorSheet_.reset();
    shareInBackground();
  }
}

void VXShareHandler::shareToExternalChannel(
    const std::shared_ptr<VXExternalSocialMediaChannel>& channel,
    const std::string&) {
  if (!shareController_ || !channel)
    return;
  // Shared with the block, so the message and images outlive a reset. They are read when the
  // answer comes, so edits made up to then are included.
  auto parameter = shareController_->shareParameter();
  shareController_->requestPostContentWithSuccessBlock(
      [channel, parameter](const std::shared_ptr<VXNSocialMediaPostContentSuccessResponse>& r) {
        // A missing "gplus" part parses as an empty one: nothing to hand on then.
        if (!r || !r->googlePlusResponse ||
            !r->googlePlusResponse->responseDictionary.isDictionary() ||
            r->googlePlusResponse->responseDictionary.asDictionary().empty())
          return;
        // Puts the user's own message first, then the server's, then its address, with a blank
        // line after each of the first two. Parts that are missing are left out together with
        // their blank line.
        std::string text;
        if (parameter->userMessage && !parameter->userMessage->empty())
          text += *parameter->userMessage + "\n\n";
        if (r->googlePlusResponse->message)
          text += *r->googlePlusResponse->message + "\n\n";
        if (r->googlePlusResponse->serverURLString)
          text += *r->googlePlusResponse->serverURLString;
        channel->shareWithMessage(text, parameter->images);
      },
      [](const std::shared_ptr<VXNErrorResponse>&) {});
}
