#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/ui/lists/table_view.h"

class VXSessionSetupTableViewCell;
class VXSessionStartParameters;

// What one row of the session setup says: the choice or its prompt, a value on the right,
// the glyph in its circle and whether a challenge is still loading into it.
struct VXSessionSetupRowContent {
  std::string title{};
  bool placeholder = false;
  std::optional<std::string> value{};
  std::string glyph{};
  bool loading = false;
};

// The five rows of the session setup (sport, workout, music, route, heart rate), filled
// from the settings and the next session's start parameters. The row being changed is drawn
// collapsed until the page grows it back.
class VXSessionSetupRowsDataSource : public platform::Object,
                                     public platform::ui::TableViewDataSource {
 public:
  enum Row { kSportType = 0, kWorkout = 1, kMusic = 2, kRoute = 3, kHeartRate = 4 };
  static constexpr int kRowCount = 5;
  static constexpr std::int64_t kNoSection = kRowCount;

  std::string className() const override { return "VXSessionSetupRowsDataSource"; }

  // The next session's start parameters, while the start handler runs.
  static std::shared_ptr<VXSessionStartParameters> startParameters();
  static VXSessionSetupRowContent contentForRow(int row);

  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int) override { return kRowCount; }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& p) override;

  std::int64_t selectedSection() const { return selectedSection_; }
  void setSelectedSection(std::int64_t row) { selectedSection_ = row; }
  // Whether the collapsed row showed only its prompt, so it grows back as light.
  bool isSelectedCellDefault() const { return isSelectedCellDefault_; }

 private:
  void fillRow(VXSessionSetupTableViewCell& cell, int row);

  std::int64_t selectedSection_ = kNoSection;
  bool isSelectedCellDefault_ = false;
};
