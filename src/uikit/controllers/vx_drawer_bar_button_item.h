#pragma once

#include <functional>
#include <memory>

#include "platform/ui/bar_items.h"

// The bar item that opens the drawer, as every drawer section's bar shows it: the drawer
// icon at the bars' icon size, white when `tinted`, else in the icon's own colours.
std::shared_ptr<platform::ui::BarButtonItem> VXMakeDrawerBarButtonItem(
    bool tinted,
    std::function<void()> tapped);
