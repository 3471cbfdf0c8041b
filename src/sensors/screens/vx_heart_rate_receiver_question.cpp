/*
 * Puts the receiver question on screen, asks the platform for the record permission when the user
 * says yes, and passes the outcome to a weakly held delegate. ask() raises asking_, and the
 * alert's close callback lowers it before the permission request starts. checkMicrophone() takes
 * the same permission path but ends at most in the warning, with no answer for the delegate.
 * warningAlreadyShown_ keeps a second warning away from the time one is shown until shortly after
 * it is dismissed. An object must be owned by a shared_ptr, because its callbacks are built from
 * shared_from_this().
 */
#include "src/sensors/screens/vx_heart_rate_receiver_question.h"

#include "platform/audio/audio_session.h"
#include "platform/foundation/dispatch_queue.h"
#include "src/sensors/screens/vx_heart_rate_search_views.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using namespace platform::ui;
using platform::graphics::Color;
using platform::graphics::Rect;

namespace {

constexpr long kAnswerTitleSize = 5;        // 16 pt
constexpr long kAnswerDescriptionSize = 2;  // 13 pt
constexpr long kAnswerWeight = 2;

}  // namespace

// The delegate is held weakly because the screen that plays this role also owns the question; a
// strong pointer would keep both alive for good.
std::shared_ptr<VXHeartRateReceiverQuestion> VXHeartRateReceiverQuestion::make(
    std::weak_ptr<VXHeartRateReceiverQuestionDelegate> delegate) {
  auto question = std::make_shared<VXHeartRateReceiverQuestion>();
  question->delegate_ = std::move(delegate);
  return question;
}

void VXHeartRateReceiverQuestion::ask() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto header = VXDongleAlertHeaderView::make(Rect(0, 0, 288, 178));
  header->setBackgroundImage(platform::graphics::Image::imageNamed("img_emotion_happy.jpg"));
  header->setImage(platform::graphics::Image::imageNamed("img_settings_receiver"));
  if (asking_)
    return;
  std::shared_ptr<const platform::graphics::Image> close;
  const Color greyDark = sheet->colorGreyDark().value_or(Color::blackColor());
  // If the icon cannot be loaded, close stays null and the alert is made with that null image.
  if (auto tinted = imageNamed("ic_close_x", greyDark.withAlphaComponent(0.6)))
    close = resizedImageWithSize(*tinted, {22, 22});
  auto alert = VXAlertView::make(header, std::weak_ptr<VXAlertViewDelegate>(shared_from_this()),
                                 vxHeartRateSearchLocalized("Are you using a Kestravon Receiver?",
                                                            "Are you using a Kestravon Receiver?"),
                                 std::string(), std::string("Yes"), std::string("NO"), close);
  alert->alertViewBorderWidth = 0;
  alert->alertViewBorderColor = Color::clearColor();
  alert->closeIconSize = {11, 11};
  alert->closeIconEdgeInsets = {15, 0, 0, 15};
  alert->paddingBetweenHeadlineAndCustomView = 12;
  alert->paddingBetweenSubtitleAndButton = 5;
  // The English text is the lookup key, and the second string of each pair is the note passed
  // along with it; changing a title or description therefore changes the key that is looked up.
  const struct {
    const char* title;
    const char* titleComment;
    const char* description;
    const char* descriptionComment;
  } answers[2] = {
      {"No", "No", "Headphones, etc.", "Headphones, etc."},
      {"Yes", "Yes", "Connect Receiver",
       "Connect Receiver - used for kestravon heartrate receiver alert in settings"},
  };
  std::shared_ptr<VXDongleAlertButtonView> views[2];
  for (int i = 0; i < 2; ++i) {
    views[i] = VXDongleAlertButtonView::make(Rect(0, 0, 150, 55));
    if (auto title = views[i]->titleLabel.lock()) {
      title->setText(vxHeartRateSearchLocalized(answers[i].title, answers[i].titleComment));
      setStyleSheetFont(*title,
                        sheet->fontWithSize(kAnswerTitleSize, kAnswerWeight,
                                            sheet->tintColor().value_or(Color::blackColor())));
    }
    if (auto description = views[i]->descriptionLabel.lock()) {
      description->setText(
          vxHeartRateSearchLocalized(answers[i].description, answers[i].descriptionComment));
      description->setNumberOfLines(0);
      setStyleSheetFont(*description,
                        sheet->fontWithSize(kAnswerDescriptionSize, kAnswerWeight,
                                            sheet->fontColorGrey().value_or(Color::blackColor())));
    }
    views[i]->setBackgroundColor(sheet->alertViewBgColor());
  }
  alert->setApproveButtonView(views[0]);
  alert->setCancelButtonView(views[1]);
  // Raised before the alert shows, so a second ask() during the animation returns early and
  // isAsking() is already true if the screen disappears.
  asking_ = true;
  alert->showWithAnimation(VXAlertViewAnimationInPlace);
}

void VXHeartRateReceiverQuestion::checkMicrophone() {
  // The permission answer can arrive much later, so the callback holds a weak pointer and does
  // nothing once the question is gone.
  std::weak_ptr<VXHeartRateReceiverQuestion> weak = shared_from_this();
  requestRecordPermissionThen([weak](bool granted) {
    if (auto strong = weak.lock(); strong && !granted)
      strong->showMicrophoneWarning();
  });
}

void VXHeartRateReceiverQuestion::alertViewDidCloseWithButtonType(VXAlertView&,
                                                                  unsigned buttonType) {
  asking_ = false;
  // Anything but button 1 is reported as false at once, without a permission request.
  if (buttonType != 1) {
    if (auto target = delegate_.lock())
      target->receiverQuestionDidAnswer(false);
    return;
  }
  std::weak_ptr<VXHeartRateReceiverQuestion> weak = shared_from_this();
  requestRecordPermissionThen([weak](bool granted) {
    auto strong = weak.lock();
    if (!strong)
      return;
    // On a denial the warning is shown first and the delegate is then told false, so the search
    // can go on without the receiver.
    if (!granted)
      strong->showMicrophoneWarning();
    if (auto target = strong->delegate_.lock())
      target->receiverQuestionDidAnswer(granted);
  });
}

void VXHeartRateReceiverQuestion::showMicrophoneWarning() {
  // Both checkMicrophone() and a "Yes" answer can end here for the same denial; the flag keeps
  // that to one alert.
  if (warningAlreadyShown_)
    return;
  microphoneWarning_ = AlertView::create(
      vxHeartRateSearchLocalized("Heart Rate Measurement not possible: No Microphone access",
                                 "Heart Rate Measurement not possible: No Microphone access"),
      vxHeartRateSearchLocalized(
          "Please go to the 'Settings' of your device, 'Privacy' and "
          "'Microphone' and make sure Kestravon is set to On.",
          "Instruction to enable the Privacy Microphone Setting for the App"),
      std::weak_ptr<AlertViewDelegate>(shared_from_this()), vxHeartRateSearchLocalized("OK", "OK"));
  microphoneWarning_->show();
  warningAlreadyShown_ = true;
}

void VXHeartRateReceiverQuestion::alertViewDidDismissWithButtonIndex(AlertView&, int) {
  if (auto target = delegate_.lock())
    target->receiverQuestionDidDismissMicrophoneWarning();
  // Once the search has started over, a new denial is warned about again.
  std::weak_ptr<VXHeartRateReceiverQuestion> weak = shared_from_this();
  // Queued rather than done at once: the delegate has just queued its own stop and reset of the
  // search, and the main queue runs in order, so the flag drops after those have run.
  platform::DispatchQueue::main()->async([weak] {
    if (auto strong = weak.lock())
      strong->warningAlreadyShown_ = false;
  });
}

void VXHeartRateReceiverQuestion::requestRecordPermissionThen(std::function<void(bool)> answer) {
  // The platform answers on a worker thread; the screen acts on the main queue.
  platform::AudioSession::sharedInstance()->requestRecordPermission(
      [answer = std::move(answer)](bool granted) {
        // The answer is copied into the inner block, since the outer callback may be gone by the
        // time the main queue runs it.
        platform::DispatchQueue::main()->async([answer, granted] { answer(granted); });
      });
}
