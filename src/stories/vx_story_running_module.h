#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_keyed_mutable_array.h"
#include "src/session/vx_session_aware_object.h"
#include "src/session/vx_session_start_parameters.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/stories/catalogue/vx_story_run_data_importer.h"
#include "src/stories/download/download_manager.h"
#include "src/stories/vx_story_audio_player.h"
#include "src/stories/vx_story_running_notifications.h"
#include "src/voice/vx_music_player_module.h"
#include "src/voice/vx_voice_feedback_module.h"

// The story chosen for the next session.
inline const VXSessionStartKey<std::shared_ptr<VXStoryRun>> kStartKeySelectedStoryRun{
    "selectedStoryRun"};

using VXStoryRuns = VXKeyedMutableArray<std::shared_ptr<VXStoryRun>>;

// Story runs apart from their screens: the catalogue, each story's saved state, the audio
// downloads, the story key of each session (as a session transformer) and the playback along
// with the session. Main thread.
class VXStoryRunningModule : public VXSessionAwareObject, public DownloadDelegate {
  VX_MODULE(VXStoryRunningModule, VX_DEPENDENCY(musicPlayerModule), VX_DEPENDENCY(vfbModule))

 public:
  static constexpr const char* kCatalogueFileName = "storyrun_metadata.json";

  VXStoryRunningModule();
  ~VXStoryRunningModule() override;
  bool setSharedModule(const std::shared_ptr<VXFrameworkModule>& instance) override {
    return setSharedInstance(instance);
  }
  std::vector<std::string> optionalModules() const override {
    return {"VXMusicPlayerModule", "VXVoiceFeedbackModule"};
  }

  std::weak_ptr<VXMusicPlayerModule> musicPlayerModule;
  std::weak_ptr<VXVoiceFeedbackModule> vfbModule;

  const VXStoryRuns& stories() const { return stories_; }
  std::shared_ptr<VXStoryRun> storyRunForKey(const std::string& key) const;
  const std::shared_ptr<S3DownloadManager>& downloadManager() const { return downloadManager_; }
  const std::shared_ptr<VXStoryRunDataImporter>& dataImporter() const { return dataImporter_; }
  std::optional<bool> didCheckForCorruptAudioFiles() const { return didCheckForCorruptAudioFiles_; }
  // The data folder, Application Support/"storyRunning".
  static std::string applicationDataDirectory();

  void downloadStoryRun(const std::shared_ptr<VXStoryRun>& story);
  void cancelStoryRunDownload(const std::shared_ptr<VXStoryRun>& story);
  bool hasDownloadRequestForStoryRun(const std::string& key) const {
    return downloadRequestQueue_.count(key) > 0;
  }
  void saveStoryRunStates();
  void saveStatesForAllModules() { saveStoryRunStates(); }
  static void deleteOldMetaDataJsonFile();

  // Framework.
  void frameworkDidFinishStartup() override;
  void saveState(platform::Dictionary& state) override;
  void loadState(const platform::Dictionary& state) override;
  std::uint64_t savedStateRevision() const override;

  // Downloads.
  void downloadDidStart(const std::shared_ptr<DownloadRequest>& request) override;
  void downloadDidProgress(const std::shared_ptr<DownloadRequest>& request, float p) override;
  void downloadDidFinish(const std::shared_ptr<DownloadRequest>& request) override;
  void downloadDidFail(const std::shared_ptr<DownloadRequest>& request) override;
  void downloadDidCancel(const std::shared_ptr<DownloadRequest>& request) override;

  // Session transformer.
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                           VXNetworkSession& network) override;
  void writeNetworkObject(const VXNetworkSession& network,
                          const std::shared_ptr<VXDatabaseSession>& database) override;
  using VXSessionAwareObject::writeDatabaseObject;

  // Playback.
  std::shared_ptr<VXStoryRun> selectedStoryRun() const { return selectedStoryRun_; }
  bool isStoryRunFinished() const { return storyRunFinished_; }
  // The story that played in the session that stopped last (kept after the reset).
  std::shared_ptr<VXStoryRun> storyRunOfStoppedSession() const { return stoppedStoryRun_; }
  // The story whose audio turned out damaged (cut short, garbled, undecodable) in the last
  // session with a story; nullptr when it played as it should.
  std::shared_ptr<VXStoryRun> storyRunWithDamagedAudio() const { return damagedStoryRun_; }
  bool isAudioDamaged() const { return audioDamaged_; }
  // Audio may fall this much (or 1 % of the story) short of the catalogue's length.
  static constexpr double kStoryLengthToleranceSeconds = 5;
  void selectStoryRun(const std::shared_ptr<VXStoryRun>& story);
  void play();
  void pause();
  void seekForward(double seconds);
  void seekBackward(double seconds);
  void seekToAudioProgress(float progress);
  const std::shared_ptr<VXStoryAudioPlayer>& audioPlayer() const { return audioPlayer_; }
  bool isAudioSessionModuleActive() const { return audioSessionModuleActive_; }
  std::int32_t vfbQueueCounter() const { return vfbQueueCounter_; }
  bool isPositionTimerRunning() const { return updateAudioPlayerDurationTimer_ != nullptr; }
  // Tests put a recording player here; the platform player otherwise.
  void setAudioPlayerFactory(VXStoryAudioPlayerFactory factory) {
    playerFactory_ = std::move(factory);
  }
  void updateAudioPlayerDuration();
  void audioSessionEndInterruption();

  void sessionWillResumeOld(const platform::Notification& n) override;
  void sessionDidResumeOld(const platform::Notification& n) override;
  void sessionWillStart(const platform::Notification& n) override;
  void sessionDidStart(const platform::Notification& n) override;
  void sessionWillPause(const platform::Notification& n) override;
  void sessionDidResume(const platform::Notification& n) override;
  void sessionWillStop(const platform::Notification& n) override;
  void sessionDidStop(const platform::Notification& n) override;
  void sessionWillReset(const platform::Notification& n) override;
  void sessionDidReset(const platform::Notification& n) override;

 private:
  void initializeStoryRuns(const VXStoryRunList& stories);
  void checkAndRemoveAllCorruptedAudioFiles();
  void endDownload(const std::shared_ptr<DownloadRequest>& request, const char* notification);
  static std::shared_ptr<VXStoryRun> storyOf(const std::shared_ptr<DownloadRequest>& request);
  void postStoryNotification(const char* name,
                             const std::shared_ptr<VXStoryRun>& story,
                             platform::Value userObject);

  void startStoryRunning();
  void reselectStoryOfSession(const std::shared_ptr<VXDatabaseSession>& session);
  void forcePauseMusicSetting(std::optional<bool> remembered);
  void startUpdateDurationTimer(bool start);
  void seekAudioPlayerToDuration(double seconds);
  void seekAudioPlayerByAddingSeconds(double seconds);
  void playerStatusChanged(platform::PlayerStatus status);
  bool isShorterThanTheStory(double audioSeconds) const;
  // The story is not finished, its file goes and the download is offered again; observers
  // (the story page, the alert after the session) hear of it.
  void storyRunAudioIsDamaged(const std::string& why);
  static void removeStoryAudioFile(const std::string& path);
  void enableMusic();
  void disableMusic();
  bool isPowerSongPlaying() const;

  VXStoryRuns stories_;
  std::shared_ptr<S3DownloadManager> downloadManager_;
  std::map<std::string, std::shared_ptr<DownloadRequest>> downloadRequestQueue_;
  std::optional<bool> didCheckForCorruptAudioFiles_;
  std::shared_ptr<VXStoryRunDataImporter> dataImporter_;

  std::shared_ptr<VXStoryRun> selectedStoryRun_;
  std::shared_ptr<VXStoryRun> stoppedStoryRun_;
  std::shared_ptr<VXStoryRun> damagedStoryRun_;
  bool storyRunFinished_ = false;
  bool audioDamaged_ = false;
  std::shared_ptr<VXStoryAudioPlayer> audioPlayer_;
  VXStoryAudioPlayerFactory playerFactory_;
  std::shared_ptr<platform::Timer> updateAudioPlayerDurationTimer_;
  bool audioSessionModuleActive_ = false;
  std::int32_t vfbQueueCounter_ = 0;
  bool oldVFBPauseMusicSetting_ = false;
  // The user's vfbPauseMusic while a story session forces it; saved so that a session resumed
  // after the app ended restores the user's value, not the forced one.
  std::optional<bool> savedUserPauseMusic_;
  // What the own state entries were last built from, and its revision: the states are saved
  // every few seconds during a session, and the stories rarely change in between.
  struct SavedStoryRunItem {
    std::uint64_t language = 0;
    bool downloaded = false;
    float lastDuration = 0;
  };
  struct SavedStoryRun {
    std::string key;
    std::uint64_t selectedLanguage = 0;
    std::vector<SavedStoryRunItem> items;
  };
  bool ownStateMatches() const;
  mutable std::vector<SavedStoryRun> ownStateSources_;
  mutable std::optional<bool> ownStatePauseMusic_;
  mutable std::uint64_t ownStateRevision_ = 0;
  bool observingMusic_ = false;
};
