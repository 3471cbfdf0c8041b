#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/media/media_item.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/value_controls.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/settings/vx_settings.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/voice/screens/vx_music_picker_view_controller.h"
#include "src/voice/screens/vx_music_playback_controls.h"

// The slim progress slider of the music page: a 7-point track, a 2-point thumb.
class VXMusicProgressSlider : public platform::ui::Slider {
 public:
  explicit VXMusicProgressSlider(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXMusicProgressSlider"; }
  void initializeUI();
  platform::graphics::Rect trackRectForBounds(
      const platform::graphics::Rect& bounds) const override;
};

// The music page of the running session: artwork over a blurred background, title, artist,
// times, a progress slider, the playback controls (previous, play/pause, next; a long press
// seeks), and the music choice. Everything goes through the music player module.
class VXMusicPlayerViewController : public VXKestravonBaseViewController,
                                    public VXMusicPickerDelegate {
 public:
  enum ArtworkMode { kArtworkNext = 1, kArtworkPrevious = 2 };

  VXMusicPlayerViewController();
  ~VXMusicPlayerViewController() override;
  std::string className() const override { return "VXMusicPlayerViewController"; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  // The top of the page that a strip lies over (the sliding tabs' strip): the controls start
  // below it.
  double contentTopInset() const { return contentTopInset_; }
  void setContentTopInset(double inset);

  // Actions.
  void playPauseMusic();
  void nextSong();
  void prevSong();
  void seekButtonTouchedDown(platform::ui::Button& button);
  void stopSeeking();
  void progressSliderValueChanged();
  void showMusicLibrary();
  void musicPickerDidCancel();

  void updateMusicDetails();
  void setupSliderBySong(const std::shared_ptr<platform::MediaItem>& song);
  void updateMusicProgress();
  void setPlayPauseImages();
  void checkMusicSelection();
  void animateArtworkTo(const std::shared_ptr<platform::MediaItem>& song, ArtworkMode mode);
  void registerNotifications();

  void musicPickerDidFinishWithMusicCollection(
      VXMusicPickerViewController& picker,
      const std::shared_ptr<platform::MediaItemCollection>& collection,
      const platform::Value& selectedId,
      std::uint64_t option,
      bool shuffleEnabled) override;

  VXMusicPlaybackControls& playbackControls() const { return *playbackControls_; }
  bool isEmptyState() const;
  const std::shared_ptr<platform::ui::NavigationController>& musicNavigationController() const {
    return musicNavigationController_;
  }

  std::shared_ptr<platform::ui::ImageView> artworkBackgroundImg;
  std::shared_ptr<platform::ui::ImageView> artWorkImg;
  std::shared_ptr<platform::ui::Label> trackTitleLabel;
  std::shared_ptr<platform::ui::Label> artistNameLabel;
  std::shared_ptr<platform::ui::Label> currentTimeLabel;
  std::shared_ptr<platform::ui::Label> endTimeLabel;
  std::shared_ptr<VXMusicProgressSlider> progressSlider;
  std::shared_ptr<platform::ui::Button> playPauseButton;
  std::shared_ptr<platform::ui::Button> prevSongButton;
  std::shared_ptr<platform::ui::Button> nextSongButton;
  std::shared_ptr<platform::ui::Button> musicLibraryButton;
  std::shared_ptr<VXHairlineView> hairlineView;
  std::shared_ptr<platform::ui::Button> invisibleLibraryButton;

 private:
  void styleUI();
  void showArtwork(const std::shared_ptr<platform::MediaItem>& song);

  std::shared_ptr<const platform::graphics::Image> playImage_;
  std::shared_ptr<const platform::graphics::Image> pauseImage_;
  // Its timers die with the page, so they may call the page back directly.
  std::shared_ptr<VXMusicPlaybackControls> playbackControls_ =
      VXMusicPlaybackControls::make([this] { updateMusicProgress(); });
  bool updateUILock_ = false;
  platform::graphics::Size laidOutSize_;
  double contentTopInset_ = 0;
  std::shared_ptr<platform::ui::NavigationController> musicNavigationController_;
  std::vector<platform::ObserverToken> tokens_;
  VXSettingsObserverToken collectionToken_;
};
