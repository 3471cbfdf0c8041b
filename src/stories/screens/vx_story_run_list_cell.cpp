/*
 * Presents one story as a table row and runs its download or start button. setStoryRun binds a
 * story, replaces the download observers and refreshes, while layoutSubviews refreshes too, so
 * updateUI has to bear being run again at any moment. What the row shows is derived from the
 * story's own flags: a progress ring while a download runs, otherwise a button titled for starting
 * or downloading. A press either picks the story or requests the download, whose notifications
 * then come back into updateUI and the ring. The two free functions format times for display and
 * treat negative input as zero.
 */
#include "src/stories/screens/vx_story_run_list_cell.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/foundation/log.h"
#include "platform/ui/animation.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/localization/vx_localization.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/stories/screens/vx_story_run_screen_support.h"
#include "src/stories/screens/vx_story_run_screen_texts.h"
#include "src/stories/screens/vx_story_run_services.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/alert/vx_alert_view.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/voice/vx_voice_notifications.h"

namespace {

// Stands in while the content view has no height yet. The list controller has its own constant of
// 187 for the real rows, so change the two together.
constexpr double kRowHeight = 187;
// Shown as an empty ring; the value lies just above zero rather than at zero.
constexpr float kEmptyRing = 0.000001f;
const platform::graphics::Color kPictureGround = platform::graphics::Color::fromRgbHex(0x2b3440);

// The style sheet may have no value for a colour; white is then used.
platform::graphics::Color cellColor(const std::optional<platform::graphics::Color>& c) {
  return c.value_or(platform::graphics::Color::whiteColor());
}

using story_screens::localized;
using story_screens::upper;

}  // namespace

// Fractions are cut off, not rounded, and zero or negative input gives "00:00". For 3725.9 the
// total is 3725, which splits into 1, 2 and 5 and reads "1:02:05"; 754 stays below the hour and
// reads "12:34".
std::string storyRunPositionText(double seconds) {
  const long total = seconds > 0 ? static_cast<long>(seconds) : 0;
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, (total / 60) % 60,
                  total % 60);
  else
    std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60, total % 60);
  return text;
}

// Started minutes are not counted: 2279 seconds give "37 min", and 59 seconds give "0 min".
std::string storyRunDurationText(std::int32_t seconds) {
  const long minutes = seconds > 0 ? seconds / 60 : 0;
  return std::to_string(minutes) + " " + localized("min", "unit min (minute)");
}

// Sets up what is the same for each story, such as fonts, icons and the badge text. Texts and
// picture that depend on the story wait for updateUI, and positions wait for layoutSubviews.
VXStoryRunListCell::VXStoryRunListCell(const std::string& reuseIdentifier)
    : platform::ui::TableViewCell(platform::ui::TableViewCellStyle::Default, reuseIdentifier) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  backgroundImageView = std::make_shared<platform::ui::ImageView>();
  backgroundImageView->setClipsToBounds(true);
  shadeView = std::make_shared<platform::ui::View>();
  shadeView->setBackgroundColor(platform::graphics::Color::white(0, 0.45));
  titleLabel = std::make_shared<platform::ui::Label>();
  subTitleLabel = std::make_shared<platform::ui::Label>();
  durationLabel = std::make_shared<platform::ui::Label>();
  storyRunNewLabel = std::make_shared<platform::ui::Label>();
  storyRunNewBackgroundView = std::make_shared<platform::ui::View>();
  durationIcon = std::make_shared<platform::ui::ImageView>();
  disclosureIcon = std::make_shared<platform::ui::ImageView>();
  startButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  cancelDownloadButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  progressContainerView = std::make_shared<platform::ui::View>();
  progressView = std::make_shared<VXCircularProgressView>(platform::graphics::Rect(0, 0, 30, 30));

  const auto white = cellColor(sheet->fontColorWhite());
  setStyleSheetFont(*titleLabel, sheet->fontWithSize(6, 2, white));
  setStyleSheetFont(*subTitleLabel, sheet->fontWithSize(3, 2, white));
  setStyleSheetFont(*durationLabel, sheet->fontWithSize(2, 2, white));
  setStyleSheetFont(*storyRunNewLabel, sheet->fontWithSize(2, 2, white));
  storyRunNewLabel->setTextAlignment(platform::ui::TextAlignment::Center);
  storyRunNewLabel->setText(
      upper(localized("New", "New - tag used for something new! text length should be short")));
  storyRunNewBackgroundView->setBackgroundColor(cellColor(sheet->tintColor()));
  storyRunNewBackgroundView->setHidden(true);
  storyRunNewLabel->setHidden(true);
  durationIcon->setImage(imageNamed("ic_clock", cellColor(sheet->colorWhite())));
  disclosureIcon->setImage(imageNamed("ic_detail_disclosure", cellColor(sheet->colorWhite())));
  disclosureIcon->setAlpha(0.45);

  progressView->setTintColor(platform::graphics::Color::whiteColor());
  progressView->setLineWidth(1);
  progressView->setFillOnComplete(false);
  progressView->setCheckmarkOnComplete(false);
  progressView->setProgress(kEmptyRing);
  cancelDownloadButton->setTitle(std::string("\u00d7"), platform::ui::kControlStateNormal);
  cancelDownloadButton->setTitleColor(white, platform::ui::kControlStateNormal);
  progressContainerView->addSubview(progressView);
  progressContainerView->addSubview(cancelDownloadButton);
  // Besides hiding the ring, this alpha is state: updateUI reads it to tell whether the ring was
  // on screen and has to fade out.
  progressContainerView->setAlpha(0);

  // The handlers capture a bare this, so neither button may deliver a touch after the cell is
  // gone.
  startButton->addTarget(
      [this](platform::ui::Control&, const platform::ui::Event*) { storyRunButtonPressed(); },
      platform::ui::kControlEventTouchUpInside);
  cancelDownloadButton->addTarget(
      [this](platform::ui::Control&, const platform::ui::Event*) { cancelDownloadButtonPressed(); },
      platform::ui::kControlEventTouchUpInside);

  // Later views lie on top, so the order matters: the shade covers the picture, the texts cover
  // the shade, and the progress container comes after the start button whose place it shares.
  for (const auto& view : std::vector<std::shared_ptr<platform::ui::View>>{
           backgroundImageView, shadeView, titleLabel, subTitleLabel, durationIcon, durationLabel,
           disclosureIcon, storyRunNewBackgroundView, storyRunNewLabel, startButton,
           progressContainerView})
    contentView()->addSubview(view);
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
}

VXStoryRunListCell::~VXStoryRunListCell() = default;

// Clearing the story returns before updateUI runs, so the leftovers of the old row are reset by
// hand here. The badge needs it because updateUI only ever shows it, and the container's alpha
// because a leftover 1 would play the fade-out for the next story.
void VXStoryRunListCell::prepareForReuse() {
  platform::ui::TableViewCell::prepareForReuse();
  setStoryRun(nullptr);
  startButton->setEnabled(true);
  storyRunNewBackgroundView->setHidden(true);
  storyRunNewLabel->setHidden(true);
  progressContainerView->setAlpha(0);
}

void VXStoryRunListCell::layoutSubviews() {
  platform::ui::TableViewCell::layoutSubviews();
  const auto bounds = contentView()->bounds();
  const double w = bounds.size.width;
  // Most views are placed from the bottom edge, so a height of zero would push them to negative
  // positions.
  const double h = bounds.size.height > 0 ? bounds.size.height : kRowHeight;
  // One point stays free below the picture and parts the rows. At a height of 187 the picture ends
  // at 186, and the shade runs from 111 to the same 186.
  backgroundImageView->setFrame({0, 0, w, h - 1});
  shadeView->setFrame({0, h - 76, w, 75});
  storyRunNewBackgroundView->setFrame({15, 15, 56, 22});
  storyRunNewLabel->setFrame({15, 15, 56, 22});
  disclosureIcon->setFrame({w - 30, 15, 15, 15});
  titleLabel->setFrame({15, h - 68, w - 150, 24});
  subTitleLabel->setFrame({15, h - 44, w - 150, 18});
  durationIcon->setFrame({15, h - 22, 12, 12});
  durationLabel->setFrame({32, h - 25, 100, 17});
  // Ends 15 points from the right edge. At a width of 375 the button spans 250 to 360, while the
  // title ends at 240 and leaves a gap of 10.
  startButton->setFrame({w - 125, h - 60, 110, 40});
  progressContainerView->setFrame({w - 125, h - 60, 110, 40});
  // These positions count inside the container: (110 - 30) / 2 = 40 and (40 - 30) / 2 = 5 centre
  // the ring. The cancel button has the same frame, which puts its cross in the middle of the
  // ring.
  progressView->setFrame({40, 5, 30, 30});
  cancelDownloadButton->setFrame({40, 5, 30, 30});
  updateUI();
}

// The new story is stored first because the registration reads storyRun_, and the old tokens go
// before new ones are made, so a recycled row does not follow two downloads. A null story leaves
// the views as they are.
void VXStoryRunListCell::setStoryRun(const std::shared_ptr<VXStoryRun>& story) {
  storyRun_ = story;
  unregisterDownloadNotifications();
  if (!story)
    return;
  registerDownloadNotifications();
  updateUI();
}

void VXStoryRunListCell::registerDownloadNotifications() {
  // The observers hold the cell weakly, so a notification arriving after the cell is gone does
  // nothing and the observers do not keep it alive.
  std::weak_ptr<VXStoryRunListCell> weak = sharedAs<VXStoryRunListCell>();
  tokens_ = story_screens::observeDownloads(
      storyRun_,
      [weak] {
        if (auto self = weak.lock())
          self->updateUI();
      },
      [weak](float fraction) {
        if (auto self = weak.lock())
          self->progressView->setProgress(fraction);
      });
}

// Releasing the tokens is the whole of the unregistering, so they must not be kept anywhere else.
// With no tokens held this does nothing.
void VXStoryRunListCell::unregisterDownloadNotifications() {
  tokens_.clear();
}

void VXStoryRunListCell::updateUI() {
  if (!storyRun_)
    return;
  subTitleLabel->setText(storyRun_->subtitle());
  titleLabel->setText(storyRun_->title());
  durationLabel->setText(storyRunDurationText(storyRun_->duration));
  auto image = platform::graphics::Image::imageNamed(storyRun_->imageFileName() + ".jpg");
  backgroundImageView->setImage(image);
  // Until the story's picture ships, a dark ground keeps the white texts readable.
  if (!image)
    backgroundImageView->setBackgroundColor(
        VXStyleSheet::globalStyleSheet()->bgColorMain().value_or(kPictureGround));
  // Begins from a visible button; the branches below hide it again where the ring is shown or
  // still fading.
  startButton->setAlpha(1);
  if (storyRun_->isNew) {
    storyRunNewBackgroundView->setHidden(false);
    storyRunNewLabel->setHidden(false);
  }
  // Each refresh during a download empties the ring until the next progress notification fills it.
  // The early return also leaves the button's title alone, since the button is hidden.
  if (storyRun_->isDownloading) {
    startButton->setAlpha(0);
    progressContainerView->setAlpha(1);
    progressView->setProgress(kEmptyRing);
    return;
  }
  // The story is not downloading, yet the ring is still fully visible: the download has just
  // ended, and the ring fades into the button. The exact comparison works because this class only
  // assigns 0 and 1.
  if (progressContainerView->alpha() == 1) {
    std::weak_ptr<VXStoryRunListCell> weak = sharedAs<VXStoryRunListCell>();
    startButton->setAlpha(0);
    platform::ui::View::animateWithDuration(
        0.2,
        [weak] {
          if (auto self = weak.lock()) {
            self->progressContainerView->setAlpha(0);
            self->startButton->setAlpha(1);
          }
        },
        [weak](bool) {
          // Emptied only after the fade, so the ring is not seen dropping back while it
          // disappears.
          if (auto self = weak.lock())
            self->progressView->setProgress(kEmptyRing);
        });
  }
  // Runs during the fade as well, so the button already carries its new title when it appears.
  updateStartButtonWithType(storyRun_->isDownloaded() ? 0 : 1);
}

// Type 0 gives the start title in upper case; any other value gives the download title as
// localized.
void VXStoryRunListCell::updateStartButtonWithType(int type) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto font = sheet->fontWithSize(6, 2, VXStyleColorGreenDark());
  setStyleSheetFont(*startButton, font);
  startButton->setTitleColor(VXStyleColorGreenDark(), platform::ui::kControlStateNormal);
  const std::string title =
      type == 0 ? upper(localized("Start"))
                : localized("Download", "Download - title for storyrunning download button");
  startButton->setTitle(title, platform::ui::kControlStateNormal);
}

void VXStoryRunListCell::storyRunButtonPressed() {
  if (!storyRun_)
    return;
  auto module = VXStoryRunningModule::sharedModule();
  if (storyRun_->isDownloaded()) {
    // A true result means that the question is on screen and the pick is left to
    // alertViewDidDismissWithButtonIndex.
    if (story_screens::askToResume(storyRun_, sharedAs<VXStoryRunListCell>()))
      return;
    story_screens::pickForNextSession(storyRun_);
    // Keeps the picked story from being picked again by a second press; within this class only
    // prepareForReuse enables the button again.
    startButton->setEnabled(false);
    return;
  }
  auto reachability = VXInternetReachabilityModule::sharedModule();
  // Without a reachability module the download is tried anyway; only a definite "not reachable"
  // stops it with an alert.
  if (reachability && !reachability->isInternetReachable()) {
    VXAlertHelper::showNetworkUnavailableAlertWithDelegate({});
    return;
  }
  // The ring replaces the button before the request is made, so the press shows at once. The next
  // updateUI decides from the story's state whether it stays.
  startButton->setAlpha(0);
  progressContainerView->setAlpha(1);
  story_screens::downloadTellingFailure(storyRun_);
}

// No view changes here: the ring goes away when updateUI next runs and finds the story no longer
// downloading.
void VXStoryRunListCell::cancelDownloadButtonPressed() {
  if (auto module = VXStoryRunningModule::sharedModule())
    module->cancelStoryRunDownload(storyRun_);
}

// The answer applies to the story the cell holds when the alert closes.
void VXStoryRunListCell::alertViewDidDismissWithButtonIndex(platform::ui::AlertView&,
                                                            int buttonIndex) {
  story_screens::answerResumeQuestion(storyRun_, buttonIndex);
}
