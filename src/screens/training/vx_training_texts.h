#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

// The workout screens' texts: the localized text of a key (the key itself without a
// localization), and formats whose "%@" (or "%1$@") take the arguments in turn.
std::string VXTrainingLocalized(const std::string& key);
std::string VXTrainingFormat(const std::string& format, std::initializer_list<std::string> args);
// The format with its first "%d" (or "%ld", "%zd") replaced by the number.
std::string VXTrainingFormatNumber(const std::string& format, std::int64_t number);

class VXKestravonStyleSheet;
class VXStyleSheetFont;
// A font of the app's own style sheet (the training-plan fonts); the table cell font when the
// style sheet is another.
std::optional<VXStyleSheetFont> VXTrainingPlanFont(
    std::optional<VXStyleSheetFont> (VXKestravonStyleSheet::*font)() const);
