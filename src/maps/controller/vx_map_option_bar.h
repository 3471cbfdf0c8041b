#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace platform::ui {
class Button;
class GestureRecognizer;
class View;
}  // namespace platform::ui
class VXBlurView;
class VXMapOptionBar;
class VXMapOptionsModel;

// The lists the option bar opens above itself.
enum VXMapOptionList : int {
  kVXMapOptionListNone = 0,
  kVXMapOptionListMapTypes = 1,
  kVXMapOptionListColoredTraces = 2,
};

class VXMapOptionBarDelegate {
 public:
  virtual ~VXMapOptionBarDelegate() = default;
  // A bar button that opens no list: distance markers, zoom state or centre trace.
  virtual void optionBarButtonTapped(VXMapOptionBar& bar, platform::ui::Button& button) = 0;
  // A row of the open list, by the type it offers.
  virtual void optionBarRowTapped(VXMapOptionBar& bar, int list, int type) = 0;
  // The bar changed its place or size: lay out the host, animated or at once.
  virtual void optionBarNeedsLayout(bool animated,
                                    double duration,
                                    std::function<void(bool)> completion) = 0;
};

// The option bar at the foot of the full-screen map and the list of map types or colored traces
// that opens above it. Owns its views, their place and which list is open; the choices go to its
// delegate. A tap on the map closes the list.
class VXMapOptionBar : public std::enable_shared_from_this<VXMapOptionBar> {
 public:
  static constexpr double kRowHeight = 44;
  static constexpr double kBarHeight = 50;
  static constexpr double kAnimationDuration = 0.3;
  static constexpr size_t kRowCount = 6;

  explicit VXMapOptionBar(std::shared_ptr<const VXMapOptionsModel> options);

  // Adds the list, then the bar, to the host view.
  void addViews(platform::ui::View& host);
  // Ties the buttons to their actions and the map tap to closing the list; both start hidden.
  void setUp(std::weak_ptr<VXMapOptionBarDelegate> delegate,
             std::shared_ptr<platform::ui::View> map);
  void layout(double width, double height);

  // Both shown and closed, ready to slide in.
  void prepare();
  void show(bool animated);
  void hide(bool animated);
  // Opens a list; an open one closes first and the new one follows.
  void showList(bool animated, int list);
  void hideList(bool animated);
  void toggleList(int list);
  void selectRow(int type);
  // The dark scheme over a colored trace, the light one otherwise.
  void colorize(bool dark);
  void showColoredTraceType(int type);

  const std::shared_ptr<platform::ui::View>& barView() const { return barView_; }
  const std::shared_ptr<platform::ui::View>& listView() const { return listView_; }
  const std::array<std::shared_ptr<platform::ui::Button>, 4>& buttons() const { return buttons_; }
  std::vector<std::shared_ptr<platform::ui::Button>> rows() const;
  const std::shared_ptr<VXBlurView>& barBlur() const { return barBlur_; }
  const std::shared_ptr<VXBlurView>& listBlur() const { return listBlur_; }
  bool shown() const { return shown_; }
  bool listShown() const { return listShown_; }
  int activeList() const { return activeList_; }
  double barBottom() const { return barBottom_; }
  double listHeight() const { return listHeight_; }
  bool tapRecognizerAttached() const;

 private:
  platform::ui::Button* buttonWithTag(int tag) const;
  void setUpButton(platform::ui::Button& button, int tag);
  void fillList(int list);
  void unselectListButtons();
  void relayout(bool animated, std::function<void(bool)> completion = {});

  std::shared_ptr<const VXMapOptionsModel> options_;
  std::weak_ptr<VXMapOptionBarDelegate> delegate_;
  std::weak_ptr<platform::ui::View> map_;
  std::shared_ptr<platform::ui::View> barView_;
  std::shared_ptr<VXBlurView> barBlur_;
  std::array<std::shared_ptr<platform::ui::Button>, 4> buttons_;
  std::shared_ptr<platform::ui::View> listView_;
  std::shared_ptr<VXBlurView> listBlur_;
  std::shared_ptr<platform::ui::GestureRecognizer> tapRecognizer_;
  bool shown_ = true;
  bool listShown_ = true;
  int activeList_ = kVXMapOptionListNone;
  double buttonWidth_ = 0;
  double barBottom_ = 0;
  double listHeight_ = 0;
};
