#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/geometry.h"
#include "src/screens/history/cells/vx_history_cells.h"

// The period filter of the history list (Week, Month, Year, All): it rises from the bottom edge
// when the calendar button asks for it and goes down again once a period is chosen.
class VXHistoryFilterBar {
 public:
  static constexpr double kHeight = 44;
  // The bar's bottom edge against the screen's: above it when shown, on it when hidden.
  static constexpr double kShownBottom = -44;
  static constexpr double kHiddenBottom = 0;

  explicit VXHistoryFilterBar(double width);
  VXHistoryFilterBar(const VXHistoryFilterBar&) = delete;
  VXHistoryFilterBar& operator=(const VXHistoryFilterBar&) = delete;

  // The app's colours, the titles in the user's language, and the stored period selected.
  void style(std::int64_t filterType, std::weak_ptr<VXHistorySegmentViewDelegate> delegate);
  void localize();
  // Slides the bar in or out as root lays itself out again.
  void show(bool show, const std::shared_ptr<platform::ui::View>& root);
  void toggle(const std::shared_ptr<platform::ui::View>& root) { show(view_->isHidden(), root); }
  // Where the bar sits in a screen of these bounds.
  platform::graphics::Rect frameIn(const platform::graphics::Rect& bounds) const;

  const std::shared_ptr<VXHistorySegmentView>& view() const { return view_; }
  double bottomConstant() const { return bottom_; }

 private:
  std::shared_ptr<VXHistorySegmentView> view_;
  double bottom_ = kHiddenBottom;
};
