#pragma once

#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "platform/ui/view_controller.h"

// Posted, with no object and the screen name as user object, by a screen that is not a
// VXViewController when it appears.
inline constexpr const char* kNotifyViewControllerDidAppear = "kNotifiyViewControllerDidAppear";
// The three screen notifications; each carries a freshly built user info.
inline constexpr const char* kNotifyVXViewControllerDidAppear = "kNotifiyVXViewControllerDidAppear";
inline constexpr const char* kNotifyVXViewControllerDidDisappear =
    "kNotifyVXViewControllerDidDisappear";
inline constexpr const char* kNotifyVXViewControllerFinished = "kNotifyVXViewControllerFinished";
inline constexpr const char* kVXViewControllerScreenNameKey = "kVXViewControllerScreenNameKey";
inline constexpr const char* kVXViewControllerLocalyticsScreenNameKey =
    "kVXViewControllerLocalyticsScreenNameKey";
inline constexpr const char* kVXViewControllerGoogleAnalyticsScreenNameKey =
    "kVXViewControllerGoogleAnalyticsScreenNameKey";
inline constexpr const char* kVXViewControllerAdditionalTrackingParametersKey =
    "kVXViewControllerAdditionalTrackingParametersKey";

using VXOptionalName = std::optional<std::string>;

// "userObject" (the controller's class name), the names that are set, and the
// parameters when they hold at least one entry.
platform::Value buildUserInfoNotificationDictionary(const platform::ui::ViewController& controller,
                                                    const VXOptionalName& screenName,
                                                    const VXOptionalName& localyticsScreenName,
                                                    const VXOptionalName& googleAnalyticsScreenName,
                                                    const platform::Value& additionalParameters);

// Posted on the default centre with the controller as object.
void postViewDidAppearNotificationWithScreenName(platform::ui::ViewController& controller,
                                                 const VXOptionalName& screenName,
                                                 const VXOptionalName& localyticsScreenName,
                                                 const VXOptionalName& googleAnalyticsScreenName,
                                                 const platform::Value& additionalParameters);
void postViewDidDisappearNotificationWithScreenName(
    platform::ui::ViewController& controller,
    const VXOptionalName& screenName,
    const VXOptionalName& localyticsScreenName,
    const VXOptionalName& googleAnalyticsScreenName,
    const platform::Value& additionalParameters);
void postViewControllerFinishedNotificationWithScreenName(
    platform::ui::ViewController& controller,
    const VXOptionalName& screenName,
    const VXOptionalName& localyticsScreenName,
    const VXOptionalName& googleAnalyticsScreenName,
    const platform::Value& additionalParameters);

// Adds the child, places its view in the container's bounds shrunk by the insets
// (resizing with it) and tells it it moved; nothing without a child or a view.
void installChildViewController(platform::ui::ViewController& parent,
                                const std::shared_ptr<platform::ui::ViewController>& child,
                                const std::shared_ptr<platform::ui::View>& view,
                                platform::graphics::EdgeInsets insets = {});
void uninstallChildViewController(const std::shared_ptr<platform::ui::ViewController>& child);
