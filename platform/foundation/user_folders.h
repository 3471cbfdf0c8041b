#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// One of the desktop's user folders, as xdg-user-dirs names it ("MUSIC", "DOCUMENTS"): the
// value of XDG_<NAME>_DIR in $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else
// ~/<fallback>. A folder set to the home itself (how the user turns one off) counts as unset.
std::filesystem::path xdgUserFolder(std::string_view name, std::string_view fallback);

}  // namespace platform
