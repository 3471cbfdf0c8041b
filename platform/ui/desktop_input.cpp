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
  const Window* window = view.window();
  // A panel slid off the screen is not shown.
  return window && view.convertRectToView(view.bounds(), nullptr).intersects(window->bounds());
}

// Whether `front` is drawn over `back`: after it among the subviews where their superview
// chains part.
bool drawnOver(const View& front, const View& back) {
  std::vector<const View*> a, b;
  for (const View* v = &front; v; v = v->superview())
    a.insert(a.begin(), v);
  for (const View* v = &back; v; v = v->superview())
    b.insert(b.begin(), v);
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i])
    ++i;
  if (i == 0 || i >= a.size() || i >= b.size())
    return i < a.size() && i >= b.size();  // inside the other: in front of it
  for (const auto& sibling : a[i - 1]->subviews()) {
    if (sibling.get() == a[i])
      return false;
    if (sibling.get() == b[i])
      return true;
  }
  return false;
}

void collectTextInputs(View& view, std::vector<View*>& out) {
  if (view.isHidden() || !view.isUserInteractionEnabled())
    return;
  if (view.isTextInput() && view.canBecomeFirstResponder())
    out.push_back(&view);
  for (const auto& sub : view.subviews())
    collectTextInputs(*sub, out);
}

// The controllers on screen from `controller` inwards: a navigation controller's top screen,
// else the child shown in front (a menu slid over the screen before the screen).
void collectShownChain(ViewController* controller, std::vector<ViewController*>& chain) {
  if (!controller || !controller->isViewLoaded())
    return;
  chain.push_back(controller);
  if (auto* nav = dynamic_cast<NavigationController*>(controller))
    return collectShownChain(nav->topViewController().get(), chain);
  ViewController* front = nullptr;
  for (const auto& child : controller->childViewControllers()) {
    if (!child->isViewLoaded() || !shownInWindow(*child->view()))
      continue;
    if (!front || drawnOver(*child->view(), *front->view()))
      front = child.get();
  }
  collectShownChain(front, chain);
}

}  // namespace

bool scrollAt(Window& window, Point point, double dx, double dy) {
  // The view under the pointer and then its superviews: a picker turns, a list scrolls.
  for (View* view = window.hitTest(point, nullptr); view; view = view->superview()) {
    auto keep = view->sharedView();
    if (view->scrollWheel(view->convertPointFromView(point, nullptr), dx, dy))
      return true;
  }
  return false;
}

bool focusNextTextInput(Window& window) {
  // A screen whose next field cannot take the focus yet (a row that enables its field once
  // selected) moves on itself.
  for (Responder* r = Responder::currentFirstResponder(); r; r = r->nextResponder()) {
    auto keep = r->sharedAs<Responder>();
    if (r->focusNextField())
      return true;
  }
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
  // A view laid over the screens in the window (a first-use prompt), the front one first: it
  // covers what a screen's Escape would act on.
  const auto laid = std::vector<std::shared_ptr<View>>(window.subviews());
  for (auto it = laid.rbegin(); it != laid.rend(); ++it) {
    if (!*it || (root && root->isViewLoaded() && it->get() == root->view().get()))
      break;
    if (!(*it)->isHidden() && (*it)->alpha() > 0.01 && (*it)->accessibilityPerformEscape())
      return true;
  }
  if (!root)
    return false;
  auto top = root;
  while (top->presentedViewController())
    top = top->presentedViewController();
  if (top->isBeingPresented() || top->isBeingDismissed())
    return false;
  // The innermost screen first: it may go back a step of its own, a navigation controller pops,
  // and a screen that offers no way back keeps Escape from going further.
  std::vector<ViewController*> chain;
  collectShownChain(top.get(), chain);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto keep = (*it)->sharedAs<ViewController>();
    if ((*it)->accessibilityPerformEscape())
      return true;
  }
  if (top != root) {
    top->dismissViewControllerAnimated(true);
    return true;
  }
  return false;
}

}  // namespace platform::ui::desktop
