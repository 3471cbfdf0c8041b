#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "src/framework/resources/large_file_downloader.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/voice/vx_voice.h"

// The voice of the coach: installed voices (a tap selects one) and, under "Download More", the
// voices whose packs can be downloaded. Packs download one at a time in tap order into
// "download.zip" of the voice's folder, are unpacked on a background thread and the new voice is
// selected. Downloader reports arrive on the download thread and are applied on the main thread.
class VXSettingsVoiceFeedbackLanguageViewController : public VXKestravonBaseViewController,
                                                      public platform::ui::TableViewDataSource,
                                                      public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsVoiceFeedbackLanguageViewController";
  static constexpr const char* kDownloadFileName = "download.zip";
  std::string className() const override { return "VXSettingsVoiceFeedbackLanguageViewController"; }
  ~VXSettingsVoiceFeedbackLanguageViewController() override;

  std::vector<VoicePtr> voicesToDownload;
  bool downloadIsRunning = false;
  std::shared_ptr<LargeFileDownloader> currentFileDownloader;
  std::optional<platform::ui::IndexPath> downloadVoiceCellIndexPath;

  void viewDidLoad() override;

  void selectVoice(const VoicePtr& voice);
  void downloadVoice(const VoicePtr& voice);
  void unzipVoice(const VoicePtr& voice);
  void downloadCancelled();
  void resetDownloaderAndCell();
  void setDownloadIsRunning(bool running);
  // The pack of the running download is being unpacked; taps on its row wait for the result.
  bool isUnzipping() const { return unzipping_; }

  void enqueueVoice(const VoicePtr& voice);
  VoicePtr dequeueVoice();
  void removeVoiceFromQueue(const VoicePtr& voice);
  bool queueContainsVoice(const VoicePtr& voice) const;
  static std::shared_ptr<platform::graphics::Image> flagImageForVoiceLanguage(
      std::int32_t language);

  // The running download's reports, on the main thread. The downloader reports on its own
  // thread to a relay that holds this screen weakly and drops reports of an earlier download.
  void downloadingWillStart();
  void downloadProgressFor(float progress);
  void downloadingDidEnd();
  void downloadingFailed(const platform::Error& error);

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::optional<std::string> tableViewTitleForHeaderInSection(platform::ui::TableView&,
                                                              int section) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView& t,
                                                                      int section) override {
    // Titled sections take the table's own title header.
    if (section == 1)
      return nullptr;
    return VXKestravonBaseViewController::tableViewViewForHeaderInSection(t, section);
  }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

  void back();

 private:
  class Relay;
  void initialize();
  void initializeUI();
  void styleUI();
  void localizeUI();
  std::shared_ptr<VoiceManager> voiceManager() const;
  // Whether the row shows its ring: queued, or the running download's row.
  bool isRowDownloading(const VoicePtr& voice, const platform::ui::IndexPath& indexPath) const;
  std::shared_ptr<class VXDownloadVoiceCell> downloadCell() const;
  void unzipFinished(const VoicePtr& voice, bool ok);
  void showPackFailedAlert(const VoicePtr& voice);
  void showVoiceAlert(const std::string& title, const std::string& message);
  // The voice of the download under way; nullptr when none.
  VoicePtr downloadingVoice() const;

  std::shared_ptr<Relay> relay_;  // of the running download
  std::uint64_t downloadNumber_ = 0;
  bool unzipping_ = false;
};
