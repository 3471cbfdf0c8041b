/*
 * Installs the new sheet globally before it styles the appearances, and returns that same shared
 * instance.
 */
#include "src/uikit/stylesheet/vx_app_appearance.h"

#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"

std::shared_ptr<VXKestravonStyleSheet> VXApplyAppAppearance() {
  auto sheet = std::make_shared<VXKestravonStyleSheet>();
  VXStyleSheet::setGlobalStyleSheet(sheet);
  sheet->styleUIAppearances();
  return sheet;
}
