#pragma once

#include <string>
#include <vector>

// The user-visible text of a key, from the app's string tables.
std::string historyLocalized(const std::string& key, const std::string& comment = "");

// Fills a localized format with texts in order. Translations are outside input, so they never
// reach printf: "%@", "%d", "%i", "%tu", "%02d" and positional forms ("%2$@") take the next (or
// the numbered) argument, "%%" becomes "%", anything else stays as written.
std::string historyFormat(const std::string& format, const std::vector<std::string>& args);
