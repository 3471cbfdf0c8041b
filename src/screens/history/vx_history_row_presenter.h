#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/graphics/image.h"

class VXDatabaseSession;
class VXHistoryCellDataModel;
class VXHistoryTableViewCell;
class VXDistanceFormatter;
class VXDurationFormatter;
class VXCaloriesFormatter;
class VXRelativeDateFormatter;
namespace platform {
class DateFormatter;
}

// Fills history rows: the date, duration, distance or calories in the user's units, the sport
// image and the icon strip. What a row reads of its session is kept until the list reloads.
class VXHistoryRowPresenter {
 public:
  VXHistoryRowPresenter();
  ~VXHistoryRowPresenter();

  // Takes the unit setting again (metric or imperial).
  void updateFormatters();
  void configureCell(VXHistoryTableViewCell& cell,
                     const std::shared_ptr<VXDatabaseSession>& session);
  void configureCell(VXHistoryTableViewCell& cell, const VXHistoryCellDataModel& model);
  // A moment as the rows name their day ("Today", a date).
  std::string relativeDateText(const platform::Date& date) const;

  void clearRowModels() { rowModels_.clear(); }
  size_t rowModelCount() const { return rowModels_.size(); }

 private:
  std::shared_ptr<VXHistoryCellDataModel> rowModelFor(
      const std::shared_ptr<VXDatabaseSession>& session);
  std::shared_ptr<const platform::graphics::Image> cachedIcon(const std::string& name);
  std::shared_ptr<const platform::graphics::Image> sportImage(std::int64_t sportType);

  std::map<std::string, std::shared_ptr<VXHistoryCellDataModel>> rowModels_;
  std::map<std::string, std::shared_ptr<const platform::graphics::Image>> images_;
  std::shared_ptr<VXDistanceFormatter> distanceFormatter_;
  std::shared_ptr<VXDurationFormatter> durationFormatter_;
  std::shared_ptr<VXCaloriesFormatter> caloriesFormatter_;
  std::shared_ptr<VXRelativeDateFormatter> sessionDateFormatter_;
  std::shared_ptr<platform::DateFormatter> sessionTimeFormatter_;
};
