#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/bar_items.h"
#include "src/voice/screens/vx_music_picker_view_controller.h"

class VXCircularProgressView;
class VXMainPageViewController;

// The power-song button in the Activity page's bar during a session: a tap plays the chosen
// song (or lets the user choose one first) over the story run, and while it plays the button
// is a ring of its progress that stops it when tapped.
class VXMainPagePowerSong : public platform::Object, public VXMusicPickerDelegate {
 public:
  explicit VXMainPagePowerSong(std::weak_ptr<VXMainPageViewController> page)
      : page_(std::move(page)) {}
  ~VXMainPagePowerSong() override;
  std::string className() const override { return "VXMainPagePowerSong"; }

  // Makes the bar's button, unless the ring is showing.
  void setupPowersongBarButtonItem();
  void powersongButtonTapped();
  void setPowersongButtonItemVisible(bool visible);
  // The ring while the power song plays, the plain button otherwise.
  void notifyMusicDidChange();
  void updatePowersongProgressState();

  void musicPickerDidFinishWithMusicCollection(
      VXMusicPickerViewController& picker,
      const std::shared_ptr<platform::MediaItemCollection>& collection,
      const platform::Value& selectedId,
      std::uint64_t option,
      bool shuffleEnabled) override;
  void musicPickerDidFinishWithMediaItem(VXMusicPickerViewController& picker,
                                         const std::shared_ptr<platform::MediaItem>& item) override;

  std::shared_ptr<platform::ui::BarButtonItem> powersongBarButtonItem;
  const std::shared_ptr<VXCircularProgressView>& powersongProgressView() const {
    return powersongProgressView_;
  }
  bool isPowersongTimerRunning() const { return powersongTimer_ != nullptr; }
  bool observesSongChanges() const { return !songObservers_.empty(); }

 private:
  void playPowerSong(const std::shared_ptr<platform::MediaItem>& song);
  void observeSongChanges();
  void stopObservingSongChanges();
  void dismissPresentedPicker(platform::ui::ViewController& picker);

  std::weak_ptr<VXMainPageViewController> page_;
  std::shared_ptr<VXCircularProgressView> powersongProgressView_;
  std::shared_ptr<platform::Timer> powersongTimer_;
  std::vector<platform::ObserverToken> songObservers_;
};
