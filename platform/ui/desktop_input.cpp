#include "platform/ui/desktop_input.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/controls/alert_view.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/responder.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace platform::ui::desktop {
namespace {

bool shownInWindow(const View& view) {
  for (const View* v = &view; v; v = v->superview())
    if (v->isHidden() || v->alpha() <= 0.01 || !v->isUserInteractionEnabled())
      return false;
  return view.window() != nullptr;
}

// One axis of a scroll view's offset moved by delta within its content; false when it cannot move.
bool desktopScrollAxis(double current,
                       double delta,
                       double contentLength,
                       double viewLength,
                       double insetBefore,
                       double insetAfter,
                       double& target) {
  const double lowest = -insetBefore;
  const double highest = std::max(lowest, contentLength + insetAfter - viewLength);
  target = std::clamp(current + delta, lowest, highest);
  return std::fabs(target - current) > 1e-9;
}

void collectTextInputs(View& view, std::vector<View*>& out) {
  if (view.isHidden() || !view.isUserInteractionEnabled())
    return;
  if (view.isTextInput() && view.canBecomeFirstResponder())
    out.push_back(&view);
  for (const auto& sub : view.subviews())
    collectTextInputs(*sub, out);
}

NavigationController* innermostPoppable(ViewController* controller) {
  if (!controller || !controller->isViewLoaded())
    return nullptr;
  if (auto* nav = dynamic_cast<NavigationController*>(controller)) {
    if (auto* deeper = innermostPoppable(nav->topViewController().get()))
      return deeper;
    return nav->viewControllers().size() > 1 && !nav->isTransitioning() ? nav : nullptr;
  }
  const auto& children = controller->childViewControllers();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const auto& child = *it;
    if (!child->isViewLoaded() || !shownInWindow(*child->view()))
      continue;
    if (auto* deeper = innermostPoppable(child.get()))
      return deeper;
  }
  return nullptr;
}

}  // namespace

bool scrollAt(Window& window, Point point, double dx, double dy) {
  View* view = window.hitTest(point, nullptr);
  for (; view; view = view->superview()) {
    auto* scroll = dynamic_cast<ScrollView*>(view);
    if (!scroll || !scroll->isScrollEnabled())
      continue;
    const Point offset = scroll->contentOffset();
    const EdgeInsets inset = scroll->contentInset();
    const Size content = scroll->contentSize();
    const Size size = scroll->bounds().size;
    Point target = offset;
    const bool movesX = dx != 0 && desktopScrollAxis(offset.x, dx, content.width, size.width,
                                                     inset.left, inset.right, target.x);
    const bool movesY = dy != 0 && desktopScrollAxis(offset.y, dy, content.height, size.height,
                                                     inset.top, inset.bottom, target.y);
    if (!movesX && !movesY)
      continue;
    scroll->setContentOffset(target);
    return true;
  }
  return false;
}

bool focusNextTextInput(Window& window) {
  std::vector<View*> inputs;
  collectTextInputs(window, inputs);
  if (inputs.empty())
    return false;
  // Reading order: top to bottom, then left to right, as the fields stand on the screen.
  std::stable_sort(inputs.begin(), inputs.end(), [](const View* a, const View* b) {
    const Point pa = a->convertPointToView(Point{0, 0}, nullptr);
    const Point pb = b->convertPointToView(Point{0, 0}, nullptr);
    if (std::round(pa.y) != std::round(pb.y))
      return pa.y < pb.y;
    return pa.x < pb.x;
  });
  auto* current = dynamic_cast<View*>(Responder::currentFirstResponder());
  auto it = std::find(inputs.begin(), inputs.end(), current);
  View* next =
      it == inputs.end() || std::next(it) == inputs.end() ? inputs.front() : *std::next(it);
  if (next == current)
    return false;
  return next->becomeFirstResponder();
}

bool goBack(Window& window) {
  auto dialogs = Dialog::visibleDialogs();
  if (!dialogs.empty()) {
    auto& top = dialogs.back();
    if (top->cancelButtonIndex() < 0)
      return false;
    top->dismissWithClickedButtonIndex(top->cancelButtonIndex(), true);
    return true;
  }
  auto root = window.rootViewController();
  if (!root)
    return false;
  auto top = root;
  while (top->presentedViewController())
    top = top->presentedViewController();
  if (auto* nav = innermostPoppable(top.get())) {
    nav->popViewControllerAnimated(true);
    return true;
  }
  if (top != root && !top->isBeingPresented() && !top->isBeingDismissed()) {
    top->dismissViewControllerAnimated(true);
    return true;
  }
  return false;
}

}  // namespace platform::ui::desktop
