#pragma once

#include <memory>
#include <string>

#include "platform/ui/lists/table_view.h"
#include "platform/ui/lists/table_view_cell.h"
#include "src/uikit/controllers/vx_view_controller.h"

inline constexpr const char* kVXTableViewHeaderFooterViewReuseIdentifier =
    "kVXTableViewHeaderFooterViewReuseIdentifier";

// The section header view of styled tables.
class VXTableViewHeaderFooterView : public platform::ui::TableViewHeaderFooterView {
 public:
  using TableViewHeaderFooterView::TableViewHeaderFooterView;
  std::string className() const override { return "VXTableViewHeaderFooterView"; }
};

// Base of the app's own screens: opaque bar, light status bar, the first
// appearance reported to the rule engine, a web-analytics screen view on every
// appearance, and a table styled from the style sheet.
class VXKestravonBaseViewController : public VXViewController {
 public:
  using VXViewController::VXViewController;
  std::string className() const override { return "VXKestravonBaseViewController"; }

  bool hasAlreadyAppeared() const { return hasAlreadyAppeared_; }
  void setHasAlreadyAppeared(bool a) { hasAlreadyAppeared_ = a; }
  virtual std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
  virtual void setTableView(const std::shared_ptr<platform::ui::TableView>& t) { tableView_ = t; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  // The root controller hands a section's top screen its object before showing it.
  virtual void prepareForAppearanceWithObject(const std::shared_ptr<platform::Object>& object) {}
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override {
    return platform::ui::StatusBarStyle::LightContent;
  }
  void styleTableView();
  virtual std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(
      platform::ui::TableView& table,
      long section);

 private:
  bool hasAlreadyAppeared_ = false;
  std::weak_ptr<platform::ui::TableView> tableView_;
};
