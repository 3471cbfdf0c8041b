#pragma once

// Posted when the user's data could not be loaded after a login (the reload that
// VXNUserDataChanged announces when it succeeds); user info {"error": VXNErrorResponse}.
inline constexpr const char* VXNUserDataLoadFailed = "VXNUserDataLoadFailed";
