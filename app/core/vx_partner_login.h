#pragma once

#include <functional>
#include <string>
#include <string_view>

// Partner logins the command line can start, as the partner screens will once they are built:
// "facebook" (the Facebook session with the login's read permissions), "myfitnesspal" (the
// MyFitnessPal handler's connect, which needs a logged-in user) and "docomo" (the carrier's
// OAuth authorization; its account stays in the secret store). All run in the browser.
bool VXIsPartnerLoginName(std::string_view name);

// Starts the login on the main thread of the started app; report gets one line when it ends
// (logged in, or why not).
void VXStartPartnerLogin(const std::string& name, std::function<void(const std::string&)> report);
