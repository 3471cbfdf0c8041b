#pragma once

#include <initializer_list>
#include <string>

// The workout screens' texts: the localized text of a key (the key itself without a
// localization), and formats whose "%@" (or "%1$@") take the arguments in turn.
std::string VXTrainingLocalized(const std::string& key);
std::string VXTrainingFormat(const std::string& format, std::initializer_list<std::string> args);
