#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/text.h"
#include "platform/ui/control.h"

namespace platform::ui {

inline constexpr int kSegmentedControlNoSegment = -1;

// A row of segments, one selected; a tap on an enabled segment selects it and sends
// value-changed (a momentary control springs back to no selection).
class SegmentedControl : public Control {
 public:
  SegmentedControl();
  explicit SegmentedControl(const std::vector<std::string>& titles);

  size_t numberOfSegments() const { return segments_.size(); }
  void insertSegmentWithTitle(const std::string& title, size_t index, bool animated = false);
  void insertSegmentWithImage(std::shared_ptr<const Image> image,
                              size_t index,
                              bool animated = false);
  void removeSegmentAtIndex(size_t index, bool animated = false);
  void removeAllSegments();
  void setTitle(const std::string& title, size_t index);
  std::string titleForSegmentAtIndex(size_t index) const;
  void setImage(std::shared_ptr<const Image> image, size_t index);
  std::shared_ptr<const Image> imageForSegmentAtIndex(size_t index) const;
  void setEnabled(bool enabled, size_t index);
  bool isEnabledForSegmentAtIndex(size_t index) const;
  // 0: an equal share of the width.
  void setWidth(double width, size_t index);
  double widthForSegmentAtIndex(size_t index) const;
  using Control::setEnabled;

  int selectedSegmentIndex() const { return selected_; }
  // Programmatic selection sends no event; out of range means none.
  void setSelectedSegmentIndex(int index);
  bool isMomentary() const { return momentary_; }
  void setMomentary(bool m) { momentary_ = m; }
  void setTitleTextAttributes(graphics::TextAttributes a, unsigned state);

  // The segment under a point of the bounds (-1 for none).
  int segmentAtPoint(Point p) const;
  Rect rectForSegment(size_t index) const;

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void endTrackingWithTouch(const Touch* touch, const Event* event) override;
  void drawRect(const Rect& rect) override;
  void tintColorDidChange() override { setNeedsDisplay(); }

 private:
  struct Segment {
    std::string title;
    std::shared_ptr<const Image> image;
    bool enabled = true;
    double width = 0;
  };
  graphics::TextAttributes attributesFor(bool selected) const;
  void changed();
  std::vector<Segment> segments_;
  int selected_ = kSegmentedControlNoSegment;
  bool momentary_ = false;
  std::optional<graphics::TextAttributes> normalAttrs_, selectedAttrs_;
};

// Dots for the pages of a paged view; a tap on either side of the current dot moves
// one page that way and sends value-changed.
class PageControl : public Control {
 public:
  PageControl();
  explicit PageControl(const Rect& frame);
  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int n);
  int currentPage() const { return current_; }
  void setCurrentPage(int page);
  // The page whose dot is drawn as the current one (behind currentPage while it defers).
  int displayedPage() const { return displayed_; }
  bool hidesForSinglePage() const { return hidesForSingle_; }
  void setHidesForSinglePage(bool h);
  std::optional<Color> pageIndicatorTintColor() const { return dotTint_; }
  void setPageIndicatorTintColor(std::optional<Color> c);
  std::optional<Color> currentPageIndicatorTintColor() const { return currentTint_; }
  void setCurrentPageIndicatorTintColor(std::optional<Color> c);
  bool defersCurrentPageDisplay() const { return defers_; }
  void setDefersCurrentPageDisplay(bool d) { defers_ = d; }
  void updateCurrentPageDisplay();
  Size sizeForNumberOfPages(int pages) const;

  Size sizeThatFits(Size) const override { return sizeForNumberOfPages(pages_); }
  Size intrinsicContentSize() const override { return sizeForNumberOfPages(pages_); }
  void endTrackingWithTouch(const Touch* touch, const Event* event) override;
  void drawRect(const Rect& rect) override;

 private:
  void updateHidden();
  int pages_ = 0;
  int current_ = 0;
  int displayed_ = 0;
  bool hidesForSingle_ = false;
  bool defers_ = false;
  std::optional<Color> dotTint_, currentTint_;
};

}  // namespace platform::ui
