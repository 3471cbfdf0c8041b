/*
 * Shows banner and full-screen ads as placeholders, driven by the answers of the current AdServer.
 * A loadRequest passes the ad unit and targeting to the server, and the completion updates the
 * ad's state before it tells the delegate. Completions hold the ad weakly, so an ad released while
 * its request is pending gets no callback. An interstitial moves from loading to ready to used,
 * and presenting it requires a filled request first. Its screen and the ad refer to each other,
 * strongly from the ad and weakly from the screen.
 */
#include "platform/ads/ad_views.h"

#include "platform/analytics/event_log.h"
#include "platform/foundation/bundle.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/screen.h"

namespace platform::ads {
namespace {

// The system's own words, in the user's language as the app's strings give them.
std::string localized(const std::string& key) {
  auto bundle = Bundle::mainBundle();
  return bundle ? bundle->localizedStringForKey(key) : key;
}

// text is a key for localized(), not finished wording.
std::shared_ptr<ui::Label> placeholderLabel(const ui::Rect& frame, const std::string& text) {
  auto label = std::make_shared<ui::Label>();
  label->setFrame(frame);
  label->setText(localized(text));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setTextColor(ui::Color::white(0.3));
  return label;
}

// The interstitial's screen: a placeholder and a close button.
class InterstitialScreen : public ui::ViewController {
 public:
  // The ad owns this screen through screen_, so a strong pointer back would keep both alive in a
  // cycle.
  explicit InterstitialScreen(std::weak_ptr<AdInterstitial> ad) : ad_(std::move(ad)) {}
  void viewDidLoad() override {
    ui::ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(ui::Color::white(0.9));
    root->addSubview(placeholderLabel(ui::Rect(0, 0, 320, 480), "Advertisement"));
    auto close = ui::Button::buttonWithType(ui::ButtonType::System);
    close->setFrame(ui::Rect(270, 20, 44, 44));
    close->setTitle(localized("Close"), 0);
    // The handler captures this copy rather than the screen itself; a tap after the ad is gone
    // does nothing.
    std::weak_ptr<AdInterstitial> ad = ad_;
    close->addTarget(
        [ad](ui::Control&, const ui::Event*) {
          if (auto strong = ad.lock()) strong->close();
        },
        ui::kControlEventTouchUpInside);
    root->addSubview(close);
  }

 private:
  std::weak_ptr<AdInterstitial> ad_;
};

}  // namespace

// The width is read at each call: a main screen 375 points wide gives 375 by 50.
ui::Size fullWidthPortraitBannerSize() {
  return {ui::Screen::mainScreen().bounds().width(), kAdSizeBannerHeight};
}

AdBannerView::AdBannerView() : AdBannerView(ui::Size{kAdSizeBannerWidth, kAdSizeBannerHeight}) {}

AdBannerView::AdBannerView(const ui::Size& size) : ui::View(ui::Rect(ui::Point{0, 0}, size)) {}

// The ad unit is read here, so setAdUnitID must come first. Requests may overlap, and each answer
// is reported separately.
void AdBannerView::loadRequest(const AdRequest& request) {
  std::weak_ptr<AdBannerView> weak = sharedAs<AdBannerView>();
  AdServer::current()->fill(adUnitID_, request, [weak](std::optional<Error> error) {
    auto self = weak.lock();
    if (!self) return;
    // Looked up when the answer arrives, so a delegate set after loadRequest is still told.
    auto delegate = self->delegate_.lock();
    // A failure leaves a placeholder from an earlier fill, and hasAd_, as they were.
    if (error) {
      if (delegate) delegate->adViewDidFailToReceiveAdWithError(*self, *error);
      return;
    }
    // The label is added on the first fill, with the bounds of that moment; later fills just
    // notify the delegate.
    if (!self->hasAd_) {
      self->hasAd_ = true;
      self->setBackgroundColor(ui::Color::white(0.9));
      self->addSubview(placeholderLabel(self->bounds(), "Advertisement"));
    }
    if (delegate) delegate->adViewDidReceiveAd(*self);
  });
}

void AdInterstitial::loadRequest(const AdRequest& request) {
  // Returns without telling the delegate. A failed request clears loading_, so loading may be
  // tried again, but after presentation it may not.
  if (loading_ || used_) return;
  loading_ = true;
  std::weak_ptr<AdInterstitial> weak = sharedAs<AdInterstitial>();
  AdServer::current()->fill(adUnitID_, request, [weak](std::optional<Error> error) {
    auto self = weak.lock();
    if (!self) return;
    // State is settled before the delegate runs, so it can present from interstitialDidReceiveAd
    // or load again from the failure call.
    self->loading_ = false;
    self->ready_ = !error;
    auto delegate = self->delegate_.lock();
    if (!delegate) return;
    if (error) {
      delegate->interstitialDidFailToReceiveAdWithError(*self, *error);
    } else {
      delegate->interstitialDidReceiveAd(*self);
    }
  });
}

void AdInterstitial::presentFromRootViewController(const std::shared_ptr<ui::ViewController>& root) {
  if (!isReady() || !root) return;
  // Set before the delegate is called, so isReady() is already false in
  // interstitialWillPresentScreen and a nested present does nothing.
  used_ = true;
  analytics::EventLog::shared()->append("ads", "present", Value::dictionary({{"adUnit", adUnitID_}}));
  if (auto delegate = delegate_.lock()) delegate->interstitialWillPresentScreen(*this);
  screen_ = std::make_shared<InterstitialScreen>(sharedAs<AdInterstitial>());
  root->presentViewController(screen_, false);
}

void AdInterstitial::close() {
  if (!screen_) return;
  // Emptying screen_ first makes a second close(), even one from the delegate below, return at the
  // check above. The local pointer keeps the screen alive until it is dismissed.
  auto screen = std::move(screen_);
  if (auto delegate = delegate_.lock()) delegate->interstitialWillDismissScreen(*this);
  std::weak_ptr<AdInterstitial> weak = sharedAs<AdInterstitial>();
  screen->dismissViewControllerAnimated(false, [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->delegate_.lock()) delegate->interstitialDidDismissScreen(*self);
  });
}

}  // namespace platform::ads
