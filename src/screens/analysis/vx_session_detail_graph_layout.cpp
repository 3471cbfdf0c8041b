/*
 * Moves the page's value box, chart card and table container by changing constraint constants and
 * then laying the page out, mostly inside an animation. The table's state is kept in drag_, and
 * its height is worked out from that state and a geometry measured at the moment of the call. The
 * parts must be attached before other calls, because the methods read the constraints directly.
 * Callbacks that outlast a call hold the layout weakly, so it has to be owned by a shared pointer.
 */
#include "src/screens/analysis/vx_session_detail_graph_layout.h"

#include "platform/foundation/notification_center.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"
#include "src/framework/helpers/tools.h"
#include "src/uikit/views/vx_layout_helpers.h"

// Constraint constants count as soon as they are set, but the card's height and the chart's
// position come from frames and so date from the last layout pass. With a placeholder of 44 and a
// card top of 127, chartCardTop is 171. Once the page is gone, the default geometry is returned.
VXPaceTableGeometry VXSessionDetailGraphLayout::tableGeometry() const {
  VXPaceTableGeometry geometry;
  auto page = parts_.page.lock();
  if (!page)
    return geometry;
  geometry.viewHeight = page->bounds().height();
  // The chart card's offset as the view sees it: below the tab bar's place.
  geometry.chartCardTop =
      parts_.tabBarPlaceholderHeight->constant() + parts_.chartCardTop->constant();
  geometry.chartCardHeight = parts_.chartCard->frame().height();
  geometry.headerHeight = parts_.tableHeaderHeight->constant();
  geometry.chartFrameY = parts_.chart->frame().minY();
  return geometry;
}

// The height is measured with the card's present top, so after the tops have moved the same state
// has to be set again to get a height that fits.
void VXSessionDetailGraphLayout::setTableState(unsigned state) {
  drag_.setState(state);
  vxSetConstant(parts_.tableContainerHeight, heightForState(state));
}

void VXSessionDetailGraphLayout::setTabBarHeight(double height) {
  vxSetConstant(parts_.tabBarPlaceholderHeight, height);
}

// A constant that already has the wanted value is not written again.
void VXSessionDetailGraphLayout::setTops(double threeValues, double chartCard) {
  if (parts_.threeValuesTop->constant() != threeValues)
    parts_.threeValuesTop->setConstant(threeValues);
  if (parts_.chartCardTop->constant() != chartCard)
    parts_.chartCardTop->setConstant(chartCard);
}

bool VXSessionDetailGraphLayout::shortScreen() {
  return !Tools::isIphone5();
}

void VXSessionDetailGraphLayout::animate(double delay,
                                         std::function<void()> before,
                                         std::function<void(bool)> done) {
  std::weak_ptr<VXSessionDetailGraphLayout> weak = weak_from_this();
  platform::ui::View::animateWithDuration(
      0.3, delay, 0,
      [weak, before = std::move(before)] {
        // The body does nothing once the layout is gone, but `done` is handed to the platform
        // separately and must guard its own captures.
        auto layout = weak.lock();
        if (!layout)
          return;
        if (before)
          before();
        // Laying out inside the animation block is what turns the changed constants into movement;
        // later, the parts would jump.
        if (auto page = layout->parts_.page.lock())
          page->layoutIfNeeded();
      },
      std::move(done));
}

void VXSessionDetailGraphLayout::prepare(bool showOptionsFirst) {
  if (!showOptionsFirst) {
    setTableState(VXPaceTableStateNormal);
    return;
  }
  setTableState(VXPaceTableStateOptions);
  // The shift of 80 puts the value box at 10 - 80 = -70 and the chart card at 127 - 80 = 47.
  if (shortScreen())
    setTops(kThreeValuesTop - kShortScreenShift, kChartCardTop - kShortScreenShift);
}

void VXSessionDetailGraphLayout::appear(bool grow,
                                        std::function<void()> shown,
                                        std::function<void()> done) {
  if (grow) {
    // Settles pending layout first, so the animation starts from the prepared position and moves
    // only what changes next.
    if (auto page = parts_.page.lock())
      page->layoutIfNeeded();
    setTableState(VXPaceTableStateNormal);
    std::weak_ptr<VXSessionDetailGraphLayout> weak = weak_from_this();
    animate(0.5, {}, [weak, shown, done](bool) {
      auto layout = weak.lock();
      if (!layout)
        return;
      // A short screen needs a second animation to lower the raised parts. The tops are reset
      // first because the table's height is measured from the card's top.
      if (shortScreen()) {
        layout->resetTops();
        layout->setTableState(VXPaceTableStateNormal);
        layout->animate(0, shown, {});
      } else if (shown) {
        shown();
      }
      if (done)
        done();
    });
    return;
  }
  if (shortScreen() && drag_.state() != VXPaceTableStateNormal) {
    resetTops();
    drag_.setState(VXPaceTableStateNormal);
  }
  // Measures the normal height afresh, also when the state was normal all along. A tall screen in
  // another state keeps its height.
  if (drag_.state() == VXPaceTableStateNormal)
    setTableState(VXPaceTableStateNormal);
  animate(0, std::move(shown), [done](bool) {
    if (done)
      done();
  });
}

void VXSessionDetailGraphLayout::drag(platform::ui::PanGestureRecognizer& recognizer,
                                      platform::ui::View& in,
                                      std::function<void(unsigned state)> moved) {
  using State = platform::ui::GestureRecognizerState;
  switch (recognizer.state()) {
    case State::Began:
      // The translation counts from where the finger went down, so the height at that moment is
      // kept as the base for the whole drag.
      drag_.begin(tableHeight());
      break;
    case State::Changed:
      // Set without animation and laid out at once, so the container stays under the finger.
      parts_.tableContainerHeight->setConstant(
          drag_.heightDuring(recognizer.translationInView(&in).y));
      if (auto page = parts_.page.lock())
        page->layoutIfNeeded();
      break;
    case State::Ended: {
      // The height the finger left is read before setTableState overwrites it, since the choice of
      // state depends on it.
      const auto move = drag_.end(tableGeometry(), tableHeight());
      const unsigned old = move.from;
      const unsigned state = move.to;
      setTableState(state);
      if (const char* name = move.notification())
        platform::NotificationCenter::defaultCenter().post(name);
      std::weak_ptr<VXSessionDetailGraphLayout> weak = weak_from_this();
      animate(0, {}, [weak, old, state, moved = std::move(moved)](bool) {
        auto layout = weak.lock();
        // A drag that falls back to its starting state still snaps into place, but calls nobody
        // and leaves the tops alone.
        if (!layout || state == old)
          return;
        if (moved)
          moved(state);
        if (shortScreen()) {
          // Leaving the split choice lowers the box and card to their usual tops; entering it
          // raises both by 80. Moves between other states leave them where they are.
          if (old == VXPaceTableStateOptions) {
            layout->resetTops();
            layout->setTableState(state);
          } else if (state == VXPaceTableStateOptions) {
            layout->setTops(layout->parts_.threeValuesTop->constant() - kShortScreenShift,
                            layout->parts_.chartCardTop->constant() - kShortScreenShift);
          }
          layout->animate(0, {}, {});
        }
      });
      break;
    }
    default:
      break;
  }
}

void VXSessionDetailGraphLayout::close(std::function<void(bool)> done) {
  // Taken before anything is reset, as the comparison below needs the old values.
  const double height = tableHeight();
  const double boxTop = parts_.threeValuesTop->constant();
  const double cardTop = parts_.chartCardTop->constant();
  if (shortScreen())
    resetTops();
  setTableState(VXPaceTableStateNormal);
  // Already at its normal place, nothing moves: the freshly loaded rows must not fly in.
  if (height == tableHeight() && boxTop == parts_.threeValuesTop->constant() &&
      cardTop == parts_.chartCardTop->constant()) {
    if (done)
      done(true);
    return;
  }
  animate(0, {}, std::move(done));
}

void VXSessionDetailGraphLayout::keepTableHeight() {
  const double height = heightForState(drag_.state());
  // Stops here when the height already fits. As this follows a layout pass and may start another,
  // the check keeps the two from repeating endlessly.
  if (tableHeight() == height)
    return;
  parts_.tableContainerHeight->setConstant(height);
  if (auto page = parts_.page.lock())
    page->layoutIfNeeded();
}
