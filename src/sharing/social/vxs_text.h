#pragma once

#include <string>
#include <vector>

// Fills each "%@" of a looked-up text, in order; extra placeholders stay empty.
std::string vxsFillPlaceholders(const std::string& format, const std::vector<std::string>& values);
// A key of the table "social" of the bundle "socialResources"; the key itself when missing.
std::string vxsSocialLocalized(const std::string& key);
// A key of the app's default table.
std::string vxsLocalized(const std::string& key, const std::string& comment = {});
