#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class PageViewController;

enum class PageViewControllerTransitionStyle { PageCurl = 0, Scroll = 1 };
enum class PageViewControllerNavigationOrientation { Horizontal = 0, Vertical = 1 };
enum class PageViewControllerNavigationDirection { Forward = 0, Reverse = 1 };

class PageViewControllerDataSource {
 public:
  virtual ~PageViewControllerDataSource() = default;
  // nullptr: no page there.
  virtual std::shared_ptr<ViewController> pageViewControllerViewControllerBeforeViewController(
      PageViewController&,
      ViewController& current) = 0;
  virtual std::shared_ptr<ViewController> pageViewControllerViewControllerAfterViewController(
      PageViewController&,
      ViewController& current) = 0;
};

class PageViewControllerDelegate {
 public:
  virtual ~PageViewControllerDelegate() = default;
  virtual void pageViewControllerWillTransitionToViewControllers(
      PageViewController&,
      const std::vector<std::shared_ptr<ViewController>>& pending) {}
  // After a page turn by the user (not after setViewControllers).
  virtual void pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
      PageViewController&,
      bool finished,
      const std::vector<std::shared_ptr<ViewController>>& previous,
      bool completed) {}
};

// Pages side by side that the user turns by dragging (scroll style): the data
// source names the neighbours, the page shown is a child controller.
class PageViewController : public ViewController {
 public:
  PageViewController(
      PageViewControllerTransitionStyle style = PageViewControllerTransitionStyle::Scroll,
      PageViewControllerNavigationOrientation orientation =
          PageViewControllerNavigationOrientation::Horizontal);

  PageViewControllerTransitionStyle transitionStyle() const { return style_; }
  PageViewControllerNavigationOrientation navigationOrientation() const { return orientation_; }
  std::shared_ptr<PageViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<PageViewControllerDataSource> d) { dataSource_ = std::move(d); }
  std::shared_ptr<PageViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PageViewControllerDelegate> d) { delegate_ = std::move(d); }

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return pages_; }
  // Shows the page; animated, it slides in from the direction's side over
  // 0.3 s and completion gets finished once it arrived.
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                          PageViewControllerNavigationDirection direction,
                          bool animated,
                          std::function<void(bool finished)> completion = {});
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return recognizers_;
  }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // A finished drag by `distance` points along the orientation (negative: towards
  // the next page) with a velocity in points per second; the pan calls it.
  void finishDrag(double distance, double velocity);

 private:
  void show(std::shared_ptr<ViewController> page,
            PageViewControllerNavigationDirection direction,
            bool animated,
            std::function<void(bool)> done);
  void handlePan(GestureRecognizer& r);

  PageViewControllerTransitionStyle style_;
  PageViewControllerNavigationOrientation orientation_;
  std::weak_ptr<PageViewControllerDataSource> dataSource_;
  std::weak_ptr<PageViewControllerDelegate> delegate_;
  std::vector<std::shared_ptr<ViewController>> pages_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  bool turning_ = false;
};

}  // namespace platform::ui
