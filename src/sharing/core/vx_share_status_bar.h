#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/ui/window.h"

namespace platform {
class Timer;
}
namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Label;
class ProgressView;
class ImageView;
}  // namespace platform::ui

enum VXShareStatusBarChannelState : std::uint64_t {
  VXShareStatusBarChannelStateSucceeded = 0,
  VXShareStatusBarChannelStateFailed = 1,
  VXShareStatusBarChannelStatePending = 3,
};

inline constexpr const char* VXShareStatusBarKeyTitleProgress = "VXShareStatusBarKeyTitleProgress";
inline constexpr const char* VXShareStatusBarKeyTitleSuccess = "VXShareStatusBarKeyTitleSuccess";
inline constexpr const char* VXShareStatusBarKeyTitleFail = "VXShareStatusBarKeyTitleFail";
inline constexpr const char* VXShareStatusBarKeySocialMediaChannelFacebook = "Facebook";
inline constexpr const char* VXShareStatusBarKeySocialMediaChannelTwitter = "Twitter";

// One network of the status bar.
class VXShareStatusBarSocialMediaChannel : public platform::Object {
 public:
  VXShareStatusBarSocialMediaChannel(std::string name,
                                     std::shared_ptr<const platform::graphics::Image> image,
                                     std::optional<platform::graphics::Color> backgroundColor);
  std::string socialMediaName;
  std::shared_ptr<const platform::graphics::Image> socialMediaImage;
  platform::graphics::Color socialMediaImageBackgroundColor;
  std::uint64_t socialMediaState = VXShareStatusBarChannelStatePending;
};

// The 22-point window over the status bar while a share posts: an icon per network with its
// badge, the state text and a 2-point progress bar that creeps to a ceiling each success
// raises, stops at a failure and fills and closes by itself when every post succeeded.
// Main thread only.
class VXShareStatusBar : public platform::ui::Window {
 public:
  using ChannelList =
      std::vector<std::pair<std::string, std::shared_ptr<VXShareStatusBarSocialMediaChannel>>>;
  using TitleList = std::vector<std::pair<std::string, std::string>>;

  static constexpr double kHeight = 22;
  static constexpr float kProgressIncrement = 0.02f;
  static constexpr float kFinishIncrement = 0.4f;
  // The single-precision 0.1 s, as the timer runs.
  static constexpr double kTickInterval = static_cast<double>(0.1f);

  // nullptr when a channel is missing. The window is hidden.
  static std::shared_ptr<VXShareStatusBar> initWithSocialMediaOptions(ChannelList channels,
                                                                      const TitleList& titles);
  // (1/n)(s+1) - 0.1, the product in single precision; 1.0 without channels.
  static double ceilingFor(std::size_t channels, std::size_t succeeded);
  // Pixel (0, 0) of the screen drawn at 5 x 5 pixels: the colour the bar takes.
  static platform::graphics::Color sampleScreenColor(platform::ui::View& screen);
  // BT.709 luminance of a colour, components 0..1.
  static double luminance(const platform::graphics::Color& color);

  VXShareStatusBar(ChannelList channels, const TitleList& titles);
  ~VXShareStatusBar() override;

  void showStatusBar();
  void setSocialMediaOptionToState(std::uint64_t state, const std::string& key);
  std::uint64_t sharingStateForSocialMediaOptionKey(const std::string& key) const;
  std::vector<std::shared_ptr<VXShareStatusBarSocialMediaChannel>> failedSocialMediaChannels()
      const;
  void retryAllFailedChannels();
  // The share failed as a whole (no network could be posted to): the progress stops and the
  // fail title shows until a retry; the channels stay pending.
  void showSharingFailed();
  bool sharingFailed() const { return sharingFailed_; }
  void cancelStatusBar();

  // State, for tests and the handler.
  double maxWaitProgress() const { return maxWaitProgress_; }
  float progressIncrement() const { return progressIncrement_; }
  double progress() const;
  bool timerRunning() const { return progressTimer_ != nullptr; }
  bool cancelInProgress() const { return cancelInProgress_; }
  std::string stateText() const;
  std::string title(const char* key) const;
  const std::shared_ptr<platform::ui::View>& shareView() const { return shareView_; }
  std::shared_ptr<platform::ui::ImageView> badgeView(const std::string& key) const;
  std::shared_ptr<platform::ui::ImageView> iconView(const std::string& key) const;
  const std::shared_ptr<platform::ui::Label>& stateLabel() const { return stateLabel_; }
  const std::shared_ptr<platform::ui::ProgressView>& progressView() const { return progressView_; }

  void animateProgress();

 private:
  void setupUI();
  void styleUI();
  void setupOptions();
  void setupStatusBar();
  void startTimer();
  void stopTimer();
  void recomputeCeiling();
  std::size_t count(std::uint64_t state) const;
  void animateFinishBadge(const std::string& key, std::uint64_t state);
  std::shared_ptr<VXShareStatusBarSocialMediaChannel> channel(const std::string& key) const;

  ChannelList channels_;
  TitleList titles_;
  std::shared_ptr<platform::ui::View> shareView_;
  std::shared_ptr<platform::ui::Label> stateLabel_;
  std::shared_ptr<platform::ui::View> statusBarView_;
  std::shared_ptr<platform::ui::View> backgroundView_;
  std::shared_ptr<platform::ui::ProgressView> progressView_;
  std::vector<std::pair<std::string,
                        std::pair<std::shared_ptr<platform::ui::ImageView>,
                                  std::shared_ptr<platform::ui::ImageView>>>>
      shareOptions_;
  std::shared_ptr<platform::Timer> progressTimer_;
  double maxWaitProgress_ = 0;
  float progressIncrement_ = kProgressIncrement;
  bool cancelInProgress_ = false;
  bool slideInDone_ = false;
  bool sharingFailed_ = false;
};
