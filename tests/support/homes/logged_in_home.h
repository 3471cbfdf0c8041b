#pragma once

#include <filesystem>

namespace kv::test {

// Fills `home` as the app leaves it for a logged-in user who has seen the tour: a stored user
// (Anna, global id 4711) with three 5-km sessions. Leaves the process without an app home.
void seedLoggedInHome(const std::filesystem::path& home);

// The sessions stored in `home` (-1 when the store cannot be read), read as the app reads them.
int storedSessionCount(const std::filesystem::path& home);

}  // namespace kv::test
