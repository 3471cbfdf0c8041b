// The seven content controllers of the share flow.
#include "src/sharing/controllers/vx_share_controllers.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_connection.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/network/client/vx_network_engine.h"
#include "src/routes/vx_route_module.h"
#include "src/session/vx_session_module.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/sharing/social/vxs_text.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/vx_user_module.h"
#include "src/workouts/vx_training_plan_category_images.h"

namespace {

namespace gfx = platform::graphics;

// A missing user module counts as logged out. A session is then posted without waiting for its
// upload.
bool currentUserLoggedIn() {
  auto users = VXUserModule::sharedModule();
  return users && users->isCurrentUserLoggedIn();
}

VXShareParameter::Image resizedTo(const gfx::Image& image, double edge) {
  return resizedImageWithSize(image, gfx::Size{edge, edge});
}

// Shares its domain and code 1 with the error for a failed upload, so a receiver can tell the two
// apart by the message or the underlying error, not by the code.
platform::Error uploadNeverCame() {
  return platform::Error("com.kestravon.sharing", 1,
                         "The session did not reach the server in time to be shared.");
}

}  // namespace

// --- Session-sync-aware base ------------------------------------------------------------------

VXSessionSyncAwareShareController::VXSessionSyncAwareShareController(
    std::shared_ptr<VXShareParameter> parameter)
    : VXShareControllerBase(std::move(parameter)) {
  // The id is copied here because upload reports name a session by its object id and are compared
  // with this copy. Without a session it stays empty.
  if (auto s = session())
    sessionObjectId_ = s->objectId();
}

VXSessionSyncAwareShareController::~VXSessionSyncAwareShareController() {
  // The timer and the sync module can outlive this object, so both are told that it is gone. The
  // delegate is removed by its raw pointer, as no shared pointer to the object can be made any
  // more at this point.
  if (waitTimer_)
    platform::RunLoop::main().cancel(waitTimer_);
  if (syncDelegate_)
    if (auto sync = VXSessionSyncModule::sharedModule())
      sync->removeDelegate(this);
}

std::shared_ptr<VXSessionSyncAwareShareController> VXSessionSyncAwareShareController::create(
    const std::shared_ptr<VXShareParameter>& parameter) {
  // Registration hands out shared and weak pointers to the object, which do not exist while its
  // constructor runs. It therefore has to follow make_shared.
  auto c = std::make_shared<VXSessionSyncAwareShareController>(parameter);
  c->registerNotifications();
  return c;
}

VXShareControllerClass VXSessionSyncAwareShareController::controllerClass() {
  return vxShareControllerClass<VXSessionSyncAwareShareController>(
      "VXSessionSyncAwareShareController");
}

std::shared_ptr<VXDatabaseSession> VXSessionSyncAwareShareController::session() const {
  // Gives null both without a parameter and without a session in it, so callers test the result
  // before they use it.
  return shareParameter_ ? shareParameter_->get(share_parameter::session) : nullptr;
}

void VXSessionSyncAwareShareController::registerNotifications() {
  auto s = session();
  // A session with a server id below 1 is not known to the server yet. For a logged-in user its
  // upload is started right away, before a post is asked for, and the report of that upload later
  // refreshes the predefined text.
  if (s && s->globalId() < 1 && currentUserLoggedIn()) {
    if (auto sync = VXSessionSyncModule::sharedModule()) {
      sync->addDelegate(std::static_pointer_cast<VXSessionSyncModuleDelegate>(
          sharedAs<VXSessionSyncAwareShareController>()));
      // Set before the sync starts: an upload report that finds this flag false is dropped.
      syncDelegate_ = true;
      sync->startSync();
    }
  }
  // The observer's token is a member of this object. A strong pointer in the block would let the
  // object keep itself alive through its own token.
  std::weak_ptr<VXSessionSyncAwareShareController> weak =
      sharedAs<VXSessionSyncAwareShareController>();
  userChanged_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyVXUserModuleUserChanged, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock())
          self->userDidChange(n);
      });
}

std::int64_t VXSessionSyncAwareShareController::sportType() const {
  auto s = session();
  // Without a session the type is -1, and the placeholder image is then looked up with that value.
  return s ? s->sportType() : -1;
}

std::optional<std::string> VXSessionSyncAwareShareController::predefinedUserMessage() const {
  auto s = session();
  auto info = s ? s->additionInfo() : nullptr;
  // An empty note is treated like a missing one, so the caller gets either a text or nothing.
  if (!info || info->note().empty())
    return std::nullopt;
  return info->note();
}

// Both session requests end here. The predefined text is asked for with no message and feeling 0,
// the post with the values the user chose in the share parameter.
VXServerOperationPtr VXSessionSyncAwareShareController::sendPostContentRequest(
    const std::optional<std::string>& message,
    std::int32_t feeling,
    SuccessBlock success,
    ErrorBlock error) {
  auto engine = networkEngine();
  auto sessions = VXSessionModule::sharedModule();
  if (!engine || !sessions) {
    // The failure is queued rather than reported at once, so the caller has its null operation
    // back before the error block runs. The error block itself is optional.
    platform::DispatchQueue::main()->async([error] {
      if (error)
        error(std::make_shared<VXNErrorResponse>(
            0, platform::Error("com.kestravon.sharing", 2, "Sharing is not available.")));
    });
    return nullptr;
  }
  auto network = sessions->networkSessionForDatabaseSession(session());
  auto parameter = VXNSocialMediaRequestParameter::initWithUserMessage(
      message, feeling, network, VXSettings::settings()->get(settings::isMetric),
      shareParameter_->get(share_parameter::ignoreWorkout));
  auto operation = engine->requestSocialPostContentForSportSession(parameter, std::move(success),
                                                                   std::move(error));
  // Handing the operation to the base class as well as to the caller matters because both callers
  // in this class ignore the returned value.
  setServerOperation(operation);
  return operation;
}

void VXSessionSyncAwareShareController::requestPredefinedContentWithSuccessBlock(
    SuccessBlock success,
    ErrorBlock error) {
  // Cleared first and set again only by a successful answer. While it is false, a user change
  // makes the share handler fetch the text again.
  predefinedTextAlreadyFetched_ = false;
  std::weak_ptr<VXSessionSyncAwareShareController> weak =
      sharedAs<VXSessionSyncAwareShareController>();
  sendPostContentRequest(
      std::nullopt, 0,
      [weak, success](const std::shared_ptr<VXNSocialMediaPostContentSuccessResponse>& r) {
        // The answer may arrive after the controller is gone. The flag is then skipped, but the
        // caller's block still gets its response.
        if (auto self = weak.lock())
          self->predefinedTextAlreadyFetched_ = true;
        if (success)
          success(r);
      },
      std::move(error));
}

void VXSessionSyncAwareShareController::requestPostContentWithSuccessBlock(SuccessBlock success,
                                                                           ErrorBlock error) {
  // The base version is named on purpose. The override of this class would also raise the cancel
  // count, leave the sync module and clear the stored blocks, which belongs to a cancel by the
  // user and not to the start of a post.
  VXShareControllerBase::cancelSharing();
  auto s = session();
  // With a server id of 0 or less and a logged-in user, the post is parked until the upload is
  // reported. A logged-out user goes straight to the request below.
  if (s && s->globalId() <= 0 && currentUserLoggedIn()) {
    // The stored success block is also the sign that a post is waiting. It has to be in place
    // before the upload starts, because the sync callbacks look at it. A second call during a wait
    // replaces both blocks and restarts the time limit.
    successBlock_ = std::move(success);
    errorBlock_ = std::move(error);
    // An upload that never comes must not keep the share open for ever.
    if (waitTimer_)
      platform::RunLoop::main().cancel(waitTimer_);
    std::weak_ptr<VXSessionSyncAwareShareController> weak =
        sharedAs<VXSessionSyncAwareShareController>();
    waitTimer_ = platform::RunLoop::main().postAfter(kUploadWaitLimit, [weak] {
      auto self = weak.lock();
      if (!self)
        return;
      // This timer has fired already, so its id is dropped first and stopWaiting finds nothing to
      // cancel.
      self->waitTimer_ = 0;
      self->failWaiting(uploadNeverCame());
    });
    startUpload();
    return;
  }
  // The session is known to the server or the user is logged out, so the request goes out without
  // a wait.
  sendPostContentRequest(shareParameter_->userMessage, shareParameter_->feeling, std::move(success),
                         std::move(error));
}

void VXSessionSyncAwareShareController::stopWaiting() {
  // Ends the time limit and nothing else: the stored blocks stay, and each caller takes or clears
  // them itself. An id of 0 means that no timer runs.
  if (waitTimer_)
    platform::RunLoop::main().cancel(waitTimer_);
  waitTimer_ = 0;
}

void VXSessionSyncAwareShareController::startUpload() {
  auto sync = VXSessionSyncModule::sharedModule();
  // Without a sync module nothing uploads the session. The wait then lasts until the timer fails
  // it.
  if (!sync)
    return;
  // An earlier upload report or a cancel may have ended the registration, so a retry has to
  // register again, but not twice.
  if (!syncDelegate_) {
    sync->addDelegate(std::static_pointer_cast<VXSessionSyncModuleDelegate>(
        sharedAs<VXSessionSyncAwareShareController>()));
    syncDelegate_ = true;
  }
  // A sync that runs already may have taken its uploads before this session was ready: only
  // one that begins from now on speaks for it.
  syncBegunWhileWaiting_ = false;
  // The begin callback may come during this call and sets the flag, which is why the flag is
  // cleared before it.
  sync->startSync();
}

void VXSessionSyncAwareShareController::failWaiting(const platform::Error& error) {
  stopWaiting();
  // Both blocks are out of the members before the error block is called. It therefore runs once at
  // most, and if it starts a new share, the blocks of that share are not wiped afterwards.
  auto failed = std::exchange(errorBlock_, nullptr);
  successBlock_ = nullptr;
  if (failed)
    failed(std::make_shared<VXNErrorResponse>(0, error));
}

void VXSessionSyncAwareShareController::syncModuleWillBeginSync(VXSessionSyncModule&) {
  // A sync that begins while no post waits is not counted, as its failure would have nobody to
  // report to.
  if (successBlock_)
    syncBegunWhileWaiting_ = true;
}

void VXSessionSyncAwareShareController::syncModuleDidFailWithError(VXSessionSyncModule& module,
                                                                   const platform::Error& error) {
  // With no post waiting there is no share to fail, and the error is ignored.
  if (!successBlock_)
    return;
  if (!syncBegunWhileWaiting_) {
    // The failed sync was older than the wait: the session's own upload still has to run.
    syncBegunWhileWaiting_ = false;
    // The wait goes on with the same blocks and the same timer. When the new sync begins, the
    // begin callback marks it as part of the wait, so a failure of that one does end the share.
    module.startSync();
    return;
  }
  // The server did not take the session now: the share fails at once and may be tried again.
  platform::Error failed("com.kestravon.sharing", 1,
                         "The session could not be uploaded to be shared.");
  // The sync's own error travels along as the underlying one, so the cause is not lost behind the
  // general message.
  failed.withUnderlying(error);
  failWaiting(failed);
}

void VXSessionSyncAwareShareController::syncModuleDidUploadSessionWithIdentifier(
    VXSessionSyncModule& module,
    const std::string& identifier) {
  // A cancelled share no longer listens: a report that still reaches it sends nothing.
  if (identifier != sessionObjectId_ || !syncDelegate_)
    return;
  // One report is enough: the registration ends here, and later reports for the same session are
  // dropped by the check above.
  module.removeDelegate(this);
  syncDelegate_ = false;
  // The strong pointer keeps the controller alive until the queued block has run, now that the
  // sync module has been told to let go of it.
  auto self = sharedAs<VXSessionSyncAwareShareController>();
  // The count is taken now and compared in the block. If it is 0 here and a cancel raises it to 1
  // before the block runs, the block returns without sending.
  const auto cancels = cancels_;
  // Reports come on the main queue; the session's server id is read afresh there.
  platform::runOnMainThread([self, cancels] {
    if (self->cancels_ != cancels)
      return;
    // The blocks are taken out before the post is asked for again, since that call may store them
    // anew.
    auto success = std::exchange(self->successBlock_, nullptr);
    auto error = std::exchange(self->errorBlock_, nullptr);
    self->stopWaiting();
    if (success && error) {
      // The second pass reads the server id again. If it is above 0 now, the request is sent; if
      // not, the post waits once more with a fresh time limit.
      self->requestPostContentWithSuccessBlock(std::move(success), std::move(error));
      return;
    }
    // The queued block held the controller strongly, but the network answer holds it weakly, so a
    // slow server does not keep a finished share alive.
    std::weak_ptr<VXSessionSyncAwareShareController> weak = self;
    // No post was waiting, so the upload came from the early sync. The predefined text is fetched
    // again now that the session has been uploaded, and the delegate gets the new one. If this
    // fails, the delegate is not told and keeps what it has.
    self->requestPredefinedContentWithSuccessBlock(
        [weak](const std::shared_ptr<VXNSocialMediaPostContentSuccessResponse>& r) {
          auto me = weak.lock();
          if (!me)
            return;
          if (auto d = me->delegate())
            d->shareControllerFetchedPredefinedText(r ? r->generalShareMessage : std::nullopt);
        },
        [](const std::shared_ptr<VXNErrorResponse>&) {});
  });
}

void VXSessionSyncAwareShareController::userDidChange(const platform::Notification& notification) {
  // A notification with neither user info nor an object is ignored.
  if (notification.userInfo.isNull() && !notification.object)
    return;
  // A text that has arrived already is not fetched again for a new user.
  if (predefinedTextAlreadyFetched_)
    return;
  VXShareHandler::sharedInstance()->fetchPredefinedText();
  // Giving up the token limits this to one refetch for each controller.
  userChanged_.reset();
}

void VXSessionSyncAwareShareController::cancelSharing() {
  VXShareControllerBase::cancelSharing();
  // Raising the count stops an upload report that is already queued for the main thread. Removing
  // the delegate alone would not reach it.
  ++cancels_;
  stopWaiting();
  // The waiting blocks are dropped without being called, so a cancelled share reports neither
  // success nor failure.
  successBlock_ = nullptr;
  errorBlock_ = nullptr;
  if (syncDelegate_)
    if (auto sync = VXSessionSyncModule::sharedModule())
      sync->removeDelegate(this);
  syncDelegate_ = false;
}

// --- Finished session --------------------------------------------------------------------------

std::shared_ptr<VXShareControllerSessionCompleted> VXShareControllerSessionCompleted::create(
    const std::shared_ptr<VXShareParameter>& parameter) {
  // Creation is static and not virtual. Each class needs its own version, because the inherited
  // one would build a plain session controller.
  auto c = std::make_shared<VXShareControllerSessionCompleted>(parameter);
  c->registerNotifications();
  return c;
}

VXShareControllerClass VXShareControllerSessionCompleted::controllerClass() {
  return vxShareControllerClass<VXShareControllerSessionCompleted>(
      "VXShareControllerSessionCompleted");
}

std::int32_t VXShareControllerSessionCompleted::selectedFeeling() const {
  auto s = session();
  auto info = s ? s->additionInfo() : nullptr;
  // A session without additional info has feeling 0, the same value the request for the predefined
  // text sends.
  return info ? static_cast<std::int32_t>(info->feeling()) : 0;
}

std::optional<std::string> VXShareControllerSessionCompleted::placeholderUserMessage() const {
  // The message goes with the post: it is a Facebook message only while Twitter gets none.
  if (shareParameter_ && shareParameter_->twitterSharingEnabled)
    return vxsLocalized("Enter a message");
  return vxsLocalized("Enter a Facebook message");
}

VXShareParameter::Image VXShareControllerSessionCompleted::placeholderImage() const {
  auto name = VXSportTypesHelper::imageNameForSportType(sportType());
  auto icon = name ? gfx::Image::imageNamed(*name) : nullptr;
  // A sport type without an image name and a name without an image both end here, with no
  // placeholder.
  if (!icon)
    return nullptr;
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto tint = sheet ? sheet->tintColor() : std::nullopt;
  // Without a style sheet or a tint colour the icon is used in its own colours.
  auto tinted = tint ? colorWith(*icon, *tint) : icon;
  return tinted ? resizedTo(*tinted, 45) : nullptr;
}

// --- Session of a training-plan workout --------------------------------------------------------

std::shared_ptr<VXShareControllerTrainingPlanSessionCompleted>
VXShareControllerTrainingPlanSessionCompleted::create(const std::shared_ptr<VXShareParameter>& p) {
  auto c = std::make_shared<VXShareControllerTrainingPlanSessionCompleted>(p);
  c->registerNotifications();
  // Comes after make_shared, as the loading block needs a weak pointer to the controller.
  c->loadPlanImage();
  return c;
}

VXShareControllerClass VXShareControllerTrainingPlanSessionCompleted::controllerClass() {
  return vxShareControllerClass<VXShareControllerTrainingPlanSessionCompleted>(
      "VXShareControllerTrainingPlanSessionCompleted");
}

std::optional<std::string> VXShareControllerTrainingPlanSessionCompleted::placeholderUserMessage()
    const {
  return vxsLocalized("Add a comment");
}

// The work moves from the calling thread to a global queue for the database lookups, then to the
// main queue to start the image load. A controller that has gone away by then ends the chain at
// the next step.
void VXShareControllerTrainingPlanSessionCompleted::loadPlanImage() {
  auto s = session();
  if (!s)
    return;
  std::string sessionId = s->objectId();
  std::weak_ptr<VXShareControllerTrainingPlanSessionCompleted> weak =
      sharedAs<VXShareControllerTrainingPlanSessionCompleted>();
  // Off the main thread only identifiers cross: the session is read in that thread's context.
  platform::DispatchQueue::global()->async([weak, sessionId] {
    if (weak.expired())
      return;
    std::string categoryId;
    auto found = VXDatabaseSession::findByObjectId(sessionId);
    // The lookup's result and the object inside it are tested separately. A gap further along,
    // from workout to plan to category, leaves the id empty and ends the search.
    if (found && *found)
      if (auto workout = (*found)->workout(); workout && *workout)
        if (auto planWorkout = (*workout)->trainingPlanWorkout())
          if (auto plan = planWorkout->trainingPlan())
            if (auto category = plan->category())
              categoryId = category->objectId();
    if (categoryId.empty())
      return;
    platform::DispatchQueue::main()->async([weak, categoryId] {
      auto self = weak.lock();
      if (!self)
        return;
      // The category is looked up a second time because the object found on the global queue stays
      // there and only its id crosses over.
      auto category = VXDatabaseTrainingPlanCategory::findByObjectId(categoryId);
      if (!category || !*category)
        return;
      // The controller holds the loader while the block holds the controller weakly, so the two do
      // not keep each other alive.
      self->loader_ = VXTrainingPlanCategoryImages::loadImageWithSize60(
          **category, VXNewResourceRequesterToken(), [weak](std::shared_ptr<gfx::Image> image) {
            auto me = weak.lock();
            if (!me || !image)
              return;
            auto d = me->delegate();
            // The image is kept only if there is a delegate that accepts it. Otherwise the
            // placeholder stays empty.
            if (!d || !d->respondsToFetchedPlaceholderImage())
              return;
            me->trainingPlanImage_ = resizedTo(*image, 65);
            d->shareControllerFetchedPlaceholderImage(me->trainingPlanImage_);
          });
    });
  });
}

// --- Story run ---------------------------------------------------------------------------------

std::shared_ptr<VXShareControllerStoryRun> VXShareControllerStoryRun::create(
    const std::shared_ptr<VXShareParameter>& parameter) {
  return std::make_shared<VXShareControllerStoryRun>(parameter);
}

VXShareControllerClass VXShareControllerStoryRun::controllerClass() {
  return vxShareControllerClass<VXShareControllerStoryRun>("VXShareControllerStoryRun");
}

std::string VXShareControllerStoryRun::contentTypeName() const {
  return shareParameter_->get(share_parameter::completed) ? "Story Run Complete" : "Story Run";
}

std::optional<std::string> VXShareControllerStoryRun::placeholderUserMessage() const {
  return vxsLocalized(shareParameter_->get(share_parameter::completed) ? "How did you like it?"
                                                                       : "Add a comment");
}

VXShareParameter::Image VXShareControllerStoryRun::placeholderImage() const {
  auto key = shareParameter_->get(share_parameter::storyRunKey);
  // The key is built into the file name: a key "abc" gives "img_abc_alert.jpg". Without a key or a
  // matching image there is no placeholder.
  auto image = key ? gfx::Image::imageNamed("img_" + *key + "_alert.jpg") : nullptr;
  return image ? resizedTo(*image, 60) : nullptr;
}

void VXShareControllerStoryRun::requestPredefinedContentWithSuccessBlock(SuccessBlock success,
                                                                         ErrorBlock error) {
  // The message is empty here because the predefined text does not depend on what the user typed.
  // The post sends the same key and state with the user's message.
  sendRequest(&VXNetworkEngine::requestSocialPostContentForStoryRun,
              VXNSocialMediaRequestParameter::initWithStoryRunKey(
                  shareParameter_->get(share_parameter::storyRunKey),
                  shareParameter_->get(share_parameter::completed), std::string()),
              std::move(success), std::move(error));
}

void VXShareControllerStoryRun::requestPostContentWithSuccessBlock(SuccessBlock success,
                                                                   ErrorBlock error) {
  VXShareControllerBase::cancelSharing();
  sendRequest(&VXNetworkEngine::requestSocialPostContentForStoryRun,
              VXNSocialMediaRequestParameter::initWithStoryRunKey(
                  shareParameter_->get(share_parameter::storyRunKey),
                  shareParameter_->get(share_parameter::completed), shareParameter_->userMessage),
              std::move(success), std::move(error));
}

// --- Statistics --------------------------------------------------------------------------------

std::shared_ptr<VXShareControllerStatistics> VXShareControllerStatistics::create(
    const std::shared_ptr<VXShareParameter>& parameter) {
  return std::make_shared<VXShareControllerStatistics>(parameter);
}

VXShareControllerClass VXShareControllerStatistics::controllerClass() {
  return vxShareControllerClass<VXShareControllerStatistics>("VXShareControllerStatistics");
}

std::optional<std::string> VXShareControllerStatistics::placeholderUserMessage() const {
  return vxsLocalized("Add a comment");
}

VXShareParameter::Image VXShareControllerStatistics::placeholderImage() const {
  const auto& images = shareParameter_->images;
  // Only the first image counts. An empty list and an empty first slot both give no placeholder.
  return images.empty() || !images.front() ? nullptr : resizedTo(*images.front(), 65);
}

void VXShareControllerStatistics::requestPredefinedContentWithSuccessBlock(SuccessBlock success,
                                                                           ErrorBlock error) {
  // The screenshot always goes with the tweet.
  shareParameter_->twitterImageSharingEnabled = true;
  sendRequest(
      &VXNetworkEngine::requestSocialPostContentForStatistics,
      VXNSocialMediaRequestParameter::initWithStatisticsType(
          shareParameter_->get(share_parameter::statisticType), shareParameter_->userMessage),
      std::move(success), std::move(error));
}

void VXShareControllerStatistics::requestPostContentWithSuccessBlock(SuccessBlock success,
                                                                     ErrorBlock error) {
  VXShareControllerBase::cancelSharing();
  // Preview and post send the same request, since the one above already carries the user's
  // message.
  requestPredefinedContentWithSuccessBlock(std::move(success), std::move(error));
}

// --- Route -------------------------------------------------------------------------------------

std::shared_ptr<VXShareControllerRoute> VXShareControllerRoute::create(
    const std::shared_ptr<VXShareParameter>& parameter) {
  auto c = std::make_shared<VXShareControllerRoute>(parameter);
  // Like the plan image, the map needs a weak pointer to the controller and cannot be started in
  // the constructor.
  c->loadRouteImage();
  return c;
}

VXShareControllerClass VXShareControllerRoute::controllerClass() {
  return vxShareControllerClass<VXShareControllerRoute>("VXShareControllerRoute");
}

int VXShareControllerRoute::mapEdgeForScale(double scale) {
  // Scale 1 gives 70 pixels, scale 2 gives 140, and scale 3 is capped and gives 140 too. The cast
  // drops fractions.
  return static_cast<int>(std::min(scale, 2.0) * 70);
}

VXShareParameter::Image VXShareControllerRoute::placeholderImage() const {
  // The default picture stands in until the map has arrived, and stays if it does not.
  return routeTraceImage_ ? routeTraceImage_ : gfx::Image::imageNamed("img_route_default");
}

void VXShareControllerRoute::loadRouteImage() {
  auto route = shareParameter_->get(share_parameter::route);
  auto routes = VXRouteModule::sharedModule();
  if (!route || !routes)
    return;
  // The cap has to match the one in mapEdgeForScale. On a screen with scale 3 the map has 140
  // pixels and is decoded at scale 2, which makes it 70 points wide; decoded at 3 it would come
  // out smaller.
  double scale = std::min(gfx::mainScreenScale(), 2.0);
  int edge = mapEdgeForScale(scale);
  auto address = platform::URL::parse(routes->staticMapUrlForRoute(*route, edge, edge));
  if (!address)
    return;
  std::weak_ptr<VXShareControllerRoute> weak = sharedAs<VXShareControllerRoute>();
  platform::URLRequest request(*address);
  platform::URLConnection::sendAsynchronousRequest(
      std::move(request), platform::DispatchQueue::global(),
      [weak, scale](platform::Result<platform::URLLoadResult> loaded) {
        // A failed load has no response to read, so it is tested first. Answers outside 200 to 299
        // are dropped, as their body need not be an image.
        if (!loaded || loaded->response.statusCode < 200 || loaded->response.statusCode > 299)
          return;
        auto image = gfx::Image::imageWithData(loaded->data, scale);
        if (!image)
          return;
        // Decoding is done on the global queue, but the member is written on the main queue.
        platform::DispatchQueue::main()->async([weak, image] {
          auto self = weak.lock();
          if (!self)
            return;
          // Stored even without a listening delegate, so that a later call for the placeholder
          // still finds the map.
          self->routeTraceImage_ = image;
          if (auto d = self->delegate(); d && d->respondsToFetchedPlaceholderImage())
            d->shareControllerFetchedPlaceholderImage(image);
        });
      });
}

void VXShareControllerRoute::requestPredefinedContentWithSuccessBlock(SuccessBlock success,
                                                                      ErrorBlock error) {
  auto route = shareParameter_->get(share_parameter::route);
  // Without a route the id stays unset and the request is sent all the same.
  std::optional<std::string> id;
  if (route)
    id = route->globalRouteId();
  sendRequest(&VXNetworkEngine::requestSocialPostContentForRoute,
              VXNSocialMediaRequestParameter::initWithGlobalRouteId(id), std::move(success),
              std::move(error));
}

void VXShareControllerRoute::requestPostContentWithSuccessBlock(SuccessBlock success,
                                                                ErrorBlock error) {
  VXShareControllerBase::cancelSharing();
  // A route takes no message from the user, so the post is the predefined request sent after the
  // base's cancel.
  requestPredefinedContentWithSuccessBlock(std::move(success), std::move(error));
}

// --- Newly scheduled plan ----------------------------------------------------------------------

std::shared_ptr<VXShareControllerTrainingPlanBought> VXShareControllerTrainingPlanBought::create(
    const std::shared_ptr<VXShareParameter>& parameter) {
  return std::make_shared<VXShareControllerTrainingPlanBought>(parameter);
}

VXShareControllerClass VXShareControllerTrainingPlanBought::controllerClass() {
  return vxShareControllerClass<VXShareControllerTrainingPlanBought>(
      "VXShareControllerTrainingPlanBought");
}

std::optional<std::string> VXShareControllerTrainingPlanBought::placeholderUserMessage() const {
  return vxsLocalized("Add a comment");
}

VXShareParameter::Image VXShareControllerTrainingPlanBought::placeholderImage() const {
  // The picture comes ready-made with the share parameter, so nothing is loaded and the delegate
  // gets no later update.
  return shareParameter_->get(share_parameter::trainingPlanImage);
}

void VXShareControllerTrainingPlanBought::requestPredefinedContentWithSuccessBlock(
    SuccessBlock success,
    ErrorBlock error) {
  // Sent with an empty message, while the post below puts the user's text in its place.
  sendRequest(&VXNetworkEngine::requestSocialPostContentForTrainingPlanBought,
              VXNSocialMediaRequestParameter::initWithScheduledTrainingPlanId(
                  shareParameter_->get(share_parameter::trainingPlanReferenceId), std::string()),
              std::move(success), std::move(error));
}

void VXShareControllerTrainingPlanBought::requestPostContentWithSuccessBlock(SuccessBlock success,
                                                                             ErrorBlock error) {
  // The base's cancel comes before the new request, as in the other posts; the predefined request
  // leaves it out.
  VXShareControllerBase::cancelSharing();
  sendRequest(&VXNetworkEngine::requestSocialPostContentForTrainingPlanBought,
              VXNSocialMediaRequestParameter::initWithScheduledTrainingPlanId(
                  shareParameter_->get(share_parameter::trainingPlanReferenceId),
                  shareParameter_->userMessage),
              std::move(success), std::move(error));
}
