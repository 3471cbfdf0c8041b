#pragma once

#include <functional>

#include "src/database/migration/vx_migration.h"

// The app's own data migrations (settings and files between app versions):
//   1 removes the story-run catalogue copy older versions downloaded;
//   2 turns the heart-rate sensor setting on where the old sensor switch was on.
class VXMigrationHandler : public VXMigrationBaseHandler {
 public:
  // Moves the old launch counter ("NumberOfAppLaunches" in the user defaults) into the settings
  // and removes the old key; nothing without it. Called at launch before the launch is counted.
  static void migrateNumberOfAppLaunchesSetting();

  // Removes the downloaded story-run catalogue; the story module supplies it at start-up.
  // Without it migration 1 fails (and is tried again at the next launch).
  static void setStoryRunCatalogueRemover(std::function<void()> remover);
  // What start-up installs until the story module exists: deletes the catalogue copy older
  // versions downloaded, Documents/"storyrun_metadata.json"; a missing file is fine.
  static void removeDownloadedStoryRunCatalogue();

  int latestMigrationVersion() const override { return 2; }
  void createMigrations() override;
};
