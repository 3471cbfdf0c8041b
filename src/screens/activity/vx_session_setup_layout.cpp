/*
 * Builds the session setup page's view tree and ties it together with layout constraints. From the
 * top come the hairline, the table, the toggle row and the info label, with four toggle columns
 * nested in the row and one button in each. The views join the tree first, and the constraints are
 * then activated in a single call. Four of those constraints are returned beside the views, so
 * their constants can be changed later without rebuilding the page.
 */
#include "src/screens/activity/vx_session_setup_layout.h"

#include <vector>

#include "platform/ui/screen.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Rect;
using namespace platform::ui;

namespace {

constexpr double kSetupToggleRowHeight = 70;

}  // namespace

VXSessionSetupLayout VXSessionSetupLayout::build() {
  const Rect screen = Screen::mainScreen().bounds();
  auto root = std::make_shared<View>(Rect(0, 0, screen.size.width, screen.size.height));
  View& r = *root;
  // Adds the view to the given parent, or to the root when none is passed. Autoresizing
  // translation is switched off because the constraints it generates would compete with the ones
  // below.
  auto place = [&r](auto view, View* parent = nullptr) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    (parent ? *parent : r).addSubview(view);
    return view;
  };
  auto table = place(std::make_shared<TableView>());
  auto hairline = place(std::make_shared<VXHairlineView>());
  auto toggles = place(std::make_shared<View>());
  auto label = place(std::make_shared<Label>());
  label->setTextAlignment(TextAlignment::Center);
  std::vector<std::shared_ptr<View>> columns;
  std::array<std::shared_ptr<Button>, VXSessionSetupToggles::kCount> buttons;
  for (int tag = 0; tag < 4; ++tag) {
    columns.push_back(place(std::make_shared<View>(), toggles.get()));
    auto button = place(Button::buttonWithType(ButtonType::Custom), columns.back().get());
    button->setTag(tag);
    // Image-only: a screen reader says the feature it switches.
    button->setAccessibilityLabel(activityLocalized(VXSessionSetupToggles::featureName(tag)));
    buttons[tag] = button;
  }
  using A = LayoutAttribute;
  auto tableHeight = vxFixed(table.get(), A::Height, 250);
  auto tableToToggles = vxPin(toggles.get(), A::Top, table.get(), A::Bottom, 12);
  // A starting width: four columns of 80 plus the margin of 12 take 332.
  // VXSessionSetupToggles::toggleColumnWidth computes one from the view's real width.
  auto column = vxFixed(columns[0].get(), A::Width, 80);
  // One constant sizes all four toggles: the other three copy this button's width, and each height
  // follows its own width.
  auto side = vxFixed(buttons[VXSessionSetupToggles::kLiveTracking].get(), A::Width,
                      VXSessionSetupToggles::kSide);
  std::vector<LayoutConstraintPtr> constraints = {
      vxPin(hairline.get(), A::Top, &r, A::Top, 20),
      vxPin(hairline.get(), A::Leading, &r, A::Leading),
      vxPin(hairline.get(), A::Trailing, &r, A::Trailing),
      vxFixed(hairline.get(), A::Height, 1),
      vxPin(table.get(), A::Top, hairline.get(), A::Bottom),
      vxPin(table.get(), A::Leading, &r, A::Leading),
      vxPin(table.get(), A::Trailing, &r, A::Trailing),
      tableHeight,
      tableToToggles,
      vxPin(toggles.get(), A::Leading, &r, A::Leading),
      vxPin(toggles.get(), A::Trailing, &r, A::Trailing),
      vxFixed(toggles.get(), A::Height, kSetupToggleRowHeight),
      vxPin(label.get(), A::Top, toggles.get(), A::Bottom, 8),
      vxPin(label.get(), A::CenterX, &r, A::CenterX),
      side,
      column,
  };
  // Columns from the left: countdown, live tracking, voice coach, auto pause (cut off by the
  // row when only three fit); each toggle a square centred in its column.
  toggles->setClipsToBounds(true);
  for (int tag = 0; tag < 4; ++tag) {
    auto* c = columns[tag].get();
    auto* b = buttons[tag].get();
    constraints.push_back(tag == 0 ? vxPin(c, A::Leading, toggles.get(), A::Leading, 12)
                                   : vxPin(c, A::Leading, columns[tag - 1].get(), A::Trailing));
    // Copying the first column's width lets one constant move them all. At 117 in a row 375 wide,
    // the fourth column starts at 12 + 3 * 117 = 363, so its centred button of 50 starts at 396.5,
    // outside the clipped row.
    if (tag != 0)
      constraints.push_back(vxPin(c, A::Width, columns[0].get(), A::Width));
    constraints.push_back(vxPin(c, A::Top, toggles.get(), A::Top));
    constraints.push_back(vxPin(c, A::Bottom, toggles.get(), A::Bottom));
    constraints.push_back(vxPin(b, A::CenterX, c, A::CenterX));
    constraints.push_back(vxPin(b, A::CenterY, c, A::CenterY));
    constraints.push_back(vxPin(b, A::Height, b, A::Width));
    if (tag != VXSessionSetupToggles::kLiveTracking)
      constraints.push_back(
          vxPin(b, A::Width, buttons[VXSessionSetupToggles::kLiveTracking].get(), A::Width));
  }
  LayoutConstraint::activateConstraints(constraints);
  // Filled by position, so the order must match the struct's fields. The last four share a type,
  // and swapping them would still compile.
  return {root,    table,       hairline,       toggles, label,
          buttons, tableHeight, tableToToggles, column,  side};
}
