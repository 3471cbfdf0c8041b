/*
 * Declares a table screen that is its own data source and delegate: rows come from tableCells, and
 * the notes are served as section footers with measured heights. The footer heights depend on
 * measureLabels having run for the current width. A flipped switch changes its row first, and
 * saveSwitchChanges then copies the rows to the settings.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls/label.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// The two options of live tracking: friends may cheer, and the start is shared. A button under
// the cheering note plays a sample cheer.
class VXSettingsLiveTrackingViewController : public VXKestravonBaseViewController,
                                             public platform::ui::TableViewDataSource,
                                             public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsLiveTrackingViewController";
  std::string className() const override { return "VXSettingsLiveTrackingViewController"; }

  // Where the sample cheer's number comes from (uniform 32-bit numbers); tests inject their own.
  using RandomSource = std::function<std::uint32_t()>;
  // The source is shared by the whole process; passing an empty one brings back the built-in
  // engine.
  static void setRandomSource(RandomSource source);

  // Holds the same objects as cheeringCell and sharingCell, so a row flipped through this list is
  // what saveSwitchChanges reads.
  VXSettingsSections tableCells;
  std::shared_ptr<VXSettingsCell> cheeringCell;
  std::shared_ptr<VXSettingsCell> sharingCell;
  // The labels are created once and put into a new footer view whenever the table asks for one.
  std::shared_ptr<platform::ui::Label> cheeringLabel;
  std::shared_ptr<platform::ui::Label> sharingLabel;
  // Set by measureLabels for the table's width at that time; 0 until then.
  float cheeringLabelRequiredHeight = 0;
  float sharingLabelRequiredHeight = 0;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // Footer heights: the note's height plus 20, at least 44.
  double footerHeightForSection(int section) const;
  void switchValueChanged(const platform::ui::View& control);
  void saveSwitchChanges();
  void playDemoCheering();
  static std::uint32_t randomBetweenMin(std::uint32_t min, std::uint32_t max);
  void back();

  int numberOfSectionsInTableView(platform::ui::TableView&) override {
    return static_cast<int>(tableCells.size());
  }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override {
    return VXSettingsRowCount(tableCells, section);
  }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView& t,
                                                                      int section) override {
    return VXKestravonBaseViewController::tableViewViewForHeaderInSection(t, section);
  }
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForFooterInSection(platform::ui::TableView&,
                                                                      int section) override;

 private:
  void initialize();
  void initializeUI();
  void styleUI();
  void localizeUI();
  void measureLabels();
  // Table width the notes were last measured for. The -1 matches no real width, so the notes count
  // as unmeasured until measureLabels runs.
  double measuredWidth_ = -1;
};
