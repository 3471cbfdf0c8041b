/*
 * Builds the user info that goes with the screen notifications and posts them, and also places one
 * view controller inside another or takes it out again. The three public posting functions differ
 * only in the notification name and meet in one local function, which builds the dictionary and
 * hands it to the default centre. Installing and uninstalling mirror each other: the parent link
 * is made first and undone last, with the view moved in between.
 */
#include "src/uikit/controllers/vx_ui_common_helper.h"

#include "platform/foundation/notification_center.h"

using platform::Value;
using platform::ui::ViewController;

// A name that is not set leaves its key out, so observers have to expect missing keys. With only
// the screen name "Home" given, the result holds two entries, userObject and the screen name. A
// name that is set but empty is still written, because the test asks whether the optional holds a
// value.
Value buildUserInfoNotificationDictionary(const ViewController& controller,
                                          const VXOptionalName& screenName,
                                          const VXOptionalName& localyticsScreenName,
                                          const VXOptionalName& googleAnalyticsScreenName,
                                          const Value& additionalParameters) {
  Value info = Value(platform::Dictionary{});
  info.set("userObject", controller.className());
  if (screenName)
    info.set(kVXViewControllerScreenNameKey, *screenName);
  if (localyticsScreenName)
    info.set(kVXViewControllerLocalyticsScreenNameKey, *localyticsScreenName);
  if (googleAnalyticsScreenName)
    info.set(kVXViewControllerGoogleAnalyticsScreenNameKey, *googleAnalyticsScreenName);
  // The type is tested before the count, so null or another kind of value is left out just as an
  // empty dictionary is.
  if (additionalParameters.isDictionary() && additionalParameters.count() > 0)
    info.set(kVXViewControllerAdditionalTrackingParametersKey, additionalParameters);
  return info;
}

namespace {
void postScreenNotification(const char* name,
                            ViewController& controller,
                            const VXOptionalName& screenName,
                            const VXOptionalName& localyticsScreenName,
                            const VXOptionalName& googleAnalyticsScreenName,
                            const Value& additionalParameters) {
  platform::NotificationCenter::defaultCenter().post(
      name, controller.sharedController(),
      buildUserInfoNotificationDictionary(controller, screenName, localyticsScreenName,
                                          googleAnalyticsScreenName, additionalParameters));
}
}  // namespace

void postViewDidAppearNotificationWithScreenName(ViewController& controller,
                                                 const VXOptionalName& screenName,
                                                 const VXOptionalName& localyticsScreenName,
                                                 const VXOptionalName& googleAnalyticsScreenName,
                                                 const Value& additionalParameters) {
  postScreenNotification(kNotifyVXViewControllerDidAppear, controller, screenName,
                         localyticsScreenName, googleAnalyticsScreenName, additionalParameters);
}

void postViewDidDisappearNotificationWithScreenName(ViewController& controller,
                                                    const VXOptionalName& screenName,
                                                    const VXOptionalName& localyticsScreenName,
                                                    const VXOptionalName& googleAnalyticsScreenName,
                                                    const Value& additionalParameters) {
  postScreenNotification(kNotifyVXViewControllerDidDisappear, controller, screenName,
                         localyticsScreenName, googleAnalyticsScreenName, additionalParameters);
}

void postViewControllerFinishedNotificationWithScreenName(
    ViewController& controller,
    const VXOptionalName& screenName,
    const VXOptionalName& localyticsScreenName,
    const VXOptionalName& googleAnalyticsScreenName,
    const Value& additionalParameters) {
  postScreenNotification(kNotifyVXViewControllerFinished, controller, screenName,
                         localyticsScreenName, googleAnalyticsScreenName, additionalParameters);
}

void installChildViewController(ViewController& parent,
                                const std::shared_ptr<ViewController>& child,
                                const std::shared_ptr<platform::ui::View>& view,
                                platform::graphics::EdgeInsets insets) {
  if (!child || !view)
    return;
  // The child has its parent before its view enters the hierarchy, and hears that the move is over
  // only once the view is in place.
  parent.addChildViewController(child);
  auto childView = child->view();
  childView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                 platform::ui::kAutoresizingFlexibleHeight);
  // The frame is in the container's coordinates, which need not start at zero, hence the added
  // origin. Bounds of 320 by 480 at (0, 0) with insets of 20 at the top and 10 left and right give
  // a frame at (10, 20) of 300 by 460.
  auto b = view->bounds();
  childView->setFrame(platform::graphics::Rect(
      b.origin.x + insets.left, b.origin.y + insets.top, b.size.width - insets.left - insets.right,
      b.size.height - insets.top - insets.bottom));
  view->addSubview(childView);
  child->didMoveToParentViewController(&parent);
}

void uninstallChildViewController(const std::shared_ptr<ViewController>& child) {
  if (!child)
    return;
  child->willMoveToParentViewController(nullptr);
  // A child whose view was not loaded has nothing to take out, so view() is not called for it.
  if (child->isViewLoaded())
    child->view()->removeFromSuperview();
  child->removeFromParentViewController();
}
