/*
 * Gives the form's code shared cell identifiers and small inline lookups for texts and layout
 * sizes. The sizes are read from the global style sheet on each call and not stored here.
 */
#pragma once

// Internal to the profile form's files (vx_profile_form*.cpp): the cell identifiers and the
// texts and sizes they share.

#include <string>

#include "src/screens/login/vx_login_tools.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

inline constexpr const char* kProfileNameCell = "kUserNameCellIdentifier";
inline constexpr const char* kProfileGenderCell = "kGenderCell";
inline constexpr const char* kProfileDataCell = "kDataCellIdentifier";
inline constexpr const char* kProfileCustomCell = "kCustomCellIdentifier";
inline constexpr const char* kProfileCalorieCell = "kCalorieInfoCellIdentifier";
inline constexpr const char* kProfileActivityCell = "kActivityIdentifier";

inline std::string profileText(const std::string& key) {
  return VXLoginTools::localized(key, key);
}

// Yields 44 both when there is no global style sheet and when the sheet has no height set.
inline double profileCellHeight() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  return sheet ? sheet->tableCellHeight().value_or(44) : 44;
}

// Yields 12 in the same two cases: no sheet, or a sheet without the value.
inline double profileFormPadding() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  return sheet ? sheet->minimumPadding().value_or(12) : 12;
}
