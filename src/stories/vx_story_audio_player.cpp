/*
 * Adapts the platform player to the VXStoryAudioPlayer interface. Both factories build the same
 * class and differ in how they get the URL: a file path is converted directly, while an address is
 * parsed first and may yield nullptr.
 */
#include "src/stories/vx_story_audio_player.h"

namespace {

class PlatformStoryAudioPlayer : public VXStoryAudioPlayer {
 public:
  explicit PlatformStoryAudioPlayer(const platform::URL& url)
      : player_(platform::Player::playerWithURL(url)) {}

  platform::PlayerStatus status() const override { return player_->status(); }
  void setStatusObserver(std::function<void(platform::PlayerStatus)> observer) override {
    // Assigning the token releases the previous one, which is how a new observer replaces the old.
    token_ = player_->addStatusObserver(std::move(observer));
  }
  void play() override { player_->play(); }
  void pause() override { player_->pause(); }
  bool isPlaying() const override { return player_->rate() > 0; }
  platform::MediaTime currentTime() const override { return player_->currentTime(); }
  platform::MediaTime duration() const override {
    auto item = player_->currentItem();
    // Without a current item the length is unknown, which callers must tell apart from zero.
    return item ? item->duration() : platform::MediaTime::indefinite();
  }
  void seekToTime(const platform::MediaTime& time,
                  std::function<void(bool finished)> completion) override {
    player_->seekToTime(time, std::move(completion));
  }
  std::optional<platform::Error> damage() const override {
    auto item = player_->currentItem();
    // No item also gives no error, so an empty result is no proof of whole audio.
    return item ? item->damage() : std::nullopt;
  }

 private:
  std::shared_ptr<platform::Player> player_;
  // Declared after player_, so it is destroyed first, while the player still exists.
  std::shared_ptr<void> token_;
};

}  // namespace

std::shared_ptr<VXStoryAudioPlayer> makePlatformStoryAudioPlayer(const std::string& path) {
  return std::make_shared<PlatformStoryAudioPlayer>(platform::URL::fileURL(path));
}

std::shared_ptr<VXStoryAudioPlayer> makePlatformStoryPreviewPlayer(const std::string& address) {
  auto url = platform::URL::parse(address);
  if (!url)
    return nullptr;
  return std::make_shared<PlatformStoryAudioPlayer>(*url);
}
