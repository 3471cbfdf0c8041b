#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

class PickerView;
class PickerWheel;
class TapGestureRecognizer;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;
  virtual int numberOfComponentsInPickerView(PickerView& picker) = 0;
  virtual int pickerViewNumberOfRowsInComponent(PickerView& picker, int component) = 0;
};

// Optional methods: a width or height of 0 and empty results mean "not implemented"
// (the picker then shares the width equally and uses 32-point rows).
class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;
  virtual double pickerViewWidthForComponent(PickerView&, int component) { return 0; }
  virtual double pickerViewRowHeightForComponent(PickerView&, int component) { return 0; }
  virtual std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int component) {
    return std::nullopt;
  }
  // A view for the row; `reusing` is a view of a row that scrolled away, or nullptr.
  virtual std::shared_ptr<View> pickerViewViewForRow(PickerView&,
                                                     int row,
                                                     int component,
                                                     std::shared_ptr<View> reusing) {
    return nullptr;
  }
  virtual void pickerViewDidSelectRow(PickerView&, int row, int component) {}
};

// Wheels of rows, one selected per component, the selection in the middle band.
// Each wheel scrolls on its own: a drag turns it, a flick glides on the run loop
// clock, and it comes to rest with a row in the band, which the delegate is told
// of once (when it differs from the row selected before). A tap on a row above or
// below the band turns that wheel to it, and each notch of the mouse wheel turns the
// wheel under the pointer (or the nearest one) by a row; both are told as a drag is.
// A picker inside a scrolling list keeps those drags, taps and notches from the list.
// Rows within the visible height have views (from the delegate, or labels with the
// titles), dimmed away from the band; views of rows that leave are offered for reuse.
class PickerView : public View {
 public:
  PickerView();
  explicit PickerView(const Rect& frame);
  ~PickerView() override;

  void setDataSource(std::weak_ptr<PickerViewDataSource> d);
  std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDelegate(std::weak_ptr<PickerViewDelegate> d);
  std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
  bool showsSelectionIndicator() const { return showsIndicator_; }
  void setShowsSelectionIndicator(bool s) { showsIndicator_ = s; }

  int numberOfComponents() const;
  int numberOfRowsInComponent(int component) const;
  Size rowSizeForComponent(int component) const;
  // Asks the data source and delegate again; selections are clamped to the new counts.
  void reloadAllComponents();
  void reloadComponent(int component);
  // Programmatic selection (clamped to the rows); the delegate is not told.
  void selectRow(int row, int component, bool animated);
  // -1 when the component has no rows.
  int selectedRowInComponent(int component) const;
  // The view shown for a row, or nullptr when the row is not visible.
  std::shared_ptr<View> viewForRow(int row, int component) const;
  // Where component's wheel lies in the picker's bounds.
  Rect rectForComponent(int component) const;

  // What a user's turn of a wheel does: selects and tells the delegate.
  void userSelectRow(int row, int component);
  // True while a user drags the component's wheel or it glides to rest.
  bool isWheelTurning(int component) const;

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void layoutSubviews() override;
  void drawRect(const Rect& rect) override;
  bool scrollWheel(Point location, double dx, double dy) override;

 private:
  friend class PickerWheel;
  struct Column {
    int rows = 0;
    int selected = 0;
    double width = 0;
    double rowHeight = 32;
    std::shared_ptr<PickerWheel> wheel;
    bool offsetStale = true;  // the wheel must be turned to `selected` at layout
    std::vector<std::pair<int, std::shared_ptr<View>>> visible;  // row, view
    std::vector<std::shared_ptr<View>> reusable;
  };
  void loadColumn(int component);
  void placeWheel(int component);
  void placeRows(int component);
  double offsetForRow(int component, int row) const;
  int rowAtOffset(int component, double offset) const;
  void wheelDidSettle(int component);
  void tapped(Point location);
  // The component whose wheel lies under (or nearest to) a point of the bounds; -1 for none.
  int componentNearest(Point location) const;
  std::shared_ptr<View> makeRowView(int row, int component, std::shared_ptr<View> reusing);

  std::weak_ptr<PickerViewDataSource> dataSource_;
  std::weak_ptr<PickerViewDelegate> delegate_;
  std::vector<Column> columns_;
  bool showsIndicator_ = false;
  bool loaded_ = false;
  std::shared_ptr<TapGestureRecognizer> tap_;
  double wheelRemainder_ = 0;  // mouse wheel points short of a whole notch
};

using PickerViewPtr = std::shared_ptr<PickerView>;

}  // namespace platform::ui
