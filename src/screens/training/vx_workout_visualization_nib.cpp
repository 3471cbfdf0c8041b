/*
 * Builds the live workout page's view tree in code, with its progress bars, labels, interval strip
 * and pace scale, and returns it as nib contents. Views are created and nested first, then
 * constrained, and the constraints are activated together once the tree is complete. Constraints
 * that the page can adjust later are kept in variables of their own and handed out beside the
 * views. The controller receives them twice over: directly through its members, if the owner has
 * the expected class, and by name in the outlet list.
 */
#include "src/screens/training/vx_workout_visualization_nib.h"

#include <memory>
#include <vector>

#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "src/screens/training/vx_workout_visualization_view_controller.h"

using platform::graphics::Rect;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutConstraintPtr;
using platform::ui::LayoutRelation;
using platform::ui::View;

namespace {

// Expresses a = b * multiplier + constant, so the sign depends on which view comes first. A
// trailing edge pinned with -16 ends 16 points inside the other view's trailing edge.
LayoutConstraintPtr pin(const std::shared_ptr<View>& a,
                        LayoutAttribute attributeA,
                        const std::shared_ptr<View>& b,
                        LayoutAttribute attributeB,
                        double constant = 0,
                        double multiplier = 1) {
  return LayoutConstraint::constraintWithItem(a.get(), attributeA, LayoutRelation::Equal, b.get(),
                                              attributeB, multiplier, constant);
}
// With no second view and NotAnAttribute, the constant itself is the size, and changing it later
// resizes the view.
LayoutConstraintPtr fixed(const std::shared_ptr<View>& a, LayoutAttribute attribute, double v) {
  return LayoutConstraint::constraintWithItem(a.get(), attribute, LayoutRelation::Equal, nullptr,
                                              LayoutAttribute::NotAnAttribute, 1, v);
}
// Turning off the mask translation keeps the view's frame from becoming extra constraints that
// would conflict with those set below. The view joins its parent at once, so the order of calls is
// also the stacking order: later siblings are drawn on top.
std::shared_ptr<View> constrainedView(const std::shared_ptr<View>& parent) {
  auto v = std::make_shared<View>();
  v->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent->addSubview(v);
  return v;
}
std::shared_ptr<platform::ui::Label> constrainedLabel(const std::shared_ptr<View>& parent) {
  auto label = std::make_shared<platform::ui::Label>();
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  label->setTextAlignment(platform::ui::TextAlignment::Center);
  parent->addSubview(label);
  return label;
}

}  // namespace

platform::ui::NibContents VXWorkoutVisualizationNib(
    const std::shared_ptr<platform::Object>& owner) {
  // A starting size for a root that has no size constraint here; the pins below follow whatever
  // size it is given later.
  auto root = std::make_shared<View>(Rect(0, 0, 375, 320));
  root->setClipsToBounds(true);
  // Unlike the other views, this one follows the root through its autoresizing mask and so has no
  // constraints. It is added first, which puts it behind everything else, and starts fully
  // transparent.
  auto additional = std::make_shared<View>(root->bounds());
  additional->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleHeight);
  additional->setAlpha(0);
  root->addSubview(additional);
  auto firstBar = constrainedView(root);
  auto secondContainer = constrainedView(root);
  // Clipping matters because the container starts with height 0: whatever lies in it stays hidden
  // until its height constraint grows.
  secondContainer->setClipsToBounds(true);
  auto secondBar = constrainedView(secondContainer);
  auto goal = constrainedLabel(root);
  auto upper = constrainedLabel(root);
  // The upper line shrinks its font to stay on one line, while the lower one may wrap onto a
  // second.
  upper->setAdjustsFontSizeToFitWidth(true);
  auto lower = constrainedLabel(root);
  lower->setNumberOfLines(2);
  auto intervalContainer = constrainedView(root);
  auto intervalDark = constrainedView(intervalContainer);
  auto paceContainer = constrainedView(root);
  std::vector<std::shared_ptr<View>> zones;
  for (int i = 0; i < 5; ++i)
    zones.push_back(constrainedView(paceContainer));
  // Created after the zones so that the dark strip, and the marker after it, are drawn over them.
  auto paceDark = constrainedView(paceContainer);
  auto marker = constrainedView(paceContainer);

  using A = LayoutAttribute;
  // Both bars start empty, the first with width 0 and the second with width 0 inside a container
  // of height 0; progress is shown by raising these constants.
  auto firstWidth = fixed(firstBar, A::Width, 0);
  auto secondHeight = fixed(secondContainer, A::Height, 0);
  auto secondWidth = fixed(secondBar, A::Width, 0);
  // The root is the first item here, so -33 moves the label down: in a root 320 high the centre is
  // at 160 and the label's centre at 193. A constant closer to zero moves it up.
  auto lowerCenter = pin(root, A::CenterY, lower, A::CenterY, -33);
  // The lower label is held by its centre, so a larger constant here pushes the upper label
  // upwards instead of moving the lower one.
  auto labelsSpace = pin(lower, A::Top, upper, A::Bottom, 0);
  // Measured from the root's leading edge, which is also where the pace container starts, so the
  // constant is the marker's offset along the scale.
  auto markerLeading = pin(marker, A::Leading, root, A::Leading, 0);
  auto markerWidth = fixed(marker, A::Width, 8);
  auto firstTop = pin(firstBar, A::Top, root, A::Top);
  auto goalTop = pin(goal, A::Top, root, A::Top, kVXWorkoutVisualizationGoalLabelTop);
  // The interval and pace containers share one band: in a root 320 high both run from 256 to 292,
  // the interval one inset by 16 on either side and the pace one across the full width. The marker
  // reaches 6 points beyond the band at top and bottom, from 250 to 298, which makes it 48 high.
  std::vector<LayoutConstraintPtr> all = {
      pin(firstBar, A::Leading, root, A::Leading),
      firstTop,
      fixed(firstBar, A::Height, 10),
      firstWidth,
      pin(secondContainer, A::Leading, root, A::Leading),
      pin(secondContainer, A::Trailing, root, A::Trailing),
      pin(secondContainer, A::Bottom, root, A::Bottom),
      secondHeight,
      pin(secondBar, A::Leading, secondContainer, A::Leading),
      pin(secondBar, A::Top, secondContainer, A::Top),
      pin(secondBar, A::Bottom, secondContainer, A::Bottom),
      secondWidth,
      goalTop,
      pin(goal, A::Leading, root, A::Leading, 16),
      pin(goal, A::Trailing, root, A::Trailing, -16),
      pin(upper, A::Leading, root, A::Leading, 16),
      pin(upper, A::Trailing, root, A::Trailing, -16),
      pin(lower, A::Leading, root, A::Leading, 16),
      pin(lower, A::Trailing, root, A::Trailing, -16),
      lowerCenter,
      labelsSpace,
      pin(intervalContainer, A::Leading, root, A::Leading, 16),
      pin(intervalContainer, A::Trailing, root, A::Trailing, -16),
      pin(intervalContainer, A::Bottom, root, A::Bottom, -28),
      fixed(intervalContainer, A::Height, 36),
      pin(intervalDark, A::Leading, intervalContainer, A::Leading),
      pin(intervalDark, A::Trailing, intervalContainer, A::Trailing),
      pin(intervalDark, A::Bottom, intervalContainer, A::Bottom),
      fixed(intervalDark, A::Height, 3),
      pin(paceContainer, A::Leading, root, A::Leading),
      pin(paceContainer, A::Trailing, root, A::Trailing),
      pin(paceContainer, A::Bottom, root, A::Bottom, -28),
      fixed(paceContainer, A::Height, 36),
      pin(paceDark, A::Leading, paceContainer, A::Leading),
      pin(paceDark, A::Trailing, paceContainer, A::Trailing),
      pin(paceDark, A::Bottom, paceContainer, A::Bottom),
      fixed(paceDark, A::Height, 3),
      pin(marker, A::Top, paceContainer, A::Top, -6),
      pin(marker, A::Bottom, paceContainer, A::Bottom, 6),
      markerLeading,
      markerWidth};
  // Five zones of a fifth of the page each, side by side.
  for (size_t i = 0; i < zones.size(); ++i) {
    // The width follows the container through the multiplier: at 375 points a zone is 75 wide, and
    // the middle one covers 150 to 225. Five times 0.2 fills the container, so the last zone needs
    // no trailing pin.
    all.push_back(pin(zones[i], A::Width, paceContainer, A::Width, 0, 0.2));
    all.push_back(pin(zones[i], A::Top, paceContainer, A::Top));
    all.push_back(pin(zones[i], A::Bottom, paceContainer, A::Bottom));
    // The first zone starts at the container's edge and the others at the end of the one before,
    // which makes the vector's order the order on screen.
    all.push_back(i == 0 ? pin(zones[i], A::Leading, paceContainer, A::Leading)
                         : pin(zones[i], A::Leading, zones[i - 1], A::Trailing));
  }
  // Activation waits until the views are in the tree, since both items of a constraint need a
  // common ancestor at that point.
  LayoutConstraint::activateConstraints(all);

  // An owner that is null or of another class skips this block and still gets the complete
  // contents returned below.
  if (auto page = std::dynamic_pointer_cast<VXWorkoutVisualizationViewController>(owner)) {
    page->additionalBackgroundView = additional;
    page->firstProgressBar = firstBar;
    page->firstProgressBarWidthConstraint = firstWidth;
    page->secondProgressContainer = secondContainer;
    page->secondProgressContainerHeightConstraint = secondHeight;
    page->secondProgressBar = secondBar;
    page->secondProgressBarWidthConstraint = secondWidth;
    page->goalLabel = goal;
    page->upperLabel = upper;
    page->lowerLabel = lower;
    page->lowerLabelVerticalCenterConstraint = lowerCenter;
    page->labelsVerticalSpaceConstraint = labelsSpace;
    page->intervalVisualizationContainer = intervalContainer;
    page->intervalDarkView = intervalDark;
    page->paceIndicatorContainerView = paceContainer;
    // The zone indices run from the leading edge: 0 and 4 are the red ends, 1 and 3 the yellow
    // ones, and 2 the green middle.
    page->paceLeftRedBackgroundView = zones[0];
    page->paceLeftYellowBackgroundView = zones[1];
    page->paceGreenBackgroundView = zones[2];
    page->paceRightYellowBackgroundView = zones[3];
    page->paceRightRedBackgroundView = zones[4];
    page->paceIndicatorView = marker;
    page->paceIndicatorViewLeadingSpaceConstraint = markerLeading;
    page->paceIndicatorWidthConstraint = markerWidth;
    page->paceDarkView = paceDark;
    page->firstProgressBarTopConstraint = firstTop;
    page->goalLabelTopConstraint = goalTop;
  }
  platform::ui::NibContents contents;
  contents.view = root;
  // Holds the same objects as the assignments above, under the names of the page's members, so an
  // added or renamed outlet has to be changed in both places.
  contents.outlets = {{"additionalBackgroundView", additional},
                      {"firstProgressBar", firstBar},
                      {"firstProgressBarWidthConstraint", firstWidth},
                      {"secondProgressContainer", secondContainer},
                      {"secondProgressContainerHeightConstraint", secondHeight},
                      {"secondProgressBar", secondBar},
                      {"secondProgressBarWidthConstraint", secondWidth},
                      {"goalLabel", goal},
                      {"upperLabel", upper},
                      {"lowerLabel", lower},
                      {"lowerLabelVerticalCenterConstraint", lowerCenter},
                      {"labelsVerticalSpaceConstraint", labelsSpace},
                      {"intervalVisualizationContainer", intervalContainer},
                      {"intervalDarkView", intervalDark},
                      {"paceIndicatorContainerView", paceContainer},
                      {"paceLeftRedBackgroundView", zones[0]},
                      {"paceLeftYellowBackgroundView", zones[1]},
                      {"paceGreenBackgroundView", zones[2]},
                      {"paceRightYellowBackgroundView", zones[3]},
                      {"paceRightRedBackgroundView", zones[4]},
                      {"paceIndicatorView", marker},
                      {"paceIndicatorViewLeadingSpaceConstraint", markerLeading},
                      {"paceIndicatorWidthConstraint", markerWidth},
                      {"paceDarkView", paceDark}};
  return contents;
}
