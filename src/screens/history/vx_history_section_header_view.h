#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls/label.h"
#include "platform/ui/view.h"

class VXHistoryStatisticsView;
class VXHairlineView;

// The header over the history list: the current section's sums and, under them, its title and
// activity count, over a blur and above a hairline.
class VXHistorySectionHeaderView : public platform::ui::View {
 public:
  static constexpr double kSumsHeight = 131;

  explicit VXHistorySectionHeaderView(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXHistorySectionHeaderView"; }
  void layoutSubviews() override;
  void applyStyle();

  void setTitles(const std::string& date, const std::string& count);
  // Fades the titles out, runs update (which sets them) and fades them in again.
  void crossFadeTitles(std::function<void()> update);
  // The title's left middle in view's coordinates: the list follows the section under it.
  platform::graphics::Point titlePointInView(const platform::ui::View* view) const;

  const std::shared_ptr<VXHistoryStatisticsView>& statisticsView() const { return statistics_; }
  const std::shared_ptr<platform::ui::Label>& dateLabel() const { return dateLabel_; }
  const std::shared_ptr<platform::ui::Label>& countLabel() const { return countLabel_; }

 private:
  std::shared_ptr<platform::ui::View> blurWrapper_;
  std::shared_ptr<VXHistoryStatisticsView> statistics_;
  std::shared_ptr<platform::ui::Label> dateLabel_;
  std::shared_ptr<platform::ui::Label> countLabel_;
  std::shared_ptr<VXHairlineView> hairline_;
};
