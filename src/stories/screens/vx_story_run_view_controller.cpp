/*
 * Runs the detail page of one story, from its view tree to its downloads, sound preview, trailer
 * and feedback mail. The page keeps no copy of the story's state: buttons change storyRun_
 * directly or through the running module and the story_screens helpers, then the update methods
 * read it again and redraw. Download observers come back through the same methods. The preview has
 * its own state, a player with a time-out timer and a repeating tick timer, where a null player
 * means that no preview is going. The story should be set before the view loads, because its texts
 * and picture are filled in once, in initializeUI.
 */
#include "src/stories/screens/vx_story_run_view_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/analytics/analytics_clients.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/log.h"
#include "platform/foundation/strings_table.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/stories/screens/vx_story_run_list_cell.h"
#include "src/stories/screens/vx_story_run_page_notifications.h"
#include "src/stories/screens/vx_story_run_screen_support.h"
#include "src/stories/screens/vx_story_run_screen_texts.h"
#include "src/stories/screens/vx_story_run_services.h"
#include "src/stories/screens/vx_you_tube_video_player_view_controller.h"
#include "src/stories/vx_story_run_settings.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/alert/vx_alert_view.h"
#include "src/uikit/alert/vx_choice_alert.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/voice/vx_voice_notifications.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Rect;
using story_screens::localized;

// Progress just above zero, given to the download ring whenever updateStartButton shows it; the
// real fractions follow from the download observer.
constexpr float kDetailEmptyRing = 0.000001f;
// Shared by the start button, the download container over it and the bottom edge of the scroll
// view. In a view 667 points high the scroll view gets 617 and the button the last 50.
constexpr double kStartButtonHeight = 50;

// One factory for the whole process, built on first use. While it is empty, preListenButtonPressed
// makes the platform's own player instead.
VXStoryAudioPlayerFactory& previewPlayerFactory() {
  static VXStoryAudioPlayerFactory factory;
  return factory;
}

// The style sheet's colours are optional, so each one used here needs a fallback; white serves
// unless the caller names another.
Color detailColor(const std::optional<Color>& c, Color fallback = Color::whiteColor()) {
  return c.value_or(fallback);
}

std::shared_ptr<platform::ui::Label> detailLabel(int lines = 1) {
  auto label = std::make_shared<platform::ui::Label>();
  label->setNumberOfLines(lines);
  return label;
}

// The page's texts come from the catalogue; the subject of the feedback mail names the story
// in English whatever language the app runs in.
std::string englishText(const std::string& key) {
  // The fallbacks differ. Without an English strings file the bundle answers, in whatever language
  // it has chosen; if the file can't be loaded or lacks the key, the key itself is returned. The
  // text is copied on return, while the table that owns it is still alive.
  auto bundle = platform::Bundle::mainBundle();
  auto path = bundle ? bundle->pathForResource("Localizable", "strings", "", "en") : std::nullopt;
  if (!path)
    return bundle ? bundle->localizedStringForKey(key, key) : key;
  auto table = platform::StringsTable::load(*path);
  if (!table)
    return key;
  const std::string* text = table->lookup(key);
  return text ? *text : key;
}

}  // namespace

VXStoryRunViewController::VXStoryRunViewController() = default;

// The timer and player callbacks hold weak pointers, so a running preview does not keep the page
// alive and this can run in the middle of one. It stops the sound and both timers but leaves the
// views alone.
VXStoryRunViewController::~VXStoryRunViewController() {
  if (previewAudioPlayer_)
    previewAudioPlayer_->pause();
  if (previewTickTimer_)
    previewTickTimer_->invalidate();
  if (previewTimeoutTimer_)
    previewTimeoutTimer_->invalidate();
}

// Applies to every page from its next preview on; a player already made is not exchanged. Passing
// an empty factory brings the platform player back.
void VXStoryRunViewController::setPreviewPlayerFactory(VXStoryAudioPlayerFactory factory) {
  previewPlayerFactory() = std::move(factory);
}

// The member is set before registering, because the observers are attached to storyRun_. Old
// observers go first, even for a null story, so that the previous story's download can't redraw
// this page. Of the visible parts only the start button is refreshed here, and before the view has
// loaded that call does nothing.
void VXStoryRunViewController::setStoryRun(const std::shared_ptr<VXStoryRun>& story) {
  storyRun_ = story;
  unregisterDownloadNotifications();
  if (!story)
    return;
  registerDownloadNotifications();
  updateStartButton();
}

// The weak pointer can only be made once a shared pointer owns the controller, so this must not be
// reached from the constructor. Fractions that arrive before updateStartButton has made the ring
// are dropped.
void VXStoryRunViewController::registerDownloadNotifications() {
  std::weak_ptr<VXStoryRunViewController> weak = sharedAs<VXStoryRunViewController>();
  downloadTokens_ = story_screens::observeDownloads(
      storyRun_,
      [weak] {
        if (auto self = weak.lock())
          self->downloadStateChanged();
      },
      [weak](float fraction) {
        auto self = weak.lock();
        if (self && self->downloadProgressView)
          self->downloadProgressView->setProgress(fraction);
      });
}

void VXStoryRunViewController::unregisterDownloadNotifications() {
  downloadTokens_.clear();
}

// The language buttons are refreshed too, since they are disabled for as long as a download runs.
void VXStoryRunViewController::downloadStateChanged() {
  updateLanguageButtons();
  updateStartButton();
}

// Set-up.

void VXStoryRunViewController::loadView() {
  // A provisional size only; viewDidLayoutSubviews derives the frames from the view's real bounds.
  auto root = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 667));
  scrollView = std::make_shared<platform::ui::ScrollView>();
  contentView = std::make_shared<platform::ui::View>();
  storyRunImageView = std::make_shared<platform::ui::ImageView>();
  storyRunImageView->setClipsToBounds(true);
  storyRunImageView->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
  videoPlayIconImageView = std::make_shared<platform::ui::ImageView>();
  durationIcon = std::make_shared<platform::ui::ImageView>();
  feedbackDisclosureIcon = std::make_shared<platform::ui::ImageView>();
  titleLabel = detailLabel();
  subTitleLabel = detailLabel();
  durationLabel = detailLabel();
  genreLabel = detailLabel();
  descriptionLabel = detailLabel(0);
  languageLabel = detailLabel();
  feedbackLabel = detailLabel();
  speakerDescriptionLabel = detailLabel();
  authorDescriptionLabel = detailLabel();
  soundDescriptionLabel = detailLabel();
  videoDescriptionLabel = detailLabel();
  speakerValueLabel = detailLabel();
  authorValueLabel = detailLabel();
  soundValueLabel = detailLabel();
  videoValueLabel = detailLabel();
  videoValueLabel->setText(std::string("Trailer"));
  using platform::ui::Button;
  using platform::ui::ButtonType;
  startButton = Button::buttonWithType(ButtonType::Custom);
  englishButton = Button::buttonWithType(ButtonType::Custom);
  germanButton = Button::buttonWithType(ButtonType::Custom);
  playVideoButton = Button::buttonWithType(ButtonType::Custom);
  preListenButton = Button::buttonWithType(ButtonType::Custom);
  feedbackButton = Button::buttonWithType(ButtonType::Custom);
  preListenComponentContainerView = std::make_shared<platform::ui::View>();
  downloadProgressContainerView = std::make_shared<platform::ui::View>();
  feedbackView = std::make_shared<platform::ui::View>();
  firstSeparatorView = std::make_shared<platform::ui::View>();
  secondSeparatorView = std::make_shared<platform::ui::View>();
  thirdSeparatorView = std::make_shared<platform::ui::View>();
  // Picture-only buttons, named for a screen reader.
  playVideoButton->setAccessibilityLabel(localized("Play Trailer"));
  preListenButton->setAccessibilityLabel(localized("Listen to Preview"));
  preListenComponentContainerView->addSubview(preListenButton);
  feedbackView->addSubview(feedbackLabel);
  feedbackView->addSubview(feedbackDisclosureIcon);
  // Added last so that it lies over the label and the icon: the layout stretches it across the
  // row, and a tap anywhere in the row reaches it.
  feedbackView->addSubview(feedbackButton);

  // The order is also the stacking order. The play icon must come after the picture to be seen on
  // it, and the trailer button after the icon to receive the taps.
  for (const auto& v :
       std::vector<std::shared_ptr<platform::ui::View>>{storyRunImageView,
                                                        videoPlayIconImageView,
                                                        playVideoButton,
                                                        titleLabel,
                                                        subTitleLabel,
                                                        durationIcon,
                                                        durationLabel,
                                                        genreLabel,
                                                        firstSeparatorView,
                                                        languageLabel,
                                                        englishButton,
                                                        germanButton,
                                                        preListenComponentContainerView,
                                                        secondSeparatorView,
                                                        descriptionLabel,
                                                        thirdSeparatorView,
                                                        speakerDescriptionLabel,
                                                        speakerValueLabel,
                                                        authorDescriptionLabel,
                                                        authorValueLabel,
                                                        soundDescriptionLabel,
                                                        soundValueLabel,
                                                        videoDescriptionLabel,
                                                        videoValueLabel,
                                                        feedbackView})
    contentView->addSubview(v);
  scrollView->addSubview(contentView);
  root->addSubview(scrollView);
  // The start button and the download container are siblings of the scroll view, not part of its
  // content, so they stay at the bottom while the page scrolls.
  root->addSubview(startButton);
  root->addSubview(downloadProgressContainerView);
  setView(root);

  std::weak_ptr<VXStoryRunViewController> weak = sharedAs<VXStoryRunViewController>();
  // The controller owns the buttons and the buttons own these handlers, so a strong pointer here
  // would form a cycle and neither would be freed.
  auto wire = [weak](const std::shared_ptr<platform::ui::Button>& button,
                     void (VXStoryRunViewController::*action)()) {
    button->addTarget(
        [weak, action](platform::ui::Control&, const platform::ui::Event*) {
          if (auto self = weak.lock())
            ((*self).*action)();
        },
        platform::ui::kControlEventTouchUpInside);
  };
  wire(startButton, &VXStoryRunViewController::startButtonPressed);
  wire(englishButton, &VXStoryRunViewController::englishButtonPressed);
  wire(germanButton, &VXStoryRunViewController::germanButtonPressed);
  wire(playVideoButton, &VXStoryRunViewController::playVideoButtonPressed);
  wire(preListenButton, &VXStoryRunViewController::preListenButtonPressed);
  wire(feedbackButton, &VXStoryRunViewController::feedbackButtonPressed);
}

// initializeUI has to run before styleUI and before the first layout: it creates preListenView,
// which both use without a null check.
void VXStoryRunViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  isPresentingModalViewController = false;
  initializeUI();
  localizeUI();
  styleUI();
}

void VXStoryRunViewController::viewDidLayoutSubviews() {
  const auto bounds = view()->bounds();
  const double w = bounds.size.width;
  const double h = bounds.size.height;
  scrollView->setFrame({0, 0, w, h - kStartButtonHeight});
  contentView->setFrame({0, 0, w, kContentHeight});
  scrollView->setContentSize({w, kContentHeight});
  startButton->setFrame({0, h - kStartButtonHeight, w, kStartButtonHeight});
  downloadProgressContainerView->setFrame({0, h - kStartButtonHeight, w, kStartButtonHeight});
  // The ring is made at the first download shown, so it may not exist yet. Its centre is given in
  // the container's coordinates, for example (187.5, 25) at a width of 375.
  if (downloadProgressView)
    downloadProgressView->setCenter({w / 2, kStartButtonHeight / 2});

  storyRunImageView->setFrame({0, 0, w, 210});
  // Icon and button share a centre in the middle of the 210-point picture: 83 + 22 and 65 + 40
  // both give 105. The button is 80 points wide against the icon's 44, to be easier to hit. Moving
  // one means moving the other.
  videoPlayIconImageView->setFrame({w / 2 - 22, 83, 44, 44});
  playVideoButton->setFrame({w / 2 - 40, 65, 80, 80});
  titleLabel->setFrame({15, 222, w - 30, 20});
  subTitleLabel->setFrame({15, 244, w - 30, 20});
  durationIcon->setFrame({15, 272, 13, 13});
  durationLabel->setFrame({34, 269, 60, 18});
  genreLabel->setFrame({94, 269, w - 110, 18});
  firstSeparatorView->setFrame({15, 299, w - 30, 1});
  languageLabel->setFrame({15, 314, 130, 22});
  // These two and the preview container are placed from the right edge. At a width of 375 they
  // span 215 to 259, 265 to 309 and 320 to 360, so widening one soon makes it touch the next.
  englishButton->setFrame({w - 160, 310, 44, 30});
  germanButton->setFrame({w - 110, 310, 44, 30});
  preListenComponentContainerView->setFrame({w - 55, 305, 40, 40});
  preListenButton->setFrame({0, 0, 40, 40});
  preListenView->setCenter({20, 20});
  secondSeparatorView->setFrame({15, 352, w - 30, 1});
  descriptionLabel->setFrame({15, 364, w - 30, 120});
  thirdSeparatorView->setFrame({15, 494, w - 30, 1});
  const std::pair<std::shared_ptr<platform::ui::Label>, std::shared_ptr<platform::ui::Label>>
      credits[] = {{speakerDescriptionLabel, speakerValueLabel},
                   {authorDescriptionLabel, authorValueLabel},
                   {soundDescriptionLabel, soundValueLabel},
                   {videoDescriptionLabel, videoValueLabel}};
  // The four rows start at 506, 528, 550 and 572, which leaves y at 594. The feedback row then
  // runs from 606 to 650, so kContentHeight must be at least 650 for it to lie inside the content;
  // another row needs 22 more.
  double y = 506;
  for (const auto& [name, value] : credits) {
    name->setFrame({15, y, 90, 18});
    value->setFrame({105, y, w - 120, 18});
    y += 22;
  }
  feedbackView->setFrame({0, y + 12, w, 44});
  feedbackLabel->setFrame({15, 12, w - 60, 20});
  feedbackDisclosureIcon->setFrame({w - 30, 15, 14, 14});
  feedbackButton->setFrame({0, 0, w, 44});
}

// Without a story the texts stay empty, but the preview ring is still created because layout and
// styling depend on it. The update methods at the end each return early if there is no story to
// read, apart from updateFeedbackView, which needs none.
void VXStoryRunViewController::initializeUI() {
  if (storyRun_) {
    storyRunImageView->setImage(
        platform::graphics::Image::imageNamed(storyRun_->imageFileName() + ".jpg"));
    titleLabel->setText(storyRun_->title());
    subTitleLabel->setText(storyRun_->subtitle());
    descriptionLabel->setText(storyRun_->descriptionText());
    genreLabel->setText(storyRun_->genre().value_or(std::string()));
    // Whole minutes, an hour or more included.
    durationLabel->setText(storyRunDurationText(storyRun_->duration) + " | ");
  }
  preListenView = std::make_shared<VXCircularProgressView>(Rect(0, 0, 25, 25));
  preListenComponentContainerView->addSubview(preListenView);
  // The ring is added after the button and would cover it; at the back it is still visible around
  // the button and leaves the taps to it.
  preListenComponentContainerView->sendSubviewToBack(preListenView.get());
  updateStartButton();
  updateLanguageButtons();
  updateLanguageBasedUI();
  updateFeedbackView();
  updateVideoIconImageView();
}

void VXStoryRunViewController::localizeUI() {
  languageLabel->setText(localized("Audio language"));
  feedbackLabel->setText(localized("Give us Feedback"));
  speakerDescriptionLabel->setText(localized("Speaker") + ":");
  authorDescriptionLabel->setText(localized("Author") + ":");
  soundDescriptionLabel->setText(localized("Sound") + ":");
  videoDescriptionLabel->setText(localized("Video") + ":");
  englishButton->setTitle(std::string("EN"), platform::ui::kControlStateNormal);
  germanButton->setTitle(std::string("DE"), platform::ui::kControlStateNormal);
}

void VXStoryRunViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color tint = detailColor(sheet->tintColor());
  const Color ground = detailColor(sheet->bgColorMain(), Color::fromRgbHex(0x1e252e));
  view()->setBackgroundColor(ground);
  storyRunImageView->setBackgroundColor(Color::fromRgbHex(0x2b3440));
  preListenView->setTintColor(tint);
  preListenView->setCenterImage(imageNamed("ic_sound_on", tint));
  preListenView->setProgress(0);
  videoPlayIconImageView->setImage(imageNamed("ic_play_video", detailColor(sheet->colorWhite())));
  videoPlayIconImageView->setAlpha(0.8);
  durationIcon->setImage(imageNamed("ic_clock", detailColor(sheet->colorGreyDark())));
  feedbackDisclosureIcon->setImage(
      imageNamed("ic_detail_disclosure", detailColor(sheet->colorGreyLight())));
  for (const auto& separator : {firstSeparatorView, secondSeparatorView, thirdSeparatorView})
    separator->setBackgroundColor(sheet->tableCellSeparatorColor());
  setStyleSheetFont(*titleLabel, sheet->fontWithSize(3, 2, tint));
  setStyleSheetFont(*subTitleLabel, sheet->fontWithSize(3, 2, tint));
  const auto normal = sheet->fontWithSize(2, 2, detailColor(sheet->fontColorGreyDark()));
  for (const auto& label :
       {descriptionLabel, durationLabel, genreLabel, speakerDescriptionLabel,
        authorDescriptionLabel, soundDescriptionLabel, videoDescriptionLabel, speakerValueLabel,
        authorValueLabel, soundValueLabel, videoValueLabel, languageLabel, feedbackLabel})
    setStyleSheetFont(*label, normal);
  // The language not chosen stays a readable choice: grey, where the chosen one is blue.
  const Color grey = detailColor(sheet->fontColorGrey());
  for (const auto& button : {englishButton, germanButton}) {
    setStyleSheetFont(*button, sheet->fontWithSize(3, 2, tint));
    // Both colours are set once, one for each control state. updateLanguageButtons then only
    // switches the selected flag and the title colour follows.
    button->setTitleColor(grey, platform::ui::kControlStateNormal);
    button->setTitleColor(tint, platform::ui::kControlStateSelected);
  }
  sheet->styleBigButton(*startButton, true);
  // Set after styleBigButton, so that this colour and the square corners are what remains of the
  // two settings.
  startButton->setBackgroundColor(VXStyleColorGreenDark());
  startButton->layer()->setCornerRadius(0);
}

// Only the speaker depends on the chosen language; author and sound belong to the story as a
// whole. If the chosen language has no item, the speaker is left blank rather than showing the
// previous one.
void VXStoryRunViewController::updateLanguageBasedUI() {
  if (!storyRun_ || !speakerValueLabel)
    return;
  auto item = storyRun_->selectedLanguageItem();
  speakerValueLabel->setText(item ? item->voiceOverArtist : std::string());
  authorValueLabel->setText(storyRun_->storyWriter);
  soundValueLabel->setText(storyRun_->soundProducer);
}

// Brings the bottom bar in line with the story, in one of three states: downloading, ready to
// start, or still to be downloaded. A running download is tested first and wins over the other
// two. It can be called at any time, since it returns at once without a story or a loaded view.
void VXStoryRunViewController::updateStartButton() {
  if (!storyRun_ || !startButton)
    return;
  if (storyRun_->isDownloading) {
    startButton->setTitle(localized("Downloading ..."), platform::ui::kControlStateNormal);
    // Made once and kept for later downloads, so its settings are applied a single time.
    if (!downloadProgressView) {
      downloadProgressView = std::make_shared<VXCircularProgressView>(Rect(0, 0, 30, 30));
      downloadProgressView->setCheckmarkOnComplete(false);
      downloadProgressView->setFillOnComplete(false);
      downloadProgressView->setTintColor(Color::whiteColor());
      downloadProgressView->setLineWidth(1);
      // Layout may already have run when the first download starts, so the ring is centred here as
      // well; a later layout pass centres it again.
      const auto frame = downloadProgressContainerView->frame();
      downloadProgressView->setCenter({frame.size.width / 2, frame.size.height / 2});
      downloadProgressContainerView->addSubview(downloadProgressView);
    }
    downloadProgressContainerView->setHidden(false);
    // The container and the start button have the same frame, so besides being shown it must come
    // to the front. The branch without a download reverses both steps.
    view()->bringSubviewToFront(downloadProgressContainerView.get());
    // Every call during a download puts the ring back to its starting value, and the next reported
    // fraction moves it on again.
    downloadProgressView->setProgress(kDetailEmptyRing);
    return;
  }
  downloadProgressContainerView->setHidden(true);
  view()->bringSubviewToFront(startButton.get());
  startButton->setTitle(
      storyRun_->isDownloaded() ? localized("Start Story Run") : localized("Download"),
      platform::ui::kControlStateNormal);
}

void VXStoryRunViewController::updateLanguageButtons() {
  if (!storyRun_ || !englishButton)
    return;
  // Exactly one button is selected: any value other than German counts as English. Both are
  // disabled during a download so that the language can't change under it.
  const bool german = storyRun_->selectedLanguage == VXStoryRunLanguageGerman;
  englishButton->setSelected(!german);
  germanButton->setSelected(german);
  englishButton->setEnabled(!storyRun_->isDownloading);
  germanButton->setEnabled(!storyRun_->isDownloading);
}

void VXStoryRunViewController::updateFeedbackView() {
  feedbackView->setHidden(false);
  scrollView->setContentInset({0, 0, 40, 0});
}

void VXStoryRunViewController::updateVideoIconImageView() {
  if (!storyRun_ || !videoPlayIconImageView)
    return;
  auto item = storyRun_->selectedLanguageItem();
  // A missing language item and an item without a trailer are treated alike. The button is hidden
  // along with the icon, as otherwise an invisible area on the picture would still take taps.
  const bool noTrailer = !item || !item->videoTrailerUrl;
  videoPlayIconImageView->setHidden(noTrailer);
  playVideoButton->setHidden(noTrailer);
}

// Appearance.

void VXStoryRunViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  // startButtonPressed disables the button once a story is picked; this makes it usable again when
  // the user comes back to the page.
  startButton->setEnabled(true);
}

void VXStoryRunViewController::viewDidAppear(bool animated) {
  VXKestravonBaseViewController::viewDidAppear(animated);
  if (storyRun_)
    notifications::postNotificationName(kNotifyStoryRunViewedWithObject,
                                        platform::Value(storyRun_->storyRunKey));
  // Cleared only now, when the page is back on screen, because both disappearance methods read the
  // flag while the trailer slides over the page.
  isPresentingModalViewController = false;
}

void VXStoryRunViewController::viewWillDisappear(bool animated) {
  // When the trailer covers the page the user hasn't left it, so listeners are not told. The story
  // is added to the info only if there is one, so receivers must cope without that key.
  if (!isPresentingModalViewController) {
    platform::Dictionary info;
    info["userObject"] = platform::Value(className());
    if (storyRun_)
      info["storyRun"] = platform::Value(storyRun_);
    platform::NotificationCenter::defaultCenter().post(kNotifyStoryRunViewControllerWillDisappear,
                                                       nullptr, platform::Value(std::move(info)));
  }
  VXKestravonBaseViewController::viewWillDisappear(animated);
  // Only the time-out ends here; the player and its tick timer go on until viewDidDisappear stops
  // them.
  if (previewTimeoutTimer_)
    previewTimeoutTimer_->invalidate();
  previewTimeoutTimer_.reset();
}

void VXStoryRunViewController::viewDidDisappear(bool animated) {
  if (!isPresentingModalViewController)
    notifications::postNotificationName(kNotifyStoryRunViewControllerDidDisappear,
                                        platform::Value(className()));
  // Leaving the page always stops the preview.
  stopAndResetPreviewTimeoutReached();
  VXKestravonBaseViewController::viewDidDisappear(animated);
}

// Language.

void VXStoryRunViewController::englishButtonPressed() {
  selectLanguage(VXStoryRunLanguageEnglish);
}

void VXStoryRunViewController::germanButtonPressed() {
  selectLanguage(VXStoryRunLanguageGerman);
}

void VXStoryRunViewController::selectLanguage(std::uint64_t language) {
  if (!storyRun_)
    return;
  // The choice is stored first because the four updates below read it from the story. Without a
  // module it still holds for this story object but is not saved.
  storyRun_->selectedLanguage = language;
  if (auto module = VXStoryRunningModule::sharedModule())
    module->saveStoryRunStates();
  updateLanguageButtons();
  updateLanguageBasedUI();
  updateStartButton();
  updateVideoIconImageView();
}

// Start, download and resume.

void VXStoryRunViewController::startButtonPressed() {
  if (!storyRun_)
    return;
  auto module = VXStoryRunningModule::sharedModule();
  if (storyRun_->isDownloading) {
    if (module)
      module->cancelStoryRunDownload(storyRun_);
    updateStartButton();
    return;
  }
  if (storyRun_->isDownloaded()) {
    // A true result means the user is being asked, so nothing is picked yet and the button stays
    // enabled. The answer arrives in alertViewDidDismissWithButtonIndex.
    if (story_screens::askToResume(storyRun_, sharedAs<VXStoryRunViewController>()))
      return;
    // Keeps a second tap from picking the story again before the page goes away; viewWillAppear
    // enables the button again.
    startButton->setEnabled(false);
    story_screens::pickForNextSession(storyRun_);
    return;
  }
  story_screens::downloadTellingFailure(storyRun_);
  // The page shows the download at once, before the module reports its start.
  updateLanguageButtons();
  updateStartButton();
}

void VXStoryRunViewController::alertViewDidDismissWithButtonIndex(platform::ui::AlertView&,
                                                                  int buttonIndex) {
  story_screens::answerResumeQuestion(storyRun_, buttonIndex);
}

// Preview.

void VXStoryRunViewController::preListenButtonPressed() {
  if (!storyRun_)
    return;
  // The button is a toggle. A player exists from the first press on, even while it is still
  // loading, so a second press cancels the loading as well as the sound.
  if (previewAudioPlayer_) {
    stopAndResetPreviewTimeoutReached();
    return;
  }
  auto item = storyRun_->selectedLanguageItem();
  if (!item)
    return;
  auto& factory = previewPlayerFactory();
  previewAudioPlayer_ = factory ? factory(item->audioTrailerUrl())
                                : makePlatformStoryPreviewPlayer(item->audioTrailerUrl());
  // Checked before the ring spins or a timer starts, so there is nothing to undo and the next
  // press simply tries again.
  if (!previewAudioPlayer_) {
    platform::logWarning("The story preview's address is not usable");
    return;
  }
  preListenView->startSpinning();
  std::weak_ptr<VXStoryRunViewController> weak = sharedAs<VXStoryRunViewController>();
  previewAudioPlayer_->setStatusObserver([weak](platform::PlayerStatus status) {
    if (auto self = weak.lock())
      self->previewStatusChanged(status);
  });
  // Limits the wait for the first sound, not the length of the preview: tick cancels it as soon as
  // the player is playing.
  if (!previewTimeoutTimer_) {
    previewTimeoutTimer_ =
        platform::RunLoop::main().scheduleTimer(kPreviewTimeout, false, [weak](platform::Timer&) {
          if (auto self = weak.lock())
            self->stopAndResetPreviewTimeoutReached();
        });
  }
  // No older tick timer can be left here, because resetPreviewAudioPlayer drops it together with
  // the player and this point is reached only without a player.
  previewTickTimer_ =
      platform::RunLoop::main().scheduleTimer(kPreviewTickInterval, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
          self->tick();
      });
  platform::Dictionary parameters;
  parameters["StoryRun"] = platform::Value(storyRun_->storyRunKey);
  if (auto events = platform::analytics::Services::usageEventClient())
    events->logEvent("StoryRun.Prelisten", platform::Value(std::move(parameters)));
  notifications::postNotificationName(kNotifyStoryRunListenToPreviewWithObject,
                                      platform::Value(storyRun_->storyRunKey));
  // A player that is ready at once plays at once.
  previewStatusChanged(previewAudioPlayer_->status());
}

void VXStoryRunViewController::previewStatusChanged(platform::PlayerStatus status) {
  // A status can still arrive after the preview was stopped; without a player it is ignored.
  // Statuses other than ready and failed change nothing, so the ring keeps spinning until one of
  // those or the time-out.
  if (!previewAudioPlayer_)
    return;
  if (status == platform::PlayerStatus::kReadyToPlay)
    previewAudioPlayer_->play();
  else if (status == platform::PlayerStatus::kFailed) {
    // Nothing will play: stop at once instead of spinning until the time-out, and say so (the
    // button alone would look as if the press did nothing).
    stopAndResetPreviewTimeoutReached();
    VXChoiceAlert::show(story_screens::previewFailedTitle(),
                        story_screens::previewFailedMessage(storyRun_ ? storyRun_->title() : ""),
                        {localized("OK"), nullptr});
  }
}

void VXStoryRunViewController::tick() {
  // Until sound is really playing nothing is touched, which keeps the ring spinning and the
  // time-out armed.
  if (!previewAudioPlayer_ || !previewAudioPlayer_->isPlaying())
    return;
  if (previewTimeoutTimer_)
    previewTimeoutTimer_->invalidate();
  previewTimeoutTimer_.reset();
  preListenView->stopSpinning();
  const auto length = previewAudioPlayer_->duration();
  // A length that isn't known yet counts as 0, and then the ring shows no progress and the end is
  // not looked for. With a length of 30 s, 7.5 s played gives 0.25, and 30 s or more ends the
  // preview. As t is below d in the first case, the clamp matters only for a negative time.
  const double d = length.isNumeric() ? length.seconds() : 0;
  const double t = previewAudioPlayer_->currentTime().seconds();
  if (d > 0 && t < d) {
    preListenView->setProgress(static_cast<float>(std::clamp(t / d, 0.0, 1.0)));
    return;
  }
  // At the item's end the preview is over.
  if (d > 0 && t >= d)
    resetPreviewAudioPlayer();
}

// The common way out for a second press, a failure, the time-out and leaving the page. It clears
// the time-out timer itself because resetPreviewAudioPlayer doesn't; tick has already done so when
// it calls that method directly. With no preview going it just leaves the ring empty.
void VXStoryRunViewController::stopAndResetPreviewTimeoutReached() {
  if (previewTimeoutTimer_)
    previewTimeoutTimer_->invalidate();
  previewTimeoutTimer_.reset();
  if (previewAudioPlayer_)
    previewAudioPlayer_->pause();
  resetPreviewAudioPlayer();
}

void VXStoryRunViewController::resetPreviewAudioPlayer() {
  if (preListenView) {
    preListenView->stopSpinning();
    preListenView->setProgress(0);
  }
  if (previewTickTimer_)
    previewTickTimer_->invalidate();
  previewTickTimer_.reset();
  if (previewAudioPlayer_) {
    // The observer is removed before pausing, so that no status change caused by the pause can
    // call back into a preview that is being taken down.
    previewAudioPlayer_->setStatusObserver({});
    previewAudioPlayer_->pause();
  }
  previewAudioPlayer_.reset();
}

// Trailer and feedback.

void VXStoryRunViewController::playVideoButtonPressed() {
  if (!storyRun_)
    return;
  auto reachability = VXInternetReachabilityModule::sharedModule();
  // If there is no reachability module the network is taken to be there and the trailer is tried.
  if (reachability && !reachability->isInternetReachable()) {
    // Nothing plays without the network.
    VXAlertHelper::showNetworkUnavailableAlertWithDelegate({});
    return;
  }
  auto item = storyRun_->selectedLanguageItem();
  if (!item || !item->videoTrailerUrl)
    return;
  auto player = std::make_shared<VXYouTubeVideoPlayerViewController>(*item->videoTrailerUrl);
  // Must be set before presenting, since the presentation makes this page disappear and the
  // disappearance methods check the flag.
  isPresentingModalViewController = true;
  // The navigation controller presents if there is one, otherwise the page itself. The casts give
  // both branches the same pointer type, which the conditional operator needs.
  auto presenter = navigationController()
                       ? static_cast<platform::ui::ViewController*>(navigationController())
                       : static_cast<platform::ui::ViewController*>(this);
  presenter->presentViewController(player, true);
  platform::Dictionary parameters;
  parameters["StoryRun"] = platform::Value(storyRun_->storyRunKey);
  if (auto events = platform::analytics::Services::usageEventClient())
    events->logEvent("StoryRun.Preview", platform::Value(std::move(parameters)));
}

std::string VXStoryRunViewController::feedbackMailSubject() const {
  if (!storyRun_)
    return {};
  // The two placeholders are filled in turn, title first and language second, which relies on each
  // call replacing just the first %@. A story titled "Night Run" in English gives "Feedback: Night
  // Run (iOS, en)"; any language value other than English is written as "de".
  std::string subject = story_screens::replacePlaceholder("Feedback: %@ (iOS, %@)",
                                                          englishText(storyRun_->titleKey()));
  return story_screens::replacePlaceholder(
      subject, storyRun_->selectedLanguage != VXStoryRunLanguageEnglish ? "de" : "en");
}

void VXStoryRunViewController::feedbackButtonPressed() {
  // The composer can be used only where the device is able to send mail, so this is checked before
  // one is created.
  if (!storyRun_ || !platform::messageui::MailComposeViewController::canSendMail())
    return;
  auto composer = std::make_shared<platform::messageui::MailComposeViewController>();
  composer->navigationBar()->setTintColor(Color::whiteColor());
  composer->setMailComposeDelegate(sharedAs<VXStoryRunViewController>());
  composer->setToRecipients({storyRunSetting(settings::storyRunFeedbackMailAddress)});
  composer->setSubject(feedbackMailSubject());
  presentViewController(composer, true);
}

void VXStoryRunViewController::mailComposeControllerDidFinishWithResult(
    platform::messageui::MailComposeViewController& controller,
    platform::messageui::MailComposeResult,
    const std::optional<platform::Error>&) {
  // The composer doesn't close itself, so it is dismissed here whether the mail was sent, saved,
  // cancelled or failed.
  controller.dismissViewControllerAnimated(true);
}
