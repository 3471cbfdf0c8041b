/*
 * Builds the two settings storyboards, lets other code extend them, and performs their segues.
 * Registration takes the built-in scenes and segues, runs the stored contributions over them and
 * hands the result to the shared registry. A contribution may come before or after that, since a
 * board already registered is extended at once. Segues are looked up by identifier when asked for,
 * and a failed lookup is logged and reported as false.
 */
#include "src/screens/settings/vx_settings_storyboards.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/foundation/log.h"
#include "src/screens/settings/vx_settings_about_view_controller.h"
#include "src/screens/settings/vx_settings_support_view_controller.h"
#include "src/screens/settings/vx_settings_auto_pause_view_controller.h"
#include "src/screens/settings/vx_settings_debug_view_controller.h"
#include "src/screens/settings/vx_settings_kestravon_view_controller.h"
#include "src/screens/settings/vx_settings_like_kestravon_view_controller.h"
#include "src/screens/settings/vx_settings_main_view_controller.h"
#include "src/screens/settings/vx_settings_social_sharing_view_controller.h"
#include "src/screens/settings/vx_settings_units_selection_view_controller.h"
#include "src/uikit/cells/vx_label_cells.h"

using platform::ui::StoryboardDescription;

namespace {

using Contribution = std::function<void(StoryboardDescription&)>;

// A local static is built on first use, so code that contributes during the static initialization
// of another file finds the map ready.
std::map<std::string, std::vector<Contribution>>& contributions() {
  static std::map<std::string, std::vector<Contribution>> all;
  return all;
}

// Each run of the stored factory makes a new screen. The type needs a kSceneName and a default
// constructor.
template <typename Screen>
void addScene(StoryboardDescription& board) {
  board.scenes[Screen::kSceneName] = [] { return std::make_shared<Screen>(); };
}

// Both ends of a segue are scene names, so a new topic screen needs an addScene call as well as
// its segue from the main list.
StoryboardDescription settingsStoryboard() {
  StoryboardDescription board;
  board.initialScene = VXSettingsMainViewController::kSceneName;
  addScene<VXSettingsMainViewController>(board);
  addScene<VXSettingsUnitsSelectionViewController>(board);
  addScene<VXSettingsAutoPauseViewController>(board);
  addScene<VXSettingsDebugViewController>(board);
  addScene<VXSettingsSocialSharingViewController>(board);
  const char* main = VXSettingsMainViewController::kSceneName;
  board.segues.push_back(
      {"OpenUnitsSelectionSettings", main, VXSettingsUnitsSelectionViewController::kSceneName});
  board.segues.push_back(
      {"OpenAutoPauseSettings", main, VXSettingsAutoPauseViewController::kSceneName});
  board.segues.push_back({"OpenDebugSettings", main, VXSettingsDebugViewController::kSceneName});
  board.segues.push_back(
      {"OpenSocialSharingSettings", main, VXSettingsSocialSharingViewController::kSceneName});
  return board;
}

StoryboardDescription kestravonStoryboard() {
  StoryboardDescription board;
  board.initialScene = VXSettingsKestravonViewController::kSceneName;
  addScene<VXSettingsKestravonViewController>(board);
  addScene<VXSettingsLikeKestravonViewController>(board);
  addScene<VXSettingsAboutViewController>(board);
  addScene<VXSettingsSupportViewController>(board);
  const char* product = VXSettingsKestravonViewController::kSceneName;
  board.segues.push_back(
      {"OpenLikeKestravon", product, VXSettingsLikeKestravonViewController::kSceneName});
  board.segues.push_back({"OpenSupport", product, VXSettingsSupportViewController::kSceneName});
  board.segues.push_back({"OpenAbout", product, VXSettingsAboutViewController::kSceneName});
  board.segues.push_back({"OpenSupportFromAbout", VXSettingsAboutViewController::kSceneName,
                          VXSettingsSupportViewController::kSceneName});
  return board;
}

// Contributions run in the order they were added, on top of the built-in content, so one of them
// can replace a scene by reusing its name. A name without contributions gets an empty list and its
// board is registered unchanged.
void registerWithContributions(const std::string& name, StoryboardDescription board) {
  for (const auto& add : contributions()[name])
    add(board);
  platform::ui::NibRegistry::shared().registerStoryboard(name, std::move(board));
}

}  // namespace

void VXRegisterSettingsScreens() {
  VXLabelCell::registerNibs();
  VXSettingsDebugViewController::registerCellNib();
  auto& registry = platform::ui::NibRegistry::shared();
  // The check keeps a repeated call from building and registering the same board again.
  if (!registry.hasStoryboard(kVXSettingsStoryboardName))
    registerWithContributions(kVXSettingsStoryboardName, settingsStoryboard());
  if (!registry.hasStoryboard(kVXSettingsKestravonStoryboardName))
    registerWithContributions(kVXSettingsKestravonStoryboardName, kestravonStoryboard());
}

void VXAddSettingsStoryboardContent(const std::string& storyboard, Contribution contribution) {
  if (!contribution)
    return;
  // Stored even when the board is already registered, so a later registration under this name
  // includes it too.
  contributions()[storyboard].push_back(contribution);
  auto& registry = platform::ui::NibRegistry::shared();
  if (auto board = registry.storyboard(storyboard)) {
    contribution(*board);
    registry.registerStoryboard(storyboard, std::move(*board));
  }
}

bool VXPerformSettingsSegue(platform::ui::ViewController& source,
                            const std::string& storyboard,
                            const std::string& identifier,
                            const std::shared_ptr<platform::Object>& sender) {
  // A source without a storyboard, or with one of another name, falls back to the registered board
  // of the given name.
  auto board = source.storyboard();
  if (!board || board->name() != storyboard)
    board = platform::ui::Storyboard::storyboardWithName(storyboard);
  auto self = source.sharedController();
  auto segue = board && self ? board->segue(identifier, self) : nullptr;
  if (!segue) {
    platform::logInfo("The settings screen of \"" + identifier + "\" is not available");
    return false;
  }
  // Has to come before perform: it is the source's chance to set up the destination before it
  // opens.
  source.prepareForSegue(*segue, sender);
  segue->perform();
  return true;
}
