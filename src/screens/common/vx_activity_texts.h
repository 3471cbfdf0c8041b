#pragma once

#include <string>

// The user-visible text of a key, from the app's string tables.
std::string activityLocalized(const std::string& key, const std::string& comment = "");
// A format key's text with one number filled in ("%d", "%i").
std::string activityLocalizedFormat(const std::string& key,
                                    long long number,
                                    const std::string& comment = "");
