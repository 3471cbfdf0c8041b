#pragma once

// Names the login screens post; each value is its name.

inline constexpr const char* kNotifyMainLoginViewControllerDidAppear =
    "kNotifyMainLoginViewControllerDidAppear";
