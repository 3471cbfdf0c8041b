/*
 * Supplies the share flow with the texts, placeholder images and server requests for sessions,
 * story runs, statistics, routes and training plans. The values for each kind of content are read
 * from one share parameter through typed keys. The session controllers have a common base that can
 * hold back a post until the session's upload is reported, while the others send at once. Objects
 * should come from the create functions, since some of them register or start loading only once a
 * shared pointer owns the object. Images that load later are handed to the delegate as they
 * arrive.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/sharing/core/vx_share_controller_base.h"
#include "src/sharing/vx_sharing_notifications.h"

class VXDatabaseSession;
class VXDatabaseRoute;
class VXImageLoader;

// The content-specific values of the share parameter, by the content that owns them.
namespace share_parameter {
inline constexpr VXShareParameterKey<std::shared_ptr<VXDatabaseRoute>> route{"route"};
inline constexpr VXShareParameterKey<std::shared_ptr<VXDatabaseSession>> session{"session"};
// Read when a session's request is built and passed on with it.
inline constexpr VXShareParameterKey<bool> ignoreWorkout{"ignoreWorkout"};
inline constexpr VXShareParameterKey<std::uint64_t> statisticType{"statisticType"};
// May be unset: the story run then has no placeholder image, but its requests are still sent.
inline constexpr VXShareParameterKey<std::optional<std::string>> storyRunKey{"storyRunKey"};
// Chooses the content name and the hint in the message field, and goes to the server with the
// story run's key.
inline constexpr VXShareParameterKey<bool> completed{"completed"};
inline constexpr VXShareParameterKey<std::optional<std::int64_t>> trainingPlanReferenceId{
    "trainingPlanReferenceId"};
inline constexpr VXShareParameterKey<std::shared_ptr<platform::graphics::Image>> trainingPlanImage{
    "trainingPlanImage"};
}  // namespace share_parameter

// A session's share waits until the server knows the session before it asks for the texts to
// post; a wait that outlasts the time limit fails so that the share can end.
class VXSessionSyncAwareShareController : public VXShareControllerBase,
                                          public VXSessionSyncModuleDelegate {
 public:
  // Measured from the latest post request that had to wait. A sync restarted during the wait does
  // not extend it.
  static constexpr double kUploadWaitLimit = 120.0;
  static std::shared_ptr<VXSessionSyncAwareShareController> create(
      const std::shared_ptr<VXShareParameter>& parameter);
  static VXShareControllerClass controllerClass();

  // Reads the session's id and does no more. An object built directly, without create, neither
  // hears of user changes nor starts the early sync.
  explicit VXSessionSyncAwareShareController(std::shared_ptr<VXShareParameter> parameter);
  ~VXSessionSyncAwareShareController() override;

  std::optional<std::string> contentTypeIdentifier() const override {
    return kShareControllerSessionContentTypeIdentifier;
  }
  std::string contentTypeName() const override { return "Sport Activity"; }
  std::int64_t sportType() const override;
  std::optional<std::string> predefinedUserMessage() const override;

  // Does not wait for an upload, even for a session the server does not know yet. The text is
  // fetched again once the upload is reported.
  void requestPredefinedContentWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;
  // Either sends at once or stores both blocks for later, so success and error may come long after
  // the call returns.
  void requestPostContentWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;
  // Also ends a wait, without calling its blocks. A later post may register and wait again.
  void cancelSharing() override;

  // Reports for other sessions are ignored. The first matching one ends the registration and then
  // either resumes the waiting post or refreshes the predefined text.
  void syncModuleDidUploadSessionWithIdentifier(VXSessionSyncModule& module,
                                                const std::string& identifier) override;
  void syncModuleWillBeginSync(VXSessionSyncModule& module) override;
  void syncModuleDidFailWithError(VXSessionSyncModule& module,
                                  const platform::Error& error) override;
  void userDidChange(const platform::Notification& notification);

  bool predefinedTextAlreadyFetched() const { return predefinedTextAlreadyFetched_; }
  // The success block doubles as the waiting state, so a post that has to wait must bring one:
  // with an empty block the sync callbacks would take it for no wait at all.
  bool waitsForUpload() const { return static_cast<bool>(successBlock_); }

 protected:
  // Registers with the sync module and for user changes; called once the object is shared.
  void registerNotifications();
  std::shared_ptr<VXDatabaseSession> session() const;
  // Returns null when the network engine or the session module is missing; the error block, if
  // given, is then called later on the main queue.
  VXServerOperationPtr sendPostContentRequest(const std::optional<std::string>& message,
                                              std::int32_t feeling,
                                              SuccessBlock success,
                                              ErrorBlock error);

 private:
  void stopWaiting();
  // A wait for the upload runs one: the share may be a retry after a failed upload, and nothing
  // else uploads the session meanwhile.
  void startUpload();
  // Ends the wait with an error, both for the time limit and for a failed upload. The error block
  // is taken out before it is called.
  void failWaiting(const platform::Error& error);
  // Set in the constructor from the session and compared with the id in each upload report.
  std::string sessionObjectId_;
  // A sync began since the wait began: its failure is the upload's.
  bool syncBegunWhileWaiting_ = false;
  // True from a successful answer until the next request for the predefined text. It keeps a user
  // change from fetching the text again.
  bool predefinedTextAlreadyFetched_ = false;
  // Filled only while a post waits for its upload. Both blocks are taken or cleared together, so
  // that a wait ends with one outcome.
  SuccessBlock successBlock_;
  ErrorBlock errorBlock_;
  // The id of the running time limit, or 0 for none. It is set back to 0 when the timer fires or
  // is cancelled.
  std::uint64_t waitTimer_ = 0;
  platform::ObserverToken userChanged_;
  // Mirrors the registration with the sync module and has to change together with it. It prevents
  // a second registration and lets late reports be told apart.
  bool syncDelegate_ = false;
  // Counts cancels: an upload report queued before a cancel finds it changed and does nothing.
  std::uint64_t cancels_ = 0;
};

// Adds the feeling, an editable image and a tinted sport icon to the session share. Waiting,
// sending and cancelling stay with the base.
class VXShareControllerSessionCompleted : public VXSessionSyncAwareShareController {
 public:
  using VXSessionSyncAwareShareController::VXSessionSyncAwareShareController;
  static std::shared_ptr<VXShareControllerSessionCompleted> create(
      const std::shared_ptr<VXShareParameter>& parameter);
  static VXShareControllerClass controllerClass();

  std::int32_t selectedFeeling() const override;
  std::optional<std::string> placeholderUserMessage() const override;
  VXShareParameter::Image placeholderImage() const override;
  bool imageEditable() const override { return true; }
  bool predefinedTextVisible() const override { return true; }
  bool feelingVisible() const override { return true; }
  bool userMessageVisible() const override { return true; }
  bool userMessageEditable() const override { return true; }
  bool generalShareMessagePrefix() const override { return true; }
};

// Shares a session like its base but shows the picture of the training plan's category, which is
// searched for and loaded after creation.
class VXShareControllerTrainingPlanSessionCompleted : public VXSessionSyncAwareShareController {
 public:
  using VXSessionSyncAwareShareController::VXSessionSyncAwareShareController;
  static std::shared_ptr<VXShareControllerTrainingPlanSessionCompleted> create(
      const std::shared_ptr<VXShareParameter>& parameter);
  static VXShareControllerClass controllerClass();

  std::string contentTypeName() const override { return "Training Plan Completed"; }
  std::optional<std::string> placeholderUserMessage() const override;
  // Null until the picture has loaded. The delegate is told when it arrives, so an empty first
  // answer is not final.
  VXShareParameter::Image placeholderImage() const override { return trainingPlanImage_; }
  bool predefinedTextVisible() const override { return true; }
  bool userMessageVisible() const override { return true; }
  bool userMessageEditable() const override { return true; }
  bool generalShareMessagePrefix() const override { return true; }

 private:
  // Needs an object that a shared pointer already owns. If a link between the session and its plan
  // category is missing, it ends quietly and the placeholder stays empty.
  void loadPlanImage();
  VXShareParameter::Image trainingPlanImage_;
  std::shared_ptr<VXImageLoader> loader_;
};

// Sends its requests directly, with no upload to wait for. The preview carries an empty message
// and the post the user's own.
class VXShareControllerStoryRun : public VXShareControllerBase {
 public:
  using VXShareControllerBase::VXShareControllerBase;
  static std::shared_ptr<VXShareControllerStoryRun> create(
      const std::shared_ptr<VXShareParameter>& parameter);
  static VXShareControllerClass controllerClass();

  std::optional<std::string> contentTypeIdentifier() const override {
    return kShareControllerStoryRunContentTypeIdentifier;
  }
  std::string contentTypeName() const override;
  std::optional<std::string> placeholderUserMessage() const override;
  VXShareParameter::Image placeholderImage() const override;
  bool predefinedTextVisible() const override { return true; }
  bool userMessageVisible() const override { return true; }
  bool userMessageEditable() const override { return true; }
  bool onboardingBubbleAllowed() const override { return false; }
  void requestPredefinedContentWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;
  void requestPostContentWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;
};

// Shares a picture of the statistics, the first one in the share parameter. Asking for the text
// also switches on the image for the tweet.
class VXShareControllerStatistics : public VXShareControllerBase {
 public:
  using VXShareControllerBase::VXShareControllerBase;
  static std::shared_ptr<VXShareControllerStatistics> create(
      const std::shared_ptr<VXShareParameter>& parameter);
  static VXShareControllerClass controllerClass();

  std::optional<std::string> contentTypeIdentifier() const override {
    return kShareControllerStatisticsContentTypeIdentifier;
  }
  std::optional<std::string> placeholderUserMessage() const override;
  VXShareParameter::Image placeholderImage() const override;
  bool predefinedTextVisible() const override { return true; }
  bool userMessageVisible() const override { return true; }
  bool userMessageEditable() const override { return true; }
  void requestPredefinedContentWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;
  void requestPostContentWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;
};

// Shares a route by its server id. A default picture is shown until the map has been fetched.
class VXShareControllerRoute : public VXShareControllerBase {
 public:
  using VXShareControllerBase::VXShareControllerBase;
  static std::shared_ptr<VXShareControllerRoute> create(
      const std::shared_ptr<VXShareParameter>& parameter);
  static VXShareControllerClass controllerClass();
  // The map's edge in pixels: 70 points at the screen's scale, at most 2.
  static int mapEdgeForScale(double scale);

  std::optional<std::string> contentTypeIdentifier() const override {
    return kShareControllerRouteContentTypeIdentifier;
  }
  std::string contentTypeName() const override { return "Route"; }
  // The field is not shown as editable here, and an empty hint is returned rather than none.
  std::optional<std::string> placeholderUserMessage() const override { return std::string(); }
  VXShareParameter::Image placeholderImage() const override;
  bool predefinedTextVisible() const override { return true; }
  bool onboardingBubbleAllowed() const override { return false; }
  void requestPredefinedContentWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;
  void requestPostContentWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;

 private:
  void loadRouteImage();
  // Written on the main queue once the map is decoded. Null means that the default picture is
  // used.
  VXShareParameter::Image routeTraceImage_;
};

// Shares a plan by its reference id, with a picture that the share parameter already holds. It
// needs neither a load nor a wait.
class VXShareControllerTrainingPlanBought : public VXShareControllerBase {
 public:
  using VXShareControllerBase::VXShareControllerBase;
  static std::shared_ptr<VXShareControllerTrainingPlanBought> create(
      const std::shared_ptr<VXShareParameter>& parameter);
  static VXShareControllerClass controllerClass();

  std::optional<std::string> contentTypeIdentifier() const override {
    return kShareControllerTrainingPlanContentTypeIdentifier;
  }
  std::string contentTypeName() const override { return "Training Plan Bought"; }
  std::optional<std::string> placeholderUserMessage() const override;
  VXShareParameter::Image placeholderImage() const override;
  bool predefinedTextVisible() const override { return true; }
  bool userMessageVisible() const override { return true; }
  bool userMessageEditable() const override { return true; }
  bool generalShareMessagePrefix() const override { return true; }
  void requestPredefinedContentWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;
  void requestPostContentWithSuccessBlock(SuccessBlock success, ErrorBlock error) override;
};
