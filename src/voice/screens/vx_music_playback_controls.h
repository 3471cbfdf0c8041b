#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/run_loop.h"

// The music page's playback controls over the music player module: play/pause, previous
// (which restarts a song more than two seconds in), next, and holding previous or next, which
// seeks once a second until released; a release after seeking does not skip. While a song
// plays, the progress is followed once a second. The page is told whenever the progress moved.
class VXMusicPlaybackControls : public std::enable_shared_from_this<VXMusicPlaybackControls> {
 public:
  static std::shared_ptr<VXMusicPlaybackControls> make(std::function<void()> progressMoved);
  ~VXMusicPlaybackControls();

  void playPause();
  void next();
  void previous();
  // A press on previous or next: seeking starts after a second held.
  void holdToSeek(bool forward);
  void stopSeeking();
  void seek(bool forward);

  // Follows the progress while the module plays (ends seeking).
  void followProgress();
  void stopFollowingProgress();

  bool isSeeking() const { return seeking_; }
  bool isFollowingProgress() const { return playTimer_ != nullptr; }
  bool hasSeekTimer() const { return seekTimer_ != nullptr; }

 private:
  std::function<void()> progressMoved_;
  std::shared_ptr<platform::Timer> playTimer_;
  std::shared_ptr<platform::Timer> seekTimer_;
  bool seeking_ = false;
};
