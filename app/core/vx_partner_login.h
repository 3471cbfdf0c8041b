#pragma once

#include <functional>
#include <string>
#include <string_view>

// Partner logins the command line can start, as the partner screens will once they are built:
// "facebook" (the Facebook login of the "Sign in with Facebook" button, with the app's options),
// "myfitnesspal" (the MyFitnessPal handler's connect, for a logged-in user) and "docomo" (the
// carrier's OAuth authorization; its account stays in the secret store). All run in the browser.
bool VXIsPartnerLoginName(std::string_view name);

enum class VXPartnerLoginEnd {
  kLoggedIn,
  kFailed,       // the partner or the browser said no
  kCannotStart,  // nothing was asked: a login to Kestravon or a configuration is missing
};

// Starts the login on the main thread of the started app; report gets how it ended and one line
// that says so (logged in, or why not).
void VXStartPartnerLogin(const std::string& name,
                         std::function<void(VXPartnerLoginEnd, const std::string&)> report);
