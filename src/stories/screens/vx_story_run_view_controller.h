/*
 * Declares a page built around one shared VXStoryRun: the story is held by shared_ptr, so a change
 * made through the page is seen by every other holder of that object. Preview state is kept as
 * pointers instead of flags, and the two public queries below just test whether the player and the
 * timeout timer are held. Resetting a preview therefore means clearing these pointers as well as
 * stopping what they point to. Download news comes in through notification observers whose tokens
 * the page keeps until it unregisters.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/messageui/mail_compose_view_controller.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/scroll_view.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/stories/vx_story_audio_player.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/readymade/vx_circular_progress_view.h"

// One story's detail page inside the pager: picture, texts, credits, the narration's language,
// a short audio preview, the trailer, one button that downloads the narration (then cancels it)
// or picks the story for the next session, and a feedback mail.
class VXStoryRunViewController : public VXKestravonBaseViewController,
                                 public platform::ui::AlertViewDelegate,
                                 public platform::messageui::MailComposeViewControllerDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "VXStoryRunViewController";
  // A preview that has not started playing by then is given up.
  static constexpr double kPreviewTimeout = 15;
  static constexpr double kPreviewTickInterval = 0.1;
  static constexpr double kContentHeight = 700;

  VXStoryRunViewController();
  ~VXStoryRunViewController() override;
  std::string className() const override { return "VXStoryRunViewController"; }

  // Where previews come from; the platform player unless a test sets another (nullptr
  // restores it).
  static void setPreviewPlayerFactory(VXStoryAudioPlayerFactory factory);

  // Freely writable and 0 by default, so a page whose index was never set looks like the first
  // one.
  long index = 0;
  // The reference is to the member itself and follows a later setStoryRun(). Copy the pointer to
  // keep hold of the earlier story, and expect null while no story is set.
  const std::shared_ptr<VXStoryRun>& storyRun() const { return storyRun_; }
  void setStoryRun(const std::shared_ptr<VXStoryRun>& story);
  bool isPresentingModalViewController = false;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void updateLanguageBasedUI();
  void updateStartButton();
  void updateLanguageButtons();
  void updateVideoIconImageView();

  void playVideoButtonPressed();
  void englishButtonPressed();
  void germanButtonPressed();
  void feedbackButtonPressed();
  void startButtonPressed();
  void preListenButtonPressed();
  void stopAndResetPreviewTimeoutReached();
  // Tells whether a player is held, not whether it can be heard: a preview that is still loading
  // counts as running.
  bool isPreviewRunning() const { return previewAudioPlayer_ != nullptr; }
  // Pending means the pointer is set, so code that ends the timeout must clear the pointer too, or
  // this stays true.
  bool isPreviewTimeoutPending() const { return previewTimeoutTimer_ != nullptr; }

  // The feedback mail's subject: the story's English title and the narration's language.
  std::string feedbackMailSubject() const;

  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView&, int buttonIndex) override;
  void mailComposeControllerDidFinishWithResult(
      platform::messageui::MailComposeViewController& controller,
      platform::messageui::MailComposeResult result,
      const std::optional<platform::Error>&) override;

  std::shared_ptr<platform::ui::ScrollView> scrollView;
  std::shared_ptr<platform::ui::View> contentView;
  std::shared_ptr<platform::ui::ImageView> storyRunImageView, durationIcon, feedbackDisclosureIcon,
      videoPlayIconImageView;
  std::shared_ptr<platform::ui::Label> titleLabel, subTitleLabel, durationLabel, genreLabel,
      descriptionLabel, languageLabel, feedbackLabel, speakerDescriptionLabel,
      authorDescriptionLabel, soundDescriptionLabel, videoDescriptionLabel, speakerValueLabel,
      authorValueLabel, soundValueLabel, videoValueLabel;
  std::shared_ptr<platform::ui::Button> startButton, englishButton, germanButton, playVideoButton,
      preListenButton, feedbackButton;
  std::shared_ptr<platform::ui::View> preListenComponentContainerView,
      downloadProgressContainerView, feedbackView, firstSeparatorView, secondSeparatorView,
      thirdSeparatorView;
  std::shared_ptr<VXCircularProgressView> preListenView;
  // Created when a download first shows.
  std::shared_ptr<VXCircularProgressView> downloadProgressView;

 private:
  void initializeUI();
  void localizeUI();
  void styleUI();
  void updateFeedbackView();
  void registerDownloadNotifications();
  void unregisterDownloadNotifications();
  // Takes no argument, so whichever notification leads here, the state to show has to be read
  // afresh.
  void downloadStateChanged();
  // Has the same signature as the status observer of VXStoryAudioPlayer, which holds one observer
  // at a time.
  void previewStatusChanged(platform::PlayerStatus status);
  void tick();
  void resetPreviewAudioPlayer();
  void selectLanguage(std::uint64_t language);

  std::shared_ptr<VXStoryRun> storyRun_;
  // One token per registered observer. The observers serve this page, so none of them may outlive
  // it.
  std::vector<platform::ObserverToken> downloadTokens_;
  // Null means no preview. The platform implementation keeps its observer token inside the player
  // object, so releasing the last reference ends the status callbacks as well.
  std::shared_ptr<VXStoryAudioPlayer> previewAudioPlayer_;
  std::shared_ptr<platform::Timer> previewTickTimer_;
  std::shared_ptr<platform::Timer> previewTimeoutTimer_;
};
