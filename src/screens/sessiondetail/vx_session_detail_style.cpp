/*
 * Downcasts the global sheet, giving null for any other kind.
 */
#include "src/screens/sessiondetail/vx_session_detail_style.h"

std::shared_ptr<VXKestravonStyleSheet> sessionDetailStyleSheet() {
  return std::dynamic_pointer_cast<VXKestravonStyleSheet>(VXStyleSheet::globalStyleSheet());
}
