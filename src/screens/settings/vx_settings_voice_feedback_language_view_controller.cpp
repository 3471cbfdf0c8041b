/*
 * Lists the installed voices and, in a second section, voices that can be downloaded, and runs one
 * download at a time. A tap selects an installed voice, or starts, queues or cancels a download.
 * The transfer runs on a background queue and reports through a relay to the main queue, where the
 * screen updates the row, has the pack unpacked on a thread and selects the new voice. Shared
 * state is the running flag, the current downloader, its row and the queue of waiting voices. When
 * a download ends, setDownloadIsRunning(false) starts the next waiting one.
 */
#include "src/screens/settings/vx_settings_voice_feedback_language_view_controller.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/settings/vx_settings_voice_cells.h"
#include "src/uikit/alert/vx_alert_view.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/voice/vx_voice_feedback_module.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"

using platform::ui::IndexPath;
using platform::ui::TableView;

using VoiceLanguageScreen = VXSettingsVoiceFeedbackLanguageViewController;

// The downloader's delegate for one download. It runs on the download thread, holds the screen
// weakly (so the screen is never kept alive, or destroyed, off the main thread) and hands each
// report to the main queue, where reports of a download that is no longer current are dropped.
class VoiceLanguageScreen::Relay : public LargeFileDownloaderDelegate {
 public:
  Relay(std::weak_ptr<VoiceLanguageScreen> screen, std::uint64_t number)
      : screen_(std::move(screen)), number_(number) {}

  void downloadingWillStart(LargeFileDownloader&) override {
    apply([](VoiceLanguageScreen& s) { s.downloadingWillStart(); });
  }
  void downloadProgressFor(LargeFileDownloader&, float progress) override {
    apply([progress](VoiceLanguageScreen& s) { s.downloadProgressFor(progress); });
  }
  void downloadingDidEnd(LargeFileDownloader&) override {
    apply([](VoiceLanguageScreen& s) { s.downloadingDidEnd(); });
  }
  void downloadingFor(LargeFileDownloader&, const platform::Error& error) override {
    apply([error](VoiceLanguageScreen& s) { s.downloadingFailed(error); });
  }

 private:
  void apply(std::function<void(VoiceLanguageScreen&)> report) {
    platform::DispatchQueue::main()->async(
        [screen = screen_, number = number_, report = std::move(report)] {
          auto s = screen.lock();
          // With download 3 cancelled and 4 started, a late report of 3 finds 4 in downloadNumber_
          // and is dropped. If nothing followed the cancel, the cleared flag and the empty
          // downloader stop it.
          if (s && s->downloadIsRunning && s->downloadNumber_ == number && s->currentFileDownloader)
            report(*s);
        });
  }

  std::weak_ptr<VoiceLanguageScreen> screen_;
  std::uint64_t number_;
};

VXSettingsVoiceFeedbackLanguageViewController::~VXSettingsVoiceFeedbackLanguageViewController() {
  // Queued voices are forgotten; the running transfer stops.
  if (currentFileDownloader)
    currentFileDownloader->cancel();
}

// The table has to exist before it is given its nib, data source and delegate; it is reloaded once
// all is in place.
void VoiceLanguageScreen::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("settings_voicefeedback_language"));
  setTableView(VXMakeSettingsTable(*view()));
  initialize();
  initializeUI();
  styleUI();
  localizeUI();
  tableView()->reloadData();
}

void VoiceLanguageScreen::initialize() {
  VXRegisterSettingsVoiceCellNibs();
  tableView()->registerNibForCellReuseIdentifier("VXDownloadVoiceCell", "VXDownloadVoiceCell");
  voicesToDownload.clear();
}

void VoiceLanguageScreen::initializeUI() {
  auto table = tableView();
  table->setDataSource(sharedAs<VoiceLanguageScreen>());
  table->setDelegate(sharedAs<VoiceLanguageScreen>());
  table->setBounces(false);
}

void VoiceLanguageScreen::styleUI() {
  styleTableView();
}

void VoiceLanguageScreen::localizeUI() {
  setTitle(VXSettingsLocalized("Language"));
}

// Null without a module; the callers test for it.
std::shared_ptr<VoiceManager> VoiceLanguageScreen::voiceManager() const {
  auto module = VXVoiceFeedbackModule::sharedModule();
  return module ? module->voiceManager() : nullptr;
}

std::shared_ptr<platform::graphics::Image> VoiceLanguageScreen::flagImageForVoiceLanguage(
    std::int32_t language) {
  // The language number is the index into this table: 0 gives "ic_flag_en_multi", 5 the last
  // entry, and -1 or 6 no image. The order must therefore follow the language numbers.
  static const char* const kFlags[] = {"ic_flag_en_multi", "ic_flag_de_multi", "ic_flag_es_multi",
                                       "ic_flag_it_multi", "ic_flag_fr_multi", "ic_flag_ja_multi"};
  if (language < 0 || language >= static_cast<std::int32_t>(std::size(kFlags)))
    return nullptr;
  return platform::graphics::Image::imageNamed(kFlags[language]);
}

// --- queue ---

void VoiceLanguageScreen::enqueueVoice(const VoicePtr& voice) {
  // Null and voices already waiting are refused, so one dequeue is enough to take a voice out of
  // the queue.
  if (voice && !queueContainsVoice(voice))
    voicesToDownload.push_back(voice);
}

VoicePtr VoiceLanguageScreen::dequeueVoice() {
  if (voicesToDownload.empty())
    return nullptr;
  auto first = voicesToDownload.front();
  voicesToDownload.erase(voicesToDownload.begin());
  return first;
}

// Here and in queueContainsVoice the VoicePtr values are compared, not the voice ids.
void VoiceLanguageScreen::removeVoiceFromQueue(const VoicePtr& voice) {
  std::erase(voicesToDownload, voice);
}

bool VoiceLanguageScreen::queueContainsVoice(const VoicePtr& voice) const {
  return std::find(voicesToDownload.begin(), voicesToDownload.end(), voice) !=
         voicesToDownload.end();
}

// --- table ---

int VoiceLanguageScreen::numberOfSectionsInTableView(TableView&) {
  auto manager = voiceManager();
  // Without a manager there is one section, and the row count below makes it empty.
  return manager && !manager->downloadableVoices().empty() ? 2 : 1;
}

int VoiceLanguageScreen::tableViewNumberOfRowsInSection(TableView&, int section) {
  auto manager = voiceManager();
  if (!manager)
    return 0;
  return static_cast<int>(section == 0 ? manager->locallyAvailableVoices().size()
                                       : manager->downloadableVoices().size());
}

std::optional<std::string> VoiceLanguageScreen::tableViewTitleForHeaderInSection(TableView&,
                                                                                 int section) {
  if (section == 1)
    return platform::text::uppercased(VXSettingsLocalized("Download More"));
  return std::nullopt;
}

std::optional<double> VoiceLanguageScreen::tableViewHeightForHeaderInSection(TableView&,
                                                                             int section) {
  return VXSettingsHeaderHeight(section);
}

bool VoiceLanguageScreen::isRowDownloading(const VoicePtr& voice,
                                           const IndexPath& indexPath) const {
  // A waiting voice counts as busy too. The running one is known by its row, so
  // downloadVoiceCellIndexPath has to be correct while a download runs; section 1 is the list of
  // voices to download.
  if (queueContainsVoice(voice))
    return true;
  return indexPath.section == 1 && downloadIsRunning && currentFileDownloader &&
         downloadVoiceCellIndexPath && *downloadVoiceCellIndexPath == indexPath;
}

std::shared_ptr<platform::ui::TableViewCell> VoiceLanguageScreen::tableViewCellForRowAtIndexPath(
    TableView& table,
    const IndexPath& indexPath) {
  auto manager = voiceManager();
  auto cell = std::dynamic_pointer_cast<VXDownloadVoiceCell>(
      table.dequeueReusableCellWithIdentifier("VXDownloadVoiceCell", indexPath));
  if (!cell || !manager)
    return cell ? cell : std::make_shared<platform::ui::TableViewCell>();
  const auto voices =
      indexPath.section == 0 ? manager->locallyAvailableVoices() : manager->downloadableVoices();
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(voices.size()))
    return cell;
  const auto& voice = voices[indexPath.row];
  VXSettingsCell model(0);
  model.image = flagImageForVoiceLanguage(voice->language());
  model.title = voice->name();
  cell->updateWithModel(model);
  cell->setAccessoryType(voice == manager->currentVoice()
                             ? platform::ui::TableViewCellAccessoryType::Checkmark
                             : platform::ui::TableViewCellAccessoryType::None);
  const bool downloading = isRowDownloading(voice, indexPath);
  // Setting true again would put the ring back to 0, so a row that is already busy is left alone.
  // False is passed on even when unchanged, which also removes a leftover ring.
  if (downloading != cell->isDownloading() || !downloading)
    cell->setIsDownloading(downloading);
  return cell;
}

// Gives null when no download row is known or the table returns no cell for it; the callers then
// skip the ring.
std::shared_ptr<VXDownloadVoiceCell> VoiceLanguageScreen::downloadCell() const {
  auto table = tableView();
  if (!table || !downloadVoiceCellIndexPath)
    return nullptr;
  return std::dynamic_pointer_cast<VXDownloadVoiceCell>(
      table->cellForRowAtIndexPath(*downloadVoiceCellIndexPath));
}

void VoiceLanguageScreen::tableViewDidSelectRowAtIndexPath(TableView& table,
                                                           const IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, false);
  auto manager = voiceManager();
  if (!manager)
    return;
  if (indexPath.section == 0) {
    auto voices = manager->locallyAvailableVoices();
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(voices.size()))
      selectVoice(voices[indexPath.row]);
    return;
  }
  auto voices = manager->downloadableVoices();
  if (indexPath.section != 1 || indexPath.row < 0 ||
      indexPath.row >= static_cast<int>(voices.size()))
    return;
  const auto voice = voices[indexPath.row];
  const bool isRunningRow = downloadVoiceCellIndexPath && *downloadVoiceCellIndexPath == indexPath;
  // A finished download is being unpacked: cancelling it now would start the next download
  // while the unpacking goes on.
  if (unzipping_ && isRunningRow)
    return;
  // Four cases: the running row cancels, a waiting row leaves the queue, another row waits while a
  // download runs, and otherwise the download starts. With A running, a tap on B queues it, a
  // second tap removes it, and a tap on A cancels A.
  const bool downloading = isRowDownloading(voice, indexPath);
  if (downloading && isRunningRow && downloadIsRunning) {
    downloadCancelled();
  } else if (downloading) {
    removeVoiceFromQueue(voice);
  } else if (downloadIsRunning) {
    enqueueVoice(voice);
  } else {
    downloadVoiceCellIndexPath = indexPath;
    downloadVoice(voice);
  }
  // The state is worked out again, as downloadVoice may have given up at once.
  if (auto cell =
          std::dynamic_pointer_cast<VXDownloadVoiceCell>(table.cellForRowAtIndexPath(indexPath)))
    cell->setIsDownloading(isRowDownloading(voice, indexPath));
}

// --- selection and downloads ---

void VoiceLanguageScreen::selectVoice(const VoicePtr& voice) {
  if (!voice)
    return;
  // The voice manager hears of the write at once and drops its cached voice before the
  // notification goes out.
  VXSettings::settings()->set(settings::vfbVoiceId, voice->voiceId());
  platform::NotificationCenter::defaultCenter().post(kNotifyVoiceSettingsChanged,
                                                     sharedAs<platform::Object>());
  if (auto table = tableView())
    table->reloadData();
}

// Both callers set downloadVoiceCellIndexPath to the voice's row first; the ring and the reports
// find their cell through it.
void VoiceLanguageScreen::downloadVoice(const VoicePtr& voice) {
  auto manager = voiceManager();
  if (!voice || !manager)
    return;
  auto reachability = VXInternetReachabilityModule::sharedModule();
  // A missing reachability module does not stop the download.
  if (reachability && !reachability->isInternetReachable()) {
    VXAlertHelper::showNetworkUnavailableAlertWithDelegate({});
    // Nothing can start now: no row stays busy and nothing waits for a download that never ends.
    voicesToDownload.clear();
    downloadIsRunning = false;
    downloadVoiceCellIndexPath.reset();
    if (auto table = tableView())
      table->reloadData();
    return;
  }
  auto url = manager->downloadURLForVoice(*voice);
  if (!url) {
    platform::logWarning("Voice pack of " + voice->systemName() +
                         " not available: " + url.error().localizedDescription());
    // Without a secure voice server nothing can come: the user is told, not left waiting.
    showVoiceAlert(VXSettingsLocalized("Voice not available"),
                   VXSettingsFormat(
                       VXSettingsLocalized("The voice pack of %@ cannot be downloaded: no secure "
                                           "server for voice packs is set up. Start the app with a "
                                           "server address (--server) to download voices. Your "
                                           "current voice stays selected."),
                       {voice->name()}));
    // True during the reset keeps the row from being cleared there. setDownloadIsRunning(false)
    // then moves it to the next waiting voice or clears it.
    downloadIsRunning = true;
    resetDownloaderAndCell();
    setDownloadIsRunning(false);
    return;
  }
  downloadIsRunning = true;
  // unzipVoice later passes the same kDownloadFileName, so both must keep naming the same file.
  const std::string target = (std::filesystem::path(voice->path()) / kDownloadFileName).string();
  auto downloader = std::make_shared<LargeFileDownloader>(*url, target);
  relay_ = std::make_shared<Relay>(sharedAs<VoiceLanguageScreen>(), ++downloadNumber_);
  downloader->setDelegate(relay_);
  // downloadingVoice reads this id back to find the voice when the transfer ends.
  downloader->setContext(platform::Value(static_cast<std::int64_t>(voice->voiceId())));
  // Set before the start: the relay drops reports while there is no current downloader.
  currentFileDownloader = downloader;
  // The closure holds its own reference, so the downloader outlives a reset on the main queue
  // while startDownloading runs.
  platform::DispatchQueue::global()->async([downloader] { downloader->startDownloading(); });
}

void VoiceLanguageScreen::downloadingWillStart() {
  downloadIsRunning = true;
  if (auto cell = downloadCell())
    cell->showProgressView();
}

void VoiceLanguageScreen::downloadProgressFor(float progress) {
  if (auto cell = downloadCell())
    cell->updateProgressViewWithProgress(progress);
}

void VoiceLanguageScreen::downloadingDidEnd() {
  auto voice = downloadingVoice();
  if (!voice) {
    resetDownloaderAndCell();
    setDownloadIsRunning(false);
    return;
  }
  // The downloader and the running flag stay set during unpacking, so the row keeps its ring and
  // taps on other voices to download are queued.
  unzipVoice(voice);
}

void VoiceLanguageScreen::downloadingFailed(const platform::Error& error) {
  platform::logInfo("Voice pack download failed: " + error.localizedDescription());
  // The voice is looked up before the reset, because its id is in the downloader's context.
  if (auto voice = downloadingVoice())
    showVoiceAlert(VXSettingsLocalized("Download failed"),
                   VXSettingsFormat(VXSettingsLocalized("The voice pack of %@ could not be "
                                                        "downloaded. Please check your internet "
                                                        "connection and try again."),
                                    {voice->name()}));
  resetDownloaderAndCell();
  setDownloadIsRunning(false);
}

void VoiceLanguageScreen::unzipVoice(const VoicePtr& voice) {
  auto manager = voiceManager();
  if (!manager || !voice)
    return;
  unzipping_ = true;
  // The thread owns the manager and the voice but not the screen. If the screen goes away,
  // unpacking still goes on and its result is dropped; the lock is taken on the main queue, so the
  // thread never holds the screen's last reference.
  std::weak_ptr<VoiceLanguageScreen> weak = sharedAs<VoiceLanguageScreen>();
  std::thread([manager, voice, weak] {
    const bool ok = manager->unzipVoice(*voice, kDownloadFileName);
    platform::DispatchQueue::main()->async([weak, voice, ok] {
      if (auto self = weak.lock())
        self->unzipFinished(voice, ok);
    });
  }).detach();
}

void VoiceLanguageScreen::unzipFinished(const VoicePtr& voice, bool ok) {
  unzipping_ = false;
  if (!ok) {
    if (auto cell = downloadCell())
      cell->updateProgressViewToFailed();
    showPackFailedAlert(voice);
  }
  // The download is over before the table reloads, so no other row takes its ring.
  resetDownloaderAndCell();
  // Assigned directly so that the queue does not move yet: selectVoice first reloads the table,
  // and the next download then starts from the new row order.
  downloadIsRunning = false;
  downloadVoiceCellIndexPath.reset();
  if (ok)
    selectVoice(voice);  // the voice moves to the installed section
  setDownloadIsRunning(false);
}

void VoiceLanguageScreen::showPackFailedAlert(const VoicePtr& voice) {
  showVoiceAlert(
      VXSettingsLocalized("Voice not installed"),
      VXSettingsFormat(VXSettingsLocalized("The voice pack of %@ is damaged or unsafe and was not "
                                           "installed. Your current voice stays selected."),
                       {voice->name()}));
}

void VoiceLanguageScreen::showVoiceAlert(const std::string& title, const std::string& message) {
  platform::ui::AlertView::create(title, message, {}, VXSettingsLocalized("Okay"))->show();
}

// Searches the current list by id and gives null when the downloader is gone or the voice is no
// longer downloadable, so it must run before resetDownloaderAndCell.
VoicePtr VoiceLanguageScreen::downloadingVoice() const {
  auto manager = voiceManager();
  if (!manager || !currentFileDownloader)
    return nullptr;
  const auto id = currentFileDownloader->context().intValue();
  for (const auto& candidate : manager->downloadableVoices())
    if (candidate->voiceId() == id)
      return candidate;
  return nullptr;
}

void VoiceLanguageScreen::resetDownloaderAndCell() {
  currentFileDownloader.reset();
  relay_.reset();
  // The cell is found through the stored row, so the row is cleared after it. While
  // downloadIsRunning is true the row is kept for setDownloadIsRunning.
  if (auto cell = downloadCell())
    cell->setIsDownloading(false);
  if (!downloadIsRunning)
    downloadVoiceCellIndexPath.reset();
}

void VoiceLanguageScreen::downloadCancelled() {
  if (currentFileDownloader)
    currentFileDownloader->cancel();
  // With the downloader gone, its reports already waiting on the main queue are dropped; then the
  // next waiting voice starts.
  resetDownloaderAndCell();
  setDownloadIsRunning(false);
}

// Passing false does more than clear the flag: it takes the next waiting voice and starts it. Code
// that must not move the queue writes downloadIsRunning directly.
void VoiceLanguageScreen::setDownloadIsRunning(bool running) {
  downloadIsRunning = running;
  if (running)
    return;
  auto next = dequeueVoice();
  if (!next) {
    downloadVoiceCellIndexPath.reset();
    return;
  }
  auto manager = voiceManager();
  const auto voices = manager ? manager->downloadableVoices() : std::vector<VoicePtr>{};
  // The queue holds voices, not rows, because rows shift when one is installed: with A, B, C in
  // rows 0 to 2 and B waiting, B is in row 0 once A has moved to the first section.
  const auto it = std::find(voices.begin(), voices.end(), next);
  downloadVoiceCellIndexPath =
      IndexPath::forRow(static_cast<int>(std::distance(voices.begin(), it)), 1);
  downloadVoice(next);
  // downloadVoice can fail at once and clear the row or go on to another voice, so the row and the
  // flag are read again here.
  if (auto cell = downloadCell())
    cell->setIsDownloading(downloadIsRunning);
}

void VoiceLanguageScreen::back() {
  // Popping cancels nothing by itself; the destructor stops the transfer.
  if (auto* navigation = navigationController())
    navigation->popViewControllerAnimated(true);
}
