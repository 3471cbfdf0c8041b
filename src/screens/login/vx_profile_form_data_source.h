#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/ui/lists/table_view.h"

class VXLoginUserDataTableViewCell;
class VXProfileFormErrorBubbles;
class VXProfileFormModel;
class VXProfileFormPhoto;
class VXProfileFormPickers;

// The profile form's table: a cell per item of the model's rows, filled from the model's user,
// with its error marks, the photo and the open wheel; the rows' heights and the sections'
// headers. What the user types in a cell goes into the model, checked as it is finished; a tap
// on the photo goes to the photo's choice.
class VXProfileFormDataSource : public platform::Object, public platform::ui::TableViewDataSource {
 public:
  VXProfileFormDataSource(std::shared_ptr<VXProfileFormModel> model,
                          std::shared_ptr<VXProfileFormErrorBubbles> bubbles,
                          std::shared_ptr<VXProfileFormPickers> pickers,
                          std::shared_ptr<VXProfileFormPhoto> photo,
                          std::weak_ptr<platform::ui::View> screen);

  // Registers the cells and becomes the table's data source.
  void attach(const std::shared_ptr<platform::ui::TableView>& table);
  void setCustomInfoView(std::shared_ptr<platform::ui::View> view) {
    customInfoView_ = std::move(view);
  }
  const std::shared_ptr<platform::ui::View>& customInfoView() const { return customInfoView_; }

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  double heightForRowAtIndexPath(const platform::ui::IndexPath& path) const;
  double heightForHeaderInSection(int section) const;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(int section) const;
  // The name row's photo can be changed.
  std::function<bool()> offersPhoto;
  // Return on the item's field, which passed its check: the next field takes over.
  std::function<void(int item)> returnedFromField;

 private:
  // Marks the field's cell when the field is flagged; its bubble shows unless one does already.
  void showErrorButton(VXLoginUserDataTableViewCell& cell, int item, bool forced);
  void clearError(int item);
  void namesChanged(const std::string& first,
                    const std::string& last,
                    bool returnFirst,
                    bool returnLast);
  void fieldChanged(int item, const std::string& text, bool finished, bool returned);
  std::shared_ptr<platform::ui::TableViewCell> cellWithCustomView(
      platform::ui::TableView& table,
      const std::shared_ptr<platform::ui::View>& custom);
  std::shared_ptr<platform::ui::TableViewCell> dataCell(platform::ui::TableView& table, int item);

  std::shared_ptr<VXProfileFormModel> model_;
  std::shared_ptr<VXProfileFormErrorBubbles> bubbles_;
  std::shared_ptr<VXProfileFormPickers> pickers_;
  std::shared_ptr<VXProfileFormPhoto> photo_;
  std::weak_ptr<platform::ui::View> screen_;
  std::weak_ptr<platform::ui::TableView> table_;
  std::shared_ptr<platform::ui::View> customInfoView_;
};
