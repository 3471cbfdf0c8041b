#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class VXDatabaseSession;

namespace kv::test {

// What the built app needs besides the home to talk to the server double: the secret that signs
// its requests, and no desktop keyring, so it reads the user's token from the home's file.
std::vector<std::string> signedInAppEnvironment();

// Changes the stored sessions of `home` in the app's store; `change` gets each one.
void changeStoredSessions(const std::filesystem::path& home,
                          const std::function<void(VXDatabaseSession&)>& change);

// seedLoggedInHome as an e-mail login leaves it: the user holds a server token (in the home's
// secrets file), so uploads go out without a login first. With `synced`, the seeded sessions are
// finished ones the server already has (server ids from 9000 on, half an hour each).
void seedSignedInHome(const std::filesystem::path& home, bool synced);

}  // namespace kv::test
