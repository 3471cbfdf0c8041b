#pragma once

#include <memory>

#include "src/uikit/alert/vx_alert_view.h"

// The alert that stops a login or a link while the device is offline: the error picture,
// "Network unavailable" and one "Okay". nullptr when the picture cannot be loaded (then the
// caller goes ahead without it).
std::shared_ptr<VXAlertView> VXMakeNetworkUnavailableAlert(
    std::weak_ptr<VXAlertViewDelegate> delegate);

// Whether the reachability module says the internet is out of reach (false without a module).
bool VXIsInternetOffline();
