/*
 * Sets out a two-section table screen that pictures a CASIO watch and explains its buttons,
 * together with the two cell classes for its rows. The controller is both data source and
 * delegate, so the table asks it for counts, heights, headers and cells. The picture and the
 * descriptions have separate reuse identifiers. Cells refer to their subviews weakly and keep
 * their display values themselves, while the controller shares ownership of the row models.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view_cell.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// The CASIO watch's schematic picture.
class VXSettingsCasioCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "VXSettingsCasioCell";
  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXSettingsCasioCell"; }
  // Held weakly, so the cell does not keep the view alive; lock it and test the result before use.
  std::weak_ptr<platform::ui::ImageView> schematicImageView;
  void awakeFromNib() override;
  void layoutSubviews() override;
  // The image is shared and const: several cells can show one picture, and none can alter it
  // through this pointer.
  void setImage(std::shared_ptr<const platform::graphics::Image> image);
};

// One of the watch's buttons: its number in a filled circle and what it does.
class VXSettingsCasioDescriptionCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "VXSettingsCasioDescriptionCell";
  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXSettingsCasioDescriptionCell"; }

  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::View> circleView;
  std::weak_ptr<platform::ui::Label> circleLabel;
  // Width and height are separate constraints, so both need the same constant for the view to stay
  // as wide as it is high.
  std::weak_ptr<platform::ui::LayoutConstraint> circleViewWidthContraint;
  std::weak_ptr<platform::ui::LayoutConstraint> circleViewHeightContraint;

  // The getters answer from the stored values and not from the labels, so they work even when a
  // weak view pointer has expired. A returned string reference lasts only as long as the cell.
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::string& circleText() const { return circleText_; }
  void setCircleText(std::string text);
  platform::graphics::Color circleTextColor() const { return circleTextColor_; }
  void setCircleTextColor(platform::graphics::Color color);
  platform::graphics::Color circleColor() const { return circleColor_; }
  void setCircleColor(platform::graphics::Color color);
  double circleSize() const { return circleSize_; }
  void setCircleSize(double size);

  void awakeFromNib() override;
  void styleCell();
  void layoutSubviews() override;

 private:
  std::string title_;
  std::string circleText_;
  // Until other colours are set, the text is white on a black circle, both opaque.
  platform::graphics::Color circleTextColor_ = platform::graphics::Color::white(1, 1);
  platform::graphics::Color circleColor_ = platform::graphics::Color::white(0, 1);
  double circleSize_ = 0;
};

// How the CASIO STB-1000 works with the app: its four buttons and a note on connecting.
class VXSettingsCasioViewController : public VXKestravonBaseViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsCasioViewController";
  // Identifiers are matched as plain text, so registering and dequeuing must both use this
  // constant, with its spelling as it stands.
  static constexpr const char* kCellIdentifier = "kSettingsCasioCellIdentfier";
  static constexpr const char* kDescriptionCellIdentifier =
      "kSettingsCasioDescriptionCellIdentfier";
  static constexpr double kSchematicRowHeight = 184;
  std::string className() const override { return "VXSettingsCasioViewController"; }
  static void registerCellNibs();

  std::shared_ptr<VXSettingsCell> firstButtonCell;
  std::shared_ptr<VXSettingsCell> secondButtonCell;
  std::shared_ptr<VXSettingsCell> thirdButtonCell;
  std::shared_ptr<VXSettingsCell> fourthButtonCell;
  std::vector<std::shared_ptr<VXSettingsCell>> descriptionCells;
  std::string descriptionString;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void setupTableFooter();

  // The count is fixed, so the per-section methods below have to answer for sections 0 and 1.
  int numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView& t,
                                                                      int section) override {
    // The class name is needed: an unqualified call would come back to this override and recurse
    // without end.
    return VXKestravonBaseViewController::tableViewViewForHeaderInSection(t, section);
  }
  bool tableViewShouldHighlightRowAtIndexPath(platform::ui::TableView&,
                                              const platform::ui::IndexPath&) override {
    return false;
  }

 private:
  void initializeUI();
  void styleUI();
  // No real width is negative, so -1 cannot be mistaken for a width already handled.
  double footerWidth_ = -1;
};
