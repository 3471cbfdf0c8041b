#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "src/stories/catalogue/vx_story_run_catalogue.h"

// Loads the story catalogue (the refreshed copy in Documents first, else the app's own) and
// refreshes it from the asset host at creation and on return to the foreground, at most every
// 12 hours and one refresh at a time; without a configured host it says so once and asks
// nobody. A refresh updates the loaded stories in place. Main thread.
class VXStoryRunDataImporter : public platform::Object {
 public:
  static constexpr double kRefreshInterval = 43200;
  static constexpr const char* kCataloguePath = "/assets/storyrunning/v3/storyrun_metadata.json";

  static std::shared_ptr<VXStoryRunDataImporter> create(const std::string& jsonFilename);
  std::string className() const override { return "VXStoryRunDataImporter"; }

  const VXStoryRunList& stories() const { return stories_; }
  const std::string& jsonFilename() const { return jsonFilename_; }
  const std::string& fileDownloadPath() const { return fileDownloadPath_; }
  // Clock time of the last successful refresh of this run.
  std::optional<double> lastFileDownloadDate() const { return lastFileDownloadDate_; }
  bool isRefreshing() const { return refreshing_; }

  // The language new stories get: from the user's preferred languages.
  static std::uint64_t defaultStoryRunLanguage();
  // Refreshes when 12 hours passed since the last successful refresh (or none happened).
  void downloadNewJSONIfNecessary();

 private:
  explicit VXStoryRunDataImporter(std::string jsonFilename);
  void importStoriesFromJSON();
  void refreshFinished(bool succeeded);
  void updateStoriesFromDownloadedJSONFile();
  static void updateStoryRun(VXStoryRun& story, const VXStoryRun& from);

  std::string jsonFilename_;
  std::string fileDownloadPath_;
  VXStoryRunList stories_;
  std::optional<double> lastFileDownloadDate_;
  bool refreshing_ = false;
  bool toldNoServer_ = false;
  platform::ObserverToken foregroundToken_;
};
