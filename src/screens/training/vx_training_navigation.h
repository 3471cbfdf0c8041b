#pragma once

#include <memory>

#include "platform/foundation/value.h"

// What the workout screens ask of the root controller: switch the app's section and open the
// drawer. The app registers its root controller here; until then both calls log that they are
// not available.
class VXTrainingNavigation {
 public:
  virtual ~VXTrainingNavigation() = default;
  virtual void openAppSection(int section, bool animated, const platform::Value& object) = 0;
  virtual void openDrawer() = 0;

  static std::shared_ptr<VXTrainingNavigation> shared();
  static void setShared(std::weak_ptr<VXTrainingNavigation> navigation);

  // The Activity section on its session setup page.
  static void openActivitySetupPage();
  static void openSection(int section);
  static void openDrawerMenu();
};
